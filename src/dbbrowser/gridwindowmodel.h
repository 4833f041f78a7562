#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

// A window of at most windowSize() consecutive rows of a result, which is
// what the grid's view is given: a table view keeps a few bytes for every row
// of its model, which for tens of millions of rows is more than the bounded
// row cache itself. Row r of the window is row offset() + r of the result;
// the grid moves the window as it scrolls. Results that fit are shown whole
// (offset 0).
class GridWindowModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit GridWindowModel(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source);
    QAbstractItemModel *sourceModel() const { return m_source; }

    // The most rows the window holds (262,144 by default); takes effect at
    // the next source or reset.
    int windowSize() const { return m_windowSize; }
    void setWindowSize(int rows) { m_windowSize = qMax(2, rows); }

    int offset() const { return m_offset; }
    int sourceRows() const;
    // Whether rows of the result lie outside the window.
    bool isWindowed() const { return m_offset > 0 || m_offset + m_rows < sourceRows(); }
    // Moves the window to begin at row (kept inside the result). Persistent
    // indexes follow their rows; those that leave the window become invalid.
    void setOffset(int row);
    // Moves the window so that the result's row lies in its middle (or as
    // near as the ends allow).
    void centreOn(int sourceRow);

    // Titles that stand over columns instead of the result's own (a column
    // with its comment); they go with the result.
    void setColumnTitles(const QHash<int, QString> &titles);
    QHash<int, QString> columnTitles() const { return m_titles; }

    int toSource(int row) const { return row + m_offset; }
    // The window's row of a result row; -1 outside the window.
    int fromSource(int sourceRow) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

Q_SIGNALS:
    // The window moved or the result's row count changed.
    void windowChanged();

private:
    QModelIndex sourceIndex(const QModelIndex &index) const;
    void aboutToReset();
    void reset();
    void rowsAboutToBeInserted(const QModelIndex &parent, int first, int last);
    void rowsInserted(const QModelIndex &parent);
    void rowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void rowsRemoved(const QModelIndex &parent);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QList<int> &roles);
    void sourceHeaderDataChanged(Qt::Orientation orientation, int first, int last);
    void fillWindow();

    // What a change of the result's rows does to the window, between the
    // source's "about to" signal and the one after.
    struct Pending
    {
        int offsetShift = 0;
        int windowRows = 0;
        bool inserting = false;
        bool removing = false;
    };

    QPointer<QAbstractItemModel> m_source;
    QList<QMetaObject::Connection> m_connections;
    int m_windowSize = 1 << 18;
    int m_offset = 0;
    int m_rows = 0;
    Pending m_pending;
    bool m_resetting = false;
    QHash<int, QString> m_titles;
};
