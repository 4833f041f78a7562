#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One entry of the HTML tag list and one record of "htmltags.zel": 513 bytes,
// Name (256) and Tag (256) as length-prefixed windows-1250 strings, then the
// closing-tag flag (written as 1, any non-zero byte read as set).
struct HTMLTagRecord
{
    static constexpr qsizetype RecordSize = 513;

    QString Name;
    QString Tag; // upper case, without "<" and ">"
    bool HasClosingTag = false;

    static HTMLTagRecord fromBytes(const QByteArray &record);
    // Name and Tag are cut to 255 characters; unused bytes are zero.
    QByteArray toBytes() const;

    bool operator==(const HTMLTagRecord &other) const = default;
};

// Decodes the raw records of the program's tag list (the frame keeps them raw).
QList<HTMLTagRecord> HTMLTagRecords(const QList<QByteArray> &records);
QList<QByteArray> HTMLTagBlocks(const QList<HTMLTagRecord> &records);

// The program's tag list as records (empty when it was never read).
QList<HTMLTagRecord> CurrentHTMLTags();
// Replaces the program's tag list (the list then exists).
void SetCurrentHTMLTags(const QList<HTMLTagRecord> &records);

// Longer tags first, equally long ones ascending by byte value.
void SortHTMLTags(QList<HTMLTagRecord> &records);

// Reads every whole record of fileName into records. False with error when
// the file cannot be read or its length is not a multiple of 513 (the whole
// records before the broken tail are still returned).
bool ReadHTMLTagFile(const QString &fileName, QList<HTMLTagRecord> *records, QString *error);

// Writes the records in list order through a temporary file renamed over
// fileName; on failure the old file stays and error says why.
bool WriteHTMLTagFile(const QString &fileName, const QList<HTMLTagRecord> &records, QString *error);
