#pragma once

#include "platform/sqltext.h"

#include <QString>
#include <QStringList>

#include <functional>

// The statements of the database window's schema commands: changing a
// column's name, type or length, dropping a column, dropping a table. Table
// and column names are written by the engine layer's quoting rule; the new
// type and length as the user typed them, once checked.
namespace ColumnChange {

// The column parked beside a column whose type changes.
inline const QString AlterSuffix = QStringLiteral("_ALTER_");

// A column entry of the window's column combo: name "|" type "|" length.
struct ColumnEntry
{
    QString name;
    QString type;
    QString length;
};
ColumnEntry splitEntry(const QString &entry);

// What the change dialog hands over.
struct Request
{
    QString table;
    QString oldName;
    QString oldType;
    // As typed: the new name (blanks are removed from it), type and length.
    QString newName;
    QString newType;
    QString newLength;
    bool copyValues = false;
    bool deleteOld = false;
};

enum class Problem { None, NameMissing, TypeMissing, BadType, BadLength };
// A new name and type must be given; the type is made of letters, digits,
// blanks and "_"; a length is digits, or digits "," digits.
Problem check(const Request &request);

// The new name without its blanks.
QString newColumnName(const QString &typed);
// "Alter table T: N (type) -> new name (new type)".
QString pageCaption(const Request &request);
// Rename (the new name differs): add, copy (copyValues), drop the old column
// (deleteOld). Type or length change (same name): add the parking column,
// copy into it, drop the column, add it again with the new type, copy back,
// drop the parking column; the copies only with copyValues.
QStringList changeStatements(const Request &request, SqlDialect dialect);
QString dropColumnStatement(const QString &table, const QString &column, SqlDialect dialect);
QString dropTableStatement(const QString &table, SqlDialect dialect);

// Runs statements one after the other through run, which reports its own
// errors and returns whether the statement succeeded; the first failure ends
// the sequence. begin, commit and rollback frame the run: when begin fails
// nothing runs; when a statement fails everything is rolled back.
struct Transaction
{
    std::function<bool()> begin;
    std::function<bool()> commit;
    std::function<void()> rollback;
};
struct Outcome
{
    bool ok = false;
    // Statements that ran and succeeded.
    int done = 0;
};
Outcome runAll(const QStringList &statements, const Transaction &transaction,
               const std::function<bool(const QString &statement)> &run);

} // namespace ColumnChange
