/*
 * Builds the SQL that changes or drops a column or drops a table, and runs a list of statements as
 * one unit. A request should pass check() first, because changeStatements() writes the type and
 * length into the SQL with no more than a trim, while names go through the quoting helpers. The
 * order of the statements matters: runAll() keeps it and stops at the first failure.
 */
#include "columnchange.h"

#include <QRegularExpression>

namespace ColumnChange {

ColumnEntry splitEntry(const QString &entry)
{
    ColumnEntry out;
    // Missing parts stay empty: NAME|CHAR|20 fills all three fields, NAME|CHAR leaves the length
    // empty, and NAME alone sets just the name. Any "|" after the second stays in the length.
    const qsizetype first = entry.indexOf(QLatin1Char('|'));
    if (first < 0) {
        out.name = entry;
        return out;
    }
    out.name = entry.left(first);
    const qsizetype second = entry.indexOf(QLatin1Char('|'), first + 1);
    if (second < 0) {
        out.type = entry.mid(first + 1);
        return out;
    }
    out.type = entry.mid(first + 1, second - first - 1);
    out.length = entry.mid(second + 1);
    return out;
}

QString newColumnName(const QString &typed)
{
    QString name;
    for (const QChar c : typed)
        if (!c.isSpace())
            name += c;
    return name;
}

Problem check(const Request &request)
{
    // Tested after the blanks are taken out, so a name typed as blanks alone counts as missing.
    if (newColumnName(request.newName).isEmpty())
        return Problem::NameMissing;
    const QString type = request.newType.trimmed();
    if (type.isEmpty())
        return Problem::TypeMissing;
    // The type goes into the statement unquoted, so brackets, quotes and semicolons are refused. A
    // length therefore cannot be typed as part of the type.
    static const QRegularExpression typePattern(QStringLiteral("^[A-Za-z0-9_ ]+$"));
    if (!typePattern.match(type).hasMatch())
        return Problem::BadType;
    // Accepts 10 and 10,2 but not "10, 2": blanks are trimmed at the ends only.
    static const QRegularExpression lengthPattern(QStringLiteral("^[0-9]+(,[0-9]+)?$"));
    const QString length = request.newLength.trimmed();
    if (!length.isEmpty() && !lengthPattern.match(length).hasMatch())
        return Problem::BadLength;
    return Problem::None;
}

QString pageCaption(const Request &request)
{
    return QStringLiteral("Alter table ") + request.table + QStringLiteral(": ") + request.oldName +
           QStringLiteral(" (") + request.oldType + QStringLiteral(") -> ") + request.newName +
           QStringLiteral(" (") + request.newType + QLatin1Char(')');
}

QStringList changeStatements(const Request &request, SqlDialect dialect)
{
    const QString table = SqlText::quoteQualifiedName(request.table, dialect);
    const QString newName = newColumnName(request.newName);
    const QString type = request.newType.trimmed();
    const QString length = request.newLength.trimmed();
    // CHAR with length 20 becomes CHAR(20); with an empty length the type stands alone.
    const QString typeText =
        length.isEmpty() ? type : type + QLatin1Char('(') + length + QLatin1Char(')');
    auto name = [dialect](const QString &column) {
        return SqlText::quoteIdentifier(column, dialect);
    };
    const QString alter = QStringLiteral("alter table ") + table;
    const QString update = QStringLiteral("update ") + table + QStringLiteral(" set ");
    const QString n = name(request.oldName);
    const QString m = name(newName);

    QStringList out;
    if (newName != request.oldName) {
        out << alter + QStringLiteral(" ADD ") + m + QLatin1Char(' ') + typeText;
        // The copy has to come before the drop below, while the old column still exists.
        if (request.copyValues)
            out << update + m + QLatin1Char('=') + n;
        if (request.deleteOld)
            out << alter + QStringLiteral(" DROP COLUMN ") + n;
        return out;
    }
    // The table cannot hold two columns of one name, so the values wait in a second column while
    // the old one is replaced: AGE is parked as AGE_ALTER_.
    const QString parked = name(newName + AlterSuffix);
    out << alter + QStringLiteral(" ADD ") + parked + QLatin1Char(' ') + typeText;
    if (request.copyValues)
        out << update + parked + QLatin1Char('=') + n;
    // Dropped whatever deleteOld says, because its name is needed for the new column. Without
    // copyValues the new column starts without the old values.
    out << alter + QStringLiteral(" DROP COLUMN ") + n;
    out << alter + QStringLiteral(" ADD ") + m + QLatin1Char(' ') + typeText;
    if (request.copyValues)
        out << update + m + QLatin1Char('=') + parked;
    out << alter + QStringLiteral(" DROP COLUMN ") + parked;
    return out;
}

QString dropColumnStatement(const QString &table, const QString &column, SqlDialect dialect)
{
    return QStringLiteral("alter table ") + SqlText::quoteQualifiedName(table, dialect) +
           QStringLiteral(" DROP COLUMN ") + SqlText::quoteIdentifier(column, dialect);
}

QString dropTableStatement(const QString &table, SqlDialect dialect)
{
    return QStringLiteral("drop table ") + SqlText::quoteQualifiedName(table, dialect);
}

Outcome runAll(const QStringList &statements, const Transaction &transaction,
               const std::function<bool(const QString &statement)> &run)
{
    Outcome outcome;
    // Each callback of the transaction may be left empty and is then skipped.
    if (transaction.begin && !transaction.begin())
        return outcome;
    for (const QString &statement : statements) {
        if (!run(statement)) {
            if (transaction.rollback)
                transaction.rollback();
            return outcome;
        }
        // Counts the statements before a failure, even if a rollback then undoes them: when the
        // third of five fails, done is 2.
        ++outcome.done;
    }
    // When the commit fails, done equals the full number of statements but ok stays false, so
    // success must be read from ok.
    if (transaction.commit && !transaction.commit()) {
        if (transaction.rollback)
            transaction.rollback();
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

} // namespace ColumnChange
