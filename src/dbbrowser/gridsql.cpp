#include "gridsql.h"

#include <QRegularExpression>

namespace {

// The query with every literal, quoted name and comment blanked and the text
// inside parentheses replaced by blanks, so that what is left is the
// statement's own top level.
QString topLevel(const QString &query)
{
    QString out(query.size(), QLatin1Char(' '));
    int depth = 0;
    for (qsizetype i = 0; i < query.size(); ++i) {
        const QChar c = query.at(i);
        const QChar next = i + 1 < query.size() ? query.at(i + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // Doubled quotes inside stay inside.
            qsizetype j = i + 1;
            while (j < query.size()) {
                if (query.at(j) == c) {
                    if (j + 1 < query.size() && query.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j;
            continue;
        }
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < query.size() && query.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = query.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? query.size() : end + 1;
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++depth;
            continue;
        }
        if (c == QLatin1Char(')')) {
            depth = qMax(0, depth - 1);
            continue;
        }
        if (depth == 0)
            out[i] = c;
    }
    return out;
}

QString withoutEnd(QString query)
{
    query = query.trimmed();
    while (query.endsWith(QLatin1Char(';')))
        query = query.chopped(1).trimmed();
    return query;
}

} // namespace

QString GridSql::orderedQuery(const QString &query, int column)
{
    // A line break before the closing parenthesis ends a trailing "--" comment.
    return QStringLiteral("select * from (%1\n) q order by %2").arg(withoutEnd(query)).arg(column);
}

bool GridSql::hasMultiColumnOrder(const QString &query)
{
    static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString level = topLevel(withoutEnd(query));
    qsizetype last = -1;
    for (auto it = orderBy.globalMatch(level); it.hasNext();)
        last = it.next().capturedEnd();
    if (last < 0)
        return false;
    // LIMIT and OFFSET follow the order's columns.
    static const QRegularExpression after(QStringLiteral("\\b(limit|offset|fetch|for)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString clause = level.mid(last);
    const QRegularExpressionMatch end = after.match(clause);
    if (end.hasMatch())
        clause.truncate(end.capturedStart());
    return clause.contains(QLatin1Char(','));
}

QString GridSql::selectStatement(const QString &table, const QStringList &columns, bool oneRow,
                                 SqlDialect dialect)
{
    const QString from = SqlText::quoteQualifiedName(table, dialect);
    if (columns.isEmpty())
        return QStringLiteral("SELECT * FROM ") + from;
    QStringList names;
    for (const QString &column : columns)
        names << SqlText::quoteIdentifier(column, dialect);
    if (oneRow)
        return QStringLiteral("SELECT ") + names.join(QStringLiteral(" , ")) +
               QStringLiteral(" FROM ") + from;
    QStringList lines{QStringLiteral("SELECT")};
    for (qsizetype i = 0; i < names.size(); ++i)
        lines << QStringLiteral("  ") + names.at(i) +
                     (i + 1 < names.size() ? QStringLiteral(" ,") : QString());
    lines << QStringLiteral("FROM") << QStringLiteral("  ") + from;
    return lines.join(QLatin1Char('\n'));
}
