/*
 * Handles folder paths as plain strings; only SystemMounts() asks the system anything.
 * PickerMountRoots() cleans, filters and sorts a mount list into roots, and MountRootOf() finds
 * which of such roots a path belongs to. Both compare through isUnder(), which expects "/"
 * separators and roots without a trailing one.
 */
#include "folderpaths.h"

#include <QDir>
#include <QSet>
#include <QStorageInfo>

bool IsPseudoFileSystem(const QString &fileSystemType)
{
    static const QSet<QString> pseudo = {
        QStringLiteral("autofs"),      QStringLiteral("binfmt_misc"), QStringLiteral("bpf"),
        QStringLiteral("cgroup"),      QStringLiteral("cgroup2"),     QStringLiteral("configfs"),
        QStringLiteral("debugfs"),     QStringLiteral("devpts"),      QStringLiteral("devtmpfs"),
        QStringLiteral("efivarfs"),    QStringLiteral("fusectl"),     QStringLiteral("fuse.lxcfs"),
        QStringLiteral("fuse.portal"), QStringLiteral("hugetlbfs"),   QStringLiteral("mqueue"),
        QStringLiteral("nsfs"),        QStringLiteral("proc"),        QStringLiteral("pstore"),
        QStringLiteral("ramfs"),       QStringLiteral("rootfs"),      QStringLiteral("rpc_pipefs"),
        QStringLiteral("securityfs"),  QStringLiteral("selinuxfs"),   QStringLiteral("squashfs"),
        QStringLiteral("sysfs"),       QStringLiteral("tmpfs"),       QStringLiteral("tracefs"),
    };
    return pseudo.contains(fileSystemType);
}

namespace {

// The added "/" makes a match end at a folder boundary: "/home/anna" is under "/home", "/home2" is
// not.
bool isUnder(const QString &path, const QString &root)
{
    // Root needs its own case, as adding a separator to it would look for "//".
    if (root == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

} // namespace

QStringList PickerMountRoots(const QList<MountEntry> &mounts)
{
    QStringList roots;
    for (const MountEntry &mount : mounts) {
        // Cleaning drops a trailing "/", so "/mnt/usb/" and "/mnt/usb" meet as duplicates below.
        const QString root = QDir::cleanPath(mount.root);
        if (root.isEmpty() || !root.startsWith(QLatin1Char('/')) || root == QLatin1String("/"))
            continue;
        if (IsPseudoFileSystem(mount.fileSystemType))
            continue;
        if (isUnder(root, QStringLiteral("/proc")) || isUnder(root, QStringLiteral("/sys")) ||
            isUnder(root, QStringLiteral("/dev")))
            continue;
        if (!roots.contains(root))
            roots.append(root);
    }
    roots.sort(Qt::CaseInsensitive);
    // Skipped in the loop and added after the sort, so "/" is present once and first even when
    // mounts is empty.
    roots.prepend(QStringLiteral("/"));
    return roots;
}

QList<MountEntry> SystemMounts()
{
    QList<MountEntry> mounts;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &volume : volumes)
        mounts.append({volume.rootPath(), QString::fromLatin1(volume.fileSystemType())});
    return mounts;
}

QString MountRootOf(const QString &path, const QStringList &roots)
{
    QString best;
    for (const QString &root : roots) {
        // With "/" and "/home", the path "/home/anna" ends up with the longer "/home" whatever the
        // order of roots.
        if (isUnder(path, root) && root.size() > best.size())
            best = root;
    }
    return best;
}

QString FolderPartOf(const QString &path)
{
    // Keeping the slash turns "/home/anna" into "/home/" and "/home" into "/" rather than an empty
    // text.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString PathWithSeparator(const QString &folder, bool withSeparator)
{
    if (withSeparator) {
        if (folder.endsWith(QLatin1Char('/')))
            return folder;
        return folder + QLatin1Char('/');
    }
    if (folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
        return folder.left(folder.size() - 1);
    return folder;
}
