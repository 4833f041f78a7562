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

// A list of the catalogue window whose rows stay in the order they came
// in (the records' own order) and can be shown ordered by a column.
class SortedListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // The size column, -1 for none; it and the columns after it up to
    // lastRightAligned() stand at the right.
    virtual int sizeColumn() const = 0;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    void setHeaders(const QStringList &headers);

    // The text of a cell of a shown row.
    QString text(int row, int column) const;

    // Shows the rows ordered by one column (direction 1 or -1).
    void sortRows(int column, int direction);

protected:
    virtual int recordCount() const = 0;
    virtual QString recordText(int record, int column) const = 0;
    virtual int lastRightAligned() const { return sizeColumn(); }
    int record(int row) const { return m_order.isEmpty() ? row : m_order.at(row); }
    // Records added at the end show below the rows already there.
    void appendOrder(qsizetype first, qsizetype count);
    void clearOrder() { m_order.clear(); }

private:
    bool rightAligned(int column) const
    {
        return sizeColumn() >= 0 && column >= sizeColumn() && column <= lastRightAligned();
    }

    QStringList m_headers;
    QList<int> m_order; // shown row -> record; empty while in the records' order
};

// The folders or the files of the last disc scan, as the window's "scanned"
// lists show them. The records stay in scan order (the catalogue is written
// from them); sorting only changes the order the rows are shown in.
class ScanListModel : public SortedListModel
{
    Q_OBJECT

public:
    enum Kind { Folders, Files };

    ScanListModel(Kind kind, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    int sizeColumn() const override { return m_kind == Files ? 2 : -1; }
    int columnCount(const QModelIndex &parent = {}) const override;

    // The records in scan order.
    const QList<CatalogueFile::Folder> &folders() const { return m_folders; }
    const QList<CatalogueFile::File> &files() const { return m_files; }

    // Appends records; they show below the rows already there.
    void append(const QList<CatalogueFile::Folder> &folders, qsizetype from);
    void append(const QList<CatalogueFile::File> &files, qsizetype from);
    void clear();

protected:
    int recordCount() const override;
    QString recordText(int record, int column) const override;

private:
    Kind m_kind;
    QList<CatalogueFile::Folder> m_folders;
    QList<CatalogueFile::File> m_files;
};
