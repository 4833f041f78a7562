#pragma once

#include <QListWidget>

// A folder list: the current folder's path from the root, one line per
// level, followed by its subfolders. A single click on a line opens that
// folder.
class DirectoryList : public QListWidget
{
    Q_OBJECT

public:
    // Each line holds its folder's absolute path under this role.
    static constexpr int PathRole = Qt::UserRole + 1;

    explicit DirectoryList(QWidget *parent = nullptr);

    // The current folder (absolute, no trailing "/" except the root); empty
    // before the first setDirectory().
    QString directory() const { return m_directory; }
    // Opens path when it is an existing folder; false (and nothing changes)
    // otherwise.
    bool setDirectory(const QString &path);
    // Reads the current folder's subfolders again.
    void refresh();

Q_SIGNALS:
    void directoryChanged(const QString &path);

private:
    void rebuild();

    QString m_directory;
};
