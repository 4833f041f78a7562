/*
 * Checks the byte model behind the hex view without opening a window: HexDocument for loading,
 * reading, pending edits, saving and bookmarks, and HexLayout for its texts, geometry and scroll
 * bar arithmetic. The saving tests take one path: write a file, load it, let CommitEdit collect
 * edits in memory, call SaveChanges, then read the disk with a separate file handle. Slots ending
 * in _data fill the table that the slot of the same name runs through row by row. The slots share
 * one temporary directory, so they keep apart by using different file names.
 */
#include "quibtest.h"

#include "utilities/hexdocument.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using QuibTest::writeFile;

namespace {

// Opens the file on its own, so the result comes from the disk and not from the document under
// test. A read past the end just comes back shorter, which lets callers ask for 1000 bytes to get
// a whole small file and check its length too.
QByteArray readAt(const QString &path, qint64 offset, qint64 count)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return {};
    return f.read(count);
}

// Byte i holds i modulo 256, so in files of up to 256 bytes a value names its own offset:
// counting(48) has 20 at offset 20.
QByteArray counting(int n)
{
    QByteArray data(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        data[i] = char(i);
    return data;
}

// The cast comes before the shift so that products such as 10 * kGiB are computed in 64 bits; an
// int would overflow from 2 GiB on.
constexpr qint64 kGiB = qint64(1) << 30;

} // namespace

class TestHexDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadAndRead();
    void pagesAcrossBoundaries();
    void parseEditText_data();
    void parseEditText();
    void typedLetterStoresItsCode();
    void changeBackLeavesNoEdit();
    void editOrderAndReplacement();
    void saveChangesPatchesInPlace();
    void failedSaveKeepsEdits_data();
    void failedSaveKeepsEdits();
    void beyondFourGiB();
    void tenGiBOpensAtOnce();
    void bookmarks();
    void bookmarkJumpRow();
    void hitTest_data();
    void hitTest();
    void rowTexts();
    void scrollBarScaling_data();
    void scrollBarScaling();

private:
    // Qt Test runs all slots on one object, so this directory and its files last until that object
    // is destroyed.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

void TestHexDocument::loadAndRead()
{
    const QString file = path(QStringLiteral("32.bin"));
    writeFile(file, counting(32));
    HexDocument doc;
    QVERIFY(doc.LoadFile(file));
    QCOMPARE(doc.Size(), 32);
    // Two full rows, and the scroll maximum one further.
    QCOMPARE(doc.ScrollMaximum(), 2);
    QCOMPARE(doc.Row(0), counting(16));
    // The second row is bytes 16 to 31.
    QCOMPARE(doc.Row(1), counting(32).mid(16));
    // Row 2 equals the scroll maximum (32 / 16) but starts at offset 32, where the file ends, so
    // it is empty and not an error.
    QCOMPARE(doc.Row(2), QByteArray());
    QCOMPARE(doc.FileByte(31), 31);
    // Bytes run from 0 to 255, which leaves -1 free to mean that there is no byte at this offset.
    QCOMPARE(doc.FileByte(32), -1);
    QCOMPARE(doc.FileByte(-1), -1);

    // A failed load must return false, leave a text to show the user and not count as an open
    // document.
    HexDocument missing;
    QVERIFY(!missing.LoadFile(path(QStringLiteral("nope"))));
    QVERIFY(!missing.ErrorString().isEmpty());
    QVERIFY(!missing.IsOpen());
}

void TestHexDocument::pagesAcrossBoundaries()
{
    // Larger than the page cache, so pages are dropped and read again.
    const int size = 3 * 1024 * 1024 + 7;
    QByteArray data(size, Qt::Uninitialized);
    // i * 7 alone repeats every 256 bytes, so all 64 KiB blocks would look the same and a read
    // from the wrong one would pass. The i / 251 term makes them differ.
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xff);
    const QString file = path(QStringLiteral("big.bin"));
    writeFile(file, data);
    HexDocument doc;
    QVERIFY(doc.LoadFile(file));
    // The second offset reads 5 bytes before the 65536 boundary and 11 after it, the third 1
    // before and 15 after. The last has only 3 bytes left, and the result must be cut to those 3,
    // as mid() does.
    for (qint64 offset : {qint64(0), qint64(65536 - 5), qint64(65536 * 20 - 1), qint64(size - 3)})
        QCOMPARE(doc.Read(offset, 16), data.mid(offset, 16));
    // One read over several blocks: bytes 100 to 300099 touch the first five blocks of 65536.
    QCOMPARE(doc.Read(100, 300000), data.mid(100, 300000));
    // Goes back to the start after the later reads, where the data must still be right.
    QCOMPARE(doc.Read(0, 16), data.left(16));
}

// One character stands for its Windows-1250 code, two characters for a hex number.
void TestHexDocument::parseEditText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("letter") << "A" << true << 0x41;
    // A single digit is a character as well: "5" gives 0x35, and the value 5 has to be typed as
    // "05".
    QTest::newRow("digit as character") << "5" << true << 0x35;
    QTest::newRow("accented letter") << "Ő" << true << 0xD5;
    QTest::newRow("two hex digits") << "0A" << true << 0x0A;
    QTest::newRow("FF") << "FF" << true << 0xFF;
    QTest::newRow("lower case") << "ff" << true << 0xFF;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("not hex") << "G1" << false << 0;
    // Both characters must be hex digits, so a bare prefix is no number.
    QTest::newRow("prefix") << "0x" << false << 0;
    // Leading blanks are not skipped; otherwise this would read as 1.
    QTest::newRow("space") << " 1" << false << 0;
    QTest::newRow("outside code page") << "€€" << false << 0;
    QTest::newRow("no windows-1250 byte") << "中" << false << 0;
}

void TestHexDocument::parseEditText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    quint8 v = 0;
    // The output value is compared only for valid text, so nothing is demanded of it after a
    // refusal.
    QCOMPARE(HexDocument::ParseEditText(text, &v), valid);
    if (valid)
        QCOMPARE(int(v), value);
}

void TestHexDocument::typedLetterStoresItsCode()
{
    const QString file = path(QStringLiteral("letter.bin"));
    writeFile(file, counting(48));
    HexDocument doc;
    QVERIFY(doc.LoadFile(file));
    // The arguments are the offset, the value the edit box opened on, and the text typed into it.
    QCOMPARE(doc.CommitEdit(20, quint8(doc.ShownByte(20)), QStringLiteral("A")),
             HexDocument::CommitResult::Added);
    QCOMPARE(doc.ShownByte(20), 0x41);
    // Before saving the two views differ: ShownByte gives the pending 0x41, FileByte the 20 still
    // on disk.
    QCOMPARE(doc.FileByte(20), 20);
    QCOMPARE(doc.PendingEdits().size(), 1);
    QCOMPARE(doc.PendingEdits()[0].Offset, 20);
    QCOMPARE(doc.PendingEdits()[0].Value, quint8(0x41));
    QCOMPARE(doc.PendingEdits()[0].FileValue, quint8(20));

    QCOMPARE(doc.CommitEdit(21, 21, QStringLiteral("0A")), HexDocument::CommitResult::Added);
    QCOMPARE(doc.ShownByte(21), 0x0A);
    QVERIFY(doc.SaveChanges());
    // The length is passed so that the comparison covers exactly the two stored bytes.
    QCOMPARE(readAt(file, 20, 2), QByteArray("\x41\x0a", 2));
    QVERIFY(!doc.HasPendingEdits());
    // After the save FileByte must give the new byte, not one kept from before.
    QCOMPARE(doc.FileByte(20), 0x41);
}

void TestHexDocument::changeBackLeavesNoEdit()
{
    const QString file = path(QStringLiteral("back.bin"));
    writeFile(file, counting(16));
    HexDocument doc;
    QVERIFY(doc.LoadFile(file));
    QCOMPARE(doc.CommitEdit(3, 3, QStringLiteral("7F")), HexDocument::CommitResult::Added);
    // The box now opens on the pending value; typing the file's value removes the edit.
    QCOMPARE(doc.CommitEdit(3, quint8(doc.ShownByte(3)), QStringLiteral("03")),
             HexDocument::CommitResult::Removed);
    QVERIFY(!doc.HasPendingEdits());
    // -1 means that no edit is pending at this offset.
    QCOMPARE(doc.EditIndex(3), -1);
    QCOMPARE(doc.ShownByte(3), 3);
    // The same value as before commits nothing; neither does an empty box.
    QCOMPARE(doc.CommitEdit(3, 3, QStringLiteral("03")), HexDocument::CommitResult::Ignored);
    QCOMPARE(doc.CommitEdit(3, 3, QString()), HexDocument::CommitResult::Ignored);
    // Two characters that are not hex digits are dropped without changing anything.
    QCOMPARE(doc.CommitEdit(3, 3, QStringLiteral("ZZ")), HexDocument::CommitResult::Ignored);
    // Past the end there is no byte to edit.
    QCOMPARE(doc.CommitEdit(16, 0, QStringLiteral("01")), HexDocument::CommitResult::Ignored);
    QVERIFY(!doc.HasPendingEdits());
}

void TestHexDocument::editOrderAndReplacement()
{
    const QString file = path(QStringLiteral("order.bin"));
    writeFile(file, counting(64));
    HexDocument doc;
    QVERIFY(doc.LoadFile(file));
    // Edits keep the order in which they were made, not that of their offsets: 40, 5 and 60 get
    // the indexes 0, 1 and 2.
    doc.CommitEdit(40, 40, QStringLiteral("AA"));
    doc.CommitEdit(5, 5, QStringLiteral("BB"));
    doc.CommitEdit(60, 60, QStringLiteral("CC"));
    // A second edit of the same byte replaces the value where it stands, so there are still three
    // edits and this one stays at index 1. Its FileValue remains the disk's 5, not the 0xBB typed
    // in between.
    QCOMPARE(doc.CommitEdit(5, 0xBB, QStringLiteral("DD")), HexDocument::CommitResult::Changed);
    QCOMPARE(doc.PendingEdits().size(), 3);
    QCOMPARE(doc.PendingEdits()[1].Value, quint8(0xDD));
    QCOMPARE(doc.PendingEdits()[1].FileValue, quint8(5));
    // Removing the middle edit keeps the others findable.
    QCOMPARE(doc.CommitEdit(5, 0xDD, QStringLiteral("05")), HexDocument::CommitResult::Removed);
    QCOMPARE(doc.EditIndex(40), 0);
    // Offset 60 moves from index 2 to 1 once the edit before it is gone, so a lookup by offset
    // must follow the shift.
    QCOMPARE(doc.EditIndex(60), 1);
    QCOMPARE(doc.ShownByte(60), 0xCC);
    // Loading drops every pending edit.
    QVERIFY(doc.LoadFile(file));
    QVERIFY(!doc.HasPendingEdits());
    QCOMPARE(doc.ShownByte(60), 60);
}

void TestHexDocument::saveChangesPatchesInPlace()
{
    const QString file = path(QStringLiteral("inplace.bin"));
    writeFile(file, counting(200));
    // The inode number identifies the file itself and not its name: a new file renamed over the
    // old one would have another number. A failed stat gives 0.
    const auto inodeOf = [](const QString &p) {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const auto before = inodeOf(file);
    HexDocument doc;
    QVERIFY(doc.LoadFile(file));
    // The first and the last byte are edited to cover both ends of the file.
    doc.CommitEdit(0, 0, QStringLiteral("FF"));
    doc.CommitEdit(199, 199, QStringLiteral("EE"));
    QVERIFY2(doc.SaveChanges(), qPrintable(doc.ErrorString()));
    QByteArray expected = counting(200);
    expected[0] = char(0xFF);
    expected[199] = char(0xEE);
    // Asking for 1000 bytes and getting these 200 also shows that the length has not changed.
    QCOMPARE(readAt(file, 0, 1000), expected);
    // The same file, patched, not a new one renamed over it.
    QCOMPARE(inodeOf(file), before);
    QCOMPARE(doc.Row(0).at(0), char(0xFF));
}

void TestHexDocument::failedSaveKeepsEdits_data()
{
    QTest::addColumn<bool>("removeFile");
    QTest::newRow("file removed") << true;
    QTest::newRow("file got shorter") << false;
}

void TestHexDocument::failedSaveKeepsEdits()
{
    QFETCH(bool, removeFile);
    // Written afresh for each data row, since the row before has removed or shortened it.
    const QString file = path(QStringLiteral("fail.bin"));
    writeFile(file, counting(100));
    HexDocument doc;
    QVERIFY(doc.LoadFile(file));
    // In the shortened file of 50 bytes offset 10 still fits but 90 does not. The save must find
    // that out before it writes the first edit, or the file would be left half patched.
    doc.CommitEdit(10, 10, QStringLiteral("AB"));
    doc.CommitEdit(90, 90, QStringLiteral("CD"));
    if (removeFile) {
        QVERIFY(QFile::remove(file));
    } else {
        QVERIFY(QFile::resize(file, 50));
    }
    QVERIFY(!doc.SaveChanges());
    QVERIFY(!doc.ErrorString().isEmpty());
    QCOMPARE(doc.PendingEdits().size(), 2);
    QCOMPARE(doc.ShownByte(10), 0xAB);
    if (!removeFile) {
        // Nothing was written, and the file did not grow back.
        QCOMPARE(readAt(file, 0, 1000), counting(50));
    }
}

void TestHexDocument::beyondFourGiB()
{
    const QString file = path(QStringLiteral("sparse.bin"));
    const qint64 size = 5 * kGiB;
    // An offset that needs more than 32 bits: 4294967296 + 1234567 = 4296201863. Cut to 32 bits it
    // would be 1234567, which is looked at after the save.
    const qint64 far = 4 * kGiB + 1234567;
    {
        // The inner block closes the file, and so flushes it, before the document loads it.
        // Resizing leaves a hole that reads as zeros and takes no room where the file system
        // supports sparse files.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(size));
        QVERIFY(f.seek(far));
        QCOMPARE(f.write("\x11\x22\x33", 3), 3);
    }
    HexDocument doc;
    QVERIFY(doc.LoadFile(file));
    QCOMPARE(doc.Size(), size);
    QCOMPARE(doc.ScrollMaximum(), size / 16);
    QCOMPARE(doc.FileByte(far + 1), 0x22);
    // The literal holds zero bytes, so its length has to be given; without it the array would end
    // at the first one.
    QCOMPARE(doc.Read(far - 1, 5), QByteArray("\x00\x11\x22\x33\x00", 5));
    QCOMPARE(doc.FileByte(size - 1), 0);

    QCOMPARE(doc.CommitEdit(far + 2, 0x33, QStringLiteral("7E")), HexDocument::CommitResult::Added);
    QCOMPARE(doc.PendingEdits()[0].Offset, far + 2);
    QCOMPARE(doc.CommitEdit(size - 1, 0, QStringLiteral("Z")), HexDocument::CommitResult::Added);
    QVERIFY2(doc.SaveChanges(), qPrintable(doc.ErrorString()));
    QCOMPARE(readAt(file, far, 3), QByteArray("\x11\x22\x7e", 3));
    QCOMPARE(readAt(file, size - 1, 1), QByteArray("Z"));
    QCOMPARE(QFileInfo(file).size(), size);
    // The low 32 bits of the offset hold other bytes.
    QCOMPARE(readAt(file, far & 0xffffffff, 3), QByteArray(3, '\0'));
    // The hex part is padded to eight digits and grows when the offset needs more, here to nine.
    QCOMPARE(HexLayout::OffsetText(far), QStringLiteral("$10012D687 (4296201863)"));
}

void TestHexDocument::tenGiBOpensAtOnce()
{
    const QString file = path(QStringLiteral("ten.bin"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(10 * kGiB));
    }
    HexDocument doc;
    QVERIFY(doc.LoadFile(file));
    // 10 GiB divides evenly by 16, so the row at the scroll maximum is empty and the one before it
    // is the last full row.
    const qint64 last = doc.ScrollMaximum() - 1;
    QCOMPARE(doc.Row(last), QByteArray(16, '\0'));
    QCOMPARE(doc.Row(last + 1), QByteArray());
    QVERIFY(QFile::remove(file));
}

void TestHexDocument::bookmarks()
{
    // No file is loaded: marks can be set and read on an empty document.
    HexDocument doc;
    for (int k = 0; k < HexDocument::BookmarkCount; ++k)
        QCOMPARE(doc.Bookmark(k), -1);
    QVERIFY(doc.ToggleBookmark(3, 100));
    QCOMPARE(doc.Bookmark(3), 100);
    QCOMPARE(doc.BookmarkAt(100), 3);
    // A byte carries one mark only.
    QVERIFY(!doc.ToggleBookmark(5, 100));
    QCOMPARE(doc.Bookmark(5), -1);
    // Mark 3 moves to another byte; set again on the same byte it is cleared.
    QVERIFY(doc.ToggleBookmark(3, 200));
    QCOMPARE(doc.BookmarkAt(100), -1);
    QCOMPARE(doc.Bookmark(3), 200);
    QVERIFY(doc.ToggleBookmark(3, 200));
    QCOMPARE(doc.Bookmark(3), -1);
    QCOMPARE(doc.BookmarkAt(200), -1);
    // The mark number is out of range, so the call is refused although byte 5 is free.
    QVERIFY(!doc.ToggleBookmark(10, 5));
}

void TestHexDocument::bookmarkJumpRow()
{
    const QString file = path(QStringLiteral("jump.bin"));
    writeFile(file, counting(256));
    HexDocument doc;
    QVERIFY(doc.LoadFile(file));
    QVERIFY(doc.ToggleBookmark(3, 100));
    // Ctrl+3: the mark's row becomes the top row and the editor opens on it.
    const qint64 top = doc.Bookmark(3) / HexDocument::BytesPerRow;
    // 100 = 6 * 16 + 4, so the byte is in row 6, column 4.
    QCOMPARE(top, 6);
    // The point is five pixels into column 4 of the top row. The hit adds up to 6 * 16 + 0 * 16 +
    // 4 = 100, while its row counts from the top of the view.
    const auto hit = HexLayout::HitTest(HexLayout::CellLeft + 4 * HexLayout::CellWidth + 5, 5, 400,
                                        top, doc.Size());
    QCOMPARE(hit.offset, 100);
    QCOMPARE(hit.row, 0);
    QCOMPARE(hit.column, 4);
    QCOMPARE(HexLayout::CellRect(hit.column, hit.row).topLeft(), QPoint(260, 0));
}

void TestHexDocument::hitTest_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("column");
    // A 32-byte file seen from the top, paint box 400 pixels high.
    QTest::newRow("first byte") << 141 << 1 << qint64(0) << 0;
    // The last pixel that still belongs to a cell: columns are 30 wide from 140, so column 15 ends
    // at 619, and row 1 covers 20 to 39.
    QTest::newRow("last byte") << 619 << 39 << qint64(31) << 15;
    // Row 2 starts at offset 32, which is the file size.
    QTest::newRow("past the last byte") << 145 << 45 << qint64(-1) << -1;
    QTest::newRow("character column") << 120 << 5 << qint64(-1) << -1;
    QTest::newRow("right of the cells") << 625 << 5 << qint64(-1) << -1;
    QTest::newRow("bottom row cut off") << 145 << 385 << qint64(-1) << -1;
}

void TestHexDocument::hitTest()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(qint64, offset);
    QFETCH(int, column);
    const auto hit = HexLayout::HitTest(x, y, 400, 0, 32);
    QCOMPARE(hit.offset, offset);
    QCOMPARE(hit.column, column);
}

void TestHexDocument::rowTexts()
{
    QCOMPARE(HexLayout::HexCell(0x0a), QStringLiteral("0A"));
    QCOMPARE(HexLayout::HexCell(0xff), QStringLiteral("FF"));
    QCOMPARE(HexLayout::DisplayChar('A'), QChar(u'A'));
    // 0xF5 is this letter in Windows-1250; in Latin-1 it would be another one.
    QCOMPARE(HexLayout::DisplayChar(0xF5), QChar(u'ő'));
    // Control codes have no glyph to draw and are shown as a dot.
    QCOMPARE(HexLayout::DisplayChar(0x00), QChar(u'.'));
    QCOMPARE(HexLayout::DisplayChar(0x0d), QChar(u'.'));
    QCOMPARE(HexLayout::OffsetText(110), QStringLiteral("$0000006E (110)"));
    // The second number is the end of the range and not its last byte: 32 for bytes 0 to 31.
    QCOMPARE(HexLayout::PositionText(0, 32), QStringLiteral("$00000000 (0) - $00000020 (32)"));
    // 400 / 20 gives 20 rows, and one more is counted.
    QCOMPARE(HexLayout::VisibleRows(400), 21);
    QCOMPARE(HexLayout::CharColumnRect(2), QRect(0, 40, 141, 21));
    QCOMPARE(HexLayout::CharPos(3, 1), QPoint(28, 23));
    // Cells are 30 by 20 apart but 31 by 21 large, so neighbours share a one-pixel edge.
    QCOMPARE(HexLayout::CellRect(1, 1), QRect(170, 20, 31, 21));
    QCOMPARE(HexLayout::CellTextPos(1, 1, false), QPoint(174, 23));
    // With true the text moves one pixel right and down.
    QCOMPARE(HexLayout::CellTextPos(1, 1, true), QPoint(175, 24));
    QCOMPARE(HexLayout::MarkRect(1, 1), QRect(641, 22, 16, 16));
    QCOMPARE(HexLayout::MarkTextPos(1, 1), QPoint(645, 23));
}

void TestHexDocument::scrollBarScaling_data()
{
    QTest::addColumn<qint64>("maxRow");
    QTest::newRow("small") << qint64(2);
    QTest::newRow("10 GiB") << (10 * kGiB) / 16;
    // 64 GiB makes 2^32 rows, more than the int range of a scroll bar, so positions have to be
    // scaled from here on.
    QTest::newRow("64 GiB") << (64 * kGiB) / 16;
    QTest::newRow("1 PiB") << (kGiB * 1024 * 1024) / 16;
}

void TestHexDocument::scrollBarScaling()
{
    QFETCH(qint64, maxRow);
    const int sbMax = HexLayout::ScrollBarMaximum(maxRow);
    QVERIFY(sbMax > 0);
    // Both ends must map exactly, however coarse the scale, or the first or last row could not be
    // reached.
    QCOMPARE(HexLayout::RowFromScrollBar(0, maxRow), 0);
    QCOMPARE(HexLayout::RowFromScrollBar(sbMax, maxRow), maxRow);
    QCOMPARE(HexLayout::ScrollBarFromRow(maxRow, maxRow), sbMax);
    const qint64 middle = maxRow / 2;
    const qint64 back =
        HexLayout::RowFromScrollBar(HexLayout::ScrollBarFromRow(middle, maxRow), maxRow);
    // Within one scroll-bar step of the row.
    QVERIFY(qAbs(back - middle) <= maxRow / sbMax + 1);
    // As long as the rows fit an int there is no scaling: one position is one row.
    if (maxRow <= INT_MAX)
        QCOMPARE(sbMax, int(maxRow));
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here.
QUIB_TEST_MAIN(TestHexDocument)
#include "tst_hexdocument.moc"
