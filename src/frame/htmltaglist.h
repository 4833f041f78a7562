#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The HTML tag list of the running program: the records of "htmltags.zel",
// each kept as its raw 513-byte block (Name and Tag as length-prefixed
// windows-1250 strings of 256 bytes, then the closing-tag flag). It is read
// once per run; until then it does not exist.
class HTMLTagList
{
public:
    static constexpr qsizetype RecordSize = 513;
    static constexpr qsizetype TagOffset = 256;
    static constexpr qsizetype FlagOffset = 512;

    enum class LoadStatus {
        Loaded,     // every record read
        Missing,    // no such file; the list stays as it was
        Truncated,  // the length is not a multiple of 513: the whole records were kept
        Unreadable, // the file could not be read; the list stays as it was
    };
    struct LoadResult
    {
        LoadStatus status = LoadStatus::Loaded;
        qint64 size = 0; // the file's length in bytes
        QString error;   // why it could not be read
    };

    bool exists() const { return m_exists; }
    // Forgets the list: it does not exist until the next load.
    void reset();
    QList<QByteArray> &records() { return m_records; }
    const QList<QByteArray> &records() const { return m_records; }

    // Creates the list from the file and sorts it. Does nothing when the file
    // does not exist.
    LoadResult load(const QString &fileName);

    // The tag file in folder: "htmltags.zel", or a name differing only in
    // letter case (files copied from systems that ignore case).
    static QString fileIn(const QString &folder);

    // The Tag field of a record (the text between its length byte and its length).
    static QByteArray tagOf(const QByteArray &record);

private:
    QList<QByteArray> m_records;
    bool m_exists = false;
};

// Longer tags first, equally long ones ascending by byte value, so that a
// tag is tried before a shorter tag that is its prefix ("THEAD" before "TH").
void SortHTMLTags(QList<QByteArray> &records);

// The program's one tag list.
extern HTMLTagList HTMLTags;
