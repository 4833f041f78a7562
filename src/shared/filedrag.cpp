#include "filedrag.h"

#include <QChildEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

TFileDrag::TFileDrag(QWidget *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("FileDrag"));
    if (owner)
        install(owner);
    setEnableDrop(true);
}

TFileDrag::~TFileDrag()
{
    // Give every tree its own drop setting back; the filters go with us.
    for (const Root &root : std::as_const(m_roots)) {
        if (root.widget)
            root.widget->setAcceptDrops(root.acceptedDropsBefore);
    }
}

void TFileDrag::install(QWidget *root)
{
    if (!root)
        return;
    for (const Root &known : std::as_const(m_roots)) {
        if (known.widget == root)
            return;
    }
    m_roots.append({root, root->acceptDrops()});
    if (m_enableDrop)
        root->setAcceptDrops(true);
    watch(root);
}

void TFileDrag::setEnableDrop(bool enable)
{
    m_enableDrop = enable;
    for (const Root &root : std::as_const(m_roots)) {
        if (root.widget)
            root.widget->setAcceptDrops(enable || root.acceptedDropsBefore);
    }
}

QStringList TFileDrag::localFiles(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    const QList<QUrl> urls = mime->urls();
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            paths.append(QFileInfo(path).absoluteFilePath());
    }
    return paths;
}

// A drag goes to the innermost widget under the mouse that accepts drops, or
// to the tree's top widget, which accepts them while the receiver is enabled.
// Every widget of the tree is filtered, so a file drag is taken wherever it
// lands, and new children are filtered as they arrive.
void TFileDrag::watch(QWidget *widget)
{
    widget->installEventFilter(this);
    const QList<QWidget *> children = widget->findChildren<QWidget *>();
    for (QWidget *child : children)
        child->installEventFilter(this);
}

QWidget *TFileDrag::rootOf(QWidget *widget) const
{
    // A dialog or other window of its own inside a tree keeps its drops (a
    // file dropped on a dialog's folder field is meant for that field).
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        for (const Root &root : m_roots) {
            if (root.widget == w)
                return w;
        }
        if (w->isWindow())
            return nullptr;
    }
    return nullptr;
}

bool TFileDrag::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        auto *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            watch(static_cast<QWidget *>(child));
        return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        if (!m_enableDrop || !watched->isWidgetType())
            return false;
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!rootOf(static_cast<QWidget *>(watched)) || localFiles(drag->mimeData()).isEmpty())
            return false;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        if (!m_enableDrop || !watched->isWidgetType())
            return false;
        auto *drop = static_cast<QDropEvent *>(event);
        auto *target = static_cast<QWidget *>(watched);
        QWidget *root = rootOf(target);
        const QStringList files = localFiles(drop->mimeData());
        if (!root || files.isEmpty())
            return false;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        m_files = files;
        m_dropPoint = target->mapTo(root, drop->position().toPoint());
        Q_EMIT dropped(m_files);
        return true;
    }
    default:
        return false;
    }
}
