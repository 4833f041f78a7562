// Grid printing: a SQLite table of 100,000 rows (and of 10,000, to show that
// memory does not grow with the rows) printed to a PDF file, and recorded
// into the preview and printed from there. Time and the growth of the peak
// resident memory over the size before each run. "bench_gridprint ROWS"
// prints a table of another size.

#include "benchcommon.h"

#include "gridprint/gridprintdata.h"
#include "gridprint/gridprintpreview.h"
#include "gridprint/olkgridprint.h"
#include "gridprint/olkprintpreview.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

namespace {

// Ends the process with status 1, so no figures are printed after a failed step, and callers need
// no path for carrying on.
[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "bench_gridprint: %s\n", qPrintable(message));
    std::exit(1);
}

// The row count names both the connection and the database file, so rows10000 and rows100000 can
// be open side by side.
QSqlDatabase makeTable(const QString &folder, int rows)
{
    const QString name = QStringLiteral("rows%1").arg(rows);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(folder + QLatin1Char('/') + name + QStringLiteral(".sqlite"));
    if (!db.open())
        die(db.lastError().text());
    QSqlQuery q(db);
    q.exec(QStringLiteral("create table szamla (id integer, nev varchar(40), osszeg numeric, "
                          "datum varchar(10))"));
    // One transaction spans all the inserts; otherwise SQLite would commit each row on its own,
    // which is far slower.
    db.transaction();
    // Prepared once and run for each row. The values bind by position, so the addBindValue calls
    // must follow the column order of the table.
    q.prepare(QStringLiteral("insert into szamla values (?, ?, ?, ?)"));
    for (int id = 1; id <= rows; ++id) {
        q.addBindValue(id);
        q.addBindValue(QStringLiteral("Tétel száma %1").arg(id));
        q.addBindValue(id * 12.5);
        // The month stays within 1-12 and the day within 1-28, so each date exists in the
        // calendar. Nothing is zero-padded: id 100000 gives 2024.5.13.
        q.addBindValue(QStringLiteral("2024.%1.%2").arg(id % 12 + 1).arg(id % 28 + 1));
        if (!q.exec())
            die(q.lastError().text());
    }
    db.commit();
    return db;
}

// The columns stand in the same order as the fields of the select in Job; change the two together.
QList<GridPrintColumn> columns()
{
    QList<GridPrintColumn> list;
    // Each tuple must deduce to the same type (const char *, int, DbFieldType), or the braced list
    // will not compile as a range.
    for (auto [title, width, type] :
         {std::tuple{"id", 60, DbFieldType::Integer}, std::tuple{"nev", 180, DbFieldType::String},
          std::tuple{"osszeg", 90, DbFieldType::Float},
          std::tuple{"datum", 90, DbFieldType::String}}) {
        GridPrintColumn column;
        column.title = QLatin1String(title);
        column.width = width;
        column.fieldType = type;
        list << column;
    }
    return list;
}

// The settings a database window gives its grid print.
void configure(TOlkGridPrint &gp)
{
    gp.PrintOptions = {poFooter, poTitle, poHeader, poPageNumber, poDate, poPageBorder};
    gp.Title.Font.font = GridFont::fontOfHeight(QStringLiteral("Times New Roman"), 21, true, true);
    gp.Title.Margins = {5, 5, 5, 5};
    gp.Title.Caption = QStringLiteral("Quib - GridPrint");
    gp.Title.DistanceFromText = 5;
    gp.Footer.Font.font = GridFont::fontOfHeight(QStringLiteral("Times New Roman"), 11, true, true);
    gp.Footer.Margins = {5, 5, 5, 0};
    gp.Footer.DistanceFromText = 3;
    gp.Footer.Text = QStringLiteral("Quib by Orvalink");
    gp.Header.Font = {GridFont::fontOfHeight(QStringLiteral("MS Sans Serif"), 12),
                      ColorRef::clWindow};
    gp.Header.Margins = {2, 2, 1, 1};
    gp.Header.BorderType = cbtBorderGrid;
    gp.Header.Brush.Color = 0;
    gp.Cell.Font.font = GridFont::fontOfHeight(QStringLiteral("MS Sans Serif"), 11);
    gp.Cell.Margins = {2, 2, 1, 1};
    gp.Cell.BorderType = cbtBorderGrid;
    gp.PageMargins = {5, 5, 5, 5};
    gp.Border.Width = 5;
}

struct Run
{
    // Seconds are wall-clock time. In preview(), peakMb first holds the starting size and only
    // later the growth.
    double seconds = 0;
    double peakMb = 0;
    int pages = 0;
    double fileMb = 0;
};

// Called just before a baseline is read. Trimming hands freed heap pages back to the system, so
// memory left over from an earlier run does not raise the baseline; the peak is reset last, once
// that memory is gone.
void settle()
{
    QCoreApplication::processEvents();
    malloc_trim(0);
    resetPeak();
}

// A grid print of the table onto a PDF printer.
struct Job
{
    Job(const QSqlDatabase &db, const QString &pdf)
        : printer(QPrinter::HighResolution),
          rows(db, QStringLiteral("select id, nev, osszeg, datum from szamla order by id"), {},
               columns())
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        configure(gp);
        gp.Grid = &rows;
        gp.SetPrinter(&printer);
    }
    // The order of the members matters: gp points to rows and printer, and as the last one
    // declared it is destroyed first, while both still exist.
    QPrinter printer;
    CursorPrintData rows;
    TOlkGridPrint gp;
};

Run directPrint(const QSqlDatabase &db, const QString &pdf)
{
    Job job(db, pdf);
    TOlkGridPrint &gp = job.gp;
    int pages = 0;
    // Keeps the number of the latest page, which is the page count once printing ends.
    gp.OnAfterNewPage = [&pages](QPainter *, int page) { pages = page; };
    // The job is built before this point, so its setup counts neither in the time nor in the
    // growth.
    settle();
    const double before = memoryMb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    gp.PrintGrid();
    Run run;
    run.seconds = timer.elapsed() / 1000.0;
    // Growth is the high-water mark after printing less the resident size before it: 80 MB before
    // and a peak of 95 MB give 15.
    run.peakMb = memoryMb("VmHWM:") - before;
    run.pages = pages;
    run.fileMb = QFileInfo(pdf).size() / 1048576.0;
    if (!gp.errorString().isEmpty())
        die(gp.errorString());
    return run;
}

// Records the preview; prints its pages from the window when pdf is given.
Run preview(const QSqlDatabase &db, const QString &pdf, double *printSeconds)
{
    Job job(db, pdf);
    TOlkGridPrint &gp = job.gp;
    Run run;
    QElapsedTimer timer;
    QObject::connect(&gp, &TOlkGridPrint::previewCreated, &gp, [&](TGridPrintPreview *window) {
        // Runs from the event loop rather than inside the signal, and is dropped if the window
        // goes first. It captures locals of preview() by reference, so it must run before
        // preview() returns.
        QTimer::singleShot(0, window, [&, window] {
            run.seconds = timer.elapsed() / 1000.0;
            run.pages = window->pp->PageCount();
            // Showing pages reads them back one at a time.
            window->pp->SetCurrentPage(run.pages / 2);
            // repaint() paints at once, so showing the middle page is over before the print timer
            // starts.
            window->pp->repaint();
            QElapsedTimer printing;
            printing.start();
            window->btnPrint->click();
            *printSeconds = printing.elapsed() / 1000.0;
            // Replaces the baseline stored before PreviewGrid() with the growth, which covers
            // recording, showing a page and printing.
            run.peakMb = memoryMb("VmHWM:") - run.peakMb;
        });
    });
    settle();
    run.peakMb = memoryMb("VmRSS:");
    timer.start();
    gp.PreviewGrid();
    run.fileMb = QFileInfo(pdf).size() / 1048576.0;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QApplication, which picks its platform plugin when constructed. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    useScratchHome(scratch.path());
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;

    // Integer division would give 0 for fewer than ten rows, so the small table keeps at least
    // one.
    const QSqlDatabase small = makeTable(scratch.path(), qMax(1, rows / 10));
    const QSqlDatabase large = makeTable(scratch.path(), rows);

    // A discarded first run takes the one-time costs, such as loading fonts, which would otherwise
    // count against the small table.
    const Run warm = directPrint(small, scratch.filePath(QStringLiteral("warm.pdf")));
    Q_UNUSED(warm)
    const Run tenth = directPrint(small, scratch.filePath(QStringLiteral("small.pdf")));
    print("print_tenth_rows_seconds", tenth.seconds);
    print("print_tenth_rows_peak_growth_mb", tenth.peakMb);
    const Run full = directPrint(large, scratch.filePath(QStringLiteral("large.pdf")));
    print("print_rows", rows);
    print("print_pages", full.pages);
    print("print_seconds", full.seconds);
    // Elapsed time comes in whole milliseconds and can be 0 for a tiny table; the floor of 0.001
    // avoids dividing by zero.
    print("print_rows_per_second", rows / qMax(0.001, full.seconds));
    print("print_peak_growth_mb", full.peakMb);
    print("print_pdf_mb", full.fileMb);

    double printSeconds = 0;
    const Run recorded =
        preview(large, scratch.filePath(QStringLiteral("preview.pdf")), &printSeconds);
    print("preview_pages", recorded.pages);
    print("preview_record_seconds", recorded.seconds);
    print("preview_print_seconds", printSeconds);
    print("preview_peak_growth_mb", recorded.peakMb);
    print("preview_pdf_mb", recorded.fileMb);
    print("peak_mb", peakMiB());
    return 0;
}
