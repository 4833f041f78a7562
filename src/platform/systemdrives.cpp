/*
 * Turns the mount table into a list of drives and measures their free space without letting a hung
 * mount hold up the caller. SpaceReader::read() starts one detached thread per root and waits for
 * them together up to the timeout. Two shared blocks link caller and threads: one lasts for a
 * single read, the other remembers across reads which roots have not answered. The threads co-own
 * both, so they may finish after the read or even the reader is gone.
 */
#include "systemdrives.h"

#include "volumes.h"

#include <QFile>
#include <QSet>

#include <sys/statvfs.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace SystemDrives {

QList<Drive> listDrives(const QString &procRoot, const QString &sysRoot, int maxDrives)
{
    Volumes::Roots roots;
    roots.proc = procRoot;
    roots.sys = sysRoot;
    QList<Drive> drives;
    for (const Volumes::Mount &mount : Volumes::readMounts(roots)) {
        if (drives.size() >= maxDrives)
            break;
        Drive drive;
        drive.mountRoot = mount.mountRoot;
        drive.device = mount.device;
        drive.fileSystemType = mount.fileSystemType;
        switch (mount.type) {
        case Volumes::DriveType::Fixed:
            drive.kind = DriveKind::Fixed;
            break;
        case Volumes::DriveType::Remote:
            drive.kind = DriveKind::Remote;
            break;
        case Volumes::DriveType::RamDisk:
            drive.kind = DriveKind::RamDisk;
            break;
        default:
            // Goes on with the next mount, so skipped media do not count towards maxDrives.
            continue; // removable and optical media, disc images
        }
        drives.append(drive);
    }
    return drives;
}

std::optional<Space> fileSystemSpace(const QString &path)
{
    struct statvfs info
    {
    };
    // A file system that reports no blocks has no size to show and counts as unreadable.
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0 || info.f_blocks == 0)
        return std::nullopt;
    // Block counts are in units of f_frsize; f_bsize stands in when that is 0. 1000 blocks of 4096
    // bytes give 4096000.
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

// State of one read(); results and finished are indexed like the roots passed in.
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
            // Counted before the thread starts, so a quick thread cannot lower the count first.
            ++call->remaining;
        }
        try {
            std::thread([call, shared = m_shared, function = m_function, root, i] {
                std::optional<Space> space = function(root);
                {
                    // The root leaves the pending set before the count drops, so a caller woken by
                    // the last thread can ask for it again at once.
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
            // No thread could be started: both entries are undone, and the root reads as
            // unreadable.
            std::lock_guard lock(m_shared->mutex);
            m_shared->pending.remove(root);
            std::lock_guard callLock(call->mutex);
            --call->remaining;
        }
    }

    std::unique_lock lock(call->mutex);
    // The timeout covers all roots together, not each one. The lock is held again afterwards, so
    // late threads cannot change the results while they are copied.
    call->done.wait_for(lock, std::chrono::milliseconds(m_timeoutMs),
                        [&call] { return call->remaining == 0; });
    QList<std::optional<Space>> results;
    results.reserve(roots.size());
    for (qsizetype i = 0; i < roots.size(); ++i)
        results.append(call->finished[i] ? call->results[i] : std::nullopt);
    return results;
}

} // namespace SystemDrives
