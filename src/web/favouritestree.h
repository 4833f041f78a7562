#pragma once

#include <QTreeWidget>

#include <functional>

// The favourites tree of the browser window. Items are dragged inside the
// tree only; what a drag over an item and a drop do is the window's, which
// moves the files before the items.
class FavouritesTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit FavouritesTree(QWidget *parent = nullptr);

    // Where pos (in the viewport) falls on the row of item: on its expand
    // button, or on the item itself (its text, its icon or the indent
    // left of it); right of the text is neither.
    bool onExpandButton(const QTreeWidgetItem *item, const QPoint &pos) const;
    bool onItem(const QTreeWidgetItem *item, const QPoint &pos) const;

    // A drag of dragged (the selected item) is over pos; false refuses it.
    std::function<bool(QTreeWidgetItem *dragged, const QPoint &pos)> dragOver;
    // dragged was dropped at pos.
    std::function<void(QTreeWidgetItem *dragged, const QPoint &pos)> dropped;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
