/*
 * Paints a file as rows of 16 bytes and lets the user change one byte at a time through a line
 * edit placed over its cell. Events of the paint area, the scroll bar and the edit box pass
 * through eventFilter, which hands them to the painting, scrolling and editing methods. m_topRow
 * is the exact first row; the scroll bar only mirrors it, since its int positions can be too
 * coarse for a large file. openEditor remembers the byte and edExit commits the text to m_doc, so
 * saving, closing and jumping to a mark call edExit before they rely on the edits or open another
 * cell.
 */
#include "mdihex.h"

#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "shared/messagedialog.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

const QColor kEditedBack(0, 64, 128);
const QColor kMarkColor(0, 128, 0);
const QColor kPanelColor(255, 128, 64);

// The digit of a Ctrl+digit or Ctrl+Shift+digit key, -1 for other keys. With
// Shift held the layout reports the shifted symbol, so the key's position
// (the X keycodes of the digit row) decides then.
int digitOf(const QKeyEvent *event)
{
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    const quint32 code = event->nativeScanCode();
    // Keycodes 10 to 18 are the digits 1 to 9 and 19 is 0, so code 12 gives 12 - 9 = 3 whatever
    // symbol Shift produced.
    if (code >= 10 && code <= 19)
        return code == 19 ? 0 : int(code - 9);
    return -1;
}

// Fills rect with fill inside a border of the given width.
void box(QPainter &p, const QRect &rect, const QColor &border, const QColor &fill, int width = 1)
{
    p.fillRect(rect, border);
    p.fillRect(rect.adjusted(width, width, -width, -width), fill);
}

void text(QPainter &p, const QPoint &at, const QString &s, const QColor &color)
{
    p.setPen(color);
    p.drawText(QRect(at, QSize(200, HexLayout::RowHeight)),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, s);
}

} // namespace

TmdiHEX::TmdiHEX(QWidget *parent) : MdiChild(parent)
{
    setObjectName(QStringLiteral("mdiHEX"));
    setWindowTitle(QStringLiteral("HEX-Editor"));
    setWindowIcon(fullimage(ImgHex));
    resize(700, 420);

    QFont courier(QStringLiteral("Courier"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setFixedPitch(true);
    courier.setPixelSize(13);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    QPalette orange = Panel1->palette();
    orange.setColor(QPalette::Window, kPanelColor);
    Panel1->setPalette(orange);
    auto *Label1 = new QLabel(QStringLiteral("Pozíció:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    lblPOS = new QLabel(QStringLiteral("-"), Panel1);
    lblPOS->setObjectName(QStringLiteral("lblPOS"));
    auto *Label2 = new QLabel(QStringLiteral("Kiválasztva:"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    lblSel = new QLabel(QStringLiteral("-"), Panel1);
    lblSel->setObjectName(QStringLiteral("lblSel"));
    QFont bold = lblPOS->font();
    bold.setBold(true);
    lblPOS->setFont(bold);
    lblSel->setFont(bold);
    auto *top = new QHBoxLayout(Panel1);
    top->setContentsMargins(6, 4, 6, 4);
    top->addWidget(Label1);
    top->addWidget(lblPOS);
    top->addSpacing(24);
    top->addWidget(Label2);
    top->addWidget(lblSel);
    top->addStretch(1);

    auto *Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    pb = new QWidget(Panel2);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setFont(courier);
    // Qt erases the background before each paint, so pbPaint can draw just the rows and marks;
    // what a shorter row or a removed mark no longer covers disappears by itself.
    pb->setAttribute(Qt::WA_OpaquePaintEvent, false);
    pb->installEventFilter(this);
    sb = new QScrollBar(Qt::Vertical, Panel2);
    sb->setObjectName(QStringLiteral("sb"));
    sb->setPageStep(16);
    sb->setSingleStep(1);
    sb->setRange(0, 0);
    // The scroll bar holds the keyboard focus while no cell is being edited, so the arrow keys
    // scroll and Ctrl+digit reaches the branch for sb in eventFilter.
    sb->setFocusPolicy(Qt::StrongFocus);
    sb->installEventFilter(this);
    // Rows scroll with sb; the columns scroll sideways when the window is
    // narrower than a row.
    pbScroll = new QScrollArea(Panel2);
    pbScroll->setObjectName(QStringLiteral("pbScroll"));
    pbScroll->setFrameShape(QFrame::NoFrame);
    pbScroll->setFocusPolicy(Qt::NoFocus);
    pbScroll->setWidgetResizable(true);
    pbScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pbScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pbScroll->setWidget(pb);
    pb->setMinimumWidth(HexLayout::PaintWidth(0));
    auto *rows = new QHBoxLayout(Panel2);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(pbScroll, 1);
    rows->addWidget(sb);

    ed = new QLineEdit(pb);
    ed->setObjectName(QStringLiteral("ed"));
    ed->setMaxLength(2);
    ed->setFont(courier);
    ed->setFixedSize(HexLayout::CellWidth + 1, HexLayout::RowHeight + 1);
    ed->setTextMargins(0, 0, 0, 0);
    ed->hide();
    ed->installEventFilter(this);
    // textEdited comes from typing and not from setText, so the upper-case text set here does not
    // call this slot again. setText moves the cursor to the end, hence the saved position.
    connect(ed, &QLineEdit::textEdited, this, [this](const QString &typed) {
        const QString upper = typed.toUpper();
        if (upper != typed) {
            const int cursor = ed->cursorPosition();
            ed->setText(upper);
            ed->setCursorPosition(cursor);
        }
    });

    connect(sb, &QAbstractSlider::actionTriggered, this, &TmdiHEX::sbAction);
    connect(sb, &QAbstractSlider::valueChanged, this, &TmdiHEX::sbChange);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Panel1);
    column->addWidget(Panel2, 1);
    setFocusProxy(sb);

    TranslateComponentTexts(this, true);
}

TmdiHEX::~TmdiHEX() = default;

TmdiHEX *TmdiHEX::OpenHEXFile(const QString &fileName)
{
    auto *hex = new TmdiHEX;
    hex->setWindowTitle(hex->windowTitle() + QStringLiteral(" - ") + fileName);
    if (!hex->LoadFile(fileName)) {
        // The reason is copied out first, because the document that holds it goes with the window.
        const QString reason = hex->Document().ErrorString();
        delete hex;
        ShowMessageDialog(
            QStringLiteral("Az állomány nem nyitható meg: \"%1\". %2").arg(fileName, reason),
            MsgDlgType::Error, mbOK);
        return nullptr;
    }
    if (QuibMain)
        QuibMain->addChild(hex);
    else
        hex->show();
    return hex;
}

bool TmdiHEX::LoadFile(const QString &fileName)
{
    // Cleared before the box is hidden: hiding a focused box sends FocusOut, and with m_editing
    // still set edExit would commit the old text to the document. The typed text is dropped, also
    // when the new file then fails to open.
    m_editing = false;
    ed->hide();
    lblSel->setText(QStringLiteral("-"));
    if (!m_doc.LoadFile(fileName))
        return false;
    m_topRow = 0;
    syncScrollBar();
    updatePaintWidth();
    pb->update();
    return true;
}

void TmdiHEX::syncScrollBar()
{
    // setRange can clamp the old value and emit valueChanged, and sbChange would then replace the
    // exact m_topRow by a row worked out from the position.
    const QSignalBlocker block(sb);
    sb->setRange(0, HexLayout::ScrollBarMaximum(maxRow()));
    sb->setValue(HexLayout::ScrollBarFromRow(m_topRow, maxRow()));
}

void TmdiHEX::ScrollToRow(qint64 row)
{
    // A file of 100 bytes has maxRow 100 / 16 = 6, so a request for row 10 shows row 6, and the
    // negative row that a wheel turn at the top asks for becomes 0.
    m_topRow = qBound<qint64>(0, row, maxRow());
    syncScrollBar();
    updatePaintWidth();
    pb->update();
}

void TmdiHEX::sbAction(int action)
{
    // Steps count in rows even where a scroll bar position stands for many.
    qint64 target = m_topRow;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        target += 1;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        target -= 1;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        target += sb->pageStep();
        break;
    case QAbstractSlider::SliderPageStepSub:
        target -= sb->pageStep();
        break;
    case QAbstractSlider::SliderToMinimum:
        target = 0;
        break;
    case QAbstractSlider::SliderToMaximum:
        target = maxRow();
        break;
    // Dragging the slider is not a step; sbChange turns its position into a row.
    default:
        return;
    }
    m_topRow = qBound<qint64>(0, target, maxRow());
    // Qt takes the value from the slider position after this slot returns, so setting it here
    // replaces Qt's own step. When the position stays the same no valueChanged follows, which is
    // why the repaint is asked for below.
    sb->setSliderPosition(HexLayout::ScrollBarFromRow(m_topRow, maxRow()));
    updatePaintWidth();
    pb->update();
}

// Follows the scroll bar after drags and steps alike. After a step m_topRow already maps to value
// and is left alone; without that test a single step in a very large file would jump to the row
// its position stands for.
void TmdiHEX::sbChange(int value)
{
    // A position that already stands for the shown row keeps it exact.
    if (HexLayout::ScrollBarFromRow(m_topRow, maxRow()) != value)
        m_topRow = HexLayout::RowFromScrollBar(value, maxRow());
    updatePaintWidth();
    pb->update();
}

QList<TmdiHEX::ShownRow> TmdiHEX::ShownRows() const
{
    QList<ShownRow> rows;
    if (!m_doc.IsOpen())
        return rows;
    const int count = HexLayout::VisibleRows(pb->height());
    for (int r = 0; r < count; ++r) {
        ShownRow row;
        row.offset = (m_topRow + r) * HexDocument::BytesPerRow;
        const QByteArray bytes = m_doc.Read(row.offset, HexDocument::BytesPerRow);
        if (bytes.isEmpty())
            break;
        for (int c = 0; c < bytes.size(); ++c) {
            const qint64 o = row.offset + c;
            const int mark = m_doc.BookmarkAt(o);
            if (mark >= 0)
                row.marks.append(mark);
            const int e = m_doc.EditIndex(o);
            const quint8 value = e >= 0 ? m_doc.PendingEdits().at(e).Value : quint8(bytes[c]);
            row.chars += HexLayout::DisplayChar(value);
            row.cells.append(HexLayout::HexCell(value));
            row.edited.append(e >= 0);
        }
        rows.append(row);
        // A short row is the last one: in a file of 20 bytes row 0 has 16 cells and row 1 has 4,
        // and reading stops here.
        if (bytes.size() < HexDocument::BytesPerRow)
            break;
    }
    return rows;
}

// Must run inside pb's paint event, since Qt allows a QPainter on a widget only there; other
// methods ask for pb->update() instead.
void TmdiHEX::pbPaint()
{
    if (!m_doc.IsOpen())
        return;
    QPainter p(pb);
    p.setFont(pb->font());
    const QFontMetrics fm(pb->font());
    const QColor info = palette().color(QPalette::ToolTipBase);
    const QColor face = palette().color(QPalette::Button);
    const QList<ShownRow> rows = ShownRows();
    qint64 shown = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const ShownRow &row = rows[r];
        box(p, HexLayout::CharColumnRect(r), face, info);
        int j = 0;
        for (int c = 0; c < row.cells.size(); ++c) {
            const int mark = m_doc.BookmarkAt(row.offset + c);
            if (mark >= 0) {
                p.fillRect(HexLayout::MarkRect(j, r), kMarkColor);
                text(p, HexLayout::MarkTextPos(j, r), QString::number(mark), Qt::white);
                ++j;
            }
            const bool edited = row.edited[c];
            const QPoint at = HexLayout::CharPos(c, r);
            const QString ch(row.chars[c]);
            p.fillRect(QRect(at, QSize(HexLayout::CharStep, fm.height())),
                       edited ? kEditedBack : info);
            text(p, at, ch, edited ? Qt::white : Qt::black);
            const QRect cell = HexLayout::CellRect(c, r);
            const QColor fill = edited ? kEditedBack : QColor(Qt::white);
            if (mark >= 0)
                box(p, cell, kMarkColor, fill, 2);
            else
                box(p, cell, face, fill);
            text(p, HexLayout::CellTextPos(c, r, edited), row.cells[c],
                 edited ? Qt::white : Qt::black);
        }
        shown += row.cells.size();
    }
    lblPOS->setText(HexLayout::PositionText(m_topRow * HexDocument::BytesPerRow, shown));
}

// Needed after anything that changes which rows or marks are shown. Takes the row with the most
// marks, as all rows share one width: with 0, 2 and 1 marks pb gets the width for 2.
void TmdiHEX::updatePaintWidth()
{
    // The marks of the shown rows stand right of the cells and widen the rows.
    qsizetype marks = 0;
    for (const ShownRow &row : ShownRows())
        marks = std::max(marks, row.marks.size());
    pb->setMinimumWidth(HexLayout::PaintWidth(int(marks)));
}

// pb takes no focus on a click, so pressing the mouse would not send FocusOut to the box; the edit
// is committed here, before the release opens the box on another byte.
void TmdiHEX::pbMouseDown()
{
    if (m_editing)
        edExit();
}

void TmdiHEX::pbMouseUp(const QPoint &at)
{
    const HexLayout::Hit hit =
        HexLayout::HitTest(at.x(), at.y(), pb->height(), m_topRow, m_doc.Size());
    if (hit.offset < 0)
        return;
    openEditor(hit.offset, hit.row, hit.column);
}

void TmdiHEX::openEditor(qint64 offset, int row, int column)
{
    m_editOffset = offset;
    lblSel->setText(HexLayout::OffsetText(offset));
    m_editIndex = m_doc.EditIndex(offset);
    // The starting value is the pending one if the byte has an edit, else the file's; FileByte's
    // -1 becomes 0 so that it fits a byte.
    m_editOldValue = m_editIndex >= 0 ? m_doc.PendingEdits().at(m_editIndex).Value
                                      : quint8(qMax(0, m_doc.FileByte(offset)));
    // Column 3 of shown row 2 puts the box at x = 140 + 30 * 3 = 230 and y = 20 * 2 = 40.
    ed->move(HexLayout::CellLeft + HexLayout::CellWidth * column, HexLayout::RowHeight * row);
    ed->setText(HexLayout::HexCell(m_editOldValue));
    m_editing = true;
    ed->show();
    ed->raise();
    ed->setFocus(Qt::MouseFocusReason);
    ed->selectAll();
}

void TmdiHEX::edExit()
{
    // Moving the focus and hiding the box below can send FocusOut, which calls this method again;
    // the two flags make that inner call return at once, so the text is committed once.
    if (!m_editing || m_committing)
        return;
    m_committing = true;
    m_doc.CommitEdit(m_editOffset, m_editOldValue, ed->text());
    m_editing = false;
    // When another widget has already taken the focus it stays there; only a box that still has it
    // hands it to the scroll bar.
    if (ed->hasFocus())
        sb->setFocus(Qt::OtherFocusReason);
    ed->hide();
    lblSel->setText(QStringLiteral("-"));
    pb->update();
    m_committing = false;
}

void TmdiHEX::jumpToBookmark(int k)
{
    const qint64 offset = m_doc.Bookmark(k);
    if (offset < 0)
        return;
    // Scrolls before the box opens, because the box's row is counted from the new m_topRow. Offset
    // 1000 is row 1000 / 16 = 62 and column 1000 % 16 = 8.
    ScrollToRow(offset / HexDocument::BytesPerRow);
    edExit();
    openEditor(offset, int(offset / HexDocument::BytesPerRow - m_topRow),
               int(offset % HexDocument::BytesPerRow));
}

// Returns true for the keys it handles itself; false passes the key on to the line edit, so typing
// and Ctrl+C or Ctrl+V work as usual.
bool TmdiHEX::edKeyDown(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (mods & Qt::ControlModifier) {
            // The byte the file holds; committing it drops the edit.
            const int i = m_doc.EditIndex(m_editOffset);
            const quint8 fileValue = i >= 0 ? m_doc.PendingEdits().at(i).FileValue : m_editOldValue;
            ed->setText(HexLayout::HexCell(fileValue));
            ed->selectAll();
        } else {
            edExit();
        }
        return true;
    }
    if (key == Qt::Key_Escape) {
        ed->setText(HexLayout::HexCell(m_editOldValue));
        ed->selectAll();
        return true;
    }
    if (mods & Qt::ControlModifier) {
        const int k = digitOf(event);
        if (k < 0)
            return false;
        if (mods & Qt::ShiftModifier) {
            if (m_doc.ToggleBookmark(k, m_editOffset)) {
                updatePaintWidth();
                pb->update();
            }
        } else {
            jumpToBookmark(k);
        }
        return true;
    }
    return false;
}

bool TmdiHEX::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pb) {
        switch (event->type()) {
        case QEvent::Paint:
            pbPaint();
            return true;
        case QEvent::Resize:
            // Another height shows other rows, and their marks.
            updatePaintWidth();
            break;
        case QEvent::MouseButtonPress:
            pbMouseDown();
            return true;
        case QEvent::MouseButtonRelease:
            pbMouseUp(static_cast<QMouseEvent *>(event)->position().toPoint());
            return true;
        case QEvent::Wheel: {
            // One wheel notch is 120 units and scrolls three rows, so an angle of 240 gives 2
            // steps and moves the top row up by 6.
            const int steps = static_cast<QWheelEvent *>(event)->angleDelta().y() / 120;
            ScrollToRow(m_topRow - 3 * steps);
            return true;
        }
        default:
            break;
        }
    } else if (watched == ed) {
        if (event->type() == QEvent::KeyPress && m_editing)
            return edKeyDown(static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::ShortcutOverride) {
            // The box's own keys win over the main window's shortcuts.
            auto *key = static_cast<QKeyEvent *>(event);
            if ((key->modifiers() & Qt::ControlModifier) && digitOf(key) >= 0) {
                // Accepting a ShortcutOverride makes Qt deliver the key to the box as a normal key
                // press, where edKeyDown handles it, instead of firing a shortcut.
                event->accept();
                return true;
            }
        }
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Leaving the box inside the program commits; a box or menu
            // popping up over it does not.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                edExit();
        }
    } else if (watched == sb && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) == Qt::ControlModifier) {
            const int k = digitOf(key);
            if (k >= 0) {
                jumpToBookmark(k);
                return true;
            }
        }
    }
    return MdiChild::eventFilter(watched, event);
}

bool TmdiHEX::SaveChanges()
{
    // Text still in the box becomes an edit first and is saved with the others.
    edExit();
    if (!m_doc.IsOpen() || !m_doc.HasPendingEdits())
        return true;
    const bool saved = m_doc.SaveChanges();
    syncScrollBar();
    pb->update();
    if (!saved) {
        ShowMessageDialog(MessageTable::instance().format(135, {m_doc.ErrorString()}),
                          MsgDlgType::Error, mbOK);
    }
    return saved;
}

bool TmdiHEX::saveCommand(bool saveAs)
{
    // Bytes are patched in place; there is no other name to save under.
    if (saveAs)
        return true;
    return SaveChanges();
}

// True lets the window close. The open box is committed first, so a byte typed but not confirmed
// also raises the question.
bool TmdiHEX::queryClose()
{
    edExit();
    if (!m_doc.HasPendingEdits() || (QuibMain && QuibMain->ClosingWithoutSave))
        return true;
    const QString question = MessageTable::instance().format(
        7, {QString(QStringLiteral("\r") + FileName() + QStringLiteral("\r"))});
    switch (ShowMessageDialog(question, MsgDlgType::Confirmation, mbYes | mbNo | mbCancel)) {
    case mrYes:
        // A failed save returns false and keeps the window, so the pending edits are not lost with
        // it.
        return SaveChanges();
    case mrNo:
        return true;
    default:
        return false;
    }
}
