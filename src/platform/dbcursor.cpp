#include "dbcursor.h"

#include "dbdatabase.h"
#include "dberror.h"
#include "dbhandles.h"

#include <QAtomicInt>
#include <QMutex>
#include <QSet>
#include <QSqlError>

#include <optional>

namespace {

QAtomicInt cursorCounter;

// Every cursor alive, for a write that waits for the read lock of a file.
QMutex livingMutex;
QSet<DbCursor *> &living()
{
    static QSet<DbCursor *> cursors;
    return cursors;
}

// Why a statement that was to run read-only did not run.
const char writesText[] = "Ez az utasítás módosíthatja az adatbázist, ezért csak kifejezett "
                          "futtatásra (F12) fut le";

QString statementText(const QString &sql)
{
    QString text = sql.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    return text;
}

// Whether SQLite, preparing text on handle as Qt's driver would (UTF-16, up
// to the first statement), makes a statement that may write, or none at all;
// nothing, with SQLite's reason in error, when it cannot prepare it.
std::optional<bool> sqliteStatementMayWrite(sqlite3 *handle, const QString &text, QString *error)
{
    sqlite3_stmt *prepared = nullptr;
    if (!handle || sqlite3_prepare16_v2(handle, text.utf16(), int((text.size() + 1) * 2), &prepared,
                                        nullptr) != SQLITE_OK) {
        *error = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString();
        return std::nullopt;
    }
    const bool mayWrite = !prepared || !sqlite3_stmt_readonly(prepared);
    sqlite3_finalize(prepared);
    return mayWrite;
}

} // namespace

DbCursor::DbCursor(const QSqlDatabase &db)
    : m_db(db), m_dialect(SqlText::dialectForDriver(db.driverName()))
{
    QMutexLocker lock(&livingMutex);
    living().insert(this);
}

DbCursor::~DbCursor()
{
    {
        QMutexLocker lock(&livingMutex);
        living().remove(this);
    }
    close();
}

int DbCursor::restReadersOfFile(sqlite3 *writer)
{
    const char *file = writer ? sqlite3_db_filename(writer, "main") : nullptr;
    if (!file || !*file)
        return 0;
    // Only this thread's: a cursor is used on the thread of its connection.
    QList<DbCursor *> readers;
    {
        QMutexLocker lock(&livingMutex);
        for (DbCursor *cursor : std::as_const(living()))
            if (cursor->m_thread == QThread::currentThread() && cursor->m_query)
                readers << cursor;
    }
    int rested = 0;
    for (DbCursor *reader : std::as_const(readers)) {
        sqlite3 *handle = DbHandles::sqlite(reader->m_db);
        const char *read = handle ? sqlite3_db_filename(handle, "main") : nullptr;
        if (handle == writer || !read || qstrcmp(read, file) != 0)
            continue;
        reader->rest();
        rested += reader->m_resting ? 1 : 0;
    }
    return rested;
}

void DbCursor::fail(const QString &error)
{
    m_error = error.trimmed();
    if (m_error.isEmpty())
        m_error = QStringLiteral("Az SQL utasítás végrehajtása nem sikerült");
    m_atEnd = true;
}

void DbCursor::refuseAsWriting(const QString &reason)
{
    m_refusedAsWriting = true;
    const QString why = QString::fromUtf8(writesText);
    fail(reason.trimmed().isEmpty() ? QString(why + QLatin1Char('.'))
                                    : QString(why + QStringLiteral(": ") + reason));
}

bool DbCursor::exec(const QString &sql, const QVariantList &params)
{
    close();
    m_error.clear();
    m_errorState.clear();
    m_refusedAsWriting = false;
    m_isSelect = false;
    m_rowsAffected = -1;
    m_record = QSqlRecord();
    m_fields.clear();
    m_params = params;
    if (!m_db.isOpen()) {
        fail(QStringLiteral("Az adatbázis nincs megnyitva"));
        return false;
    }
    const QString statement = statementText(sql);
    const int statements = SqlText::statementCount(statement, m_dialect);
    if (statements == 0) {
        fail(QStringLiteral("Az SQL utasítás üres"));
        return false;
    }
    if (statements > 1) {
        fail(QStringLiteral("Itt csak egy SQL utasítás futtatható, a szöveg %1 utasítást tartalmaz")
                 .arg(statements));
        return false;
    }
    if (!params.isEmpty()) {
        const int numbered =
            m_dialect == SqlDialect::PostgreSQL ? SqlText::numberedPlaceholderCount(statement) : 0;
        const int placeholders =
            numbered > 0 ? numbered : SqlText::placeholderCount(statement, m_dialect);
        if (placeholders != params.size()) {
            fail(QStringLiteral("Az SQL utasítás %1 paramétert vár, de %2 érték van megadva")
                     .arg(placeholders)
                     .arg(params.size()));
            return false;
        }
    }
    if (m_readOnly && !SqlText::isRowReturning(statement)) {
        refuseAsWriting(QString());
        return false;
    }
    const bool postgres = m_dialect == SqlDialect::PostgreSQL && DbHandles::postgres(m_db);
    // The client library would end such a value at its first NUL, silently.
    if (const QString refused = postgres ? DbPg::textValueError(params) : QString();
        !refused.isEmpty()) {
        fail(refused);
        return false;
    }
    if (m_readOnly && !postgres && !DbHandles::sqlite(m_db)) {
        refuseAsWriting(QStringLiteral("ezen a kapcsolaton nem tudható előre"));
        return false;
    }
    // SQLite: a query proper; a PRAGMA may change the connection or the file.
    if (m_readOnly && !postgres && !SqlText::isCursorQuery(statement)) {
        refuseAsWriting(QString());
        return false;
    }
    const bool ok = postgres ? execPostgres(statement, params) : execQt(statement, params);
    DbDatabase::statementRan(m_db, statement, ok);
    return ok;
}

PGconn *DbCursor::cursorConnection() const
{
    if (m_readConnection)
        return m_readConnection.get();
    return m_db.isOpen() ? DbHandles::postgres(m_db) : nullptr;
}

bool DbCursor::execPostgres(const QString &statement, const QVariantList &params)
{
    PGconn *session = DbHandles::postgres(m_db);
    DbPg::settle(session);
    const QString text = params.isEmpty() ? statement : SqlText::postgresPlaceholders(statement);
    m_sent = text;
    if (m_readOnly)
        return execPostgresReadOnly(session, statement, text, params);
    if (SqlText::isCursorQuery(statement)) {
        const PGTransactionStatusType state = PQtransactionStatus(session);
        bool tried = false;
        if (state == PQTRANS_IDLE) {
            const Opening opening = openOnReadConnection(session, text, params);
            if (opening == Opening::Opened)
                return true;
            if (opening == Opening::Failed)
                return false;
            if (openOnSession(session, text, params, false))
                return true;
            tried = true;
        } else if (state == PQTRANS_INTRANS) {
            if (openOnSession(session, text, params, true))
                return true;
            tried = true;
        }
        if (tried) {
            if (usesServerCursor()) {
                // The cursor opened but reading from it failed: that is the query's own error.
                const QString error = m_error;
                close();
                fail(error);
                return false;
            }
            // Not every query can be a holdable cursor (FOR UPDATE, for one):
            // such a one runs plainly. Any other refusal is the query's own
            // error, and running it again would only spoil an open transaction.
            if (!m_declareRefusedFeature) {
                fail(m_error);
                return false;
            }
            m_error.clear();
        }
    }
    return execPlainPostgres(session, text, params);
}

bool DbCursor::takeReadConnectionFor(PGconn *session)
{
    if (m_exclusive)
        return true;
    DbDatabase *owner = DbDatabase::fromConnection(m_db);
    m_readConnection = owner ? owner->takeReadConnection(&m_readRefusal)
                             : DbPg::connectLike(session, &m_readRefusal);
    m_pool = owner;
    return m_readConnection != nullptr;
}

bool DbCursor::beginReadTransaction(PGconn *session)
{
    // A pooled connection the server dropped (a restart) is noticed only
    // when used: one fresh connection is tried after it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!takeReadConnectionFor(session))
            return false;
        m_readTransaction = true;
        PGconn *conn = cursorConnection();
        // Repeatable read: every block comes from the snapshot the first one
        // came from, and a row counter may share that snapshot.
        const DbPg::Result begin =
            DbPg::exec(conn, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        if (DbPg::succeeded(begin.get()))
            return true;
        m_readRefusal = DbPg::errorText(conn, begin.get());
        const bool dropped = PQstatus(conn) != CONNECTION_OK;
        releaseReadConnection();
        if (!dropped || m_exclusive)
            return false;
    }
    return false;
}

DbCursor::Opening DbCursor::openOnReadConnection(PGconn *session, const QString &text,
                                                 const QVariantList &params)
{
    m_readRefusal.clear();
    m_readRefusalState.clear();
    if (!beginReadTransaction(session))
        return Opening::Elsewhere;
    PGconn *conn = cursorConnection();
    const QString name =
        QStringLiteral("quib_cursor_%1").arg(cursorCounter.fetchAndAddRelaxed(1) + 1);
    const QString declaration = QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR ").arg(name);
    const DbPg::Result declare = DbPg::exec(conn, declaration + text, params);
    if (!DbPg::succeeded(declare.get())) {
        const QString state = DbPg::sqlState(declare.get());
        const QString declareError = DbPg::errorTextFor(conn, declare.get(), declaration, text);
        releaseReadConnection();
        if (DbPg::belongsOnSession(state)) {
            m_readRefusal = declareError;
            m_readRefusalState = state;
            return Opening::Elsewhere;
        }
        fail(declareError);
        m_errorState = state;
        return Opening::Failed;
    }
    m_cursorName = name;
    if (readFirstBlock())
        return Opening::Opened;
    // Some queries only fail once they run (a function that writes).
    const QString state = m_errorState;
    const QString readError = m_error;
    m_cursorName.clear();
    releaseReadConnection();
    m_pending.clear();
    m_record = QSqlRecord();
    m_fields.clear();
    m_isSelect = false;
    if (DbPg::belongsOnSession(state)) {
        m_error.clear();
        m_errorState.clear();
        m_readRefusal = readError;
        m_readRefusalState = state;
        return Opening::Elsewhere;
    }
    fail(readError);
    return Opening::Failed;
}

bool DbCursor::execPostgresReadOnly(PGconn *session, const QString &statement, const QString &text,
                                    const QVariantList &params)
{
    if (!SqlText::isCursorQuery(statement))
        return execPlainReadOnly(session, text, params);
    const Opening opening = openOnReadConnection(session, text, params);
    if (opening == Opening::Opened)
        return true;
    if (opening == Opening::Failed)
        return false;
    // Where the query would have to go instead, it may not.
    if (!m_readRefusalState.isEmpty())
        refuseAsWriting(m_readRefusal);
    else
        fail(m_readRefusal);
    return false;
}

bool DbCursor::execPlainReadOnly(PGconn *session, const QString &text, const QVariantList &params)
{
    m_readRefusal.clear();
    if (!beginReadTransaction(session)) {
        fail(m_readRefusal);
        return false;
    }
    PGconn *conn = cursorConnection();
    const DbPg::Result result = DbPg::exec(conn, text, params);
    if (!DbPg::succeeded(result.get())) {
        const QString state = DbPg::sqlState(result.get());
        const QString error = DbPg::errorText(conn, result.get());
        releaseReadConnection();
        if (DbPg::belongsOnSession(state))
            refuseAsWriting(error);
        else
            fail(error);
        m_errorState = state;
        return false;
    }
    // Statements that a cursor cannot take give few rows: read whole, and
    // the read-only transaction ends at once.
    m_isSelect = PQresultStatus(result.get()) == PGRES_TUPLES_OK;
    if (m_isSelect) {
        m_record = DbPg::record(result.get());
        m_fields = DbPg::fields(conn, result.get());
        m_pending.clear();
        DbPg::appendRows(result.get(), m_pending.cells());
        m_pending.setRows(PQntuples(result.get()));
    } else {
        m_rowsAffected = DbPg::rowsAffected(result.get());
    }
    releaseReadConnection();
    m_serverDone = true;
    m_atEnd = !m_isSelect || m_pending.rows() == 0;
    return true;
}

bool DbCursor::openOnSession(PGconn *session, const QString &text, const QVariantList &params,
                             bool inTransaction)
{
    const QString name =
        QStringLiteral("quib_cursor_%1").arg(cursorCounter.fetchAndAddRelaxed(1) + 1);
    m_declareRefusedFeature = false;
    // A failed DECLARE must not spoil a transaction the user has open.
    if (inTransaction) {
        const DbPg::Result savepoint = DbPg::exec(session, QStringLiteral("SAVEPOINT quib_cursor"));
        if (!DbPg::succeeded(savepoint.get())) {
            m_error = DbPg::errorText(session, savepoint.get());
            return false;
        }
    }
    const QString declaration =
        QStringLiteral("DECLARE %1 NO SCROLL CURSOR WITH HOLD FOR ").arg(name);
    const DbPg::Result declare = DbPg::exec(session, declaration + text, params);
    if (!DbPg::succeeded(declare.get())) {
        m_error = DbPg::errorTextFor(session, declare.get(), declaration, text);
        // SQLSTATE class 0A: feature not supported.
        m_declareRefusedFeature = DbPg::sqlState(declare.get()).startsWith(QLatin1String("0A"));
        if (inTransaction) {
            DbPg::exec(session, QStringLiteral("ROLLBACK TO SAVEPOINT quib_cursor"));
            DbPg::exec(session, QStringLiteral("RELEASE SAVEPOINT quib_cursor"));
        }
        return false;
    }
    if (inTransaction)
        DbPg::exec(session, QStringLiteral("RELEASE SAVEPOINT quib_cursor"));
    m_cursorName = name;
    return readFirstBlock();
}

bool DbCursor::readFirstBlock()
{
    m_isSelect = true;
    m_serverDone = false;
    m_atEnd = false;
    m_pending.clear();
    // The first block tells the columns, also of an empty result.
    const qint64 read = fetchFromCursor(m_blockSize, m_pending.cells());
    if (read < 0)
        return false;
    m_pending.setRows(read);
    if (m_serverDone && m_pending.rows() == 0)
        m_atEnd = true;
    return true;
}

bool DbCursor::execPlainPostgres(PGconn *session, const QString &text, const QVariantList &params)
{
    const DbPg::Result result = DbPg::exec(session, text, params);
    if (!DbPg::succeeded(result.get())) {
        m_errorState = DbPg::sqlState(result.get());
        fail(DbPg::errorText(session, result.get()));
        return false;
    }
    m_isSelect = PQresultStatus(result.get()) == PGRES_TUPLES_OK;
    if (!m_isSelect) {
        m_rowsAffected = DbPg::rowsAffected(result.get());
        m_atEnd = true;
        return true;
    }
    m_record = DbPg::record(result.get());
    m_fields = DbPg::fields(session, result.get());
    m_pending.clear();
    DbPg::appendRows(result.get(), m_pending.cells());
    m_pending.setRows(PQntuples(result.get()));
    m_serverDone = true;
    m_atEnd = m_pending.rows() == 0;
    return true;
}

// Runs m_sent with m_params through Qt's driver; false with the query kept
// for its error, or with m_query gone when a read-only run refused it.
bool DbCursor::runQt()
{
    m_query = std::make_unique<QSqlQuery>(m_db);
    m_query->setForwardOnly(true);
    m_query->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (m_params.isEmpty()) {
        // Text without values of ours is never prepared through Qt: Qt reads
        // named placeholders by rules of its own, and where SQLite names one
        // differently (":ő˙" and the like), Qt's driver looks the name up in
        // its own list, finds nothing and crashes. Read-only is asked of a
        // statement SQLite prepares by itself from the same text.
        if (m_readOnly) {
            QString error;
            const std::optional<bool> mayWrite =
                sqliteStatementMayWrite(DbHandles::sqlite(m_db), m_sent, &error);
            if (!mayWrite || *mayWrite) {
                m_query.reset();
                if (mayWrite)
                    refuseAsWriting(QString());
                else
                    fail(error);
                return false;
            }
        }
        return m_query->exec(m_sent);
    }
    if (!m_query->prepare(m_sent))
        return false;
    if (m_readOnly) {
        // SQLite tells of a prepared statement whether it writes.
        sqlite3_stmt *prepared = DbHandles::sqliteStatement(*m_query);
        if (!prepared || !sqlite3_stmt_readonly(prepared)) {
            m_query.reset();
            refuseAsWriting(QString());
            return false;
        }
    }
    for (const QVariant &param : std::as_const(m_params))
        m_query->addBindValue(param);
    return m_query->exec();
}

bool DbCursor::execQt(const QString &statement, const QVariantList &)
{
    m_sent = statement;
    const bool ok = runQt();
    if (!ok && !m_query)
        return false;
    if (!ok) {
        const QString error = DbError::reason(m_query->lastError());
        m_query.reset();
        fail(error);
        return false;
    }
    m_isSelect = m_query->isSelect();
    if (m_isSelect) {
        m_record = m_query->record();
        takeSqliteTypes();
        m_atEnd = false;
    } else {
        m_rowsAffected = m_query->numRowsAffected();
        m_query.reset();
        m_atEnd = true;
    }
    return true;
}

// SQLite keeps what a column was declared as; Qt reports only what the values
// are (varchar(30) and date come out as text of any length).
void DbCursor::takeSqliteTypes()
{
    m_fields.clear();
    sqlite3_stmt *statement = m_query ? DbHandles::sqliteStatement(*m_query) : nullptr;
    for (int i = 0; i < m_record.count(); ++i) {
        const char *declared = statement ? sqlite3_column_decltype(statement, i) : nullptr;
        DbField field = declared && *declared
                            ? DbTypes::fieldFromSqliteType(QString::fromUtf8(declared))
                            : DbTypes::fieldFromSqlField(m_record.field(i));
        field.name = m_record.fieldName(i);
        m_fields << field;
    }
}

bool DbCursor::cursorStillOpen()
{
    PGconn *conn = cursorConnection();
    const DbPg::Result result =
        DbPg::exec(conn, QStringLiteral("SELECT 1 FROM pg_catalog.pg_cursors WHERE name = $1"),
                   {m_cursorName});
    return PQresultStatus(result.get()) == PGRES_TUPLES_OK && PQntuples(result.get()) == 1;
}

qint64 DbCursor::fetchFromCursor(qint64 maxRows, std::vector<QVariant> &cells)
{
    if (m_serverDone || maxRows <= 0)
        return 0;
    if (m_resting && !wakeUp())
        return -1;
    PGconn *conn = cursorConnection();
    if (!conn) {
        m_serverDone = true;
        fail(QStringLiteral("Az adatbázis nincs megnyitva"));
        return -1;
    }
    // On the session's connection a FETCH from a cursor that a ROLLBACK
    // removed would abort the transaction that is open now; ask first.
    if (!m_readTransaction && PQtransactionStatus(conn) == PQTRANS_INTRANS && !cursorStillOpen()) {
        m_serverDone = true;
        fail(QStringLiteral("Az eredmény hátralévő része elveszett, mert a tranzakcióját "
                            "visszavonták"));
        return -1;
    }
    const DbPg::Result result =
        DbPg::exec(conn, QStringLiteral("FETCH FORWARD %1 FROM %2").arg(maxRows).arg(m_cursorName));
    if (!DbPg::succeeded(result.get())) {
        m_serverDone = true;
        m_errorState = DbPg::sqlState(result.get());
        fail(DbPg::errorText(conn, result.get()));
        return -1;
    }
    if (m_record.isEmpty()) {
        m_record = DbPg::record(result.get());
        m_fields = DbPg::fields(conn, result.get());
    }
    DbPg::appendRows(result.get(), cells);
    const qint64 read = PQntuples(result.get());
    m_served += read;
    if (read < maxRows) {
        m_serverDone = true;
        // Every row is here: the read transaction has nothing left to keep.
        if (m_readTransaction) {
            releaseReadConnection();
            m_readDone = true;
        }
    }
    return read;
}

qint64 DbCursor::fetch(qint64 maxRows, std::vector<QVariant> &cells)
{
    if (m_atEnd || maxRows <= 0)
        return 0;
    const int columns = m_record.count();
    qint64 got = m_pending.takeInto(maxRows, columns, cells);
    if (got < maxRows) {
        if (usesServerCursor()) {
            const qint64 read = fetchFromCursor(maxRows - got, cells);
            if (read < 0)
                return got > 0 ? got : -1;
            got += read;
            if (m_serverDone && m_pending.rows() == 0)
                m_atEnd = true;
        } else if (m_query || m_resting) {
            if (m_resting && !wakeUp())
                return got > 0 ? got : -1;
            while (got < maxRows && m_query->next()) {
                for (int c = 0; c < columns; ++c)
                    cells.push_back(m_query->value(c));
                ++got;
                ++m_served;
            }
            if (got < maxRows) {
                const QSqlError error = m_query->lastError();
                m_query.reset();
                m_atEnd = true;
                if (error.isValid()) {
                    fail(DbError::reason(error));
                    return got > 0 ? got : -1;
                }
            }
        } else {
            m_atEnd = true;
        }
    }
    return got;
}

void DbCursor::releaseReadConnection()
{
    if (!m_readTransaction)
        return;
    m_readTransaction = false;
    if (PGconn *conn = cursorConnection()) {
        DbPg::settle(conn);
        // Ending the read-only transaction closes its cursor too.
        if (PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_IDLE)
            DbPg::exec(conn, QStringLiteral("ROLLBACK"));
    }
    if (m_pool && m_readConnection)
        m_pool->giveBackReadConnection(std::move(m_readConnection));
    m_readConnection.reset();
    m_pool.clear();
}

void DbCursor::close()
{
    if (m_readTransaction) {
        releaseReadConnection();
    } else if (!m_cursorName.isEmpty() && !m_readDone && m_db.isOpen() && cursorStillOpen()) {
        DbPg::exec(cursorConnection(), QStringLiteral("CLOSE %1").arg(m_cursorName));
    }
    m_cursorName.clear();
    m_query.reset();
    m_pending.clear();
    m_serverDone = true;
    m_atEnd = true;
    m_resting = false;
    m_readDone = false;
    m_served = 0;
}

void DbCursor::rest()
{
    if (m_resting || m_atEnd)
        return;
    if (usesServerCursor()) {
        // A read transaction of the cursor's own; a cursor in the session's
        // transaction or a holdable one outside it holds nothing that a
        // rest would free.
        if (!m_readTransaction || m_serverDone)
            return;
        releaseReadConnection();
        m_resting = true;
        return;
    }
    if (!m_query || !DbHandles::sqlite(m_db))
        return;
    // Run again, a statement that changes something would change it twice.
    sqlite3_stmt *statement = DbHandles::sqliteStatement(*m_query);
    if (!statement || !sqlite3_stmt_readonly(statement))
        return;
    m_query.reset();
    m_resting = true;
}

// Opens a rested query again after the rows it handed out.
bool DbCursor::wakeUp()
{
    m_resting = false;
    const qint64 skip = m_served;
    if (usesServerCursor()) {
        PGconn *session = m_db.isOpen() ? DbHandles::postgres(m_db) : nullptr;
        if (!session) {
            m_serverDone = true;
            fail(QStringLiteral("Az adatbázis nincs megnyitva"));
            return false;
        }
        DbPg::settle(session);
        if (!beginReadTransaction(session)) {
            m_serverDone = true;
            fail(m_readRefusal);
            return false;
        }
        PGconn *conn = cursorConnection();
        const QString declaration =
            QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR ").arg(m_cursorName);
        DbPg::Result result = DbPg::exec(conn, declaration + m_sent, m_params);
        if (DbPg::succeeded(result.get()) && skip > 0)
            result = DbPg::exec(
                conn, QStringLiteral("MOVE FORWARD %1 IN %2").arg(skip).arg(m_cursorName));
        if (!DbPg::succeeded(result.get())) {
            m_serverDone = true;
            m_errorState = DbPg::sqlState(result.get());
            fail(DbPg::errorText(conn, result.get()));
            releaseReadConnection();
            return false;
        }
        return true;
    }
    if (!runQt()) {
        const QString error = m_query ? DbError::reason(m_query->lastError()) : m_error;
        m_query.reset();
        fail(error);
        return false;
    }
    for (qint64 i = 0; i < skip; ++i)
        if (!m_query->next())
            break;
    return true;
}
