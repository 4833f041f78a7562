#pragma once

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include "sqltext.h"

#include <libpq-fe.h>
#include <sqlite3.h>

// The client library handles behind a Qt SQL connection, for what Qt does not
// ask the library itself (transaction state, cancelling a running statement,
// declared types, PostgreSQL's extended protocol).
namespace DbHandles {

inline PGconn *postgres(const QSqlDatabase &db)
{
    if (!db.driver())
        return nullptr;
    QVariant handle = db.driver()->handle();
    // Qt names the type after the struct behind the typedef.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn **>(handle.data());
}

inline sqlite3 *sqlite(const QSqlDatabase &db)
{
    if (!db.driver())
        return nullptr;
    QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 **>(handle.data());
}

// The SQLite statement behind a query that ran, while it is still open.
inline sqlite3_stmt *sqliteStatement(const QSqlQuery &query)
{
    if (!query.result())
        return nullptr;
    QVariant handle = query.result()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt **>(handle.data());
}

// 1 inside a transaction, 0 outside, -1 when the client library cannot tell.
inline int transactionState(const QSqlDatabase &db)
{
    if (sqlite3 *handle = sqlite(db))
        return sqlite3_get_autocommit(handle) == 0 ? 1 : 0;
    if (PGconn *handle = postgres(db)) {
        switch (PQtransactionStatus(handle)) {
        case PQTRANS_INTRANS:
        case PQTRANS_INERROR:
            return 1;
        case PQTRANS_IDLE:
            return 0;
        default:
            return -1;
        }
    }
    return -1;
}

// Whether a statement run inside a transaction goes in a savepoint of its own,
// so that its failure leaves the transaction as it was. PostgreSQL aborts the
// whole transaction on any error; SQLite only on some errors of statements
// that write (and a savepoint over an open query would hold up its release).
inline bool statementNeedsSavepoint(const QSqlDatabase &db, const QString &statement)
{
    if (transactionState(db) != 1 || SqlText::isTransactionControl(statement))
        return false;
    return postgres(db) || !SqlText::isRowReturning(statement);
}

} // namespace DbHandles
