/*
 * Draws list and combo items through a function the caller supplies, and adds an optional check
 * box that is drawn and toggled here. DrawnItemDelegate calls the function for the lines of a
 * list, and DrawnComboBox calls it for the closed field, so an item looks alike in both. Check
 * states live in the model under Qt::CheckStateRole; painting reads them and editorEvent writes
 * them. Both use kCheckWidth, which keeps the drawn strip and the clickable one the same.
 */
#include "shared/drawnlist.h"

#include "shared/colorref.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {

// Holds the 13 pixel box with 2 pixels to its left and 3 to its right.
constexpr int kCheckWidth = 18;

// Centres the box vertically: an item 18 pixels high leaves (18 - 13) / 2 = 2 pixels above it.
QRect checkRect(const QRect &item)
{
    return QRect(item.left() + 2, item.top() + (item.height() - 13) / 2, 13, 13);
}

} // namespace

namespace DrawnList {

QColor colorOf(int value)
{
    return ColorRef::toColor(value);
}

void fillItem(QPainter *painter, const QRect &rect, bool selected)
{
    painter->fillRect(rect, selected ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::white));
}

void paintImageText(QPainter *painter, const QRect &rect, const QIcon &image, const QString &text,
                    bool selected)
{
    fillItem(painter, rect, selected);
    image.paint(painter, QRect(rect.left(), rect.top() + 1, 16, 16));
    painter->setPen(Qt::black);
    // This drawText overload takes the baseline, so the ascent is added to put the top of the text
    // 2 pixels down.
    painter->drawText(rect.left() + 20, rect.top() + 2 + painter->fontMetrics().ascent(), text);
}

void paintFieldText(QPainter *painter, const QRect &rect, int nameX, int typeX, int sizeX,
                    const QString &item)
{
    // Missing fields come out empty through value(), so an item without any "|" shows just its
    // name; fields after the third are ignored.
    const QStringList parts = item.split(QLatin1Char('|'));
    const QFont plain = painter->font();
    QFont bold = plain;
    bold.setBold(true);
    auto draw = [&](int left, int right, const QFont &font, const QColor &color,
                    const QString &text) {
        painter->setFont(font);
        painter->setPen(color);
        // Columns that cross give a width of zero instead of a negative one. With nameX 20 and
        // typeX 120 the name gets 96 pixels, which leaves a gap of 4 before the type.
        const QRect cell(left, rect.top(), qMax(0, right - left), rect.height());
        painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(text, Qt::ElideRight, cell.width()));
    };
    // draw() changes the font and pen, which the caller gets back unchanged.
    painter->save();
    draw(nameX, typeX - 4, bold, Qt::black, parts.value(0));
    draw(typeX, sizeX - 4, plain, QColor(0, 0, 128), parts.value(1));
    draw(sizeX, rect.right(), plain, QColor(128, 0, 0), parts.value(2));
    painter->restore();
}

} // namespace DrawnList

DrawnItemDelegate::DrawnItemDelegate(int itemHeight, DrawnList::Painter painter, QObject *parent)
    : QStyledItemDelegate(parent), m_itemHeight(itemHeight), m_painter(std::move(painter))
{}

void DrawnItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    // Without a function the standard drawing is used, though sizeHint() still gives the fixed
    // height.
    if (!m_painter) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The function may change the pen, font or clip; restoring them keeps one item from affecting
    // the next, and the clip keeps long text inside its own line.
    painter->save();
    painter->setClipRect(option.rect);
    QRect rect = option.rect;
    if (m_checkable) {
        // The strip stays white even on a selected item, since the function fills only the part to
        // its right.
        painter->fillRect(QRect(rect.left(), rect.top(), kCheckWidth, rect.height()), Qt::white);
        QStyleOptionButton box;
        box.rect = checkRect(rect);
        box.state = QStyle::State_Enabled |
                    (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On
                                                                           : QStyle::State_Off);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
        // Moves the left edge alone, so the right one stays: an item 200 pixels wide leaves 182
        // for the function.
        rect.setLeft(rect.left() + kCheckWidth);
    }
    m_painter(painter, rect, index.row(), option.state & QStyle::State_Selected);
    painter->restore();
}

QSize DrawnItemDelegate::sizeHint(const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // Only the height is replaced; the width is still the standard one for the item's data.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(m_itemHeight);
    return size;
}

bool DrawnItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!m_checkable || !(index.flags() & Qt::ItemIsUserCheckable))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only x is compared, so the whole strip reacts and not just the 13 pixel box.
        toggle = mouse->button() == Qt::LeftButton &&
                 mouse->position().toPoint().x() < option.rect.left() + kCheckWidth;
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // Handled without a change here. The release before it has already toggled the box and the
        // one after it toggles it again, so a double click ends in the state it began with.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A double click on the box is two toggles' worth: take the second.
        return mouse->position().toPoint().x() < option.rect.left() + kCheckWidth;
    } else if (event->type() == QEvent::KeyPress) {
        toggle = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    }
    if (!toggle)
        return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Anything other than Checked, a partial check included, becomes Checked. The model's answer
    // tells whether the change was accepted.
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

DrawnComboBox::DrawnComboBox(QWidget *parent) : QComboBox(parent) {}

void DrawnComboBox::setPainter(int itemHeight, DrawnList::Painter painter)
{
    m_itemHeight = itemHeight;
    m_painter = std::move(painter);
    // The delegate takes its height and function at construction, so a new pair needs a new
    // delegate.
    setItemDelegate(new DrawnItemDelegate(itemHeight, m_painter, this));
    update();
}

void DrawnComboBox::clearPainter()
{
    m_painter = {};
    setItemDelegate(new QStyledItemDelegate(this));
    update();
}

void DrawnComboBox::paintEvent(QPaintEvent *event)
{
    // An editable combo shows its text in a line edit, so the function is left out there.
    if (!m_painter || isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style is to draw just the frame and arrow; the function supplies the content.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // With no current item the field stays empty, and the function is not called with row -1.
    if (currentIndex() < 0)
        return;
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.save();
    painter.setClipRect(field);
    // The closed field is painted as unselected, even when the combo has the focus.
    m_painter(&painter, field, currentIndex(), false);
    painter.restore();
}
