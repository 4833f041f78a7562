#pragma once

#include "dbpg.h"
#include "dbrowsource.h"
#include "pendingrows.h"
#include "sqltext.h"

#include <QPointer>
#include <QThread>

struct sqlite3;
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <memory>

class DbDatabase;

// Runs one statement on a connection and hands its rows out in blocks, never
// holding the whole result in memory first.
//
// Exactly one statement: text that holds a second one after a ";" is refused
// before anything reaches the server (SqlText::statementCount), and on
// PostgreSQL every statement goes through libpq's extended protocol, which
// takes one command only. Values are bound to the "?" placeholders of the
// statement, in order; they are never part of the SQL text.
//
// PostgreSQL queries (SELECT, VALUES, TABLE, WITH ... SELECT) run as a
// server-side cursor, so the first rows come at once whatever the size of the
// result:
// - outside a transaction, on a read connection of the session that owns the
//   connection (DbDatabase::fromConnection; a connection of its own for any
//   other), inside a read-only transaction that ends when the cursor closes;
// - inside the session's own transaction, on that connection as a holdable
//   cursor, so the rows include the transaction's uncommitted changes and the
//   rest of them outlive a COMMIT (a ROLLBACK ends them: errorString() then
//   says so).
// A query the read connection cannot run (one that writes, FOR UPDATE, a
// temporary table of the session) runs on the session's connection instead,
// unless the cursor is read-only (setReadOnly()).
// Statements a cursor cannot take (EXPLAIN, SHOW, INSERT ... RETURNING) are
// read whole: they are small. On other servers a forward-only query steps
// through the rows as they are asked for.
//
// Use the cursor on the thread of its connection.
class DbCursor : public DbRowSource
{
public:
    explicit DbCursor(const QSqlDatabase &db);
    ~DbCursor() override;
    DbCursor(const DbCursor &) = delete;
    DbCursor &operator=(const DbCursor &) = delete;

    // Runs the statement with params bound to its "?" placeholders in order
    // (their number must match; with no params the text is sent as it is).
    // False with errorString() when it holds more than one statement or the
    // server refuses it. A query reads its first block of rows here.
    bool exec(const QString &sql, const QVariantList &params = {});
    // Whether the statement gave a result set.
    bool isSelect() const { return m_isSelect; }
    // Rows changed by a statement that gave no result set (-1 when unknown).
    qint64 rowsAffected() const { return m_rowsAffected; }
    // Whether the rows come from a server-side cursor.
    bool usesServerCursor() const { return !m_cursorName.isEmpty(); }
    QString cursorName() const { return m_cursorName; }
    // Whether the rows come through a read-only transaction of the cursor's own
    // (which ends as soon as the last row has come from the server).
    bool usesReadConnection() const { return m_readTransaction || m_readDone; }
    // The connection serves this cursor alone (a worker's clone): a query
    // outside a transaction reads in a read-only transaction on it directly,
    // without a read connection beside it.
    void setExclusiveConnection(bool on) { m_exclusive = on; }
    // Rows read from the server per round trip of a server-side cursor.
    void setBlockSize(int rows) { m_blockSize = qMax(1, rows); }
    // Runs statements only where they cannot change anything, and nowhere
    // else: what runs without the user asking for it (a query re-run from a
    // file, a page that runs when it is entered). Only statements that give
    // rows are taken. On PostgreSQL the statement runs in a read-only
    // transaction (on a read connection, or on the exclusive connection
    // itself) and is never tried on the session's connection; on SQLite only
    // a statement that changes nothing runs (sqlite3_stmt_readonly); other
    // drivers refuse. A refused statement fails exec() with errorString()
    // telling why.
    void setReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly; }
    // The last exec() failed because the statement would change the
    // database (or can run only where it could).
    bool refusedAsWriting() const { return m_refusedAsWriting; }

    QSqlRecord record() const override { return m_record; }
    QList<DbField> fields() const override { return m_fields; }
    qint64 fetch(qint64 maxRows, std::vector<QVariant> &cells) override;
    bool atEnd() const override { return m_atEnd; }
    QString errorString() const override { return m_error; }

    // Outside a transaction of the session's, a query whose rows are not all
    // read lets go of the database: a PostgreSQL read transaction ends (its
    // cursor with it) and its connection goes back to the session; an SQLite
    // query that changes nothing ends, and with it the file's read lock. The
    // next fetch() runs the query again and goes on after the rows already
    // handed out; they may have changed meanwhile.
    void rest() override;
    // Whether the query rests now.
    bool isResting() const { return m_resting; }
    // A write on the SQLite connection writer waits for the file's read lock:
    // the queries of this thread that read the same file on other
    // connections rest (rest()), so the write need not wait for them. Their
    // next fetch() goes on where they stopped. Returns how many rested.
    static int restReadersOfFile(sqlite3 *writer);

    // Ends the statement, frees the cursor on the server and gives a read
    // connection back to its session.
    void close();

private:
    enum class Opening { Opened, Failed, Elsewhere };

    bool execPostgres(const QString &statement, const QVariantList &params);
    bool execPostgresReadOnly(PGconn *session, const QString &statement, const QString &text,
                              const QVariantList &params);
    bool execPlainReadOnly(PGconn *session, const QString &text, const QVariantList &params);
    void refuseAsWriting(const QString &reason);
    bool takeReadConnectionFor(PGconn *session);
    bool beginReadTransaction(PGconn *session);
    Opening openOnReadConnection(PGconn *session, const QString &text, const QVariantList &params);
    bool openOnSession(PGconn *session, const QString &text, const QVariantList &params,
                       bool inTransaction);
    bool readFirstBlock();
    bool execPlainPostgres(PGconn *session, const QString &text, const QVariantList &params);
    bool execQt(const QString &statement, const QVariantList &params);
    void takeSqliteTypes();
    void releaseReadConnection();
    PGconn *cursorConnection() const;
    qint64 fetchFromCursor(qint64 maxRows, std::vector<QVariant> &cells);
    bool cursorStillOpen();
    bool wakeUp();
    bool runQt();
    void fail(const QString &error);

    QSqlDatabase m_db;
    QThread *m_thread = QThread::currentThread();
    SqlDialect m_dialect;
    std::unique_ptr<QSqlQuery> m_query;
    // The read connection and the session it goes back to (none for a
    // connection of the cursor's own).
    DbPg::Connection m_readConnection;
    QPointer<DbDatabase> m_pool;
    QString m_cursorName;
    QSqlRecord m_record;
    QList<DbField> m_fields;
    // Rows read ahead while opening a server-side cursor.
    PendingRows m_pending;
    int m_blockSize = 256;
    bool m_exclusive = false;
    bool m_readOnly = false;
    bool m_refusedAsWriting = false;
    bool m_readTransaction = false;
    bool m_isSelect = false;
    bool m_atEnd = true;
    bool m_serverDone = true;
    bool m_declareRefusedFeature = false;
    // The statement as it was sent (PostgreSQL's numbered placeholders) and
    // its values, to run it again after a rest.
    QString m_sent;
    QVariantList m_params;
    // Rows taken from the server or the query so far, where a rested query
    // goes on.
    qint64 m_served = 0;
    bool m_resting = false;
    // The read transaction ended after the last row came from the server.
    bool m_readDone = false;
    qint64 m_rowsAffected = -1;
    QString m_error;
    QString m_errorState;
    // Why the read connection did not take the statement, and the server's
    // SQLSTATE of it (empty when no connection could be had).
    QString m_readRefusal;
    QString m_readRefusalState;
};
