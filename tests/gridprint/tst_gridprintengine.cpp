/*
 * Prints rows of a small SQLite table to PDF, turns each page back into lines of text and compares
 * those with the rows that went in. Tests take the settings from configure, change what they are
 * about and mostly print through print, which returns one text per page; rowIds then reduces a
 * page to the ids of its rows. Row capacities are asked of RowsPerPage after a print and not
 * written down, as they depend on fonts and paper. The preview, aborting and nested calls are
 * driven from signals and handlers while printing is under way.
 */
#include "gridprinttest.h"
#include "quibtest.h"

#include "gridprint/gridprintpreview.h"
#include "gridprint/olkprintpreview.h"

#include <QComboBox>
#include <QDate>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

using namespace GridPrintTest;

// A grid printed on paper (a PDF file read back with pdftotext): the title,
// the header row, the rows in order and the footer on every page, page
// breaks, hidden columns, aborting, and the preview printing the very pages
// a direct print gives.
class TestGridPrintEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void printsTitleHeaderRowsAndFooter();
    void lastRowFillingPageAddsNoPage();
    void titleOnFirstPageOnly();
    void hiddenColumnsNotPrinted();
    void footerTexts_data();
    void footerTexts();
    void eventsChangeWhatIsPrinted();
    void datatypeAlignsNumbersRight();
    void previewPrintsSamePagesAsDirectPrint();
    void abortLeavesOldFile();
    void nothingToPrint_data();
    void nothingToPrint();
    void refusesToStartTwice();
    void degenerateLayoutsStillEnd();
    void gridEndsOnLastRecord();

private:
    // The settings the database window gives its grid print.
    void configure(TOlkGridPrint &gp);
    QStringList print(TOlkGridPrint &gp, GridPrintData &data, const QString &name);
    // The ids of the data rows of one page, in order.
    static QList<int> rowIds(const QString &page);

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    // Replaced by init before each test, so no output file or page setup carries over from one to
    // the next.
    std::unique_ptr<QPrinter> m_printer;
};

// One hundred rows for all tests, with the ids 1 to 100; page counts and last ids below are worked
// out from that number.
void TestGridPrintEngine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db = tableDatabase(m_dir.path(), 100);
    QVERIFY2(m_db.isOpen(), qPrintable(m_db.lastError().text()));
}

// A QSKIP here skips the test about to run, so without pdftotext the tests are reported as skipped
// and not as failed.
void TestGridPrintEngine::init()
{
    if (!havePdfToText())
        QSKIP("pdftotext is missing (poppler-utils)");
    m_printer = pdfPrinter(m_dir.filePath(QStringLiteral("out.pdf")));
}

// Called first in each test, since it overwrites options, margins and fonts; a test's own changes
// have to follow it.
void TestGridPrintEngine::configure(TOlkGridPrint &gp)
{
    // All options except poDataBorder.
    gp.PrintOptions = {poFooter, poTitle, poHeader, poPageNumber, poDate, poPageBorder};
    gp.Title.Caption = QStringLiteral("Számlák listája");
    gp.Title.Font.font = GridFont::fontOfHeight(QStringLiteral("Liberation Serif"), 21, true);
    gp.Title.Margins = {5, 5, 5, 5};
    gp.Title.DistanceFromText = 5;
    gp.Footer.Text = QStringLiteral("Lábléc szöveg");
    gp.Footer.Margins = {5, 5, 5, 0};
    gp.Footer.DistanceFromText = 3;
    gp.Header.Margins = {2, 2, 1, 1};
    gp.Header.BorderType = cbtBorderGrid;
    gp.Cell.Margins = {2, 2, 1, 1};
    gp.Cell.BorderType = cbtBorderGrid;
    gp.Cell.Font.font = GridFont::fontOfHeight(QStringLiteral("Liberation Sans"), 11);
    gp.Header.Font.font = GridFont::fontOfHeight(QStringLiteral("Liberation Sans"), 12);
    gp.PageMargins = {5, 5, 5, 5};
    gp.Border.Width = 5;
}

// Leaves Grid and printer set in gp, so data has to outlive any later print of the same gp;
// previewPrintsSamePagesAsDirectPrint calls PreviewGrid on that footing. An empty list means there
// is no file.
QStringList TestGridPrintEngine::print(TOlkGridPrint &gp, GridPrintData &data, const QString &name)
{
    const QString file = m_dir.filePath(name);
    m_printer->setOutputFileName(file);
    gp.Grid = &data;
    gp.SetPrinter(m_printer.get());
    gp.PrintGrid();
    return QFile::exists(file) ? pageTexts(file) : QStringList();
}

// Also checks the row itself: in a line such as "7 Tétel 7 70" the name has to repeat the id and
// the amount has to be ten times the id. Title, header and footer do not match the pattern and are
// passed over.
QList<int> TestGridPrintEngine::rowIds(const QString &page)
{
    static const QRegularExpression row(QStringLiteral("^(\\d+) Tétel (\\d+) (\\d+)$"));
    QList<int> ids;
    for (const QString &line : lines(page)) {
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch())
            continue;
        const int id = m.captured(1).toInt();
        // Cells of different rows mixed in one line give a list of only -1, which no expected list
        // equals.
        if (m.captured(2).toInt() != id || m.captured(3).toInt() != id * 10)
            return {-1};
        ids << id;
    }
    return ids;
}

void TestGridPrintEngine::printsTitleHeaderRowsAndFooter()
{
    TOlkGridPrint gp;
    configure(gp);
    auto data = rows(m_db);
    const QStringList pages = print(gp, *data, QStringLiteral("hundred.pdf"));
    // Known only after the print, which lays out the page.
    const int perPage = gp.RowsPerPage();
    QVERIFY(perPage > 10);
    // Division rounded up: with 40 rows to a page, (100 + 39) / 40 = 3 pages.
    QCOMPARE(pages.size(), (100 + perPage - 1) / perPage);
    QVERIFY2(pages.size() >= 2, "the rows should need more than one page");

    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd."));
    QList<int> all;
    for (int p = 0; p < pages.size(); ++p) {
        const QStringList text = lines(pages.at(p));
        QCOMPARE(text.first(), QStringLiteral("Számlák listája"));
        QCOMPARE(text.at(1), QStringLiteral("id nev osszeg"));
        // Left to right: date, text, page number. Pages are numbered from 1, while p counts from
        // 0.
        QCOMPARE(text.last(), today + QStringLiteral(" Lábléc szöveg ") + QString::number(p + 1) +
                                  QStringLiteral(". oldal"));
        const QList<int> ids = rowIds(pages.at(p));
        // All pages are full but the last, which takes the rest: with 40 to a page, the third
        // holds 100 - 40 * 2 = 20.
        QCOMPARE(ids.size(), p + 1 < pages.size() ? perPage : 100 - perPage * p);
        // Title, header, the rows and the footer: nothing else.
        QCOMPARE(text.size(), ids.size() + 3);
        all += ids;
    }
    QList<int> expected;
    for (int id = 1; id <= 100; ++id)
        expected << id;
    // Comparing the ids of all pages in one list catches a row lost or repeated at a page break.
    QCOMPARE(all, expected);
}

// The first print only finds out how many rows fit. The second prints exactly two pages of them,
// where starting a new page after a full one, without looking for a further row, would add an
// empty third.
void TestGridPrintEngine::lastRowFillingPageAddsNoPage()
{
    TOlkGridPrint gp;
    configure(gp);
    auto probe = rows(m_db);
    print(gp, *probe, QStringLiteral("probe.pdf"));
    const int perPage = gp.RowsPerPage();
    // Twice the capacity has to stay below 100, or the table could not fill the two pages.
    QVERIFY(perPage > 0 && perPage * 2 < 100);

    CursorPrintData exact(m_db,
                          QStringLiteral("select id, nev, osszeg from szamla where id <= ? "
                                         "order by id"),
                          {perPage * 2}, columns());
    const QStringList pages = print(gp, exact, QStringLiteral("exact.pdf"));
    QCOMPARE(pages.size(), 2);
    QCOMPARE(rowIds(pages.at(1)).size(), perPage);
    QCOMPARE(rowIds(pages.at(1)).last(), perPage * 2);
}

// Without the title the later pages have room for more rows. The comparison of page sizes is
// waived for two pages, since the second is then the last one and may be partly empty.
void TestGridPrintEngine::titleOnFirstPageOnly()
{
    TOlkGridPrint gp;
    configure(gp);
    gp.Title.TitleToAllPage = false;
    auto data = rows(m_db);
    const QStringList pages = print(gp, *data, QStringLiteral("title.pdf"));
    QVERIFY(pages.size() >= 2);
    QCOMPARE(lines(pages.at(0)).first(), QStringLiteral("Számlák listája"));
    QCOMPARE(lines(pages.at(1)).first(), QStringLiteral("id nev osszeg"));
    QVERIFY(!pages.at(1).contains(QStringLiteral("Számlák listája")));
    // The room of the title takes rows on the later pages.
    QVERIFY(rowIds(pages.at(1)).size() > rowIds(pages.at(0)).size() || pages.size() == 2);
    // The capacity changes between these pages, yet the second has to go on with the very next
    // row.
    QCOMPARE(rowIds(pages.at(1)).first(), rowIds(pages.at(0)).last() + 1);

    gp.Title.TitleToAllPage = true;
    const QStringList every = print(gp, *data, QStringLiteral("title-all.pdf"));
    for (const QString &page : every)
        QCOMPARE(lines(page).first(), QStringLiteral("Számlák listája"));
}

void TestGridPrintEngine::hiddenColumnsNotPrinted()
{
    TOlkGridPrint gp;
    configure(gp);
    QList<GridPrintColumn> cols = columns();
    // Column 1 is nev, the only one containing the word Tétel, so that word must be gone from all
    // pages.
    cols[1].visible = false;
    auto data = rows(m_db, cols);
    const QStringList pages = print(gp, *data, QStringLiteral("hidden.pdf"));
    QVERIFY(!pages.isEmpty());
    QCOMPARE(lines(pages.at(0)).at(1), QStringLiteral("id osszeg"));
    QVERIFY(!pages.join(QString()).contains(QStringLiteral("Tétel")));
    QVERIFY(lines(pages.at(0)).contains(QStringLiteral("7 70")));
}

// The place of the page number depends on alignment and date: with a centred text and no date it
// stands in front of the text, with a right-aligned text behind it. With neither date nor page
// number no footer line is expected, although the footer has a text.
void TestGridPrintEngine::footerTexts_data()
{
    QTest::addColumn<bool>("date");
    QTest::addColumn<bool>("page");
    QTest::addColumn<int>("align");
    QTest::addColumn<QString>("footer");
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd."));
    QTest::newRow("date and page")
        << true << true << int(taCenter) << today + QStringLiteral(" Alul 1. oldal");
    QTest::newRow("date left") << true << false << int(taLeftJustify)
                               << today + QStringLiteral(" Alul");
    QTest::newRow("page right") << false << true << int(taRightJustify)
                                << QStringLiteral("Alul 1. oldal");
    QTest::newRow("page centred") << false << true << int(taCenter)
                                  << QStringLiteral("1. oldal Alul");
    QTest::newRow("neither") << false << false << int(taCenter) << QString();
}

void TestGridPrintEngine::footerTexts()
{
    QFETCH(bool, date);
    QFETCH(bool, page);
    QFETCH(int, align);
    QFETCH(QString, footer);
    TOlkGridPrint gp;
    configure(gp);
    gp.PrintOptions.set(poDate, date);
    gp.PrintOptions.set(poPageNumber, page);
    // Three rows without a title fill a single page, so the last line of text is the footer or,
    // failing that, row 3.
    gp.PrintOptions.remove(poTitle);
    gp.Footer.Align = TAlignment(align);
    gp.Footer.Text = QStringLiteral("Alul");
    CursorPrintData few(m_db, QStringLiteral("select id, nev, osszeg from szamla where id < 4"), {},
                        columns());
    const QStringList pages = print(gp, few, QStringLiteral("footer.pdf"));
    QCOMPARE(pages.size(), 1);
    const QStringList text = lines(pages.first());
    if (footer.isEmpty())
        QCOMPARE(text.last(), QStringLiteral("3 Tétel 3 30"));
    else
        QCOMPARE(text.last(), footer);
}

// Handlers get the texts by reference and what they write is printed. Each one leaves a different
// mark, so a handler called for the wrong part shows in the lines checked at the end.
void TestGridPrintEngine::eventsChangeWhatIsPrinted()
{
    TOlkGridPrint gp;
    configure(gp);
    QStringList order;
    gp.OnBeforePrint = [&](QPainter *canvas) {
        QVERIFY(canvas);
        order << QStringLiteral("before");
    };
    gp.OnAfterPrint = [&](QPainter *) { order << QStringLiteral("after"); };
    gp.OnTitlePrint = [](QPainter *, const QRect &, const QRect &, QString &text) {
        text = QStringLiteral("Másik cím");
    };
    // Columns are counted from 0, hence ID0, NEV1 and OSSZEG2.
    gp.OnHeaderPrint = [](QPainter *, int column, const QRect &, const QRect &, QString &text,
                          TCellAlign &) { text = text.toUpper() + QString::number(column); };
    gp.OnCellPrint = [](QPainter *, int column, const QRect &, const QRect &, QString &text,
                        TCellAlign &) {
        if (column == 1)
            text = text.toUpper();
    };
    // The first of the three texts is the left one, where the date otherwise stands; text and page
    // number are not touched.
    gp.OnFooterPrint = [](QPainter *, const QRect &, const QRect &, QString &left, QString &,
                          QString &) { left = QStringLiteral("Bal"); };
    int progressCalls = 0;
    // Called once for each row, with rows counted from 1: the row number equals the number of
    // calls so far, up to 3 of 3.
    gp.OnProgress = [&](int row, int maxRows, int) {
        ++progressCalls;
        QCOMPARE(row, progressCalls);
        QCOMPARE(maxRows, 3);
    };
    CursorPrintData few(m_db, QStringLiteral("select id, nev, osszeg from szamla where id < 4"), {},
                        columns());
    // value(0) gives an empty text if no page came out.
    const QStringList text = lines(print(gp, few, QStringLiteral("events.pdf")).value(0));
    QCOMPARE(order, QStringList({QStringLiteral("before"), QStringLiteral("after")}));
    QCOMPARE(progressCalls, 3);
    QCOMPARE(text.first(), QStringLiteral("Másik cím"));
    QCOMPARE(text.at(1), QStringLiteral("ID0 NEV1 OSSZEG2"));
    QCOMPARE(text.at(2), QStringLiteral("1 TÉTEL 1 10"));
    QVERIFY(text.last().startsWith(QStringLiteral("Bal Lábléc szöveg")));
}

// Reads positions instead of lines, so it prints on its own and runs pdftotext with -bbox, which
// gives each word with the edges of its box.
void TestGridPrintEngine::datatypeAlignsNumbersRight()
{
    TOlkGridPrint gp;
    configure(gp);
    gp.Cell.Align = caDatatype;
    // Ids 1 and 100 give the amounts 10 and 1000: numbers of clearly different width, by which
    // right and left alignment can be told apart.
    CursorPrintData few(m_db,
                        QStringLiteral("select id, nev, osszeg from szamla where id in (1, 100)"),
                        {}, columns());
    const QString file = m_dir.filePath(QStringLiteral("aligned.pdf"));
    m_printer->setOutputFileName(file);
    gp.Grid = &few;
    gp.SetPrinter(m_printer.get());
    gp.PrintGrid();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    QVERIFY(p.waitForFinished());
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // Each word with its box: the right edges of "10" and "1000" (osszeg)
    // meet, their left edges do not; "Tétel" starts at one place.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\" "
                       "yMax=\"[\\d.]+\">([^<]*)</word>"));
    // Maps a word to the left and right edge of each place it occurs at. The sizes checked below
    // make sure that first() means the amount and not some other 10.
    QHash<QString, QList<QPair<double, double>>> boxes;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        boxes[m.captured(3)] << qMakePair(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    QCOMPARE(boxes.value(QStringLiteral("10")).size(), 1);
    QCOMPARE(boxes.value(QStringLiteral("1000")).size(), 1);
    QCOMPARE(boxes.value(QStringLiteral("Tétel")).size(), 2);
    const auto ten = boxes.value(QStringLiteral("10")).first();
    const auto thousand = boxes.value(QStringLiteral("1000")).first();
    // The right edges may differ by a little, as a box goes by the widths of its characters; the
    // left edges have to lie more than 2 apart.
    QVERIFY2(qAbs(ten.second - thousand.second) < 0.6,
             qPrintable(QStringLiteral("%1 %2").arg(ten.second).arg(thousand.second)));
    QVERIFY(thousand.first < ten.first - 2);
    const auto names = boxes.value(QStringLiteral("Tétel"));
    QVERIFY(qAbs(names.at(0).first - names.at(1).first) < 0.1);
}

void TestGridPrintEngine::previewPrintsSamePagesAsDirectPrint()
{
    TOlkGridPrint gp;
    configure(gp);
    auto data = rows(m_db);
    const QString direct = m_dir.filePath(QStringLiteral("direct.pdf"));
    const QStringList printed = print(gp, *data, QStringLiteral("direct.pdf"));
    QVERIFY(printed.size() >= 2);

    const QString fromPreview = m_dir.filePath(QStringLiteral("preview.pdf"));
    // Has to be set before the preview prints, or the direct print would be overwritten and the
    // file compared with itself.
    m_printer->setOutputFileName(fromPreview);
    QStringList pageList;
    QStringList buttonTexts;
    bool closedAfterPrint = false;
    // PreviewGrid waits until the preview is closed, so the work on it is queued from the signal
    // and runs in its event loop.
    connect(&gp, &TOlkGridPrint::previewCreated, this, [&](TGridPrintPreview *preview) {
        // Takes the button's text at the moment printing ends, while it still shows the progress.
        preview->pp->OnAfterPrint = [&buttonTexts, preview] {
            buttonTexts << preview->btnPrint->text();
        };
        QTimer::singleShot(0, preview, [&, preview] {
            for (int i = 0; i < preview->cbPage->count(); ++i)
                pageList << preview->cbPage->itemText(i);
            QCOMPARE(preview->pp->CurrentPage(), 1);
            QVERIFY(preview->isVisible());
            preview->btnPrint->click();
            closedAfterPrint = !preview->isVisible();
        });
    });
    gp.PreviewGrid();
    QVERIFY(closedAfterPrint);
    QCOMPARE(buttonTexts, QStringList{QStringLiteral("Nyomtatás (100 %)")});
    QCOMPARE(pageList.size(), printed.size());
    QCOMPARE(pageList.first(), QStringLiteral("1"));
    QCOMPARE(pageList.last(), QString::number(printed.size()));
    QCOMPARE(pageTexts(fromPreview), printed);

    // Page for page the same picture.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        return;
    // The last argument is the beginning of the picture names: page 1 of direct.pdf becomes
    // direct.pdf-1.png. 40 dots per inch keep the pictures small.
    for (const QString &pdf : {direct, fromPreview}) {
        QProcess p;
        p.start(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), pdf, pdf});
        QVERIFY(p.waitForFinished(60000));
    }
    for (int page = 1; page <= printed.size(); ++page) {
        const QImage a(direct + QStringLiteral("-%1.png").arg(page));
        const QImage b(fromPreview + QStringLiteral("-%1.png").arg(page));
        QVERIFY(!a.isNull());
        // Sizes are compared first, to tell a different page format from a different drawing.
        QCOMPARE(a.size(), b.size());
        QVERIFY2(a == b, qPrintable(QStringLiteral("page %1 differs").arg(page)));
    }
}

void TestGridPrintEngine::abortLeavesOldFile()
{
    TOlkGridPrint gp;
    configure(gp);
    const QString file = m_dir.filePath(QStringLiteral("kept.pdf"));
    QuibTest::writeFile(file, "régi tartalom");
    // Row 60 of 100 stops the print with part of the output already made.
    gp.OnProgress = [&gp](int row, int, int) {
        if (row == 60)
            gp.AbortPrint();
    };
    auto data = rows(m_db);
    m_printer->setOutputFileName(file);
    gp.Grid = data.get();
    gp.SetPrinter(m_printer.get());
    gp.PrintGrid();
    QVERIFY(gp.wasAborted());
    QVERIFY(!gp.IsPrinting());
    QCOMPARE(QuibTest::readFile(file), QByteArray("régi tartalom"));
    // Nothing of the stopped print is left beside it.
    const QStringList left = QDir(m_dir.path()).entryList({QStringLiteral("kept.pdf*")});
    QCOMPARE(left, QStringList{QStringLiteral("kept.pdf")});
    // The second print below does not set the name again and relies on it being unchanged.
    QCOMPARE(m_printer->outputFileName(), file);

    // The next print starts normally and replaces the file.
    gp.OnProgress = nullptr;
    gp.PrintGrid();
    // The flag of the aborted print has to be cleared by the next one.
    QVERIFY(!gp.wasAborted());
    QVERIFY(QuibTest::readFile(file).startsWith("%PDF"));
}

void TestGridPrintEngine::nothingToPrint_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("no grid") << "none";
    QTest::newRow("empty dataset") << "empty";
    QTest::newRow("closed dataset") << "closed";
}

// Having nothing to print is no error: no file, no handler called and no error text.
void TestGridPrintEngine::nothingToPrint()
{
    QFETCH(QString, what);
    TOlkGridPrint gp;
    configure(gp);
    bool eventFired = false;
    gp.OnBeforePrint = [&](QPainter *) { eventFired = true; };
    gp.OnProgress = [&](int, int, int) { eventFired = true; };
    // Added but never opened. The row's name is part of the connection name, so the rows do not
    // replace each other's connection.
    QSqlDatabase closed =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("closed") + what);
    CursorPrintData empty(m_db, QStringLiteral("select id, nev, osszeg from szamla where id < 0"),
                          {}, columns());
    CursorPrintData notOpen(closed, QStringLiteral("select 1"), {}, columns());
    GridPrintData *data = what == QLatin1String("empty")    ? &empty
                          : what == QLatin1String("closed") ? &notOpen
                                                            : nullptr;
    const QString file = m_dir.filePath(QStringLiteral("nothing.pdf"));
    // The rows share one file name; a file already there would be taken for output of this print.
    QFile::remove(file);
    m_printer->setOutputFileName(file);
    gp.Grid = data;
    gp.SetPrinter(m_printer.get());
    gp.PrintGrid();
    QVERIFY(!QFile::exists(file));
    QVERIFY(!eventFired);
    QVERIFY(gp.errorString().isEmpty());
}

// Calls PrintGrid and PreviewGrid from within a running print. Both have to return at once and
// leave the print alone: it still reports itself as printing, and all 100 rows come out once.
void TestGridPrintEngine::refusesToStartTwice()
{
    TOlkGridPrint gp;
    configure(gp);
    bool nestedFinished = false;
    gp.OnProgress = [&](int row, int, int) {
        if (row != 5)
            return;
        QVERIFY(gp.IsPrinting());
        gp.PrintGrid();
        gp.PreviewGrid();
        nestedFinished = true;
        QVERIFY(gp.IsPrinting());
    };
    auto data = rows(m_db);
    const QStringList pages = print(gp, *data, QStringLiteral("once.pdf"));
    QVERIFY(nestedFinished);
    QList<int> all;
    for (const QString &page : pages)
        all += rowIds(page);
    QCOMPARE(all.size(), 100);
    QCOMPARE(all.last(), 100);
}

void TestGridPrintEngine::degenerateLayoutsStillEnd()
{
    // Not one row fits the data area: every row gets a page of its own.
    TOlkGridPrint gp;
    configure(gp);
    // A top margin this large makes the computed capacity 0. The print must still put one row on
    // each page, giving 3 pages; waiting for a page with room would never end.
    gp.Cell.Margins.Top = 400;
    int seenRowsPerPage = -1;
    gp.OnProgress = [&](int, int, int rowsPerPage) { seenRowsPerPage = rowsPerPage; };
    CursorPrintData three(m_db, QStringLiteral("select id, nev, osszeg from szamla where id < 4"),
                          {}, columns());
    const QStringList pages = print(gp, three, QStringLiteral("tall.pdf"));
    QCOMPARE(seenRowsPerPage, 0);
    QCOMPARE(pages.size(), 3);

    // Columns all of width 0 share the row.
    TOlkGridPrint zero;
    configure(zero);
    QList<GridPrintColumn> cols = columns();
    // The widths add up to 0, so a share worked out as width by total would divide by zero. The
    // row still has to be printed with all three cells.
    for (GridPrintColumn &column : cols)
        column.width = 0;
    CursorPrintData narrow(m_db, QStringLiteral("select id, nev, osszeg from szamla where id < 4"),
                           {}, cols);
    const QStringList shared = print(zero, narrow, QStringLiteral("zero.pdf"));
    QCOMPARE(shared.size(), 1);
    QVERIFY(lines(shared.first()).contains(QStringLiteral("2 Tétel 2 20")));
}

namespace {

// Rows that remember where the walk ended.
class PositionedRows : public CursorPrintData
{
public:
    using CursorPrintData::CursorPrintData;
    // Notes the calls instead of acting on them, so their order can be checked afterwards.
    void setControlsEnabled(bool enabled) override { controls << enabled; }
    void positionAt(qint64 row) override { position = row; }
    QList<bool> controls;
    // -1 is no row and means that positionAt was not called.
    qint64 position = -1;
};

} // namespace

void TestGridPrintEngine::gridEndsOnLastRecord()
{
    TOlkGridPrint gp;
    configure(gp);
    PositionedRows data(m_db, QStringLiteral("select id, nev, osszeg from szamla"), {}, columns());
    bool disabledWhilePrinting = false;
    gp.OnProgress = [&](int, int, int) {
        // Exactly one false so far: the controls were switched off before the first row and not
        // switched on in between.
        disabledWhilePrinting = data.controls == QList<bool>{false};
    };
    print(gp, data, QStringLiteral("last.pdf"));
    QVERIFY(disabledWhilePrinting);
    // Off once and on once, so a grid on the screen is not left disabled.
    QCOMPARE(data.controls, (QList<bool>{false, true}));
    // Rows are counted from 0 here, so the last of 100 is 99.
    QCOMPARE(data.position, 99);
}

QUIB_TEST_MAIN(TestGridPrintEngine)
#include "tst_gridprintengine.moc"
