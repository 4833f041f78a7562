#pragma once

#include "dbrowsource.h"
#include "dbtypes.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QTimer>
#include <memory>
#include <vector>

// A read-only table model of a result that fetches its rows lazily, one block
// at a time as a view scrolls towards the end (canFetchMore/fetchMore), so a
// big table shows its first rows at once and never sits whole in memory
// before it is read to the end. Rows already read stay, so scrolling back is
// free, and so the model suits results read once from start to end (export,
// a worker's result); a grid over a table of any size uses DbRowModel, which
// keeps only a bounded number of rows. A result whose rows go unread for a
// while rests (DbRowSource::rest()): a grid left alone holds no transaction
// and no read lock.
class LazyQueryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit LazyQueryModel(QObject *parent = nullptr);
    ~LazyQueryModel() override;

    // Runs one statement on the connection, with params bound to its "?"
    // placeholders (see DbCursor), and shows its first block. False with
    // errorString() when the text holds more than one statement or the server
    // refuses it. A statement without result set leaves the model empty;
    // rowsAffected() tells its count.
    bool setQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});
    // Shows rows that another reader hands out (a worker's result).
    void setSource(std::unique_ptr<DbRowSource> source);
    // Drops the result and frees its cursor.
    void clear();

    bool isSelect() const { return m_isSelect; }
    qint64 rowsAffected() const { return m_rowsAffected; }
    QString errorString() const { return m_error; }

    // Rows per fetchMore() (256 by default).
    int blockSize() const { return m_blockSize; }
    void setBlockSize(int rows) { m_blockSize = qMax(1, rows); }

    QSqlRecord record() const { return m_record; }
    // The result's columns with their field types (declared types where the
    // server tells them).
    QList<DbField> fields() const;
    QVariant value(qint64 row, int column) const;
    // Whether every row has been read.
    bool isComplete() const { return !m_source || m_source->atEnd(); }
    // Reads until at least rows rows are present or the result ends; false
    // when reading failed.
    bool fetchUntil(qint64 rows);
    // Reads to the end of the result.
    bool fetchAll();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

Q_SIGNALS:
    // Reading more rows failed; the rows read so far stay.
    void fetchFailed(const QString &error);

private:
    bool readBlock(qint64 maxRows);
    void rest();

    std::unique_ptr<DbRowSource> m_source;
    QSqlRecord m_record;
    QList<DbField> m_fields;
    std::vector<QVariant> m_cells;
    qint64 m_rows = 0;
    int m_columns = 0;
    int m_blockSize = 256;
    bool m_isSelect = false;
    // A change of the rows is being announced: asked for more rows now, the
    // model would announce a second change inside the first.
    bool m_announcing = false;
    qint64 m_rowsAffected = -1;
    QString m_error;
    // Started by every read; when it runs out the source rests.
    QTimer m_idle;
};
