/*
 * Feeds small made-up /proc and /sys trees to the system information code and compares the entries
 * and texts it produces. ProcFixture writes the files, and its root() and sysRoot() are passed to
 * the SystemInfoSampler or to the listing functions in place of the real folders. For drives, the
 * tests set a space reader first, then call initDriveLabels() to build the rows, and tick() fills
 * in the values. Two tests near the end of their groups use the real system instead: one asks for
 * the space of a real folder, the other looks up the test's own process.
 */
#include "platform/procinfo.h"
#include "platform/systemdrives.h"
#include "platform/systeminfo.h"
#include "quibtest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>

#include <atomic>
#include <unistd.h>

using namespace ProcInfo;
using SysInfoText::padLeft16;
using SysInfoText::padRight36;

// A small /proc (and /sys) tree in a temporary folder.
class ProcFixture
{
public:
    ProcFixture() { QVERIFY(m_dir.isValid()); }
    // Code under test gets root() and sysRoot(), while the writing methods take paths relative to
    // the folder above both, so those begin with "proc/" or "sys/".
    QString root() const { return m_dir.path() + QStringLiteral("/proc"); }
    QString sysRoot() const { return m_dir.path() + QStringLiteral("/sys"); }
    QString path(const QString &relative) const
    {
        return m_dir.path() + QLatin1Char('/') + relative;
    }

    // Creates missing parent folders and replaces an existing file, so a test can write proc/stat
    // again between two ticks. A failed check marks the test as failed but returns from this
    // method alone.
    void write(const QString &relative, const QByteArray &content)
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        QVERIFY2(out.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file));
        out.write(content);
    }

    // Takes the target first and the place of the link second. The target need not exist, which
    // the tests use to make files that cannot be opened.
    void link(const QString &target, const QString &relative)
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QVERIFY(QFile::link(target, file));
    }

    // Filled by position, so {200, "prog", 1} sets pid, comm and ppid and leaves the defaults for
    // the rest. Moving a field would silently shift the values in the calls that use this form.
    struct Stat
    {
        qint64 pid = 0;
        QByteArray comm;
        qint64 ppid = 1;
        quint64 flags = 4194560;
        qint64 priority = 20;
        qint64 nice = 0;
        int threads = 1;
        quint64 startBrk = 0;
    };

    static QByteArray statLine(const Stat &s)
    {
        // A stat line has 52 fields, which the kernel's manual counts from 1, so field 18, the
        // priority, sits at index 17 here. Fields that are not set stay "0".
        QList<QByteArray> fields(52, "0");
        fields[0] = QByteArray::number(s.pid);
        // The name is not escaped, just as in the real file. A name like "weird) (name" gives
        // "(weird) (name)", so its end can be found only at the last closing parenthesis.
        fields[1] = '(' + s.comm + ')';
        fields[2] = "S";
        fields[3] = QByteArray::number(s.ppid);
        fields[8] = QByteArray::number(s.flags);
        fields[17] = QByteArray::number(s.priority);
        fields[18] = QByteArray::number(s.nice);
        fields[19] = QByteArray::number(s.threads);
        fields[46] = QByteArray::number(s.startBrk);
        return fields.join(' ') + '\n';
    }

    // The kernel ends an argument with a NUL byte. A QByteArray made from a plain literal stops at
    // the first NUL, so a command line with several arguments must be passed with its length to
    // arrive whole.
    void addProcess(const Stat &s, const QByteArray &cmdline)
    {
        const QString folder = QStringLiteral("proc/") + QString::number(s.pid);
        write(folder + QStringLiteral("/stat"), statLine(s));
        write(folder + QStringLiteral("/cmdline"), cmdline);
    }

    // Here s.pid is the thread's id and pid the process it belongs to; the main thread has the
    // same number for both.
    void addThread(qint64 pid, const Stat &s)
    {
        write(QStringLiteral("proc/%1/task/%2/stat").arg(pid).arg(s.pid), statLine(s));
    }

    // Writes running totals, as the kernel does, so a load comes from the difference between two
    // calls. With a step of 0 all processors stand at 0 busy and 1000 idle jiffies.
    void writeCpus(int count, int busyStep)
    {
        // The line for all processors together comes first and must not be taken for a processor
        // of its own.
        QByteArray text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
        for (int i = 0; i < count; ++i) {
            const int busy = busyStep * i;
            // With a step of 10, processor 3 gets 30 busy and 100 - 30 + 1000 = 1070 idle. Against
            // 0 and 1000 before, that is 30 busy and 70 idle jiffies, or 30 %.
            text += "cpu" + QByteArray::number(i) + ' ' + QByteArray::number(busy) + " 0 0 " +
                    QByteArray::number(100 * qint64(busyStep != 0) - busy + 1000) +
                    " 0 0 0 0 0 0\n";
        }
        write(QStringLiteral("proc/stat"), text);
    }

private:
    // Deletes the tree when the fixture goes, so the fixture has to outlive whatever still reads
    // from it.
    QTemporaryDir m_dir;
};

namespace {

// The separator ends a line rather than standing between two, so "a\n\rb\n\r" splits into "a", "b"
// and an empty piece, which is dropped. Blank lines in the middle are kept.
QStringList summaryLines(const QString &summary)
{
    QStringList lines = summary.split(QStringLiteral("\n\r"));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// MemAvailable is a quarter of MemTotal, 2048 of 8192 Mb. MemFree is 1024 Mb, and with buffers and
// cache about 1522 Mb, so a result built from the wrong lines shows up.
const QByteArray MemInfo = "MemTotal:        8388608 kB\n"
                           "MemFree:         1048576 kB\n"
                           "MemAvailable:    2097152 kB\n"
                           "Buffers:           10000 kB\n"
                           "Cached:           500000 kB\n"
                           "SwapTotal:       1048576 kB\n"
                           "SwapFree:         524288 kB\n";

// Stands in for a real query of the file system: 512 Mb available of 1024 Mb, in bytes and in that
// order, whatever the path. It makes the drive texts the same on any machine.
std::optional<SystemDrives::Space> halfFree(const QString &)
{
    return SystemDrives::Space{qint64(512) << 20, qint64(1024) << 20};
}

} // namespace

class TestSysInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void padding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("right36");
        QTest::addColumn<QString>("left16");
        // 2 characters and 34 blanks make 36; 14 blanks and 2 characters make 16.
        QTest::newRow("short") << QStringLiteral("ab") << QStringLiteral("ab") + QString(34, u' ')
                               << QString(14, u' ') + QStringLiteral("ab");
        // The text has 24 characters but 26 bytes in UTF-8, so padding by bytes would add 10
        // blanks where 12 are due. It is already longer than 16 and stays as it is on the
        // left-padded side.
        QTest::newRow("accented counts characters")
            << QStringLiteral("Szabad virtuális mérete:")
            << QStringLiteral("Szabad virtuális mérete:") + QString(12, u' ')
            << QStringLiteral("Szabad virtuális mérete:");
        // Longer than both widths, to show that padding never cuts a text.
        const QString long40(40, u'x');
        QTest::newRow("longer stays whole") << long40 << long40 << long40;
    }

    void padding()
    {
        QFETCH(QString, text);
        QFETCH(QString, right36);
        QFETCH(QString, left16);
        QCOMPARE(padRight36(text), right36);
        QCOMPARE(padLeft16(text), left16);
    }

    void valueTexts()
    {
        using namespace SysInfoText;
        // One byte short of 3 Mb gives 2: sizes are cut down, not rounded.
        QCOMPARE(megabytesText((qint64(1) << 20) * 3 - 1), QStringLiteral("2 Mb"));
        QCOMPARE(percentText(7), QStringLiteral("7 %"));
        // 2047 of 3000 is 68.2 percent.
        QCOMPARE(freeSpaceText(SystemDrives::Space{qint64(2047) << 20, qint64(3000) << 20}),
                 QStringLiteral("2047 Mb = 68 %"));
        QCOMPARE(freeSpaceText(std::nullopt), QStringLiteral("-"));
        // A total of 0 has no percentage, so it gets the same dash as a missing answer and nothing
        // is divided by it.
        QCOMPARE(freeSpaceText(SystemDrives::Space{0, 0}), QStringLiteral("-"));
        QCOMPARE(hex8(0xab), QStringLiteral("000000AB"));
        // Eight is the least number of digits, not the most: a 64-bit address keeps all its 12.
        QCOMPARE(hex8(0x55d0c0000000ull), QStringLiteral("55D0C0000000"));
    }

    void eightProcessorsShowFourRows()
    {
        ProcFixture fixture;
        fixture.write(QStringLiteral("proc/meminfo"), MemInfo);
        fixture.writeCpus(8, 0);
        SystemInfoSampler sampler(fixture.root(), fixture.sysRoot());
        SystemInfoSampler::Tick tick = sampler.tick();
        // A load needs two samples, so the first tick has nothing to compare with and shows 0 %.
        QCOMPARE(tick.processorTexts, QStringList(4, QStringLiteral("0 %")));

        // Processor i was busy 10 * i of 100 jiffies since the first tick.
        fixture.writeCpus(8, 10);
        tick = sampler.tick();
        QCOMPARE(tick.processorTexts,
                 (QStringList{QStringLiteral("0 %"), QStringLiteral("10 %"), QStringLiteral("20 %"),
                              QStringLiteral("30 %")}));
        // The limit of four applies to the rows shown; the load itself still covers all eight
        // processors.
        QCOMPARE(sampler.cpuLoad().processorCount(), 8);
    }

    void twoProcessorsShowTwoRows()
    {
        ProcFixture fixture;
        fixture.writeCpus(2, 0);
        SystemInfoSampler sampler(fixture.root(), fixture.sysRoot());
        // With fewer than four processors there are no filler rows. No meminfo is written here,
        // and the processor rows come all the same.
        QCOMPARE(sampler.tick().processorTexts.size(), 2);
    }

    // The seven texts are the available share, then total and free for physical memory, swap and
    // both together. In the old kernel row 102400 + 51200 + 51200 kB give 200 Mb, and 19.5 percent
    // of the total shows as 20 %. Its total is 1 kB short of 1024 Mb and shows 1023, and the
    // absent swap lines count as 0.
    void memoryRows_data()
    {
        QTest::addColumn<QByteArray>("meminfo");
        QTest::addColumn<QStringList>("texts");
        // Virtual memory is physical memory plus swap: 8192 + 1024 = 9216 Mb in total and 2048 +
        // 512 = 2560 Mb free.
        QTest::newRow("available memory")
            << MemInfo
            << QStringList{"25 %", "8192 Mb", "2048 Mb", "1024 Mb", "512 Mb", "9216 Mb", "2560 Mb"};
        // Kernels without MemAvailable: free memory plus caches.
        QTest::newRow("old kernel")
            << QByteArray("MemTotal: 1048575 kB\nMemFree: 102400 kB\n"
                          "Buffers: 51200 kB\nCached: 51200 kB\n")
            << QStringList{"20 %", "1023 Mb", "200 Mb", "0 Mb", "0 Mb", "1023 Mb", "200 Mb"};
        // When nothing can be parsed the rows show dashes, so that a failed read does not look
        // like a machine without memory.
        QTest::newRow("unreadable")
            << QByteArray("garbage\n") << QStringList(7, QStringLiteral("-"));
    }

    void memoryRows()
    {
        QFETCH(QByteArray, meminfo);
        QFETCH(QStringList, texts);
        ProcFixture fixture;
        fixture.write(QStringLiteral("proc/meminfo"), meminfo);
        SystemInfoSampler sampler(fixture.root(), fixture.sysRoot());
        QCOMPARE(sampler.tick().memoryTexts, texts);
    }

    void summaryLayout()
    {
        ProcFixture fixture;
        fixture.write(QStringLiteral("proc/meminfo"), MemInfo);
        fixture.writeCpus(1, 0);
        fixture.addProcess({1, "init"}, "/sbin/init\0");
        fixture.addProcess({42, "bash"}, "bash\0");
        // Of these three mounts /proc is not a drive, which leaves two rows. The file also creates
        // a folder proc/self, which must not be counted as a process below.
        fixture.write(QStringLiteral("proc/self/mountinfo"),
                      "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                      "22 28 0:21 / /proc rw - proc proc rw\n"
                      "50 28 0:45 / /mnt/a/very/long/network/share/name nfs4 - nfs4 "
                      "srv:/export rw\n");
        SystemInfoSampler sampler(fixture.root(), fixture.sysRoot());
        // Set before the first tick, because that tick already reads the drive space.
        sampler.setSpaceReader(std::make_unique<SystemDrives::SpaceReader>(1000, halfFree));
        sampler.initDriveLabels();
        QCOMPARE(sampler.driveRows().size(), 2);

        const SystemInfoSampler::Tick tick = sampler.tick();
        QCOMPARE(tick.processCount, 2);
        QVERIFY(tick.drivesRefreshed);
        const QString summary = sampler.systemSummary();
        QVERIFY(summary.endsWith(QStringLiteral("\n\r")));
        const QStringList lines = summaryLines(summary);
        // Both counts must agree with the number of lines: a separator is "\n\r" in this order,
        // and no line feed stands alone.
        QCOMPARE(summary.count(QStringLiteral("\n\r")), lines.size());
        QCOMPARE(summary.count(QLatin1Char('\n')), lines.size());
        // A caption is padded to 36 characters and its value to 16. Blank lines set off the memory
        // rows, the process count and the drives.
        const QStringList expected = {
            QStringLiteral("Felhasználható memória:             ") +
                QStringLiteral("            25 %"),
            QStringLiteral("Fizikai memória mérete:             ") +
                QStringLiteral("         8192 Mb"),
            QStringLiteral("Szabad fizikai memória:             ") +
                QStringLiteral("         2048 Mb"),
            QStringLiteral("Page File mérete:                   ") +
                QStringLiteral("         1024 Mb"),
            QStringLiteral("Szabad Page File mérete:            ") +
                QStringLiteral("          512 Mb"),
            QStringLiteral("Virtuális memória:                  ") +
                QStringLiteral("         9216 Mb"),
            QStringLiteral("Szabad virtuális mérete:            ") +
                QStringLiteral("         2560 Mb"),
            QString(),
            QStringLiteral("Futó processzek száma:              ") +
                QStringLiteral("               2"),
            QString(),
            QStringLiteral("/: Merevlemez szabad                ") +
                QStringLiteral("   512 Mb = 50 %"),
            // A caption longer than 36 characters stays whole.
            QStringLiteral("/mnt/a/very/long/network/share/name: Hálózati meghajtó szabad") +
                QStringLiteral("   512 Mb = 50 %"),
        };
        QCOMPARE(lines, expected);
        // Covers the memory and process lines, which must be 36 + 16 = 52 characters wide. It
        // stops before the drives, since a long mount path may exceed that.
        for (int i = 0; i < 10; ++i) {
            if (!lines.at(i).isEmpty())
                QCOMPARE(lines.at(i).size(), 52);
        }
    }

    void drivesRefreshFirstAndEveryTenthTick()
    {
        ProcFixture fixture;
        fixture.write(QStringLiteral("proc/meminfo"), MemInfo);
        fixture.write(QStringLiteral("proc/self/mountinfo"),
                      "28 1 254:0 / / rw - ext4 /dev/vda rw\n");
        // Atomic because the reader calls the function from another thread. Declared before the
        // sampler, so it is still there when the sampler and its reader are destroyed.
        std::atomic<int> reads = 0;
        SystemInfoSampler sampler(fixture.root(), fixture.sysRoot());
        sampler.setSpaceReader(
            std::make_unique<SystemDrives::SpaceReader>(1000, [&reads](const QString &path) {
                ++reads;
                return halfFree(path);
            }));
        sampler.initDriveLabels();

        QList<int> refreshed;
        for (int i = 1; i <= 21; ++i) {
            const bool withDrives = sampler.tick().drivesRefreshed;
            // Between refreshes the summary leaves the drive lines out altogether instead of
            // repeating old values.
            QCOMPARE(sampler.systemSummary().contains(QStringLiteral("Merevlemez")), withDrives);
            if (withDrives)
                refreshed.append(i);
        }
        QCOMPARE(refreshed, (QList<int>{1, 11, 21}));
        // There is one drive, so three refreshes make three reads; the ticks between them do not
        // touch the file system.
        QCOMPARE(reads.load(), 3);

        // The tray resets the counter so its summary always has fresh drive lines.
        sampler.setTickCounter(0);
        // This is the 22nd tick. Without the reset the next refresh would come at the 31st.
        QVERIFY(sampler.tick().drivesRefreshed);
        QCOMPARE(sampler.driveRows().at(0).value, QStringLiteral("512 Mb = 50 %"));
    }

    void drivesFromMountTable()
    {
        ProcFixture fixture;
        // A line may have any number of optional fields such as shared:1 before the lone dash, so
        // the type and the device have to be found after the dash. The table mixes real drives
        // with kernel file systems, a bind mount of a folder, removable and read-only media, and a
        // path whose blank is written as \040.
        fixture.write(QStringLiteral("proc/self/mountinfo"),
                      "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
                      "23 28 0:22 / /sys rw,relatime - sysfs sysfs rw\n"
                      "24 28 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw\n"
                      "26 24 0:24 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
                      "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
                      "29 28 0:26 / /run rw - tmpfs tmpfs rw\n"
                      "30 29 0:27 / /run/user/1000 rw - tmpfs tmpfs rw\n"
                      "33 23 0:30 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"
                      "40 28 254:0 /srv /srv/bind rw - ext4 /dev/vda rw\n"
                      "41 28 0:40 / /mnt/ram rw - tmpfs tmpfs rw\n"
                      "42 28 0:41 / /mnt/share rw master:5 - nfs4 server:/export rw\n"
                      "43 28 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n"
                      "44 28 11:0 / /cdrom ro - iso9660 /dev/sr0 ro\n"
                      "45 28 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
                      "46 28 254:16 / /mnt/with\\040space rw - ext4 /dev/vdb rw\n"
                      "47 28 0:50 / /home/me/remote rw - fuse.sshfs me@host: rw\n"
                      "48 28 0:51 / /tmp rw - tmpfs tmpfs rw\n"
                      "49 28 0:52 / /proc/sys/fs/binfmt_misc rw - binfmt_misc binfmt_misc rw\n"
                      "50 28 0:53 / /net rw - autofs systemd-1 rw\n"
                      "51 28 8:1 / /boot rw - ext4 /dev/sda1 rw\n");
        // sdb is removable, sda is not; partitions sit inside their disk's folder.
        fixture.write(QStringLiteral("sys/devices/sdb/removable"), "1\n");
        fixture.write(QStringLiteral("sys/devices/sdb/sdb1/partition"), "1\n");
        fixture.write(QStringLiteral("sys/devices/sda/removable"), "0\n");
        fixture.write(QStringLiteral("sys/devices/sda/sda1/partition"), "1\n");
        // As in the real /sys, the class entry is a link into the disk's folder. The partition has
        // no removable file of its own, so the flag must be looked up one folder above the link's
        // target.
        fixture.link(fixture.path(QStringLiteral("sys/devices/sdb/sdb1")),
                     QStringLiteral("sys/class/block/sdb1"));
        fixture.link(fixture.path(QStringLiteral("sys/devices/sda/sda1")),
                     QStringLiteral("sys/class/block/sda1"));

        const QList<SystemDrives::Drive> drives =
            SystemDrives::listDrives(fixture.root(), fixture.sysRoot());
        QStringList roots;
        QList<SystemDrives::DriveKind> kinds;
        for (const auto &drive : drives) {
            roots.append(drive.mountRoot);
            kinds.append(drive.kind);
        }
        // Drives keep the order of the mount table. /media/usb is left out because its disk is
        // removable, while /boot on the fixed disk stays. /mnt/ram and /tmp are listed, but the
        // tmpfs mounts under /dev and /run are not.
        QCOMPARE(roots, (QStringList{"/", "/mnt/ram", "/mnt/share", "/mnt/with space",
                                     "/home/me/remote", "/tmp", "/boot"}));
        using K = SystemDrives::DriveKind;
        // Runs parallel to the roots above: tmpfs counts as a RAM disk, nfs4 and fuse.sshfs as
        // remote, ext4 as fixed.
        QCOMPARE(kinds, (QList<K>{K::Fixed, K::RamDisk, K::Remote, K::Fixed, K::Remote, K::RamDisk,
                                  K::Fixed}));
        QCOMPARE(drives.at(2).device, QStringLiteral("server:/export"));

        SystemInfoSampler sampler(fixture.root(), fixture.sysRoot());
        sampler.initDriveLabels();
        // A caption is the mount path, a colon, the word for the kind of drive and "szabad". No
        // tick has run, so the values are not looked at.
        QCOMPARE(sampler.driveRows().at(0).caption, QStringLiteral("/: Merevlemez szabad"));
        QCOMPARE(sampler.driveRows().at(1).caption,
                 QStringLiteral("/mnt/ram: RAM meghajtó szabad"));
        QCOMPARE(sampler.driveRows().at(2).caption,
                 QStringLiteral("/mnt/share: Hálózati meghajtó szabad"));
    }

    void bindMountOfFileDoesNotHideTheFileSystem()
    {
        ProcFixture fixture;
        // A container: the host disk shows first through a bind-mounted file.
        fixture.write(QStringLiteral("proc/self/mountinfo"),
                      "60 58 0:60 / / rw - overlay overlay rw\n"
                      "61 60 254:1 /var/lib/docker/containers/abc/hosts /etc/hosts rw - ext4 "
                      "/dev/vda1 rw\n"
                      "62 60 254:1 / /data rw - ext4 /dev/vda1 rw\n");
        // The line for /etc/hosts names device 254:1 before /data does. A listing that kept
        // whichever mount of a device comes first would lose /data, so a mounted file must neither
        // be listed nor use up its device.
        const auto drives = SystemDrives::listDrives(fixture.root(), fixture.sysRoot());
        QCOMPARE(drives.size(), 2);
        QCOMPARE(drives.at(0).mountRoot, QStringLiteral("/"));
        QCOMPARE(drives.at(1).mountRoot, QStringLiteral("/data"));
    }

    void atMostTwentySixDrives()
    {
        ProcFixture fixture;
        QByteArray table;
        // The device numbers run from 0:100 to 0:129, so none of the 30 mounts can be dropped as a
        // repeat of another.
        for (int i = 0; i < 30; ++i)
            table += QByteArray::number(100 + i) + " 1 0:" + QByteArray::number(100 + i) +
                     " / /mnt/ram" + QByteArray::number(i) + " rw - tmpfs tmpfs rw\n";
        fixture.write(QStringLiteral("proc/self/mountinfo"), table);
        SystemInfoSampler sampler(fixture.root(), fixture.sysRoot());
        sampler.initDriveLabels();
        QCOMPARE(sampler.driveRows().size(), 26);
        // The first 26 in table order are kept, numbers 0 to 25, and the rest are cut off.
        QCOMPARE(sampler.driveRows().constLast().drive.mountRoot, QStringLiteral("/mnt/ram25"));
    }

    void hungMountDoesNotBlock()
    {
        // The semaphore and the counter are declared before the reader, whose function refers to
        // them from another thread.
        QSemaphore release;
        std::atomic<int> hungCalls = 0;
        SystemDrives::SpaceReader reader(
            200, [&release, &hungCalls](const QString &path) -> std::optional<SystemDrives::Space> {
                if (path == QLatin1String("/hung")) {
                    ++hungCalls;
                    release.acquire(); // an unreachable server: statfs does not return
                    return halfFree(path);
                }
                if (path == QLatin1String("/gone"))
                    return std::nullopt;
                return halfFree(path);
            });
        // One path that answers, one that does not return and one that answers with nothing.
        const QStringList roots = {"/", "/hung", "/gone"};
        // Comes back although the call for /hung is still blocked. The result has one entry per
        // path in the order asked, and an empty one where no answer came.
        auto spaces = reader.read(roots);
        QCOMPARE(spaces.size(), 3);
        QCOMPARE(SysInfoText::freeSpaceText(spaces.at(0)), QStringLiteral("512 Mb = 50 %"));
        QCOMPARE(SysInfoText::freeSpaceText(spaces.at(1)), QStringLiteral("-"));
        QCOMPARE(SysInfoText::freeSpaceText(spaces.at(2)), QStringLiteral("-"));
        // /gone is not pending: having no space to report is an answer too.
        QCOMPARE(reader.pendingRoots(), QStringList{"/hung"});

        // Still hanging: not asked again, the others are.
        spaces = reader.read(roots);
        QCOMPARE(hungCalls.load(), 1);
        QVERIFY(!spaces.at(1).has_value());
        QVERIFY(spaces.at(0).has_value());

        // More permits than the one call waiting now, because the third read below asks /hung
        // again and must not block.
        release.release(100);
        // The freed call finishes on its own thread, so the path leaves the pending list a little
        // later and has to be polled for.
        QTRY_VERIFY(reader.pendingRoots().isEmpty());
        spaces = reader.read(roots);
        // Once its old call has returned, the path is asked again like any other.
        QCOMPARE(hungCalls.load(), 2);
        QVERIFY(spaces.at(1).has_value());
    }

    void realFileSystemSpace()
    {
        QTemporaryDir dir;
        const auto space = SystemDrives::fileSystemSpace(dir.path());
        QVERIFY(space.has_value());
        QVERIFY(space->total > 0);
        QVERIFY(space->available <= space->total);
        // A path that does not exist gives no value, which differs from a file system with 0 bytes
        // free.
        QVERIFY(!SystemDrives::fileSystemSpace(dir.path() + QStringLiteral("/missing")));
    }

    void processesFromFixture()
    {
        ProcFixture fixture;
        // The program file is called init but the kernel name is systemd. The path replaces the
        // name only where it continues a name that was cut, so this entry stays systemd.
        fixture.addProcess({1, "systemd", 0, 4194560, 20, 0, 1, 0}, "/sbin/init\0splash\0");
        // The kernel cuts names to 15 characters; the program path has the rest.
        fixture.addProcess({200, "averyveryverylo", 1, 0x400000, 20, 0, 3, 0x55d0c1000000},
                           QByteArray("/opt/bin/averyveryverylongname\0-x\0", 34));
        // A process that rewrote its arguments keeps its kernel name.
        fixture.addProcess({300, "postgres", 200, 0x40, 30, 10, 1, 0},
                           QByteArray("postgres: writer\0", 17));
        // A kernel thread has no command line.
        fixture.addProcess({2, "kthreadd", 0, 0x208040, 20, 0, 1, 0}, "");
        // Blanks and parentheses inside the name.
        fixture.addProcess({400, "weird) (name", 1, 0, -51, 0, 2, 0}, "");
        // Vanished between the listing and the read.
        QDir().mkpath(fixture.path(QStringLiteral("proc/500")));
        // A file and folders without a number for a name, which the listing has to pass over.
        fixture.write(QStringLiteral("proc/meminfo"), MemInfo);
        QDir().mkpath(fixture.path(QStringLiteral("proc/self")));
        QDir().mkpath(fixture.path(QStringLiteral("proc/sys")));

        const QList<ProcessEntry> processes = listProcesses(fixture.root());
        QStringList names;
        for (const ProcessEntry &p : processes)
            names.append(p.exeFile);
        // Sorted by pid as a number: 2 was added after 300 and still comes second.
        QCOMPARE(names, (QStringList{"systemd", "kthreadd", "averyveryverylongname", "postgres",
                                     "weird) (name"}));
        // Counting looks at the numbered folders alone and includes 500, while the list needs a
        // readable stat file and has five entries.
        QCOMPARE(countProcesses(fixture.root()), 6);

        const ProcessEntry &long_ = processes.at(2);
        QCOMPARE(long_.pid, 200);
        QCOMPARE(long_.parentPid, 1);
        QCOMPARE(long_.threadCount, 3);
        // The NUL between two arguments becomes a blank and the one at the end is dropped.
        QCOMPARE(long_.commandLine, QStringLiteral("/opt/bin/averyveryverylongname -x"));
        // Ids, the heap start, the priority and the flags are in hexadecimal, the thread count in
        // decimal: pid 200 is C8 and priority 20 is 14.
        QCOMPARE(SysInfoText::processColumns(long_),
                 (QStringList{"0", "000000C8", "55D0C1000000", "00000000", "3", "00000001",
                              "00000014", "00400000"}));
        QCOMPARE(processes.at(3).nice, 10);
        // These fields come after the name "weird) (name". Splitting at the first closing
        // parenthesis or at blanks would shift them, and both numbers would be wrong.
        QCOMPARE(processes.at(4).parentPid, 1);
        QCOMPARE(processes.at(4).threadCount, 2);
        // A real-time priority is negative and shows its 32-bit pattern.
        QCOMPARE(SysInfoText::processColumns(processes.at(4)).at(6), QStringLiteral("FFFFFFCD"));
    }

    void modulesFromFixture()
    {
        ProcFixture fixture;
        fixture.addProcess({200, "prog", 1}, "/opt/bin/prog\0");
        // A file is mapped in several pieces, which have to be joined into one module. Lines
        // without a path and those in brackets, such as [heap], belong to no file and are skipped.
        fixture.write(QStringLiteral("proc/200/maps"),
                      "55d0c0000000-55d0c0001000 r--p 00000000 08:01 1234       /opt/bin/prog\n"
                      "55d0c0001000-55d0c0005000 r-xp 00001000 08:01 1234       /opt/bin/prog\n"
                      "55d0c1000000-55d0c1021000 rw-p 00000000 00:00 0          [heap]\n"
                      "7f0000000000-7f0000020000 r--p 00000000 08:01 5678       "
                      "/usr/lib/x86_64-linux-gnu/libc.so.6\n"
                      "7f0000020000-7f0000100000 r-xp 00020000 08:01 5678       "
                      "/usr/lib/x86_64-linux-gnu/libc.so.6\n"
                      "7f0000200000-7f0000201000 rw-s 00000000 08:01 999        /tmp/my data.bin\n"
                      "7f0000300000-7f0000301000 rw-p 00000000 00:00 0 \n"
                      "7f0000400000-7f0000401000 r--p 00000000 08:01 4321       /opt/Video.DRV\n"
                      "7f0000500000-7f0000501000 r--p 00000000 08:01 4322       /opt/old.dll "
                      "(deleted)\n"
                      "7ffc00000000-7ffc00021000 rw-p 00000000 00:00 0          [stack]\n"
                      "7ffc00100000-7ffc00102000 r-xp 00000000 00:00 0          [vdso]\n");
        // Tells which of the mapped files is the program. The target does not exist on the test
        // machine; the text of the link is enough.
        fixture.link(QStringLiteral("/opt/bin/prog"), QStringLiteral("proc/200/exe"));

        const QList<ModuleEntry> modules = listModules(200, fixture.root());
        QStringList names;
        QList<int> images;
        for (const ModuleEntry &m : modules) {
            names.append(m.name);
            images.append(SysInfoText::moduleImageIndex(m));
        }
        // The path runs to the end of the line, so blanks inside it and the mark "(deleted)"
        // remain part of the name.
        QCOMPARE(names, (QStringList{"prog", "libc.so.6", "my data.bin", "Video.DRV",
                                     "old.dll (deleted)"}));
        // The index is 0 for the program, 1 for .DRV, 2 for shared libraries and -1 for other
        // files. Capitals do not matter, nor does what follows the extension, as in libc.so.6 or
        // old.dll (deleted).
        QCOMPARE(images, (QList<int>{0, 2, -1, 1, 2}));
        QVERIFY(modules.at(0).isExecutable);
        // libc has executable pages as well, so the flag must come from the exe link and not from
        // the r-xp permission.
        QVERIFY(!modules.at(1).isExecutable);
        QCOMPARE(modules.at(2).path, QStringLiteral("/tmp/my data.bin"));
        // The inode 1234 shows as 4D2. The size reaches from the start of the first piece to the
        // end of the last: 55d0c0005000 - 55d0c0000000 = 0x5000, or 20480 bytes.
        QCOMPARE(SysInfoText::moduleColumns(modules.at(0)),
                 (QStringList{"/opt/bin/prog", "000004D2", "000000C8", "2", "2", "55D0C0000000",
                              "20480"}));
        QCOMPARE(modules.at(1).size, quint64(0x100000));
    }

    void threadsFromFixture()
    {
        ProcFixture fixture;
        fixture.addProcess({200, "prog", 1, 0, 20, 0, 3}, "prog\0");
        // Added in the order 200, 205, 201, so that the sorting by thread id checked below has
        // something to do.
        fixture.addThread(200, {200, "prog", 1, 4194368, 20, 0, 3});
        fixture.addThread(200, {205, "worker", 1, 4194368, 39, 19, 3});
        fixture.addThread(200, {201, "gmain", 1, 1077936192, 20, 0, 3});
        const QList<ThreadEntry> threads = listThreads(200, fixture.root());
        QCOMPARE(threads.size(), 3);
        QCOMPARE(threads.at(0).tid, 200);
        QCOMPARE(threads.at(1).tid, 201);
        QCOMPARE(threads.at(2).tid, 205);
        QCOMPARE(SysInfoText::threadCaption(threads.at(2)), QStringLiteral("000000CD"));
        // Unlike the process columns, priority, nice value and flags are in decimal here; the
        // owner's pid is still in hexadecimal.
        QCOMPARE(SysInfoText::threadColumns(threads.at(2)),
                 (QStringList{"0", "000000C8", "39", "19", "4194368"}));
        QCOMPARE(threads.at(1).flags, quint64(1077936192));
    }

    void unreadableProcessGivesEmptyLists()
    {
        ProcFixture fixture;
        // Another user's process: its stat may be read, its maps and
        // threads may not. Links to nowhere fail to open for any user.
        fixture.addProcess({700, "secret", 1}, "");
        fixture.link(fixture.path(QStringLiteral("nowhere/maps")), QStringLiteral("proc/700/maps"));
        fixture.link(fixture.path(QStringLiteral("nowhere/task")), QStringLiteral("proc/700/task"));
        // The process itself stays in the list, because that needs no more than its stat file.
        QCOMPARE(listProcesses(fixture.root()).size(), 1);
        QVERIFY(listModules(700, fixture.root()).isEmpty());
        QVERIFY(listThreads(700, fixture.root()).isEmpty());
        // A process that has gone.
        QVERIFY(listModules(999, fixture.root()).isEmpty());
        QVERIFY(listThreads(999, fixture.root()).isEmpty());

        // The superuser may read files whatever their permission bits say, so this part would
        // prove nothing when run as root.
        if (::geteuid() != 0) {
            fixture.addProcess({800, "locked", 1}, "");
            // The maps and the thread are written before the permissions are taken away, so an
            // empty list can come only from the refused access.
            fixture.write(QStringLiteral("proc/800/maps"), "00400000-00401000 r-xp 0 08:01 1 /x\n");
            fixture.addThread(800, {800, "locked"});
            QVERIFY(QFile::setPermissions(fixture.path(QStringLiteral("proc/800/maps")), {}));
            QVERIFY(QFile::setPermissions(fixture.path(QStringLiteral("proc/800/task")), {}));
            QVERIFY(listModules(800, fixture.root()).isEmpty());
            QVERIFY(listThreads(800, fixture.root()).isEmpty());
            // Without these rights the temporary folder could not be emptied when the fixture
            // goes.
            QFile::setPermissions(fixture.path(QStringLiteral("proc/800/task")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    void ownProcessFromRealProc()
    {
        const qint64 pid = QCoreApplication::applicationPid();
        // Without a root argument the listing reads the real /proc.
        const QList<ModuleEntry> modules = listModules(pid);
        const auto exe = std::find_if(modules.cbegin(), modules.cend(),
                                      [](const ModuleEntry &m) { return m.isExecutable; });
        // Checked first, because the next line reads through the iterator.
        QVERIFY(exe != modules.cend());
        // The kernel reports the path with links resolved, so the application's own path has to be
        // resolved before the two are compared.
        QCOMPARE(exe->path, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
        // Compares the start of the name, since a version follows ".so". It also shows that such a
        // name is still recognised as a library.
        QVERIFY(std::any_of(modules.cbegin(), modules.cend(), [](const ModuleEntry &m) {
            return m.name.startsWith(QLatin1String("libQt6Core.so")) &&
                   SysInfoText::moduleImageIndex(m) == 2;
        }));
        QVERIFY(!listThreads(pid).isEmpty());
        const QList<ProcessEntry> processes = listProcesses();
        QVERIFY(std::any_of(processes.cbegin(), processes.cend(),
                            [pid](const ProcessEntry &p) { return p.pid == pid; }));
    }
};

QUIB_TEST_MAIN(TestSysInfo)
#include "tst_sysinfo.moc"
