// The archive window's and the file encryption's saves (encrypting and
// decrypting) on a device that fails for real. After a failed save the old
// archive or file is intact, no half-written file is left beside it, the
// window keeps its archive and the user is told.
#include "failingdevice.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "platform/olkarchive.h"
#include "quibtest.h"
#include "utilities/archivecommands.h"
#include "utilities/cryptjob.h"
#include "utilities/mdizip.h"

#include <QCheckBox>
#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>

namespace {

// Bytes that do not compress: an archive of them is as large as they are.
QByteArray noise(int size)
{
    // The fixed seed makes each run use the same bytes. The generator starts anew at each call, so
    // a shorter result equals the beginning of a longer one. The array is created without initial
    // values, as the loop fills each byte.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(38);
    for (char &c : bytes)
        c = char(generator.generate());
    return bytes;
}

// A null window counts as idle, so a caller that needs a window has to check for it separately.
// The state is read again after the wait, because a timeout of one minute alone does not mean that
// the window is still busy.
bool waitIdle(TmdiZIP *window)
{
    if (!window || !window->isBusy())
        return true;
    QSignalSpy finished(window, &TmdiZIP::operationFinished);
    return finished.wait(60000) || !window->isBusy();
}

} // namespace

class TestFailingDiskUtilities : public QObject
{
    Q_OBJECT

    // An archive of one file, written by the library where asked.
    static bool makeArchive(const QString &archive, const QString &input)
    {
        // Joining comes first and commit() second, and the && skips the commit if joining failed.
        // Store keeps the data uncompressed, so the archive is about as large as its input.
        OlkArchive library;
        return library.Olk_JoinFiles({input}, archive, QString(), OlkArchive::Store,
                                     QFileInfo(input).absolutePath()) &&
               library.commit();
    }

private Q_SLOTS:
    // Runs before each data row, so the inputs of one kind of failure do not reach the next.
    void init() { QuibTest::resetSandbox(); }

    // Qt Test pairs a function ending in _data with the test of the same name. Each row carries
    // one kind of failure in the column that QFETCH reads below.
    void archiveKeepsItsEntries_data() { FailingDevice::addFailureRows(); }
    void archiveKeepsItsEntries()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device(256 * 1024);
        const QString first = QuibTest::sandbox() + QStringLiteral("/első.bin");
        const QString second = QuibTest::sandbox() + QStringLiteral("/második.bin");
        QuibTest::writeFile(first, noise(64 * 1024));
        QuibTest::writeFile(second, noise(128 * 1024));
        const QString archive = device.filePath(QStringLiteral("régi.qbz"));
        QVERIFY(makeArchive(archive, first));
        // Everything that has to succeed on the device, such as writing the first archive, happens
        // before fail(). These bytes are the measure for "intact" afterwards.
        const QByteArray old = QuibTest::readFile(archive);

        QVERIFY(device.fail(failure));
        OlkArchive library;
        const OlkStatus added = library.Olk_JoinFiles({second}, archive, QString(),
                                                      OlkArchive::Store, QuibTest::sandbox());
        // The error may show while joining or only at the commit. Either way the status of the
        // step that failed is the one checked.
        const OlkStatus written = added ? library.commit() : added;
        QVERIFY(!written);
        QVERIFY2(written.message.contains(device.path()), qPrintable(written.message));
        // Only writing is expected to fail; the old archive can still be read back from the
        // device.
        QCOMPARE(QuibTest::readFile(archive), old);
        // The list must hold the old archive alone, so an unfinished new one beside it would be
        // noticed.
        QCOMPARE(device.files(), QStringList{QStringLiteral("régi.qbz")});
    }

    // Extracting over a file of the device: the entry goes to a hidden
    // temporary file first, which must not stay behind.
    void extractionKeepsTheOldFile_data() { FailingDevice::addFailureRows(); }
    void extractionKeepsTheOldFile()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device(128 * 1024);
        const QString input = QuibTest::sandbox() + QStringLiteral("/adat.bin");
        QuibTest::writeFile(input, noise(64 * 1024));
        // The archive lies in the sandbox and not on the device, so reading it works and only the
        // writing of the entry can fail.
        const QString archive = QuibTest::sandbox() + QStringLiteral("/adat.qbz");
        QVERIFY(makeArchive(archive, input));
        const QString target = device.filePath(QStringLiteral("adat.bin"));
        const QByteArray old = "régi adat";
        QuibTest::writeFile(target, old);

        QVERIFY(device.fail(failure));
        OlkArchive library;
        // Entry 1 is the only one in this archive, and its name matches the file already in the
        // target folder.
        const OlkStatus extracted = library.Olk_GetJoinedFile(archive, 1, device.path(), false);
        QVERIFY(!extracted);
        QVERIFY2(extracted.message.contains(target), qPrintable(extracted.message));
        QCOMPARE(QuibTest::readFile(target), old);
        QCOMPARE(device.files(), QStringList{QStringLiteral("adat.bin")});
    }

    void archiveSaveAsKeepsTheTarget_data() { FailingDevice::addFailureRows(); }
    void archiveSaveAsKeepsTheTarget()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device(128 * 1024);
        // Takes the message boxes of the start. The save gets an object of its own further down,
        // so that its count covers nothing from here.
        MessageAnswers startBoxes;
        TQuibMain main;
        TOptions options(&main);
        RegisterArchiveCommands(&main);
        options.cbSaveMsg->setChecked(true);
        const QString input = QuibTest::sandbox() + QStringLiteral("/adat.bin");
        QuibTest::writeFile(input, noise(200 * 1024));
        const QString source = QuibTest::sandbox() + QStringLiteral("/forrás.qbz");
        QVERIFY(makeArchive(source, input));
        TmdiZIP *window = NewArchiveWindow();
        window->OpenArchive(source, false, QString(), true, false);
        // Opening runs in the background. Without the wait the title read next might not be the
        // final one, and the save could start while the window is busy.
        QVERIFY(waitIdle(window));
        const QString title = window->windowTitle();

        const QString target = device.filePath(QStringLiteral("mentett.qbz"));
        const QByteArray old = "régi archívum";
        // The target exists already, so a save that wrote straight into it would destroy this
        // text.
        QuibTest::writeFile(target, old);
        QVERIFY(device.fail(failure));
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        window->SaveArchiveAs(target);
        QVERIFY(waitIdle(window));
        // Exactly one box: the failure is reported, and it is reported once.
        QCOMPARE(answers.count(), 1);
        QVERIFY2(
            answers.last().text.startsWith(QStringLiteral("Nem sikerült az állományt menteni")),
            qPrintable(answers.last().text));
        QCOMPARE(QuibTest::readFile(target), old);
        QCOMPARE(device.files(), QStringList{QStringLiteral("mentett.qbz")});
        // After a successful save the window could move on to the new name. After a failed one it
        // has to stay with the source, in its name and its title.
        QCOMPARE(window->archiveName(), source);
        QCOMPARE(window->windowTitle(), title);
    }

    void encryptionKeepsThePlainFile_data() { FailingDevice::addFailureRows(); }
    void encryptionKeepsThePlainFile()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device(128 * 1024);
        const QString plain = device.filePath(QStringLiteral("jegyzet.txt"));
        const QByteArray text = noise(60 * 1024);
        QuibTest::writeFile(plain, text);
        QVERIFY(device.fail(failure));
        // Keeping the original means writing a second file, not keeping it means replacing the
        // first, so both ways are tried on the failed device. The second pass can only work
        // because the first left the file and the folder unchanged.
        for (bool keepOriginal : {true, false}) {
            TSecret secret;
            const CryptJobResult result = RunEncryptJob(secret, plain, QStringLiteral("lámpás"),
                                                        QStringLiteral("lámpás"), keepOriginal);
            // Message 100: the encryption failed, with its reason.
            QCOMPARE(result.message, 100);
            QVERIFY(!result.error.isEmpty());
            QCOMPARE(QuibTest::readFile(plain), text);
            QCOMPARE(device.files(), QStringList{QStringLiteral("jegyzet.txt")});
        }
    }

    void decryptionKeepsTheEncryptedFile_data() { FailingDevice::addFailureRows(); }
    void decryptionKeepsTheEncryptedFile()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        FailingDevice device(128 * 1024);
        const QString name = device.filePath(QStringLiteral("jegyzet.txt"));
        QuibTest::writeFile(name, noise(60 * 1024));
        TSecret secret;
        const QString password = QStringLiteral("lámpás");
        // Encrypted in the plain file's place.
        QVERIFY(RunEncryptJob(secret, name, password, password, false).ok());
        const QByteArray encrypted = QuibTest::readFile(name);
        QVERIFY(device.fail(failure));
        for (bool keepOriginal : {true, false}) {
            // The password is the right one, so a failure here comes from the device and not from
            // the decryption itself. Even when the original need not be kept, it may only go once
            // the plain text has been written.
            const CryptJobResult result = RunDecryptJob(secret, name, password, keepOriginal);
            // Message 103: the decryption failed, with its reason.
            QCOMPARE(result.message, 103);
            QVERIFY(!result.error.isEmpty());
            QCOMPARE(QuibTest::readFile(name), encrypted);
            QCOMPARE(device.files(), QStringList{QStringLiteral("jegyzet.txt")});
        }
    }
};

QUIB_TEST_MAIN(TestFailingDiskUtilities)
#include "tst_failingdiskutilities.moc"
