#pragma once

#include <QString>
#include <QStringList>

// The SQL flavours whose quoting and lexical rules the layer tells apart.
enum class SqlDialect { Generic, SQLite, PostgreSQL, MySQL, Oracle };

// Routines over SQL text: identifier and literal quoting, splitting a script
// into statements and telling statements that return rows from those that do
// not. Pure text work; nothing here talks to a server.
namespace SqlText {

// The dialect of a Qt SQL driver ("QSQLITE", "QPSQL", "QMYSQL", "QOCI").
SqlDialect dialectForDriver(const QString &qtDriverName);

// One identifier as generated SQL writes it: bare when it is made of letters,
// digits and "_", does not begin with a digit, is not a reserved word and the
// server would not fold its letter case (PostgreSQL folds to lower case,
// Oracle to upper case); otherwise in double quotes (backquotes for MySQL)
// with the quote character inside doubled.
QString quoteIdentifier(const QString &name, SqlDialect dialect = SqlDialect::Generic);
// A table name as the table lists give it: "schema.table" is split at its
// first full stop and each part quoted on its own.
QString quoteQualifiedName(const QString &name, SqlDialect dialect = SqlDialect::Generic);
// A string literal: in single quotes with every single quote doubled.
QString quoteLiteral(const QString &value);
// Whether quoteIdentifier() leaves the name bare.
bool isBareIdentifier(const QString &name, SqlDialect dialect = SqlDialect::Generic);

// Splits a script at the ";" that end statements and at lines that hold
// nothing but "/". Semicolons inside string
// literals, quoted identifiers, dollar-quoted bodies, comments and the
// BEGIN ... END body of a trigger do not split. Each statement is returned
// trimmed, without its ";"; pieces holding only blanks and comments are dropped.
QStringList splitStatements(const QString &script, SqlDialect dialect = SqlDialect::Generic);

// How many statements splitStatements() finds in the text. Entry points that
// run one statement refuse text for which this is not 1, so a value or a
// condition typed by the user cannot carry a second statement.
int statementCount(const QString &script, SqlDialect dialect = SqlDialect::Generic);
// Whether a piece of SQL meant to stand inside a statement (a filter
// condition) stays inside it: every literal, quoted name and block comment
// closed, parentheses balanced and no ";" outside them.
bool isSelfContained(const QString &fragment, SqlDialect dialect = SqlDialect::Generic);

// The "?" placeholders of a statement (outside literals, quoted names and
// comments), which the layer's entry points bind their values to in order.
int placeholderCount(const QString &statement, SqlDialect dialect = SqlDialect::Generic);
// The statement with its "?" placeholders written as "$1", "$2" ... in order,
// as PostgreSQL's extended protocol takes them; with next, numbering starts
// at *next, which is left at the number after the last one written.
QString numberPlaceholders(const QString &statement, SqlDialect dialect = SqlDialect::Generic,
                           int *next = nullptr);
// The highest "$n" placeholder of a PostgreSQL statement; 0 when it has none.
// A statement that the layer put together from the user's text and
// conditions of its own numbers its own placeholders at once, so that a "?"
// of the user's (PostgreSQL's jsonb operator) stays what it is.
int numberedPlaceholderCount(const QString &statement);
// The statement as PostgreSQL takes it with values bound: as it is when its
// placeholders are numbered already, else numberPlaceholders().
QString postgresPlaceholders(const QString &statement);

// The first keyword of a statement in upper case, after comments and opening
// parentheses ("SELECT", "WITH", "INSERT"); empty when there is none.
QString leadingKeyword(const QString &statement);
// Whether running the statement gives rows: SELECT (but not SELECT ... INTO),
// VALUES, TABLE, EXPLAIN, PRAGMA, SHOW, FETCH, a WITH whose main statement
// returns rows, and INSERT, UPDATE or DELETE with RETURNING. An INSERT ...
// SELECT returns none.
bool isRowReturning(const QString &statement);
// Whether the statement begins, ends or marks a transaction (BEGIN, START
// TRANSACTION, COMMIT, END, ROLLBACK, ABORT, SAVEPOINT, RELEASE, PREPARE
// TRANSACTION, SET TRANSACTION): such a statement cannot be wrapped in a
// savepoint of its own.
bool isTransactionControl(const QString &statement);
// Whether the statement changes a setting of the connection's session (SET,
// RESET, DISCARD), as opposed to one of the transaction (SET LOCAL, SET
// TRANSACTION, SET CONSTRAINTS).
bool isSessionSetting(const QString &statement);
// Whether the statement is a plain query that a server-side cursor can run
// (SELECT, VALUES, TABLE, or WITH over one of them).
bool isCursorQuery(const QString &statement);

// Whether a name matches a table-list pattern: "*" any run of characters,
// "?" one character, compared without regard to letter case; an empty
// pattern, "*" and "*.*" match everything.
bool matchesPattern(const QString &name, const QString &pattern);

} // namespace SqlText
