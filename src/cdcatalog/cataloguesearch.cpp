#include "cataloguesearch.h"

#include "platform/codepage.h"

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
    m_starts.reserve(size_t(size / 16 + 2));
    qsizetype start = m_textStart;
    qsizetype i = start;
    while (i < size) {
        const void *lf = std::memchr(data + i, '\n', size_t(size - i));
        const qsizetype end = lf ? static_cast<const char *>(lf) - data : size;
        // A lone CR ends a line too; most files have none before the LF.
        const void *cr = std::memchr(data + i, '\r', size_t(end - i));
        if (cr) {
            const qsizetype at = static_cast<const char *>(cr) - data;
            m_starts.push_back(start);
            start = (at + 1 < size && data[at + 1] == '\n') ? at + 2 : at + 1;
            i = start;
            continue;
        }
        if (!lf)
            break;
        m_starts.push_back(start);
        start = end + 1;
        i = start;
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

bool Searched::nameMatches(QByteArrayView name, const QByteArray &foldedFragment,
                           const QString &lowerFragment, QByteArray *buffer) const
{
    if (m_utf8)
        return decode(name).toLower().contains(lowerFragment);
    if (foldedFragment.isEmpty() || name.size() < foldedFragment.size())
        return false;
    const auto &lower = lowerWin1250();
    buffer->resize(name.size());
    char *out = buffer->data();
    for (qsizetype i = 0; i < name.size(); ++i)
        out[i] = char(lower[uchar(name[i])]);
    return QByteArrayView(out, name.size()).contains(foldedFragment);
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

    const QString lowerFragment = criteria.fragment.toLower();
    QByteArray foldedFragment;
    if (!s.m_utf8 && CodePage::fitsWin1250(lowerFragment)) {
        foldedFragment = CodePage::toWin1250(lowerFragment);
        for (char &c : foldedFragment)
            c = char(lowerWin1250()[uchar(c)]);
    }

    // The files, grouped by their folder's path. A folder's files mostly
    // come one after the other, so a path is looked up once per run.
    QHash<QByteArrayView, int> groupOf; // -1: a drive root
    std::vector<QByteArrayView> keys;
    QByteArrayView previous;
    int current = -1;
    QByteArray buffer;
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
        if (!s.nameMatches(s.lineBytes(first), foldedFragment, lowerFragment, &buffer))
            continue;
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
            s.m_unlisted.append({s.decode(keys[g]), s.m_groups[g]});
    }
    return s;
}

CatalogueFile::Folder Searched::folder(qsizetype k) const
{
    return {line(m_dirs + 1 + 2 * k), line(m_dirs + 2 + 2 * k)};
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
