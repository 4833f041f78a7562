/*
 * Limits drag and drop to the tree's own items and leaves the decisions to two callbacks, dragOver
 * and dropped. Both receive the current item, which is the dragged one under single selection, and
 * a viewport position. onExpandButton and onItem translate such a position into a part of a row.
 */
#include "favouritestree.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QStyle>

FavouritesTree::FavouritesTree(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    header()->hide();
    // Long names scroll sideways instead of being cut.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setIndentation(19);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDropIndicatorShown(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setExpandsOnDoubleClick(false);
}

// The button is taken as the strip one indentation wide just left of the item: with the item at x
// 57 and an indentation of 19, that is x 38 to 56. Whether the item has children is not checked.
bool FavouritesTree::onExpandButton(const QTreeWidgetItem *item, const QPoint &pos) const
{
    if (!item)
        return false;
    const QRect rect = visualItemRect(item);
    return pos.y() >= rect.top() && pos.y() <= rect.bottom() && pos.x() < rect.left() &&
           pos.x() >= rect.left() - indentation();
}

bool FavouritesTree::onItem(const QTreeWidgetItem *item, const QPoint &pos) const
{
    if (!item)
        return false;
    const QRect rect = visualItemRect(item);
    if (pos.y() < rect.top() || pos.y() > rect.bottom())
        return false;
    if (pos.x() < rect.left())
        return !onExpandButton(item, pos);
    const int iconWidth = iconSize().isValid()
                              ? iconSize().width()
                              : style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const int icon = item->icon(0).isNull() ? 0 : iconWidth + 4;
    // The item's rectangle can reach past its text, so the right edge is computed: left 38, a
    // 16-pixel icon plus 4, text of 100 and a margin of 8 end at 166.
    const int textRight = rect.left() + icon + fontMetrics().horizontalAdvance(item->text(0)) + 8;
    return pos.x() <= textRight;
}

void FavouritesTree::dragEnterEvent(QDragEnterEvent *event)
{
    // Only the tree's own items: what a drop moves is this tree's selection.
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void FavouritesTree::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    // The view scrolls near its edges; whether the drag goes on is ours.
    QTreeWidget::dragMoveEvent(event);
    // Decided after the base class, whose own verdict on the event this replaces. Without a
    // callback every position is accepted.
    if (!dragOver || dragOver(currentItem(), event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FavouritesTree::dropEvent(QDropEvent *event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    // The items move only after their files did: the view moves nothing itself.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (dropped)
        dropped(currentItem(), event->position().toPoint());
}
