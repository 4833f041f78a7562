#pragma once

#include "platform/sqltext.h"

#include <QString>
#include <QStringList>

// The statements the grid's commands make from a query or a table's columns.
// Pure text work.
namespace GridSql {

// The query ordered by its column at position column (1 the first): the query
// becomes a subquery, so its own text, ORDER BY and all, is never cut, and
// the position still names the right column when several share a name.
QString orderedQuery(const QString &query, int column);
// Whether the query's own ORDER BY (outside parentheses, literals, quoted
// names and comments) lists more than one column.
bool hasMultiColumnOrder(const QString &query);
// The select that lists a table's columns: one line, the columns joined by
// " , " (oneRow); else "SELECT", a line per column indented by two blanks and
// followed by " ," but the last, "FROM" and the table indented by two blanks.
// Without columns "SELECT * FROM" and the table.
QString selectStatement(const QString &table, const QStringList &columns, bool oneRow,
                        SqlDialect dialect);

} // namespace GridSql
