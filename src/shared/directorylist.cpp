/*
 * Shows a folder as an indented path with its subfolders below, and moves to the line that is
 * clicked. Clicks and callers both go through setDirectory, which checks and normalises the path
 * before rebuild makes all lines anew from m_directory.
 */
#include "directorylist.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>

DirectoryList::DirectoryList(QWidget *parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("DirectoryList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The list is rebuilt when a line opens, so the click is handled once the
    // view has finished with the line it reported.
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The path is copied now because the rebuild deletes the item before the queued call has
        // finished.
        const QString path = item->data(PathRole).toString();
        QMetaObject::invokeMethod(
            this, [this, path] { setDirectory(path); }, Qt::QueuedConnection);
    });
}

bool DirectoryList::setDirectory(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isDir())
        return false;
    // A normal form makes the comparison reliable: "/usr/lib/../share/" becomes "/usr/share".
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    const bool changed = clean != m_directory;
    m_directory = clean;
    // Runs for an unchanged folder too, which rereads the disk. The signal comes afterwards, so
    // its slots see the new lines.
    rebuild();
    if (changed)
        Q_EMIT directoryChanged(m_directory);
    return true;
}

void DirectoryList::refresh()
{
    rebuild();
}

void DirectoryList::rebuild()
{
    clear();
    if (m_directory.isEmpty())
        return;

    const QIcon openIcon = QIcon::fromTheme(QStringLiteral("folder-open"));
    const QIcon closedIcon = QIcon::fromTheme(QStringLiteral("folder"));

    // The path from the root down to the current folder.
    QStringList chain;
    // Climbs from the folder to its root, prepending each step: "/usr/share" gives "/", "/usr",
    // "/usr/share".
    for (QString p = m_directory;; p = QFileInfo(p).path()) {
        chain.prepend(p);
        if (p == QLatin1String("/") || QFileInfo(p).path() == p)
            break;
    }
    int level = 0;
    QListWidgetItem *current = nullptr;
    for (const QString &p : std::as_const(chain)) {
        const QString name = p == QLatin1String("/") ? p : QFileInfo(p).fileName();
        auto *item =
            new QListWidgetItem(openIcon, QString(level * 2, QLatin1Char(' ')) + name, this);
        item->setData(PathRole, p);
        current = item;
        ++level;
    }

    // The subfolders share the level after the current folder's; under "/usr/share" that is 3, or
    // six spaces.
    const QFileInfoList subfolders =
        QDir(m_directory)
            .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &sub : subfolders) {
        auto *item = new QListWidgetItem(
            closedIcon, QString(level * 2, QLatin1Char(' ')) + sub.fileName(), this);
        item->setData(PathRole, QDir::cleanPath(sub.absoluteFilePath()));
    }
    // The chain has at least one folder, so current is set here.
    setCurrentItem(current);
}
