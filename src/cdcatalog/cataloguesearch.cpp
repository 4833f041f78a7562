#include "cataloguesearch.h"

#include "platform/codepage.h"

#include <QByteArrayMatcher>
#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>

namespace CatalogueSearch {

namespace {

const QByteArray kBom("\xEF\xBB\xBF");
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

QByteArray folderKey(QByteArrayView path)
{
    const qsizetype slash = path.indexOf('\\');
    if (slash < 0)
        return {}; // a drive alone, or no path at all
    // A path from a drive leaves the drive out; one that begins with a
    // backslash has none.
    const QByteArrayView rest = slash == 0 ? path : path.sliced(slash + 1);
    if (!rest.startsWith('\\') && !rest.endsWith('\\') && !rest.contains("\\\\"))
        return rest.toByteArray();
    QByteArray key;
    const QList<QByteArray> parts = rest.toByteArray().split('\\');
    for (const QByteArray &part : parts) {
        if (part.isEmpty())
            continue;
        if (!key.isEmpty())
            key.append('\\');
        key.append(part);
    }
    return key;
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

void Searched::splitLines()
{
    // Every line break (CR LF, LF, a lone CR) ends a line; one at the very
    // end does not start another.
    const char *data = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    m_starts.clear();
    m_starts.reserve(size_t(size / 12 + 2));
    qsizetype start = m_textStart;
    for (qsizetype i = start; i < size; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r')
            continue;
        m_starts.push_back(start);
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // One more entry: where the line after the last would start.
    if (start < size) {
        m_starts.push_back(start);
        m_starts.push_back(size + 1); // as if a break followed
    } else {
        m_starts.push_back(start);
    }
}

QByteArrayView Searched::lineBytes(qsizetype index) const
{
    if (index < 0 || index + 1 >= qsizetype(m_starts.size()))
        return {};
    const char *data = m_bytes.constData();
    const qsizetype start = m_starts[size_t(index)];
    qsizetype end = m_starts[size_t(index + 1)] - 1; // the break's last byte
    if (end > m_bytes.size())
        end = m_bytes.size();
    else if (end > start && data[end] == '\n' && data[end - 1] == '\r')
        --end;
    return QByteArrayView(data + start, std::max<qsizetype>(0, end - start));
}

QString Searched::decode(QByteArrayView bytes) const
{
    if (m_utf8)
        return QString::fromUtf8(bytes);
    return CodePage::fromWin1250(bytes.toByteArray());
}

QString Searched::line(qsizetype index) const
{
    return decode(lineBytes(index));
}

std::vector<qsizetype> Searched::namesWith(const QString &fragment) const
{
    std::vector<qsizetype> found;
    const QString lower = fragment.toLower();
    if (lower.isEmpty())
        return found;
    if (m_utf8) {
        for (qsizetype j = 0; j < m_fileCount; ++j) {
            if (decode(lineBytes(m_files + 1 + 4 * j)).toLower().contains(lower))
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
    QByteArray names;
    std::vector<qsizetype> ends; // where each name ends in names
    names.reserve(m_fileCount * 24);
    ends.reserve(size_t(m_fileCount));
    for (qsizetype j = 0; j < m_fileCount; ++j) {
        const QByteArrayView name = lineBytes(m_files + 1 + 4 * j);
        const qsizetype at = names.size();
        names.resize(at + name.size() + 1);
        char *out = names.data() + at;
        for (qsizetype i = 0; i < name.size(); ++i)
            out[i] = char(fold[uchar(name[i])]);
        out[name.size()] = '\n';
        ends.push_back(at + name.size());
    }
    const QByteArrayMatcher matcher(needle);
    qsizetype from = 0;
    while ((from = matcher.indexIn(names, from)) >= 0) {
        const auto end = std::lower_bound(ends.cbegin(), ends.cend(), from);
        if (end == ends.cend())
            break;
        found.push_back(qsizetype(end - ends.cbegin()));
        from = *end + 1; // the next name
    }
    return found;
}

std::optional<Searched> Searched::search(const QByteArray &bytes, const Criteria &criteria)
{
    Searched s;
    s.m_bytes = bytes;
    s.m_utf8 = bytes.startsWith(kBom);
    s.m_textStart = s.m_utf8 ? kBom.size() : 0;
    s.splitLines();
    const qsizetype lineCount = qsizetype(s.m_starts.size()) - 1;
    for (qsizetype i = lineCount - 1; i >= 0 && (s.m_dirs < 0 || s.m_files < 0); --i) {
        const QByteArrayView text = s.lineBytes(i);
        if (s.m_dirs < 0 && text == QByteArrayView("--- Dirs ---"))
            s.m_dirs = i;
        else if (s.m_files < 0 && text == QByteArrayView("--- Files ---"))
            s.m_files = i;
    }
    if (s.m_dirs < 0 || s.m_files < 0)
        return std::nullopt;
    s.m_folderCount = std::max<qsizetype>(0, (s.m_files - s.m_dirs - 1) / 2);
    s.m_fileCount = std::max<qsizetype>(0, (lineCount - s.m_files - 1) / 4);

    const std::vector<qsizetype> withName = s.namesWith(criteria.fragment);
    auto nextNamed = withName.cbegin();

    // The files, grouped by their folder's path. A folder's files mostly
    // come one after the other, so a path is looked up once per run.
    QHash<QByteArrayView, int> groupOf; // -1: a drive root
    std::vector<QByteArrayView> keys;
    QByteArrayView previous;
    int current = -1;
    for (qsizetype j = 0; j < s.m_fileCount; ++j) {
        const qsizetype first = s.m_files + 1 + 4 * j;
        const QByteArrayView folder = s.lineBytes(first + 1);
        if (j == 0 || folder != previous) {
            previous = folder;
            const auto found = groupOf.constFind(folder);
            if (found != groupOf.cend()) {
                current = *found;
            } else {
                current = isDriveRoot(folder) ? -1 : int(s.m_groups.size());
                if (current >= 0) {
                    s.m_groups.emplace_back();
                    keys.push_back(folder);
                }
                groupOf.insert(folder, current);
            }
        }
        Group &group = current < 0 ? s.m_root : s.m_groups[size_t(current)];
        ++group.records;
        if (nextNamed == withName.cend() || *nextNamed != j)
            continue;
        ++nextNamed;
        if (criteria.filter != FragmentOnly &&
            !passesFilter(criteria, s.line(first + 2), s.line(first + 3)))
            continue;
        group.hits.append(j);
        ++s.m_hitCount;
    }

    // Which group each folder record's path names.
    std::vector<bool> named(s.m_groups.size(), false);
    s.m_folderGroups.assign(size_t(s.m_folderCount), -1);
    QByteArray path;
    for (qsizetype k = 0; k < s.m_folderCount; ++k) {
        const QByteArrayView name = s.lineBytes(s.m_dirs + 1 + 2 * k);
        const QByteArrayView parent = s.lineBytes(s.m_dirs + 2 + 2 * k);
        path.clear();
        path.append(parent.data(), parent.size());
        if (!isDriveRoot(parent))
            path.append('\\');
        path.append(name.data(), name.size());
        const int group = groupOf.value(QByteArrayView(path), -1);
        s.m_folderGroups[size_t(k)] = group;
        if (group >= 0)
            named[size_t(group)] = true;
    }
    for (size_t g = 0; g < s.m_groups.size(); ++g) {
        if (!named[g])
            s.m_unlisted.append({keys[g].toByteArray(), s.m_groups[g]});
    }
    return s;
}

CatalogueFile::File Searched::file(qsizetype j) const
{
    const qsizetype first = m_files + 1 + 4 * j;
    return {line(first), line(first + 1), line(first + 2), line(first + 3)};
}

const Group &Searched::filesOf(qsizetype k) const
{
    const int group = k >= 0 && k < m_folderCount ? m_folderGroups[size_t(k)] : -1;
    return group < 0 ? kNoFiles : m_groups[size_t(group)];
}

} // namespace CatalogueSearch
