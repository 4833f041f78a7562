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

// A query that shows the rows of one table as they are, which can therefore
// be edited as the table: "select * from <table>", optionally followed by
// "where <condition>" and "order by <column> [asc|desc], ...", and nothing
// else at its top level (no join, grouping, DISTINCT, set operation or
// LIMIT; no alias; no order by position or expression).
struct TableQuery
{
    // As the table lists name it ("schema.table"), quotes removed.
    QString table;
    // As written; empty when there is none.
    QString condition;
    // Column names, each followed by " DESC" when read descending.
    QStringList orderBy;
};
bool tableQuery(const QString &query, TableQuery *out);

} // namespace GridSql
