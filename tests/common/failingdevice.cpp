/*
 * Each object mounts a small tmpfs in the sandbox and can make later writes to it fail, by filling
 * it up or remounting it read-only. enterPrivateNamespace() has to succeed first: until it sets
 * namespaceEntered, the constructor mounts nothing. A step that fails on the way leaves its reason
 * in namespaceProblem, which unavailableReason() returns.
 */
#include "failingdevice.h"

#include "platform/registry.h"
#include "quibtest.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

QString namespaceProblem = QStringLiteral(
    "no private mount namespace: QUIB_TEST_PRIVATE_MOUNTS is not set (CTest sets it)");
bool namespaceEntered = false;
int deviceCount = 0;

QString systemError(const char *what, int err)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(err));
}

// The kernel takes a uid or gid map in one write only, so the text goes out in a single call and a
// short write counts as failure.
bool writeProcFile(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

constexpr unsigned long DeviceFlags = MS_NOSUID | MS_NODEV | MS_NOEXEC;

} // namespace

void FailingDevice::enterPrivateNamespace()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const int err = errno;
        // Not root: a user namespace of the process's own may still allow
        // mounts, with the same user and group seen inside.
        const QByteArray uid = QByteArray::number(::getuid());
        // Both ids are read before the second unshare(): in a new user namespace they show as the
        // overflow id until the maps are written.
        const QByteArray gid = QByteArray::number(::getgid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            namespaceProblem = systemError("no private mount namespace (unshare)", err);
            return;
        }
        // Without privileges the kernel accepts a gid map only after setgroups is denied.
        writeProcFile("/proc/self/setgroups", "deny");
        // Inside id, outside id, length: user 1000 writes "1000 1000 1" and stays 1000.
        if (!writeProcFile("/proc/self/uid_map", uid + ' ' + uid + " 1\n") ||
            !writeProcFile("/proc/self/gid_map", gid + ' ' + gid + " 1\n")) {
            namespaceProblem = systemError("no user namespace mapping", errno);
            return;
        }
    }
    // Nothing mounted here reaches the rest of the machine.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        namespaceProblem = systemError("mounts cannot be made private", errno);
        return;
    }
    // Set last, so that a failure above keeps the constructor from mounting anything where the
    // machine could see it.
    namespaceEntered = true;
    namespaceProblem.clear();
}

QString FailingDevice::unavailableReason()
{
    // The probe mounts 4096 bytes, once per process, and unmounts them at the end of its block;
    // later calls return the stored text.
    static bool probed = false;
    if (namespaceEntered && !probed) {
        probed = true;
        FailingDevice probe(4096);
        if (!probe.isMounted() && namespaceProblem.isEmpty())
            namespaceProblem = QStringLiteral("no tmpfs can be mounted");
    }
    return namespaceProblem;
}

void FailingDevice::addFailureRows()
{
    QTest::addColumn<FailingDevice::Failure>("failure");
    QTest::newRow("disk full") << Full;
    QTest::newRow("read-only") << ReadOnly;
}

FailingDevice::FailingDevice(qint64 sizeBytes) : m_size(sizeBytes)
{
    QuibTest::isolate();
    m_path = QuibTest::sandbox() + QStringLiteral("/device%1").arg(++deviceCount);
    if (!namespaceEntered || !QDir().mkpath(m_path))
        return;
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0700";
    if (::mount("quibtest", QFile::encodeName(m_path).constData(), "tmpfs", DeviceFlags,
                options.constData()) != 0) {
        namespaceProblem = systemError("no tmpfs can be mounted", errno);
        return;
    }
    m_mounted = true;
}

FailingDevice::~FailingDevice()
{
    if (m_holdsConfig) {
        qputenv("XDG_CONFIG_HOME", m_configHome);
        Registry::resetForTests();
    }
    // MNT_DETACH works even while files are open, and rmdir() needs the mount gone to remove the
    // folder beneath.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    QDir().rmdir(m_path);
}

QString FailingDevice::filePath(const QString &relative) const
{
    return m_path + QLatin1Char('/') + relative;
}

QStringList FailingDevice::files() const
{
    QStringList names = QDir(m_path).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

void FailingDevice::holdConfigFolder()
{
    // A second call must not save the device's own path as the old value.
    if (!m_holdsConfig)
        m_configHome = qgetenv("XDG_CONFIG_HOME");
    m_holdsConfig = true;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_path));
    Registry::resetForTests();
}

bool FailingDevice::remount(bool readOnly)
{
    const unsigned long flags = MS_REMOUNT | DeviceFlags | (readOnly ? MS_RDONLY : 0);
    const QByteArray options = "size=" + QByteArray::number(m_size) + ",mode=0700";
    return ::mount("quibtest", QFile::encodeName(m_path).constData(), "tmpfs", flags,
                   options.constData()) == 0;
}

bool FailingDevice::fail(Failure failure)
{
    if (!m_mounted) {
        qWarning().noquote() << "no device:" << unavailableReason();
        return false;
    }
    // The kernel refuses this with EBUSY while a file on the device is open for writing, so
    // writers must close theirs first.
    if (failure == ReadOnly) {
        if (remount(true))
            return true;
        qWarning().noquote() << systemError("remount read-only", errno);
        return false;
    }
    // A filler takes every free block, to the last byte of the last page.
    const int fd = ::open(QFile::encodeName(filePath(QStringLiteral(".filler"))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        qWarning().noquote() << systemError("filler", errno);
        return false;
    }
    const QByteArray block(4096, 'x');
    int err = 0;
    // A short write is no error, so the loop goes on until nothing fits; the default 262144 bytes
    // hold at most 64 full blocks.
    while (err == 0) {
        if (::write(fd, block.constData(), size_t(block.size())) < 0)
            err = errno;
    }
    ::close(fd);
    if (err == ENOSPC)
        return true;
    qWarning().noquote() << systemError("filler", err);
    return false;
}

bool FailingDevice::restore()
{
    if (!m_mounted || !remount(false)) {
        qWarning().noquote() << systemError("remount writable", errno);
        return false;
    }
    // Follows the remount because a read-only device would refuse the removal. After ReadOnly
    // alone there is no filler, so the result is not checked.
    QFile::remove(filePath(QStringLiteral(".filler")));
    return true;
}
