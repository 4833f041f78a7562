#pragma once

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>

// The client library handles behind a Qt SQL connection, for what Qt does not
// ask the library itself (transaction state, cancelling a running statement).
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

} // namespace DbHandles
