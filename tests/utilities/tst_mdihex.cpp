/*
 * Drives the hex editor window as a user would, with menu commands, mouse clicks, keys and the
 * scroll bar, and checks what it shows and what reaches the disk. A test builds a Frame with the
 * main window, writes a file into its own temporary directory and opens it. Edits then go from
 * clickByte, which opens the edit box on a byte, through the keys that commit it, to the save.
 * Results are read from the window's shown rows, labels and grabbed pixels, and from the file
 * through a separate handle. Very large files are made sparse.
 */
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "quibtest.h"
#include "utilities/mdihex.h"
#include "utilities/utilitiescommands.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

using QuibTest::writeFile;

namespace {

constexpr qint64 kHexViewGiB = qint64(1) << 30;
// Compared exactly with single grabbed pixels, so a probed point has to lie on a plain area, away
// from text.
const QColor kEditedBack(0, 64, 128);
const QColor kMarkColor(0, 128, 0);

// A sparse file of size bytes holding data at offset.
void makeSparse(const QString &path, qint64 size, qint64 offset = 0, const QByteArray &data = {})
{
    // QVERIFY returns from this helper only: the failure is recorded, but the calling test goes on
    // with its next line.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Sets the length without writing data. The holes read as zeros, so size must reach past
    // offset plus data or the write would make the file longer.
    QVERIFY(f.resize(size));
    if (!data.isEmpty()) {
        QVERIFY(f.seek(offset));
        QCOMPARE(f.write(data), data.size());
    }
}

// Reads past the window's document, straight from the disk; a failed open or seek gives an empty
// array.
QByteArray readBytesAt(const QString &path, qint64 offset, qint64 count)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return {};
    return f.read(count);
}

// Byte i holds i modulo 256, so the value on screen tells which offset is shown.
QByteArray countingBytes(int n)
{
    QByteArray data(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        data[i] = char(i);
    return data;
}

// Stays all zero if the call fails. Taken before and after a save to compare the inode, size and
// allocated blocks.
struct stat statOf(const QString &path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

QStringList hexCells(const QByteArray &bytes)
{
    QStringList cells;
    // char may be signed: without the step through uchar, 0xFF would widen to FFFFFFFF and not
    // print as FF.
    for (char b : bytes)
        cells.append(QStringLiteral("%1").arg(uint(uchar(b)), 2, 16, QLatin1Char('0')).toUpper());
    return cells;
}

} // namespace

class TestMdiHex : public QObject
{
    Q_OBJECT

private:
    // The main window a test works in, built anew for each test and destroyed at its end.
    struct Frame
    {
        TQuibMain main;
        // Declared after main because it is given its address; members are destroyed in reverse
        // order, so it also goes first.
        TOptions options{&main};

        Frame()
        {
            main.resize(1100, 800);
            main.show();
            // Visibility checks, painting and mouse positions need a window that is really on
            // screen, so the tests wait for that.
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            RegisterUtilitiesCommands(&main);
        }
    };

    // Replaced before every test and every data row, which deletes the old directory with its
    // large files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Returns null if the file cannot be opened, which callers check. The fixed size keeps all 16
    // columns and the rows clicked by the tests in view, and repaint() draws at once instead of
    // waiting for the event loop.
    static TmdiHEX *open(const QString &file)
    {
        TmdiHEX *hex = TmdiHEX::OpenHEXFile(file);
        if (hex) {
            hex->subWindow()->resize(820, 520);
            hex->pb->repaint();
        }
        return hex;
    }

    // Clicks the middle of a cell; row counts from the top row shown, not from the start of the
    // file. Row 6, column 4 is the point (140 + 120 + 15, 120 + 10) = (275, 130).
    static void clickByte(TmdiHEX *hex, int row, int column)
    {
        QTest::mouseClick(hex->pb, Qt::LeftButton, {},
                          QPoint(140 + 30 * column + 15, 20 * row + 10));
    }

    // Needs the edit box to be open already. Selecting all first makes the text replace the old
    // value, and Return commits it and closes the box.
    static void type(TmdiHEX *hex, const QString &text)
    {
        hex->ed->selectAll();
        QTest::keyClicks(hex->ed, text);
        QTest::keyClick(hex->ed, Qt::Key_Return);
    }

    // The position is relative to the paint box, in the same coordinates clickByte uses.
    static QColor pixel(TmdiHEX *hex, const QPoint &at)
    {
        return hex->pb->grab().toImage().pixelColor(at);
    }

private Q_SLOTS:
    // Runs before each test and before each row of a data table, so no settings or files carry
    // over.
    void init()
    {
        QuibTest::resetSandbox();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void openCommandShowsChosenFile()
    {
        Frame frame;
        const QString file = path(QStringLiteral("small.bin"));
        writeFile(file, countingBytes(32));
        bool asked = false;
        // trigger() does not return until the file dialog closes. The timer is therefore set
        // beforehand and fires in the dialog's own event loop.
        QTimer::singleShot(0, &frame.main, [&] {
            auto *dialog = frame.main.findChild<QFileDialog *>(QStringLiteral("od2"));
            QVERIFY(dialog);
            // A failed check inside the lambda leaves only the lambda, so this flag tells the test
            // that the dialog was really found.
            asked = true;
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Állomány megnyitása a HEX-editorban"));
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
            dialog->selectFile(file);
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog *>(dialog)->accept();
        });
        QAction *command = frame.main.menuAction(QStringLiteral("m1OpenHEX"));
        QVERIFY(command && command->isEnabled());
        command->trigger();
        QVERIFY(asked);
        QCOMPARE(frame.main.childWindows().size(), 1);
        auto *hex = qobject_cast<TmdiHEX *>(frame.main.childWindows().first());
        QVERIFY(hex);
        QCOMPARE(hex->windowTitle(), QStringLiteral("HEX-Editor - ") + file);
        QCOMPARE(hex->childKind(), 0);
        QCOMPARE(hex->formTag(), 10);
        QCOMPARE(hex->listFileName(), file);

        // 32 bytes: two full rows, a scroll maximum of 2, nothing past the end.
        hex->pb->repaint();
        const auto rows = hex->ShownRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].offset, 16);
        QCOMPARE(rows[1].cells, hexCells(countingBytes(32).mid(16)));
        QCOMPARE(hex->sb->maximum(), 2);
        QCOMPARE(hex->lblPOS->text(), QStringLiteral("$00000000 (0) - $00000020 (32)"));
        // Row 2 would start at offset 32, the file size, so there is no byte to open the box on.
        clickByte(hex, 2, 0);
        QVERIFY(!hex->ed->isVisible());
        QCOMPARE(hex->lblSel->text(), QStringLiteral("-"));
    }

    void unreadableFileOpensNoWindow()
    {
        Frame frame;
        MessageAnswers answers;
        // Set up before the call, because the message appears while OpenHEXFile is still running.
        answers.press(QStringLiteral("OK"));
        QVERIFY(!TmdiHEX::OpenHEXFile(path(QStringLiteral("missing.bin"))));
        QCOMPARE(answers.count(), 1);
        QVERIFY2(answers.last().text.startsWith(QStringLiteral("Az állomány nem nyitható meg: \"") +
                                                path(QStringLiteral("missing.bin"))),
                 qPrintable(answers.last().text));
        // The failed open must not leave an empty child window behind.
        QVERIFY(frame.main.childWindows().isEmpty());
    }

    void rowsPast4GiB()
    {
        Frame frame;
        const QString file = path(QStringLiteral("sparse.bin"));
        // A multiple of 16, so the text starts in column 0 of its row.
        const qint64 at = 4 * kHexViewGiB + 0x30;
        // Fourteen bytes: eleven printable ones, then 0x01, 0xFF and 0x7F.
        const QByteArray data = QByteArrayLiteral("Hello, hex!\x01\xff\x7f");
        makeSparse(file, 5 * kHexViewGiB, at, data);
        TmdiHEX *hex = open(file);
        QVERIFY(hex);
        QCOMPARE(hex->sb->maximum(), int(5 * kHexViewGiB / 16));

        // One row above the text, so row 0 shows the hole before it and row 1 the data.
        hex->ScrollToRow(at / 16 - 1);
        hex->pb->repaint();
        const auto rows = hex->ShownRows();
        QVERIFY(rows.size() > 3);
        QCOMPARE(rows[0].offset, at - 16);
        QCOMPARE(rows[0].cells, QStringList(16, QStringLiteral("00")));
        QCOMPARE(rows[1].offset, at);
        QCOMPARE(rows[1].chars.left(11), QStringLiteral("Hello, hex!"));
        QCOMPARE(rows[1].cells.mid(0, 14), hexCells(data));
        QCOMPARE(rows[1].chars.at(11), QLatin1Char('.'));
        // The offset just past the last row shown, which the position label gives as the end of
        // its range.
        const qint64 end = at - 16 + 16 * rows.size();
        QCOMPARE(hex->lblPOS->text(), QStringLiteral("$100000020 (4294967328) - $%1 (%2)")
                                          .arg(QString::number(end, 16).toUpper())
                                          .arg(end));

        // What the user sees: the first cell of the text row on white, the
        // character column on the hint colour.
        const QImage shot = hex->pb->grab().toImage();
        // x 140 is the grid line in front of column 0 and 142 is inside the cell; y 22 is in row
        // 1.
        QCOMPARE(shot.pixelColor(142, 20 + 2), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(140, 20 + 2), hex->palette().color(QPalette::Button));
        QCOMPARE(shot.pixelColor(2, 20 + 1), hex->palette().color(QPalette::ToolTipBase));
    }

    void editAndSavePatchesInPlace_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("letter") << QStringLiteral("A") << 0x41;
        // The box turns letters into capitals, so "a" is stored as 0x41 and not as 0x61.
        QTest::newRow("lower case turns upper") << QStringLiteral("a") << 0x41;
        QTest::newRow("two digits") << QStringLiteral("0A") << 0x0A;
        QTest::newRow("ff") << QStringLiteral("ff") << 0xFF;
    }

    void editAndSavePatchesInPlace()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        Frame frame;
        const QString file = path(QStringLiteral("sparse.bin"));
        // Beyond 32 bits and on a row boundary, so column 3 of the row is offset at + 3.
        const qint64 at = 4 * kHexViewGiB + 0x100;
        makeSparse(file, 5 * kHexViewGiB, at, QByteArrayLiteral("0123456789abcdef"));
        // Taken before the window opens the file, for comparison after the save.
        const struct stat before = statOf(file);
        TmdiHEX *hex = open(file);
        QVERIFY(hex);
        hex->ScrollToRow(at / 16);

        clickByte(hex, 0, 3);
        QVERIFY(hex->ed->isVisible());
        QCOMPARE(hex->EditOffset(), at + 3);
        // The byte there is the character "3", whose code is 0x33.
        QCOMPARE(hex->ed->text(), QStringLiteral("33"));
        QCOMPARE(hex->lblSel->text(), QStringLiteral("$100000103 (4294967555)"));
        type(hex, typed);
        QVERIFY(!hex->ed->isVisible());
        QCOMPARE(hex->lblSel->text(), QStringLiteral("-"));

        const QString cell = QStringLiteral("%1").arg(stored, 2, 16, QLatin1Char('0')).toUpper();
        auto rows = hex->ShownRows();
        QCOMPARE(rows[0].cells[3], cell);
        QCOMPARE(rows[0].edited[3], true);
        QCOMPARE(rows[0].edited[2], false);
        // The changed byte is drawn on dark blue, its neighbours on white.
        QCOMPARE(pixel(hex, QPoint(140 + 90 + 2, 2)), kEditedBack);
        // Column 2 starts at 140 + 60; two pixels in, the probe is clear of the grid line.
        QCOMPARE(pixel(hex, QPoint(140 + 60 + 2, 2)), QColor(Qt::white));
        // Committing the box changes only the pending edits; the file keeps its old byte until the
        // save.
        QCOMPARE(readBytesAt(file, at + 3, 1), QByteArray("3"));

        QAction *save = frame.main.menuAction(QStringLiteral("m1Save"));
        QVERIFY(save && save->isEnabled());
        save->trigger();

        QCOMPARE(readBytesAt(file, at, 16).at(3), char(stored));
        // The bytes on both sides of the edit must come through the save unchanged.
        QCOMPARE(readBytesAt(file, at, 3), QByteArray("012"));
        QCOMPARE(readBytesAt(file, at + 4, 12), QByteArray("456789abcdef"));
        const struct stat after = statOf(file);
        // Patched where it stands: same file, same size, still sparse.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(qint64(after.st_size), 5 * kHexViewGiB);
        // st_blocks counts units of 512 bytes. Writing out all 5 GiB would fill the holes and go
        // far beyond these 16 MiB.
        QVERIFY(qint64(after.st_blocks) * 512 < 16 * 1024 * 1024);
        rows = hex->ShownRows();
        QCOMPARE(rows[0].cells[3], cell);
        // Once saved, the byte counts as the file's own and loses its edited mark, while the cell
        // still shows the new value.
        QCOMPARE(rows[0].edited[3], false);
        QVERIFY(!hex->Document().HasPendingEdits());
        // Saving must not move the view.
        QCOMPARE(hex->TopRow(), at / 16);
    }

    void editKeys()
    {
        Frame frame;
        const QString file = path(QStringLiteral("keys.bin"));
        writeFile(file, countingBytes(64));
        TmdiHEX *hex = open(file);
        QVERIFY(hex);

        // Row 1, column 1 is offset 17, which holds 0x11.
        clickByte(hex, 1, 1); // 0x11
        type(hex, QStringLiteral("7E"));
        clickByte(hex, 1, 1);
        // Reopened, the box starts from the pending value and not from the file's.
        QCOMPARE(hex->ed->text(), QStringLiteral("7E"));
        // Ctrl+Enter shows the file's byte; committing it drops the edit.
        QTest::keyClick(hex->ed, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(hex->ed->text(), QStringLiteral("11"));
        QVERIFY(hex->ed->isVisible());
        // Typing the file's own value back leaves nothing to save, so the edit is removed instead
        // of stored.
        QTest::keyClick(hex->ed, Qt::Key_Return);
        QVERIFY(!hex->Document().HasPendingEdits());

        // Esc puts the shown value back and keeps the box open.
        clickByte(hex, 2, 5);
        hex->ed->selectAll();
        QTest::keyClicks(hex->ed, QStringLiteral("99"));
        QTest::keyClick(hex->ed, Qt::Key_Escape);
        QVERIFY(hex->ed->isVisible());
        // Row 2, column 5 is offset 37, which is 0x25.
        QCOMPARE(hex->ed->text(), QStringLiteral("25"));
        // A click elsewhere commits the box first.
        QTest::keyClicks(hex->ed, QStringLiteral("Z"));
        clickByte(hex, 0, 0);
        // 0x5A is the code of a lone Z. It was typed without selecting anything first, so after
        // Esc the next key has to replace the old text.
        QCOMPARE(hex->ShownRows()[2].cells[5], QStringLiteral("5A"));
        // The click does both: it commits the old box and then opens a new one on byte 0.
        QCOMPARE(hex->EditOffset(), 0);
    }

    void bookmarkJumpsToItsRow()
    {
        Frame frame;
        const QString file = path(QStringLiteral("marks.bin"));
        writeFile(file, countingBytes(4096));
        TmdiHEX *hex = open(file);
        QVERIFY(hex);

        // Offset 6 * 16 + 4 = 100.
        clickByte(hex, 6, 4);
        QCOMPARE(hex->EditOffset(), 100);
        // Ctrl+Shift with a digit sets the mark on the byte being edited; Ctrl with the digit
        // alone jumps to it.
        QTest::keyClick(hex->ed, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(hex->Document().Bookmark(3), 100);
        // Closes the box, which would otherwise cover the cell whose frame is probed below.
        QTest::keyClick(hex->ed, Qt::Key_Return);
        hex->pb->repaint();
        QCOMPARE(hex->ShownRows()[6].marks, QList<int>{3});
        // The mark's box right of the row, and the byte's green frame.
        QCOMPARE(pixel(hex, QPoint(622, 6 * 20 + 3)), kMarkColor);
        QCOMPARE(pixel(hex, QPoint(140 + 120 + 1, 6 * 20 + 10)), kMarkColor);

        // Moves far away, so that the jump has to scroll back.
        hex->ScrollToRow(100);
        clickByte(hex, 2, 9);
        // Top row 100, plus two rows, plus column 9: offset 1641.
        QCOMPARE(hex->EditOffset(), 100 * 16 + 2 * 16 + 9);
        QTest::keyClick(hex->ed, Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(hex->TopRow(), 6);
        // The scroll bar has to follow the jump, not just the painted rows.
        QCOMPARE(hex->sb->value(), 6);
        QCOMPARE(hex->EditOffset(), 100);
        // The marked row is now the top one, so the box sits at y 0, in column 4 at x 260.
        QCOMPARE(hex->ed->pos(), QPoint(140 + 4 * 30, 0));
        QCOMPARE(hex->lblSel->text(), QStringLiteral("$00000064 (100)"));

        // From the scroll bar as well.
        QTest::keyClick(hex->ed, Qt::Key_Return);
        // The box is closed and the view is elsewhere, so the next key works from the scroll bar
        // alone.
        hex->ScrollToRow(200);
        QTest::keyClick(hex->sb, Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(hex->TopRow(), 6);
        QCOMPARE(hex->EditOffset(), 100);

        // Ctrl+Shift+3 on the marked byte clears the mark.
        QTest::keyClick(hex->ed, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
        // The jump had opened the box on byte 100, so the same keys that set the mark now remove
        // it.
        QCOMPARE(hex->Document().Bookmark(3), -1);
    }

    void hiddenColumnsScrollSideways()
    {
        Frame frame;
        const QString file = path(QStringLiteral("wide.bin"));
        writeFile(file, countingBytes(4096));
        TmdiHEX *hex = open(file);
        QVERIFY(hex);
        QScrollBar *sideways = hex->pbScroll->horizontalScrollBar();
        // Scroll bars appear and vanish when the layout settles in the event loop, so these checks
        // retry for a while.
        QTRY_VERIFY(!sideways->isVisible());

        // Narrower than a row: the last columns are reached by scrolling.
        hex->subWindow()->resize(420, 300);
        QTRY_VERIFY(sideways->isVisible());
        sideways->setValue(sideways->maximum());
        const QWidget *view = hex->pbScroll->viewport();
        // 140 + 16 * 30 = 620 is the right edge of the last column. Scrolled fully to the right,
        // it must lie inside the viewport.
        QVERIFY(hex->pb->mapTo(view, QPoint(140 + 16 * 30, 0)).x() <= view->width());
        // The click is given in paint box coordinates, so the sideways scrolling does not change
        // the column that is hit.
        clickByte(hex, 0, 15);
        QCOMPARE(hex->EditOffset(), 15);
        QTest::keyClick(hex->ed, Qt::Key_Escape);

        // Maximised beside the side window list, as wide as that leaves.
        frame.main.lvWindows->setVisible(true);
        frame.main.resize(700, 500);
        hex->subWindow()->showMaximized();
        // 621 is the full row width: 140 for the characters, 16 cells of 30 and the closing grid
        // line. The paint box must not shrink below it.
        QTRY_VERIFY(hex->pb->width() >= 621);
        // How much room the window list leaves is not fixed, so the bar is expected exactly when
        // the view is narrower than a row.
        QTRY_COMPARE(sideways->isVisible(), view->width() < 621);

        // A mark stands right of its row and widens it.
        hex->subWindow()->showNormal();
        hex->subWindow()->resize(820, 520);
        clickByte(hex, 0, 2);
        QTest::keyClick(hex->ed, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
        // 621 plus 20 for one mark.
        QCOMPARE(hex->pb->minimumWidth(), 641);
    }

    void tenGiBScrollsToItsEnd()
    {
        Frame frame;
        const QString file = path(QStringLiteral("ten.bin"));
        // Five bytes more than full rows, so the row at the scroll maximum holds just those five.
        const qint64 size = 10 * kHexViewGiB + 5;
        makeSparse(file, size, 10 * kHexViewGiB, QByteArrayLiteral("TAIL!"));
        TmdiHEX *hex = open(file);
        QVERIFY(hex);
        QCOMPARE(hex->sb->maximum(), int(size / 16));

        hex->sb->triggerAction(QAbstractSlider::SliderToMaximum);
        hex->pb->repaint();
        // size / 16 rounds down to the row where the last five bytes start.
        QCOMPARE(hex->TopRow(), size / 16);
        const auto rows = hex->ShownRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].chars, QStringLiteral("TAIL!"));
        // The end of the range stops at the file size and not at the end of a full row.
        QCOMPARE(hex->lblPOS->text(),
                 QStringLiteral("$280000000 (10737418240) - $280000005 (10737418245)"));

        hex->sb->triggerAction(QAbstractSlider::SliderPageStepSub);
        // A page is 16 rows, so the top row is then 16 * 16 = 256 bytes before the 10 GiB point.
        QCOMPARE(hex->TopRow(), size / 16 - 16);
        QCOMPARE(hex->ShownRows()[0].offset, 10 * kHexViewGiB - 256);
    }

    void hugeFileStepsByRows()
    {
        // Past 2^31 rows one scroll bar position stands for several rows; the
        // arrows and pages still move by rows.
        Frame frame;
        const QString file = path(QStringLiteral("huge.bin"));
        // 40 GiB makes 2684354560 rows, more than the 2147483647 an int can hold.
        const qint64 size = 40 * kHexViewGiB;
        makeSparse(file, size, size - 16, QByteArrayLiteral("last row of it!!"));
        TmdiHEX *hex = open(file);
        QVERIFY(hex);
        QVERIFY(hex->sb->maximum() < size / 16);

        hex->sb->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // With several rows to a position, a step taken from the bar's value alone would skip
        // rows, so the window has to keep the exact top row itself.
        QCOMPARE(hex->TopRow(), 1);
        hex->sb->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(hex->TopRow(), 17);
        hex->sb->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(hex->TopRow(), size / 16);
        hex->sb->triggerAction(QAbstractSlider::SliderSingleStepSub);
        // One row back from the maximum, which lies just past the data, is the last row with
        // bytes.
        QCOMPARE(hex->TopRow(), size / 16 - 1);
        hex->pb->repaint();
        QCOMPARE(hex->ShownRows()[0].chars, QStringLiteral("last row of it!!"));
        // Dragging the thumb half way shows the middle of the file.
        hex->sb->setValue(hex->sb->maximum() / 2);
        // size / 32 is the middle row. The bar can only be exact to the rows that one position
        // covers, hence the tolerance.
        QVERIFY(qAbs(hex->TopRow() - size / 32) < size / 16 / hex->sb->maximum() + 1);
    }

    void failedSaveKeepsEdits()
    {
        Frame frame;
        const QString file = path(QStringLiteral("shrinks.bin"));
        writeFile(file, countingBytes(256));
        TmdiHEX *hex = open(file);
        QVERIFY(hex);
        // Row 10, column 2 is 10 * 16 + 2 = 162, past the length the file is cut to below.
        clickByte(hex, 10, 2); // offset 162
        type(hex, QStringLiteral("EE"));

        // Another program shortens the file under the window.
        QVERIFY(QFile::resize(file, 100));
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        QVERIFY(!hex->SaveChanges());
        QCOMPARE(answers.count(), 1);
        QVERIFY(answers.last().text.startsWith(
            QStringLiteral("Nem sikerült az állományt menteni a következő hiba miatt:")));
        // The message names the offset that no longer fits.
        QVERIFY2(answers.last().text.endsWith(
                     QStringLiteral("Az állomány rövidebb, mint a(z) 162 pozíció")),
                 qPrintable(answers.last().text));
        // Writing at 162 would have made the file longer again, so the length shows that no write
        // took place.
        QCOMPARE(QFileInfo(file).size(), 100);
        QCOMPARE(hex->Document().PendingEdits().size(), 1);
        QCOMPARE(hex->Document().PendingEdits().first().Offset, 162);

        // The edit is still there to save once the file is whole again.
        writeFile(file, countingBytes(256));
        QVERIFY(hex->SaveChanges());
        // Still the one message from the failed save; a save that succeeds says nothing.
        QCOMPARE(answers.count(), 1);
        QCOMPARE(readBytesAt(file, 162, 1), QByteArray("\xee"));
        // The neighbour keeps its own value, 161 = 0xA1.
        QCOMPARE(readBytesAt(file, 161, 1), QByteArray("\xa1"));
    }

    void closeWithPendingEditsAsks_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        // The byte expected at offset 5 afterwards: 0x05 as written, or 0x42 once the typed "B" is
        // saved.
        QTest::addColumn<QByteArray>("onDisk");
        QTest::newRow("cancel keeps the window")
            << QStringLiteral("Cancel") << false << QByteArray("\x05");
        QTest::newRow("no drops the edit") << QStringLiteral("No") << true << QByteArray("\x05");
        QTest::newRow("yes saves") << QStringLiteral("Yes") << true << QByteArray("\x42");
    }

    void closeWithPendingEditsAsks()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        QFETCH(QByteArray, onDisk);
        Frame frame;
        const QString file = path(QStringLiteral("close.bin"));
        writeFile(file, countingBytes(64));
        // QPointer turns null when the window is deleted, so the test can ask whether it is gone
        // without touching freed memory.
        QPointer<TmdiHEX> hex = open(file);
        QVERIFY(hex);
        clickByte(hex, 0, 5);
        type(hex, QStringLiteral("B"));

        MessageAnswers answers;
        // Chosen before close(), because the question comes up while that call is running.
        answers.press(answer);
        hex->subWindow()->close();
        // A closed window is deleted later, through a posted event. No event loop runs here, so
        // the event is sent by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(answers.count(), 1);
        QVERIFY(answers.last().text.startsWith(QStringLiteral("Az állomány nincs elmentve!")));
        QVERIFY(answers.last().text.contains(file));
        QCOMPARE(answers.last().names, (QStringList{QStringLiteral("Yes"), QStringLiteral("No"),
                                                    QStringLiteral("Cancel")}));
        QCOMPARE(hex.isNull(), closed);
        QCOMPARE(readBytesAt(file, 5, 1), onDisk);
        if (!closed)
            QCOMPARE(hex->Document().PendingEdits().size(), 1);
    }

    void closeWithoutEditsAsksNothing()
    {
        Frame frame;
        const QString file = path(QStringLiteral("plain.bin"));
        writeFile(file, countingBytes(64));
        QPointer<TmdiHEX> hex = open(file);
        QVERIFY(hex);
        // No answer is prepared, as no message may appear.
        MessageAnswers answers;
        hex->subWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Without pending edits the window closes and is deleted at once.
        QVERIFY(hex.isNull());
        QCOMPARE(answers.count(), 0);
    }
};

// The moc output is included because the class with Q_OBJECT is declared in this source file and
// not in a header.
QUIB_TEST_MAIN(TestMdiHex)
#include "tst_mdihex.moc"
