#pragma once

#include <QComboBox>
#include <QStyledItemDelegate>

#include <functional>

class QIcon;
class QPainter;

// Owner drawing of list items, as the builder's lists, the group combos and
// the colour combo do it: one function paints an item, in the open list and
// in the closed combo alike.
namespace DrawnList {

// Paints the item at row into rect; selected gives the highlight.
using Painter = std::function<void(QPainter *painter, const QRect &rect, int row, bool selected)>;

// A colour as the colour lists hold it (ColorRef: 0x00BBGGRR, or a system
// colour such as the tooltip background the group lists offer).
QColor colorOf(int value);

// The standard item: silver background when selected, else white.
void fillItem(QPainter *painter, const QRect &rect, bool selected);

// The item of a name list: its image at the left, the text in black 20
// pixels to the right and 2 down.
void paintImageText(QPainter *painter, const QRect &rect, const QIcon &image, const QString &text,
                    bool selected);

// A field item "name|type|size" within rect: the name in bold black from
// nameX, the type name in navy from typeX and the size in maroon from sizeX,
// each cut to the room it has.
void paintFieldText(QPainter *painter, const QRect &rect, int nameX, int typeX, int sizeX,
                    const QString &item);

} // namespace DrawnList

// A delegate that paints every item through a DrawnList::Painter at a fixed
// item height.
class DrawnItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    DrawnItemDelegate(int itemHeight, DrawnList::Painter painter, QObject *parent = nullptr);

    // A check list: each item has its check box at the left, which a click
    // or the space bar toggles; the painter draws the rest.
    void setCheckable(bool checkable) { m_checkable = checkable; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    int m_itemHeight;
    bool m_checkable = false;
    DrawnList::Painter m_painter;
};

// A combo box whose items, the shown one included, are owner-drawn.
class DrawnComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DrawnComboBox(QWidget *parent = nullptr);

    // Items itemHeight pixels high, painted by painter (nullptr: plain text).
    void setPainter(int itemHeight, DrawnList::Painter painter);
    // Back to plain text items.
    void clearPainter();
    const DrawnList::Painter &painter() const { return m_painter; }
    int itemHeight() const { return m_itemHeight; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DrawnList::Painter m_painter;
    int m_itemHeight = 18;
};
