/*
 * Maps a file name to a themed icon by its extension and remembers the answer in a static cache
 * keyed by the lower-case extension.
 */
#include "extensionicons.h"

#include "frame/fullimage.h"

#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>

QIcon extensionIcon(const QString &fileName)
{
    static QHash<QString, QIcon> cache;
    static const QMimeDatabase mimeDatabase;

    // "tar.gz" and the like count as one extension, as the MIME globs see them.
    QString extension = mimeDatabase.suffixForFileName(fileName);
    // For an extension the MIME database does not know, the part after the last dot serves
    // instead, so a name ending in ".Qq1" is keyed "qq1".
    if (extension.isEmpty())
        extension = QFileInfo(fileName).suffix();
    extension = extension.toLower();
    const auto found = cache.constFind(extension);
    if (found != cache.constEnd())
        return *found;

    installFullimageTheme();
    // The made-up name "x." plus the extension lets one lookup stand for all files with that
    // extension.
    const QMimeType type =
        extension.isEmpty()
            ? mimeDatabase.mimeTypeForName(QStringLiteral("application/octet-stream"))
            : mimeDatabase.mimeTypeForFile(QStringLiteral("x.") + extension,
                                           QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    cache.insert(extension, icon);
    return icon;
}
