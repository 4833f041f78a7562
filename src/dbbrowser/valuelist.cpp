/*
 * Builds the texts of the value list queries and reads the first column back out of a select line.
 * distinctQuery and detailQuery each return three strings in the order of the Line enum, which
 * statement joins with line breaks. To narrow a list, the result of firstColumn goes into
 * filterLine, whose text takes the place of the condition line. Nothing here keeps state or runs a
 * query.
 */
#include "valuelist.h"

namespace ValueList {

QStringList distinctQuery(const QString &column, const QString &table, SqlDialect dialect)
{
    return {QStringLiteral("select distinct(") + SqlText::quoteIdentifier(column, dialect) +
                QStringLiteral(") from ") + SqlText::quoteQualifiedName(table, dialect),
            QStringLiteral(" "), orderLine(1)};
}

QStringList detailQuery(const QStringList &columns, const QString &table, const QString &filter,
                        SqlDialect dialect)
{
    QStringList quoted;
    for (const QString &column : columns)
        quoted << SqlText::quoteIdentifier(column, dialect);
    const QString condition = filter.trimmed().isEmpty()
                                  ? QStringLiteral(" ")
                                  // In brackets, so an "or" of the filter keeps to itself
                                  // when the value list's own filter is added.
                                  : QStringLiteral("where (") + filter + QStringLiteral(") ");
    return {QStringLiteral("select ") + quoted.join(QLatin1Char(',')) + QStringLiteral(" from ") +
                SqlText::quoteQualifiedName(table, dialect),
            condition, orderLine(1)};
}

QString orderLine(int column)
{
    return QStringLiteral("order by ") + QString::number(column);
}

QString firstColumn(const QString &selectLine)
{
    QString text = selectLine.trimmed();
    // A line that is no select gives a null string, so a caller can tell it from a column.
    if (!text.startsWith(QLatin1String("select"), Qt::CaseInsensitive))
        return {};
    text = text.mid(6);
    const QString rest = text.trimmed();
    // The character after the word decides: "distinct(name)" loses its first eight characters and
    // leaves "(name)", while a column called "distinctive" stays whole because a letter follows.
    if (rest.startsWith(QLatin1String("distinct"), Qt::CaseInsensitive) &&
        (rest.size() == 8 || !rest.at(8).isLetterOrNumber()))
        text = rest.mid(8);
    // Up to the first comma or "from" that stands outside every bracket and quote.
    int depth = 0;
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            // A doubled quote inside a literal closes it and opens it again at the next character,
            // so 'it''s, ok' still hides its comma.
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && c == QLatin1Char(',')) {
            return text.left(i).trimmed();
        } else if (depth == 0 && c.isSpace() &&
                   text.mid(i + 1, 4).compare(QLatin1String("from"), Qt::CaseInsensitive) == 0 &&
                   (i + 5 >= text.size() || !text.at(i + 5).isLetterOrNumber())) {
            return text.left(i).trimmed();
        }
    }
    return text.trimmed();
}

QString filterLine(const QString &savedCondition, const QString &firstColumn, SqlDialect dialect)
{
    QString value = firstColumn;
    if (dialect == SqlDialect::PostgreSQL || dialect == SqlDialect::SQLite)
        value = QStringLiteral("CAST(") + firstColumn + QStringLiteral(" AS TEXT)");
    // The saved condition is the user's (a detail's filter): on PostgreSQL the
    // program's placeholder is numbered, so a "?" of the user's stays an operator.
    const QString comparison =
        value + (dialect == SqlDialect::PostgreSQL ? QStringLiteral(" like $1")
                                                   : QStringLiteral(" like ?"));
    if (savedCondition.trimmed().isEmpty())
        return QStringLiteral("where ") + comparison;
    // The saved condition already carries its "where": "where (x = 1) " becomes "where (x = 1)
    // and name like ?", and the brackets set by detailQuery keep the two parts apart.
    return savedCondition + QStringLiteral(" and ") + comparison;
}

QString statement(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

} // namespace ValueList
