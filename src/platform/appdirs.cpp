/*
 * Finds the program's configuration and data folders under the user's standard locations and fills
 * the data folder from a bundled tree. seedDataDir() makes the target with ensureDir() first and
 * copies nothing if that fails.
 */
#include "appdirs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppDirs {

namespace {
QString quibFolder(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location) + QStringLiteral("/quib");
}
} // namespace

QString configDir()
{
    return quibFolder(QStandardPaths::GenericConfigLocation);
}

QString dataDir()
{
    return quibFolder(QStandardPaths::GenericDataLocation);
}

bool ensureDir(const QString &path)
{
    QDir dir(path);
    if (dir.exists())
        return true;
    if (!QDir().mkpath(path))
        return false;
    // Permissions are set on path once it exists; a folder that was already there returned above
    // with its own.
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

int seedDataDir(const QString &seedRoot)
{
    if (!QFileInfo(seedRoot).isDir())
        return 0;
    const QString target = dataDir();
    if (!ensureDir(target))
        return 0;
    int copied = 0;
    QDirIterator it(seedRoot, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The extra 1 drops the slash after the root, so ":/seed/lang/a.txt" gives "lang/a.txt".
        // seedRoot must therefore come without a trailing slash.
        const QString relative = source.mid(seedRoot.size() + 1);
        const QString destination = target + QLatin1Char('/') + relative;
        // Existing files are skipped to keep the user's edits, so a repeated call copies only what
        // is absent.
        if (QFileInfo::exists(destination))
            continue;
        // QFile::copy() does not create folders, so the subfolder has to exist first.
        QDir().mkpath(QFileInfo(destination).absolutePath());
        if (QFile::copy(source, destination)) {
            // Resource files are read-only; the user may edit the copies.
            QFile::setPermissions(destination, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            ++copied;
        }
    }
    return copied;
}

} // namespace AppDirs
