#pragma once

#include "dbcell.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

// The fastest way a server offers to read all the rows of a query, as cells:
// SQLite's own statement on the connection's handle, PostgreSQL's
// COPY ... TO STDOUT on a read connection of the session (in a read-only
// transaction, as DbCursor reads there), streaming while the server still
// produces rows. The values are those DbCursor would hand out, kind for kind.
namespace DbFastCells {

// Opens sql, which must be a plain query, for reading. nullptr when the
// connection, the statement or the moment does not allow the fast way (bound
// values, a transaction open on the session, a statement that could write,
// one the server refuses): the caller then reads through DbCursor, which
// tells any error its own way. Only queries that change nothing run here.
std::unique_ptr<DbCellSource> open(const QSqlDatabase &db, const QString &sql);

std::unique_ptr<DbCellSource> openSqlite(const QSqlDatabase &db, const QString &statement);
std::unique_ptr<DbCellSource> openPostgres(const QSqlDatabase &db, const QString &statement);

} // namespace DbFastCells
