/*
 * Reads a file through a few cached 64 KiB pages and keeps byte edits in memory until
 * SaveChanges() patches them into the file. Read() and FileByte() give the file's own bytes,
 * ShownByte() lays the edits over them, and CommitEdit() maintains the edits in a list with a map
 * from offset to list position. The HexLayout functions are plain arithmetic for the view: they
 * turn columns and rows into pixels, pixels into offsets, and rows into scroll bar values.
 */
#include "hexdocument.h"

#include "platform/codepage.h"
#include "platform/hexdigit.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
constexpr qint64 kPageSize = 64 * 1024;
} // namespace

HexDocument::HexDocument()
{
    m_bookmarks.fill(-1);
}

HexDocument::~HexDocument() = default;

// The old document is closed first, so a failed open leaves nothing open. Bookmarks are kept,
// which lets them survive the reload at the end of SaveChanges().
bool HexDocument::LoadFile(const QString &fileName)
{
    Close();
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly)) {
        m_error = file->errorString();
        return false;
    }
    m_fileName = fileName;
    m_size = file->size();
    m_file = std::move(file);
    m_error.clear();
    return true;
}

void HexDocument::Close()
{
    DiscardEdits();
    invalidateCache();
    m_file.reset();
    m_size = 0;
}

bool HexDocument::IsOpen() const
{
    return m_file != nullptr;
}

void HexDocument::invalidateCache() const
{
    for (Page &p : m_pages) {
        p.index = -1;
        p.data.clear();
    }
}

// Returns the cached page or loads it into the slot used longest ago, judged by a counter raised
// at each use. The pointer holds until a later call reuses the slot. A failed read leaves the old
// contents of that slot intact.
const QByteArray *HexDocument::page(qint64 index) const
{
    Page *victim = &m_pages[0];
    for (Page &p : m_pages) {
        if (p.index == index) {
            p.used = ++m_clock;
            return &p.data;
        }
        if (p.used < victim->used)
            victim = &p;
    }
    if (!m_file || !m_file->seek(index * kPageSize))
        return nullptr;
    QByteArray data = m_file->read(kPageSize);
    if (data.isEmpty())
        return nullptr;
    victim->index = index;
    victim->data = std::move(data);
    victim->used = ++m_clock;
    return &victim->data;
}

QByteArray HexDocument::Read(qint64 offset, qint64 count) const
{
    QByteArray out;
    if (offset < 0 || count <= 0 || offset >= m_size)
        return out;
    count = qMin(count, m_size - offset);
    out.reserve(count);
    // One turn per page: 10 bytes from offset 65530 come as 6 from page 0 and 4 from page 1. A
    // file that has shrunk ends the loop early, so the result can be shorter than asked.
    while (count > 0) {
        const QByteArray *p = page(offset / kPageSize);
        const qint64 at = offset % kPageSize;
        if (!p || at >= p->size())
            break;
        const qint64 n = qMin(count, p->size() - at);
        out.append(p->constData() + at, n);
        offset += n;
        count -= n;
    }
    return out;
}

int HexDocument::FileByte(qint64 offset) const
{
    const QByteArray b = Read(offset, 1);
    return b.isEmpty() ? -1 : int(uchar(b[0]));
}

int HexDocument::ShownByte(qint64 offset) const
{
    const int i = EditIndex(offset);
    return i >= 0 ? int(m_edits[i].Value) : FileByte(offset);
}

int HexDocument::EditIndex(qint64 offset) const
{
    return m_editIndex.value(offset, -1);
}

bool HexDocument::ParseEditText(const QString &text, quint8 *value)
{
    // One character is taken as text, even a digit: "7" gives 0x37. Two are read as hex: "4F"
    // gives 4 * 16 + 15 = 79.
    if (text.size() == 1) {
        if (!CodePage::fitsWin1250(text))
            return false;
        *value = quint8(CodePage::toWin1250(text).at(0));
        return true;
    }
    if (text.size() == 2) {
        const int hi = HexDigit(text[0]);
        const int lo = HexDigit(text[1]);
        if (hi < 0 || lo < 0)
            return false;
        *value = quint8(hi * 16 + lo);
        return true;
    }
    return false;
}

// With 0x41 in the file and "42", "43" and "41" typed in turn, the results are Added, Changed and
// Removed, since going back to the file's byte cancels the edit.
HexDocument::CommitResult HexDocument::CommitEdit(qint64 offset, quint8 oldValue,
                                                  const QString &text)
{
    quint8 value = 0;
    if (!ParseEditText(text, &value) || value == oldValue)
        return CommitResult::Ignored;
    const int fileValue = FileByte(offset);
    if (fileValue < 0)
        return CommitResult::Ignored;
    const int i = EditIndex(offset);
    if (i >= 0) {
        if (value == m_edits[i].FileValue) {
            m_edits.removeAt(i);
            // Removal shifts the later list positions, so the whole map is rebuilt.
            m_editIndex.clear();
            for (int j = 0; j < m_edits.size(); ++j)
                m_editIndex.insert(m_edits[j].Offset, j);
            return CommitResult::Removed;
        }
        m_edits[i].Value = value;
        return CommitResult::Changed;
    }
    m_edits.append(HexEdit{offset, value, quint8(fileValue)});
    m_editIndex.insert(offset, int(m_edits.size() - 1));
    return CommitResult::Added;
}

void HexDocument::DiscardEdits()
{
    m_edits.clear();
    m_editIndex.clear();
}

bool HexDocument::SaveChanges()
{
    if (!IsOpen()) {
        m_error = QStringLiteral("Nincs megnyitott állomány");
        return false;
    }
    if (m_edits.isEmpty())
        return true;
    // The bytes are patched where they stand: the file is never rewritten,
    // however large it is.
    QFile file(m_fileName);
    // ReadWrite keeps the contents; WriteOnly by itself would truncate the file.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        m_error = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    // All offsets are checked before the first write, so a shortened file is refused untouched.
    for (const HexEdit &e : std::as_const(m_edits)) {
        if (e.Offset >= size) {
            // The file got shorter since it was opened; writing would grow it.
            m_error = QStringLiteral("Az állomány rövidebb, mint a(z) %1 pozíció").arg(e.Offset);
            invalidateCache();
            return false;
        }
    }
    // A failure from here on can leave some bytes written. The edits stay in memory for another
    // try, and the cache is dropped so that later reads fetch the file again.
    for (const HexEdit &e : std::as_const(m_edits)) {
        const char byte = char(e.Value);
        if (!file.seek(e.Offset) || file.write(&byte, 1) != 1) {
            m_error = file.errorString();
            invalidateCache();
            return false;
        }
    }
    if (!file.flush()) {
        m_error = file.errorString();
        invalidateCache();
        return false;
    }
    file.close();
    // Reloading drops the saved edits and the stale pages, and takes the size anew.
    return LoadFile(m_fileName);
}

qint64 HexDocument::Bookmark(int k) const
{
    return k >= 0 && k < BookmarkCount ? m_bookmarks[size_t(k)] : -1;
}

int HexDocument::BookmarkAt(qint64 offset) const
{
    for (int k = 0; k < BookmarkCount; ++k) {
        if (m_bookmarks[size_t(k)] == offset)
            return k;
    }
    return -1;
}

// An offset carries one bookmark at most. With bookmark 0 at 100, toggling 0 there clears it,
// toggling 1 there returns false, and toggling 0 at 200 moves it.
bool HexDocument::ToggleBookmark(int k, qint64 offset)
{
    if (k < 0 || k >= BookmarkCount || offset < 0)
        return false;
    const int existing = BookmarkAt(offset);
    if (existing >= 0 && existing != k)
        return false;
    m_bookmarks[size_t(k)] = existing == k ? -1 : offset;
    return true;
}

namespace HexLayout {

int PaintWidth(int marks)
{
    return CellsRight + 1 + MarkStep * std::max(0, marks);
}

int VisibleRows(int height)
{
    return height / RowHeight + 1;
}

QRect CharColumnRect(int r)
{
    return QRect(0, r * RowHeight, CharColumnWidth, RowHeight + 1);
}

QPoint CharPos(int c, int r)
{
    return QPoint(4 + CharStep * c, r * RowHeight + 3);
}

QRect CellRect(int c, int r)
{
    // One pixel wider and higher than the step, so neighbouring cells share a line of pixels.
    return QRect(CellLeft + CellWidth * c, r * RowHeight, CellWidth + 1, RowHeight + 1);
}

QPoint CellTextPos(int c, int r, bool edited)
{
    return edited ? QPoint(145 + CellWidth * c, r * RowHeight + 4)
                  : QPoint(144 + CellWidth * c, r * RowHeight + 3);
}

QRect MarkRect(int j, int r)
{
    return QRect(MarkLeft + MarkStep * j, r * RowHeight + 2, 16, 16);
}

QPoint MarkTextPos(int j, int r)
{
    return QPoint(625 + MarkStep * j, r * RowHeight + 3);
}

Hit HitTest(int x, int y, int paintHeight, qint64 topRow, qint64 fileSize)
{
    // Tested before dividing: integer division rounds towards zero, so an x just left of the cells
    // would land in column 0.
    if (x < CellLeft || y < 0)
        return {};
    const int row = y / RowHeight;
    const int column = (x - CellLeft) / CellWidth;
    const int left = CellLeft + CellWidth * column;
    const int top = RowHeight * row;
    if (top + RowHeight >= paintHeight || left >= CellsRight)
        return {};
    const qint64 offset = (topRow + row) * HexDocument::BytesPerRow + column;
    if (offset >= fileSize)
        return {};
    return Hit{offset, row, column};
}

QChar DisplayChar(quint8 byte)
{
    const QChar c = CodePage::win1250Char(byte);
    if (byte < 0x20 || !c.isPrint() || c == QChar::ReplacementCharacter)
        return QLatin1Char('.');
    return c;
}

QString HexCell(quint8 byte)
{
    return QStringLiteral("%1").arg(uint(byte), 2, 16, QLatin1Char('0')).toUpper();
}

QString OffsetText(qint64 offset)
{
    // 255 gives "$000000FF (255)"; eight digits are a minimum, and larger offsets take more.
    return QLatin1Char('$') + QStringLiteral("%1").arg(offset, 8, 16, QLatin1Char('0')).toUpper() +
           QStringLiteral(" (") + QString::number(offset) + QLatin1Char(')');
}

QString PositionText(qint64 firstOffset, qint64 shownBytes)
{
    return OffsetText(firstOffset) + QStringLiteral(" - ") + OffsetText(firstOffset + shownBytes);
}

namespace {
constexpr qint64 kScaledMaximum = 1 << 30;
}

int ScrollBarMaximum(qint64 maxRow)
{
    return int(maxRow <= INT_MAX ? qMax<qint64>(0, maxRow) : kScaledMaximum);
}

qint64 RowFromScrollBar(int value, qint64 maxRow)
{
    if (maxRow <= INT_MAX)
        return value;
    // With maxRow 2^32 each bar step is 4 rows: value 2^29 gives row 2^31. The product can exceed
    // 64 bits, hence floating point.
    const long double row = (long double)value * (long double)maxRow / kScaledMaximum;
    return qBound<qint64>(0, qint64(std::llround(row)), maxRow);
}

int ScrollBarFromRow(qint64 row, qint64 maxRow)
{
    if (maxRow <= INT_MAX)
        return int(qBound<qint64>(0, row, qMax<qint64>(0, maxRow)));
    // Rounding loses detail: with maxRow 2^32, row 5 gives 1.25, so 1, which maps back to row 4.
    const long double v = (long double)row * kScaledMaximum / (long double)maxRow;
    return int(qBound<qint64>(0, qint64(std::llround(v)), kScaledMaximum));
}

} // namespace HexLayout
