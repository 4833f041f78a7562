// The catalogue's saves on a device that fails for real: the catalogue file
// of a scanned disc (over an old catalogue and as a new one) and the disc
// registry (the archive dialog's entry and the drive box's answers). After a
// failed save the old file is intact, no temporary file is left, the window
// keeps its lists and labels, and the user is told why.
#include "cdcatalog/discregistry.h"
#include "cdcatalog/scanlistmodel.h"
#include "cdcatalogtest.h"
#include "failingdevice.h"
#include "shared/statuspanels.h"

#include <QLabel>
#include <QPushButton>

#include <cerrno>
#include <cstring>

using namespace CdCatalogTest;

class TestFailingDiskCdCatalog : public QObject
{
    Q_OBJECT

    // The fixture's disc.
    static inline const QString kSerial = QStringLiteral("98923234");

    QStringList m_saveNames;

    // Whether the message names the file and what the system says about the
    // failure: "Hiba: <file>: <reason>".
    static bool toldWhy(const QString &text, const QString &file, FailingDevice::Failure failure)
    {
        const QString reason =
            QString::fromLocal8Bit(strerror(failure == FailingDevice::Full ? ENOSPC : EROFS));
        return text == QStringLiteral("Hiba: ") + file + QStringLiteral(": ") + reason;
    }

    static QString label(TmdiDURazed *window, const char *name)
    {
        return window->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }

    // The window's labels of the scan and its catalogue, and the size of its
    // lists.
    static QStringList windowState(TmdiDURazed *window)
    {
        return {label(window, "cdname"), label(window, "cddate"), label(window, "cdfile"),
                QString::number(window->scannedDirs()->rowCount()),
                QString::number(window->scannedFiles()->rowCount())};
    }

    // The save dialog answers with the next name queued.
    void answerSaves(Frame &frame)
    {
        frame.main.Documents->saveDialog = [this](const QString &, int, bool) {
            return m_saveNames.isEmpty() ? QString() : m_saveNames.takeFirst();
        };
    }

    // The disc scanned as "Első" in the archive dialog and saved as fileName.
    void scanAndSave(TmdiDURazed *window, const QString &fileName)
    {
        withDialog(window, [&](TDURazedArchiveDisc *dialog) {
            dialog->dname->setText(QStringLiteral("Első"));
            dialog->Button1->click();
            m_saveNames = {fileName};
            dialog->savebtn->click();
        });
    }

    // The registry's file on the device, holding the entry of another disc.
    static bool registryOnDevice(FailingDevice &device)
    {
        device.holdConfigFolder();
        return Registry::fileName(Registry::CurrentUser).startsWith(device.path()) &&
               DiscRegistry::store(QStringLiteral("11112222"), QStringLiteral("Régi lemez"))
                   .isEmpty();
    }

private Q_SLOTS:
    void init()
    {
        QuibTest::resetSandbox();
        DiscRegistry::forgetUnstored();
    }

    // Saved over an old catalogue and as a new one: both fail, the dialog
    // stays open to save elsewhere, and once the device takes the bytes the
    // same save works.
    void catalogueKeepsItsFile_data() { FailingDevice::addFailureRows(); }
    void catalogueKeepsItsFile()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device;
        Frame frame;
        answerSaves(frame);
        for (int i = 0; i < 40; ++i)
            putFile(frame.disc + QStringLiteral("/A/fájl%1.txt").arg(i), "tartalom");
        const QString old = writeCatalogue(
            device.filePath(QStringLiteral("régi.cdq")),
            {"--- Adat ---", "Régi", "2001.03.06.", "--- Dirs ---", "--- Files ---"});
        const QByteArray oldBytes = QuibTest::readFile(old);
        const QString other = device.filePath(QStringLiteral("új.cdq"));
        TmdiDURazed *window = frame.newWindow();

        MessageAnswers answers;
        QStringList before, afterOver, afterNew;
        bool openAfterOver = false, openAfterNew = false;
        withDialog(window, [&](TDURazedArchiveDisc *dialog) {
            dialog->dname->setText(QStringLiteral("Első"));
            dialog->ddate->setText(QStringLiteral("2024.01.02."));
            dialog->Button1->click();
            before = windowState(window);
            if (!device.fail(failure))
                return;
            // Over the old catalogue: yes to overwriting it, then the error.
            m_saveNames = {old};
            answers.press({QStringLiteral("Yes"), QStringLiteral("OK")});
            dialog->savebtn->click();
            afterOver = windowState(window);
            openAfterOver = dialog->isVisible() && dialog->savebtn->isEnabled();
            // As a new catalogue.
            m_saveNames = {other};
            answers.press(QStringLiteral("OK"));
            dialog->savebtn->click();
            afterNew = windowState(window);
            openAfterNew = dialog->isVisible() && dialog->savebtn->isEnabled();
        });
        QVERIFY(!afterOver.isEmpty());
        QCOMPARE(before.at(4), QStringLiteral("40"));
        QCOMPARE(answers.count(), 3);
        const QList<MessageAnswers::Shown> shown = answers.shown();
        QCOMPARE(shown.at(0).text, QStringLiteral("Felülírjam a létező állományt?"));
        for (const auto &[index, file] : {std::pair{1, old}, std::pair{2, other}}) {
            QVERIFY2(toldWhy(shown.at(index).text, file, failure),
                     qPrintable(shown.at(index).text));
        }
        QCOMPARE(QuibTest::readFile(old), oldBytes);
        QCOMPARE(device.files(), QStringList{QStringLiteral("régi.cdq")});
        QVERIFY(openAfterOver);
        QVERIFY(openAfterNew);
        QCOMPARE(afterOver, before);
        QCOMPARE(afterNew, before);
        QCOMPARE(windowState(window), before);
        // A catalogue that was not written names no disc.
        QCOMPARE(registered(kSerial), QStringLiteral("<none>"));
        QCOMPARE(registered(kSerial + QStringLiteral("_Path")), QStringLiteral("<none>"));

        // With room again the same save replaces the old catalogue.
        QVERIFY(device.restore());
        answers.clear();
        answers.press({QStringLiteral("Yes"), QStringLiteral("No")});
        scanAndSave(window, old);
        QCOMPARE(answers.count(), 2);
        QVERIFY(CodePage::fromWin1250(QuibTest::readFile(old)).contains("fájl39.txt"));
        QCOMPARE(device.files(), QStringList{QStringLiteral("régi.cdq")});
        QCOMPARE(label(window, "cdfile"), old);
        QCOMPARE(registered(kSerial), QStringLiteral("Első"));
    }

    // The catalogue is written; the disc registry beside the settings is
    // not: the user is told, the registry's file stays as it was, and the
    // disc is not asked about again while the program runs.
    void registryEntryOfASavedCatalogue_data() { FailingDevice::addFailureRows(); }
    void registryEntryOfASavedCatalogue()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device;
        QVERIFY(registryOnDevice(device));
        Frame frame;
        const QString user = Registry::fileName(Registry::CurrentUser);
        const QByteArray old = QuibTest::readFile(user);
        answerSaves(frame);
        putFile(frame.disc + QStringLiteral("/a.txt"), "x");
        const QString catalogue = frame.options.edDUrazedPath->text() + QStringLiteral("/cd.cdq");
        TmdiDURazed *window = frame.newWindow();

        QVERIFY(device.fail(failure));
        MessageAnswers answers;
        // The registry's error, then keep the lists (message 42).
        answers.press({QStringLiteral("OK"), QStringLiteral("No")});
        scanAndSave(window, catalogue);
        QCOMPARE(answers.count(), 2);
        const QString told = answers.shown().first().text;
        QVERIFY2(toldWhy(told, user, failure), qPrintable(told));
        QVERIFY(QuibTest::readFile(catalogue).contains("a.txt"));
        QCOMPARE(label(window, "cdfile"), catalogue);
        QCOMPARE(QuibTest::readFile(user), old);
        QCOMPARE(registered(kSerial), QStringLiteral("<none>"));
        QCOMPARE(device.files(), QStringList());

        // The drive box takes the answer the registry could not keep.
        answers.clear();
        choose(QLatin1Char('C'));
        DriveBox::instance()->listenerTick();
        QCOMPARE(answers.count(), 0);
        QVERIFY2(frame.main.status2->panelText(1).startsWith(QStringLiteral("Lemez: Első,")),
                 qPrintable(frame.main.status2->panelText(1)));
    }

    // The drive box's question about an unknown disc: "Nem archiválom" and
    // a catalogue picked for it are noted in the registry; when that fails
    // the user is told once, not every few seconds.
    void driveBoxAnswerIsToldOnce_data()
    {
        QTest::addColumn<FailingDevice::Failure>("failure");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("panel");
        const QString notArchived = QStringLiteral("Nem archivált lemez");
        const QString picked = QStringLiteral("Lemez: Régi CD");
        QTest::newRow("disk full, not archived") << FailingDevice::Full << "Cancel" << notArchived;
        QTest::newRow("read-only, not archived")
            << FailingDevice::ReadOnly << "Cancel" << notArchived;
        QTest::newRow("disk full, catalogue picked") << FailingDevice::Full << "Ignore" << picked;
        QTest::newRow("read-only, catalogue picked")
            << FailingDevice::ReadOnly << "Ignore" << picked;
    }
    void driveBoxAnswerIsToldOnce()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        QFETCH(QString, button);
        QFETCH(QString, panel);
        FailingDevice device;
        QVERIFY(registryOnDevice(device));
        Frame frame;
        const QString user = Registry::fileName(Registry::CurrentUser);
        const QByteArray old = QuibTest::readFile(user);
        const QString catalogue = writeCatalogue(
            frame.drives.path("catalogues/regi.cdq"),
            {"--- Adat ---", "Régi CD", "2001.03.06.", "--- Dirs ---", "--- Files ---"});
        frame.main.Documents->openDialogIn = [&](int, const QString &, bool) {
            return QStringList{catalogue};
        };

        QVERIFY(device.fail(failure));
        MessageAnswers answers;
        answers.press({button, QStringLiteral("OK")});
        choose(QLatin1Char('C'));
        QCOMPARE(answers.count(), 2);
        QCOMPARE(answers.shown().first().title, QStringLiteral("Lemez ismeretlen"));
        const QString told = answers.last().text;
        QVERIFY2(toldWhy(told, user, failure), qPrintable(told));
        QCOMPARE(QuibTest::readFile(user), old);
        QCOMPARE(registered(kSerial), QStringLiteral("<none>"));
        QCOMPARE(device.files(), QStringList());

        // The listener's next ticks neither ask nor tell again.
        for (int tick = 0; tick < 3; ++tick)
            DriveBox::instance()->listenerTick();
        QCOMPARE(answers.count(), 2);
        QVERIFY2(frame.main.status2->panelText(1).startsWith(panel),
                 qPrintable(frame.main.status2->panelText(1)));

        // Once the device takes the bytes again, the next answer is kept.
        QVERIFY(device.restore());
        DiscRegistry::forgetUnstored();
        answers.clear();
        answers.press(button);
        DriveBox::instance()->listenerTick();
        QCOMPARE(answers.count(), 1);
        QCOMPARE(registered(kSerial), button == QStringLiteral("Cancel")
                                          ? DiscRegistry::NotScanned
                                          : QStringLiteral("Régi CD"));
    }
};

QUIB_TEST_MAIN(TestFailingDiskCdCatalog)
#include "tst_failingdiskcdcatalog.moc"
