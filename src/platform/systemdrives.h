#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The drives the system information window lists: mounted local disks,
// network shares and memory file systems, read from the mount table. Pseudo
// file systems (proc, sysfs, cgroups, ...), removable and optical media and
// read-only images are left out.
namespace SystemDrives {

enum class DriveKind { Fixed, Remote, RamDisk };

struct Drive
{
    QString mountRoot;
    QString device;
    QString fileSystemType;
    DriveKind kind = DriveKind::Fixed;
};

// Mounts from <procRoot>/self/mountinfo in mount order, one per file system
// (bind mounts of one already listed are skipped), at most maxDrives.
// Removable disks are recognised through <sysRoot>/class/block.
QList<Drive> listDrives(const QString &procRoot = QStringLiteral("/proc"),
                        const QString &sysRoot = QStringLiteral("/sys"), int maxDrives = 26);

struct Space
{
    qint64 available = 0; // bytes an unprivileged user may still write
    qint64 total = 0;
};

// Free space of the file system holding path (statvfs); nullopt when it
// cannot be read.
std::optional<Space> fileSystemSpace(const QString &path);

// Reads free space without letting a hung mount (an unreachable network
// share) block the caller: every root is read on its own thread; read()
// returns when all are done or the timeout has passed, and a root that has
// not answered by then reads as unreadable. While an earlier read of a root
// still hangs, that root is not asked again.
class SpaceReader
{
public:
    using Function = std::function<std::optional<Space>(const QString &path)>;

    explicit SpaceReader(int timeoutMs = 300, Function function = fileSystemSpace);
    ~SpaceReader();
    SpaceReader(const SpaceReader &) = delete;
    SpaceReader &operator=(const SpaceReader &) = delete;

    QList<std::optional<Space>> read(const QStringList &roots);

    // Roots whose earlier read has not returned yet.
    QStringList pendingRoots() const;

    int timeoutMs() const { return m_timeoutMs; }

private:
    struct Shared;
    int m_timeoutMs;
    Function m_function;
    std::shared_ptr<Shared> m_shared;
};

} // namespace SystemDrives
