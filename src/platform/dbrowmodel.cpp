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
    // A row the model holds near a block it asks for: where it stands and
    // the values it is ordered by (DbRowModel::KeyTerm), in order.
    struct Anchor
    {
        qint64 row = -1;
        QVariantList values;
    };
    // What the model knows around a block it asks for.
    struct Hint
    {
        qint64 total = -1;
        // The nearest row held before the block, and after it.
        Anchor before;
        Anchor after;
    };

    virtual ~Source() = default;
    // False with *error; *whole when the statement must be read whole instead.
    virtual bool open(QString *error, bool *whole) = 0;
    // Appends up to count rows from start; the rows read, or -1 with *error.
    virtual qint64 read(qint64 start, qint64 count, const Hint &hint, std::vector<QVariant> &cells,
                        QString *error) = 0;
    // Nobody has read for a while: let go of what holds the database
    // (DbRowSource::rest()); the next read() opens it again.
    virtual void rest() {}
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
        const QString text = placeholdersSent();
        const PGTransactionStatusType state = PQtransactionStatus(session);
        if (state == PQTRANS_INTRANS)
            return openInTransaction(session, text, error, whole);
        if (state != PQTRANS_IDLE) {
            *error = QStringLiteral("A tranzakció hibás állapotban van, előbb vissza kell vonni");
            return false;
        }
        QString readError;
        QString declareState;
        if (openOnReadConnection(text, &readError, &declareState))
            return probe(error);
        // Refused by the server for a reason of the query's own.
        if (!declareState.isEmpty() && !DbPg::belongsOnSession(declareState)) {
            *error = readError;
            return false;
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

    // The read transaction ends, its cursor with it; the next read opens
    // them again in a new snapshot.
    void rest() override
    {
        if (!m_read)
            return;
        giveBack();
        m_resting = true;
        m_position = -1;
    }

    qint64 read(qint64 start, qint64 count, const Hint &, std::vector<QVariant> &cells,
                QString *error) override
    {
        if (m_resting && !wakeUp(error))
            return -1;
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

    // The rows come through the session's connection (a query only it can run).
    bool onSession() const { return m_onSession; }

private:
    // A read transaction and the cursor in it, on a read connection.
    bool openOnReadConnection(const QString &text, QString *error, QString *state)
    {
        m_read = m_db->takeReadConnection(error);
        if (!m_read)
            return false;
        const DbPg::Result begin = DbPg::exec(
            m_read.get(), QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        const DbPg::Result declare =
            DbPg::succeeded(begin.get())
                ? DbPg::exec(m_read.get(),
                             QStringLiteral("DECLARE %1 SCROLL CURSOR FOR ").arg(m_name) + text,
                             m_params)
                : nullptr;
        if (DbPg::succeeded(declare.get()))
            return true;
        *state = DbPg::sqlState(declare.get());
        *error = DbPg::errorText(m_read.get(), declare ? declare.get() : begin.get());
        giveBack();
        return false;
    }

    bool wakeUp(QString *error)
    {
        m_resting = false;
        PGconn *session =
            m_db && m_db->isOpen() ? DbHandles::postgres(m_db->connection()) : nullptr;
        if (!session) {
            *error = QStringLiteral("Az adatbázis nincs megnyitva");
            return false;
        }
        DbPg::settle(session);
        QString state;
        return openOnReadConnection(placeholdersSent(), error, &state);
    }

    QString placeholdersSent() const
    {
        return m_params.isEmpty() ? m_statement : SqlText::postgresPlaceholders(m_statement);
    }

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
    bool m_resting = false;
    qint64 m_position = -1;
};

// A table read by key ranges, or a query by LIMIT/OFFSET: one statement per
// block, nothing held open between blocks. A block is read after the nearest
// row the model holds (keyset paging on the order's values, which end with
// the rows' identity), or before one, or from the nearer end of the rows,
// whichever skips the fewest rows; so the next block, the previous one and
// the last one (Ctrl+End) are each one short query.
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
        // The order's terms, when they tell every row apart; empty when the
        // rows can only be counted off.
        QList<KeyTerm> keys;
        // The placeholders of the program's own values are numbered after
        // the condition's ("$n", PostgreSQL) instead of "?".
        bool numbered = false;
        // NULL sorts after every value (PostgreSQL), else before (SQLite).
        bool nullsLast = false;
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
        if (!m_shape.query.isEmpty()) {
            sql = QStringLiteral("SELECT * FROM (\n") + m_shape.query +
                  QStringLiteral("\n) AS quib_rows LIMIT ? OFFSET ?");
            params = m_shape.params;
            params << count << start;
        } else {
            enum class From { Top, Before, End, After };
            From from = From::Top;
            qint64 skip = start;
            qint64 limit = count;
            const bool keyed = !m_shape.keys.isEmpty();
            if (keyed && hint.before.row >= 0 && start - hint.before.row - 1 >= 0 &&
                start - hint.before.row - 1 <= skip) {
                from = From::Before;
                skip = start - hint.before.row - 1;
            }
            if (hint.total >= 0 && !m_shape.order.isEmpty()) {
                if (start >= hint.total)
                    return 0;
                const qint64 rows = qMin(count, hint.total - start);
                if (hint.total - start - rows < skip) {
                    from = From::End;
                    skip = hint.total - start - rows;
                    limit = rows;
                }
            }
            if (keyed && hint.after.row >= start + count && hint.after.row - start - count < skip) {
                from = From::After;
                skip = hint.after.row - start - count;
                limit = count;
            }
            reverse = from == From::End || from == From::After;
            params = m_shape.whereParams;
            QString range;
            if (from == From::Before)
                range = keyRange(hint.before.values, false, &params);
            else if (from == From::After)
                range = keyRange(hint.after.values, true, &params);
            sql = m_shape.selectFrom;
            if (!m_shape.where.isEmpty() || !range.isEmpty())
                sql += QStringLiteral(" WHERE ");
            if (!m_shape.where.isEmpty())
                sql += m_shape.where;
            if (!m_shape.where.isEmpty() && !range.isEmpty())
                sql += QStringLiteral(" AND ");
            if (!range.isEmpty())
                sql += QLatin1Char('(') + range + QLatin1Char(')');
            const QStringList &order = reverse ? m_shape.reversed : m_shape.order;
            if (!order.isEmpty())
                sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
            sql += QStringLiteral(" LIMIT ") + mark(params, limit);
            if (skip > 0)
                sql += QStringLiteral(" OFFSET ") + mark(params, skip);
            count = limit;
        }
        DbCursor cursor(m_db);
        // The block in one round trip.
        cursor.setBlockSize(int(qMin<qint64>(count, std::numeric_limits<int>::max())));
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
    // A placeholder for value, which goes onto params.
    QString mark(QVariantList &params, const QVariant &value) const
    {
        params << value;
        return m_shape.numbered ? QStringLiteral("$%1").arg(params.size()) : QStringLiteral("?");
    }

    // The rows after (or, when before is set, before) the row whose order
    // values are given, in the order shown.
    QString keyRange(const QVariantList &values, bool before, QVariantList *params) const
    {
        const QList<KeyTerm> &keys = m_shape.keys;
        // One direction throughout and no NULL on the way: a row comparison,
        // which the server can answer from an index on the same columns.
        bool plain = true;
        for (int i = 0; i < keys.size(); ++i)
            plain = plain && keys.at(i).descending == keys.first().descending &&
                    !keys.at(i).nullable && !values.value(i).isNull();
        if (plain) {
            const bool greater = keys.first().descending == before;
            QStringList left;
            QStringList right;
            for (int i = 0; i < keys.size(); ++i) {
                left << keys.at(i).expression;
                right << mark(*params, values.at(i));
            }
            if (keys.size() == 1)
                return left.first() + (greater ? QStringLiteral(" > ") : QStringLiteral(" < ")) +
                       right.first();
            return QLatin1Char('(') + left.join(QStringLiteral(", ")) +
                   (greater ? QStringLiteral(") > (") : QStringLiteral(") < (")) +
                   right.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        // Else term by term: equal on the terms before, past on this one.
        // Each placeholder gets its value anew, in the order of the text.
        QStringList alternatives;
        for (int i = 0; i < keys.size(); ++i) {
            const bool greater = keys.at(i).descending == before;
            // Nothing lies past NULL on the side NULL sorts to.
            if (values.at(i).isNull() && greater == m_shape.nullsLast)
                continue;
            QStringList terms;
            for (int j = 0; j < i; ++j)
                terms << (values.at(j).isNull()
                              ? QString(keys.at(j).expression + QStringLiteral(" IS NULL"))
                              : QString(keys.at(j).expression + QStringLiteral(" = ") +
                                        mark(*params, values.at(j))));
            terms << beyond(keys.at(i), values.at(i), greater, params);
            alternatives << QLatin1Char('(') + terms.join(QStringLiteral(" AND ")) +
                                QLatin1Char(')');
        }
        if (alternatives.isEmpty())
            return QStringLiteral("1 = 0");
        return alternatives.join(QStringLiteral(" OR "));
    }

    // The values of one term above (greater) or below value as the server
    // sorts them, NULL included (there is something past value).
    QString beyond(const KeyTerm &key, const QVariant &value, bool greater,
                   QVariantList *params) const
    {
        const QString &e = key.expression;
        // Whether NULL sorts to this side of the values.
        const bool nullOnThisSide = greater == m_shape.nullsLast;
        if (value.isNull())
            return e + QStringLiteral(" IS NOT NULL");
        const QString compared =
            e + (greater ? QStringLiteral(" > ") : QStringLiteral(" < ")) + mark(*params, value);
        if (key.nullable && nullOnThisSide)
            return QLatin1Char('(') + compared + QStringLiteral(" OR ") + e +
                   QStringLiteral(" IS NULL)");
        return compared;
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

DbRowModel::DbRowModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(DbRowSource::restAfterMs);
    connect(&m_idle, &QTimer::timeout, this, &DbRowModel::rest);
}

void DbRowModel::rest()
{
    if (m_source)
        m_source->rest();
}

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
    m_idle.stop();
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
    m_keys.clear();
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
        int at = 0;
        while (columns.at(at).name != found)
            ++at;
        m_keys << KeyTerm{m_order.last().expression, descending, !columns.at(at).required, at};
    }
    for (int i = 0; i < identity.columns.size(); ++i)
        if (!ordered.contains(identity.columns.at(i))) {
            m_order << OrderTerm{identity.hidden
                                     ? identity.columns.at(i)
                                     : SqlText::quoteIdentifier(identity.columns.at(i), m_dialect),
                                 false};
            m_keys << KeyTerm{m_order.last().expression, false, false, m_identityIndexes.at(i)};
        }
    if (identity.columns.isEmpty()) {
        m_keys.clear();
    } else if (m_dialect == SqlDialect::PostgreSQL) {
        // The values the rows are ordered by as the server writes them: a
        // timestamp's microseconds or a float's last digits would not survive
        // the way back through the values the grid shows.
        for (KeyTerm &key : m_keys) {
            key.column = int(list.size());
            list
                << QStringLiteral("(%1)::text AS quib_key_%2").arg(key.expression).arg(list.size());
        }
    }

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
    PGconn *postgres = DbHandles::postgres(m_db->connection());
    if (postgres)
        DbPg::settle(postgres);
    // Rows told apart are read by key ranges, but in the session's
    // transaction through its cursor: what the transaction changed shows.
    const bool byKeys =
        table && !m_keys.isEmpty() && (!postgres || PQtransactionStatus(postgres) == PQTRANS_IDLE);
    QString error;
    bool whole = false;
    if (pageable && !byKeys && m_dialect == SqlDialect::PostgreSQL && postgres) {
        m_source = std::make_unique<PgSource>(m_db, ordered, m_selectParams);
    } else if (pageable) {
        PagedSource::Shape shape;
        if (table) {
            shape.selectFrom = m_selectFrom;
            shape.where = m_where;
            shape.whereParams = m_selectParams;
            shape.order = order;
            shape.reversed = reversed;
            if (byKeys)
                shape.keys = m_keys;
            shape.numbered = postgres != nullptr;
            shape.nullsLast = postgres != nullptr;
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
    if (!m_keys.isEmpty()) {
        auto anchor = [this](const Block &held, qint64 first, qint64 row) {
            Source::Anchor out;
            out.row = first + row;
            const auto kept = held.readKeys.constFind(row);
            if (kept != held.readKeys.cend()) {
                out.values = *kept;
                return out;
            }
            for (const KeyTerm &key : m_keys)
                out.values << held.cells[size_t(row * m_allColumns + key.column)];
            return out;
        };
        // The nearest blocks held on either side, whole ones only before.
        for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it) {
            if (it->rows == 0)
                continue;
            if (it.key() < block && it->rows == m_blockSize)
                hint.before = anchor(*it, it.key() * m_blockSize, it->rows - 1);
            if (it.key() > block && hint.after.row < 0)
                hint.after = anchor(*it, it.key() * m_blockSize, 0);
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
    m_idle.start();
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
    PGconn *postgres = DbHandles::postgres(m_db->connection());
    const auto *cursor = dynamic_cast<PgSource *>(m_source.get());
    if (postgres && PQtransactionStatus(postgres) == PQTRANS_IDLE &&
        !(cursor && cursor->onSession())) {
        // On a connection of its own, in a read-only transaction that ends
        // with the count.
        const DbPg::ConnectParams connect = DbPg::connectParams(postgres);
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
                DbPg::exec(conn.get(), QStringLiteral("BEGIN READ ONLY"));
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
        for (const int at : std::as_const(m_identityIndexes))
            values << m_edit.original.at(size_t(at));
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(table, sets.join(QStringLiteral(", ")), identityCondition());
    }
    if (!writeRow(sql, values)) {
        m_edit.failed = true;
        return false;
    }
    const Edit posted = m_edit;
    m_edit = Edit();
    if (posted.inserting) {
        // The new row counts among the rows now; where it shows depends on the order.
        reopenAfterChange(1);
    } else {
        // The identity after the change: a key column may have been changed too.
        QVariantList key;
        for (int i = 0; i < m_identityIndexes.size(); ++i) {
            const int at = m_identityIndexes.at(i);
            key << (at < m_columns ? posted.changes.value(at, posted.original.at(size_t(at)))
                                   : posted.original.at(size_t(at)));
        }
        showPostedRow(posted.row, key, posted.changes);
    }
    Q_EMIT editStateChanged();
    return true;
}

// "key1 = ? AND key2 = ?" on the identity columns.
QString DbRowModel::identityCondition() const
{
    QStringList conditions;
    for (int i = 0; i < m_identityColumns.size(); ++i)
        conditions << (m_identityIndexes.at(i) >= m_columns
                           ? m_identityColumns.at(i)
                           : SqlText::quoteIdentifier(m_identityColumns.at(i), m_dialect)) +
                          QStringLiteral(" = ?");
    return conditions.join(QStringLiteral(" AND "));
}

// A changed row is read again by its identity (what the server made of the
// values: defaults, triggers, its own forms) and shown where it stood; the
// rows around it stay. Reading the whole order again would take as long as
// the table is big, and the row after it would no longer be the one the
// user sees next.
void DbRowModel::showPostedRow(qint64 row, const QVariantList &key,
                               const QHash<int, QVariant> &changes)
{
    const qint64 at = sourceRow(row);
    const auto block = at >= 0 ? m_cache.find(at / m_blockSize) : m_cache.end();
    if (block == m_cache.end() || at % m_blockSize >= block->rows) {
        if (m_columns > 0 && row >= 0 && row < rowCount())
            Q_EMIT dataChanged(index(int(row), 0), index(int(row), m_columns - 1));
        return;
    }
    const qint64 inBlock = at % m_blockSize;
    const size_t first = size_t(inBlock * m_allColumns);
    // Where the row stood in the order as it was read: the rows around it
    // are read on from there.
    if (!block->readKeys.contains(inBlock)) {
        QVariantList keys;
        for (const KeyTerm &key : std::as_const(m_keys))
            keys << block->cells[first + size_t(key.column)];
        block->readKeys.insert(inBlock, keys);
    }
    DbCursor cursor(m_db->connection());
    std::vector<QVariant> cells;
    const bool read =
        cursor.exec(m_selectFrom + QStringLiteral(" WHERE ") + identityCondition(), key) &&
        cursor.fetch(1, cells) == 1 && cells.size() == size_t(m_allColumns);
    if (read) {
        std::move(cells.begin(), cells.end(), block->cells.begin() + qsizetype(first));
    } else {
        // Gone or out of reach meanwhile: the values as they were written.
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            block->cells[first + size_t(it.key())] = it.value();
    }
    if (m_columns > 0)
        Q_EMIT dataChanged(index(int(row), 0), index(int(row), m_columns - 1));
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
            // Posting a new row reads the rows anew, and it may show anywhere.
            moved = m_edit.inserting;
            if (!post())
                return false;
        }
    }
    if (keys.isEmpty())
        return true;
    const QString sql =
        QStringLiteral("DELETE FROM %1 WHERE %2")
            .arg(SqlText::quoteQualifiedName(m_table, m_dialect), identityCondition());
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
