/*
 * Finds a catalogued item below a mount root, names the desktop's program for a file and opens
 * paths through the desktop. itemPath() checks the parts and the joined path before it returns
 * one. defaultApplication() asks xdg-mime for a desktop entry and reads the program from that
 * entry. open() and applicationFor() go through the replaceable functions when these are set.
 */
#include "itemopener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace ItemOpener {

namespace {

constexpr int kQueryTimeoutMs = 3000;

bool isUnderRoot(const QString &path, const QString &root)
{
    // The slash keeps "/media/cd2/x" from counting as below "/media/cd". A root of "/" already
    // ends in one.
    const QString base = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path == root || path.startsWith(base);
}

// The program of a desktop entry's "Exec" line.
QString execProgram(const QString &desktopFile)
{
    QFile file(desktopFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as desktop actions, may have Exec lines of their own, so those
            // outside the main group are skipped.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || !line.startsWith(QLatin1String("Exec=")))
            continue;
        // From "Exec=gimp %U" the words are "gimp" and "%U". The first is looked up in PATH, and
        // stays a bare command when it is not found there.
        const QStringList words = QProcess::splitCommand(line.mid(5));
        if (words.isEmpty())
            return {};
        const QString found = QStandardPaths::findExecutable(words.first());
        return found.isEmpty() ? words.first() : found;
    }
    return {};
}

} // namespace

bool validParts(const QStringList &parts)
{
    if (parts.isEmpty())
        return false;
    // A NUL is refused as well, because the system's path calls end at it and would see a shorter
    // name.
    return std::none_of(parts.cbegin(), parts.cend(), [](const QString &part) {
        return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") ||
               part.contains(QLatin1Char('/')) || part.contains(QChar(0));
    });
}

std::optional<QString> itemPath(const QString &mountRoot, const QStringList &parts)
{
    if (mountRoot.isEmpty() || !validParts(parts))
        return std::nullopt;
    const QString root = QDir::cleanPath(mountRoot);
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + parts.join(QLatin1Char('/')));
    // The root itself is refused too: the caller asked for an item on the disc.
    if (!isUnderRoot(path, root) || path == root)
        return std::nullopt;
    // A link on the disc must not lead elsewhere either.
    const QFileInfo info(path);
    // Links are resolved on both sides, since the mount root may itself be reached through one. A
    // missing item has no canonical path to compare; its joined path is returned, and whether it
    // exists is left to the caller.
    if (info.exists()) {
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        if (canonicalRoot.isEmpty() || !isUnderRoot(info.canonicalFilePath(), canonicalRoot))
            return std::nullopt;
    }
    return path;
}

QString defaultApplication(const QString &file)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
    if (!type.isValid())
        return {};
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), type.name()});
    // This also fails when xdg-mime could not be started. After the kill a second wait collects
    // the process, so that QProcess is not destroyed while it still runs.
    if (!query.waitForFinished(kQueryTimeoutMs)) {
        query.kill();
        query.waitForFinished(kQueryTimeoutMs);
        return {};
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return {};
    const QString entry = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    // The answer should be a bare entry name to look up in the applications folders; one with a
    // slash would lead locate() out of them.
    if (entry.isEmpty() || entry.contains(QLatin1Char('/')))
        return {};
    const QString desktopFile = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
    const QString program = desktopFile.isEmpty() ? QString() : execProgram(desktopFile);
    return program.isEmpty() ? entry : program;
}

bool isProgram(const QString &file)
{
    static const QStringList kinds = {
        QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-bat"),
        QStringLiteral("application/x-perl"),
        QStringLiteral("application/x-ruby"),
        QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/vnd.appimage"),
        QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),
        QStringLiteral("application/x-executable-script"),
    };
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
    // inherits() also matches types derived from a listed one, so the list need not name each kind
    // of script.
    return std::any_of(kinds.cbegin(), kinds.cend(),
                       [&type](const QString &kind) { return type.inherits(kind); });
}

bool open(const QString &path)
{
    if (openWithSystem)
        return openWithSystem(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString applicationFor(const QString &file)
{
    return findDefaultApplication ? findDefaultApplication(file) : defaultApplication(file);
}

} // namespace ItemOpener
