/*
 * Tests the menus of recently opened files, the numbered history behind them in the
 * Common\QuickList settings, and the export of that history to an ini file. A TOptions fills the
 * menus of the TQuibMain it is given as it is constructed, so a test that needs a history stores
 * it before that. MessageAnswers comes first, so it is in place for any message the windows show.
 * Dialogs block the caller, so their answers are queued before the export starts. History entries
 * run from oldest to newest, the menus the other way round.
 */
#include "frame/options.h"
#include "frame/quibmain.h"
#include "frame/quicklist.h"
#include "frame/quicklisthistory.h"
#include "messageanswers.h"
#include "optionsfixture.h"
#include "platform/appdirs.h"
#include "platform/codepage.h"
#include "quibtest.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

using namespace OptionsFixture;

namespace {
// Gives the paths in the order the menu shows them. Callers that pass qPrintable(name) rely on its
// temporary living until the end of the full expression, which covers this call.
QStringList menuFiles(TQuibMain &main, const char *menuName)
{
    QStringList names;
    for (QAction *item : QuickList::items(main.findChild<QMenu *>(QLatin1String(menuName))))
        names.append(QuickList::itemFileName(item));
    return names;
}

// Counts the non-null slots. A file takes one slot per menu it is listed in, so ten text files,
// shown in both m1QuickAll and m1QuickText, use 20.
int usedSlots(const TOptions &options)
{
    int n = 0;
    for (const auto &slot : options.quickList()->QuickListItems)
        n += slot ? 1 : 0;
    return n;
}

// Chooses fileName in the next file dialog that opens modally; an existing
// file is replaced when the dialog asks.
void answerFileDialog(const QString &fileName)
{
    // The timer fires inside the event loop of the modal dialog, so this function has to be called
    // before the code that opens it. The name is captured by value because the lambda outlives the
    // call.
    QTimer::singleShot(0, qApp, [fileName] {
        // A failed QVERIFY here records the failure but returns from the lambda only; the calling
        // test carries on.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->selectFile(fileName);
        // Scheduled before accept(), which does not return while the question about replacing the
        // file is open. If the active modal widget is no message box, nothing is clicked.
        QTimer::singleShot(0, qApp, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        // accept() is protected in QFileDialog but public in QDialog. The cast makes it callable,
        // and the virtual call still runs the file dialog's own version.
        static_cast<QDialog *>(dialog)->accept();
    });
}
} // namespace

// Qt Test runs the private slots in declaration order. init() precedes each test and each data
// row, and a slot ending in _data supplies the rows for the test of the same name.
class TestQuickList : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and is not emptied by init(), so the tests use different
    // file names. A test that expects a file to be missing depends on that.
    QTemporaryDir m_files;

    // Creates a real file, for tests where it matters whether the path exists.
    QString makeFile(const QString &name)
    {
        const QString path = m_files.filePath(name);
        writeFile(path, "x");
        return path;
    }

private Q_SLOTS:
    // Keeps settings stored by one test or data row from reaching the next.
    void init()
    {
        QuibTest::resetSandbox();
        // A tag file, so that making the dialog asks nothing.
        writeFile(AppDirs::dataDir() + QStringLiteral("/htmltags.zel"),
                  tagRecord("Bekezdés", "P", true));
        // HTMLTags outlives a single test, so what an earlier one left in it is dropped here.
        HTMLTags.reset();
    }

    // Pairs a path with the type menu it belongs in. An empty menu name means that the file is
    // listed in m1QuickAll alone. None of these files is created, as sorting goes by the name.
    void typeMenu_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("menu");
        QTest::newRow("text") << "/home/u/a.txt"
                              << "m1QuickText";
        // The name ends in .bak, yet the .htm in the middle is enough for the text menu.
        QTest::newRow(".htm inside the name") << "/home/u/x.htm.bak"
                                              << "m1QuickText";
        QTest::newRow("upper-case html") << "/home/u/INDEX.HTML"
                                         << "m1QuickText";
        QTest::newRow("log") << "/var/log/a.log"
                             << "m1QuickText";
        // Both .txt and .rtf occur in this name and the text menu wins, while b.rtf below goes to
        // the RTF menu.
        QTest::newRow(".txt before .rtf") << "/home/u/a.txt.rtf"
                                          << "m1QuickText";
        QTest::newRow("rtf") << "/home/u/b.rtf"
                             << "m1QuickRTF";
        QTest::newRow("project") << "/home/u/p.qprj"
                                 << "m1QuickProjekt";
        QTest::newRow("session") << "/home/u/s.qbs"
                                 << "m1QuickSession";
        QTest::newRow("sql") << "/home/u/q.sql"
                             << "m1QuickSQL";
        QTest::newRow("structure") << "/home/u/d.qst"
                                   << "m1QuickmdiStructure";
        QTest::newRow("catalogue") << "/home/u/c.cdq"
                                   << "";
        QTest::newRow("csv") << "/home/u/x.csv"
                             << "";
        QTest::newRow("word") << "/home/u/w.doc"
                              << "";
    }

    // Checks the mapping on its own first, then its effect on the real menus. For /home/u/a.txt,
    // m1QuickAll and m1QuickText hold that one path and the remaining menus stay empty.
    void typeMenu()
    {
        QFETCH(QString, file);
        QFETCH(QString, menu);
        QCOMPARE(QuickListHistory::typeMenu(file), menu);

        // The item lands in that menu and in the all-files menu.
        MessageAnswers answers;
        TQuibMain main;
        TOptions options(&main);
        // A menu with nothing in it cannot be opened.
        for (const QString &name : QuickListHistory::menuNames())
            QVERIFY2(!main.menuAction(name)->isEnabled(), qPrintable(name));
        options.AddToQuickList(file);
        QCOMPARE(menuFiles(main, "m1QuickAll"), QStringList({file}));
        for (const QString &name : QuickListHistory::menuNames()) {
            // Already compared above. It is not a type menu, so the expectation below would
            // wrongly want it empty.
            if (name == QLatin1String("m1QuickAll"))
                continue;
            QCOMPARE(menuFiles(main, qPrintable(name)),
                     name == menu ? QStringList({file}) : QStringList());
        }
        // Whichever window is active.
        for (int kind : {0, 1, 4}) {
            // Switching the kind updates the commands. It must neither enable an empty quick menu
            // nor disable a filled one.
            main.EnableCommandsForKind(kind);
            for (const QString &name : QuickListHistory::menuNames()) {
                // For a row with an empty menu name the first comparison is false throughout,
                // which leaves m1QuickAll as the one enabled menu.
                const bool filled = name == menu || name == QLatin1String("m1QuickAll");
                QCOMPARE(main.menuAction(name)->isEnabled(), filled);
            }
        }
        QCOMPARE(answers.count(), 0);
    }

    // The limit of ten belongs to the menus; the stored history keeps all eleven entries.
    void elevenFilesShowTheNewestTen()
    {
        MessageAnswers answers;
        TQuibMain main;
        TOptions options(&main);
        QStringList opened;
        for (int i = 1; i <= 11; ++i) {
            opened.append(makeFile(QStringLiteral("f%1.txt").arg(i)));
            options.AddToQuickList(opened.last());
        }
        QStringList newest;
        // Runs from f11 down to f2. The list counts from 0, so f11 is opened[10], and f1 is the
        // one that drops out.
        for (int i = 11; i >= 2; --i)
            newest.append(opened[i - 1]);
        QCOMPARE(menuFiles(main, "m1QuickAll"), newest);
        QCOMPARE(menuFiles(main, "m1QuickText"), newest);
        // The oldest items are gone, their slots free again.
        QCOMPARE(usedSlots(options), 20);
        // Entries are numbered from 1 in the order of opening, so m1 is the oldest file and m11
        // the newest.
        QCOMPARE(*stored("Common\\QuickList", "Count"), QStringLiteral("11"));
        QCOMPARE(*stored("Common\\QuickList", "m1"), opened[0]);
        QCOMPARE(*stored("Common\\QuickList", "m11"), opened[10]);

        // Made again from the history, the menus are the same.
        options.ApplySettings();
        // ApplySettings() has to replace the items and not add to them. Otherwise the lists would
        // differ and more than 20 slots would be in use.
        QCOMPARE(menuFiles(main, "m1QuickAll"), newest);
        QCOMPARE(menuFiles(main, "m1QuickText"), newest);
        QCOMPARE(usedSlots(options), 20);
    }

    // The history records both openings, as m1 and m2. Duplicates are dropped when the menus are
    // filled, not when an entry is stored.
    void sameFileTwiceIsListedOnce()
    {
        MessageAnswers answers;
        TQuibMain main;
        TOptions options(&main);
        const QString a = makeFile(QStringLiteral("a.txt"));
        options.AddToQuickList(a);
        options.AddToQuickList(a);
        QCOMPARE(*stored("Common\\QuickList", "Count"), QStringLiteral("2"));
        QCOMPARE(*stored("Common\\QuickList", "m2"), a);
        QCOMPARE(menuFiles(main, "m1QuickAll"), QStringList({a}));
        QCOMPARE(menuFiles(main, "m1QuickText"), QStringList({a}));
    }

    // The history column is ordered oldest first, as it is stored; the two expected menu columns
    // are newest first.
    void rebuildFromHistory_data()
    {
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QStringList>("all");
        QTest::addColumn<QStringList>("text");

        QStringList fifteen;
        for (int i = 1; i <= 15; ++i)
            fifteen.append(QStringLiteral("/h/f%1.txt").arg(i));
        // Ten names, f15 down to f6; f5 and older do not fit.
        QStringList fifteenNewest;
        for (int i = 15; i >= 6; --i)
            fifteenNewest.append(fifteen[i - 1]);
        QTest::newRow("15 files") << fifteen << fifteenNewest << fifteenNewest;

        // Seventeen entries with the three text files among the five oldest. The newest ten are
        // all .csv files, so a text menu built from those alone would be empty.
        QStringList mixed = {"/h/a.txt", "/h/b.csv", "/h/c.txt", "/h/d.csv", "/h/e.txt"};
        for (int i = 0; i < 12; ++i)
            mixed.append(QStringLiteral("/h/x%1.csv").arg(i));
        // The .csv files are numbered from 0, so the newest ten of the twelve are x11 down to x2.
        QStringList mixedAll;
        for (int i = 11; i >= 2; --i)
            mixedAll.append(QStringLiteral("/h/x%1.csv").arg(i));
        // The type menus look through the whole history.
        QTest::newRow("old text files")
            << mixed << mixedAll << QStringList({"/h/e.txt", "/h/c.txt", "/h/a.txt"});

        // A repeated file takes the place of its latest opening: a.txt comes before b.sql, and its
        // older entry is skipped.
        QTest::newRow("same file twice")
            << QStringList({"/h/a.txt", "/h/b.sql", "/h/a.txt"})
            << QStringList({"/h/a.txt", "/h/b.sql"}) << QStringList({"/h/a.txt"});
        QTest::newRow("empty") << QStringList() << QStringList() << QStringList();
    }

    void rebuildFromHistory()
    {
        QFETCH(QStringList, history);
        QFETCH(QStringList, all);
        QFETCH(QStringList, text);
        storeHistory(history);
        MessageAnswers answers;
        TQuibMain main;
        TOptions options(&main);
        // Holds for the empty history as well: the root menu stays visible though nothing is in
        // it.
        QVERIFY(main.menuAction(QStringLiteral("m1QuickRoot"))->isVisible());
        QCOMPARE(menuFiles(main, "m1QuickAll"), all);
        QCOMPARE(menuFiles(main, "m1QuickText"), text);
        // The walk never reads an entry numbered 0.
        QVERIFY(!stored("Common\\QuickList", "m0").has_value());
    }

    // Count promises two entries but m1 was never stored. Reading it yields the text "none", which
    // is listed like a file name and also ends up in the settings as m1.
    void missingEntryReadsAsNone()
    {
        store("Common\\QuickList", "Count", "2");
        store("Common\\QuickList", "m2", "/h/b.txt");
        MessageAnswers answers;
        TQuibMain main;
        TOptions options(&main);
        QCOMPARE(menuFiles(main, "m1QuickAll"), QStringList({"/h/b.txt", "none"}));
        QCOMPARE(*stored("Common\\QuickList", "m1"), QStringLiteral("none"));
    }

    void untickingHidesAndEmptiesTheMenus()
    {
        // One file for each type menu, so that every menu starts filled. The loop below confirms
        // this, as the later checks for emptiness would prove nothing otherwise.
        storeHistory({"/h/a.txt", "/h/b.rtf", "/h/c.sql", "/h/d.qbs", "/h/e.qprj", "/h/f.qst"});
        MessageAnswers answers;
        TQuibMain main;
        TOptions options(&main);
        for (const QString &name : QuickListHistory::menuNames())
            QVERIFY2(!menuFiles(main, qPrintable(name)).isEmpty(), qPrintable(name));

        options.enQuickList->setChecked(false);
        options.btnSaveClick();
        QVERIFY(!main.menuAction(QStringLiteral("m1QuickRoot"))->isVisible());
        for (const QString &name : QuickListHistory::menuNames()) {
            QVERIFY2(main.findChild<QMenu *>(name)->actions().isEmpty(), qPrintable(name));
            QVERIFY2(!main.menuAction(name)->isEnabled(), qPrintable(name));
        }
        QCOMPARE(usedSlots(options), 0);

        options.enQuickList->setChecked(true);
        options.btnSaveClick();
        QVERIFY(main.menuAction(QStringLiteral("m1QuickRoot"))->isVisible());
        // Hiding the menus left the history alone, so all six files return once the box is ticked
        // and saved again.
        QCOMPARE(menuFiles(main, "m1QuickAll").size(), 6);
        QCOMPARE(menuFiles(main, "m1QuickRTF"), QStringList({"/h/b.rtf"}));
    }

    void missingFileIsGreyButClickable()
    {
        const QString here = makeFile(QStringLiteral("here.txt"));
        const QString gone = m_files.filePath(QStringLiteral("gone.txt"));
        // The existing file is stored last and is therefore the first item in the menu.
        storeHistory({gone, here});
        MessageAnswers answers;
        TQuibMain main;
        TOptions options(&main);
        QMenu *menu = main.findChild<QMenu *>(QStringLiteral("m1QuickAll"));
        // These action pointers are used again after aboutToShow, so opening the menu must update
        // its items in place and not recreate them.
        const QList<QAction *> items = QuickList::items(menu);
        QCOMPARE(items.size(), 2);
        QAction *hereItem = items[0];
        QAction *goneItem = items[1];
        QCOMPARE(QuickList::itemFileName(goneItem), gone);
        QVERIFY(!QuickList::isDrawnGrey(hereItem));
        QVERIFY(QuickList::isDrawnGrey(goneItem));
        // Grey is a matter of drawing only. A disabled action could not be clicked, and a missing
        // file must stay clickable.
        QVERIFY(goneItem->isEnabled());
        QVERIFY(!hereItem->icon().isNull());
        QVERIFY(goneItem->icon().isNull());

        // Drawn: the missing file's text is the grey of disabled text, the
        // other one's is not.
        menu->popup(QPoint(0, 0));
        // The item rectangles and pixels are read only once the menu is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const QImage image = menu->grab().toImage();
        // Finds the darkest pixel of an item, from 0 for black to 255 for white, which on a light
        // background is its text. The left 24 pixels are skipped, so that an icon drawn there does
        // not count.
        auto darkest = [&](QAction *item) {
            const QRect r = menu->actionGeometry(item);
            int least = 255;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left() + 24; x <= r.right(); ++x)
                    least = std::min(least, qGray(image.pixel(x, y)));
            }
            return least;
        };
        const int normal = darkest(hereItem);
        const int grey = darkest(goneItem);
        // The gap matters as well as the level: 30 against 120 passes, 30 against 85 does not,
        // since 85 is below 90. Both values are printed on failure.
        QVERIFY2(normal < 80 && grey > normal + 60,
                 qPrintable(QStringLiteral("%1 %2").arg(normal).arg(grey)));
        menu->hide();

        // The file comes back: drawn normally when the menu opens again.
        writeFile(gone, "x");
        // Emitting the signal runs the refresh done on opening, without showing the menu again.
        Q_EMIT menu->aboutToShow();
        QVERIFY(!QuickList::isDrawnGrey(goneItem));

        // Without the setting no icons.
        options.enShowAssociatedIcon->setChecked(false);
        // The check box is read at the next opening; saving the options is not needed for this.
        Q_EMIT menu->aboutToShow();
        QVERIFY(hereItem->icon().isNull());
    }

    void clickOpensThroughPendingFiles()
    {
        const QString gone = m_files.filePath(QStringLiteral("gone.sql"));
        storeHistory({gone});
        MessageAnswers answers;
        TQuibMain main;
        TOptions options(&main);
        // value(0) gives a null pointer for an empty list, so the test fails at the QVERIFY and
        // does not index out of range.
        QAction *item =
            QuickList::items(main.findChild<QMenu *>(QStringLiteral("m1QuickSQL"))).value(0);
        QVERIFY(item);
        item->trigger();
        // Lets work that the click left to the event loop run before the results are checked.
        QCoreApplication::processEvents();
        // Opened through the pending files, which records it again.
        QVERIFY(main.PendingFiles.isEmpty());
        // The count rises from 1 to 2 although the file does not exist.
        QCOMPARE(*stored("Common\\QuickList", "Count"), QStringLiteral("2"));
        QCOMPARE(*stored("Common\\QuickList", "m2"), gone);
    }

    void namesOutsideTheCodePageStayIntact()
    {
        const QString name = makeFile(QStringLiteral("日本語 ő & ű.txt"));
        // Guards the premise: with a name that fits the code page this test would prove nothing.
        QVERIFY(!CodePage::fitsWin1250(name));
        MessageAnswers answers;
        {
            // The block destroys the first window and its options before the settings are
            // reloaded, so the second pair can know the name only from storage.
            TQuibMain main;
            TOptions options(&main);
            options.AddToQuickList(name);
            QCOMPARE(*stored("Common\\QuickList", "m1"), name);
            QAction *item = QuickList::items(main.findChild<QMenu *>("m1QuickText")).value(0);
            QVERIFY(item);
            // The file name keeps its single "&", while the item's text has it doubled. Opening a
            // file must therefore use itemFileName() and not the text.
            QCOMPARE(QuickList::itemFileName(item), name);
            // "&" is shown, not taken as an accelerator mark.
            QCOMPARE(item->text(),
                     QString(name).replace(QStringLiteral("&"), QStringLiteral("&&")));
        }
        Registry::resetForTests(); // read back from the file
        TQuibMain main;
        TOptions options(&main);
        QCOMPARE(menuFiles(main, "m1QuickAll"), QStringList({name}));
    }

    void exportWritesTheHistory()
    {
        storeHistory({"/h/a.txt", "/h/ő.sql"});
        // Set after storeHistory(), so that this count is the one that stands. Entry m3 is then
        // exported as "none".
        store("Common\\QuickList", "Count", "3"); // the third entry is missing
        MessageAnswers answers;
        TQuibMain main;
        TOptions options(&main);
        // Drops what was recorded while the windows were made, so that the count below covers the
        // export alone.
        answers.clear();
        const QString ini = m_files.filePath(QStringLiteral("export.ini"));
        // Answers are used in the order of the messages: Yes to exporting the list, OK to the
        // closing note.
        answers.press(QStringLiteral("Yes")).press(QStringLiteral("OK"));
        answerFileDialog(ini);
        // Clicking the button also tests its connection, which calling btnExportClick() directly
        // would not.
        options.btnExport->click();

        QCOMPARE(answers.count(), 2);
        QCOMPARE(answers.shown()[0].text,
                 QStringLiteral("A megnyitott állományok listáját is kívánja exportálni?"));
        QCOMPARE(answers.shown()[0].names, QStringList({"Yes", "No"}));
        QCOMPARE(answers.shown()[1].text, QStringLiteral("Az exportálás befejezödött!"));
        QVERIFY(answers.unexpected().isEmpty());
        QFile file(ini);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(
            CodePage::fromWin1250(file.readAll()),
            QStringLiteral("[QuickList]\r\nCount=3\r\nm1=/h/a.txt\r\nm2=/h/ő.sql\r\nm3=none\r\n"));
        QVERIFY(!options.ExportIniFile);
    }

    // Exporting into an existing file updates it. The [Other] section stays, while Count=7 and
    // m1=old in [QuickList] become the current values.
    void exportKeepsWhatTheFileHolds()
    {
        storeHistory({"/h/日本.txt"});
        MessageAnswers answers;
        TQuibMain main;
        TOptions options(&main);
        const QString ini = m_files.filePath(QStringLiteral("keep.ini"));
        writeFile(ini, "[Other]\r\nKey=Value\r\n[QuickList]\r\nCount=7\r\nm1=old\r\n");
        answers.press(QStringLiteral("Yes")).press(QStringLiteral("OK"));
        // The file exists already, so the second timer in answerFileDialog() may have to confirm
        // replacing it.
        answerFileDialog(ini);
        options.btnExportClick();
        QFile file(ini);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A name windows-1250 cannot hold makes the file UTF-8.
        QCOMPARE(
            QString::fromUtf8(file.readAll()),
            QStringLiteral("[Other]\r\nKey=Value\r\n[QuickList]\r\nCount=1\r\nm1=/h/日本.txt\r\n"));
    }

    void exportAnsweredNoWritesNothing()
    {
        storeHistory({"/h/a.txt"});
        MessageAnswers answers;
        TQuibMain main;
        TOptions options(&main);
        const QString ini = m_files.filePath(QStringLiteral("no.ini"));
        answers.press(QStringLiteral("No")).press(QStringLiteral("OK"));
        answerFileDialog(ini);
        options.btnExportClick();
        // The closing message appears after No as well, so two messages are expected here, but no
        // file.
        QCOMPARE(answers.count(), 2);
        QCOMPARE(answers.last().text, QStringLiteral("Az exportálás befejezödött!"));
        QVERIFY(!QFileInfo::exists(ini));
    }

    void failedExportIsNotReportedAsFinished()
    {
        storeHistory({"/h/a.txt"});
        MessageAnswers answers;
        TQuibMain main;
        TOptions options(&main);
        // The folder does not exist, so the file cannot be created there.
        const QString ini = m_files.filePath(QStringLiteral("no-such-folder/x.ini"));
        answers.press(QStringLiteral("Yes")).press(QStringLiteral("OK"));
        answerFileDialog(ini);
        options.btnExportClick();
        // The error takes the place of the closing message, so there are still two messages and
        // the queued OK answers the error.
        QCOMPARE(answers.count(), 2);
        QVERIFY(answers.last().text.startsWith(QStringLiteral("Hiba: ")));
        QVERIFY(answers.last().text.contains(ini));
    }

    // The file name is asked for before anything else, so cancelling that dialog ends the export
    // with neither the question nor the closing message.
    void cancelledExportAsksNothing()
    {
        MessageAnswers answers;
        TQuibMain main;
        TOptions options(&main);
        QTimer::singleShot(0, qApp, [] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        options.btnExportClick();
        QCOMPARE(answers.count(), 0);
    }
};

QUIB_TEST_MAIN(TestQuickList)
#include "tst_quicklist.moc"
