/*
 * Builds small real trees in temporary folders, runs DiscScanner over them and compares what it
 * collected with the expected rows. A scanner gets a root path and a drive letter; scan() then
 * fills its public lists of folders, files, skipped names and unreadable folders, which
 * folderRows() and fileRows() flatten into strings. Lists are sorted before comparing where the
 * order of siblings does not matter. Some cases depend on the rights of the process and skip
 * themselves when they cannot be set up.
 */
#include "cdcatalog/discscan.h"
#include "quibtest.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utime.h>

// The walk of a drive for its catalogue, on real folders.
namespace {

void makeFile(const QString &path, const QByteArray &content = "x")
{
    // Missing parents are created too, so "A/B/b.txt" also yields the folders A and A/B.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QuibTest::writeFile(path, content);
}

// "name | parent" for every folder record, "name | folder | size" for files.
QStringList folderRows(const DiscScanner &scanner)
{
    QStringList rows;
    for (const auto &folder : scanner.folders)
        rows << folder.name + QStringLiteral(" | ") + folder.parent;
    return rows;
}

QStringList fileRows(const DiscScanner &scanner)
{
    QStringList rows;
    for (const auto &file : scanner.files)
        rows << file.name + QStringLiteral(" | ") + file.folder + QStringLiteral(" | ") + file.size;
    return rows;
}

// Works on a copy, so a scanner's own list such as skippedNames keeps its order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Takes away this thread's power to read what its permissions do not allow
// (a test run as root has it), and gives it back at the end.
class WithoutReadOverride
{
public:
    WithoutReadOverride()
    {
        // Version 3 splits the 64 capability bits over two 32-bit structures, hence the arrays of
        // two.
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        // Only this copy is changed; m_saved must stay as read, because the destructor writes it
        // back.
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // Both capabilities have numbers below 32, so their bits are in element 0. Only the
        // effective set is cut: the permitted set still holds them, which is what lets the
        // destructor raise them again.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_active = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutReadOverride()
    {
        if (m_active)
            syscall(SYS_capset, &m_header, m_saved);
    }
    bool active() const { return m_active; }

private:
    // The zeroed pid makes both system calls act on the calling thread.
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

} // namespace

class TestDiscScan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void depthFirstUnderTheDriveLetter()
    {
        QTemporaryDir dir;
        makeFile(dir.filePath("root.txt"), "12345");
        makeFile(dir.filePath("A/a.txt"));
        makeFile(dir.filePath("A/B/b.txt"));
        makeFile(dir.filePath("C/c.txt"));
        // A folder without files must still get its own record.
        QDir().mkpath(dir.filePath("A/B/Empty"));

        const QString before = QDir::currentPath();
        // The letter is given in lower case, yet the expected paths begin with "X:".
        DiscScanner scanner(dir.path(), QLatin1Char('x'));
        QVERIFY(scanner.scan());
        QCOMPARE(QDir::currentPath(), before);

        // A folder directly under the root has the parent "X:\" with its backslash; deeper parents
        // such as "X:\A" end without one.
        QCOMPARE(sorted(folderRows(scanner)),
                 (QStringList{"A | X:\\", "B | X:\\A", "C | X:\\", "Empty | X:\\A\\B"}));
        QCOMPARE(sorted(fileRows(scanner)),
                 (QStringList{"a.txt | X:\\A | 1", "b.txt | X:\\A\\B | 1", "c.txt | X:\\C | 1",
                              "root.txt | X:\\ | 5"}));
        // 5 bytes of root.txt and 1 byte for each of the other three files.
        QCOMPARE(scanner.totalBytes, 8);

        // Everything inside a folder comes after the folder and before the
        // next entry of the folder around it.
        const auto posOf = [&scanner](const QString &name) {
            for (qsizetype i = 0; i < scanner.folders.size(); ++i) {
                if (scanner.folders.at(i).name == name)
                    return i;
            }
            // The cast gives both returns the same type, which the lambda's deduced return type
            // requires.
            return qsizetype(-1);
        };
        // B is the only subfolder of A, so it must follow at once. C may stand before or after
        // this group.
        QCOMPARE(posOf("B"), posOf("A") + 1);
        QCOMPARE(posOf("Empty"), posOf("B") + 1);
        QCOMPARE(scanner.countDirectories(), 4);
    }

    void timeOfAFile()
    {
        QTemporaryDir dir;
        makeFile(dir.filePath("old.txt"));
        // Built in local time and expected back in local time, so the result does not depend on
        // the time zone.
        const QDateTime time(QDate(2001, 3, 5), QTime(14, 7, 9));
        utimbuf times{time.toSecsSinceEpoch(), time.toSecsSinceEpoch()};
        QCOMPARE(utime(QFile::encodeName(dir.filePath("old.txt")).constData(), &times), 0);
        DiscScanner scanner(dir.path(), QLatin1Char('X'));
        QVERIFY(scanner.scan());
        QCOMPARE(scanner.files.at(0).time, QStringLiteral("2001.03.05. 14:07:09"));
    }

    void hugeSparseFileKeepsItsSize()
    {
        QTemporaryDir dir;
        QFile big(dir.filePath("big.iso"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // 5 * 2^30 = 5368709120, beyond 32 bits: a size cut to 32 bits would read 1073741824. The
        // cast must come before the shift, which would overflow an int.
        const qint64 size = qint64(5) << 30;
        // Growing the file writes no data, so it needs hardly any room where sparse files are
        // supported.
        if (!big.resize(size))
            QSKIP("the temporary folder cannot hold a sparse file");
        big.close();
        DiscScanner scanner(dir.path(), QLatin1Char('X'));
        QVERIFY(scanner.scan());
        QCOMPARE(scanner.files.at(0).size, QStringLiteral("5368709120"));
        QCOMPARE(scanner.totalBytes, size);
    }

    void linksAreNotFollowed()
    {
        QTemporaryDir dir;
        makeFile(dir.filePath("A/a.txt"));
        // A loop back up, and links to a folder and a file.
        QVERIFY(QFile::link(dir.path(), dir.filePath("A/loop")));
        QVERIFY(QFile::link(dir.filePath("A"), dir.filePath("toA")));
        QVERIFY(QFile::link(dir.filePath("A/a.txt"), dir.filePath("link.txt")));
        DiscScanner scanner(dir.path(), QLatin1Char('X'));
        QVERIFY(scanner.scan());
        // The links leave no records of their own either: toA is not listed as a folder, nor
        // link.txt as a file.
        QCOMPARE(folderRows(scanner), QStringList{"A | X:\\"});
        QCOMPARE(fileRows(scanner), QStringList{"a.txt | X:\\A | 1"});
    }

    void hiddenEntriesAreLeftOut()
    {
        QTemporaryDir dir;
        makeFile(dir.filePath(".hidden"));
        // A hidden folder takes its contents with it: neither .git nor config may appear.
        makeFile(dir.filePath(".git/config"));
        makeFile(dir.filePath("shown"));
        DiscScanner scanner(dir.path(), QLatin1Char('X'));
        QVERIFY(scanner.scan());
        QCOMPARE(fileRows(scanner), QStringList{"shown | X:\\ | 1"});
        QVERIFY(scanner.folders.isEmpty());
    }

    // Names a catalogue line cannot hold are named, not written.
    void unwritableNamesAreReported()
    {
        QTemporaryDir dir;
        // Linux allows a backslash in a name, but in a catalogue path it separates folders.
        makeFile(dir.filePath("back\\slash.txt"));
        makeFile(dir.filePath("two\nlines"));
        makeFile(dir.filePath("fine.txt"));
        // A lone E9 byte is not valid UTF-8. The name is put together as bytes and opened with
        // fopen, since a QString would be encoded anew on its way to the file system.
        const QByteArray latin1 = QFile::encodeName(dir.path()) + "/caf\xE9.txt";
        FILE *file = fopen(latin1.constData(), "w");
        QVERIFY(file);
        fclose(file);
        DiscScanner scanner(dir.path(), QLatin1Char('X'));
        QVERIFY(scanner.scan());
        QCOMPARE(fileRows(scanner), QStringList{"fine.txt | X:\\ | 1"});
        // The line break and the undecodable byte are each shown as "?", while the backslash
        // stays.
        QCOMPARE(sorted(scanner.skippedNames),
                 (QStringList{"X:\\back\\slash.txt", "X:\\caf?.txt", "X:\\two?lines"}));
    }

    void unreadableFoldersAreSkippedAndCounted()
    {
        QTemporaryDir dir;
        makeFile(dir.filePath("open/a.txt"));
        makeFile(dir.filePath("closed/secret.txt"));
        QVERIFY(QFile::setPermissions(dir.filePath("closed"), QFileDevice::Permissions()));
        {
            WithoutReadOverride guard;
            // Only root needs the guard; any other user is already kept out by the empty
            // permissions.
            if (geteuid() == 0 && !guard.active())
                QSKIP("cannot drop the power to read every folder");
            DiscScanner scanner(dir.path(), QLatin1Char('X'));
            // An unreadable folder does not make scan() fail; it is listed apart and gets no
            // folder record.
            QVERIFY(scanner.scan());
            QCOMPARE(folderRows(scanner), QStringList{"open | X:\\"});
            QCOMPARE(scanner.unreadableFolders, QStringList{"X:\\closed"});
        }
        // The owner needs these rights back before the temporary folder is removed at the end, or
        // "closed" could not be emptied.
        QFile::setPermissions(dir.filePath("closed"), QFileDevice::ReadOwner |
                                                          QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner);
    }

    void stopEndsTheWalk()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 50; ++i)
            makeFile(dir.filePath(QStringLiteral("f%1").arg(i)));
        DiscScanner scanner(dir.path(), QLatin1Char('X'));
        int entries = 0;
        // Both callbacks share the counter. After the tenth entry it reads 10, the next question
        // about stopping is answered yes, and exactly ten of the fifty files are recorded.
        scanner.afterEntry = [&entries] { ++entries; };
        scanner.stopRequested = [&entries] { return entries >= 10; };
        QVERIFY(!scanner.scan());
        QVERIFY(scanner.stopped);
        QCOMPARE(scanner.files.size(), 10);
        QCOMPARE(scanner.countDirectories(), 0);
    }

    // A file system mounted inside the drive is another drive. Needs a
    // private mount namespace; skipped where mounting is not allowed.
    void staysOnOneFileSystem()
    {
        QTemporaryDir dir;
        makeFile(dir.filePath("A/a.txt"));
        QDir().mkpath(dir.filePath("A/mnt"));
        // Making every mount private keeps the tmpfs below from spreading to the namespace this
        // one was copied from.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            QSKIP("no private mount namespace here");
        const QByteArray target = QFile::encodeName(dir.filePath("A/mnt"));
        if (mount("quibtest", target.constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("mounting is not allowed here");
        // Written after the mount, so it lies on the tmpfs and not in the folder beneath.
        makeFile(dir.filePath("A/mnt/inside.txt"));
        DiscScanner scanner(dir.path(), QLatin1Char('X'));
        const bool scanned = scanner.scan();
        // Unmounted before any check, because a failing QVERIFY returns at once and would leave
        // the mount inside the temporary folder.
        umount(target.constData());
        QVERIFY(scanned);
        QCOMPARE(folderRows(scanner), QStringList{"A | X:\\"});
        QCOMPARE(fileRows(scanner), QStringList{"a.txt | X:\\A | 1"});
    }

    void unreadableRoot()
    {
        DiscScanner scanner(QStringLiteral("/nonexistent/quib"), QLatin1Char('X'));
        // Even a missing root is no failure of the scan: the drive's root itself is reported as
        // unreadable.
        QVERIFY(scanner.scan());
        QCOMPARE(scanner.unreadableFolders, QStringList{"X:\\"});
        QVERIFY(scanner.files.isEmpty());
    }
};

QUIB_TEST_MAIN(TestDiscScan)
#include "tst_discscan.moc"
