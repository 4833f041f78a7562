#pragma once

#include "dbtypes.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <libpq-fe.h>

#include <memory>
#include <vector>

// PostgreSQL through libpq itself, beside Qt's driver: statements go through
// the extended protocol (PQexecParams), which runs exactly one command and
// takes its values apart from the text, and results are read and typed here.
// Works on any PGconn: the native handle of a Qt connection or one of the
// layer's own read connections.
namespace DbPg {

struct ResultDeleter
{
    void operator()(PGresult *result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnectionDeleter
{
    void operator()(PGconn *conn) const { PQfinish(conn); }
};
using Connection = std::unique_ptr<PGconn, ConnectionDeleter>;

// Runs one statement whose placeholders are written "$1", "$2" ... with the
// values bound in order (nullptr only when conn is). Values go as text the
// server types by their place in the statement, byte arrays as bytea; a null
// QVariant is NULL. A COPY to or from the client is ended at once.
Result exec(PGconn *conn, const QString &sql, const QVariantList &params = {});
// Whether the statement succeeded.
bool succeeded(const PGresult *result);
// The server's error text of a failed statement (or the connection's); a
// connection the server dropped is told as lost first.
QString errorText(PGconn *conn, const PGresult *result);
// The words that tell of a lost connection, before the client library's own.
QString lostConnectionText();
// Whether a text value among params holds a NUL character, which a
// PostgreSQL text cannot: the reason to refuse them, else empty.
QString textValueError(const QVariantList &params);
// The error of a statement sent as prefix + text, told as the server tells
// it for text alone: its position line shows the user's own text, never the
// prefix the program put before it.
QString errorTextFor(PGconn *conn, const PGresult *result, const QString &prefix,
                     const QString &text);
// The five-character SQLSTATE of a failed statement; empty when none.
QString sqlState(const PGresult *result);
// Whether a query refused with this SQLSTATE on a read connection belongs on
// the session's own connection: it writes or locks rows (read-only
// transaction, feature not supported), or needs what only that connection
// has (a temporary table, a function or schema of its search path, a role set
// there).
bool belongsOnSession(const QString &state);
// Rows changed by a statement without result set; -1 when it tells none.
qint64 rowsAffected(const PGresult *result);

// The columns of a result, typed by their PostgreSQL types.
QSqlRecord record(const PGresult *result);
// The columns with the layer's field types; asks the catalog through conn
// for types that are not built in.
QList<DbField> fields(PGconn *conn, const PGresult *result);
// One value: bool, int, qlonglong, double, QDate, QTime, QDateTime (a
// timestamp as UTC wall-clock time, a timestamptz with its offset),
// QByteArray for bytea, QString for numeric and everything else; a NULL is a
// null QVariant of the column's type.
QVariant value(const PGresult *result, int row, int column);
// Appends the rows of a result, row after row, to cells.
void appendRows(const PGresult *result, std::vector<QVariant> &cells);

// What a new connection needs to reach the same server and database as an
// open one, as the same user with the same password, reading values in the
// forms this namespace parses.
struct ConnectParams
{
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
};
ConnectParams connectParams(PGconn *conn);
// Connects; nullptr with *error when it fails. Safe on any thread.
Connection connect(const ConnectParams &params, QString *error);
// connect(connectParams(conn)).
Connection connectLike(PGconn *conn, QString *error);
// The connection's own command stops: one still running is cancelled and
// results nobody read are dropped, so the next statement can go.
void settle(PGconn *conn);

} // namespace DbPg
