/*
 * Converts a disc catalogue between file bytes and a Catalogue, and handles the backslash paths
 * stored in it. Reading goes from splitLines, which picks the encoding, to parse, which locates
 * the sections by their markers and cuts them into fixed-size records. Writing walks the same
 * texts twice through forEachText, first to choose one encoding for the whole file and then to
 * emit it, so the visiting order there is the file format.
 */
#include "catalogfile.h"

#include "platform/codepage.h"
#include "shared/stringutils.h"

#include <algorithm>
#include <cstdio>

namespace CatalogueFile {

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

bool isAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Every text the file would hold, in file order.
template<typename Function> void forEachText(const Catalogue &catalogue, Function &&function)
{
    function(DataMarker);
    function(catalogue.description);
    function(catalogue.date);
    function(DirsMarker);
    for (const Folder &folder : catalogue.folders) {
        function(folder.name);
        function(folder.parent);
    }
    function(FilesMarker);
    for (const File &file : catalogue.files) {
        function(file.name);
        function(file.folder);
        function(file.size);
        function(file.time);
    }
}

// Searching from the end passes over a description that happens to read like a marker, since the
// real marker comes later.
qsizetype lastIndexOf(const QStringList &lines, const QString &marker)
{
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines.at(i) == marker)
            return i;
    }
    return -1;
}

} // namespace

QStringList splitLines(const QByteArray &bytes)
{
    const bool utf8 = bytes.startsWith(kBom);
    const QString text =
        utf8 ? QString::fromUtf8(bytes.mid(kBom.size())) : CodePage::fromWin1250(bytes);
    return TextLines(text);
}

std::optional<Catalogue> parse(const QStringList &lines)
{
    const qsizetype dirs = lastIndexOf(lines, DirsMarker);
    const qsizetype files = lastIndexOf(lines, FilesMarker);
    if (dirs < 0 || files < 0)
        return std::nullopt;
    Catalogue catalogue;
    // value() gives an empty string when the line does not exist, where at() would need a valid
    // index.
    catalogue.description = lines.value(1);
    catalogue.date = lines.value(2);
    const qsizetype folderCount = std::max<qsizetype>(0, (files - dirs - 1) / 2);
    catalogue.folders.reserve(folderCount);
    for (qsizetype k = 0; k < folderCount; ++k)
        catalogue.folders.append({lines.at(dirs + 1 + 2 * k), lines.at(dirs + 2 + 2 * k)});
    const qsizetype fileCount = std::max<qsizetype>(0, (lines.size() - files - 1) / 4);
    catalogue.files.reserve(fileCount);
    for (qsizetype j = 0; j < fileCount; ++j) {
        const qsizetype first = files + 1 + 4 * j;
        catalogue.files.append(
            {lines.at(first), lines.at(first + 1), lines.at(first + 2), lines.at(first + 3)});
    }
    return catalogue;
}

std::optional<Catalogue> read(const QByteArray &bytes)
{
    return parse(splitLines(bytes));
}

QByteArray write(const Catalogue &catalogue)
{
    // Most lines are plain ASCII, which windows-1250 writes byte for byte.
    bool fits = true;
    qsizetype size = 0;
    forEachText(catalogue, [&](const QString &text) {
        size += text.size() + 2;
        // One text that does not fit switches the whole file to UTF-8; later texts then only add
        // to the size.
        if (fits && !isAscii(text) && !CodePage::fitsWin1250(text))
            fits = false;
    });

    QByteArray out;
    out.reserve(size + (fits ? 0 : size / 2 + kBom.size()));
    if (!fits)
        out.append(kBom);
    forEachText(catalogue, [&](const QString &text) {
        if (!fits)
            out.append(text.toUtf8());
        else if (isAscii(text))
            out.append(text.toLatin1());
        else
            out.append(CodePage::toWin1250(text));
        out.append("\r\n", 2);
    });
    return out;
}

QString timeText(std::time_t time)
{
    struct tm local
    {
    };
    if (!localtime_r(&time, &local))
        return {};
    char buffer[32];
    const int length =
        std::snprintf(buffer, sizeof buffer, "%04d.%02d.%02d. %02d:%02d:%02d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // snprintf returns the length it wanted, which may exceed the buffer, or a negative value on
    // failure, so it is clamped to 0..31.
    return QString::fromLatin1(buffer, std::max(0, std::min<int>(length, sizeof buffer - 1)));
}

bool isDriveRoot(const QString &path)
{
    const qsizetype slash = path.indexOf(QLatin1Char('\\'));
    // The test for slash >= 0 matters for an empty path, where -1 would equal size - 1.
    return slash >= 0 && slash == path.size() - 1;
}

int PathDepth(const QString &path)
{
    // "X:\" holds one backslash, just as "X:\A" does, so without this case both would be level 2.
    if (isDriveRoot(path))
        return 1;
    return 1 + int(path.count(QLatin1Char('\\')));
}

QString childPath(const QString &parent, const QString &name)
{
    if (isDriveRoot(parent))
        return parent + name;
    return parent + QLatin1Char('\\') + name;
}

QStringList pathComponents(const QString &path)
{
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    // A backslash that is not in front guarantees a non-empty first part, so removeFirst has
    // something to remove. "\A\B" has no drive and keeps both parts.
    if (path.contains(QLatin1Char('\\')) && !path.startsWith(QLatin1Char('\\')))
        parts.removeFirst(); // the drive
    else if (!path.contains(QLatin1Char('\\')))
        parts.clear(); // a drive alone, or no path at all
    return parts;
}

} // namespace CatalogueFile
