#pragma once

#include "dbtypes.h"
#include "sqltext.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSqlRecord>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <memory>
#include <vector>

class DbDatabase;

// The grid's model of a table or a query of any size: rows are read in
// blocks around what is shown into a cache of at most cacheLimit() rows, the
// row count is counted in the background, and the rows of a table are known
// by their identity (its primary key, or SQLite's rowid), so they can be
// edited.
//
// How the blocks are read, so that outside the session's transaction a grid
// left alone holds no transaction and no lock:
// - A table whose rows have identity: a statement per block, by key range
//   (keyset paging on the order's columns followed by the identity) from the
//   nearest row held, or from the nearer end of the rows, so the next block
//   and the last one (Ctrl+End) are each a short query of their own. On
//   PostgreSQL each runs in a read-only transaction of its own on a read
//   connection of the session (see DbCursor), ended with the block.
// - A query, and a table without identity, on PostgreSQL: a scroll cursor in
//   a read-only transaction on a read connection, each block fetched from its
//   absolute position; when no block was read for a short while
//   (DbRowSource::restAfterMs) the transaction ends, and the next block opens
//   the cursor again where it is wanted. On SQLite: LIMIT/OFFSET per block.
// - While the session's transaction is open (PostgreSQL), a scroll cursor in
//   that transaction on the session's connection, so the grid shows the
//   transaction's own changes. The model opens its reader again when a
//   transaction begins or ends.
// The count is taken in the background on a connection of its own (in the
// session's transaction on its connection). Rows read at different times
// may come from different states of the table; refresh() reads them again.
// Statements that give rows but cannot be paged (EXPLAIN, PRAGMA, INSERT ...
// RETURNING) are read whole; they are small.
//
// Editing a table with identity: setData() changes the current row's values
// in an edit buffer, insertRows() adds one new row, post() writes the buffer
// with one UPDATE or INSERT with bound values (the UPDATE keyed on the
// identity) and cancel() drops it. A posted change reads its row again and
// shows it in place, where it was: the order is read again only by
// refresh() (or a new filter or order), so moving on after a post goes to
// the next row as shown. A posted new row opens the rows again.
// removeRows() deletes at once, keyed on the identity. A write that changes
// a number of rows other than one is undone and reported as an error. A
// query, a view and a table without identity are read-only.
//
// Use on the thread of the database.
class DbRowModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DbRowModel(QObject *parent = nullptr);
    ~DbRowModel() override;

    // Shows a table (named as the table lists give it) in the order of
    // orderBy (column names, each read ascending, or descending when followed
    // by " DESC"), then of its identity. A non-empty filter is a condition
    // (what follows WHERE) of the user's; it must stand alone
    // (SqlText::isSelfContained) and the statement it makes must be one.
    // False with errorString() when the table is unknown or the server
    // refuses the statement; the model is then empty.
    bool setTable(DbDatabase *db, const QString &table, const QString &filter = QString(),
                  const QStringList &orderBy = {});
    // Shows the rows of one statement, with params bound to its "?"
    // placeholders; read-only.
    bool setQuery(DbDatabase *db, const QString &sql, const QVariantList &params = {});
    // Drops the rows and frees what reads them.
    void clear();
    // Reads again from the server (after changes made elsewhere, or after a
    // read failed), in the order as it is now, and counts again; the edit
    // buffer stays.
    bool refresh();

    // Another filter or order for the table shown.
    bool setFilter(const QString &filter);
    bool setOrderBy(const QStringList &orderBy);
    QString filter() const { return m_filter; }
    // Conditions of the program's own beside the user's filter (a detail's
    // link to its master, a search), each with the values bound to its "?"
    // placeholders, under a key; an empty condition removes the key. They
    // stay while the same table is shown. False with errorString() when the
    // server refuses the statement; the rows then stay as they were.
    bool setBoundCondition(const QString &key, const QString &condition,
                           const QVariantList &params);
    QString boundCondition(const QString &key) const;
    QStringList orderBy() const { return m_orderBy; }

    DbDatabase *database() const { return m_db; }
    // The table shown; empty for a query.
    QString tableName() const { return m_table; }
    // The statement the rows come from.
    QString statement() const { return m_select; }
    // For a table: one statement that reads the rows as they are shown (the
    // visible columns, every condition, the order), with *params to bind;
    // for a query, the query and its values.
    QString readStatement(QVariantList *params) const;
    // For a table whose rows are told apart: one statement giving the rows as
    // they are shown (the visible columns, every condition), numbered from 1
    // in the order they are shown in a column quib_n, with *params to bind;
    // the server then finds a row's place without sending the rows. Empty
    // for a query and a table without identity, whose order is not certain.
    QString numberedStatement(QVariantList *params) const;
    QSqlRecord record() const { return m_record; }
    // The visible columns with their field types.
    QList<DbField> fields() const { return m_fields; }
    // Columns that tell rows apart ("rowid" style names when hidden).
    QStringList identityColumns() const { return m_identityColumns; }
    // Whether rows can be edited, inserted and deleted.
    bool isEditable() const { return m_editable; }
    // Why a table's rows cannot be changed although the table could be (its
    // database file cannot be written); empty otherwise.
    QString readOnlyReason() const { return m_readOnlyReason; }
    QString errorString() const { return m_error; }

    // Rows per block (256 by default) and the most rows the cache keeps
    // (at least two blocks; 8192 by default). Take effect at the next set.
    int blockSize() const { return m_blockSize; }
    void setBlockSize(int rows) { m_blockSize = qMax(1, rows); }
    int cacheLimit() const { return m_cacheLimit; }
    void setCacheLimit(int rows) { m_cacheLimit = qMax(1, rows); }
    // Rows held in the cache now.
    qint64 cachedRows() const;

    // Whether the background count has arrived (or the result was seen to
    // end); totalRows() is -1 before.
    bool isCountKnown() const { return m_countKnown; }
    qint64 totalRows() const { return m_countKnown ? m_total : -1; }
    // One value of a row (reads its block when it is not cached); an
    // invalid QVariant outside the rows.
    QVariant value(qint64 row, int column) const;
    // The identity values of a row, in identityColumns() order.
    QVariantList identity(qint64 row) const;

    // The edit buffer.
    bool isEditing() const { return m_edit.active; }
    bool isInserting() const { return m_edit.active && m_edit.inserting; }
    int editRow() const { return m_edit.active ? int(m_edit.row) : -1; }
    // Writes the edit buffer; false with errorString() (the buffer stays).
    bool post();
    // The last post() of the buffer failed and nothing changed in it since:
    // writing it again would only fail again.
    bool isEditFailedUnchanged() const { return m_edit.active && m_edit.failed; }
    // The rows the last write met: 0 when the row was gone, more than 1 when
    // the write was undone for that; -1 when the server refused it.
    qint64 lastWriteCount() const { return m_writeCount; }
    // Drops the edit buffer.
    void cancel();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Changes a value in the edit buffer; a row other than the one being
    // edited posts that one first.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Adds one new row at row in the edit buffer (count must be 1).
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // Deletes rows at once; the new row of the edit buffer is only dropped.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

Q_SIGNALS:
    // The background count arrived.
    void rowCountKnown(qint64 rows);
    // Reading rows failed; the rows read so far stay.
    void fetchFailed(const QString &error);
    // An edit began, was posted or was cancelled.
    void editStateChanged();

private:
    class Source;
    class PgSource;
    class PagedSource;
    class WholeSource;
    class Counter;
    friend class PgSource;
    friend class PagedSource;

    struct Block
    {
        std::vector<QVariant> cells;
        qint64 rows = 0;
        quint64 used = 0;
        // The order values of rows changed in place, as they were read (by
        // row in the block): the rows around them are read on from where
        // they stood, not from where their new values would put them.
        QHash<qint64, QVariantList> readKeys;
    };
    struct Edit
    {
        bool active = false;
        bool inserting = false;
        bool failed = false;
        qint64 row = -1;
        QHash<int, QVariant> changes;
        std::vector<QVariant> original;
    };
    struct OrderTerm
    {
        QString expression;
        bool descending = false;
    };
    // A term of the order for reading by key ranges: the expression, and
    // where the row holds its value (PostgreSQL: a text copy of it, which
    // goes back to the server exactly, fractions of a second included).
    struct KeyTerm
    {
        QString expression;
        bool descending = false;
        bool nullable = false;
        int column = -1;
    };

    bool open();
    bool openSource();
    void resetState();
    bool buildTableStatement();
    bool readFirstBlock();
    void startCount();
    void countArrived(quint64 generation, qint64 count, const QString &error);
    void setKnownCount(qint64 count);
    int insertShift() const;
    void stopCount();
    const Block *blockFor(qint64 sourceRow) const;
    bool loadBlock(qint64 block) const;
    void evict() const;
    qint64 sourceRow(qint64 row) const;
    const QVariant &cell(const Block &block, qint64 sourceRow, int column) const;
    void reopenAfterChange(qint64 countChange);
    void showReopened(bool opened, qint64 fresh);
    bool writeRow(const QString &sql, const QVariantList &values);
    QString identityCondition() const;
    void showPostedRow(qint64 row, const QVariantList &key, const QHash<int, QVariant> &changes);
    void rest();
    void transactionChanged();

    QPointer<DbDatabase> m_db;
    SqlDialect m_dialect = SqlDialect::Generic;
    QString m_table;
    QString m_filter;
    QStringList m_orderBy;
    QMap<QString, QPair<QString, QVariantList>> m_bound;
    QString m_query;
    QVariantList m_params;
    // The statement whose rows are shown, without ORDER BY for a table.
    QString m_select;
    QString m_selectFrom;
    QString m_where;
    QVariantList m_selectParams;
    QList<OrderTerm> m_order;
    // The order's terms with where each row holds its values; empty when the
    // rows are not told apart.
    QList<KeyTerm> m_keys;
    QSqlRecord m_record;
    QList<DbField> m_fields;
    QList<DbField> m_tableFields;
    int m_columns = 0;
    int m_allColumns = 0;
    QStringList m_identityColumns;
    QList<int> m_identityIndexes;
    bool m_editable = false;
    int m_blockSize = 256;
    int m_cacheLimit = 8192;
    std::unique_ptr<Source> m_source;
    std::unique_ptr<Counter> m_counter;
    quint64 m_generation = 0;
    mutable QMap<qint64, Block> m_cache;
    mutable quint64 m_useClock = 0;
    // Rows the model shows now, without the new row of the edit buffer.
    mutable qint64 m_rows = 0;
    mutable bool m_endSeen = false;
    mutable bool m_readFailed = false;
    // A change of the rows is being announced: asked for more rows now, the
    // model would announce a second change inside the first, and listeners
    // later in line would hear of it before they heard the first one end.
    bool m_announcing = false;
    bool m_countKnown = false;
    // Started by every read; when it runs out the reader rests.
    mutable QTimer m_idle;
    qint64 m_total = 0;
    Edit m_edit;
    qint64 m_writeCount = -1;
    mutable QString m_error;
    QMetaObject::Connection m_transactionConnection;
    QMetaObject::Connection m_reconnectConnection;
    QString m_readOnlyReason;
};
