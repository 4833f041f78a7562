/*
 * Runs the archive dialog against fixture drives and checks what a scan, a save, a stop or a
 * refusal leaves behind. A typical test builds a Frame, puts files on its disc, opens a catalogue
 * window and hands withDialog the steps to click through. The results are then read from the
 * window's lists and labels, the written catalogue, the disc registry and the recorded message
 * boxes. Files, mounts, the save dialog's answer and the message answers have to be in place
 * before the steps that use them, because the clicks run the program's code at once.
 */
#include "cdcatalog/durazedarchivedisc.h"
#include "cdcatalog/scanlistmodel.h"
#include "cdcatalogtest.h"
#include "platform/registry.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>

using namespace CdCatalogTest;

// Archiving a disc: the drive list, the scan into the window's lists, the
// catalogue file and the disc registry.
namespace {

// The drives besides the optical one of the frame: a fixed disk nobody can
// read the volume of, a share and a USB stick.
void addDrives(Frame &frame)
{
    frame.drives.addBlockDevice(QStringLiteral("sdb1"), true);
    // setMounts replaces the whole table, so the optical drive's line is given again. The tests
    // expect the letters in this order: C the disc, D the fixed disk, E the share, F the stick.
    frame.drives.setMounts(
        DriveFixture::mountLine(40, frame.disc, "iso9660", "/dev/sr0") +
        DriveFixture::mountLine(41, frame.drives.folder(QStringLiteral("fixed")), "ext4",
                                "/dev/vdb") +
        DriveFixture::mountLine(42, QStringLiteral("/mnt/share"), "nfs4", "server:/export") +
        DriveFixture::mountLine(43, frame.drives.folder(QStringLiteral("usb")), "vfat",
                                "/dev/sdb1"));
}

QStringList items(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Something to do inside the scan, once it has begun.
void duringScan(std::function<void()> step)
{
    // The zero timer fires when events are next processed. Call this just before the click on
    // Button1: the scan handles events while it runs, so the step lands inside it.
    QTimer::singleShot(0, TDURazedArchiveDisc::instance(), std::move(step));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows of the
// test with the same name. The two fields carry the save dialog's answer and the name it was
// offered between a test and the handler set by answerSaveDialog.
class TestArchiveDisc : public QObject
{
    Q_OBJECT

private:
    // The path the replaced save dialog returns.
    QString m_saveAs;
    // The name the program proposed when it last asked for a path.
    QString m_proposed;

    // Replaces the main window's save dialog by one that answers at once with name. Call it before
    // savebtn is clicked.
    void answerSaveDialog(Frame &frame, const QString &name)
    {
        m_saveAs = name;
        frame.main.Documents->saveDialog = [this](const QString &proposed, int filter,
                                                  bool confirm) {
            m_proposed = proposed;
            // The name is given only when the program asks for a catalogue and leaves the
            // overwrite question to itself; a call with another filter or with confirm set gets an
            // empty path, and the checks on the saved file fail.
            return filter == DocumentDispatcher::CatalogueFilter && !confirm ? m_saveAs : QString();
        };
    }

private Q_SLOTS:
    // Qt Test calls this before every test and every data row, so files and registry values of one
    // do not reach the next.
    void init() { QuibTest::resetSandbox(); }

    // The list shown in the dialog, the drive chosen at first, and the drive functions behind it,
    // with four kinds of drive present.
    void driveList()
    {
        Frame frame;
        addDrives(frame);
        TmdiDURazed *window = frame.newWindow();
        QStringList listed;
        // currentRow gives -1 for no row, so -2 still standing would mean that the steps never
        // ran.
        int selected = -2;
        // A failed check inside the steps leaves only the lambda, not the test, so the list and
        // the row are copied out and compared after the dialog has closed.
        withDialog(window, [&](TDURazedArchiveDisc *dialog) {
            listed = items(dialog->ml);
            selected = dialog->ml->currentRow();
            QCOMPARE(dialog->dname->text(), QStringLiteral("CD"));
            // Today in the program's (Hungarian) short date form.
            QCOMPARE(dialog->ddate->text(),
                     QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd.")));
            QVERIFY(!dialog->savebtn->isEnabled());
            // The disc listener is suspended once while the dialog is open; the count must be back
            // at 0 after it closes.
            QCOMPARE(DiscDrives::listenerSuspensions(), 1);
        });
        // A volume that cannot be read shows no serial; a share its name.
        QCOMPARE(listed, (QStringList{"C: MYDISC [98923234]", "D: ", "E: SERVER:/EXPORT:", "F: "}));
        // Row 0 is drive C, the letter Frame set as the CD drive.
        QCOMPARE(selected, 0);
        QCOMPARE(DiscDrives::CDDriveLetter(), QLatin1Char('C'));
        QCOMPARE(DiscDrives::listenerSuspensions(), 0);

        // With this option off the stick, F, is left out of the dialog's list, which is filled
        // anew at each opening.
        frame.options.enScanFloppy->setChecked(false);
        withDialog(window, [&](TDURazedArchiveDisc *dialog) { listed = items(dialog->ml); });
        QCOMPARE(listed, (QStringList{"C: MYDISC [98923234]", "D: ", "E: SERVER:/EXPORT:"}));

        int cdIndex = -1;
        // FillDriveList does not follow that option: F is listed although the box is still
        // unchecked. It also reports the optical drive's place in the list.
        QCOMPARE(
            DiscDrives::FillDriveList(&cdIndex),
            (QStringList{"C:CD-ROM", "D:Merevlemez", "E:Hálózati meghajtó", "F:Hajlékony lemez"}));
        QCOMPARE(cdIndex, 0);
        // The letter may be small. A volume that cannot be read and a letter without a drive both
        // give an empty serial.
        QCOMPARE(DiscDrives::ReadVolumeSerial(QLatin1Char('c')), QStringLiteral("98923234"));
        QCOMPARE(DiscDrives::ReadVolumeSerial(QLatin1Char('D')), QString());
        QCOMPARE(DiscDrives::ReadVolumeSerial(QLatin1Char('Q')), QString());
    }

    // Each row leaves out exactly one of the three inputs, so the message shows which check
    // answered.
    void inputChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("drive");
        QTest::addColumn<QString>("message");
        QTest::newRow("no description")
            << ""
            << "2024.01.02." << true << "Kérem adja meg a lemez megnevezését!";
        QTest::newRow("no date") << "CD"
                                 << "" << true << "Kérem töltse ki az archiválási dátumot!";
        QTest::newRow("no drive") << "CD"
                                  << "2024.01.02." << false << "Kérem válasszon ki egy lemezt!";
    }

    // A missing input brings one message and no scan.
    void inputChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, date);
        QFETCH(bool, drive);
        QFETCH(QString, message);
        Frame frame;
        putFile(frame.disc + "/a.txt", "x");
        TmdiDURazed *window = frame.newWindow();
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        withDialog(window, [&](TDURazedArchiveDisc *dialog) {
            dialog->dname->setText(name);
            dialog->ddate->setText(date);
            // clearSelection leaves the current row as it was, so this row of the data also shows
            // that the dialog goes by the selection and not by currentRow.
            if (!drive)
                dialog->ml->clearSelection();
            dialog->Button1->click();
            // Saving stays off because no scan has been made.
            QVERIFY(!dialog->savebtn->isEnabled());
        });
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().text, message);
        QCOMPARE(window->scannedFiles()->rowCount(), 0);
    }

    // A scan, saved: the catalogue file, the window's lists and labels, and
    // the disc registry.
    void scanAndSave()
    {
        // The two files lie at the root and two folders deep, so the scan has to count 2 files and
        // 2 folders, A and A\B.
        Frame frame;
        putFile(frame.disc + "/root.txt", "12345");
        putFile(frame.disc + "/A/B/b.txt", "x");
        // Chosen to differ from the proposed name "Első.cdq", so that the checks below can tell
        // the path picked from the path offered.
        const QString target = frame.options.edDUrazedPath->text() + "/elso.cdq";
        answerSaveDialog(frame, target);
        TmdiDURazed *window = frame.newWindow();
        MessageAnswers answers;
        // The answer must be ready before savebtn is clicked, since the question comes up during
        // that click.
        answers.press(QStringLiteral("No")); // keep the lists (message 42)
        QString size;
        withDialog(window, [&](TDURazedArchiveDisc *dialog) {
            dialog->dname->setText(QStringLiteral("Első"));
            dialog->ddate->setText(QStringLiteral("2024.01.02."));
            dialog->Button1->click();
            QVERIFY(dialog->savebtn->isEnabled());
            QCOMPARE(dialog->scanf->text(), QStringLiteral("2"));
            QCOMPARE(dialog->scand->text(), QStringLiteral("2"));
            size = dialog->fsize->text();
            dialog->savebtn->click();
        });
        // 5 bytes of root.txt and 1 of b.txt make 6, which is 0 in whole megabytes.
        QCOMPARE(size, QStringLiteral("0 Mb (6 bytes)"));
        // The proposal is the catalogue folder from the options and the disc's description with
        // ".cdq" added.
        QCOMPARE(m_proposed, frame.options.edDUrazedPath->text() + "/Első.cdq");
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().text, QStringLiteral("Töröljem az archiválásról készült listát?"));

        const QStringList lines =
            CodePage::fromWin1250(QuibTest::readFile(target)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.mid(0, 4),
                 (QStringList{"--- Adat ---", "Első", "2024.01.02.", "--- Dirs ---"}));
        // B inside A: "B", "C:\A"; the top folder A: "A", "C:\".
        QCOMPARE(lines.mid(4, 5), (QStringList{"A", "C:\\", "B", "C:\\A", "--- Files ---"}));
        // A file's folder is written as a full path with the drive letter.
        QVERIFY(lines.contains(QStringLiteral("C:\\A\\B")));
        // Two values stand for one disc: the serial holds its description, the serial with "_Path"
        // the catalogue's file.
        QCOMPARE(registered(QStringLiteral("98923234")), QStringLiteral("Első"));
        QCOMPARE(registered(QStringLiteral("98923234_Path")), target);

        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("cdfile"))->text(), target);
        QCOMPARE(window->findChild<QTabBar *>(QStringLiteral("ts"))->currentIndex(), 2);
        // Answering No kept the lists, so both folders and both files are still there.
        QCOMPARE(window->scannedDirs()->rowCount(), 2);
        QCOMPARE(window->scannedFiles()->rowCount(), 2);
    }

    // A disc without folders still gets the "--- Dirs ---" heading, with nothing under it, and an
    // empty file is listed with size 0.
    void rootOnlyDisc()
    {
        Frame frame;
        putFile(frame.disc + "/only.txt", "");
        const QString target = frame.options.edDUrazedPath->text() + "/root.cdq";
        answerSaveDialog(frame, target);
        TmdiDURazed *window = frame.newWindow();
        MessageAnswers answers;
        answers.press(QStringLiteral("Yes"));
        withDialog(window, [&](TDURazedArchiveDisc *dialog) {
            // Name, date and drive keep what the dialog filled in by itself, so the scan starts
            // without a message.
            dialog->Button1->click();
            dialog->savebtn->click();
        });
        const QByteArray written = QuibTest::readFile(target);
        // A file's entry starts with its name, its folder and its size, each on its own line.
        QVERIFY(written.contains("\r\n--- Dirs ---\r\n--- Files ---\r\nonly.txt\r\nC:\\\r\n0\r\n"));
        // Yes to message 42: the lists go.
        QCOMPARE(window->scannedFiles()->rowCount(), 0);
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("cdfile"))->text(), QString());
    }

    // The catalogue is written in scan order, whatever order the list shows.
    void writtenInScanOrder()
    {
        // The files are made out of alphabetical order; the order of the scan is the file
        // system's, so it is read from the window and not assumed.
        Frame frame;
        for (const char *name : {"b.txt", "a.txt", "c.txt"})
            putFile(frame.disc + '/' + name, "x");
        TmdiDURazed *window = frame.newWindow();
        // No save here: withDialog closes the dialog by itself, and the scanned lists stay in the
        // window for the steps below.
        withDialog(window, [&](TDURazedArchiveDisc *dialog) { dialog->Button1->click(); });
        QStringList scanOrder;
        for (const auto &file : window->scannedFiles()->files())
            scanOrder << file.name;
        auto *list = window->findChild<QTreeView *>(QStringLiteral("ScannedFileList"));
        window->sortListview(list, 0);
        // Makes sure the sort really changed the list; otherwise the comparison at the end would
        // prove nothing.
        QCOMPARE(window->scannedFiles()->text(0, 0), QStringLiteral("a.txt"));
        QString error;
        const QString target = frame.drives.path("order.cdq");
        // Called directly, without the dialog, so there is no save dialog and no question to
        // answer.
        QVERIFY(window->WriteCatalogue(target, "CD", "2024", &error));
        QStringList written;
        const QStringList lines =
            QString::fromLatin1(QuibTest::readFile(target)).split(QStringLiteral("\r\n"));
        // An entry takes four lines, the name first. The bound keeps a shorter rest, such as the
        // empty text after the last CR LF, from being read as an entry.
        for (qsizetype i = lines.indexOf("--- Files ---") + 1; i + 3 < lines.size(); i += 4)
            written << lines.at(i);
        QCOMPARE(written, scanOrder);
    }

    // The save dialog is asked not to confirm, so the overwrite question is the program's own. No
    // must leave the old file, the registry and the open dialog as they were.
    void noToOverwriteWritesNothing()
    {
        Frame frame;
        putFile(frame.disc + "/a.txt", "x");
        const QString target = frame.options.edDUrazedPath->text() + "/old.cdq";
        // The file has to exist before the save, or the question never comes.
        putFile(target, "old");
        answerSaveDialog(frame, target);
        TmdiDURazed *window = frame.newWindow();
        MessageAnswers answers;
        answers.press(QStringLiteral("No"));
        bool stillOpen = false;
        withDialog(window, [&](TDURazedArchiveDisc *dialog) {
            dialog->Button1->click();
            dialog->savebtn->click();
            // Read inside the steps, since withDialog closes a dialog that is still open when they
            // end.
            stillOpen = dialog->isVisible();
        });
        QVERIFY(stillOpen);
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().text, QStringLiteral("Felülírjam a létező állományt?"));
        QCOMPARE(QuibTest::readFile(target), QByteArray("old"));
        QCOMPARE(registered(QStringLiteral("98923234")), QStringLiteral("<none>"));
    }

    // A volume without a serial (unreadable, or a share) is saved without a
    // registry entry.
    void noSerialNoRegistration()
    {
        Frame frame;
        addDrives(frame);
        putFile(frame.drives.path("fixed/a.txt"), "x");
        const QString target = frame.options.edDUrazedPath->text() + "/fixed.cdq";
        answerSaveDialog(frame, target);
        TmdiDURazed *window = frame.newWindow();
        MessageAnswers answers;
        answers.press(QStringLiteral("Yes"));
        withDialog(window, [&](TDURazedArchiveDisc *dialog) {
            // Row 1 is drive D, the fixed disk whose serial cannot be read; its folder can be
            // scanned all the same.
            dialog->ml->setCurrentRow(1);
            dialog->Button1->click();
            dialog->savebtn->click();
        });
        QVERIFY(QuibTest::readFile(target).contains("a.txt\r\nD:\\\r\n"));
        Registry registry;
        // Either the key was never made or it holds no values; both mean that nothing was
        // registered.
        QVERIFY(!registry.openKey(DiscsKey, false) || registry.valueNames().isEmpty());
    }

    // Stopping: the dialog closes, the lists go, the catalogue is unknown.
    void stopDiscardsTheScan()
    {
        Frame frame;
        putFile(frame.disc + "/a.txt", "x");
        TmdiDURazed *window = frame.newWindow();
        QString during;
        withDialog(window, [&](TDURazedArchiveDisc *dialog) {
            // Queued before the click on Button1, which returns only when the scan is over; queued
            // after it, the step would find no scan to stop.
            duringScan([&] {
                during = window->findChild<QLabel *>(QStringLiteral("cdfile"))->text();
                QVERIFY(dialog->isBusy());
                // During a scan the dialog cannot be left by closebtn; flatbutton2 is the way to
                // stop.
                QVERIFY(!dialog->closebtn->isEnabled());
                dialog->flatbutton2->click();
            });
            dialog->Button1->click();
        });
        // The label reads differently during the scan and after the stop, so both moments are
        // checked.
        QCOMPARE(during, QStringLiteral("unknown.CDQ"));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("cdfile"))->text(),
                 QStringLiteral("ismeretlen.CDQ"));
        QCOMPARE(window->scannedFiles()->rowCount(), 0);
        // The request is taken back once the scan has stopped, so it does not hang over the next
        // one.
        QVERIFY(!window->StopRequested);
    }

    // The rows give the state of the box before the scan, whether it is clicked during the scan,
    // and the text and the total that must remain.
    void sizeTotals_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("uncheckWhileBusy");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qint64>("total");
        QTest::newRow("summed") << true << false << "0 Mb (4 bytes)" << qint64(4);
        QTest::newRow("not asked for") << false << false << "0" << qint64(0);
        // Switching off clears the text and puts the total back to 0, while a scan that never
        // summed shows "0".
        QTest::newRow("switched off while scanning") << true << true << "" << qint64(0);
    }

    void sizeTotals()
    {
        QFETCH(bool, checked);
        QFETCH(bool, uncheckWhileBusy);
        QFETCH(QString, shown);
        QFETCH(qint64, total);
        Frame frame;
        putFile(frame.disc + "/a.txt", "abcd");
        TmdiDURazed *window = frame.newWindow();
        QString text;
        // No scan gives -1, so a total that was never read cannot pass for 0.
        qint64 bytes = -1;
        bool enabledAfter = true;
        withDialog(window, [&](TDURazedArchiveDisc *dialog) {
            dialog->showsize->setChecked(checked);
            // Queued before the click on Button1, so that the box is switched off in the middle of
            // the scan.
            if (uncheckWhileBusy)
                duringScan([dialog] { dialog->showsize->click(); });
            dialog->Button1->click();
            text = dialog->fsize->text();
            bytes = dialog->TotalBytes;
            enabledAfter = dialog->showsize->isEnabled();
        });
        QCOMPARE(text, shown);
        QCOMPARE(bytes, total);
        // A box switched off during a scan stays disabled after it, so summing cannot be switched
        // on again for that disc.
        QCOMPARE(enabledAfter, !uncheckWhileBusy);
        // The next disc starts with it usable again.
        withDialog(window,
                   [&](TDURazedArchiveDisc *dialog) { QVERIFY(dialog->showsize->isEnabled()); });
    }

    // The boxes start checked, so the first click on each switches it off. The counts and lists go
    // on being filled while they are hidden.
    void detailsAndListsFollowTheirBoxes()
    {
        Frame frame;
        putFile(frame.disc + "/a.txt", "x");
        TmdiDURazed *window = frame.newWindow();
        auto *list = window->findChild<QTreeView *>(QStringLiteral("ScannedFileList"));
        MessageAnswers answers;
        withDialog(window, [&](TDURazedArchiveDisc *dialog) {
            dialog->showgrids->click();
            QVERIFY(list->isHidden());
            dialog->Button1->click();
            dialog->showdet->click();
            QCOMPARE(dialog->scanf->text(), QString());
            // The count returns without a new scan, so it was kept while its text was blank.
            dialog->showdet->click();
            QCOMPARE(dialog->scanf->text(), QStringLiteral("1"));
            dialog->showgrids->click();
            QVERIFY(!list->isHidden());
            dialog->showgrids->click();
            dialog->closebtn->click(); // no question while the lists are not shown
        });
        // Closing with the lists hidden asks nothing, yet empties them.
        QCOMPARE(answers.count(), 0);
        QCOMPARE(window->scannedFiles()->rowCount(), 0);
    }

    void discNotMounted()
    {
        Frame frame;
        // The block device stays, so the label and the serial are still read from its image; the
        // scan needs a mount folder and ends with a message.
        frame.drives.setMounts(QByteArray()); // the drive is there, its disc not mounted
        TmdiDURazed *window = frame.newWindow();
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        withDialog(window, [&](TDURazedArchiveDisc *dialog) {
            // The disc is in the drive, only not mounted.
            QCOMPARE(items(dialog->ml), QStringList{"C: MYDISC [98923234]"});
            dialog->Button1->click();
            QVERIFY(!dialog->savebtn->isEnabled());
        });
        QCOMPARE(answers.count(), 1);
        QVERIFY(answers.last().text.contains(QStringLiteral("nincs csatolt lemez")));
    }

    // A backslash is an ordinary character in a Linux file name but the separator in a catalogue
    // path: "bad\name.txt" would read as name.txt in a folder "bad". Such a file is left out and
    // named in one message, and the others are listed.
    void skippedNamesAreReported()
    {
        Frame frame;
        putFile(frame.disc + "/bad\\name.txt", "x");
        putFile(frame.disc + "/good.txt", "x");
        TmdiDURazed *window = frame.newWindow();
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        withDialog(window, [&](TDURazedArchiveDisc *dialog) { dialog->Button1->click(); });
        QCOMPARE(answers.count(), 1);
        QVERIFY(answers.last().text.contains(QStringLiteral("C:\\bad\\name.txt")));
        QCOMPARE(window->scannedFiles()->rowCount(), 1);
    }

    // Suspensions are counted: two suspends call the first hook once, and the second hook runs
    // only at the resume that brings the count back to 0.
    void listenerHooksNest()
    {
        int suspended = 0;
        int resumed = 0;
        DiscDrives::setListenerHooks({[&suspended] { ++suspended; }, [&resumed] { ++resumed; }});
        DiscDrives::SuspendCDListener();
        DiscDrives::SuspendCDListener();
        DiscDrives::ResumeCDListener();
        QCOMPARE(resumed, 0);
        DiscDrives::ResumeCDListener();
        // The count does not go below 0, so a surplus resume calls no hook.
        DiscDrives::ResumeCDListener(); // one too many changes nothing
        QCOMPARE(suspended, 1);
        QCOMPARE(resumed, 1);
        // The hooks refer to the local counters and must be gone before the test returns.
        DiscDrives::setListenerHooks({});
    }

    // Holds the dialog's texts and the starting state of its boxes fixed.
    void dialogAsDesigned()
    {
        Frame frame;
        TDURazedArchiveDisc *dialog = TDURazedArchiveDisc::instance();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Lemez archiválása"));
        QVERIFY(QuibTest::withOldLetters(QuibTest::shownTexts(dialog)).isEmpty());
        QCOMPARE(dialog->flatbutton2->text(), QStringLiteral("&Magszakítás"));
        // Other tests build on this state: they click a box once to switch it off.
        QVERIFY(dialog->showdet->isChecked() && dialog->showsize->isChecked() &&
                dialog->showgrids->isChecked() && dialog->showprog->isChecked());
    }
};

QUIB_TEST_MAIN(TestArchiveDisc)
#include "tst_archivedisc.moc"
