#pragma once

#include <QByteArray>
#include <QList>

#include <functional>
#include <optional>
#include <vector>

// Where the entries of a ZIP archive lie in its file, read from the central
// directory and the local headers. The archive library reads entries but does
// not say where they are; this is what tells an archive whose entries share
// their bytes (one packed stream listed many times over) from an honest one.
namespace ZipLayout {

struct Entry
{
    QByteArray name;          // the stored name, as the central directory holds it
    quint64 headerOffset = 0; // of the local header
    quint64 dataOffset = 0;   // of the packed data (past the local header)
    quint64 packedSize = 0;
    quint64 size = 0;
};

// Reads up to length bytes at offset of the archive file; fewer at its end,
// none when the read fails.
using Reader = std::function<QByteArray(quint64 offset, qint64 length)>;

// The offsets of every end-of-central-directory record in the last 64 KB of
// the file (a comment may hold a false one), the last first.
QList<quint64> endRecordCandidates(const Reader &read, quint64 fileSize);

struct Directory
{
    quint64 start = 0;          // offset of the central directory
    quint64 size = 0;           // its length in bytes
    std::vector<Entry> entries; // in directory order
};

// The central directory that the end record at endRecord describes; nothing
// when it cannot be read. A local header that cannot be read gives a data
// offset just past its fixed part and the central directory's name.
std::optional<Directory> readDirectory(const Reader &read, quint64 fileSize, quint64 endRecord);

// The positions (in directory.entries) of two entries whose local headers or
// data share bytes; an entry that shares bytes with the central directory is
// paired with position entries.size(). Nothing when each entry and the
// directory have their bytes to themselves.
std::optional<std::pair<size_t, size_t>> firstOverlap(const Directory &directory);

} // namespace ZipLayout
