/*
 * Finds where a ZIP archive keeps its records and checks whether any of them claim the same bytes.
 * A scan of the file's tail gives candidate end records, one of them leads to the central
 * directory, and its records together with the local headers give each entry a byte range. A sweep
 * over the sorted ranges then looks for overlaps. File access goes through the caller's Reader,
 * and a short read ends in failure except at a local header, where the directory's name length
 * stands in.
 */
#include "ziplayout.h"

#include <algorithm>
#include <limits>

namespace ZipLayout {

namespace {

// Signatures as u32() returns them: the low byte comes first in the file, so 0x06054b50 is the
// bytes 50 4b 05 06, which begin with "PK".
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kEnd64Signature = 0x06064b50;
constexpr quint32 kLocator64Signature = 0x07064b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kLocalSignature = 0x04034b50;
// Sizes of the fixed parts only; names, extra blocks and comments follow them and are counted
// separately.
constexpr qint64 kEndSize = 22;
constexpr qint64 kLocator64Size = 20;
constexpr qint64 kEnd64Size = 56;
constexpr qint64 kCentralSize = 46;
constexpr qint64 kLocalSize = 30;
constexpr qint64 kMaxComment = 0xffff;

// Little-endian, so the bytes 34 12 give 0x1234. The casts to uchar stop a byte above 0x7f from
// being sign-extended over the other one. Nothing here checks at, so callers compare lengths
// first.
quint16 u16(const QByteArray &b, qsizetype at)
{
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

quint32 u32(const QByteArray &b, qsizetype at)
{
    return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16;
}

quint64 u64(const QByteArray &b, qsizetype at)
{
    return quint64(u32(b, at)) | quint64(u32(b, at + 4)) << 32;
}

// a + b, or nothing when it does not fit.
std::optional<quint64> add(quint64 a, quint64 b)
{
    // Compares with the room left above b, because a + b would already have wrapped.
    if (a > std::numeric_limits<quint64>::max() - b)
        return std::nullopt;
    return a + b;
}

struct End
{
    quint64 entries = 0;
    quint64 size = 0;
    quint64 offset = 0;
};

std::optional<End> readEnd(const Reader &read, quint64 fileSize, quint64 endRecord)
{
    const QByteArray end = read(endRecord, kEndSize);
    if (end.size() != kEndSize || u32(end, 0) != kEndSignature)
        return std::nullopt;
    End result{u16(end, 10), u32(end, 12), u32(end, 16)};
    // A field of all ones means that the real value may stand in the 64-bit end record.
    const bool wants64 =
        result.entries == 0xffff || result.size == 0xffffffff || result.offset == 0xffffffff;
    // The locator lies directly before the end record. Without room for it, or without its
    // signature, the fields are taken literally: an archive may really have 65535 entries.
    if (!wants64 || endRecord < quint64(kLocator64Size))
        return result;
    const QByteArray locator = read(endRecord - kLocator64Size, kLocator64Size);
    if (locator.size() != kLocator64Size || u32(locator, 0) != kLocator64Signature)
        return result;
    // From here on the locator is believed, so a bad 64-bit record gives nothing instead of
    // falling back to the short fields.
    const quint64 end64At = u64(locator, 8);
    if (end64At >= fileSize)
        return std::nullopt;
    const QByteArray end64 = read(end64At, kEnd64Size);
    if (end64.size() != kEnd64Size || u32(end64, 0) != kEnd64Signature)
        return std::nullopt;
    return End{u64(end64, 32), u64(end64, 40), u64(end64, 48)};
}

} // namespace

QList<quint64> endRecordCandidates(const Reader &read, quint64 fileSize)
{
    QList<quint64> found;
    if (fileSize < quint64(kEndSize))
        return found;
    // At most 22 + 65535 = 65557 bytes, as the comment's length is a 16-bit field; a shorter file
    // is read whole.
    const quint64 tailSize = std::min<quint64>(fileSize, kEndSize + kMaxComment);
    const quint64 tailStart = fileSize - tailSize;
    const QByteArray tail = read(tailStart, qint64(tailSize));
    // Starts at the last place where a whole record fits. The index is signed, so a tail shorter
    // than 22 bytes skips the loop.
    for (qsizetype at = tail.size() - kEndSize; at >= 0; --at) {
        if (tail[at] == 'P' && u32(tail, at) == kEndSignature)
            found.append(tailStart + quint64(at));
    }
    return found;
}

std::optional<Directory> readDirectory(const Reader &read, quint64 fileSize, quint64 endRecord)
{
    const std::optional<End> end = readEnd(read, fileSize, endRecord);
    // The offset is tested first so that the subtraction cannot wrap: with a file of 1000 bytes
    // and an offset of 900, the size may be at most 100.
    if (!end || end->offset > fileSize || end->size > fileSize - end->offset)
        return std::nullopt;
    // Every record takes at least its fixed part, so the size bounds the count
    // before anything is reserved for it.
    if (end->entries > end->size / kCentralSize)
        return std::nullopt;
    const QByteArray central = read(end->offset, qint64(end->size));
    if (quint64(central.size()) != end->size)
        return std::nullopt;

    Directory directory;
    directory.start = end->offset;
    directory.size = end->size;
    directory.entries.reserve(size_t(end->entries));
    qsizetype at = 0;
    for (quint64 i = 0; i < end->entries; ++i) {
        if (central.size() - at < kCentralSize || u32(central, at) != kCentralSignature)
            return std::nullopt;
        Entry entry;
        // The 32-bit values are kept apart from the entry, since they decide below which 64-bit
        // values are present.
        quint32 packed = u32(central, at + 20);
        quint32 size = u32(central, at + 24);
        const quint16 nameLength = u16(central, at + 28);
        const quint16 extraLength = u16(central, at + 30);
        const quint16 commentLength = u16(central, at + 32);
        quint32 offset = u32(central, at + 42);
        const qsizetype variable = qsizetype(nameLength) + extraLength + commentLength;
        if (central.size() - at - kCentralSize < variable)
            return std::nullopt;
        entry.name = central.mid(at + kCentralSize, nameLength);
        entry.size = size;
        entry.packedSize = packed;
        entry.headerOffset = offset;

        // The 64-bit fields stand in the extra block, in this order, for
        // those whose 32-bit field is all ones.
        const qsizetype extraEnd = at + kCentralSize + nameLength + extraLength;
        // Each field is a 2-byte id, a 2-byte length and its data. A field that runs past the
        // block ends the walk, and the entry keeps its 32-bit values.
        for (qsizetype field = at + kCentralSize + nameLength; field + 4 <= extraEnd;) {
            const quint16 id = u16(central, field);
            const quint16 length = u16(central, field + 2);
            const qsizetype data = field + 4;
            if (data + length > extraEnd)
                break;
            if (id == 0x0001) {
                qsizetype next = data;
                // Moves on by 8 bytes only for a value that is taken. If size and offset are all
                // ones but the packed size is not, the offset is therefore the second value, at
                // bytes 8 to 15.
                auto take = [&](quint64 *into) {
                    if (next + 8 > data + length)
                        return false;
                    *into = u64(central, next);
                    next += 8;
                    return true;
                };
                if (size == 0xffffffff && !take(&entry.size))
                    return std::nullopt;
                if (packed == 0xffffffff && !take(&entry.packedSize))
                    return std::nullopt;
                if (offset == 0xffffffff && !take(&entry.headerOffset))
                    return std::nullopt;
                break;
            }
            field = data + length;
        }
        at += kCentralSize + variable;

        const auto fixedEnd = add(entry.headerOffset, kLocalSize);
        if (!fixedEnd)
            return std::nullopt;
        // The local header has its own name and extra lengths, which may differ from the
        // directory's. With a header at 0, a name of 8 and an extra block of 28, the data starts
        // at 30 + 36 = 66.
        const QByteArray local = read(entry.headerOffset, kLocalSize);
        const quint64 localNames = local.size() == kLocalSize && u32(local, 0) == kLocalSignature
                                       ? quint64(u16(local, 26)) + u16(local, 28)
                                       : quint64(nameLength);
        entry.dataOffset = *fixedEnd + localNames;
        directory.entries.push_back(std::move(entry));
    }
    return directory;
}

std::optional<std::pair<size_t, size_t>> firstOverlap(const Directory &directory)
{
    // Comparing neighbours in order of start is enough: if each range ends before the next one
    // starts, no two ranges further apart can meet.
    const std::vector<Entry> &entries = directory.entries;
    // The directory takes part as one more range, at position entries.size().
    const size_t directoryIndex = entries.size();
    struct Range
    {
        quint64 start;
        // Empty when the end does not fit in 64 bits.
        std::optional<quint64> end;
        size_t index;
    };
    std::vector<Range> ranges;
    ranges.reserve(entries.size() + 1);
    for (size_t i = 0; i < entries.size(); ++i)
        ranges.push_back(
            {entries[i].headerOffset, add(entries[i].dataOffset, entries[i].packedSize), i});
    ranges.push_back({directory.start, add(directory.start, directory.size), directoryIndex});
    // Stable, so ranges with the same start keep their directory order, with the central directory
    // last.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const Range &a, const Range &b) { return a.start < b.start; });
    for (size_t k = 0; k + 1 < ranges.size(); ++k) {
        // Ends are exclusive: 0 to 50 and 50 to 90 only touch, while 0 to 51 and 50 to 90 overlap.
        // An end that does not fit counts as reaching the next range.
        if (!ranges[k].end || *ranges[k].end > ranges[k + 1].start)
            return std::pair{ranges[k].index, ranges[k + 1].index};
    }
    // The last range has no neighbour to be paired with, so its position is returned twice.
    if (!ranges.back().end)
        return std::pair{ranges.back().index, ranges.back().index};
    return std::nullopt;
}

} // namespace ZipLayout
