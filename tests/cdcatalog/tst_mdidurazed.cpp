#include "cdcatalog/cataloguesearch.h"
#include "cdcatalog/itemopener.h"
#include "cdcatalog/scanlistmodel.h"
#include "cdcatalogtest.h"
#include "frame/messagetable.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTreeView>

using namespace CdCatalogTest;

// The catalogue window: loading catalogues into the tree, sorting its lists
// and opening catalogued items from the disc in the drive.
namespace {

void clickHeader(QHeaderView *header, int section)
{
    // The viewport position takes horizontal scrolling into account, and the middle of the section
    // keeps clear of the resize handles at its edges. A section starting at 100 and 80 wide is
    // clicked at 140.
    const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// Three lines of header data, then folders as pairs of name and parent, then files as groups of
// four: name, folder, size, date. "B" with parent X:\A makes X:\A\B, the folder that b1.txt to
// b3.txt name. Dropping a single line would shift the lines after it within their group.
const QStringList kDiscA = {
    "--- Adat ---",
    "Első lemez",
    "2001.03.06.",
    "--- Dirs ---",
    "A",
    "X:\\",
    "B",
    "X:\\A",
    "--- Files ---",
    "gyökér.txt",
    "X:\\",
    "0",
    "2001.03.05. 14:07:09",
    "a1.txt",
    "X:\\A",
    "10",
    "2001.03.05. 14:07:09",
    "b1.txt",
    "X:\\A\\B",
    "20",
    "2001.03.05. 14:07:09",
    "b2.txt",
    "X:\\A\\B",
    "30",
    "2001.03.05. 14:07:09",
    "b3.txt",
    "X:\\A\\B",
    "40",
    "2001.03.05. 14:07:09",
};

} // namespace

// The cases share no window: each that needs one builds its own Frame. What lasts between them is
// m_opened and the static hooks.
class TestMdiDURazed : public QObject
{
    Q_OBJECT

private:
    // A member rather than a local, because the hook goes on writing to it after recordOpened has
    // returned.
    QStringList m_opened;

    // What the desktop is handed to open, from now on.
    const QStringList &recordOpened()
    {
        // The same test object serves all the cases, so paths from an earlier one would still be
        // here.
        m_opened.clear();
        // The path is recorded instead of starting a real application, and true reports to the
        // caller that opening worked.
        ItemOpener::openWithSystem = [this](const QString &path) {
            m_opened << path;
            return true;
        };
        // Callers must bind this to a reference. A copy taken here would stay empty, since the
        // paths arrive later.
        return m_opened;
    }

    // A loaded catalogue whose folders and files are on the disc too.
    TmdiDURazed *loadedWindow(Frame &frame, const QStringList &lines = kDiscA)
    {
        // A failed load is reported as nullptr, so callers check the pointer with QVERIFY before
        // they use it. The frame must outlive the returned window's use, and its drives also
        // supply the folder for the catalogue.
        TmdiDURazed *window = frame.newWindow();
        const QString file = writeCatalogue(frame.drives.path("catalogues/a.cdq"), lines);
        if (!window->LoadCatalogues({file}))
            return nullptr;
        return window;
    }

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init before every test function and again before every data row, so
        // settings changed by one row do not reach the next.
        QuibTest::resetSandbox();
        ItemOpener::openWithSystem = nullptr;
        // A fixed answer keeps the question text checked in openingAFile independent of the
        // applications installed on the machine.
        ItemOpener::findDefaultApplication = [](const QString &) {
            return QStringLiteral("/usr/bin/megjelenito");
        };
    }
    // This runs after a failed case as well, so a hook that captured the test object or a case's
    // locals is not left behind.
    void cleanup()
    {
        ItemOpener::openWithSystem = nullptr;
        ItemOpener::findDefaultApplication = nullptr;
    }

    void windowAsDesigned()
    {
        Frame frame;
        TmdiDURazed *window = frame.newWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("DURazed"));
        QCOMPARE(window->formTag(), 2);
        QCOMPARE(window->childKind(), int(MdiChild::CdCatalog));
        QCOMPARE(window->minimumWidth(), 565);
        const auto *tabs = window->findChild<QTabBar *>(QStringLiteral("ts"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Az archivált lemez állományai"));
        QVERIFY(QuibTest::withOldLetters(QuibTest::shownTexts(window)).isEmpty());
        // The width of 565 is required of the content, and the subwindow around it has to be at
        // least as wide or the content would be cut off.
        QVERIFY(window->subWindow()->geometry().width() >= 565);
        window->showSearchCaption(QStringLiteral("doc"));
        QCOMPARE(window->windowTitle(), QStringLiteral("DURazed - Keresés: doc"));
    }

    void twoCataloguesTwoTopLevelNodes()
    {
        Frame frame;
        frame.options.enShowSize->setChecked(true);
        TmdiDURazed *window = frame.newWindow();
        const QString first = writeCatalogue(frame.drives.path("catalogues/a.cdq"), kDiscA);
        // The size is one above the largest signed 32-bit number, 2147483647, so narrow arithmetic
        // would show it as negative. The folder section is empty and the root is Y:\, which must
        // still give a top-level node with the file directly under it.
        const QString second = writeCatalogue(frame.drives.path("catalogues/b.cdq"),
                                              {"--- Adat ---", "Második", "2002.01.01.",
                                               "--- Dirs ---", "--- Files ---", "x.bin", "Y:\\",
                                               "2147483648", "2002.01.01. 10:00:00"});
        // The catalogue folder opens, several files may be chosen.
        QString folder;
        // Starting from false makes the later check prove both that the dialog was asked for and
        // that it allowed several files.
        bool multiple = false;
        // The files are given out only for the catalogue filter. With another filter the selection
        // is empty and the outline below would not match.
        frame.main.Documents->openDialogIn = [&](int filter, const QString &dir, bool many) {
            folder = dir;
            multiple = many;
            return filter == DocumentDispatcher::CatalogueFilter ? QStringList{first, second}
                                                                 : QStringList();
        };
        window->ShowArchive();
        QCOMPARE(folder, frame.options.edDUrazedPath->text());
        QVERIFY(multiple);
        // Two spaces of indent stand for one tree level. Files come before subfolders, so a1.txt
        // stands above B, and the catalogues keep the order in which they were chosen.
        QCOMPARE(outline(tree(window)), (QStringList{"Első lemez - 2001.03.06. [a.cdq]",
                                                     "  gyökér.txt",
                                                     "    0 bytes",
                                                     "    2001.03.05. 14:07:09",
                                                     "  A",
                                                     "    a1.txt",
                                                     "      10 bytes",
                                                     "      2001.03.05. 14:07:09",
                                                     "    B",
                                                     "      b1.txt",
                                                     "        20 bytes",
                                                     "        2001.03.05. 14:07:09",
                                                     "      b2.txt",
                                                     "        30 bytes",
                                                     "        2001.03.05. 14:07:09",
                                                     "      b3.txt",
                                                     "        40 bytes",
                                                     "        2001.03.05. 14:07:09",
                                                     "Második - 2002.01.01. [b.cdq]",
                                                     "  x.bin",
                                                     "    2147483648 bytes",
                                                     "    2002.01.01. 10:00:00"}));
        QVERIFY(tree(window)->isVisible());
        QCOMPARE(window->CatalogueFiles, (QStringList{first, second}));
        // Suspensions made during the load must all be released by its end. One left over would
        // show here as a number above 0.
        QCOMPARE(DiscDrives::listenerSuspensions(), 0);
    }

    void fileWithoutMarkersIsSkipped()
    {
        Frame frame;
        TmdiDURazed *window = frame.newWindow();
        // The folder and file markers are missing. This file is put first in the list so that the
        // case also shows the load carrying on to the next one.
        const QString broken =
            writeCatalogue(frame.drives.path("catalogues/broken.cdq"), {"--- Adat ---", "x"});
        const QString good = writeCatalogue(frame.drives.path("catalogues/a.cdq"), kDiscA);
        MessageAnswers answers;
        // The answer is prepared before the load because the message box comes up while
        // LoadCatalogues is still running.
        answers.press(QStringLiteral("OK"));
        // One good file is enough for true, so the result alone does not tell that every file was
        // loaded.
        QVERIFY(window->LoadCatalogues({broken, good}));
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().text, QStringLiteral("Hiba a forrásállományban! (%1)").arg(broken));
        QCOMPARE(topRows(tree(window)), 1);
        QVERIFY(answers.unexpected().isEmpty());
    }

    // The stop command during a load: the tree is emptied, and a second
    // load is refused while one runs.
    void stopDuringLoad()
    {
        Frame frame;
        QStringList lines = {"--- Adat ---", "Nagy", "2024", "--- Dirs ---"};
        // Folders F0 to F2999 all lie in the root, and the loop further down puts one file into
        // each, so both sections are long.
        for (int i = 0; i < 3000; ++i)
            lines << QStringLiteral("F%1").arg(i) << QStringLiteral("X:\\");
        lines << "--- Files ---";
        for (int i = 0; i < 3000; ++i)
            lines << "f" << QStringLiteral("X:\\F%1").arg(i) << "1"
                  << "t";
        const QString file = writeCatalogue(frame.drives.path("catalogues/big.cdq"), lines);
        TmdiDURazed *window = frame.newWindow();
        bool refused = false;
        QTimer stopper;
        // The timer can fire during the load only because LoadCatalogues lets events through while
        // it works. The long catalogue, given eight times below, leaves it time to do so.
        stopper.setInterval(1);
        connect(&stopper, &QTimer::timeout, window, [&] {
            // This is a nested call, made from inside the outer LoadCatalogues. It has to come
            // before the stop command, while the outer load is still running.
            refused = !window->LoadCatalogues({file});
            QAction *stop = frame.main.menuAction(QStringLiteral("m5CDStop"));
            QVERIFY(stop->isEnabled());
            stop->trigger();
            // One round is enough. Further ticks would try to load again after the outer call has
            // ended.
            stopper.stop();
        });
        stopper.start();
        QVERIFY(!window->LoadCatalogues({file, file, file, file, file, file, file, file}));
        // The flag starts as false, so this also proves that the timer fired during the load.
        QVERIFY(refused);
        QCOMPARE(topRows(tree(window)), 0);
        QVERIFY(tree(window)->isVisible());
        QVERIFY(!window->isBusy());
    }

    // Closing the window while it loads ends the load; nothing touches the
    // window afterwards.
    void closeDuringLoad()
    {
        Frame frame;
        QStringList lines = {"--- Adat ---", "Nagy", "2024", "--- Dirs ---", "--- Files ---"};
        // Each round adds the four lines of one file, 80000 in all, and the catalogue is loaded
        // five times over, so the close request arrives before the end.
        for (int i = 0; i < 20000; ++i)
            lines << QStringLiteral("f%1").arg(i) << "X:\\"
                  << "1"
                  << "t";
        const QString file = writeCatalogue(frame.drives.path("catalogues/big.cdq"), lines);
        // The QPointer turns null when the window is destroyed, which lets the case watch the
        // deletion without touching a dead object.
        QPointer<TmdiDURazed> window = frame.newWindow();
        // The window is the context object, so the call is dropped if the window is gone before
        // the timer fires.
        QTimer::singleShot(1, window, [&window] { window->subWindow()->close(); });
        QVERIFY(!window->LoadCatalogues({file, file, file, file, file}));
        // The window may be deleted only once control is back in the event loop, so this keeps
        // processing events until the pointer is null.
        QTRY_VERIFY(!window);
        QCOMPARE(DiscDrives::listenerSuspensions(), 0);
    }

    void sortingBySizeAndName()
    {
        Frame frame;
        frame.options.enShowSize->setChecked(true);
        TmdiDURazed *window = frame.newWindow();
        QStringList lines = {"--- Adat ---", "CD", "2001.03.06.", "--- Dirs ---", "--- Files ---"};
        // This order is sorted neither as numbers nor as text, in either direction, so each check
        // below can pass only after a real sort.
        for (const char *size : {"9", "100", "10", "2"})
            lines << QStringLiteral("f%1").arg(size) << "X:\\" << size << "2001.03.05. 10:00:00";
        const QString file = writeCatalogue(frame.drives.path("catalogues/CD.cdq"), lines);
        CatalogueSearch::Criteria criteria;
        criteria.fragment = QStringLiteral("f");
        QVERIFY(window->runSearch({file}, criteria));
        QTreeView *list = foundList(window);
        // Before any header click the results stand in catalogue order.
        QCOMPARE(column(list, 3), (QStringList{"9", "100", "10", "2"}));
        // The list's tab is brought to the front first, since the header is then clicked with real
        // mouse events.
        window->findChild<QTabBar *>(QStringLiteral("ts"))->setCurrentIndex(1);
        QHeaderView *header = list->header();
        clickHeader(header, 3);
        // The first click sorts upwards by number. As text the order would be 10, 100, 2, 9.
        QCOMPARE(column(list, 3), (QStringList{"2", "9", "10", "100"}));
        // A second click on the same column turns the direction round.
        clickHeader(header, 3);
        QCOMPARE(column(list, 3), (QStringList{"100", "10", "9", "2"}));
        // A click on another column starts upwards again, although the last sort ran downwards.
        // Names compare as text, so f10 comes before f2 because '1' is less than '2'.
        clickHeader(header, 2);
        QCOMPARE(column(list, 2), (QStringList{"f10", "f100", "f2", "f9"}));
        QCOMPARE(window->SortColumn, 2);
        QCOMPARE(window->SortDirection, 1);
    }

    // In each row sizeColumn says which column is compared by number, and column says which one is
    // being compared. The results are for the upward direction.
    void compareListItems_data()
    {
        QTest::addColumn<int>("sizeColumn");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("result");
        // As text "9" would come after "10", because '9' is greater than '1'.
        QTest::newRow("sizes as numbers") << 2 << 2 << "9"
                                          << "10" << -1;
        // 5368709120 cut to 32 bits is 1073741824, which is below 2147483647 and would turn the
        // result round.
        QTest::newRow("over 2 GiB") << 2 << 2 << "5368709120"
                                    << "2147483647" << 1;
        // Reading "?" as 0 would make the two equal. Text that is no number has to sort before
        // even the smallest size.
        QTest::newRow("not a number first") << 2 << 2 << "?"
                                            << "0" << -1;
        // With case kept, 'a' (97) would follow 'A' (65) and the result would be 1. Without it,
        // 'c' before 'd' decides.
        QTest::newRow("other columns ignore case") << 2 << 1 << "abc"
                                                   << "ABD" << -1;
        QTest::newRow("first column keeps case") << 2 << 0 << "b"
                                                 << "A" << 1;
        QTest::newRow("equal") << 3 << 1 << "Same"
                               << "same" << 0;
    }

    void compareListItems()
    {
        QFETCH(int, sizeColumn);
        QFETCH(int, column);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, result);
        QCOMPARE(CompareListItems(sizeColumn, column, a, b, 1), result);
        // Direction -1 must give the exact opposite, and 0 stays 0, so equal items are equal both
        // ways. The result is compared exactly, so it has to be -1, 0 or 1 and not just carry the
        // right sign.
        QCOMPARE(CompareListItems(sizeColumn, column, a, b, -1), -result);
    }

    void cancellingTheDiscQuestionOpensNothing()
    {
        Frame frame;
        TmdiDURazed *window = loadedWindow(frame);
        QVERIFY(window);
        const QStringList &opened = recordOpened();
        MessageAnswers answers;
        // Nothing has been put on the disc in this case, so Cancel is the way out of the question.
        answers.press(QStringLiteral("Cancel"));
        window->doRunItem(findNode(tree(window), "a1.txt"));
        QCOMPARE(answers.count(), 1);
        // The disc is named by the text of its top-level node, catalogue file name included, so a
        // change to that caption changes this question too.
        QCOMPARE(answers.last().text,
                 QStringLiteral("Kérem rakja helyezze be a következő címkéjű lemezt: \n"
                                "Első lemez - 2001.03.06. [a.cdq]"));
        QVERIFY(opened.isEmpty());
    }

    void sizeDateAndCatalogueNodesDoNothing()
    {
        Frame frame;
        // The size and date nodes exist only with this option on, and it has to be set before the
        // catalogue is loaded.
        frame.options.enShowSize->setChecked(true);
        TmdiDURazed *window = loadedWindow(frame);
        QVERIFY(window);
        MessageAnswers answers;
        for (const char *text : {"10 bytes", "Első lemez - 2001.03.06. [a.cdq]"})
            window->doRunItem(findNode(tree(window), text));
        // The date node is reached by its place, row 1 under the file after the size in row 0,
        // because the same date text stands under every file.
        window->doRunItem(tree(window)->model()->index(1, 0, findNode(tree(window), "a1.txt")));
        // No answers were prepared, so even the question for the disc would be counted here.
        QCOMPARE(answers.count(), 0);
    }

    // The disc in the drive holds the folder: Yes opens it with the desktop,
    // No opens the program's open dialog in it.
    void openingAFolder()
    {
        Frame frame;
        QDir().mkpath(frame.disc + "/A/B");
        TmdiDURazed *window = loadedWindow(frame);
        QVERIFY(window);
        const QStringList &opened = recordOpened();
        QString dialogFolder;
        frame.main.Documents->openDialogIn = [&](int, const QString &folder, bool) {
            dialogFolder = folder;
            return QStringList();
        };
        MessageAnswers answers;
        // Each of the two runs takes a pair: OK to the question for the disc, then Yes or No to
        // the way of opening. The disc is asked for again on the second run.
        answers.press({"OK", "Yes", "OK", "No"});
        const QModelIndex folder = findNode(tree(window), "B");
        window->doRunItem(folder);
        QCOMPARE(opened, QStringList{frame.disc + "/A/B"});
        QCOMPARE(answers.last().text,
                 QStringLiteral("Futtatásra kívánja megnyitni?\n\n(Ha nem, akkor a Quib fogja "
                                "megnyitni)"));
        window->doRunItem(folder);
        QCOMPARE(dialogFolder, frame.disc + "/A/B");
        // Still one path, so the No branch did not hand the folder to the desktop as well.
        QCOMPARE(opened.size(), 1);
        QVERIFY(answers.unexpected().isEmpty());
    }

    void openingAFile()
    {
        Frame frame;
        putFile(frame.disc + "/A/a1.txt", "0123456789");
        TmdiDURazed *window = loadedWindow(frame);
        QVERIFY(window);
        const QStringList &opened = recordOpened();
        QStringList recorded; // what the open command takes in
        // With No the program opens the file itself, and the file turning up here is the sign of
        // it.
        frame.main.Documents->addToQuickList = [&recorded](const QString &file) {
            recorded << file;
        };
        MessageAnswers answers;
        answers.press({"OK", "Yes", "OK", "No"});
        const QModelIndex file = findNode(tree(window), "a1.txt");
        window->doRunItem(file);
        QCOMPARE(opened, QStringList{frame.disc + "/A/a1.txt"});
        // The path is the one the hook in init returns, so the question shows what
        // findDefaultApplication found.
        QVERIFY(answers.last().text.endsWith(
            QStringLiteral("Az alapértelmezett applikáció: /usr/bin/megjelenito")));
        window->doRunItem(file);
        QCOMPARE(recorded, QStringList{frame.disc + "/A/a1.txt"});
        QCOMPARE(opened.size(), 1);
        QVERIFY(answers.unexpected().isEmpty());
    }

    // Opening does not depend on whether the tree shows its pictures.
    void openingWithPicturesOff()
    {
        Frame frame;
        frame.options.enShowImg->setChecked(false);
        // One byte, while the catalogue says 10. The file opens all the same, so the recorded size
        // is not held against the disc.
        putFile(frame.disc + "/A/a1.txt", "x");
        TmdiDURazed *window = loadedWindow(frame);
        QVERIFY(window);
        // Makes sure the node really has no picture. Otherwise the case would only repeat
        // openingAFile.
        QVERIFY(findNode(tree(window), "a1.txt").data(Qt::DecorationRole).value<QIcon>().isNull());
        const QStringList &opened = recordOpened();
        MessageAnswers answers;
        answers.press({"OK", "Yes"});
        window->doRunItem(findNode(tree(window), "a1.txt"));
        QCOMPARE(opened, QStringList{frame.disc + "/A/a1.txt"});
    }

    // The disc in the drive is another: the question comes back until the
    // user gives up.
    void wrongDisc()
    {
        Frame frame;
        TmdiDURazed *window = loadedWindow(frame);
        QVERIFY(window);
        MessageAnswers answers;
        // The disc folder does not hold b2.txt, so each OK leads to another question, and Cancel
        // ends the round at three.
        answers.press({"OK", "OK", "Cancel"});
        window->doRunItem(findNode(tree(window), "b2.txt"));
        QCOMPARE(answers.count(), 3);
        // Index 1 is the second question. From there on the text begins with the notice about the
        // wrong disc, which the first question does not have.
        QCOMPARE(answers.shown().at(1).text,
                 QStringLiteral("Rossz lemez a meghajtóban! \n\n Kérem rakja helyezze be a "
                                "következő címkéjű lemezt: \nElső lemez - 2001.03.06. [a.cdq]"));
        QVERIFY(answers.unexpected().isEmpty());
    }

    // A program or script on the disc is opened only after a question of
    // its own.
    void programsAskFirst_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // The script has no extension, so its name alone does not give it away.
        QTest::newRow("script") << "telepito" << QByteArray("#!/bin/sh\necho hello\n");
        // The length is given because the data holds zero bytes. Without it the array would end
        // after the first three bytes.
        QTest::newRow("program") << "setup.exe" << QByteArray("MZ\x90\0\3\0\0\0", 8);
    }

    void programsAskFirst()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        Frame frame;
        putFile(frame.disc + '/' + name, content);
        TmdiDURazed *window =
            loadedWindow(frame, {"--- Adat ---", "Programok", "2024", "--- Dirs ---",
                                 "--- Files ---", name, "X:\\", "8", "t"});
        QVERIFY(window);
        const QStringList &opened = recordOpened();
        MessageAnswers answers;
        // Three answers for each run: the disc, the way of opening, and the extra question. The
        // first run ends with No and must open nothing, the second ends with Yes.
        answers.press({"OK", "Yes", "No", "OK", "Yes", "Yes"});
        const QModelIndex file = findNode(tree(window), name);
        window->doRunItem(file);
        QVERIFY(opened.isEmpty());
        QCOMPARE(answers.count(), 3);
        // The extra question has to show the full path, so the user can see what is about to be
        // started.
        QVERIFY(answers.last().text.contains(frame.disc + '/' + name));
        window->doRunItem(file);
        QCOMPARE(opened, QStringList{frame.disc + '/' + name});
        QVERIFY(answers.unexpected().isEmpty());
    }

    // Plain files take no such question.
    void documentsAskNoMore()
    {
        Frame frame;
        // The content starts like a script, but under a .txt name it counts as a document, so the
        // first line alone does not bring up the extra question.
        putFile(frame.disc + "/A/a1.txt", "#!/bin/sh\n");
        TmdiDURazed *window = loadedWindow(frame);
        QVERIFY(window);
        ItemOpener::openWithSystem = [](const QString &) { return true; };
        MessageAnswers answers;
        answers.press({"OK", "Yes"});
        window->doRunItem(findNode(tree(window), "a1.txt"));
        // The two are the question for the disc and the way of opening. A third would be the one
        // kept for programs.
        QCOMPARE(answers.count(), 2);
    }

    // Names from the file never lead out of the disc: not by "..", not
    // through a link on the disc.
    void pathsLeavingTheDiscAreRefused()
    {
        Frame frame;
        const QString outside = frame.drives.folder(QStringLiteral("outside"));
        putFile(outside + "/secret.txt", "x");
        // The link lies on the disc under the name "out" and points to the folder beside it, so
        // X:\out\secret.txt can be reached by a plain file lookup.
        QVERIFY(QFile::link(outside, frame.disc + "/out"));
        TmdiDURazed *window =
            loadedWindow(frame, {"--- Adat ---", "Rossz", "2024", "--- Dirs ---", "..", "X:\\",
                                 "out", "X:\\", "--- Files ---", "passwd", "X:\\..", "1", "t",
                                 "secret.txt", "X:\\out", "1", "t"});
        QVERIFY(window);
        const QStringList &opened = recordOpened();
        MessageAnswers answers;
        // Both runs share this queue. The error for passwd takes the first OK, and the disc
        // question for secret.txt takes the second OK and the Cancel.
        answers.press({"OK", "OK", "Cancel"});
        window->doRunItem(findNode(tree(window), "passwd"));
        // A single box means the ".." path is turned down before any disc is asked for, since no
        // other disc could make it valid.
        QCOMPARE(answers.count(), 1);
        QVERIFY(answers.last().text.startsWith(QStringLiteral("Hiba: ")));
        // The link is there, but what it leads to is not on the disc.
        window->doRunItem(findNode(tree(window), "secret.txt"));
        // The total runs over both runs, so secret.txt accounts for two: the first question, then
        // the wrong disc notice after OK.
        QCOMPARE(answers.count(), 3);
        QVERIFY(answers.last().text.startsWith(QStringLiteral("Rossz lemez")));
        QVERIFY(opened.isEmpty());
    }

    // The commands that need a catalogue window make one when the active
    // child is something else.
    void commands()
    {
        Frame frame;
        QVERIFY(frame.main.menuAction(QStringLiteral("m5CDSearch"))->isEnabled());
        // An empty selection stands for a cancelled dialog, so the show command leaves a window
        // behind without loading anything.
        frame.main.Documents->openDialogIn = [](int, const QString &, bool) {
            return QStringList();
        };
        frame.main.menuAction(QStringLiteral("m5CDShow"))->trigger();
        QCOMPARE(frame.main.childWindows().size(), 1);
        auto *first = qobject_cast<TmdiDURazed *>(frame.main.activeChild());
        QVERIFY(first);
        // The active child is already a catalogue window, so it is used again and the count stays
        // at 1. The new window command below adds one regardless.
        frame.main.menuAction(QStringLiteral("m5CDShow"))->trigger();
        QCOMPARE(frame.main.childWindows().size(), 1);
        frame.main.menuAction(QStringLiteral("m5CDNewWindow"))->trigger();
        QCOMPARE(frame.main.childWindows().size(), 2);
        QVERIFY(frame.main.menuAction(QStringLiteral("m5CDExpand"))->isEnabled());
        // No load is running here. The command still reaches the active window, the second one,
        // and leaves its stop flag set.
        frame.main.menuAction(QStringLiteral("m5CDStop"))->trigger();
        QVERIFY(qobject_cast<TmdiDURazed *>(frame.main.activeChild())->StopRequested);
    }

    void expandAndCollapse()
    {
        Frame frame;
        TmdiDURazed *window = loadedWindow(frame);
        QVERIFY(window);
        window->doExpandTree();
        // B lies inside A, so this shows that expanding reaches below the first level of folders.
        QVERIFY(tree(window)->isExpanded(findNode(tree(window), "B")));
        window->doCollapseTree();
        QVERIFY(!tree(window)->isExpanded(findNode(tree(window), "A")));
    }
};

// The moc output is included after the class because a class with Q_OBJECT defined in a source
// file needs its generated code in the same translation unit.
QUIB_TEST_MAIN(TestMdiDURazed)
#include "tst_mdidurazed.moc"
