#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTest>

// A small device of a test's own on which saves fail for real: a tmpfs of a
// few kilobytes mounted in the test process's private mount namespace, which
// the test fills up or remounts read-only before it saves. Permission bits do
// not stop root, so only a device that refuses the bytes shows whether a
// writer checks every write, keeps the old file and tells the user.
//
// The shared test main enters a private mount namespace before anything else
// runs when QUIB_TEST_PRIVATE_MOUNTS is set; CTest sets it for every test file
// that names this class. Where the namespace or the mount is not allowed (no
// root and no user namespaces, a container without CAP_SYS_ADMIN), the tests
// skip with the reason: QUIB_REQUIRE_FAILING_DEVICE() at the start of a test.
//
//     FailingDevice device;
//     QuibTest::writeFile(device.filePath("a.txt"), old);
//     QVERIFY(device.fail(failure)); // a row of FailingDevice::addFailureRows()
//     ... save a.txt through the program, answer and check its message ...
//     QCOMPARE(QuibTest::readFile(device.filePath("a.txt")), old);
class FailingDevice
{
public:
    enum Failure {
        Full,     // no free block left: writes fail with ENOSPC
        ReadOnly, // remounted read-only: nothing can be created or changed
    };

    // Called by the shared test main while the process still has one thread.
    static void enterPrivateNamespace();
    // Why no device can be mounted here; empty when one can.
    static QString unavailableReason();
    // Adds the column "failure" (a Failure) with one row per way to fail,
    // for the _data() function of a test that saves through the device.
    static void addFailureRows();

    explicit FailingDevice(qint64 sizeBytes = 256 * 1024);
    ~FailingDevice();
    FailingDevice(const FailingDevice &) = delete;
    FailingDevice &operator=(const FailingDevice &) = delete;

    bool isMounted() const { return m_mounted; }
    // The mount point, an empty folder when mounted.
    QString path() const { return m_path; }
    QString filePath(const QString &relative) const;
    // The names of the files in the device's top folder, hidden ones too,
    // the filler apart: a save that failed leaves no temporary file behind.
    QStringList files() const;
    // Puts the program's config folder (the settings, user.reg and
    // machine.reg) on the device until the device goes.
    void holdConfigFolder();
    // Makes every following save on the device fail this way; false (with a
    // warning saying why) when it could not: QVERIFY(device.fail(failure)).
    bool fail(Failure failure);
    // Writable again, with its space back.
    bool restore();

private:
    bool remount(bool readOnly);

    QString m_path;
    QByteArray m_configHome;
    bool m_holdsConfig = false;
    qint64 m_size;
    bool m_mounted = false;
};

Q_DECLARE_METATYPE(FailingDevice::Failure)

#define QUIB_REQUIRE_FAILING_DEVICE()                                                              \
    do {                                                                                           \
        if (const QString why = FailingDevice::unavailableReason(); !why.isEmpty())                \
            QSKIP(qPrintable(why));                                                                \
    } while (false)
