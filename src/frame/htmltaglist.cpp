/*
 * Finds, reads and orders the fixed-size records of the HTML tag file. A caller gets the path from
 * fileIn and passes it to load, which gathers whole records in a local list, sorts them and only
 * then replaces the stored list.
 */
#include "htmltaglist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

HTMLTagList HTMLTags;

void HTMLTagList::reset()
{
    m_records.clear();
    m_exists = false;
}

QString HTMLTagList::fileIn(const QString &folder)
{
    const QDir dir(folder);
    const QString exact = dir.filePath(QStringLiteral("htmltags.zel"));
    if (QFileInfo::exists(exact))
        return exact;
    for (const QString &name : dir.entryList(QDir::Files)) {
        if (name.compare(QLatin1String("htmltags.zel"), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    // With no match in any letter case the exact name is still returned, so load reports the file
    // as Missing.
    return exact;
}

HTMLTagList::LoadResult HTMLTagList::load(const QString &fileName)
{
    LoadResult result;
    QFile file(fileName);
    if (!file.exists()) {
        result.status = LoadStatus::Missing;
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = LoadStatus::Unreadable;
        result.error = file.errorString();
        return result;
    }
    result.size = file.size();
    QList<QByteArray> records;
    records.reserve(result.size / RecordSize);
    for (;;) {
        QByteArray block = file.read(RecordSize);
        if (block.isEmpty())
            break;
        if (block.size() < RecordSize) {
            result.status = LoadStatus::Truncated;
            break;
        }
        records.append(block);
    }
    // Checked before m_records is touched, so a read error halfway leaves the earlier list in
    // place.
    if (file.error() != QFileDevice::NoError) {
        result.status = LoadStatus::Unreadable;
        result.error = file.errorString();
        return result;
    }
    SortHTMLTags(records);
    m_records = records;
    m_exists = true;
    return result;
}

QByteArray HTMLTagList::tagOf(const QByteArray &record)
{
    if (record.size() <= TagOffset)
        return {};
    // The cast keeps length bytes above 127 from turning negative. In a 513-byte record the text
    // starts at 257, so even length 255 ends at 511, just before the flag byte.
    const int length = std::min<int>(uchar(record[TagOffset]), int(record.size() - TagOffset - 1));
    return record.mid(TagOffset + 1, std::min(length, 255));
}

void SortHTMLTags(QList<QByteArray> &records)
{
    // Records with equal tags keep their order from the file, because the sort is stable.
    std::stable_sort(records.begin(), records.end(), [](const QByteArray &a, const QByteArray &b) {
        const QByteArray ta = HTMLTagList::tagOf(a);
        const QByteArray tb = HTMLTagList::tagOf(b);
        if (ta.size() != tb.size())
            return ta.size() > tb.size();
        return ta < tb;
    });
}
