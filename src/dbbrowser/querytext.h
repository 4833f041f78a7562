#pragma once

#include "platform/sqltext.h"

#include <QString>
#include <QStringList>

// The text work of the query builder: names written into the generated
// statement, the tidying of the statement and its cutting into editor lines,
// and the forms a typed operand may take. Text inside string literals and
// quoted names is never changed or cut.
namespace QueryText {

// A "table.column" of the builder's lists as SQL: split at its last full stop,
// the table written as the table lists give it (SqlText::quoteQualifiedName),
// the column quoted by the same rule.
QString columnReference(const QString &tableDotColumn, SqlDialect dialect);
// The table part and the column part of a "table.column" (split at the last
// full stop; no full stop gives an empty table part).
QString tablePart(const QString &tableDotColumn);
QString columnPart(const QString &tableDotColumn);

// Every run of two blanks becomes one, twice over (so up to four blanks
// become one); then "( (" becomes "((" and ") )" becomes "))".
QString tidy(const QString &statement);
// The statement cut before every "(", each piece one line (nothing trimmed).
QStringList editorLines(const QString &statement);

// Whether a value typed for a condition reads null (any letter case, also
// enclosed in quotes).
bool isNullValue(const QString &value);
// The value as an SQL string literal: one pair of enclosing double or single
// quotes that the user typed is taken off, then it is written in single
// quotes with every single quote inside doubled.
QString stringLiteral(const QString &value);
// Whether an operand kept as typed is a single expression: it holds no ";"
// and opens no comment ("--", "/*"), so it cannot end the statement or hide
// the rest of it.
bool isSingleExpression(const QString &operand);

} // namespace QueryText
