#include "dbcursor.h"

#include "dbhandles.h"

#include <QAtomicInt>
#include <QSqlError>

namespace {

QAtomicInt cursorCounter;

QString statementText(const QString &sql)
{
    QString text = sql.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    return text;
}

} // namespace

DbCursor::DbCursor(const QSqlDatabase &db)
    : m_db(db), m_dialect(SqlText::dialectForDriver(db.driverName()))
{}

DbCursor::~DbCursor()
{
    close();
}

void DbCursor::fail(const QString &error)
{
    m_error = error.trimmed();
    if (m_error.isEmpty())
        m_error = QStringLiteral("The statement failed");
    m_atEnd = true;
}

bool DbCursor::exec(const QString &sql)
{
    close();
    m_error.clear();
    m_isSelect = false;
    m_rowsAffected = -1;
    m_record = QSqlRecord();
    if (!m_db.isOpen()) {
        fail(QStringLiteral("The database is not connected"));
        return false;
    }
    const QString statement = statementText(sql);
    if (statement.isEmpty()) {
        fail(QStringLiteral("The statement is empty"));
        return false;
    }
    if (m_dialect == SqlDialect::PostgreSQL && SqlText::isCursorQuery(statement)) {
        if (openServerCursor(statement))
            return true;
        if (usesServerCursor()) {
            // The cursor opened but reading from it failed: that is the query's own error.
            const QString error = m_error;
            close();
            fail(error);
            return false;
        }
        // Not every query can be a holdable cursor (FOR UPDATE, for one): such a
        // one runs plainly. Any other refusal is the query's own error, and
        // running it again would only spoil an open transaction.
        if (!m_declareRefusedFeature) {
            fail(m_error);
            return false;
        }
        m_error.clear();
    }
    return execPlain(statement);
}

bool DbCursor::openServerCursor(const QString &statement)
{
    const QString name =
        QStringLiteral("quib_cursor_%1").arg(cursorCounter.fetchAndAddRelaxed(1) + 1);
    const bool inTransaction = DbHandles::transactionState(m_db) == 1;
    m_declareRefusedFeature = false;
    QSqlQuery q(m_db);
    // A failed DECLARE must not spoil a transaction the user has open.
    if (inTransaction && !q.exec(QStringLiteral("SAVEPOINT quib_cursor"))) {
        m_error = q.lastError().text();
        return false;
    }
    if (!q.exec(QStringLiteral("DECLARE %1 NO SCROLL CURSOR WITH HOLD FOR ").arg(name) +
                statement)) {
        m_error = q.lastError().text();
        // SQLSTATE class 0A: feature not supported.
        m_declareRefusedFeature = q.lastError().nativeErrorCode().startsWith(QLatin1String("0A"));
        if (inTransaction) {
            q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT quib_cursor"));
            q.exec(QStringLiteral("RELEASE SAVEPOINT quib_cursor"));
        }
        return false;
    }
    if (inTransaction)
        q.exec(QStringLiteral("RELEASE SAVEPOINT quib_cursor"));
    m_cursorName = name;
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

bool DbCursor::execPlain(const QString &statement)
{
    m_query = std::make_unique<QSqlQuery>(m_db);
    // A forward-only PostgreSQL query would hold the connection until it is read
    // to the end; these statements are small, so they are read at once.
    m_query->setForwardOnly(m_dialect != SqlDialect::PostgreSQL);
    m_query->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!m_query->exec(statement)) {
        const QString error = m_query->lastError().text();
        m_query.reset();
        fail(error);
        return false;
    }
    m_isSelect = m_query->isSelect();
    if (m_isSelect) {
        m_record = m_query->record();
        m_atEnd = false;
    } else {
        m_rowsAffected = m_query->numRowsAffected();
        m_query.reset();
        m_atEnd = true;
    }
    return true;
}

bool DbCursor::cursorStillOpen()
{
    QSqlQuery q(m_db);
    return q.exec(QStringLiteral("SELECT 1 FROM pg_catalog.pg_cursors WHERE name = '%1'")
                      .arg(m_cursorName)) &&
           q.next();
}

qint64 DbCursor::fetchFromCursor(qint64 maxRows, std::vector<QVariant> &cells)
{
    if (m_serverDone || maxRows <= 0)
        return 0;
    if (!m_db.isOpen()) {
        m_serverDone = true;
        fail(QStringLiteral("The database is not connected"));
        return -1;
    }
    // A FETCH from a cursor that a ROLLBACK removed would abort the transaction
    // that is open now; ask first.
    if (DbHandles::transactionState(m_db) == 1 && !cursorStillOpen()) {
        m_serverDone = true;
        fail(QStringLiteral("The rest of the result was lost when its transaction was rolled "
                            "back"));
        return -1;
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(false);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(maxRows).arg(m_cursorName))) {
        m_serverDone = true;
        fail(q.lastError().text());
        return -1;
    }
    if (m_record.isEmpty())
        m_record = q.record();
    const int columns = m_record.count();
    qint64 read = 0;
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            cells.push_back(q.value(c));
        ++read;
    }
    if (read < maxRows)
        m_serverDone = true;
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
        } else if (m_query) {
            while (got < maxRows && m_query->next()) {
                for (int c = 0; c < columns; ++c)
                    cells.push_back(m_query->value(c));
                ++got;
            }
            if (got < maxRows) {
                const QSqlError error = m_query->lastError();
                m_query.reset();
                m_atEnd = true;
                if (error.isValid()) {
                    fail(error.text());
                    return got > 0 ? got : -1;
                }
            }
        } else {
            m_atEnd = true;
        }
    }
    return got;
}

void DbCursor::close()
{
    if (!m_cursorName.isEmpty() && m_db.isOpen() && cursorStillOpen()) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("CLOSE %1").arg(m_cursorName));
    }
    m_cursorName.clear();
    m_query.reset();
    m_pending.clear();
    m_serverDone = true;
    m_atEnd = true;
}
