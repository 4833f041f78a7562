#pragma once

#include "platform/sqltext.h"

#include <QString>
#include <QStringList>

// The three-line queries of the value lists and the condition their filter
// adds. Line 0 is the select ("select ... from table"), line 1 a condition
// ("where ...") or a single blank, line 2 the order ("order by 1"). Pure text
// work: values never go into these lines, only names, each written as an
// identifier.
namespace ValueList {

enum Line { SelectLine = 0, ConditionLine = 1, OrderLine = 2 };

// The distinct values of one column of a table.
QStringList distinctQuery(const QString &column, const QString &table, SqlDialect dialect);
// The rows of a detail table: columns (the first shown first), the detail's
// own filter (an expression of the user's, empty when none) as the condition.
QStringList detailQuery(const QStringList &columns, const QString &table, const QString &filter,
                        SqlDialect dialect);

// The order line for a column number (1 the first).
QString orderLine(int column);

// The expression of the first column of a select line: what follows "select"
// (and "distinct") up to the first comma or "from" outside parentheses,
// literals and quoted names; empty when the line is no select.
QString firstColumn(const QString &selectLine);

// Line 1 once the filter is applied: the saved condition + " and " + the
// comparison, or "where " + the comparison when the saved condition is only
// blanks. The comparison matches the first column with like against one bound
// value (the filter's text followed by "%"), its text form on servers that
// will not compare a number with like.
QString filterLine(const QString &savedCondition, const QString &firstColumn, SqlDialect dialect);

// The statement the lines make.
QString statement(const QStringList &lines);

} // namespace ValueList
