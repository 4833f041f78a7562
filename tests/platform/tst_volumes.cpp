/*
 * Checks how Volumes turns a mount table, block device entries and disk images into a list of
 * lettered drives. Most tests build a DriveFixture, describe a machine with setMounts,
 * addBlockDevice, write or diskLink, then pass fixture.roots() to Volumes so that it reads the
 * fixture and not the real system. listVolumes picks the drives and their letters; probe then runs
 * on each volume before label and serial are compared. Letters are remembered from one listVolumes
 * call to the next, so within a test the order of setMounts and listVolumes calls matters.
 */
#include "drivefixture.h"
#include "platform/volumes.h"
#include "quibtest.h"

#include <QProcess>
#include <QStandardPaths>

// The drives a catalogue sees: every mount that holds files and every
// optical drive, with type, label, serial and a letter that stays.
namespace {

using Volumes::DriveType;
using Volumes::SerialRule;

// An image made by a file system tool; empty (and the test skipped) when
// the tool is missing.
bool makeImage(const QString &tool, const QStringList &arguments, const QString &image, qint64 size)
{
    // With a folder list given, findExecutable looks only there and ignores PATH. The sbin folders
    // are named because an ordinary user's PATH often lacks them.
    const QString program = QStandardPaths::findExecutable(
        tool, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
    if (program.isEmpty())
        return false;
    // The file gets its full size first, since the tool is given no size and takes it from the
    // file. It is closed before the tool starts, so two writers never hold it at once.
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return false;
    file.close();
    QProcess process;
    // The image path goes last, after the options, on a copy because arguments is const.
    process.start(program, QStringList(arguments) << image);
    // waitForFinished gives false if the tool does not start or needs more than 30 seconds; in the
    // second case the QProcess destructor kills it on return. A non-zero exit code counts as
    // failure too, so callers see one false for every cause.
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

} // namespace

class TestVolumes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init before each test function and each data row. The letter tests expect the
    // first drive to get C, and letters remembered from an earlier test could shift that.
    void init() { QuibTest::resetSandbox(); }

    // Each row gives serialFor a file system type, a UUID and descriptor bytes, with the serial
    // and the rule it should report. The rule travels as an int, so the enum needs no metatype
    // declaration.
    void serialRules_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QByteArray>("descriptor");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("rule");
        // The dash is dropped and the digits put in upper case: 12ab-CD34 becomes 12ABCD34.
        QTest::newRow("FAT") << "vfat"
                             << "12ab-CD34" << QByteArray() << "12ABCD34"
                             << int(SerialRule::FatSerial);
        QTest::newRow("exFAT") << "exfat"
                               << "0A1B-2C3D" << QByteArray() << "0A1B2C3D"
                               << int(SerialRule::FatSerial);
        // Of the sixteen digits the last eight count: 1122334455667788 gives 55667788.
        QTest::newRow("NTFS") << "ntfs"
                              << "1122334455667788" << QByteArray() << "55667788"
                              << int(SerialRule::NtfsLowDigits);
        // Same type and UUID as the next row, but with descriptor bytes, which take precedence
        // over the UUID.
        QTest::newRow("ISO readable") << "iso9660"
                                      << "2001-03-05-14-07-09-00" << DriveFixture::isoDescriptor()
                                      << "98923234" << int(SerialRule::IsoDescriptor);
        QTest::newRow("ISO unreadable") << "iso9660"
                                        << "2001-03-05-14-07-09-00" << QByteArray() << "4321621A"
                                        << int(SerialRule::IsoUuidHash);
        // The descriptor decides here as well, although the type is udf; the next row shows the
        // fallback to the first eight UUID digits, 4c1d1a4a in upper case.
        QTest::newRow("UDF with ISO part") << "udf"
                                           << "4c1d1a4ab0fa3e8a" << DriveFixture::isoDescriptor()
                                           << "98923234" << int(SerialRule::IsoDescriptor);
        QTest::newRow("UDF alone")
            << "udf"
            << "4c1d1a4ab0fa3e8a" << QByteArray() << "4C1D1A4A" << int(SerialRule::UuidPrefix);
        QTest::newRow("ext4") << "ext4"
                              << "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9" << QByteArray()
                              << "0A1B2C3D" << int(SerialRule::UuidPrefix);
        QTest::newRow("no UUID") << "ext4"
                                 << "" << QByteArray() << "" << int(SerialRule::None);
        // Four digits are too few for a FAT serial. The result is an empty serial with rule None,
        // not a padded or partial one.
        QTest::newRow("FAT, damaged UUID") << "vfat"
                                           << "12AB" << QByteArray() << "" << int(SerialRule::None);
    }

    void serialRules()
    {
        QFETCH(QString, type);
        QFETCH(QString, uuid);
        QFETCH(QByteArray, descriptor);
        QFETCH(QString, serial);
        QFETCH(int, rule);
        // The start value differs from None, so the rows that expect None pass only if serialFor
        // writes to used.
        SerialRule used = SerialRule::IsoDescriptor;
        QCOMPARE(Volumes::serialFor(type, uuid, descriptor, &used), serial);
        QCOMPARE(int(used), rule);
    }

    void descriptorChecksumKeepsEachColumnToEightBits()
    {
        // 0xFF + 0x02 in the first column leaves 0x01; the others add up.
        const QByteArray bytes("\xFF\x01\x02\x03\x02\x10\x20\x30", 8);
        QCOMPARE(Volumes::descriptorChecksum(bytes), QStringLiteral("01112233"));
    }

    // Every kind of drive, read from image files in place of devices.
    void drivesFromFixture()
    {
        DriveFixture fixture;
        const QString fat = fixture.device(QStringLiteral("sdb1"));
        const QString ext = fixture.device(QStringLiteral("vda"));
        // QFile::open does not create folders, so this one has to exist before makeImage opens its
        // images.
        QDir().mkpath(fixture.path(QStringLiteral("dev")));
        // The first failure ends the condition and skips the test, as the C and F rows below need
        // both images. The ext2 image is mounted as ext4 further down; the type comes from the
        // mount table.
        if (!makeImage(QStringLiteral("mkfs.vfat"),
                       {QStringLiteral("-i"), QStringLiteral("1234ABCD"), QStringLiteral("-n"),
                        QStringLiteral("FATDISK")},
                       fat, 1440 * 1024) ||
            !makeImage(QStringLiteral("mkfs.ext2"),
                       {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-U"),
                        QStringLiteral("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"),
                        QStringLiteral("-L"), QStringLiteral("extdisk")},
                       ext, 1024 * 1024))
            QSKIP("mkfs.vfat and mkfs.ext2 (dosfstools, e2fsprogs) are needed");
        fixture.write(QStringLiteral("dev/sr0"), DriveFixture::isoImage());
        fixture.write(QStringLiteral("dev/sdc1"), DriveFixture::ntfsImage());
        fixture.addBlockDevice(QStringLiteral("sr0"));
        fixture.addBlockDevice(QStringLiteral("sr1")); // empty, no device node
        // The true flag makes this drive Removable in the F row, while sdc1 without it is Fixed in
        // the G row.
        fixture.addBlockDevice(QStringLiteral("sdb1"), true);
        fixture.addBlockDevice(QStringLiteral("sdc1"));
        // Ten mounts go in and six come out: /proc, /sys, /run and the squashfs loop mount are
        // left out. /run and /mnt/ram are both tmpfs, so the type alone does not decide. The
        // unmounted sr1 makes the seventh drive.
        fixture.setMounts(
            "22 1 0:21 / /proc rw - proc proc rw\n"
            "23 1 0:22 / /sys rw - sysfs sysfs rw\n"
            "29 1 0:26 / /run rw - tmpfs tmpfs rw\n" +
            DriveFixture::mountLine(30, QStringLiteral("/"), "ext4", "/dev/vda") +
            DriveFixture::mountLine(31, QStringLiteral("/media/usb"), "vfat", "/dev/sdb1") +
            DriveFixture::mountLine(32, QStringLiteral("/media/cd"), "iso9660", "/dev/sr0") +
            DriveFixture::mountLine(33, QStringLiteral("/mnt/win"), "ntfs3", "/dev/sdc1") +
            DriveFixture::mountLine(34, QStringLiteral("/mnt/share"), "nfs4", "server:/export") +
            DriveFixture::mountLine(35, QStringLiteral("/mnt/ram"), "tmpfs", "tmpfs") +
            DriveFixture::mountLine(36, QStringLiteral("/snap/core/1"), "squashfs", "/dev/loop0"));

        QList<Volumes::Volume> volumes = Volumes::listVolumes(fixture.roots());
        // The reference must not be const, because probe fills in the volume in place.
        for (Volumes::Volume &volume : volumes)
            Volumes::probe(volume, fixture.roots());

        // One row per drive, in the order listVolumes must return. For example, sr0 is mounted
        // after sdb1 (32 against 31) but still gets D, while sdb1 waits until F.
        struct Expected
        {
            QChar letter;
            DriveType type;
            QString mountRoot;
            QString label;
            QString serial;
            SerialRule rule;
        };
        // The system disk takes C, the optical drives come next, then the
        // rest in mount order.
        const QList<Expected> expected = {
            {'C', DriveType::Fixed, "/", "extdisk", "0A1B2C3D", SerialRule::UuidPrefix},
            {'D', DriveType::CdRom, "/media/cd", "MYDISC", "98923234", SerialRule::IsoDescriptor},
            {'E', DriveType::CdRom, "", "", "", SerialRule::None},
            {'F', DriveType::Removable, "/media/usb", "FATDISK", "1234ABCD", SerialRule::FatSerial},
            {'G', DriveType::Fixed, "/mnt/win", "DATA", "55667788", SerialRule::NtfsLowDigits},
            {'H', DriveType::Remote, "/mnt/share", "", "", SerialRule::None},
            {'I', DriveType::RamDisk, "/mnt/ram", "", "", SerialRule::None},
        };
        // A failed QCOMPARE leaves the function, so the at(i) calls below cannot run past a
        // shorter list.
        QCOMPARE(volumes.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const Volumes::Volume &v = volumes.at(i);
            const Expected &e = expected.at(i);
            // The letter is the failure message, since a bare comparison of enums would not tell
            // which drive was wrong.
            const QByteArray row = QByteArray(1, e.letter.toLatin1());
            QVERIFY2(v.letter == e.letter, row);
            QVERIFY2(v.type == e.type, row);
            QCOMPARE(v.mountRoot, e.mountRoot);
            QCOMPARE(v.label, e.label);
            QCOMPARE(v.serial, e.serial);
            QVERIFY2(v.serialRule == e.rule, row);
        }
        QCOMPARE(volumes.at(1).device, QStringLiteral("/dev/sr0"));
        QCOMPARE(volumes.at(2).device, QStringLiteral("/dev/sr1"));
        // sr1 has a block device entry but no file under dev, so it is listed yet not readable.
        QVERIFY(!volumes.at(2).readable);
        QCOMPARE(volumes.at(5).remoteName, QStringLiteral("server:/export"));
    }

    // A device this user cannot read (or that is gone) is known by udev's links.
    void unreadableDeviceFromLinks()
    {
        // No image is written for any device here, so probe has only the links to go by.
        DriveFixture fixture;
        fixture.addBlockDevice(QStringLiteral("sr0"));
        fixture.addBlockDevice(QStringLiteral("sdd1"));
        fixture.diskLink(QStringLiteral("by-uuid"), QStringLiteral("2001-03-05-14-07-09-00"),
                         QStringLiteral("sr0"));
        // udev writes a space in a link name as \x20; the label must come back decoded, as MY
        // DISC.
        fixture.diskLink(QStringLiteral("by-label"), QStringLiteral("MY\\x20DISC"),
                         QStringLiteral("sr0"));
        fixture.diskLink(QStringLiteral("by-uuid"),
                         QStringLiteral("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"),
                         QStringLiteral("vda"));
        fixture.setMounts(
            DriveFixture::mountLine(30, QStringLiteral("/"), "ext4", "/dev/vda") +
            DriveFixture::mountLine(31, QStringLiteral("/media/cd"), "iso9660", "/dev/sr0") +
            DriveFixture::mountLine(32, QStringLiteral("/data"), "ext4", "/dev/sdd1"));
        QList<Volumes::Volume> volumes = Volumes::listVolumes(fixture.roots());
        QCOMPARE(volumes.size(), 3);
        for (Volumes::Volume &volume : volumes)
            Volumes::probe(volume, fixture.roots());

        QCOMPARE(volumes.at(0).serial, QStringLiteral("0A1B2C3D"));
        QCOMPARE(volumes.at(1).label, QStringLiteral("MY DISC"));
        // The same UUID and serial stand in the "ISO unreadable" row of serialRules_data; change
        // both together.
        QCOMPARE(volumes.at(1).serial, QStringLiteral("4321621A"));
        QVERIFY(volumes.at(1).serialRule == SerialRule::IsoUuidHash);
        // Neither readable nor linked: no serial at all, not "00000000".
        QCOMPARE(volumes.at(2).mountRoot, QStringLiteral("/data"));
        QVERIFY(!volumes.at(2).readable);
        // QString equality treats null and empty alike, so either passes.
        QCOMPARE(volumes.at(2).serial, QString());
    }

    void lettersStayWithTheirDrives()
    {
        DriveFixture fixture;
        fixture.setMounts(
            DriveFixture::mountLine(30, QStringLiteral("/"), "ext4", "/dev/vda") +
            DriveFixture::mountLine(31, QStringLiteral("/data"), "ext4", "/dev/vdb") +
            DriveFixture::mountLine(32, QStringLiteral("/backup"), "ext4", "/dev/vdc"));
        // Captures the fixture by reference and lists anew on each call, so it sees the latest
        // setMounts. No probe is needed, as letter and mount root come from listVolumes.
        auto letters = [&fixture] {
            QStringList list;
            for (const Volumes::Volume &volume : Volumes::listVolumes(fixture.roots()))
                list << QString(volume.letter) + QLatin1Char('=') + volume.mountRoot;
            return list;
        };
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(letters(), (QStringList{"C=/", "D=/data", "E=/backup"}));

        // /data goes, a new disk comes before /backup in the table: the
        // others keep their letters and the new one takes a free one.
        fixture.setMounts(
            DriveFixture::mountLine(30, QStringLiteral("/"), "ext4", "/dev/vda") +
            DriveFixture::mountLine(33, QStringLiteral("/new"), "ext4", "/dev/vdd") +
            DriveFixture::mountLine(32, QStringLiteral("/backup"), "ext4", "/dev/vdc"));
        // D is free at this point, yet /new gets F, so a letter once given is held for its drive
        // while unused ones remain. The list is in letter order: /backup comes before /new, unlike
        // in the table.
        QCOMPARE(letters(), (QStringList{"C=/", "E=/backup", "F=/new"}));

        // /data comes back to its letter.
        fixture.setMounts(
            DriveFixture::mountLine(30, QStringLiteral("/"), "ext4", "/dev/vda") +
            DriveFixture::mountLine(31, QStringLiteral("/data"), "ext4", "/dev/vdb") +
            DriveFixture::mountLine(32, QStringLiteral("/backup"), "ext4", "/dev/vdc"));
        QCOMPARE(letters(), (QStringList{"C=/", "D=/data", "E=/backup"}));
    }

    void atMostTwentySixDrivesAndLettersReused()
    {
        DriveFixture fixture;
        // Gives count mounts numbered from first. All share the source name tmpfs, so the mount
        // folder is what tells these drives apart.
        auto table = [](int first, int count) {
            QByteArray lines;
            for (int i = first; i < first + count; ++i)
                lines += DriveFixture::mountLine(100 + i, QStringLiteral("/mnt/ram%1").arg(i),
                                                 "tmpfs", "tmpfs");
            return lines;
        };
        fixture.setMounts(table(0, 30));
        QList<Volumes::Volume> volumes = Volumes::listVolumes(fixture.roots());
        QCOMPARE(volumes.size(), 26);
        QSet<QChar> letters;
        for (const Volumes::Volume &volume : volumes)
            letters.insert(volume.letter);
        // A set drops duplicates, so equal sizes prove that no two drives share a letter.
        QCOMPARE(letters.size(), 26);

        // Every letter has been given: new drives take those of drives gone.
        fixture.setMounts(table(0, 20) + table(40, 3));
        volumes = Volumes::listVolumes(fixture.roots());
        // Drives 0 to 19 stay and 40 to 42 are new, 23 in all. At least six of the 26 letters came
        // free, enough for the three new drives.
        QCOMPARE(volumes.size(), 23);
        // Without this, letters from the first listing would be counted again.
        letters.clear();
        for (const Volumes::Volume &volume : volumes)
            letters.insert(volume.letter);
        QCOMPARE(letters.size(), 23);
    }

    // The later mount hides the earlier one at the same folder, so readMounts must return one
    // entry, with the device of the second line.
    void overMountedFolderShowsTheLastMount()
    {
        DriveFixture fixture;
        fixture.setMounts(
            DriveFixture::mountLine(30, QStringLiteral("/mnt/x"), "ext4", "/dev/vdb") +
            DriveFixture::mountLine(31, QStringLiteral("/mnt/x"), "vfat", "/dev/vdc"));
        const QList<Volumes::Mount> mounts = Volumes::readMounts(fixture.roots());
        QCOMPARE(mounts.size(), 1);
        QCOMPARE(mounts.at(0).device, QStringLiteral("/dev/vdc"));
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included after the class, or the
// test does not link.
QUIB_TEST_MAIN(TestVolumes)
#include "tst_volumes.moc"
