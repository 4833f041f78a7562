#include "dbrowmodel.h"

#include "dbcursor.h"
#include "dbdatabase.h"
#include "dbhandles.h"
#include "dbmetadata.h"
#include "dbpg.h"

#include <QAtomicInt>
#include <QMutex>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

QAtomicInt scrollCursorCounter;

QString countStatement(const QString &select)
{
    return QStringLiteral("SELECT count(*) FROM (\n") + select +
           QStringLiteral("\n) AS quib_count");
}

// Binds a value to an SQLite statement the way Qt's driver does, so a count
// made on a connection of its own sees the same rows.
void bindSqlite(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(statement, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        sqlite3_bind_int64(statement, index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(statement, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDateTime: {
        const QByteArray text = value.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
        sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QTime: {
        const QByteArray text = value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8();
        sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Where the rows come from.

class DbRowModel::Source
{
public:
    // What the model knows around a block it asks for.
    struct Hint
    {
        qint64 total = -1;
        bool hasKeyBefore = false;
        QVariant keyBefore; // key of the row just before the block
        bool hasKeyAfter = false;
        QVariant keyAfter; // key of the row just after the block
    };

    virtual ~Source() = default;
    // False with *error; *whole when the statement must be read whole instead.
    virtual bool open(QString *error, bool *whole) = 0;
    // Appends up to count rows from start; the rows read, or -1 with *error.
    virtual qint64 read(qint64 start, qint64 count, const Hint &hint, std::vector<QVariant> &cells,
                        QString *error) = 0;
    QSqlRecord record;
    QList<DbField> fields;
};

// PostgreSQL: a scroll cursor on a read connection or in the session's transaction.
class DbRowModel::PgSource : public Source
{
public:
    PgSource(DbDatabase *db, const QString &statement, const QVariantList &params)
        : m_db(db), m_statement(statement), m_params(params)
    {}
    ~PgSource() override { close(); }

    bool open(QString *error, bool *whole) override
    {
        *whole = false;
        PGconn *session = DbHandles::postgres(m_db->connection());
        if (!session) {
            *error = QStringLiteral("Az adatbázis nincs megnyitva");
            return false;
        }
        DbPg::settle(session);
        m_name = QStringLiteral("quib_rows_%1").arg(scrollCursorCounter.fetchAndAddRelaxed(1) + 1);
        const QString text =
            m_params.isEmpty() ? m_statement : SqlText::postgresPlaceholders(m_statement);
        const PGTransactionStatusType state = PQtransactionStatus(session);
        if (state == PQTRANS_INTRANS)
            return openInTransaction(session, text, error, whole);
        if (state != PQTRANS_IDLE) {
            *error = QStringLiteral("A tranzakció hibás állapotban van, előbb vissza kell vonni");
            return false;
        }
        QString readError;
        m_read = m_db->takeReadConnection(&readError);
        if (m_read) {
            const DbPg::Result begin = DbPg::exec(
                m_read.get(), QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
            const DbPg::Result declare =
                DbPg::succeeded(begin.get())
                    ? DbPg::exec(m_read.get(),
                                 QStringLiteral("DECLARE %1 SCROLL CURSOR FOR ").arg(m_name) + text,
                                 m_params)
                    : nullptr;
            if (DbPg::succeeded(declare.get()))
                return probe(error);
            const QString declareState = DbPg::sqlState(declare.get());
            const QString declareError = DbPg::errorText(m_read.get(), declare.get());
            giveBack();
            if (declare && !DbPg::belongsOnSession(declareState)) {
                *error = declareError;
                return false;
            }
        }
        // On the session's connection outside a transaction the cursor must
        // be holdable: the server then builds the whole result first.
        const DbPg::Result declare = DbPg::exec(
            session, QStringLiteral("DECLARE %1 SCROLL CURSOR WITH HOLD FOR ").arg(m_name) + text,
            m_params);
        if (!DbPg::succeeded(declare.get())) {
            *whole = DbPg::sqlState(declare.get()).startsWith(QLatin1String("0A"));
            *error = DbPg::errorText(session, declare.get());
            return false;
        }
        m_onSession = true;
        return probe(error);
    }

    qint64 read(qint64 start, qint64 count, const Hint &, std::vector<QVariant> &cells,
                QString *error) override
    {
        PGconn *conn = connection();
        if (!conn) {
            *error = QStringLiteral("Az adatbázis nincs megnyitva");
            return -1;
        }
        if (m_onSession && PQtransactionStatus(conn) == PQTRANS_INTRANS && !stillOpen(conn)) {
            *error = QStringLiteral("A sorok a tranzakciójuk lezárásával elvesztek");
            return -1;
        }
        if (m_position != start) {
            const DbPg::Result move =
                DbPg::exec(conn, QStringLiteral("MOVE ABSOLUTE %1 IN %2").arg(start).arg(m_name));
            if (!DbPg::succeeded(move.get())) {
                m_position = -1;
                *error = DbPg::errorText(conn, move.get());
                return -1;
            }
        }
        const DbPg::Result fetch =
            DbPg::exec(conn, QStringLiteral("FETCH FORWARD %1 FROM %2").arg(count).arg(m_name));
        if (!DbPg::succeeded(fetch.get())) {
            m_position = -1;
            *error = DbPg::errorText(conn, fetch.get());
            return -1;
        }
        takeColumns(conn, fetch.get());
        DbPg::appendRows(fetch.get(), cells);
        const qint64 got = PQntuples(fetch.get());
        m_position = got == count ? start + count : -1;
        return got;
    }

    // The read transaction's snapshot, for a count that sees the same rows;
    // empty on the session's connection.
    QString exportSnapshot()
    {
        if (!m_read)
            return {};
        const DbPg::Result result =
            DbPg::exec(m_read.get(), QStringLiteral("SELECT pg_catalog.pg_export_snapshot()"));
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1)
            return {};
        return QString::fromLatin1(PQgetvalue(result.get(), 0, 0));
    }
    PGconn *readConnection() const { return m_read.get(); }
    bool inSessionTransaction() const { return m_onSession && m_inTransaction; }

private:
    bool openInTransaction(PGconn *session, const QString &text, QString *error, bool *whole)
    {
        // A refused DECLARE must not spoil the user's transaction.
        DbPg::exec(session, QStringLiteral("SAVEPOINT quib_rows"));
        const DbPg::Result declare = DbPg::exec(
            session, QStringLiteral("DECLARE %1 SCROLL CURSOR FOR ").arg(m_name) + text, m_params);
        if (!DbPg::succeeded(declare.get())) {
            *whole = DbPg::sqlState(declare.get()).startsWith(QLatin1String("0A"));
            *error = DbPg::errorText(session, declare.get());
            DbPg::exec(session, QStringLiteral("ROLLBACK TO SAVEPOINT quib_rows"));
            DbPg::exec(session, QStringLiteral("RELEASE SAVEPOINT quib_rows"));
            return false;
        }
        DbPg::exec(session, QStringLiteral("RELEASE SAVEPOINT quib_rows"));
        m_onSession = true;
        m_inTransaction = true;
        return probe(error);
    }

    // The columns, without reading a row.
    bool probe(QString *error)
    {
        PGconn *conn = connection();
        const DbPg::Result result =
            DbPg::exec(conn, QStringLiteral("FETCH FORWARD 0 FROM %1").arg(m_name));
        if (!DbPg::succeeded(result.get())) {
            *error = DbPg::errorText(conn, result.get());
            close();
            return false;
        }
        takeColumns(conn, result.get());
        m_position = 0;
        return true;
    }

    void takeColumns(PGconn *conn, const PGresult *result)
    {
        if (!record.isEmpty())
            return;
        record = DbPg::record(result);
        fields = DbPg::fields(conn, result);
    }

    PGconn *connection() const
    {
        if (m_read)
            return m_read.get();
        return m_db && m_db->isOpen() ? DbHandles::postgres(m_db->connection()) : nullptr;
    }

    bool stillOpen(PGconn *conn) const
    {
        const DbPg::Result result = DbPg::exec(
            conn, QStringLiteral("SELECT 1 FROM pg_catalog.pg_cursors WHERE name = $1"), {m_name});
        return PQresultStatus(result.get()) == PGRES_TUPLES_OK && PQntuples(result.get()) == 1;
    }

    void giveBack()
    {
        if (!m_read)
            return;
        DbPg::settle(m_read.get());
        if (PQtransactionStatus(m_read.get()) != PQTRANS_IDLE)
            DbPg::exec(m_read.get(), QStringLiteral("ROLLBACK"));
        if (m_db)
            m_db->giveBackReadConnection(std::move(m_read));
        m_read.reset();
    }

    void close()
    {
        if (m_read) {
            giveBack();
        } else if (m_onSession) {
            PGconn *conn = connection();
            if (conn && PQtransactionStatus(conn) != PQTRANS_INERROR && stillOpen(conn))
                DbPg::exec(conn, QStringLiteral("CLOSE %1").arg(m_name));
        }
        m_onSession = false;
    }

    QPointer<DbDatabase> m_db;
    QString m_statement;
    QVariantList m_params;
    QString m_name;
    DbPg::Connection m_read;
    bool m_onSession = false;
    bool m_inTransaction = false;
    qint64 m_position = -1;
};

// SQLite and others: one statement per block on the session's connection.
class DbRowModel::PagedSource : public Source
{
public:
    struct Shape
    {
        // A table: "SELECT list FROM table", its condition and order.
        QString selectFrom;
        QString where;
        // Values bound to the condition's placeholders.
        QVariantList whereParams;
        QStringList order;
        QStringList reversed;
        // Index of the key column in the row when the order is by that key alone.
        int keyColumn = -1;
        QString keyExpression;
        // A query: the statement and its values.
        QString query;
        QVariantList params;
    };

    PagedSource(const QSqlDatabase &db, Shape shape) : m_db(db), m_shape(std::move(shape)) {}

    bool open(QString *, bool *whole) override
    {
        *whole = false;
        return true;
    }

    qint64 read(qint64 start, qint64 count, const Hint &hint, std::vector<QVariant> &cells,
                QString *error) override
    {
        QString sql;
        QVariantList params;
        bool reverse = false;
        const bool keyed = m_shape.keyColumn >= 0;
        if (!m_shape.query.isEmpty()) {
            sql = QStringLiteral("SELECT * FROM (\n") + m_shape.query +
                  QStringLiteral("\n) AS quib_rows LIMIT ? OFFSET ?");
            params = m_shape.params;
            params << count << start;
        } else if (keyed && hint.hasKeyBefore) {
            sql = keyedSelect(QStringLiteral(" > ?"), m_shape.order) + QStringLiteral(" LIMIT ?");
            params << m_shape.whereParams << hint.keyBefore << count;
        } else if (keyed && hint.hasKeyAfter) {
            sql =
                keyedSelect(QStringLiteral(" < ?"), m_shape.reversed) + QStringLiteral(" LIMIT ?");
            params << m_shape.whereParams << hint.keyAfter << count;
            reverse = true;
        } else if (hint.total >= 0 && start > hint.total / 2 && !m_shape.order.isEmpty()) {
            // Nearer the end: counted from there.
            const qint64 limit = qMin(count, hint.total - start);
            if (limit <= 0)
                return 0;
            sql = plainSelect(m_shape.reversed) + QStringLiteral(" LIMIT ? OFFSET ?");
            params << m_shape.whereParams << limit << hint.total - start - limit;
            reverse = true;
        } else {
            sql = plainSelect(m_shape.order) + QStringLiteral(" LIMIT ? OFFSET ?");
            params << m_shape.whereParams << count << start;
        }
        DbCursor cursor(m_db);
        if (!cursor.exec(sql, params)) {
            *error = cursor.errorString();
            return -1;
        }
        if (record.isEmpty()) {
            record = cursor.record();
            fields = cursor.fields();
        }
        std::vector<QVariant> rows;
        const qint64 got = cursor.fetch(count, rows);
        if (got < 0) {
            *error = cursor.errorString();
            return -1;
        }
        const int columns = record.count();
        if (reverse) {
            for (qint64 r = got - 1; r >= 0; --r)
                for (int c = 0; c < columns; ++c)
                    cells.push_back(std::move(rows[size_t(r * columns + c)]));
        } else {
            cells.insert(cells.end(), std::make_move_iterator(rows.begin()),
                         std::make_move_iterator(rows.end()));
        }
        return got;
    }

private:
    QString plainSelect(const QStringList &order) const
    {
        QString sql = m_shape.selectFrom;
        if (!m_shape.where.isEmpty())
            sql += QStringLiteral(" WHERE ") + m_shape.where;
        if (!order.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
        return sql;
    }

    QString keyedSelect(const QString &comparison, const QStringList &order) const
    {
        QString sql = m_shape.selectFrom + QStringLiteral(" WHERE ");
        if (!m_shape.where.isEmpty())
            sql += m_shape.where + QStringLiteral(" AND ");
        return sql + m_shape.keyExpression + comparison + QStringLiteral(" ORDER BY ") +
               order.join(QStringLiteral(", "));
    }

    QSqlDatabase m_db;
    Shape m_shape;
};

// A small result read at once: the statements that cannot be paged.
class DbRowModel::WholeSource : public Source
{
public:
    WholeSource(const QSqlDatabase &db, const QString &statement, const QVariantList &params)
        : m_db(db), m_statement(statement), m_params(params)
    {}

    bool open(QString *error, bool *whole) override
    {
        *whole = false;
        DbCursor cursor(m_db);
        if (!cursor.exec(m_statement, m_params)) {
            *error = cursor.errorString();
            return false;
        }
        if (!cursor.isSelect()) {
            *error = QStringLiteral("Az SQL utasítás nem ad vissza sorokat");
            return false;
        }
        record = cursor.record();
        fields = cursor.fields();
        while (!cursor.atEnd()) {
            const qint64 got = cursor.fetch(8192, m_cells);
            if (got < 0) {
                *error = cursor.errorString();
                return false;
            }
            m_rows += got;
        }
        return true;
    }

    qint64 read(qint64 start, qint64 count, const Hint &, std::vector<QVariant> &cells,
                QString *) override
    {
        const int columns = record.count();
        const qint64 got = qBound<qint64>(0, m_rows - start, count);
        const auto from = m_cells.begin() + qsizetype(start * columns);
        cells.insert(cells.end(), from, from + qsizetype(got * columns));
        return got;
    }

    qint64 rows() const { return m_rows; }

private:
    QSqlDatabase m_db;
    QString m_statement;
    QVariantList m_params;
    std::vector<QVariant> m_cells;
    qint64 m_rows = 0;
};

// ---------------------------------------------------------------------------
// The background count: a thread with a connection of its own.

class DbRowModel::Counter
{
public:
    using Job = std::function<void(Counter &)>;

    explicit Counter(Job job) : m_thread([this, job] { job(*this); }) {}
    ~Counter()
    {
        stop();
        m_thread.join();
    }

    void stop()
    {
        m_stopped = true;
        QMutexLocker lock(&m_mutex);
        if (m_pgCancel) {
            char message[256];
            PQcancel(m_pgCancel, message, int(sizeof message));
        }
        if (m_sqlite)
            sqlite3_interrupt(m_sqlite);
    }
    bool stopped() const { return m_stopped; }

    // Called by the job on its thread.
    void watch(PGconn *conn)
    {
        QMutexLocker lock(&m_mutex);
        if (m_pgCancel)
            PQfreeCancel(m_pgCancel);
        m_pgCancel = conn ? PQgetCancel(conn) : nullptr;
    }
    void watch(sqlite3 *handle)
    {
        QMutexLocker lock(&m_mutex);
        m_sqlite = handle;
        if (handle && m_stopped)
            sqlite3_interrupt(handle);
    }

private:
    QMutex m_mutex;
    PGcancel *m_pgCancel = nullptr;
    sqlite3 *m_sqlite = nullptr;
    std::atomic_bool m_stopped = false;
    std::thread m_thread;
};

// ---------------------------------------------------------------------------

DbRowModel::DbRowModel(QObject *parent) : QAbstractTableModel(parent) {}

DbRowModel::~DbRowModel()
{
    stopCount();
    m_source.reset();
}

void DbRowModel::stopCount()
{
    m_counter.reset();
}

void DbRowModel::resetState()
{
    stopCount();
    m_source.reset();
    m_cache.clear();
    m_record = QSqlRecord();
    m_fields.clear();
    m_columns = 0;
    m_allColumns = 0;
    m_rows = 0;
    m_endSeen = false;
    m_countKnown = false;
    m_total = 0;
    m_edit = Edit();
    ++m_generation;
}

void DbRowModel::clear()
{
    const QScopedValueRollback announcing(m_announcing, true);
    beginResetModel();
    resetState();
    if (m_transactionConnection)
        disconnect(m_transactionConnection);
    if (m_reconnectConnection)
        disconnect(m_reconnectConnection);
    m_readOnlyReason.clear();
    m_db.clear();
    m_table.clear();
    m_filter.clear();
    m_orderBy.clear();
    m_query.clear();
    m_params.clear();
    m_select.clear();
    m_selectFrom.clear();
    m_where.clear();
    m_selectParams.clear();
    m_order.clear();
    m_identityColumns.clear();
    m_identityIndexes.clear();
    m_editable = false;
    m_error.clear();
    endResetModel();
}

bool DbRowModel::setTable(DbDatabase *db, const QString &table, const QString &filter,
                          const QStringList &orderBy)
{
    // The program's own conditions belong to the table they were set on.
    if (db != m_db || table.trimmed() != m_table)
        m_bound.clear();
    // setFilter() and setOrderBy() hand in the model's own members, which
    // clear() empties.
    const QString tableName = table.trimmed();
    const QString condition = filter.trimmed();
    const QStringList order = orderBy;
    const QScopedValueRollback announcing(m_announcing, true);
    clear();
    m_db = db;
    m_table = tableName;
    m_filter = condition;
    m_orderBy = order;
    beginResetModel();
    const bool ok = buildTableStatement() && open();
    if (!ok)
        resetState();
    endResetModel();
    return ok;
}

bool DbRowModel::setQuery(DbDatabase *db, const QString &sql, const QVariantList &params)
{
    const QScopedValueRollback announcing(m_announcing, true);
    clear();
    m_db = db;
    m_query = sql.trimmed();
    while (m_query.endsWith(QLatin1Char(';')))
        m_query = m_query.chopped(1).trimmed();
    m_params = params;
    beginResetModel();
    bool ok = true;
    if (!db || !db->isOpen()) {
        m_error = QStringLiteral("Az adatbázis nincs megnyitva");
        ok = false;
    } else {
        m_dialect = db->dialect();
        const int statements = SqlText::statementCount(m_query, m_dialect);
        if (statements != 1) {
            m_error = statements == 0 ? QStringLiteral("Az SQL utasítás üres")
                                      : QStringLiteral("Itt csak egy SQL utasítás futtatható, "
                                                       "a szöveg %1 utasítást tartalmaz")
                                            .arg(statements);
            ok = false;
        } else if (!params.isEmpty() &&
                   SqlText::placeholderCount(m_query, m_dialect) != params.size()) {
            m_error = QStringLiteral("Az SQL utasítás %1 paramétert vár, de %2 érték van megadva")
                          .arg(SqlText::placeholderCount(m_query, m_dialect))
                          .arg(params.size());
            ok = false;
        }
    }
    if (ok) {
        m_select = m_query;
        m_selectParams = m_params;
        ok = open();
    }
    if (!ok)
        resetState();
    endResetModel();
    return ok;
}

bool DbRowModel::setBoundCondition(const QString &key, const QString &condition,
                                   const QVariantList &params)
{
    if (m_table.isEmpty()) {
        m_error = QStringLiteral("Csak tábla szűrhető");
        return false;
    }
    const auto previous = m_bound;
    if (condition.trimmed().isEmpty())
        m_bound.remove(key);
    else
        m_bound.insert(key, {condition, params});
    const QPointer<DbDatabase> db = m_db;
    const QString table = m_table;
    const QString filter = m_filter;
    const QStringList orderBy = m_orderBy;
    if (setTable(db, table, filter, orderBy))
        return true;
    // The table stays shown as it was.
    const QString error = m_error;
    m_bound = previous;
    setTable(db, table, filter, orderBy);
    m_error = error;
    return false;
}

QString DbRowModel::boundCondition(const QString &key) const
{
    return m_bound.value(key).first;
}

QString DbRowModel::readStatement(QVariantList *params) const
{
    *params = m_selectParams;
    if (m_table.isEmpty())
        return m_select;
    QStringList columns;
    for (const DbField &field : m_tableFields)
        columns << SqlText::quoteIdentifier(field.name, m_dialect);
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ") + SqlText::quoteQualifiedName(m_table, m_dialect);
    if (!m_where.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_where;
    QStringList order;
    for (const OrderTerm &term : m_order)
        order << term.expression + (term.descending ? QStringLiteral(" DESC") : QString());
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    return sql;
}

QString DbRowModel::numberedStatement(QVariantList *params) const
{
    *params = m_selectParams;
    if (m_table.isEmpty() || m_identityColumns.isEmpty() || m_order.isEmpty())
        return {};
    QStringList columns;
    for (const DbField &field : m_tableFields)
        columns << SqlText::quoteIdentifier(field.name, m_dialect);
    QStringList order;
    for (const OrderTerm &term : m_order)
        order << term.expression + (term.descending ? QStringLiteral(" DESC") : QString());
    QString sql = QStringLiteral("SELECT row_number() OVER (ORDER BY ") +
                  order.join(QStringLiteral(", ")) + QStringLiteral(") AS quib_n, ") +
                  columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                  SqlText::quoteQualifiedName(m_table, m_dialect);
    if (!m_where.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_where;
    return sql;
}

bool DbRowModel::setFilter(const QString &filter)
{
    if (m_table.isEmpty()) {
        m_error = QStringLiteral("Csak tábla szűrhető");
        return false;
    }
    return setTable(m_db, m_table, filter, m_orderBy);
}

bool DbRowModel::setOrderBy(const QStringList &orderBy)
{
    if (m_table.isEmpty()) {
        m_error = QStringLiteral("Csak tábla rendezhető");
        return false;
    }
    return setTable(m_db, m_table, m_filter, orderBy);
}

bool DbRowModel::buildTableStatement()
{
    if (!m_db || !m_db->isOpen()) {
        m_error = QStringLiteral("Az adatbázis nincs megnyitva");
        return false;
    }
    m_dialect = m_db->dialect();
    if (!m_filter.isEmpty() && !SqlText::isSelfContained(m_filter, m_dialect)) {
        m_error = QStringLiteral("A szűrő nem önálló feltétel: %1").arg(m_filter);
        return false;
    }
    if (m_dialect == SqlDialect::PostgreSQL)
        m_db->planAheadOnReadConnection(QStringLiteral("SELECT * FROM ") +
                                        SqlText::quoteQualifiedName(m_table, m_dialect));
    const DbMetadata meta = m_db->metadata();
    const QList<DbField> columns = meta.fields(m_table);
    if (columns.isEmpty()) {
        m_error = meta.errorString().isEmpty()
                      ? QStringLiteral("A tábla nem található: %1").arg(m_table)
                      : meta.errorString();
        return false;
    }
    m_tableFields = columns;
    const DbRowIdentity identity = meta.rowIdentity(m_table);
    QStringList list;
    for (const DbField &column : columns)
        list << SqlText::quoteIdentifier(column.name, m_dialect);
    m_identityColumns = identity.columns;
    m_identityIndexes.clear();
    for (const QString &key : identity.columns) {
        int at = -1;
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).name == key)
                at = i;
        if (at < 0 || identity.hidden) {
            at = int(list.size());
            list << key;
        }
        m_identityIndexes << at;
    }
    m_readOnlyReason.clear();
    m_editable = identity.updatable && !identity.columns.isEmpty() &&
                 !m_db->isReadOnlyFile(&m_readOnlyReason);

    m_order.clear();
    QStringList ordered;
    for (const QString &term : m_orderBy) {
        QString name = term.trimmed();
        bool descending = false;
        if (name.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            descending = true;
            name = name.chopped(5).trimmed();
        } else if (name.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
            name = name.chopped(4).trimmed();
        }
        QString found;
        for (const DbField &column : columns)
            if (column.name.compare(name, Qt::CaseInsensitive) == 0 &&
                (found.isEmpty() || column.name == name))
                found = column.name;
        if (found.isEmpty()) {
            m_error =
                QStringLiteral("Nincs %1 nevű oszlop, amely szerint rendezni lehetne").arg(name);
            return false;
        }
        m_order << OrderTerm{SqlText::quoteIdentifier(found, m_dialect), descending};
        ordered << found;
    }
    for (int i = 0; i < identity.columns.size(); ++i)
        if (!ordered.contains(identity.columns.at(i)))
            m_order << OrderTerm{identity.hidden
                                     ? identity.columns.at(i)
                                     : SqlText::quoteIdentifier(identity.columns.at(i), m_dialect),
                                 false};
    m_keyOrder = m_orderBy.isEmpty() && identity.columns.size() == 1;

    m_selectFrom = QStringLiteral("SELECT ") + list.join(QStringLiteral(", ")) +
                   QStringLiteral(" FROM ") + SqlText::quoteQualifiedName(m_table, m_dialect);
    // On lines of their own, so a comment at the end of the filter ends there.
    QStringList conditions;
    if (!m_filter.isEmpty())
        conditions << QStringLiteral("(\n") + m_filter + QStringLiteral("\n)");
    m_selectParams.clear();
    // PostgreSQL: the program's own placeholders are numbered here, so that a
    // "?" in the user's filter (the jsonb operator) is never taken for one.
    int next = 1;
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it) {
        const QString condition = m_dialect == SqlDialect::PostgreSQL
                                      ? SqlText::numberPlaceholders(it->first, m_dialect, &next)
                                      : it->first;
        conditions << QStringLiteral("(") + condition + QStringLiteral(")");
        m_selectParams << it->second;
    }
    m_where = conditions.join(QStringLiteral(" AND "));
    m_select =
        m_where.isEmpty() ? m_selectFrom : m_selectFrom + QStringLiteral(" WHERE ") + m_where;
    if (SqlText::statementCount(m_select, m_dialect) != 1) {
        m_error = QStringLiteral("A szűrő nem önálló feltétel: %1").arg(m_filter);
        return false;
    }
    m_allColumns = int(list.size());
    m_columns = int(columns.size());
    return true;
}

bool DbRowModel::open()
{
    if (!openSource())
        return false;
    m_record = m_source->record;
    m_allColumns = m_record.count();
    if (!m_table.isEmpty()) {
        // The table's declared types (read when the statement was built), in
        // the order of the select list.
        m_fields = m_tableFields;
        m_columns = qMin<int>(int(m_fields.size()), m_allColumns);
        while (m_fields.size() > m_columns)
            m_fields.removeLast();
    } else {
        m_fields = m_source->fields;
        m_columns = m_allColumns;
    }
    if (!m_transactionConnection && m_db)
        m_transactionConnection = connect(m_db, &DbDatabase::transactionStateChanged, this,
                                          &DbRowModel::transactionChanged);
    // A connection made again after the server dropped it: the rows are read
    // anew, and the record being edited stays to be written there.
    if (!m_reconnectConnection && m_db)
        m_reconnectConnection =
            connect(m_db, &DbDatabase::reconnected, this, &DbRowModel::transactionChanged);
    return true;
}

bool DbRowModel::openSource()
{
    stopCount();
    m_source.reset();
    m_cache.clear();
    m_rows = 0;
    m_endSeen = false;
    m_readFailed = false;
    m_countKnown = false;
    m_total = 0;
    ++m_generation;
    if (!m_db || !m_db->isOpen()) {
        m_error = QStringLiteral("Az adatbázis nincs megnyitva");
        return false;
    }
    const bool table = !m_table.isEmpty();
    QStringList order;
    QStringList reversed;
    for (const OrderTerm &term : std::as_const(m_order)) {
        order << term.expression + (term.descending ? QStringLiteral(" DESC") : QString());
        reversed << term.expression + (term.descending ? QString() : QStringLiteral(" DESC"));
    }
    const QString ordered = order.isEmpty() ? m_select
                                            : m_select + QStringLiteral(" ORDER BY ") +
                                                  order.join(QStringLiteral(", "));
    const bool pageable = table || SqlText::isCursorQuery(m_select);
    QString error;
    bool whole = false;
    if (pageable && m_dialect == SqlDialect::PostgreSQL &&
        DbHandles::postgres(m_db->connection())) {
        m_source = std::make_unique<PgSource>(m_db, ordered, m_selectParams);
    } else if (pageable) {
        PagedSource::Shape shape;
        if (table) {
            shape.selectFrom = m_selectFrom;
            shape.where = m_where;
            shape.whereParams = m_selectParams;
            shape.order = order;
            shape.reversed = reversed;
            if (m_keyOrder) {
                shape.keyColumn = m_identityIndexes.value(0, -1);
                shape.keyExpression = m_order.value(0).expression;
            }
        } else {
            shape.query = m_select;
            shape.params = m_selectParams;
        }
        m_source = std::make_unique<PagedSource>(m_db->connection(), shape);
    } else {
        m_source = std::make_unique<WholeSource>(m_db->connection(), m_select, m_selectParams);
    }
    if (!m_source->open(&error, &whole)) {
        m_source.reset();
        if (!whole) {
            m_error = error;
            return false;
        }
        // FOR UPDATE and the like: read whole on the session's connection.
        m_source = std::make_unique<WholeSource>(m_db->connection(), ordered, m_selectParams);
        if (!m_source->open(&error, &whole)) {
            m_source.reset();
            m_error = error;
            return false;
        }
    }
    if (!readFirstBlock()) {
        m_source.reset();
        return false;
    }
    if (auto *source = dynamic_cast<WholeSource *>(m_source.get())) {
        m_endSeen = true;
        m_countKnown = true;
        m_total = source->rows();
        m_rows = m_total;
    }
    if (!m_countKnown)
        startCount();
    m_error.clear();
    return true;
}

bool DbRowModel::readFirstBlock()
{
    if (!loadBlock(0))
        return false;
    const Block &first = m_cache.first();
    m_rows = first.rows;
    if (first.rows < m_blockSize) {
        m_endSeen = true;
        m_countKnown = true;
        m_total = first.rows;
    }
    return true;
}

qint64 DbRowModel::cachedRows() const
{
    qint64 rows = 0;
    for (const Block &block : m_cache)
        rows += block.rows;
    return rows;
}

bool DbRowModel::loadBlock(qint64 block) const
{
    // After a failed read the view would only ask again for every cell it
    // paints; the rows come back with refresh().
    if (!m_source || m_readFailed)
        return false;
    const qint64 start = block * m_blockSize;
    Source::Hint hint;
    hint.total = m_countKnown ? m_total : -1;
    const int key = m_keyOrder ? m_identityIndexes.value(0, -1) : -1;
    if (key >= 0) {
        const auto before = m_cache.constFind(block - 1);
        if (before != m_cache.cend() && before->rows == m_blockSize) {
            hint.hasKeyBefore = true;
            hint.keyBefore = before->cells[size_t((before->rows - 1) * m_allColumns + key)];
        }
        const auto after = m_cache.constFind(block + 1);
        if (!hint.hasKeyBefore && after != m_cache.cend() && after->rows > 0) {
            hint.hasKeyAfter = true;
            hint.keyAfter = after->cells[size_t(key)];
        }
    }
    Block loaded;
    loaded.cells.reserve(size_t(m_blockSize) * size_t(qMax(1, m_allColumns)));
    const qint64 got = m_source->read(start, m_blockSize, hint, loaded.cells, &m_error);
    if (got < 0) {
        m_readFailed = true;
        const QString error = m_error;
        QTimer::singleShot(
            0, this, [this, error] { Q_EMIT const_cast<DbRowModel *>(this)->fetchFailed(error); });
        return false;
    }
    loaded.rows = got;
    loaded.used = ++m_useClock;
    m_cache.insert(block, std::move(loaded));
    evict();
    return true;
}

void DbRowModel::evict() const
{
    const qint64 limit = qMax<qint64>(m_cacheLimit, 2 * qint64(m_blockSize));
    while (m_cache.size() > 1 && qint64(m_cache.size()) * m_blockSize > limit) {
        auto oldest = m_cache.begin();
        for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
            if (it->used < oldest->used)
                oldest = it;
        m_cache.erase(oldest);
    }
}

const DbRowModel::Block *DbRowModel::blockFor(qint64 row) const
{
    const qint64 block = row / m_blockSize;
    auto it = m_cache.find(block);
    if (it == m_cache.end()) {
        if (!loadBlock(block))
            return nullptr;
        it = m_cache.find(block);
        if (it == m_cache.end())
            return nullptr;
    }
    it->used = ++m_useClock;
    if (row - block * m_blockSize >= it->rows)
        return nullptr;
    return &*it;
}

qint64 DbRowModel::sourceRow(qint64 row) const
{
    if (m_edit.active && m_edit.inserting) {
        if (row == m_edit.row)
            return -1;
        if (row > m_edit.row)
            return row - 1;
    }
    return row;
}

QVariant DbRowModel::value(qint64 row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_allColumns)
        return {};
    const Block *block = blockFor(row);
    if (!block)
        return {};
    return block->cells[size_t((row % m_blockSize) * m_allColumns + column)];
}

QVariantList DbRowModel::identity(qint64 row) const
{
    QVariantList out;
    for (int index : m_identityIndexes)
        out << value(row, index);
    return out;
}

int DbRowModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const qint64 rows = m_rows + (m_edit.active && m_edit.inserting ? 1 : 0);
    return int(qMin<qint64>(rows, std::numeric_limits<int>::max()));
}

int DbRowModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant DbRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int column = index.column();
    if (m_edit.active && m_edit.row == index.row()) {
        const auto change = m_edit.changes.constFind(column);
        if (change != m_edit.changes.cend())
            return *change;
        if (m_edit.inserting)
            return {};
    }
    return value(sourceRow(index.row()), column);
}

QVariant DbRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns ? QVariant(m_record.fieldName(section))
                                                   : QVariant();
    return section + 1;
}

Qt::ItemFlags DbRowModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (m_editable)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DbRowModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_source && !m_endSeen && !m_announcing;
}

// Reads the block holding the first row not shown. Only the rows up to it
// are known to be there: after a change the rows shown need not end at a
// block's edge, and they may run past the result's end.
void DbRowModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_source || m_endSeen || m_announcing)
        return;
    const QScopedValueRollback announcing(m_announcing, true);
    const qint64 block = m_rows / m_blockSize;
    if (!loadBlock(block))
        return;
    const qint64 got = m_cache.value(block).rows;
    const qint64 end = block * m_blockSize + got;
    if (got < m_blockSize) {
        // The result ends here: its count is known without waiting for the counter.
        stopCount();
        setKnownCount(end);
        return;
    }
    if (end > m_rows) {
        const int shift = insertShift();
        beginInsertRows(QModelIndex(), int(m_rows) + shift, int(end - 1) + shift);
        m_rows = end;
        endInsertRows();
    }
}

// The new row of the edit buffer stands before the rows that come after the
// ones shown.
int DbRowModel::insertShift() const
{
    return m_edit.active && m_edit.inserting && m_edit.row <= m_rows ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Counting.

void DbRowModel::startCount()
{
    stopCount();
    if (!m_db || !m_source)
        return;
    const quint64 generation = m_generation;
    const QString sql = countStatement(m_select);
    const QVariantList params = m_selectParams;
    QPointer<DbRowModel> self(this);
    auto deliver = [self, generation](DbRowModel *model, qint64 count, const QString &error) {
        QMetaObject::invokeMethod(
            model,
            [self, generation, count, error] {
                if (self)
                    self->countArrived(generation, count, error);
            },
            Qt::QueuedConnection);
    };
    auto *pg = dynamic_cast<PgSource *>(m_source.get());
    if (pg && pg->readConnection()) {
        // In the read transaction's snapshot, on a connection of its own.
        const QString snapshot = pg->exportSnapshot();
        const DbPg::ConnectParams connect = DbPg::connectParams(pg->readConnection());
        const QStringList settings = m_db->sessionSettings();
        const QString text = params.isEmpty() ? sql : SqlText::postgresPlaceholders(sql);
        m_counter = std::make_unique<Counter>([=, model = this](Counter &counter) {
            QString error;
            DbPg::Connection conn = DbPg::connect(connect, &error);
            qint64 count = -1;
            if (conn)
                counter.watch(conn.get());
            if (conn && !counter.stopped()) {
                for (const QString &setting : settings)
                    DbPg::exec(conn.get(), setting);
                DbPg::exec(conn.get(),
                           QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
                if (!snapshot.isEmpty())
                    DbPg::exec(conn.get(), QStringLiteral("SET TRANSACTION SNAPSHOT ") +
                                               SqlText::quoteLiteral(snapshot));
                const DbPg::Result result = DbPg::exec(conn.get(), text, params);
                if (PQresultStatus(result.get()) == PGRES_TUPLES_OK && PQntuples(result.get()) == 1)
                    count = std::strtoll(PQgetvalue(result.get(), 0, 0), nullptr, 10);
                else
                    error = DbPg::errorText(conn.get(), result.get());
                counter.watch(static_cast<PGconn *>(nullptr));
            }
            if (!counter.stopped())
                deliver(model, count, error);
        });
        return;
    }
    sqlite3 *lite = DbHandles::sqlite(m_db->connection());
    const char *file = lite ? sqlite3_db_filename(lite, "main") : nullptr;
    if (lite && file && *file && !m_db->inTransaction()) {
        const QByteArray path(file);
        m_counter = std::make_unique<Counter>([=, model = this](Counter &counter) {
            sqlite3 *handle = nullptr;
            qint64 count = -1;
            QString error;
            if (sqlite3_open_v2(path.constData(), &handle, SQLITE_OPEN_READONLY, nullptr) ==
                SQLITE_OK) {
                sqlite3_busy_timeout(handle, 5000);
                counter.watch(handle);
                sqlite3_stmt *statement = nullptr;
                const QByteArray text = sql.toUtf8();
                if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement,
                                       nullptr) == SQLITE_OK) {
                    for (int i = 0; i < params.size(); ++i)
                        bindSqlite(statement, i + 1, params.at(i));
                    if (sqlite3_step(statement) == SQLITE_ROW)
                        count = sqlite3_column_int64(statement, 0);
                }
                if (count < 0)
                    error = QString::fromUtf8(sqlite3_errmsg(handle));
                sqlite3_finalize(statement);
                counter.watch(static_cast<sqlite3 *>(nullptr));
            }
            sqlite3_close_v2(handle);
            if (!counter.stopped())
                deliver(model, count, error);
        });
        return;
    }
    // The rows only the session's connection sees (its open transaction, a
    // database in memory) are counted there, once the first rows show.
    QTimer::singleShot(0, this, [this, generation, sql, params] {
        if (generation != m_generation || !m_db)
            return;
        DbCursor cursor(m_db->connection());
        std::vector<QVariant> cells;
        if (cursor.exec(sql, params) && cursor.fetch(1, cells) == 1)
            countArrived(generation, cells.front().toLongLong(), QString());
        else
            countArrived(generation, -1, cursor.errorString());
    });
}

void DbRowModel::countArrived(quint64 generation, qint64 count, const QString &)
{
    if (generation != m_generation)
        return;
    // Without a count the rows grow as they are read (fetchMore).
    if (count < 0)
        return;
    setKnownCount(count);
}

void DbRowModel::setKnownCount(qint64 count)
{
    const QScopedValueRollback announcing(m_announcing, true);
    m_countKnown = true;
    m_endSeen = true;
    m_total = count;
    const int shift = insertShift();
    if (count > m_rows) {
        beginInsertRows(QModelIndex(), int(m_rows) + shift, int(count - 1) + shift);
        m_rows = count;
        endInsertRows();
    } else if (count < m_rows) {
        beginRemoveRows(QModelIndex(), int(count) + shift, int(m_rows - 1) + shift);
        m_rows = count;
        endRemoveRows();
    }
    Q_EMIT rowCountKnown(count);
}

bool DbRowModel::refresh()
{
    if (!m_source)
        return false;
    reopenAfterChange(0);
    return m_source != nullptr;
}

void DbRowModel::reopenAfterChange(qint64 countChange)
{
    const QScopedValueRollback announcing(m_announcing, true);
    // The rows the view knows, until the new count says otherwise.
    const qint64 known = qMax<qint64>(0, m_rows + countChange);
    // A new cursor (a new snapshot) sees what changed; SQLite reads its blocks
    // anew anyway.
    const bool opened = openSource();
    const qint64 fresh = m_rows;
    m_rows = known;
    showReopened(opened, fresh);
}

// After openSource(), with m_rows back at the rows the view knows: fresh
// rows were read at the start.
void DbRowModel::showReopened(bool opened, qint64 fresh)
{
    const QScopedValueRollback announcing(m_announcing, true);
    if (!opened) {
        const QString error = m_error;
        beginResetModel();
        m_rows = 0;
        m_edit = Edit();
        endResetModel();
        Q_EMIT fetchFailed(error);
        return;
    }
    if (m_countKnown) {
        setKnownCount(m_total);
    } else if (fresh > m_rows) {
        // More rows than the view knew; the count tells how many more.
        beginInsertRows(QModelIndex(), rowCount(), rowCount() + int(fresh - m_rows) - 1);
        m_rows = fresh;
        endInsertRows();
    }
    if (rowCount() > 0 && m_columns > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, m_columns - 1));
}

void DbRowModel::transactionChanged()
{
    if (m_source)
        reopenAfterChange(0);
}

// ---------------------------------------------------------------------------
// Editing.

bool DbRowModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() >= m_columns)
        return false;
    if (!m_editable) {
        m_error = m_readOnlyReason.isEmpty()
                      ? QStringLiteral("A sorok itt nem módosíthatók")
                      : QStringLiteral("A sorok nem módosíthatók: ") + m_readOnlyReason;
        return false;
    }
    if (m_edit.active && m_edit.row != index.row() && !post())
        return false;
    if (!m_edit.active) {
        const qint64 row = sourceRow(index.row());
        m_edit = Edit();
        m_edit.active = true;
        m_edit.row = index.row();
        for (int c = 0; c < m_allColumns; ++c)
            m_edit.original.push_back(this->value(row, c));
        Q_EMIT editStateChanged();
    }
    m_edit.changes.insert(index.column(), value);
    m_edit.failed = false;
    Q_EMIT dataChanged(index, index);
    return true;
}

bool DbRowModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count != 1 || row < 0 || row > rowCount())
        return false;
    if (!m_editable) {
        m_error = m_readOnlyReason.isEmpty()
                      ? QStringLiteral("A sorok itt nem módosíthatók")
                      : QStringLiteral("A sorok nem módosíthatók: ") + m_readOnlyReason;
        return false;
    }
    if (m_edit.active && !post())
        return false;
    if (row > rowCount())
        return false;
    const QScopedValueRollback announcing(m_announcing, true);
    beginInsertRows(QModelIndex(), row, row);
    m_edit = Edit();
    m_edit.active = true;
    m_edit.inserting = true;
    m_edit.row = row;
    endInsertRows();
    Q_EMIT editStateChanged();
    return true;
}

bool DbRowModel::writeRow(const QString &sql, const QVariantList &values)
{
    qint64 changed = -1;
    m_writeCount = -1;
    if (!m_db || !m_db->exec(sql, values, &changed)) {
        m_error = m_db ? m_db->errorString() : QStringLiteral("Az adatbázis nincs megnyitva");
        return false;
    }
    // The identity is a primary key or the rowid, so a keyed statement meets
    // one row at most; none means someone else deleted it or changed its key.
    m_writeCount = changed;
    if (changed == 0) {
        m_error = QStringLiteral("A sor már nincs a táblában: egy másik felhasználó törölte, "
                                 "vagy megváltoztatta a kulcsát");
        return false;
    }
    if (changed > 1) {
        m_error = QStringLiteral("Az SQL utasítás egy helyett %1 sort módosított").arg(changed);
        return false;
    }
    return true;
}

bool DbRowModel::post()
{
    if (!m_edit.active)
        return true;
    const QString table = SqlText::quoteQualifiedName(m_table, m_dialect);
    QList<int> columns = m_edit.changes.keys();
    std::sort(columns.begin(), columns.end());
    QVariantList values;
    QString sql;
    if (m_edit.inserting) {
        if (columns.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
        } else {
            QStringList names;
            QStringList marks;
            for (int column : std::as_const(columns)) {
                names << SqlText::quoteIdentifier(m_fields.at(column).name, m_dialect);
                marks << QStringLiteral("?");
                values << m_edit.changes.value(column);
            }
            sql =
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
    } else {
        if (columns.isEmpty()) {
            m_edit = Edit();
            Q_EMIT editStateChanged();
            return true;
        }
        QStringList sets;
        for (int column : std::as_const(columns)) {
            sets << SqlText::quoteIdentifier(m_fields.at(column).name, m_dialect) +
                        QStringLiteral(" = ?");
            values << m_edit.changes.value(column);
        }
        QStringList keys;
        for (int i = 0; i < m_identityColumns.size(); ++i) {
            const int at = m_identityIndexes.at(i);
            keys << (at >= m_columns
                         ? m_identityColumns.at(i)
                         : SqlText::quoteIdentifier(m_identityColumns.at(i), m_dialect)) +
                        QStringLiteral(" = ?");
            values << m_edit.original.at(size_t(at));
        }
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(table, sets.join(QStringLiteral(", ")), keys.join(QStringLiteral(" AND ")));
    }
    if (!writeRow(sql, values)) {
        m_edit.failed = true;
        return false;
    }
    const bool inserted = m_edit.inserting;
    m_edit = Edit();
    // The new row counts among the rows now; where it shows depends on the order.
    reopenAfterChange(inserted ? 1 : 0);
    Q_EMIT editStateChanged();
    return true;
}

void DbRowModel::cancel()
{
    if (!m_edit.active)
        return;
    const Edit edit = m_edit;
    if (edit.inserting) {
        const QScopedValueRollback announcing(m_announcing, true);
        beginRemoveRows(QModelIndex(), int(edit.row), int(edit.row));
        m_edit = Edit();
        endRemoveRows();
    } else {
        m_edit = Edit();
        if (m_columns > 0)
            Q_EMIT dataChanged(index(int(edit.row), 0), index(int(edit.row), m_columns - 1));
    }
    Q_EMIT editStateChanged();
}

bool DbRowModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row + count > rowCount())
        return false;
    if (m_edit.active && m_edit.inserting && count == 1 && row == m_edit.row) {
        cancel();
        return true;
    }
    if (!m_editable) {
        m_error = m_readOnlyReason.isEmpty()
                      ? QStringLiteral("A sorok itt nem módosíthatók")
                      : QStringLiteral("A sorok nem módosíthatók: ") + m_readOnlyReason;
        return false;
    }
    // The rows to delete, known by their identity before anything moves; the
    // rows beside them read now, so the view sees them unchanged until the
    // removal is announced.
    QList<QVariantList> keys;
    for (int r = row; r < row + count; ++r)
        if (sourceRow(r) >= 0)
            keys << identity(sourceRow(r));
    value(sourceRow(row - 1), 0);
    value(sourceRow(row + count), 0);
    bool moved = false;
    if (m_edit.active) {
        if (m_edit.row >= row && m_edit.row < row + count) {
            // A new row there was only in the buffer; the others close up.
            cancel();
        } else {
            if (!post())
                return false;
            // Posting read the rows anew, and the posted row may have moved.
            moved = true;
        }
    }
    if (keys.isEmpty())
        return true;
    QStringList conditions;
    for (int i = 0; i < m_identityColumns.size(); ++i)
        conditions << (m_identityIndexes.at(i) >= m_columns
                           ? m_identityColumns.at(i)
                           : SqlText::quoteIdentifier(m_identityColumns.at(i), m_dialect)) +
                          QStringLiteral(" = ?");
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2")
                            .arg(SqlText::quoteQualifiedName(m_table, m_dialect),
                                 conditions.join(QStringLiteral(" AND ")));
    int done = 0;
    bool ok = true;
    for (const QVariantList &key : std::as_const(keys)) {
        if (!writeRow(sql, key)) {
            ok = false;
            break;
        }
        ++done;
    }
    if (done == 0)
        return ok;
    const QScopedValueRollback announcing(m_announcing, true);
    const qint64 remaining = m_rows - done;
    // Where the rows stand after a posted row moved is not known; else the
    // rows after them close up. A new cursor (a new snapshot) is in place
    // before anyone reads again.
    if (moved)
        beginResetModel();
    else
        beginRemoveRows(QModelIndex(), row, row + done - 1);
    const bool opened = openSource();
    const qint64 fresh = m_rows;
    m_rows = remaining;
    if (moved)
        endResetModel();
    else
        endRemoveRows();
    showReopened(opened, fresh);
    return ok;
}
