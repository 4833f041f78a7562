#pragma once

#include "catalogfile.h"

#include <QAbstractTableModel>
#include <QList>

// Sorting of the catalogue window's three lists. Column 0 compares the
// texts as they are, the size column (sizeColumn, -1 for none) as whole
// numbers (a text that is not one sorts before every number), every other
// column without regard to letter case. The result is multiplied by
// direction (1 or -1).
int CompareListItems(int sizeColumn, int column, const QString &a, const QString &b, int direction);

// The folders or the files of the last disc scan, as the window's "scanned"
// lists show them. The records stay in scan order (the catalogue is written
// from them); sorting only changes the order the rows are shown in.
class ScanListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Kind { Folders, Files };

    ScanListModel(Kind kind, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    // The size column, -1 for none.
    int sizeColumn() const { return m_kind == Files ? 2 : -1; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    void setHeaders(const QStringList &headers);

    // The text of a cell of a shown row.
    QString text(int row, int column) const;

    // The records in scan order.
    const QList<CatalogueFile::Folder> &folders() const { return m_folders; }
    const QList<CatalogueFile::File> &files() const { return m_files; }

    // Appends records; they show below the rows already there.
    void append(const QList<CatalogueFile::Folder> &folders, qsizetype from);
    void append(const QList<CatalogueFile::File> &files, qsizetype from);
    void clear();

    // Shows the rows ordered by one column (direction 1 or -1).
    void sortRows(int column, int direction);

private:
    QString recordText(int record, int column) const;
    int record(int row) const { return m_order.isEmpty() ? row : m_order.at(row); }
    void appendOrder(qsizetype first, qsizetype count);

    Kind m_kind;
    QStringList m_headers;
    QList<CatalogueFile::Folder> m_folders;
    QList<CatalogueFile::File> m_files;
    QList<int> m_order; // shown row -> record; empty while in scan order
};
