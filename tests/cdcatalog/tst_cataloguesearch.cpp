/*
 * Runs catalogue searches from written files to shown results, through the window, the menu and
 * the byte reader alone. The window cases write a catalogue, open a window on a Frame and call
 * runSearch, which returns once the search has ended or been stopped; then they read the tree, the
 * found list and the counters. runSearch handles events while it works, so the stop and close
 * cases queue their action with a timer before calling it. names and markersWrittenAgain give
 * bytes to Searched::search and hold the result against CatalogueFile::read.
 */
#include "cdcatalog/cataloguesearch.h"
#include "cdcatalog/durazedsearch.h"
#include "cdcatalogtest.h"
#include "shared/radiogroup.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

using namespace CdCatalogTest;
using CatalogueSearch::Criteria;

// Searching catalogues: what is found, how the tree is pruned, the counters,
// the list of found files and the search dialog.
namespace {

QString labelText(TmdiDURazed *window, const char *name)
{
    return window->findChild<QLabel *>(QString::fromLatin1(name))->text();
}

Criteria fragment(const QString &text)
{
    Criteria criteria;
    criteria.fragment = text;
    return criteria;
}

// Folders in scan order: "Üres" has no hit, "Szülő" has hits only in its
// subfolder, "Docs" has its own.
const QStringList kDisc = {
    "--- Adat ---",
    "Keresős lemez",
    "2001.03.06.",
    "--- Dirs ---",
    "Üres",
    "X:\\",
    "Docs",
    "X:\\",
    "Régi",
    "X:\\Docs",
    "Szülő",
    "X:\\",
    "Gyerek",
    "X:\\Szülő",
    "--- Files ---",
    "readme.doc",
    "X:\\",
    "1000",
    "2001.03.04. 10:00:00",
    "kép.png",
    "X:\\Üres",
    "5",
    "2001.03.05. 10:00:00",
    "Document.txt",
    "X:\\Docs",
    "999",
    "2001.03.05. 11:00:00",
    "jegyzet.txt",
    "X:\\Docs\\Régi",
    "1",
    "2001.03.06. 12:00:00",
    "DOCS.txt",
    "X:\\Szülő\\Gyerek",
    "1001",
    "2001.03.06. 09:00:00",
};

// Three files of 999, 1000 and 1001 bytes from three days.
const QStringList kSizesAndDays = {
    "--- Adat ---",         "Napok", "2001.03.07.", "--- Dirs ---",
    "--- Files ---",        "a.dat", "X:\\",        "999",
    "2001.03.04. 23:59:59", "b.dat", "X:\\",        "1000",
    "2001.03.05. 00:00:00", "c.dat", "X:\\",        "1001",
    "2001.03.06. 08:00:00",
};

} // namespace

class TestCatalogueSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init before each test and each data row, so each one starts from a reset
    // sandbox.
    void init() { QuibTest::resetSandbox(); }

    void fragmentInAnyCase()
    {
        Frame frame;
        frame.options.enShowSize->setChecked(false);
        TmdiDURazed *window = frame.newWindow();
        const QString file = writeCatalogue(frame.drives.path("catalogues/a.cdq"), kDisc);
        // Only file names are matched: the folder Docs contains the fragment but gets no row of
        // its own. It stays in the tree for Document.txt, Szülő stays for the file below it in
        // Gyerek, while Üres and Régi are pruned.
        QVERIFY(window->runSearch({file}, fragment("DOC")));
        QCOMPARE(outline(tree(window)),
                 (QStringList{"Keresős lemez - 2001.03.06. [a.cdq]", "  readme.doc", "  Docs",
                              "    Document.txt", "  Szülő", "    Gyerek", "      DOCS.txt"}));
        // In the found list column 0 is the disc, 1 the folder, 2 the file name, 3 the size and 4
        // the date.
        QCOMPARE(column(foundList(window), 2),
                 (QStringList{"readme.doc", "Document.txt", "DOCS.txt"}));
        QCOMPARE(column(foundList(window), 1),
                 (QStringList{"X:\\", "X:\\Docs", "X:\\Szülő\\Gyerek"}));
        // Without the size setting the size and date columns stay empty.
        QCOMPARE(column(foundList(window), 3), (QStringList{"", "", ""}));
        QCOMPARE(window->windowTitle(), QStringLiteral("DURazed - Keresés: DOC"));
        QVERIFY(tree(window)->isVisible());
        QVERIFY(!window->isBusy());
        QCOMPARE(DiscDrives::listenerSuspensions(), 0);
    }

    // Nothing found in a catalogue: its node goes too; an empty fragment
    // finds nothing.
    void nothingFound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no such name") << "zzz";
        QTest::newRow("empty fragment") << "";
    }

    void nothingFound()
    {
        QFETCH(QString, text);
        Frame frame;
        TmdiDURazed *window = frame.newWindow();
        const QString file = writeCatalogue(frame.drives.path("catalogues/a.cdq"), kDisc);
        // True means that the search ran to its end, not that it found something.
        QVERIFY(window->runSearch({file}, fragment(text)));
        QCOMPARE(topRows(tree(window)), 0);
        QCOMPARE(topRows(foundList(window)), 0);
    }

    void filters_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("comparison");
        QTest::addColumn<QStringList>("found");
        using namespace CatalogueSearch;
        // The three files lie just below, on and just above the criteria that filters() sets, 1000
        // bytes and 5 March 2001. At least and at most both include the equal size, so b.dat
        // appears in either row.
        QTest::newRow("size equal") << int(BySize) << int(SizeEqual) << QStringList{"b.dat"};
        QTest::newRow("size at least (nagyobb, mint)")
            << int(BySize) << int(SizeAtLeast) << QStringList{"b.dat", "c.dat"};
        QTest::newRow("size at most (kisebb, mint)")
            << int(BySize) << int(SizeAtMost) << QStringList{"a.dat", "b.dat"};
        // -1 stands for no choice made. The size filter then lets each file through, although 999
        // and 1001 differ from 1000.
        QTest::newRow("size without a comparison")
            << int(BySize) << -1 << QStringList{"a.dat", "b.dat", "c.dat"};
        QTest::newRow("date equal") << int(ByDate) << int(DateEqual) << QStringList{"b.dat"};
        QTest::newRow("date before (korábbi, mint)")
            << int(ByDate) << int(DateBefore) << QStringList{"a.dat"};
        // b.dat is dated 2001.03.05. 00:00:00 and must not count as later than 2001.03.05.;
        // compared as whole texts the longer one would sort after, so only the day part may count.
        QTest::newRow("date after (későbbi, mint)")
            << int(ByDate) << int(DateAfter) << QStringList{"c.dat"};
        // The comparison passed along would drop a.dat and c.dat; with FragmentOnly it has no
        // effect.
        QTest::newRow("fragment only")
            << int(FragmentOnly) << int(SizeEqual) << QStringList{"a.dat", "b.dat", "c.dat"};
    }

    void filters()
    {
        QFETCH(int, filter);
        QFETCH(int, comparison);
        QFETCH(QStringList, found);
        Frame frame;
        frame.options.enShowSize->setChecked(true);
        TmdiDURazed *window = frame.newWindow();
        const QString file = writeCatalogue(frame.drives.path("catalogues/n.cdq"), kSizesAndDays);
        Criteria criteria = fragment(".DAT");
        criteria.filter = filter;
        // The row gives one number for both comparisons; the filter decides which of them is used.
        criteria.sizeComparison = comparison;
        criteria.dateComparison = comparison;
        criteria.size = 1000;
        criteria.date = CatalogueSearch::dateText(QDate(2001, 3, 5));
        // The search date has the form with which the times in the file begin, so it can be held
        // against the day part of a record.
        QCOMPARE(criteria.date, QStringLiteral("2001.03.05."));
        QVERIFY(window->runSearch({file}, criteria));
        QCOMPARE(column(foundList(window), 2), found);
    }

    // The dialog's choices reach the search as the user made them.
    void searchDialog()
    {
        Frame frame;
        frame.options.enShowSize->setChecked(true);
        TmdiDURazed *window = frame.newWindow();
        const QString file = writeCatalogue(frame.drives.path("catalogues/n.cdq"), kSizesAndDays);
        QString folder;
        bool multiple = false;
        // Stands in for the file dialog. It gives the catalogue for CatalogueFilter alone, so a
        // request with another filter would choose nothing. The captured variables are checked
        // after the menu action.
        frame.main.Documents->openDialogIn = [&](int filter, const QString &dir, bool many) {
            folder = dir;
            multiple = many;
            return filter == DocumentDispatcher::CatalogueFilter ? QStringList{file}
                                                                 : QStringList();
        };
        TDURazedSearch *dialog = TDURazedSearch::instance();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Keresés..."));
        QVERIFY(QuibTest::withOldLetters(QuibTest::shownTexts(dialog)).isEmpty());
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        bool sizeOnlyForSizes = false;
        // Queued before the menu action, because trigger returns only after the dialog has been
        // closed: the lambda runs once the dialog handles events and does the user's part from
        // there.
        QTimer::singleShot(0, dialog, [&] {
            QVERIFY(dialog->isVisible());
            QTest::keyClicks(dialog->filename, QStringLiteral("dat"));
            dialog->rg->setItemIndex(CatalogueSearch::BySize);
            sizeOnlyForSizes = dialog->Filesize->isEnabled() && !dialog->filedate->isEnabled();
            // Index 1 is the at least comparison, so the file of exactly 1000 bytes is found as
            // well.
            dialog->sizecomp->setCurrentIndex(1);
            QCOMPARE(dialog->sizecomp->currentText(), QStringLiteral("nagyobb, mint"));
            // A size filter needs its size.
            QTest::mouseClick(dialog->Button1, Qt::LeftButton);
            QVERIFY(dialog->isVisible());
            QTest::keyClicks(dialog->Filesize, QStringLiteral("1x000"));
            QCOMPARE(dialog->Filesize->text(), QStringLiteral("1000"));
            QTest::mouseClick(dialog->Button1, Qt::LeftButton);
        });
        frame.main.menuAction(QStringLiteral("m5CDSearch"))->trigger();
        QCOMPARE(folder, frame.options.edDUrazedPath->text());
        QVERIFY(multiple);
        QVERIFY(sizeOnlyForSizes);
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().text, QStringLiteral("Hiba: Kérem adja meg az állomány méretét!"));
        QCOMPARE(column(foundList(window), 2), (QStringList{"b.dat", "c.dat"}));
        QCOMPARE(column(foundList(window), 3), (QStringList{"1000", "1001"}));
        QCOMPARE(column(foundList(window), 4),
                 (QStringList{"2001.03.05. 00:00:00", "2001.03.06. 08:00:00"}));
        // The tree shows each hit's size and date below it.
        QCOMPARE(outline(tree(window)),
                 (QStringList{"Napok - 2001.03.07. [n.cdq]", "  b.dat", "    1000 bytes",
                              "    2001.03.05. 00:00:00", "  c.dat", "    1001 bytes",
                              "    2001.03.06. 08:00:00"}));

        // Cancelling either dialog searches nothing.
        int asked = 0;
        // No click is queued for the search dialog this time. The empty file choice must end the
        // command before that dialog opens, or the test would wait for someone to close it.
        frame.main.Documents->openDialogIn = [&](int, const QString &, bool) {
            ++asked;
            return QStringList();
        };
        frame.main.menuAction(QStringLiteral("m5CDSearch"))->trigger();
        QCOMPARE(asked, 1);
        QCOMPARE(topRows(foundList(window)), 2);
        frame.main.Documents->openDialogIn = [&](int, const QString &, bool) {
            return QStringList{file};
        };
        // This time a catalogue is chosen and Button2 closes the search dialog, which must leave
        // the two old rows in the list as well.
        QTimer::singleShot(0, dialog,
                           [dialog] { QTest::mouseClick(dialog->Button2, Qt::LeftButton); });
        frame.main.menuAction(QStringLiteral("m5CDSearch"))->trigger();
        QCOMPARE(topRows(foundList(window)), 2);
    }

    // A row names its disc by the description alone when the catalogue's
    // file is named after it.
    void rowCaptions()
    {
        Frame frame;
        TmdiDURazed *window = frame.newWindow();
        // The file name need not equal the description: Napok 1 counts as named after Napok, so
        // its row shows Napok alone. The file más does not, and its row gets the full caption with
        // date and file name.
        const QString named =
            writeCatalogue(frame.drives.path("catalogues/Napok 1.cdq"), kSizesAndDays);
        const QString other =
            writeCatalogue(frame.drives.path("catalogues/más.cdq"), kSizesAndDays);
        QVERIFY(window->runSearch({named, other}, fragment("a.dat")));
        QCOMPARE(column(foundList(window), 0),
                 (QStringList{"Napok", "Napok - 2001.03.07. [más.cdq]"}));
    }

    // Many catalogues are searched side by side, but their hits show in
    // the order the catalogues were chosen, each under its own node.
    void manyCataloguesInOrder()
    {
        Frame frame;
        TmdiDURazed *window = frame.newWindow();
        QStringList files;
        QStringList names;
        QStringList captions;
        for (int i = 0; i < 60; ++i) {
            const QString disc = QStringLiteral("Lemez %1").arg(i);
            const QString name = QStringLiteral("találat_%1.txt").arg(i);
            // The number of extra files runs from 0 to 1800: i = 0 gets none, i = 6 gets 6 * 300,
            // and i = 7 none again.
            QStringList lines = {"--- Adat ---", disc,           "2024.01.01.", "--- Dirs ---", "M",
                                 "X:\\",         "--- Files ---"};
            // Catalogues of different sizes, so that they are not done in turn.
            for (int k = 0; k < (i % 7) * 300; ++k)
                lines << QStringLiteral("más_%1.txt").arg(k) << "X:\\M"
                      << "1"
                      << "2024.01.01. 00:00:00";
            lines << name << "X:\\M"
                  << "1"
                  << "2024.01.01. 00:00:00";
            // File names count down while the discs count up, from 60.cdq for Lemez 0 to 1.cdq for
            // Lemez 59, so sorting by file name would not give the expected order.
            const QString file = QStringLiteral("catalogues/%1.cdq").arg(60 - i);
            files << writeCatalogue(frame.drives.path(file), lines);
            names << name;
            captions << disc + QStringLiteral(" - 2024.01.01. [%1.cdq]").arg(60 - i);
        }
        QVERIFY(window->runSearch(files, fragment("TALÁLAT")));
        QCOMPARE(column(foundList(window), 2), names);
        QCOMPARE(column(tree(window), 0), captions);
        QCOMPARE(outline(tree(window)).mid(0, 3),
                 (QStringList{captions.first(), "  M", "    találat_0.txt"}));
    }

    void withoutTheTree()
    {
        Frame frame;
        // The setting leaves only the tree empty; the list gets the same three hits as with the
        // tree.
        frame.options.enShowTree->setChecked(false);
        TmdiDURazed *window = frame.newWindow();
        const QString file = writeCatalogue(frame.drives.path("catalogues/a.cdq"), kDisc);
        QVERIFY(window->runSearch({file}, fragment("doc")));
        QCOMPARE(topRows(tree(window)), 0);
        QCOMPARE(column(foundList(window), 2),
                 (QStringList{"readme.doc", "Document.txt", "DOCS.txt"}));
    }

    // The counters: folders read / file records read, and the hits; they
    // hide at the end.
    void counters()
    {
        Frame frame;
        frame.options.enShowReadNum->setChecked(true);
        frame.options.enShowFoundNum->setChecked(true);
        QStringList lines = {"--- Adat ---", "Számolt", "2024.01.01.", "--- Dirs ---"};
        for (int k = 0; k < 12; ++k)
            lines << QStringLiteral("M%1").arg(k) << "X:\\";
        lines << "--- Files ---";
        // Eleven folders get 28 files and the last one 32: 11 * 28 + 32 = 340, the second number
        // of the counter.
        for (int k = 0; k < 12; ++k) {
            for (int i = 0; i < (k == 11 ? 32 : 28); ++i)
                lines << QStringLiteral("f%1_%2.txt").arg(k).arg(i)
                      << QStringLiteral("X:\\M%1").arg(k) << "1"
                      << "2024.01.01. 00:00:00";
        }
        const QString file = writeCatalogue(frame.drives.path("catalogues/c.cdq"), lines);
        TmdiDURazed *window = frame.newWindow();
        // Each folder has 11 names containing _1, so the 12 folders give 12 * 11 = 132 hits. The
        // folder number in a name such as f1_2.txt does not match, as the underscore has to come
        // first.
        QVERIFY(window->runSearch({file}, fragment("_1")));
        QCOMPARE(labelText(window, "d2"), QStringLiteral("12 / 340"));
        // _1, _10 .. _19 in every folder.
        QCOMPARE(labelText(window, "f2"), QStringLiteral("132"));
        // isHidden asks whether the widget itself was hidden; isVisible would be false already
        // because of a hidden parent. The texts stay readable in the hidden labels.
        for (const char *name : {"f1", "f2", "d1", "d2"})
            QVERIFY2(window->findChild<QLabel *>(QString::fromLatin1(name))->isHidden(), name);
        QVERIFY(window->findChild<QWidget *>(QStringLiteral("pnlSearch"))->isHidden());
    }

    // Stopped after the first folder: what was found so far stays, and the
    // folder without hits is not pruned.
    void stopLeavesTheTreeUnpruned()
    {
        Frame frame;
        TmdiDURazed *window = frame.newWindow();
        const QString file = writeCatalogue(frame.drives.path("catalogues/a.cdq"), kDisc);
        bool refused = false;
        // Runs inside the outer runSearch when that handles events. The second call is refused
        // with false while the first still works, and only then is the stop requested.
        QTimer::singleShot(0, window, [&] {
            refused = !window->runSearch({file}, fragment("doc"));
            frame.main.menuAction(QStringLiteral("m5CDStop"))->trigger();
        });
        QVERIFY(!window->runSearch({file, file}, fragment("doc")));
        QVERIFY(refused);
        // Events are handled after Üres has been added and before Docs, and the expected tree
        // rests on that. A change in how often runSearch handles events can change this result.
        QCOMPARE(outline(tree(window)),
                 (QStringList{"Keresős lemez - 2001.03.06. [a.cdq]", "  readme.doc", "  Üres"}));
        QCOMPARE(column(foundList(window), 2), QStringList{"readme.doc"});
        QVERIFY(tree(window)->isVisible());
        // A stopped search has to tidy up like a finished one: panel hidden, window no longer
        // busy, no listener left suspended.
        QVERIFY(window->findChild<QWidget *>(QStringLiteral("pnlSearch"))->isHidden());
        QVERIFY(!window->isBusy());
        QCOMPARE(DiscDrives::listenerSuspensions(), 0);
    }

    void closeDuringSearch()
    {
        Frame frame;
        const QString file = writeCatalogue(frame.drives.path("catalogues/a.cdq"), kDisc);
        QPointer<TmdiDURazed> window = frame.newWindow();
        // The window is closed while its own runSearch is still on the stack, so it may be deleted
        // only after that call has returned.
        QTimer::singleShot(0, window, [&window] { window->subWindow()->close(); });
        QVERIFY(!window->runSearch({file, file, file}, fragment("doc")));
        // The deletion may need the event loop, so the check is repeated until the QPointer turns
        // null or the time runs out.
        QTRY_VERIFY(!window);
        QCOMPARE(DiscDrives::listenerSuspensions(), 0);
    }

    // A broken catalogue is named and skipped; the others are searched.
    void brokenCatalogue()
    {
        Frame frame;
        TmdiDURazed *window = frame.newWindow();
        // Ends after the description, with no Dirs or Files marker, so it cannot be read as a
        // catalogue.
        const QString broken =
            writeCatalogue(frame.drives.path("catalogues/broken.cdq"), {"--- Adat ---", "x"});
        const QString good = writeCatalogue(frame.drives.path("catalogues/a.cdq"), kDisc);
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        // A broken catalogue does not make the result false; the search goes on with the good one.
        QVERIFY(window->runSearch({broken, good}, fragment("readme")));
        QCOMPARE(answers.last().text, QStringLiteral("Hiba a forrásállományban! (%1)").arg(broken));
        QCOMPARE(column(foundList(window), 2), QStringList{"readme.doc"});
    }

    // Folders out of scan order and files whose folder has no record are
    // searched too, each hit under the folders of its path.
    void unusualOrder()
    {
        Frame frame;
        TmdiDURazed *window = frame.newWindow();
        // C comes before A, the folder at the top of its path, B has no record at all, and Z and Y
        // are known only from the path of z.doc.
        const QString file = writeCatalogue(frame.drives.path("catalogues/u.cdq"), {"--- Adat ---",
                                                                                    "Kevert",
                                                                                    "2024",
                                                                                    "--- Dirs ---",
                                                                                    "C",
                                                                                    "X:\\A\\B",
                                                                                    "A",
                                                                                    "X:\\",
                                                                                    "--- Files ---",
                                                                                    "c.doc",
                                                                                    "X:\\A\\B\\C",
                                                                                    "1",
                                                                                    "t",
                                                                                    "z.doc",
                                                                                    "X:\\Z\\Y",
                                                                                    "1",
                                                                                    "t",
                                                                                    "a.doc",
                                                                                    "X:\\A",
                                                                                    "1",
                                                                                    "t"});
        QVERIFY(window->runSearch({file}, fragment("doc")));
        // The missing folders are built from the paths. B stands before a.doc because A and B are
        // already needed for C, and a.doc goes under the same A although z.doc comes between them
        // in the file.
        QCOMPARE(outline(tree(window)),
                 (QStringList{"Kevert - 2024 [u.cdq]", "  A", "    B", "      C", "        c.doc",
                              "    a.doc", "  Z", "    Y", "      z.doc"}));
    }

    // The search reads the bytes: letter case, the code pages and every
    // kind of line break give what the catalogue's texts give.
    void names_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QStringList>("found");
        // Builds a catalogue with no folders and each file in the drive root, so that the hits can
        // be read from rootFiles alone. No line break follows the last line, so the last record
        // ends where the bytes end.
        auto catalogue = [](const QStringList &names, bool utf8, const char *breaks) {
            QStringList lines = {"--- Adat ---", "D", "2024", "--- Dirs ---", "--- Files ---"};
            for (const QString &name : names)
                lines << name << "X:\\"
                      << "1"
                      << "t";
            const QString text = lines.join(QLatin1String(breaks));
            return utf8 ? "\xEF\xBB\xBF" + text.toUtf8() : CodePage::toWin1250(text);
        };
        // Windows-1250 has no Ω, so the third name goes into the UTF-8 row only; the other rows
        // start from mid(0, 2), two names the code page holds.
        const QStringList names = {"ÁRVÍZTŰRŐ.txt", "tükörfúrógép.doc", "Ωmega.txt", "last.txt"};
        // The accented letters are bytes above ASCII here, so folding the case of a to z alone
        // would not find the name.
        QTest::newRow("windows-1250 accents")
            << catalogue(names.mid(0, 2), false, "\r\n") << "árvíztűrő" << QStringList{names[0]};
        QTest::newRow("windows-1250 upper fragment")
            << catalogue(names.mid(0, 2), false, "\r\n") << "TÜKÖR" << QStringList{names[1]};
        QTest::newRow("utf-8 greek")
            << catalogue(names, true, "\r\n") << "ωMEGA" << QStringList{names[2]};
        // The fragment has no form in the code page. The search must then find nothing and not
        // match some substitute character.
        QTest::newRow("not in the code page")
            << catalogue(names.mid(0, 2), false, "\r\n") << "ω" << QStringList{};
        QTest::newRow("LF breaks, last record")
            << catalogue(names.mid(0, 2) << names[3], false, "\n") << "LAST"
            << QStringList{names[3]};
        // The fragment t.t lies in last.txt across the dot and in neither of the other names.
        QTest::newRow("lone CR breaks") << catalogue(names.mid(0, 2) << names[3], false, "\r")
                                        << "t.t" << QStringList{names[3]};
    }

    // The last of each marker counts, as for every reader of the files.
    void markersWrittenAgain_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("found");
        const QStringList head = {"--- Adat ---", "D", "2024", "--- Dirs ---", "--- Files ---"};
        // old.doc stands before the last Files marker and is not read, though its name matches the
        // fragment.
        QTest::newRow("files marker twice")
            << (head + QStringList{"old.doc", "X:\\", "1", "t", "--- Files ---", "new.doc", "X:\\",
                                   "1", "t"})
            << QStringList{"new.doc"};
        // After the Files marker this Dirs marker is read as a file name: with the three lines
        // after it, it fills one record of four lines, so b.doc still starts at a record's first
        // line.
        QTest::newRow("dirs marker among the files")
            << (head + QStringList{"a.doc", "X:\\", "1", "t", "--- Dirs ---", "X:\\", "1", "t",
                                   "b.doc", "X:\\", "1", "t"})
            << QStringList{"a.doc", "b.doc"};
        // b.doc has two of its four lines, so it is no file even though its name matches.
        QTest::newRow("half a record at the end")
            << (head + QStringList{"a.doc", "X:\\", "1", "t", "b.doc", "X:\\"})
            << QStringList{"a.doc"};
    }

    void markersWrittenAgain()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, found);
        const QByteArray bytes = CodePage::toWin1250(lines.join(QStringLiteral("\r\n")));
        Criteria criteria;
        criteria.fragment = QStringLiteral(".doc");
        const auto searched = CatalogueSearch::Searched::search(bytes, criteria);
        QVERIFY(searched);
        QStringList names;
        for (qsizetype j : searched->rootFiles().hits)
            names << searched->file(j).name;
        QCOMPARE(names, found);
        const auto parsed = CatalogueFile::read(bytes);
        QVERIFY(parsed);
        // The counts cover the records without a hit as well, so both readers must agree on where
        // records begin and end, not only on the found names.
        QCOMPARE(searched->fileCount(), parsed->files.size());
        QCOMPARE(searched->folderCount(), parsed->folders.size());
    }

    // Gets its rows from names_data further up; QtTest pairs the two by name, wherever they stand
    // in the class.
    void names()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fragment);
        QFETCH(QStringList, found);
        Criteria criteria;
        criteria.fragment = fragment;
        const auto searched = CatalogueSearch::Searched::search(bytes, criteria);
        QVERIFY(searched);
        QStringList names;
        for (qsizetype j : searched->rootFiles().hits)
            names << searched->file(j).name;
        QCOMPARE(names, found);
        // The same as the texts say.
        const auto parsed = CatalogueFile::read(bytes);
        QVERIFY(parsed);
        QStringList expected;
        // matches applies the same criteria to the decoded texts. Comparing with it as well as
        // with the row's own list catches a byte search that drifts from the rules for texts.
        for (const CatalogueFile::File &file : parsed->files) {
            if (CatalogueSearch::matches(criteria, file.name, file.size, file.time))
                expected << file.name;
        }
        QCOMPARE(names, expected);
        // Holds because each file of these catalogues lies in the drive root, so the root's record
        // count is that of the whole catalogue.
        QCOMPARE(searched->rootFiles().records, parsed->files.size());
    }
};

QUIB_TEST_MAIN(TestCatalogueSearch)
#include "tst_cataloguesearch.moc"
