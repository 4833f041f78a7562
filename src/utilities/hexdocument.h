#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>

#include <array>
#include <memory>

// One byte change not yet written to the file.
struct HexEdit
{
    qint64 Offset = 0;    // file offset
    quint8 Value = 0;     // the new byte
    quint8 FileValue = 0; // the byte the file holds
};

// The file behind a hex window: reads any size of file on demand through a
// small page cache (a 10 GiB file opens at once), keeps the pending byte edits
// and the ten marks, and writes the edits into the file in place.
class HexDocument
{
public:
    static constexpr int BytesPerRow = 16;
    static constexpr int BookmarkCount = 10;

    enum class CommitResult {
        Ignored, // empty or invalid text, or the value did not change
        Added,   // a new pending edit
        Changed, // the pending edit of the byte got a new value
        Removed, // the byte is back to the file's value, its edit is gone
    };

    HexDocument();
    ~HexDocument();
    HexDocument(const HexDocument &) = delete;
    HexDocument &operator=(const HexDocument &) = delete;

    // Opens fileName read-only and drops every pending edit. The marks stay.
    bool LoadFile(const QString &fileName);
    void Close();
    bool IsOpen() const;
    QString FileName() const { return m_fileName; }
    qint64 Size() const { return m_size; }
    // The scroll bar's maximum in rows: size / 16, truncated.
    qint64 ScrollMaximum() const { return m_size / BytesPerRow; }
    QString ErrorString() const { return m_error; }

    // Up to count bytes of the file from offset, without the pending edits.
    QByteArray Read(qint64 offset, qint64 count) const;
    // The bytes of row (16 × row onwards), fewer on the last row.
    QByteArray Row(qint64 row) const { return Read(row * BytesPerRow, BytesPerRow); }
    // The file's byte at offset, -1 beyond the end.
    int FileByte(qint64 offset) const;
    // The byte as shown: the pending value where there is one.
    int ShownByte(qint64 offset) const;

    // Pending edits in the order they were made, at most one per offset.
    const QList<HexEdit> &PendingEdits() const { return m_edits; }
    bool HasPendingEdits() const { return !m_edits.isEmpty(); }
    // Index in PendingEdits() of the edit of offset, -1 if none.
    int EditIndex(qint64 offset) const;
    // Commits what the edit box holds for the byte at offset, which showed
    // oldValue when the box opened.
    CommitResult CommitEdit(qint64 offset, quint8 oldValue, const QString &text);
    void DiscardEdits();

    // Writes every pending edit into the file in place and reopens it. On
    // failure the edits stay pending and ErrorString() holds the reason.
    bool SaveChanges();

    // Marks: the offset of mark k, -1 when free.
    qint64 Bookmark(int k) const;
    // The mark on offset, -1 if none.
    int BookmarkAt(qint64 offset) const;
    // Ctrl+Shift+k on offset: when the byte carries no other mark, clears mark
    // k if it is on this byte, else puts it here. False when nothing changed.
    bool ToggleBookmark(int k, qint64 offset);

    // The value typed into the edit box: one character stands for its own
    // (windows-1250) code, two are a hexadecimal number. False when invalid.
    static bool ParseEditText(const QString &text, quint8 *value);

private:
    void invalidateCache() const;
    const QByteArray *page(qint64 index) const;

    QString m_fileName;
    std::unique_ptr<QFile> m_file;
    qint64 m_size = 0;
    QString m_error;
    QList<HexEdit> m_edits;
    QHash<qint64, int> m_editIndex;
    std::array<qint64, BookmarkCount> m_bookmarks;

    struct Page
    {
        qint64 index = -1;
        QByteArray data;
        quint64 used = 0;
    };
    mutable std::array<Page, 16> m_pages;
    mutable quint64 m_clock = 0;
};

// Where things stand on the painted rows, and the texts shown beside them.
namespace HexLayout {

constexpr int RowHeight = 20;
constexpr int CharColumnWidth = 141; // the character column's rectangle right edge
constexpr int CharStep = 8;
constexpr int CellLeft = 140;
constexpr int CellWidth = 30;
constexpr int CellsRight = 620; // the edit box never stands here or further right
constexpr int MarkLeft = 621;
constexpr int MarkStep = 20;

// The width a row needs with the given number of marks drawn right of it.
int PaintWidth(int marks);
// Rows that painting draws for a paint box of height pixels.
int VisibleRows(int height);
// Rectangle of the character column of row r.
QRect CharColumnRect(int r);
// Top-left of byte c's character in row r.
QPoint CharPos(int c, int r);
// Rectangle of byte c's hex cell in row r, and where its text starts (an
// edited cell writes its digits one pixel further in).
QRect CellRect(int c, int r);
QPoint CellTextPos(int c, int r, bool edited);
// The j-th mark box drawn right of row r and where its digit goes.
QRect MarkRect(int j, int r);
QPoint MarkTextPos(int j, int r);

// The byte under a mouse release at (x, y), with the first shown row
// topRow: its offset, and the row and column of the cell. -1 when the edit
// box may not open there.
struct Hit
{
    qint64 offset = -1;
    int row = -1;
    int column = -1;
};
Hit HitTest(int x, int y, int paintHeight, qint64 topRow, qint64 fileSize);

// The character a byte shows in the character column.
QChar DisplayChar(quint8 byte);
// Two upper-case hex digits.
QString HexCell(quint8 byte);
// "$0000006E (110)": at least 8 upper-case hex digits, more past 4 GiB.
QString OffsetText(qint64 offset);
// What the position label shows: the first shown offset and the end of the
// shown bytes.
QString PositionText(qint64 firstOffset, qint64 shownBytes);

// The scroll bar holds an int; beyond that many rows its positions stand for
// evenly spread rows.
int ScrollBarMaximum(qint64 maxRow);
qint64 RowFromScrollBar(int value, qint64 maxRow);
int ScrollBarFromRow(qint64 row, qint64 maxRow);

} // namespace HexLayout
