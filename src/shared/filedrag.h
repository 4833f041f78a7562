#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

class QMimeData;
class QWidget;

// Receives local files dropped on a widget or anything inside it, MDI child
// windows and widgets created later included, and hands their absolute paths
// to one handler. Widgets inside that accept drops themselves (text editors)
// do not see file drops while the receiver is enabled; drags of anything else
// (text, web addresses) reach them as before. Dialogs and other windows of
// their own inside the tree keep their drops unless installed as a tree.
class TFileDrag : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enableDrop READ enableDrop WRITE setEnableDrop)

public:
    // Receives drops on owner's widget tree; the receiver belongs to owner.
    // A null owner receives nothing until install() is called.
    explicit TFileDrag(QWidget *owner);
    ~TFileDrag() override;

    // Receives drops on one more widget tree (a window of its own).
    void install(QWidget *root);

    bool enableDrop() const { return m_enableDrop; }
    // Whether the trees accept dropped files at all.
    void setEnableDrop(bool enable);

    // The last drop: absolute local paths in the order of the drag, their
    // count, and where it landed in the coordinates of the tree's top widget.
    QStringList files() const { return m_files; }
    int fileCount() const { return int(m_files.size()); }
    QPoint dropPoint() const { return m_dropPoint; }

    // The local files a drag carries (absolute paths; other addresses left out).
    static QStringList localFiles(const QMimeData *mime);

Q_SIGNALS:
    // After every drop, once files() holds it.
    void dropped(const QStringList &files);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Root
    {
        QPointer<QWidget> widget;
        bool acceptedDropsBefore = false;
    };

    void watch(QWidget *widget);
    QWidget *rootOf(QWidget *widget) const;

    QList<Root> m_roots;
    bool m_enableDrop = false;
    QStringList m_files;
    QPoint m_dropPoint;
};
