/*
 * Puts the drive box through its states on simulated drives and checks what the user would see and
 * what is stored. Each test builds a Frame, adjusts its drives, then picks a letter with choose()
 * or calls listenerTick() itself instead of waiting for the timer. The outcome is read from the
 * middle panel of the second status bar, the gauge, the disc registry and the messages shown.
 * Questions appear during these calls, so their answers have to be queued beforehand.
 */
#include "cdcatalog/discgauge.h"
#include "cdcatalog/discregistry.h"
#include "cdcatalog/drivebox.h"
#include "cdcatalog/durazedarchivedisc.h"
#include "cdcatalogtest.h"
#include "shared/drawnlist.h"
#include "shared/statuspanels.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QStorageInfo>
#include <QTimer>

using namespace CdCatalogTest;

// The main window's drive box, its gauge and the CD listener with the disc
// registry, on the drives of a fixture.
namespace {

const QString kSerial = QStringLiteral("98923234"); // the fixture's disc

DriveBox *box()
{
    return DriveBox::instance();
}

// Panel 1 lies between the box in panel 0 and the gauge in panel 2.
QString panelText(Frame &frame)
{
    return frame.main.status2->panelText(1);
}

QStringList boxItems()
{
    QStringList texts;
    for (int i = 0; i < box()->drives->count(); ++i)
        texts << box()->drives->itemText(i);
    return texts;
}

// Whole megabytes, rounded down: 5000000 bytes give 4882 and then 4. The expected panel texts are
// built with it.
qint64 megabytes(qint64 bytes)
{
    return bytes / 1024 / 1024;
}

// The optical drive holds no disc.
void emptyTheDrive(Frame &frame)
{
    // Both traces of the disc go, the device's contents and its mount; the drive itself stays in
    // the list.
    QFile::remove(frame.drives.path(QStringLiteral("dev/sr0")));
    frame.drives.setMounts({});
}

} // namespace

class TestDriveBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function.
    void init() { QuibTest::resetSandbox(); }

    // The box, its text panel and the gauge sit in the second status bar;
    // the first CD-ROM drive is chosen; nothing is checked before a choice.
    void inTheStatusBar()
    {
        Frame frame;
        StatusPanels *status2 = frame.main.status2;
        QCOMPARE(status2->panelCount(), 3);
        QVERIFY(box());
        QCOMPARE(box()->parentWidget(), status2->panelWidget(0));
        QCOMPARE(box()->gau->parentWidget(), status2->panelWidget(2));
        QCOMPARE(status2->panelWidth(0), 150);
        QCOMPARE(status2->panelWidth(2), 100);
        QVERIFY(box()->drives->isVisible());
        QVERIFY(box()->drives->geometry().height() <= status2->height());
        QCOMPARE(boxItems(), QStringList{"C:CD-ROM"});
        QCOMPARE(box()->drives->currentIndex(), 0);
        QCOMPARE(box()->drives->itemHeight(), 16);
        QVERIFY(!box()->listenerRunning());
        QVERIFY(panelText(frame).isEmpty());
        QVERIFY(box()->gau->isHidden());
        // Five seconds between ticks, too long for a test to wait for.
        QCOMPARE(box()->CDListenerTimer->interval(), 5000);
    }

    void emptyDrive()
    {
        Frame frame;
        emptyTheDrive(frame);
        MessageAnswers answers;
        choose(QLatin1Char('C'));
        QCOMPARE(panelText(frame), QStringLiteral("Nincs lemez a meghajtóban"));
        QCOMPARE(answers.count(), 0);
        QVERIFY(box()->listenerRunning());
        QCOMPARE(DiscDrives::CDDriveLetter(), QLatin1Char('C'));
    }

    // "Nem archiválom": the disc is noted as not archived and not asked
    // about again.
    void notArchived()
    {
        Frame frame;
        MessageAnswers answers;
        // The answers use standard button names: "OK", "Cancel" and "Ignore" stand for the three
        // captions checked below, in that order.
        answers.press(QStringLiteral("Cancel"));
        choose(QLatin1Char('C'));
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().title, QStringLiteral("Lemez ismeretlen"));
        QCOMPARE(answers.last().buttons,
                 (QStringList{"Archiválom", "Nem archiválom", "Már archiváltam, kiválasztom"}));
        // This word is stored under the serial in place of a title, and tells later checks not to
        // ask.
        QCOMPARE(registered(kSerial), QStringLiteral("NotScanned"));
        const QString size = QString::number(megabytes(QStorageInfo(frame.disc).bytesTotal()));
        QCOMPARE(panelText(frame),
                 QStringLiteral("Nem archivált lemez,  Teljes méret: %1 Mb").arg(size));
        QVERIFY(box()->listenerRunning());
        // Cleared so that the text found afterwards can only come from this tick.
        frame.main.status2->setPanelText(1, QString());
        box()->listenerTick();
        QCOMPARE(answers.count(), 1);
        QCOMPARE(panelText(frame),
                 QStringLiteral("Nem archivált lemez,  Teljes méret: %1 Mb").arg(size));
        QVERIFY(answers.unexpected().isEmpty());
    }

    // "Már archiváltam, kiválasztom": cancelling the open dialog stores
    // nothing and the question comes back; a catalogue picked names the disc
    // from then on.
    void alreadyArchived()
    {
        Frame frame;
        // The second line is the title, which is what the registry should take over, not the
        // file's name.
        const QString catalogue = writeCatalogue(
            frame.drives.path("catalogues/a.cdq"),
            {"--- Adat ---", "Régi lemez", "2001.03.06.", "--- Dirs ---", "--- Files ---"});
        int filter = 0;
        QString folder;
        // Starts as true so that the check for a single choice fails if the dialog is never asked
        // for.
        bool multiple = true;
        // Empty stands for a cancelled dialog. The lambda holds it by reference, so filling it
        // later changes what the next dialog returns.
        QStringList answer;
        frame.main.Documents->openDialogIn = [&](int index, const QString &dir, bool many) {
            filter = index;
            folder = dir;
            multiple = many;
            return answer;
        };
        MessageAnswers answers;
        // One answer for the choice and one for the tick after it, which asks again because
        // nothing was stored.
        answers.press({"Ignore", "Ignore"});
        choose(QLatin1Char('C'));
        QCOMPARE(filter, int(DocumentDispatcher::CatalogueFilter));
        QCOMPARE(folder, frame.options.edDUrazedPath->text());
        QVERIFY(!multiple);
        QCOMPARE(registered(kSerial), QStringLiteral("<none>"));
        box()->listenerTick();
        QCOMPARE(answers.count(), 2);

        answer = QStringList{catalogue};
        answers.press(QStringLiteral("Ignore"));
        // The third question, this time ending with a catalogue. The tick after it finds the
        // serial known and asks nothing, so the count stays at 3.
        box()->listenerTick();
        QCOMPARE(registered(kSerial), QStringLiteral("Régi lemez"));
        box()->listenerTick();
        QCOMPARE(answers.count(), 3);
        const QString size = QString::number(megabytes(QStorageInfo(frame.disc).bytesTotal()));
        QCOMPARE(panelText(frame),
                 QStringLiteral("Lemez: Régi lemez,  Teljes méret: %1 Mb").arg(size));
        QVERIFY(answers.unexpected().isEmpty());
    }

    // "Archiválom": a new catalogue window's archive dialog opens on the
    // disc's drive; the listener waits while it is open.
    void archiveNow()
    {
        Frame frame;
        MessageAnswers answers;
        // "OK" chooses "Archiválom"; "No" answers a second message that comes before choose()
        // returns.
        answers.press({"OK", "No"});
        QString chosen;
        // Starts as true, so the later check also proves that the timer's lambda ran.
        bool listening = true;
        // Queued in advance because choose() does not return while the dialog is open. The timer
        // fires in the event loop running meanwhile, notes the state and closes the dialog; the
        // values are compared afterwards.
        QTimer::singleShot(0, &frame.main, [&] {
            TDURazedArchiveDisc *dialog = TDURazedArchiveDisc::instance();
            QVERIFY(dialog->isVisible());
            chosen = dialog->ml->currentItem() ? dialog->ml->currentItem()->text() : QString();
            listening = box()->listenerRunning();
            dialog->closebtn->click();
        });
        choose(QLatin1Char('C'));
        QCOMPARE(chosen, QStringLiteral("C: MYDISC [98923234]"));
        QVERIFY(!listening);
        QCOMPARE(frame.main.childWindows().size(), 1);
        QVERIFY(qobject_cast<TmdiDURazed *>(frame.main.activeChild()));
        QCOMPARE(answers.count(), 2);
        // The dialog was closed without saving a catalogue, so the disc stays unknown.
        QCOMPARE(registered(kSerial), QStringLiteral("<none>"));
        QVERIFY(box()->listenerRunning());
    }

    // A fixed disk tells its label, serial, size and room, and the gauge
    // its used part; a share tells nothing new and hides the gauge.
    void fixedDiskAndShare()
    {
        Frame frame;
        const QString fixed = frame.drives.folder(QStringLiteral("fixed"));
        frame.drives.write(QStringLiteral("dev/vdb"), DriveFixture::ntfsImage());
        // The list replaces the earlier one, so the line of the optical disc has to be given
        // again.
        frame.drives.setMounts(
            DriveFixture::mountLine(40, frame.disc, "iso9660", "/dev/sr0") +
            DriveFixture::mountLine(41, fixed, "ntfs", "/dev/vdb") +
            DriveFixture::mountLine(42, QStringLiteral("/mnt/share"), "nfs4", "server:/export"));
        // An empty result means the entry was stored. With the disc known, choosing C at the end
        // names it without a question.
        QVERIFY(DiscRegistry::store(kSerial, QStringLiteral("Ismert")).isEmpty());
        // The mounts changed after the box was filled, so its list must be read again before D and
        // E can be chosen.
        box()->FillDriveList();
        QCOMPARE(boxItems(), (QStringList{"C:CD-ROM", "D:Merevlemez", "E:Hálózati meghajtó"}));
        choose(QLatin1Char('D'));
        const QStorageInfo storage(fixed);
        const qint64 total = storage.bytesTotal();
        const qint64 free = storage.bytesFree();
        QCOMPARE(panelText(frame), QStringLiteral("DATA [55667788],  Teljes méret: %1 Mb,  Üres "
                                                  "hely: %2 Mb")
                                       .arg(megabytes(total))
                                       .arg(megabytes(free)));
        QVERIFY(box()->gau->isVisible());
        // The free share is rounded down, so the used part rounds up: with 1 of 3 free, 100 - 33 =
        // 67.
        QCOMPARE(box()->gau->value(), int(100 - free * 100 / total));
        // Choosing the share must leave the fixed disk's text standing.
        const QString before = panelText(frame);
        choose(QLatin1Char('E'));
        QVERIFY(box()->gau->isHidden());
        QCOMPARE(panelText(frame), before);
        choose(QLatin1Char('C'));
        // Twenty characters reach just into "Teljes", enough to see the title without working out
        // the size.
        QCOMPARE(panelText(frame).left(20), QStringLiteral("Lemez: Ismert,  Telj"));
    }

    // With the setting off the listener stays off; a choice still checks.
    void listenerSetting()
    {
        Frame frame;
        emptyTheDrive(frame);
        frame.options.enCDListener->setChecked(false);
        choose(QLatin1Char('C'));
        QCOMPARE(panelText(frame), QStringLiteral("Nincs lemez a meghajtóban"));
        QVERIFY(!box()->listenerRunning());
        // Resuming must not start a listener that the setting keeps off.
        DiscDrives::SuspendCDListener();
        DiscDrives::ResumeCDListener();
        QVERIFY(!box()->listenerRunning());

        // With the setting on, the same pair of calls ends with the listener running.
        frame.options.enCDListener->setChecked(true);
        DiscDrives::SuspendCDListener();
        QVERIFY(!box()->listenerRunning());
        DiscDrives::ResumeCDListener();
        QVERIFY(box()->listenerRunning());
        // The open list holds the listener, also when it closes unchosen.
        box()->drives->showPopup();
        QVERIFY(!box()->listenerRunning());
        box()->drives->hidePopup();
        QVERIFY(box()->listenerRunning());
    }

    // The listener notices a disc in any optical drive, and the list
    // follows drives that come and go.
    void discInAnotherDrive()
    {
        Frame frame;
        emptyTheDrive(frame);
        box()->FillDriveList();
        choose(QLatin1Char('C'));
        QCOMPARE(panelText(frame), QStringLiteral("Nincs lemez a meghajtóban"));

        // A second optical drive with a disc appears while C, the chosen one, stays empty.
        frame.drives.addBlockDevice(QStringLiteral("sr1"));
        frame.drives.write(QStringLiteral("dev/sr1"), DriveFixture::isoImage());
        const QString second = frame.drives.folder(QStringLiteral("cd2"));
        frame.drives.setMounts(DriveFixture::mountLine(41, second, "iso9660", "/dev/sr1"));
        MessageAnswers answers;
        answers.press(QStringLiteral("Cancel"));
        // This one tick has to renew the list, find the disc in D, move the box and the CD drive
        // letter there and ask about it.
        box()->listenerTick();
        QCOMPARE(boxItems(), (QStringList{"C:CD-ROM", "D:CD-ROM"}));
        QCOMPARE(answers.count(), 1);
        QCOMPARE(box()->drives->currentIndex(), 1);
        QCOMPARE(DiscDrives::CDDriveLetter(), QLatin1Char('D'));
        QVERIFY(panelText(frame).startsWith(QStringLiteral("Nem archivált lemez")));

        // The drive goes: the list follows, the box keeps to a drive there.
        frame.drives.setMounts({});
        // The device file dev/sr1 is left in place; the drive must vanish from the list all the
        // same.
        QDir(frame.drives.path(QStringLiteral("sys/class/block/sr1"))).removeRecursively();
        box()->listenerTick();
        QCOMPARE(boxItems(), QStringList{"C:CD-ROM"});
        QCOMPARE(box()->drives->currentIndex(), 0);
    }

    // While another dialog waits for an answer the listener asks nothing.
    void noQuestionOverAnotherDialog()
    {
        Frame frame;
        MessageAnswers answers;
        QDialog other(&frame.main);
        other.setWindowModality(Qt::ApplicationModal);
        other.show();
        // Waits until Qt counts the dialog as the active modal one; the tick is to be held back by
        // exactly that.
        QTRY_VERIFY(QApplication::activeModalWidget() == &other);
        box()->listenerTick();
        QCOMPARE(answers.count(), 0);
        other.close();
        answers.press(QStringLiteral("Cancel"));
        // The same call as before, now with the dialog closed: the question that was held back is
        // asked.
        box()->listenerTick();
        QCOMPARE(answers.count(), 1);
        QCOMPARE(registered(kSerial), QStringLiteral("NotScanned"));
    }

    // The catalogue's work holds the listener.
    void searchHoldsTheListener()
    {
        Frame frame;
        emptyTheDrive(frame);
        choose(QLatin1Char('C'));
        QVERIFY(box()->listenerRunning());
        TmdiDURazed *window = frame.newWindow();
        // One file record of four lines follows the last heading; its name "a" is what the search
        // looks for.
        const QString file = writeCatalogue(
            frame.drives.path("catalogues/a.cdq"),
            {"--- Adat ---", "A", "1", "--- Dirs ---", "--- Files ---", "a", "X:\\", "1", "t"});
        // Starts as true, so the test fails if the timer does not fire during the search.
        bool during = true;
        // Fires when the search lets events through, and so sees the listener's state in the
        // middle of the work.
        QTimer::singleShot(0, window, [&] { during = box()->listenerRunning(); });
        QVERIFY(window->runSearch({file}, {QStringLiteral("a")}));
        QVERIFY(!during);
        QVERIFY(box()->listenerRunning());
    }
};

QUIB_TEST_MAIN(TestDriveBox)
#include "tst_drivebox.moc"
