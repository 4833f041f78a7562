/*
 * Tests the structure window from the outside: each test builds a Frame with a real main window,
 * drives menu actions, controls and scroll bars, and checks the model, the files, the message
 * boxes and the drawn pixels that result. File dialogs are replaced by queues in Frame and message
 * boxes are answered through MessageAnswers, so answers must be queued before the call that asks.
 * Most file and drawing tests start from the bytes of fourCorners(), whose counts and ids the
 * expected numbers depend on. Printing tests write PDF files and read them back with command line
 * tools, skipping that part when the tools give no output.
 */
#include "frame/documentdispatcher.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "platform/appdirs.h"
#include "platform/codepage.h"
#include "quibtest.h"
#include "shared/drawnlist.h"
#include "shared/paneloc.h"
#include "structure/mdistructure.h"
#include "structure/structurecommands.h"
#include "structure/structurefile.h"
#include "structure/structurepaint.h"
#include "structure/structurevocabulary.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

using QuibTest::readFile;
using QuibTest::writeFile;

namespace {

// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    // The counter only watches the widget and does not own it. Qt drops the filter by itself when
    // either object is destroyed, so a local counter needs no clean-up.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    // Returning false lets the event go on to the widget, so counting does not stop it from
    // painting.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A structure of four tables in the corners of a 1600 x 1500 diagram, each
// with two columns, a reference between two of them, and a shadow.
QByteArray fourCorners()
{
    // Table ids and column ids are counted separately and both start at 1002, so the tables get
    // 1002 to 1005. Tests that name ids or totals rely on this order of calls.
    StructureModel m;
    const QPoint at[4] = {{20, 20}, {1400, 40}, {30, 1300}, {1450, 1350}};
    for (int i = 0; i < 4; ++i) {
        // The returned id, not the loop index, ties the two columns to their table. The accented
        // descriptions are there so that a round trip through the file's one-byte encoding is
        // tested too.
        const qint32 t =
            m.AddTable(QStringLiteral("BOLT"), QStringLiteral("TABLA%1").arg(i + 1),
                       QStringLiteral("Megnevezés %1").arg(i + 1), at[i].x(), at[i].y());
        m.AddColumn(t, QStringLiteral("ID"), QStringLiteral("Azonosító"), "INTEGER", "0", true,
                    true);
        m.AddColumn(t, QStringLiteral("NEV"), QStringLiteral("Név"), "STRING", "30", false, false);
    }
    // The reference joins table 1004 (TABLA3) and table 1002 (TABLA1). The shadow adds one more
    // column record and one more constraint record, so the file holds 4 tables, 4 * 2 + 1 = 9
    // columns and 1 + 1 = 2 constraints, the counts that the save and merge tests look for.
    m.constrs.append(tconstr{1004, 1002, -1, -1, false, ckPhysical});
    m.AddShadow(1002, 600, 700);
    return StructureFile::write(m);
}

// The pixels of image for which test(x, y) holds.
template<typename Test> int countPixels(const QImage &image, Test test)
{
    // The test gets coordinates rather than a colour, so one caller can compare two images at the
    // same spot. Its bool result adds 0 or 1 to the sum.
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += test(x, y);
    }
    return n;
}

// Runs a command line tool and returns what it wrote to standard output, read as UTF-8. The result
// is empty when the tool is not on the search path, which callers use as the sign to skip. A tool
// that runs longer than 30 seconds is not waited for further.
QString runTool(const QString &tool, const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return {};
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Each test makes its own Frame, so windows and queued names do not pass from one test to the
// next. The temporary directory and the structure vocabulary are shared, and the vocabulary is
// reset before each test.
class TestMdiStructure : public QObject
{
    Q_OBJECT

private:
    struct Frame
    {
        TQuibMain main;
        TOptions options{&main};
        QStringList openNames;
        QStringList saveNames;
        QStringList saveDialogs;
        QStringList recent;

        Frame()
        {
            main.resize(1200, 850);
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            // The commands are registered before a test looks up an action such as "m9NewWindow",
            // which newWindow() below needs.
            RegisterStructureCommands(&main);
            // Hands over the queued names once and leaves the queue empty, so a second open dialog
            // in the same test acts as if it was cancelled. The filter is kept for the test to
            // check.
            main.Documents->openDialog = [this](int filter) {
                openDialogFilter = filter;
                return std::exchange(openNames, {});
            };
            // Takes one name per dialog. With no name left it returns an empty string, which
            // stands for Cancel, so a test that queues nothing tests the cancelled case. The
            // proposed names are recorded either way.
            main.Documents->saveDialog = [this](const QString &proposed, int filter, bool) {
                saveDialogs << proposed;
                saveFilter = filter;
                return saveNames.isEmpty() ? QString() : saveNames.takeFirst();
            };
            // Appends without looking for duplicates, so the list shows how many times a file was
            // reported as recently used, not just which files were.
            main.Documents->addToQuickList = [this](const QString &name) { recent << name; };
        }

        // Opens a window the way a user does, by the menu action, and returns the active child.
        // The cast gives null if that child is not a structure window.
        TmdiStructure *newWindow()
        {
            main.menuAction(QStringLiteral("m9NewWindow"))->trigger();
            return qobject_cast<TmdiStructure *>(main.activeChild());
        }

        // Both filters stay 0 until a dialog is asked for, so a check for 8 also proves that the
        // dialog was reached.
        int openDialogFilter = 0;
        int saveFilter = 0;
    };

    // One directory serves the whole run, and files stay in it between tests. Tests that read a
    // file therefore write it first, and a name meant to be absent, such as "none.qst", must not
    // be written by another test.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase() { AppDirs::seedDataDir(); }
    // Loading a file adds type names and default values to a vocabulary that outlives the window.
    // Without the reset, the check that VARCHAR2 is unknown before loading would depend on which
    // tests ran earlier.
    void init() { StructureVocabulary::Reset(); }

    void opensAsDesigned()
    {
        Frame f;
        TmdiStructure *w = f.newWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Névtelen.qst - Adatbázis struktúra"));
        QCOMPARE(w->size(), QSize(693, 411));
        QVERIFY(f.main.mdi()->viewport()->rect().contains(w->subWindow()->geometry()));
        QCOMPARE(w->formTag(), 6);
        QCOMPARE(w->childKind(), int(MdiChild::Structure));
        QVERIFY(QuibTest::withOldLetters(QuibTest::shownTexts(w)).isEmpty());

        QVERIFY(w->PanelOC1->opened());
        QCOMPARE(w->PanelOC1->height(), 48);
        QCOMPARE(w->PanelOC1->captionBesideMark(), QStringLiteral("Opciók"));
        QCOMPARE(w->cbLook->currentIndex(), 3);
        QCOMPARE(w->cbLook->itemText(0), QStringLiteral("Vázlat - összehúzott"));
        QVERIFY(w->hiv->isChecked());
        QVERIFY(w->cbCSAT->isChecked());
        QVERIFY(!w->shtip->isChecked() && !w->bw->isChecked() && !w->cbOpt->isChecked());
        // Nothing to pick yet.
        QVERIFY(!w->cbtables->isEnabled());
        QVERIFY(!w->cbcols->isEnabled());
        // The pickers share the width the look leaves.
        const int width = (w->PanelOC1->width() - 220) / 2;
        // The look and the margins take 220 pixels and the rest is halved. A panel 680 wide would
        // give (680 - 220) / 2 = 230 to each picker, with the second starting 235 to the right of
        // the first. An odd pixel is lost in the integer division.
        QCOMPARE(w->cbtables->width(), width);
        QCOMPARE(w->cbcols->width(), width);
        QCOMPARE(w->cbcols->x(), w->cbtables->x() + width + 5);
        // Every control stays inside the open panel.
        for (QWidget *c : {static_cast<QWidget *>(w->cbLook), static_cast<QWidget *>(w->cbcols),
                           static_cast<QWidget *>(w->cbOpt), static_cast<QWidget *>(w->cbCSAT)})
            QVERIFY2(w->PanelOC1->rect().contains(c->geometry()), qPrintable(c->objectName()));

        QCOMPARE(w->sb->horizontalScrollBar()->singleStep(), 50);
        QCOMPARE(w->sb->verticalScrollBar()->singleStep(), 30);
        QCOMPARE(w->pb->size(), QSize(10000, 10000));
        QCOMPARE(w->pb->palette().color(QPalette::Window),
                 w->palette().color(QPalette::ToolTipBase));

        // The panel closes and opens on a click.
        QTest::mouseClick(w->PanelOC1, Qt::LeftButton, {}, QPoint(w->PanelOC1->width() / 2, 40));
        // The closed panel is 16 high, so the next click has to be at y 8. The first one, at y 40,
        // is inside the panel only while it is 48 high.
        QCOMPARE(w->PanelOC1->height(), 16);
        QTest::mouseClick(w->PanelOC1, Qt::LeftButton, {}, QPoint(w->PanelOC1->width() / 2, 8));
        QCOMPARE(w->PanelOC1->height(), 48);
    }

    void commandsFollowTheWindowKind()
    {
        Frame f;
        QAction *merge = f.main.menuAction(QStringLiteral("m9Merge"));
        QVERIFY(f.main.menuAction(QStringLiteral("m9NewWindow"))->isEnabled());
        QVERIFY(!merge->isEnabled());
        TmdiStructure *w = f.newWindow();
        QVERIFY(w);
        QVERIFY(merge->isEnabled());
        w->subWindow()->close();
        // Closing may finish only when the event loop runs, so the check is repeated until the
        // command is disabled or the time is up.
        QTRY_VERIFY(!merge->isEnabled());
    }

    void tablesAndColumnsComeAtTheScrollPosition()
    {
        Frame f;
        TmdiStructure *w = f.newWindow();
        w->sb->horizontalScrollBar()->setValue(300);
        w->sb->verticalScrollBar()->setValue(120);
        // The first table and the first column both get 1002, since each kind has its own counter.
        QCOMPARE(w->AddTable("BOLT", "VEVO", "Vevők"), 1002);
        QCOMPARE(w->AddColumn(1002, "ID", "Azonosító", "integer", "0", true, true), 1002);
        const ttabla &t = w->model().tables[0];
        // A new table is put 5 pixels in from the corner of the visible part: 300 + 5 and 120 + 5.
        // At the corner of the diagram itself it would be at 5, 5.
        QCOMPARE(QPoint(t.X, t.Y), QPoint(305, 125));
        QVERIFY(t.AutoSize && t.Visible);
        // Adding a column by call keeps the type as written. Only the loading test below sees it
        // come back in capitals.
        QCOMPARE(w->model().columns[0].Type, QStringLiteral("integer"));
        QCOMPARE(w->cbtables->count(), 1);
        QCOMPARE(w->cbtables->itemText(0), QStringLiteral("VEVO (Vevők)"));
        QVERIFY(w->isModified());
    }

    void pickersFollowTheSelection()
    {
        Frame f;
        TmdiStructure *w = f.newWindow();
        // The ids are 1002 for the first "b", 1003 for "A", 1004 for the second "b" and 1005 for
        // "c". Two tables with the same text are needed to show that a picker item is tied to an
        // id and not to its text.
        w->AddTable("D", "b", "x");
        w->AddTable("D", "A", "x");
        w->AddTable("D", "b", "x");
        w->AddTable("D", "c", "x");
        // The test writes to the model directly, so it has to call Changed() afterwards for the
        // pickers to follow. The position is far from the origin to make the later scroll visible.
        w->model().tables[2].X = 2000;
        w->model().tables[2].Y = 1500;
        w->AddColumn(1004, "K1", "első", "INTEGER", "", false, false);
        w->AddColumn(1002, "M1", "más", "INTEGER", "", false, false);
        w->AddColumn(1004, "K2", "második", "INTEGER", "", false, false);
        w->Changed();
        QStringList texts;
        for (int i = 0; i < w->cbtables->count(); ++i)
            texts << w->cbtables->itemText(i);
        // Sorting ignores case: "A" comes before "b", while the equal items keep the order in
        // which the tables were added.
        QCOMPARE(texts, QStringList({"A (x)", "b (x)", "b (x)", "c (x)"}));
        // Equal items hold their own tables.
        QCOMPARE(w->ComboTableId(1), 1002);
        QCOMPARE(w->ComboTableId(2), 1004);
        QCOMPARE(w->cbtables->currentIndex(), -1);
        QVERIFY(w->cbtables->isEnabled());
        QCOMPARE(w->cbcols->count(), 0);
        QVERIFY(!w->cbcols->isEnabled());

        // Choosing the second "b" selects it alone, lists its columns and
        // scrolls to it.
        w->cbtables->setCurrentIndex(2);
        // Setting the index from code does not emit activated, the signal Qt sends for a choice by
        // the user, so the test emits it itself.
        Q_EMIT w->cbtables->activated(2);
        QVERIFY(w->model().tables[2].Selected);
        QVERIFY(!w->model().tables[0].Selected);
        QCOMPARE(w->cbcols->count(), 2);
        // The items hold positions in the model's column list, not names. Columns 0 and 2 belong
        // to table 1004, while column 1 belongs to table 1002 and is left out.
        QCOMPARE(w->cbcols->itemText(0), QStringLiteral("0"));
        QCOMPARE(w->cbcols->itemText(1), QStringLiteral("2"));
        QVERIFY(w->cbcols->isEnabled());
        QCOMPARE(w->sb->horizontalScrollBar()->value(), 2000);
        QCOMPARE(w->sb->verticalScrollBar()->value(), 1500);
        // The column picker's items show the column's name and description.
        QImage item(200, 16, QImage::Format_RGB32);
        {
            // Draws item 1, which stands for column 2 of the model. The image is not filled
            // beforehand, so the painter has to cover the whole rectangle for the comparison with
            // the white image to hold.
            QPainter p(&item);
            w->cbcols->painter()(&p, item.rect(), 1, false);
        }
        QImage other(200, 16, QImage::Format_RGB32);
        {
            QPainter p(&other);
            p.fillRect(other.rect(), Qt::white);
            p.setPen(Qt::black);
            p.drawText(other.rect().adjusted(0, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                       QStringLiteral("K2 (második)"));
        }
        QCOMPARE(item, other);

        w->cbcols->setCurrentIndex(1);
        Q_EMIT w->cbcols->activated(1);
        QVERIFY(w->model().columns[2].Selected);
        QVERIFY(!w->model().columns[0].Selected);

        // Choosing it again neither repaints nor scrolls.
        w->sb->horizontalScrollBar()->setValue(0);
        // Repaints still waiting from the earlier choice and from this scroll are let through
        // before the counter is attached. Otherwise they would be counted against the repeated
        // choice.
        QCoreApplication::processEvents();
        PaintCounter counter(w->pb);
        Q_EMIT w->cbtables->activated(2);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        QCOMPARE(w->sb->horizontalScrollBar()->value(), 0);

        // A refresh keeps the choice.
        w->RefreshCombos();
        QCOMPARE(w->cbtables->currentIndex(), 2);
        QCOMPARE(w->cbcols->currentIndex(), 1);
    }

    void savesAndLoadsStructureFiles()
    {
        Frame f;
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        TmdiStructure *w = f.newWindow();
        QVERIFY(w->LoadFromFile(path("none.qst"), false) == false);
        // A file that cannot be opened gives one message and a false result. The count is then
        // cleared so that the next checks start from zero.
        QCOMPARE(answers.count(), 1);
        answers.clear();

        writeFile(path("corners.qst"), fourCorners());
        QVERIFY(w->LoadFromFile(path("corners.qst"), false));
        QCOMPARE(w->windowTitle(), path("corners.qst") + QStringLiteral(" - Adatbázis struktúra"));
        QCOMPARE(w->model().tables.size(), 4);
        QVERIFY(!w->isModified());

        // Saved, with the message when the settings ask for it.
        Options->cbSaveMsg->setChecked(true);
        answers.press(QStringLiteral("OK"));
        QVERIFY(w->SaveToFile(path("copy.qst")));
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().text,
                 QStringLiteral("A struktúra %1 névvel elmentve!").arg(path("copy.qst")));
        QCOMPARE(w->windowTitle(), path("copy.qst") + QStringLiteral(" - Adatbázis struktúra"));
        // Switched off again so that the later saves succeed without a message, which would raise
        // the count checked at the end.
        Options->cbSaveMsg->setChecked(false);

        // What a window saves, a window loads and saves again byte for byte.
        TmdiStructure *second = f.newWindow();
        QVERIFY(second->LoadFromFile(path("copy.qst"), false));
        QVERIFY(second->SaveToFile(path("again.qst")));
        // Comparing the second save with the first proves that loading loses nothing that saving
        // writes, without fixing the whole layout of the file in this test.
        QCOMPARE(readFile(path("again.qst")), readFile(path("copy.qst")));
        const QByteArray bytes = readFile(path("copy.qst"));
        // The file starts with the numbers of tables, columns and constraints, and the first table
        // follows with its description before its name. The letter é is the single byte E9, so the
        // text is not UTF-8, and lines end in CR LF.
        QVERIFY(bytes.startsWith("4\r\n9\r\n2\r\nMegnevez\xe9s 1\r\nTABLA1\r\n"));

        // A save that cannot be written keeps the window's name.
        answers.press(QStringLiteral("OK"));
        // "copy.qst" is a regular file, so nothing can be created beneath it and the write must
        // fail. The count of 2 is the earlier save message plus this error.
        QVERIFY(!w->SaveToFile(path("copy.qst/inside.qst")));
        QCOMPARE(answers.count(), 2);
        QVERIFY(answers.unexpected().isEmpty());
        QCOMPARE(w->fileName(), path("copy.qst"));
        QCOMPARE(w->windowTitle(), path("copy.qst") + QStringLiteral(" - Adatbázis struktúra"));
    }

    void aBrokenFileChangesNothing()
    {
        Frame f;
        MessageAnswers answers;
        TmdiStructure *w = f.newWindow();
        writeFile(path("corners.qst"), fourCorners());
        QVERIFY(w->LoadFromFile(path("corners.qst"), false));
        QByteArray broken = fourCorners();
        // Puts a letter before a number that stands alone on its line, leaving the number of lines
        // unchanged. The reader has to stop there, and the message quotes the bad text with its
        // line.
        broken.replace("\r\n1003\r\n", "\r\nx1003\r\n");
        writeFile(path("broken.qst"), broken);
        answers.press(QStringLiteral("OK"));
        QVERIFY(!w->LoadFromFile(path("broken.qst"), false));
        QVERIFY(answers.last().text.contains(QStringLiteral("broken.qst")));
        QVERIFY(answers.last().text.contains(QStringLiteral(". sor: \"x1003\" nem egész szám")));
        // The window already holds four tables from a good file, so a reader that emptied or
        // partly filled the model before failing would be noticed, here or by the name below.
        QCOMPARE(w->model().tables.size(), 4);
        QCOMPARE(w->fileName(), path("corners.qst"));
    }

    void loadingTeachesTypesAndDefaults()
    {
        StructureModel m;
        m.AddTable("D", "T", "t", 0, 0);
        m.AddColumn(1002, "A", "a", "varchar2", "20", false, false);
        m.columns[0].Default = QStringLiteral("'a#b'");
        writeFile(path("types.qst"), StructureFile::write(m));
        Frame f;
        TmdiStructure *w = f.newWindow();
        // Checked before loading, so that the entry found afterwards can only have come from the
        // file.
        QVERIFY(!StructureVocabulary::TypeNames().contains(QStringLiteral("VARCHAR2")));
        QVERIFY(w->LoadFromFile(path("types.qst"), false));
        QCOMPARE(w->model().columns[0].Type, QStringLiteral("VARCHAR2"));
        const QStringList types = StructureVocabulary::TypeNames();
        QVERIFY(types.contains(QStringLiteral("VARCHAR2")));
        // Sorted in: after "TYPEDBINARY", before "WIDESTRING".
        QCOMPARE(types.indexOf(QStringLiteral("VARCHAR2")),
                 types.indexOf(QStringLiteral("VARBYTES")) + 1);
        QVERIFY(StructureVocabulary::DefaultValues().contains(QStringLiteral("'a#b'")));
        // The same name in other capitals must not make a second entry. The filter ignores case,
        // so it would list "Varchar2" next to "VARCHAR2" if both were there.
        StructureVocabulary::AddTypeName(QStringLiteral("Varchar2"));
        QCOMPARE(StructureVocabulary::TypeNames().filter(QStringLiteral("VARCHAR2"),
                                                         Qt::CaseInsensitive),
                 QStringList{QStringLiteral("VARCHAR2")});
    }

    void mergeKeepsTheWindowsOwnFile()
    {
        Frame f;
        writeFile(path("a.qst"), fourCorners());
        writeFile(path("b.qst"), fourCorners());
        TmdiStructure *w = f.newWindow();
        QVERIFY(w->LoadFromFile(path("a.qst"), false));
        // A copy, since the merge adds to the same list of tables. The shifts are also taken
        // beforehand, because they are worked out from the model as it stands before it grows.
        const ttabla before = w->model().tables[0];
        const StructureFile::Shifts shifts = StructureFile::mergeShifts(w->model());
        f.openNames = {path("b.qst")};
        f.main.menuAction(QStringLiteral("m9Merge"))->trigger();
        QCOMPARE(f.openDialogFilter, 8);
        QCOMPARE(w->model().tables.size(), 8);
        QCOMPARE(w->model().columns.size(), 18);
        QCOMPARE(w->model().constrs.size(), 4);
        // Incoming ids are moved past the highest id in use so that none collide. That is 1005,
        // the shift is 1005 + 1 = 1006, and the first incoming table, 1002, becomes 2008.
        QCOMPARE(w->model().tables[4].Id, 1005 + 1 + 1002);
        QCOMPARE(w->model().tables[4].X, before.X + shifts.x);
        QCOMPARE(w->model().tables[4].Y, before.Y + shifts.y);
        // The rightmost table of the window starts at x 1450, so the larger shift puts the
        // incoming tables to the right of where it starts.
        QVERIFY(shifts.x > 1450);
        QCOMPARE(w->fileName(), path("a.qst"));
        QVERIFY(w->isModified());
        QCOMPARE(w->cbtables->count(), 8);

        // Saving writes the combined structure into the window's own file.
        f.main.menuAction(QStringLiteral("m1Save"))->trigger();
        // The window still has its own file after the merge, so saving needs no dialog. The merged
        // file keeps its old bytes, and the header of the saved one shows the doubled counts 8, 18
        // and 4.
        QVERIFY(f.saveDialogs.isEmpty());
        QCOMPARE(readFile(path("b.qst")), fourCorners());
        QVERIFY(readFile(path("a.qst")).startsWith("8\r\n18\r\n4\r\n"));
        QCOMPARE(f.recent, QStringList{path("a.qst")});
        QVERIFY(!w->isModified());
    }

    void saveCommandsAskForAName()
    {
        Frame f;
        TmdiStructure *w = f.newWindow();
        w->AddTable("D", "T", "t");
        // Cancelled: nothing is written.
        f.main.menuAction(QStringLiteral("m1Save"))->trigger();
        QCOMPARE(f.saveDialogs, QStringList{QStringLiteral("Névtelen.qst")});
        QCOMPARE(f.saveFilter, 8);
        QVERIFY(!w->hasFile());
        // A name without an extension gets ".qst".
        f.saveNames = {path("uj")};
        f.main.menuAction(QStringLiteral("m1Save"))->trigger();
        QVERIFY(w->hasFile());
        QCOMPARE(w->fileName(), path("uj.qst"));
        QVERIFY(QFile::exists(path("uj.qst")));
        QCOMPARE(f.recent, QStringList{path("uj.qst")});
        // Save as asks again, proposing the file.
        f.saveNames = {path("masik.qst")};
        f.main.menuAction(QStringLiteral("m1SaveAs"))->trigger();
        // The proposal is the full path with the added extension, which shows that the first save
        // stored the completed name in the window.
        QCOMPARE(f.saveDialogs.last(), path("uj.qst"));
        QCOMPARE(w->fileName(), path("masik.qst"));
    }

    void structureFilesOpenInStructureWindows()
    {
        Frame f;
        MessageAnswers answers;
        writeFile(path("a.qst"), fourCorners());
        // The header announces one table and the data ends there, so reading must fail.
        writeFile(path("broken.qst"), "1\r\n0\r\n0\r\n");
        // No window: a new one.
        f.main.PendingFiles = {path("a.qst")};
        f.main.OpenPendingFiles();
        auto *first = qobject_cast<TmdiStructure *>(f.main.activeChild());
        QVERIFY(first);
        QCOMPARE(first->model().tables.size(), 4);
        // An empty structure window takes the file; one with tables does not.
        TmdiStructure *empty = f.newWindow();
        f.main.PendingFiles = {path("a.qst")};
        f.main.OpenPendingFiles();
        QCOMPARE(f.main.activeChild(), empty);
        QCOMPARE(empty->model().tables.size(), 4);
        // Two windows, not three: the empty active window took the file. The next open finds four
        // tables in the active window and so has to add a third.
        QCOMPARE(f.main.childWindows().size(), 2);
        f.main.PendingFiles = {path("a.qst")};
        f.main.OpenPendingFiles();
        QCOMPARE(f.main.childWindows().size(), 3);
        // A file that cannot be read leaves no window behind.
        answers.press(QStringLiteral("OK"));
        f.main.PendingFiles = {path("broken.qst")};
        f.main.OpenPendingFiles();
        QCOMPARE(answers.count(), 1);
        // The window made for the unreadable file may go away only once the event loop runs, so
        // the count is polled until it is back to 3.
        QTRY_COMPARE(f.main.childWindows().size(), 3);
    }

    void closingAsksForUnsavedWork_data()
    {
        // Each row gives the state of the window, the buttons to press in order, the file names
        // for the save dialog and whether the program may close. "Yes" with no name is the
        // cancelled save: the dialog returns an empty name and closing stops.
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("closes");
        QTest::newRow("unchanged") << false << QStringList() << QStringList() << true;
        QTest::newRow("not saved") << true << QStringList{"No"} << QStringList() << true;
        QTest::newRow("saved") << true << QStringList{"Yes"} << QStringList{"ment.qst"} << true;
        QTest::newRow("save cancelled") << true << QStringList{"Yes"} << QStringList() << false;
    }

    void closingAsksForUnsavedWork()
    {
        QFETCH(bool, modified);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, names);
        QFETCH(bool, closes);
        Frame f;
        MessageAnswers boxes;
        boxes.press(answers);
        for (const QString &name : std::as_const(names))
            f.saveNames << path(name);
        // A guarded pointer turns null when the window is destroyed, so it can be tested after
        // closing without touching a deleted object.
        QPointer<TmdiStructure> w = f.newWindow();
        if (modified)
            w->AddTable("D", "T", "t");
        // The program's exit: a cancelled save keeps it running.
        f.main.ShuttingDown = true;
        QCOMPARE(f.main.close(), closes);
        QCOMPARE(boxes.count(), answers.size());
        QVERIFY(boxes.unexpected().isEmpty());
        // The unchanged window shows no box, so its list is empty and first() may be called only
        // for the modified rows.
        if (modified)
            QVERIFY(boxes.shown().first().text.startsWith(QStringLiteral("Az állomány nincs")));
        for (const QString &name : std::as_const(names))
            QVERIFY(QFile::exists(path(name)));
        if (!closes)
            QVERIFY(w);
    }

    void closingWithoutSaveDoesNotAsk()
    {
        Frame f;
        MessageAnswers boxes;
        QPointer<TmdiStructure> w = f.newWindow();
        w->AddTable("D", "T", "t");
        f.main.menuAction(QStringLiteral("m4CloseAllWithoutSave"))->trigger();
        // The window is destroyed later than the command returns, so the null pointer is waited
        // for. Only then is it certain that no question came up on the way.
        QTRY_VERIFY(!w);
        QCOMPARE(boxes.count(), 0);
    }

    void printsEveryPageAt600Dpi()
    {
        Frame f;
        MessageAnswers answers;
        writeFile(path("corners.qst"), fourCorners());
        TmdiStructure *w = f.newWindow();
        QVERIFY(w->LoadFromFile(path("corners.qst"), false));
        const StructureModel before = w->model();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(600);
        printer.setOutputFileName(path("all.pdf"));
        const PrintPages pages = w->Pages(&printer);
        // At least two pages each way are needed, or the page sums further down would not tell
        // columns from rows.
        QVERIFY(pages.columns >= 2 && pages.rows >= 2);
        answers.press(QStringLiteral("YesToAll"));
        w->printit(&printer);
        QCOMPARE(answers.count(), 1);
        const QString asked = answers.last().text;
        QVERIFY2(asked.startsWith(
                     QStringLiteral("A nyomtatásra kerülő oldalak száma: %1").arg(pages.count())),
                 qPrintable(asked));
        QCOMPARE(printer.docName(), w->windowTitle());
        // Printing left the records as the screen has them.
        QCOMPARE(StructureFile::write(w->model()), StructureFile::write(before));

        const QString info = runTool(QStringLiteral("pdfinfo"), {path("all.pdf")});
        if (info.isEmpty())
            QSKIP("poppler-utils are not installed");
        const QRegularExpressionMatch count =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        QVERIFY(count.hasMatch());
        QCOMPARE(count.captured(1).toLongLong(), pages.count());
        const QString text = runTool(QStringLiteral("pdftotext"), {path("all.pdf"), "-"});
        for (int i = 1; i <= 4; ++i)
            QVERIFY2(text.contains(QStringLiteral("BOLT.TABLA%1").arg(i)), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Megnevezés 4")));
        // Each title on the page that the page grid shows it on.
        for (int i = 0; i < 4; ++i) {
            // The middle of the box picks the column and its top edge the row, since the title is
            // at the top. Pages run row by row and the tool counts from 1: with 3 columns, row 1
            // and column 2 give page 1 * 3 + 2 + 1 = 6.
            const QRect box = w->Layout().tables[i].box;
            const int column = int(box.center().x() / pages.pageWidth);
            const int row = int(box.top() / pages.pageHeight);
            const QString page = QString::number(row * pages.columns + column + 1);
            const QString shown = runTool(QStringLiteral("pdftotext"),
                                          {"-f", page, "-l", page, path("all.pdf"), "-"});
            QVERIFY2(shown.contains(QStringLiteral("BOLT.TABLA%1").arg(i + 1)), qPrintable(shown));
        }
    }

    void printsChosenPages()
    {
        Frame f;
        MessageAnswers answers;
        writeFile(path("corners.qst"), fourCorners());
        TmdiStructure *w = f.newWindow();
        QVERIFY(w->LoadFromFile(path("corners.qst"), false));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(600);

        // Abort prints nothing.
        printer.setOutputFileName(path("none.pdf"));
        answers.press(QStringLiteral("Abort"));
        w->printit(&printer);
        QCOMPARE(answers.count(), 1);
        // No file at all, not even an empty one, may be left after Abort.
        QVERIFY(!QFile::exists(path("none.pdf")));

        // No asks page by page: only the page of the second table is printed.
        const PrintPages pages = w->Pages(&printer);
        const QRect box = w->Layout().tables[1].box;
        // The page is numbered from 0 here, to match the loop over the questions. It must not be
        // 0, so that at least one page is refused before the wanted one and TABLA1 on the first
        // page stays out of the result.
        const int wanted = int(box.top() / pages.pageHeight) * pages.columns +
                           int(box.center().x() / pages.pageWidth);
        QVERIFY(wanted > 0);
        printer.setOutputFileName(path("some.pdf"));
        answers.clear();
        answers.press(QStringLiteral("No"));
        // The first "No" answers the question about all pages and one answer per page follows,
        // which makes pages.count() + 1 boxes. In the list of shown boxes, page i is therefore at
        // i + 1.
        for (int i = 0; i < pages.count(); ++i)
            answers.press(i == wanted ? QStringLiteral("Yes") : QStringLiteral("No"));
        w->printit(&printer);
        QVERIFY(answers.unexpected().isEmpty());
        QCOMPARE(answers.count(), pages.count() + 1);
        for (int i = 0; i < pages.count(); ++i) {
            QCOMPARE(answers.shown()[i + 1].text,
                     QStringLiteral("A nyomtatandó oldal száma: %1, pozíciója: oszlop=%2;sor=%3;")
                         .arg(i <= wanted ? 1 : 2)
                         .arg(i % pages.columns + 1)
                         .arg(i / pages.columns + 1));
        }
        const QString info = runTool(QStringLiteral("pdfinfo"), {path("some.pdf")});
        if (info.isEmpty())
            QSKIP("poppler-utils are not installed");
        // The line break in the pattern keeps 10 or 12 pages from passing as 1.
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
        const QString text = runTool(QStringLiteral("pdftotext"), {path("some.pdf"), "-"});
        QVERIFY2(text.contains(QStringLiteral("BOLT.TABLA2")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("BOLT.TABLA1")));
    }

    void pageGridShowsThePrintedPages()
    {
        Frame f;
        writeFile(path("corners.qst"), fourCorners());
        TmdiStructure *w = f.newWindow();
        QVERIFY(w->LoadFromFile(path("corners.qst"), false));
        // The grid on the screen is compared with the pages of the main window's own printer, so
        // the test does not set up one of its own.
        const PrintPages pages = w->Pages(f.main.printer());
        QVERIFY(pages.valid());
        const int x = int(pages.pageWidth);
        w->sb->horizontalScrollBar()->setValue(x - 100);
        w->sb->verticalScrollBar()->setValue(0);
        // The picture starts at x - 100, so its column 100 is column x of the diagram, where the
        // first page ends.
        const QImage shot = w->pb->grab(QRect(x - 100, 0, 200, 200)).toImage();
        const QRgb face = DiagramColors::from(w->palette()).grid.rgb();
        int onLine = 0;
        int beside = 0;
        // 170 rows are looked at. The line is dotted, so only part of them carry its colour and
        // more than 40 is enough. Three pixels to the right the colour must not appear at all,
        // which rules out a background of the same colour.
        for (int y = 30; y < 200; ++y) {
            onLine += shot.pixel(100, y) == face;
            beside += shot.pixel(103, y) == face;
        }
        // A dotted line.
        QVERIFY2(onLine > 40, qPrintable(QString::number(onLine)));
        QCOMPARE(beside, 0);
    }

    void optimisedDrawingDrawsTheSame()
    {
        Frame f;
        writeFile(path("corners.qst"), fourCorners());
        TmdiStructure *w = f.newWindow();
        QVERIFY(w->LoadFromFile(path("corners.qst"), false));
        w->sb->horizontalScrollBar()->setValue(0);
        w->sb->verticalScrollBar()->setValue(0);
        const QRect part(0, 0, 300, 300);
        const QImage whole = w->pb->grab(part).toImage();
        w->cbOpt->setChecked(true);
        // Pieces of the area drawn one by one make up the same picture.
        QImage pieces(whole.size(), whole.format());
        // Starting from black makes a gap between pieces show up as a difference wherever the
        // whole picture is not black.
        pieces.fill(Qt::black);
        {
            QPainter p(&pieces);
            // The steps do not divide 300, so the pieces at the edges are cut to the area: the
            // last column starts at 270 and is 30 wide, the last row starts at 280 and is 20 high.
            // This gives 4 * 5 = 20 separate drawings.
            for (int y = 0; y < 300; y += 70) {
                for (int x = 0; x < 300; x += 90) {
                    const QRect piece = QRect(x, y, 90, 70) & part;
                    p.drawImage(piece.topLeft(), w->pb->grab(piece).toImage());
                }
            }
        }
        // The same, but for the smoothing of a line's edge where a piece ends.
        const int different = countPixels(whole, [&](int x, int y) {
            const QColor a = whole.pixelColor(x, y);
            const QColor b = pieces.pixelColor(x, y);
            // A pixel counts as different when one of its channels is off by more than 24. That
            // lets slight smoothing through but catches a line or letter that was left out.
            return std::abs(a.red() - b.red()) > 24 || std::abs(a.green() - b.green()) > 24 ||
                   std::abs(a.blue() - b.blue()) > 24;
        });
        QCOMPARE(different, 0);
    }

    void looksChangeTheRows()
    {
        Frame f;
        writeFile(path("corners.qst"), fourCorners());
        TmdiStructure *w = f.newWindow();
        QVERIFY(w->LoadFromFile(path("corners.qst"), false));
        const int tall = w->model().columns[0].H;
        // Unlike the table and column pickers, the look takes effect as soon as the index is set,
        // with no activated signal. The row height in the model is new when the call returns.
        w->cbLook->setCurrentIndex(0);
        const int low = w->model().columns[0].H;
        QVERIFY(low < tall);
        w->cbLook->setCurrentIndex(3);
        w->shtip->setChecked(true);
        // With the full look, this option gives a row height between the two measured before, so
        // both bounds are checked.
        QVERIFY(w->model().columns[0].H < tall);
        QVERIFY(w->model().columns[0].H > low);
        // Black and white is drawn at once: the reference loses its green.
        const DiagramLayout::Constr line = w->Layout().constrs[0];
        w->sb->horizontalScrollBar()->setValue(0);
        w->sb->verticalScrollBar()->setValue(0);
        // Takes a new picture at each call, so the same count can be made before and after the
        // switch. Green has to exceed both red and blue by more than 50, which leaves out white,
        // black and greys.
        auto green = [&] {
            const QImage shot = w->pb->grab(line.bounds).toImage();
            return countPixels(shot, [&](int x, int y) {
                const QColor c = shot.pixelColor(x, y);
                return c.green() > c.red() + 50 && c.green() > c.blue() + 50;
            });
        };
        QVERIFY(green() > 10);
        w->bw->setChecked(true);
        QCOMPARE(green(), 0);
    }
};

// The test class has Q_OBJECT and is defined in a source file, so the code that moc generates for
// it has to be included below, after the class is complete.
QUIB_TEST_MAIN(TestMdiStructure)
#include "tst_mdistructure.moc"
