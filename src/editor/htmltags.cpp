/*
 * Translates HTML tag entries between in-memory records and fixed 513-byte blocks, for the
 * program's shared list and for files. Both routes go through fromBytes and toBytes, which rest on
 * one pair of field helpers, so list and file share one layout. The shared list stays in raw form:
 * reading it decodes a fresh copy, and edits to that copy take effect once they are set back.
 */
#include "htmltags.h"

#include "frame/htmltaglist.h"
#include "platform/codepage.h"
#include "platform/savefile.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace {

constexpr qsizetype FieldSize = 256;

// The first byte holds the length, so a field carries at most 255 text bytes. The length is also
// capped by what the record really holds: a stored 200 with 10 bytes left yields 10.
QString readField(const QByteArray &record, qsizetype offset)
{
    if (record.size() <= offset)
        return {};
    const qsizetype available = std::min<qsizetype>(FieldSize - 1, record.size() - offset - 1);
    const qsizetype length = std::min<qsizetype>(uchar(record[offset]), available);
    return CodePage::fromWin1250(record.mid(offset + 1, length));
}

void writeField(QByteArray &record, qsizetype offset, const QString &text)
{
    // Cut after the conversion, because the limit counts encoded bytes and the length must fit in
    // one byte. The record must already have its full size.
    const QByteArray bytes = CodePage::toWin1250(text).left(FieldSize - 1);
    record[offset] = char(bytes.size());
    std::copy(bytes.begin(), bytes.end(), record.begin() + offset + 1);
}

} // namespace

HTMLTagRecord HTMLTagRecord::fromBytes(const QByteArray &record)
{
    HTMLTagRecord r;
    r.Name = readField(record, 0);
    r.Tag = readField(record, FieldSize);
    // The flag is byte 512, right after the two fields; a shorter record reads as having no
    // closing tag.
    r.HasClosingTag = record.size() > 2 * FieldSize && record[2 * FieldSize] != 0;
    return r;
}

QByteArray HTMLTagRecord::toBytes() const
{
    QByteArray record(RecordSize, '\0');
    writeField(record, 0, Name);
    writeField(record, FieldSize, Tag);
    record[2 * FieldSize] = HasClosingTag ? 1 : 0;
    return record;
}

QList<HTMLTagRecord> HTMLTagRecords(const QList<QByteArray> &records)
{
    QList<HTMLTagRecord> result;
    result.reserve(records.size());
    for (const QByteArray &block : records)
        result.append(HTMLTagRecord::fromBytes(block));
    return result;
}

QList<QByteArray> HTMLTagBlocks(const QList<HTMLTagRecord> &records)
{
    QList<QByteArray> result;
    result.reserve(records.size());
    for (const HTMLTagRecord &record : records)
        result.append(record.toBytes());
    return result;
}

QList<HTMLTagRecord> CurrentHTMLTags()
{
    return HTMLTagRecords(HTMLTags.records());
}

void SetCurrentHTMLTags(const QList<HTMLTagRecord> &records)
{
    HTMLTags.records() = HTMLTagBlocks(records);
}

void SortHTMLTags(QList<HTMLTagRecord> &records)
{
    // Sizes and order come from the windows-1250 bytes, not from QString's order: "TABLE" precedes
    // "BODY", which precedes "HEAD". Being stable, the sort keeps entries with equal tags in their
    // earlier order.
    std::stable_sort(records.begin(), records.end(),
                     [](const HTMLTagRecord &a, const HTMLTagRecord &b) {
                         const QByteArray ta = CodePage::toWin1250(a.Tag);
                         const QByteArray tb = CodePage::toWin1250(b.Tag);
                         if (ta.size() != tb.size())
                             return ta.size() > tb.size();
                         return ta < tb;
                     });
}

bool ReadHTMLTagFile(const QString &fileName, QList<HTMLTagRecord> *records, QString *error)
{
    // Cleared before the file is opened, so a failed open leaves an empty list, not the previous
    // entries.
    records->clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    // Integer division drops a broken tail: 1030 bytes give 2 records, and the 4 bytes left over
    // cause the error below.
    const qsizetype whole = bytes.size() / HTMLTagRecord::RecordSize;
    records->reserve(whole);
    for (qsizetype i = 0; i < whole; ++i)
        records->append(HTMLTagRecord::fromBytes(
            bytes.mid(i * HTMLTagRecord::RecordSize, HTMLTagRecord::RecordSize)));
    if (bytes.size() % HTMLTagRecord::RecordSize != 0) {
        *error =
            QStringLiteral(
                "%1: a(z) %2 bájtos hossz nem a(z) %3 bájtos rekordméret egész számú többszöröse")
                .arg(fileName)
                .arg(bytes.size())
                .arg(HTMLTagRecord::RecordSize);
        return false;
    }
    error->clear();
    return true;
}

bool WriteHTMLTagFile(const QString &fileName, const QList<HTMLTagRecord> &records, QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    for (const HTMLTagRecord &record : records) {
        // A short write counts as a failure too. The error text is fetched before the writing is
        // cancelled.
        if (file.write(record.toBytes()) != HTMLTagRecord::RecordSize) {
            *error = file.errorString();
            file.cancelWriting();
            return false;
        }
    }
    if (!CommitSaveFile(file)) {
        *error = file.errorString();
        return false;
    }
    error->clear();
    return true;
}
