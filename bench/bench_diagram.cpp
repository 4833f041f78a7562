// A generated structure of 500 tables, 10,000 columns and 2,000 references
// in a structure window: loading and saving its file, laying it out, one
// repaint of the whole view and one of a small exposed area, one frame of a
// table dragged with the mouse, writing the SQL script of every table, and
// printing it to a PDF file at 600 dpi. Times in milliseconds.
//
// bench_diagram [tables, default 500]

#include "benchcommon.h"

#include "shared/messagedialog.h"
#include "structure/mdistructure.h"
#include "structure/structurefile.h"
#include "structure/structurescript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

// Answers the print questions: every page.
class PrintEverything : public MessageDialogHook
{
public:
    int answer(QDialog &box) override
    {
        for (QAbstractButton *button : MessageBoxButtons(box)) {
            if (button->objectName() == QLatin1String("YesToAll")) {
                button->click();
                return MessageBoxResult(box);
            }
        }
        return mrCancel;
    }
};

QByteArray generate(int tables)
{
    StructureModel m;
    const int perRow = 25;
    for (int t = 0; t < tables; ++t) {
        const qint32 id = m.AddTable(QStringLiteral("BOLT"), QStringLiteral("TABLA_%1").arg(t),
                                     QStringLiteral("A(z) %1. tábla megnevezése").arg(t),
                                     20 + (t % perRow) * 260, 20 + (t / perRow) * 1200);
        for (int c = 0; c < 20; ++c) {
            m.AddColumn(id, QStringLiteral("OSZLOP_%1").arg(c),
                        QStringLiteral("Az oszlop megnevezése %1").arg(c),
                        c % 3 ? QStringLiteral("STRING") : QStringLiteral("INTEGER"),
                        c % 3 ? QStringLiteral("30") : QStringLiteral("0"), c == 0, c == 0);
        }
    }
    // References from a column of one table to the key of another, near or far.
    for (int r = 0; r < tables * 4; ++r) {
        const int from = r % tables;
        const int to = (from + 1 + (r * 7) % 40) % tables;
        m.constrs.append(tconstr{1002 + from * 20 + 1 + r % 19, 1002 + to * 20, -1, -1, false,
                                 r % 5 ? ckPhysical : ckLogical});
    }
    return StructureFile::write(m);
}

double ms(QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The median of runs of work, in milliseconds.
template<typename Work> double median(int runs, Work work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(ms(timer));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    useScratchHome(scratch.path());
    QApplication app(argc, argv);
    const int tables = argc > 1 ? std::max(1, atoi(argv[1])) : 500;

    const QString file = scratch.filePath(QStringLiteral("nagy.qst"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(generate(tables)) < 0)
            return 1;
    }

    TmdiStructure window;
    window.resize(1280, 800);
    window.show();

    QElapsedTimer timer;
    timer.start();
    if (!window.LoadFromFile(file, false))
        return 1;
    print("load_ms", ms(timer));
    print("tables", window.model().tables.size());
    print("columns", window.model().columns.size());
    print("references", window.model().constrs.size());

    timer.restart();
    if (!window.SaveToFile(scratch.filePath(QStringLiteral("mentett.qst"))))
        return 1;
    print("save_ms", ms(timer));

    print("layout_ms", median(5, [&] { window.Changed(false); }));
    print("diagram_right", window.Layout().right);
    print("diagram_bottom", window.Layout().bottom);

    // A view in the middle of the diagram, where references cross it.
    window.sb->horizontalScrollBar()->setValue(2600);
    window.sb->verticalScrollBar()->setValue(6000);
    QCoreApplication::processEvents();
    window.cbOpt->setChecked(false);
    print("full_repaint_ms", median(15, [&] { window.pb->repaint(); }));
    window.cbOpt->setChecked(true);
    const QRect exposed(2700, 6100, 200, 150);
    print("exposed_repaint_ms", median(15, [&] { window.pb->repaint(exposed); }));

    // A table in the view dragged: each frame is a pointer move and the
    // repaint of where the focus rectangle was and is.
    window.cbOpt->setChecked(false);
    const int dragged = std::min(int(window.model().tables.size()) - 1, 5 * 25 + 10);
    const ttabla table = window.model().tables[dragged];
    const QPoint grip(table.X + 20, table.Y + 10);
    window.pbMouseDown(grip);
    int step = 0;
    print("drag_frame_ms", median(31, [&] {
              ++step;
              window.pbMouseMove(grip + QPoint(step % 40, (step * 3) % 50));
              QCoreApplication::processEvents();
          }));
    window.pbMouseUp(grip + QPoint(step % 40, (step * 3) % 50));

    QSet<int> everyTable;
    for (int i = 0; i < window.model().tables.size(); ++i)
        everyTable.insert(i);
    QStringList script;
    print("script_ms",
          median(5, [&] { script = StructureScript::Lines(window.model(), everyTable, {}); }));
    print("script_lines", script.size());

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(600);
    printer.setOutputFileName(scratch.filePath(QStringLiteral("nagy.pdf")));
    print("print_pages", double(window.Pages(&printer).count()));
    PrintEverything answers;
    SetMessageDialogHook(&answers);
    timer.restart();
    window.printit(&printer);
    print("print_pdf_ms", ms(timer));
    SetMessageDialogHook(nullptr);
    print("pdf_mib", double(QFileInfo(printer.outputFileName()).size()) / 1048576.0);
    print("peak_mib", peakMiB());
    return 0;
}
