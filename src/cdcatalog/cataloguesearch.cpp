#include "cataloguesearch.h"

#include "platform/codepage.h"

#include <QByteArrayMatcher>
#include <QFile>
#include <QHash>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace CatalogueSearch {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
constexpr QByteArrayView kDirsMarker("--- Dirs ---");
constexpr QByteArrayView kFilesMarker("--- Files ---");
const Group kNoFiles;

// Each windows-1250 byte's lower-case letter, as a byte of the same page.
const std::array<unsigned char, 256> &lowerWin1250()
{
    static const std::array<unsigned char, 256> table = [] {
        QHash<char16_t, unsigned char> byteOf;
        for (int b = 255; b >= 0; --b)
            byteOf.insert(CodePage::win1250Char(uchar(b)).unicode(), uchar(b));
        std::array<unsigned char, 256> lower{};
        for (int b = 0; b < 256; ++b) {
            const char16_t folded = CodePage::win1250Char(uchar(b)).toLower().unicode();
            lower[size_t(b)] = byteOf.value(folded, uchar(b));
        }
        return lower;
    }();
    return table;
}

bool isDriveRoot(QByteArrayView path)
{
    const qsizetype slash = path.indexOf('\\');
    return slash >= 0 && slash == path.size() - 1;
}

bool passesFilter(const Criteria &criteria, const QString &size, const QString &time)
{
    if (criteria.filter == BySize && criteria.sizeComparison >= 0) {
        bool ok = false;
        const qint64 bytes = size.toLongLong(&ok);
        if (!ok)
            return false;
        switch (criteria.sizeComparison) {
        case SizeEqual:
            return bytes == criteria.size;
        case SizeAtLeast:
            return bytes >= criteria.size;
        case SizeAtMost:
            return bytes <= criteria.size;
        default:
            return true;
        }
    }
    if (criteria.filter == ByDate && criteria.dateComparison >= 0) {
        const qsizetype blank = time.indexOf(QLatin1Char(' '));
        const QString day = blank < 0 ? time : time.left(blank);
        // Both are written year first with fixed widths, so the texts sort
        // as the dates do.
        const int order = day.compare(criteria.date);
        switch (criteria.dateComparison) {
        case DateEqual:
            return order == 0;
        case DateBefore:
            return order < 0;
        case DateAfter:
            return order > 0;
        default:
            return true;
        }
    }
    return true;
}

} // namespace

QByteArrayView folderKey(QByteArrayView path, QByteArray *storage)
{
    const qsizetype slash = path.indexOf('\\');
    if (slash < 0)
        return {}; // a drive alone, or no path at all
    // A path from a drive leaves the drive out; one that begins with a
    // backslash has none.
    const QByteArrayView rest = slash == 0 ? path : path.sliced(slash + 1);
    if (!rest.startsWith('\\') && !rest.endsWith('\\') && !rest.contains("\\\\"))
        return rest;
    storage->clear();
    const QList<QByteArray> parts = rest.toByteArray().split('\\');
    for (const QByteArray &part : parts) {
        if (part.isEmpty())
            continue;
        if (!storage->isEmpty())
            storage->append('\\');
        storage->append(part);
    }
    return *storage;
}

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy.MM.dd."));
}

bool matches(const Criteria &criteria, const QString &name, const QString &size,
             const QString &time)
{
    if (criteria.fragment.isEmpty() || !name.toLower().contains(criteria.fragment.toLower()))
        return false;
    return passesFilter(criteria, size, time);
}

// --- one catalogue ------------------------------------------------------------

namespace {

// Where the line that starts at i ends: its first CR or LF, or the end.
// Sixteen bytes are looked at in one step where the processor can.
inline qsizetype lineEnd(const char *data, qsizetype i, qsizetype size)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const int breaks =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)));
        if (breaks != 0)
            return i + __builtin_ctz(unsigned(breaks));
    }
#endif
    for (; i < size; ++i) {
        const auto c = uchar(data[i]);
        if (c <= '\r' && (c == '\n' || c == '\r'))
            break;
    }
    return i;
}

// Where the next line starts after a line that ends at end (CR LF, LF and
// a lone CR each end a line).
inline qsizetype afterBreak(const char *data, qsizetype end, qsizetype size)
{
    if (end >= size)
        return size;
    return (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') ? end + 2 : end + 1;
}

// The lines of a stretch of bytes, one after the other. The line breaks are
// found sixteen bytes at a time, for all the lines in them at once, not
// line by line: the records' lines are short.
class LineScanner
{
public:
    LineScanner(const char *data, qsizetype from, qsizetype size)
        : m_data(data), m_size(size), m_at(from), m_base(from)
    {
        load();
    }

    // Where the next line starts.
    qsizetype at() const { return m_at; }

    // The next line; false at the end of the bytes.
    bool next(QByteArrayView *line)
    {
        if (m_at >= m_size)
            return false;
        const qsizetype end = nextBreak();
        *line = QByteArrayView(m_data + m_at, end - m_at);
        m_at = afterBreak(m_data, end, m_size);
        return true;
    }

private:
    // The breaks among the sixteen bytes from m_base, one bit each.
    void load()
    {
        const qsizetype count = std::min<qsizetype>(16, m_size - m_base);
        m_mask = 0;
#if defined(__SSE2__)
        if (count == 16) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_data + m_base));
            m_mask = unsigned(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                               _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')))));
            return;
        }
#endif
        for (qsizetype i = 0; i < count; ++i) {
            const char c = m_data[m_base + i];
            if (c == '\n' || c == '\r')
                m_mask |= 1u << i;
        }
    }

    // The first CR or LF where the next line starts or after it; the end
    // of the bytes when there is none.
    qsizetype nextBreak()
    {
        for (;;) {
            while (m_mask == 0) {
                m_base += 16;
                if (m_base >= m_size)
                    return m_size;
                load();
            }
            const qsizetype at = m_base + __builtin_ctz(m_mask);
            m_mask &= m_mask - 1;
            if (at >= m_at) // else the LF of a CR LF already passed
                return at;
        }
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_at;   // where the next line starts
    qsizetype m_base; // the sixteen bytes m_mask tells of
    unsigned m_mask = 0;
};

// The last line that is exactly marker: where it starts, and in *next
// where the line after it starts; -1 when there is none. (Searched for
// forwards: a marker near the start is found at once, and the matcher skips
// through the rest.)
qsizetype lastMarker(QByteArrayView text, const QByteArrayMatcher &marker, qsizetype *next)
{
    const qsizetype length = marker.pattern().size();
    qsizetype last = -1;
    for (qsizetype at = marker.indexIn(text, 0); at >= 0; at = marker.indexIn(text, at + 1)) {
        const qsizetype end = at + length;
        const bool starts = at == 0 || text.at(at - 1) == '\n' || text.at(at - 1) == '\r';
        const bool ends = end == text.size() || text.at(end) == '\n' || text.at(end) == '\r';
        if (starts && ends) {
            last = at;
            *next = afterBreak(text.data(), end, text.size());
        }
    }
    return last;
}

} // namespace

// --- the buffers ---------------------------------------------------------------

struct Searched::Buffers
{
    QByteArray bytes;                // the catalogue's
    std::vector<qsizetype> records;  // where each file record starts
    QByteArray foldedNames;          // the names lower-cased, one a line
    std::vector<qsizetype> nameEnds; // where each name ends in foldedNames
    std::vector<int> groupOfRecord;  // each record's folder group
};

namespace {

// Buffers given back, for the next searches; a few, as many as searches run
// at a time.
struct BufferPool
{
    std::mutex mutex;
    std::vector<std::unique_ptr<Searched::Buffers>> free;
};

BufferPool &bufferPool()
{
    static BufferPool pool;
    return pool;
}

constexpr size_t kPooledBuffers = 64;

} // namespace

std::shared_ptr<Searched::Buffers> Searched::borrowBuffers()
{
    std::unique_ptr<Buffers> buffers;
    {
        BufferPool &pool = bufferPool();
        std::lock_guard lock(pool.mutex);
        if (!pool.free.empty()) {
            buffers = std::move(pool.free.back());
            pool.free.pop_back();
        }
    }
    if (!buffers)
        buffers = std::make_unique<Buffers>();
    return std::shared_ptr<Buffers>(buffers.release(), [](Buffers *given) {
        std::unique_ptr<Buffers> back(given);
        // What the next search does not overwrite goes now; the room stays.
        back->bytes.resize(0);
        back->records.clear();
        BufferPool &pool = bufferPool();
        std::lock_guard lock(pool.mutex);
        if (pool.free.size() < kPooledBuffers)
            pool.free.push_back(std::move(back));
    });
}

qsizetype Searched::fileCount() const
{
    return qsizetype(m_buffers->records.size());
}

QString Searched::decode(QByteArrayView bytes) const
{
    if (m_utf8)
        return QString::fromUtf8(bytes);
    return CodePage::fromWin1250(bytes.toByteArray());
}

std::array<QByteArrayView, 4> Searched::recordLines(qsizetype j) const
{
    std::array<QByteArrayView, 4> lines;
    const char *data = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    qsizetype at = m_buffers->records[size_t(j)];
    for (QByteArrayView &line : lines) {
        const qsizetype end = lineEnd(data, at, size);
        line = QByteArrayView(data + at, end - at);
        at = afterBreak(data, end, size);
    }
    return lines;
}

std::vector<qsizetype> Searched::namesWith(const QString &fragment) const
{
    const QByteArray &foldedNames = m_buffers->foldedNames;
    const std::vector<qsizetype> &nameEnds = m_buffers->nameEnds;
    std::vector<qsizetype> found;
    const QString lower = fragment.toLower();
    if (lower.isEmpty())
        return found;
    if (m_utf8) {
        for (qsizetype j = 0; j < fileCount(); ++j) {
            if (decode(recordLines(j)[0]).toLower().contains(lower))
                found.push_back(j);
        }
        return found;
    }
    // A fragment windows-1250 cannot write is in no name of the file.
    if (!CodePage::fitsWin1250(lower))
        return found;
    const auto &fold = lowerWin1250();
    QByteArray needle = CodePage::toWin1250(lower);
    for (char &c : needle)
        c = char(fold[uchar(c)]);
    // The names, lower-cased one after the other with a line break between
    // them, are searched in one go.
    const char *names = foldedNames.constData();
    const qsizetype size = foldedNames.size();
    qsizetype from = 0;
    while (from < size) {
        const void *hit =
            memmem(names + from, size_t(size - from), needle.constData(), size_t(needle.size()));
        if (!hit)
            break;
        const qsizetype at = static_cast<const char *>(hit) - names;
        const auto end = std::lower_bound(nameEnds.cbegin(), nameEnds.cend(), at);
        if (end == nameEnds.cend())
            break;
        found.push_back(qsizetype(end - nameEnds.cbegin()));
        from = *end + 1; // the next name
    }
    return found;
}

Searched::Searched(const std::shared_ptr<Buffers> &buffers)
    : m_buffers(buffers), m_bytes(buffers->bytes), m_utf8(m_bytes.startsWith(kUtf8Bom)),
      m_textStart(m_utf8 ? kUtf8Bom.size() : 0)
{
    m_buffers->records.clear();
}

std::optional<Searched> Searched::search(const QByteArray &bytes, const Criteria &criteria)
{
    const std::shared_ptr<Buffers> buffers = borrowBuffers();
    buffers->bytes = bytes;
    return search(buffers, criteria);
}

std::optional<Searched> Searched::search(const std::shared_ptr<Buffers> &buffers,
                                         const Criteria &criteria)
{
    Markers markers;
    {
        Searched s(buffers);
        if (s.firstMarkers(&markers) && s.read(markers, criteria, true))
            return s;
    }
    // Markers written more than once: the last of each counts.
    Searched s(buffers);
    if (!s.lastMarkers(&markers))
        return std::nullopt;
    s.read(markers, criteria, false);
    return s;
}

bool Searched::firstMarkers(Markers *markers) const
{
    const char *data = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    for (qsizetype at = m_textStart; at < size;) {
        const qsizetype end = lineEnd(data, at, size);
        const QByteArrayView line(data + at, end - at);
        const qsizetype next = afterBreak(data, end, size);
        if (line == kDirsMarker) {
            markers->dirs = at;
            markers->afterDirs = next;
        } else if (line == kFilesMarker) {
            markers->files = at;
            markers->afterFiles = next;
            return markers->dirs >= 0;
        }
        at = next;
    }
    return false;
}

bool Searched::lastMarkers(Markers *markers) const
{
    const QByteArrayView text(m_bytes.constData() + m_textStart, m_bytes.size() - m_textStart);
    static const QByteArrayMatcher dirsMarker(kDirsMarker.toByteArray());
    static const QByteArrayMatcher filesMarker(kFilesMarker.toByteArray());
    qsizetype afterDirs = 0;
    qsizetype afterFiles = 0;
    const qsizetype dirs = lastMarker(text, dirsMarker, &afterDirs);
    const qsizetype files = lastMarker(text, filesMarker, &afterFiles);
    if (dirs < 0 || files < 0)
        return false;
    *markers = {m_textStart + dirs, m_textStart + afterDirs, m_textStart + files,
                m_textStart + afterFiles};
    return true;
}

bool Searched::read(const Markers &markers, const Criteria &criteria, bool untilMarker)
{
    const char *data = m_bytes.constData();
    const qsizetype size = m_bytes.size();

    // The description and the date: the second and third lines.
    {
        qsizetype at = m_textStart;
        std::array<QByteArrayView, 3> head;
        for (QByteArrayView &line : head) {
            if (at >= size)
                break;
            const qsizetype end = lineEnd(data, at, size);
            line = QByteArrayView(data + at, end - at);
            at = afterBreak(data, end, size);
        }
        m_description = head[1];
        m_date = head[2];
    }

    // The folder records: the whole pairs of lines between the markers.
    if (markers.dirs < markers.files) {
        for (qsizetype at = markers.afterDirs; at < markers.files;) {
            const qsizetype end = lineEnd(data, at, markers.files);
            m_folderLines.emplace_back(data + at, end - at);
            at = afterBreak(data, end, size);
        }
        if (m_folderLines.size() % 2 != 0)
            m_folderLines.pop_back();
    }

    // The file records: whole runs of four lines after the files marker.
    // Each name goes lower-cased into one text; each record's folder is
    // looked up once for each run of records in the same folder.
    const auto &fold = lowerWin1250();
    const bool folding = !m_utf8 && !criteria.fragment.isEmpty();
    QByteArray &foldedNames = m_buffers->foldedNames;
    qsizetype foldedSize = 0;
    foldedNames.resize(folding ? size - markers.afterFiles : 0);
    std::vector<qsizetype> &nameEnds = m_buffers->nameEnds;
    nameEnds.clear();
    std::vector<int> &groupOfRecord = m_buffers->groupOfRecord;
    groupOfRecord.clear();
    std::vector<qsizetype> &records = m_buffers->records;
    QHash<QByteArrayView, int> groupOf; // -1: a drive root
    std::vector<QByteArrayView> keys;
    QByteArrayView previous;
    int current = -1;
    LineScanner scanner(data, markers.afterFiles, size);
    while (scanner.at() < size) {
        const qsizetype start = scanner.at();
        std::array<QByteArrayView, 4> lines;
        int got = 0;
        for (; got < 4 && scanner.next(&lines[size_t(got)]); ++got) {
            const QByteArrayView line = lines[size_t(got)];
            if (untilMarker && line.size() >= 12 && line.front() == '-' &&
                (line == kDirsMarker || line == kFilesMarker))
                return false;
        }
        if (got < 4)
            break; // not a whole record
        records.push_back(start);
        if (folding) {
            const QByteArrayView name = lines[0];
            char *out = foldedNames.data() + foldedSize;
            qsizetype i = 0;
#if defined(__SSE2__)
            // Sixteen letters at a time while they are plain ASCII, whose
            // capitals are lower-cased by adding 32. A block may run past
            // the name: what it writes there is overwritten or cut off, and
            // the reads stay inside the bytes, the writes inside the room.
            const char *end = data + size;
            const char *room = foldedNames.constData() + foldedNames.size();
            for (; i < name.size() && name.data() + i + 16 <= end && out + i + 16 <= room;
                 i += 16) {
                const __m128i bytes =
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(name.data() + i));
                if (_mm_movemask_epi8(bytes) != 0)
                    break;
                const __m128i capital =
                    _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('A' - 1)),
                                  _mm_cmplt_epi8(bytes, _mm_set1_epi8('Z' + 1)));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                                 _mm_add_epi8(bytes, _mm_and_si128(capital, _mm_set1_epi8(32))));
            }
#endif
            for (; i < name.size(); ++i)
                out[i] = char(fold[uchar(name[i])]);
            out[name.size()] = '\n';
            foldedSize += name.size() + 1;
            nameEnds.push_back(foldedSize - 1);
        }
        const QByteArrayView folder = lines[1];
        if (records.size() == 1 || folder != previous) {
            previous = folder;
            const auto found = groupOf.constFind(folder);
            if (found != groupOf.cend()) {
                current = *found;
            } else {
                current = isDriveRoot(folder) ? -1 : int(m_groups.size());
                if (current >= 0) {
                    m_groups.emplace_back();
                    keys.push_back(folder);
                }
                groupOf.insert(folder, current);
            }
        }
        groupOfRecord.push_back(current);
        ++(current < 0 ? m_root : m_groups[size_t(current)]).records;
    }
    foldedNames.resize(foldedSize);

    // The records that match.
    for (qsizetype j : namesWith(criteria.fragment)) {
        if (criteria.filter != FragmentOnly) {
            const std::array<QByteArrayView, 4> lines = recordLines(j);
            if (!passesFilter(criteria, decode(lines[2]), decode(lines[3])))
                continue;
        }
        const int group = groupOfRecord[size_t(j)];
        (group < 0 ? m_root : m_groups[size_t(group)]).hits.append(j);
        ++m_hitCount;
    }

    // Which group each folder record's path names.
    std::vector<bool> named(m_groups.size(), false);
    m_folderGroups.assign(size_t(folderCount()), -1);
    QByteArray path;
    for (qsizetype k = 0; k < folderCount(); ++k) {
        const QByteArrayView name = folderName(k);
        const QByteArrayView parent = folderParent(k);
        path.clear();
        path.append(parent.data(), parent.size());
        if (!isDriveRoot(parent))
            path.append('\\');
        path.append(name.data(), name.size());
        const int group = groupOf.value(QByteArrayView(path), -1);
        m_folderGroups[size_t(k)] = group;
        if (group >= 0)
            named[size_t(group)] = true;
    }
    for (size_t g = 0; g < m_groups.size(); ++g) {
        if (!named[g])
            m_unlisted.append({keys[g].toByteArray(), m_groups[g]});
    }
    return true;
}

CatalogueFile::File Searched::file(qsizetype j) const
{
    const std::array<QByteArrayView, 4> lines = recordLines(j);
    return {decode(lines[0]), decode(lines[1]), decode(lines[2]), decode(lines[3])};
}

const Group &Searched::filesOf(qsizetype k) const
{
    const int group = k >= 0 && k < folderCount() ? m_folderGroups[size_t(k)] : -1;
    return group < 0 ? kNoFiles : m_groups[size_t(group)];
}

std::optional<Searched> searchFile(const QString &fileName, const Criteria &criteria)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read into the room of an earlier search.
    const std::shared_ptr<Searched::Buffers> buffers = Searched::borrowBuffers();
    QByteArray &bytes = buffers->bytes;
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size())
            bytes.resize(std::max<qsizetype>(size + 65536, file.size() + 1));
        const qint64 got = file.read(bytes.data() + size, bytes.size() - size);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        size += got;
    }
    bytes.resize(size);
    return Searched::search(buffers, criteria);
}

} // namespace CatalogueSearch
