#include "systemdrives.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <sys/statvfs.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace SystemDrives {

namespace {

// mountinfo writes blanks, tabs, line breaks and backslashes in paths as
// three-digit octal escapes.
QByteArray unescape(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

bool isUnder(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

bool isSystemFolder(const QString &mountRoot)
{
    static const QStringList folders = {
        QStringLiteral("/dev"), QStringLiteral("/proc"),    QStringLiteral("/sys"),
        QStringLiteral("/run"), QStringLiteral("/var/run"), QStringLiteral("/var/lock"),
    };
    for (const QString &folder : folders) {
        if (isUnder(mountRoot, folder))
            return true;
    }
    return false;
}

bool isRemoteType(const QByteArray &type)
{
    static const QSet<QByteArray> types = {
        "nfs",       "nfs4",           "cifs",        "smb3",        "smbfs",      "ncpfs",
        "afs",       "ceph",           "glusterfs",   "9p",          "davfs",      "lustre",
        "gpfs",      "beegfs",         "orangefs",    "coda",        "fuse.sshfs", "fuse.rclone",
        "fuse.s3fs", "fuse.glusterfs", "fuse.davfs2", "fuse.cephfs",
    };
    return types.contains(type);
}

// Read-only images and disc file systems: never free space to report, or
// media the drive list of the window does not cover.
bool isImageOrDiscType(const QByteArray &type)
{
    static const QSet<QByteArray> types = {"iso9660", "udf", "squashfs", "erofs", "cramfs"};
    return types.contains(type);
}

bool readFlag(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(8).trimmed() == "1";
}

bool isRemovableDevice(const QString &device, const QString &sysRoot)
{
    if (!device.startsWith(QStringLiteral("/dev/")))
        return false;
    const QString name = device.mid(5);
    if (name.contains(QLatin1Char('/')))
        return false; // mapper and other named devices are not media
    const QString block = sysRoot + QStringLiteral("/class/block/") + name;
    // A partition's folder sits inside the folder of its disk.
    return readFlag(block + QStringLiteral("/removable")) ||
           (QFile::exists(block + QStringLiteral("/partition")) &&
            readFlag(block + QStringLiteral("/../removable")));
}

struct Candidate
{
    Drive drive;
    QByteArray deviceId; // major:minor
    QByteArray fsRoot;   // folder of the file system seen at the mount point
    int order = 0;
};

} // namespace

QList<Drive> listDrives(const QString &procRoot, const QString &sysRoot, int maxDrives)
{
    QList<Drive> drives;
    QFile file(procRoot + QStringLiteral("/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return drives;
    const QByteArray text = file.readAll();

    std::vector<Candidate> candidates;
    QHash<QByteArray, size_t> byDevice;
    int order = 0;
    for (const QByteArray &line : text.split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-", 6);
        if (fields.size() < 7 || separator < 0 || separator + 2 >= fields.size())
            continue;
        Candidate candidate;
        candidate.deviceId = fields.at(2);
        candidate.fsRoot = unescape(fields.at(3));
        candidate.order = order++;
        Drive &drive = candidate.drive;
        drive.mountRoot = QFile::decodeName(unescape(fields.at(4)));
        const QByteArray type = fields.at(separator + 1);
        drive.fileSystemType = QString::fromLatin1(type);
        drive.device = QFile::decodeName(unescape(fields.at(separator + 2)));

        if (isUnder(drive.mountRoot, QStringLiteral("/proc")) ||
            isUnder(drive.mountRoot, QStringLiteral("/sys")) ||
            isUnder(drive.mountRoot, QStringLiteral("/dev")))
            continue;
        if (isRemoteType(type)) {
            drive.kind = DriveKind::Remote;
        } else if (type == "tmpfs" || type == "ramfs") {
            if (isSystemFolder(drive.mountRoot))
                continue;
            drive.kind = DriveKind::RamDisk;
        } else if (drive.device.startsWith(QStringLiteral("/dev/")) || type == "overlay" ||
                   type == "zfs" || type == "btrfs") {
            if (isImageOrDiscType(type) || isRemovableDevice(drive.device, sysRoot))
                continue;
            drive.kind = DriveKind::Fixed;
        } else {
            continue; // proc, sysfs, cgroup, autofs, fuse helpers ...
        }

        // One row per file system: a bind mount of an already listed one is
        // skipped; the mount showing the whole file system is preferred.
        const auto found = byDevice.constFind(candidate.deviceId);
        if (found == byDevice.cend()) {
            byDevice.insert(candidate.deviceId, candidates.size());
            candidates.push_back(candidate);
        } else if (candidate.fsRoot.size() < candidates[*found].fsRoot.size()) {
            candidate.order = candidates[*found].order;
            candidates[*found] = candidate;
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate &a, const Candidate &b) { return a.order < b.order; });
    for (const Candidate &candidate : candidates) {
        if (drives.size() >= maxDrives)
            break;
        drives.append(candidate.drive);
    }
    return drives;
}

std::optional<Space> fileSystemSpace(const QString &path)
{
    struct statvfs info
    {
    };
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0 || info.f_blocks == 0)
        return std::nullopt;
    const quint64 unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    Space space;
    space.total = qint64(info.f_blocks * unit);
    space.available = qint64(info.f_bavail * unit);
    return space;
}

struct SpaceReader::Shared
{
    mutable std::mutex mutex;
    QSet<QString> pending;
};

namespace {

struct Call
{
    std::mutex mutex;
    std::condition_variable done;
    std::vector<std::optional<Space>> results;
    std::vector<bool> finished;
    int remaining = 0;
};

} // namespace

SpaceReader::SpaceReader(int timeoutMs, Function function)
    : m_timeoutMs(timeoutMs), m_function(std::move(function)), m_shared(std::make_shared<Shared>())
{}

// Threads still hanging keep their shared state alive and end on their own.
SpaceReader::~SpaceReader() = default;

QStringList SpaceReader::pendingRoots() const
{
    std::lock_guard lock(m_shared->mutex);
    return QStringList(m_shared->pending.cbegin(), m_shared->pending.cend());
}

QList<std::optional<Space>> SpaceReader::read(const QStringList &roots)
{
    auto call = std::make_shared<Call>();
    call->results.resize(roots.size());
    call->finished.resize(roots.size(), false);

    for (qsizetype i = 0; i < roots.size(); ++i) {
        const QString root = roots.at(i);
        {
            std::lock_guard lock(m_shared->mutex);
            if (m_shared->pending.contains(root))
                continue; // still hanging from an earlier read
            m_shared->pending.insert(root);
        }
        {
            std::lock_guard lock(call->mutex);
            ++call->remaining;
        }
        try {
            std::thread([call, shared = m_shared, function = m_function, root, i] {
                std::optional<Space> space = function(root);
                {
                    std::lock_guard lock(shared->mutex);
                    shared->pending.remove(root);
                }
                {
                    std::lock_guard lock(call->mutex);
                    call->results[i] = space;
                    call->finished[i] = true;
                    --call->remaining;
                }
                call->done.notify_all();
            }).detach();
        } catch (const std::system_error &) {
            std::lock_guard lock(m_shared->mutex);
            m_shared->pending.remove(root);
            std::lock_guard callLock(call->mutex);
            --call->remaining;
        }
    }

    std::unique_lock lock(call->mutex);
    call->done.wait_for(lock, std::chrono::milliseconds(m_timeoutMs),
                        [&call] { return call->remaining == 0; });
    QList<std::optional<Space>> results;
    results.reserve(roots.size());
    for (qsizetype i = 0; i < roots.size(); ++i)
        results.append(call->finished[i] ? call->results[i] : std::nullopt);
    return results;
}

} // namespace SystemDrives
