/*
 * Builds the grid's SELECT statements and recognises queries simple enough to be treated as a
 * table, working on text without a full SQL parser. Its main tool is topLevel(), which blanks
 * whatever is not at the statement's own level but keeps the length. Clauses are therefore
 * searched in the blanked copy, while names and conditions are cut from the original at the same
 * positions. Both copies must come from the same withoutEnd() result, or the positions no longer
 * fit.
 */
#include "gridsql.h"

#include <QRegularExpression>

namespace {

// The query with every literal, quoted name and comment blanked and the text
// inside parentheses replaced by blanks, so that what is left is the
// statement's own top level.
QString topLevel(const QString &query)
{
    // Starting with blanks of the same length means that skipped characters need no writing and
    // every kept one stays at its own position.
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
            // Here i is on the closing quote and the loop's own step moves past it. An unclosed
            // quote leaves i at the end, so the rest stays blank.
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
            // Stops on the closing "/", which the loop then steps over; a comment that is never
            // closed blanks the rest.
            i = end < 0 ? query.size() : end + 1;
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++depth;
            continue;
        }
        if (c == QLatin1Char(')')) {
            // A surplus ")" must not make the depth negative, or the text after it would no longer
            // count as top level.
            depth = qMax(0, depth - 1);
            continue;
        }
        if (depth == 0)
            out[i] = c;
    }
    return out;
}

// Strips closing semicolons and the blanks around them, however many there are. Left inside the
// subquery of orderedQuery(), a semicolon would end the statement too early.
QString withoutEnd(QString query)
{
    query = query.trimmed();
    while (query.endsWith(QLatin1Char(';')))
        query = query.chopped(1).trimmed();
    return query;
}

// Reads one name, bare or in double quotes, at pos of text; moves pos past
// it. Empty when there is none.
QString readName(const QString &text, qsizetype &pos)
{
    if (pos >= text.size())
        return {};
    if (text.at(pos) == QLatin1Char('"')) {
        QString name;
        for (qsizetype i = pos + 1; i < text.size(); ++i) {
            if (text.at(i) == QLatin1Char('"')) {
                // A doubled quote stands for one quote in the name, so "a""b" reads as a"b.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    name += QLatin1Char('"');
                    ++i;
                    continue;
                }
                // An empty or unclosed quoted name is refused with pos unmoved.
                if (name.isEmpty())
                    return {};
                pos = i + 1;
                return name;
            }
            name += text.at(i);
        }
        return {};
    }
    const QChar first = text.at(pos);
    // A bare name cannot start with a digit, which is how tableQuery() comes to refuse "order by
    // 2".
    if (!first.isLetter() && first != QLatin1Char('_'))
        return {};
    qsizetype end = pos + 1;
    while (end < text.size() &&
           (text.at(end).isLetterOrNumber() || text.at(end) == QLatin1Char('_') ||
            text.at(end) == QLatin1Char('$')))
        ++end;
    const QString name = text.mid(pos, end - pos);
    pos = end;
    return name;
}

// A table name, "schema.table" parts each bare or quoted.
QString readTableName(const QString &text, qsizetype &pos)
{
    QString name = readName(text, pos);
    // At most one dot is taken. For a.b.c the position stays before ".c", which then fails the
    // clause pattern in tableQuery().
    if (!name.isEmpty() && pos < text.size() && text.at(pos) == QLatin1Char('.')) {
        ++pos;
        const QString table = readName(text, pos);
        if (table.isEmpty())
            return {};
        name += QLatin1Char('.') + table;
    }
    return name;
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
    // The last match is kept, as a statement's closing ORDER BY comes after any other at the top
    // level; those of subqueries and window definitions are blanked with their parentheses.
    for (auto it = orderBy.globalMatch(level); it.hasNext();)
        last = it.next().capturedEnd();
    if (last < 0)
        return false;
    // LIMIT and OFFSET follow the order's columns.
    static const QRegularExpression after(QStringLiteral("\\b(limit|offset|fetch|for)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString clause = level.mid(last);
    const QRegularExpressionMatch end = after.match(clause);
    // Cutting here keeps the comma of "limit 5, 10" from counting as a second column.
    if (end.hasMatch())
        clause.truncate(end.capturedStart());
    // Commas within parentheses are blank by now, so "order by coalesce(a, b)" counts as one
    // column.
    return clause.contains(QLatin1Char(','));
}

QString GridSql::selectStatement(const QString &table, const QStringList &columns, bool oneRow,
                                 SqlDialect dialect)
{
    const QString from = SqlText::quoteQualifiedName(table, dialect);
    if (columns.isEmpty())
        return QStringLiteral("SELECT * FROM ") + from;
    QStringList names;
    // Column names are quoted one by one as single identifiers, so a dot in one is not taken as a
    // separator, while the table name is quoted as a qualified name.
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

// Accepts a query step by step and returns false at the first thing it does not know, so an
// unfamiliar form is turned down instead of being half understood. The head and the clauses are
// matched in level, while the table, condition and order columns are read from text.
bool GridSql::tableQuery(const QString &query, TableQuery *out)
{
    const QString text = withoutEnd(query);
    // Literals, quoted names, comments and what stands in parentheses are
    // blanked here, at the same positions as in text.
    const QString level = topLevel(text);
    static const QRegularExpression head(QStringLiteral("^\\s*select\\s+\\*\\s+from\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch start = head.match(level);
    if (!start.hasMatch())
        return false;
    // The blanks of the level also stand for quoted names and parentheses.
    qsizetype pos = start.capturedEnd();
    // The blanks are skipped in text because a quoted table name is itself blank in level. A
    // comment at this place stops the skipping and is refused, since no name starts with "-".
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
    TableQuery result;
    result.table = readTableName(text, pos);
    if (result.table.isEmpty())
        return false;
    // After the table only WHERE and ORDER BY, with no other clause at the
    // top level.
    const QString rest = level.mid(pos);
    static const QRegularExpression clauses(
        QStringLiteral("^\\s*(?:\\bwhere\\b(?<where>.*?))?(?:\\border\\s+by\\b(?<order>.*))?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // The where part is matched as short as possible, so it ends at the first top-level ORDER BY.
    const QRegularExpressionMatch parts = clauses.match(rest);
    if (!parts.hasMatch())
        return false;
    if (parts.capturedStart(u"where") >= 0) {
        const QString where = parts.captured(u"where");
        static const QRegularExpression keywords(
            QStringLiteral("\\b(?:where|order|group|having|limit|offset|fetch|for|union|"
                           "intersect|except|window|join|into|returning)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        // Only top-level words count, so "a in (select b from c limit 1)" passes although it
        // contains "limit", while "a = 1 group by b" is refused.
        if (where.trimmed().isEmpty() || keywords.match(where).hasMatch())
            return false;
        // The groups are positions in rest, which begins at pos, so adding pos gives the place in
        // text, where literals and parentheses are still present.
        result.condition =
            text.mid(pos + parts.capturedStart(u"where"), parts.capturedLength(u"where")).trimmed();
    }
    if (parts.capturedStart(u"order") >= 0) {
        const qsizetype from = pos + parts.capturedStart(u"order");
        const QString order = text.mid(from);
        const QString orderLevel = level.mid(from);
        qsizetype at = 0;
        // One column per turn: "a, b desc" gives "a" and "b DESC". A trailing comma leads to
        // another turn that finds no name and refuses the query.
        for (;;) {
            while (at < order.size() && order.at(at).isSpace())
                ++at;
            const QString column = readName(order, at);
            if (column.isEmpty())
                return false;
            // The comma is sought in the blanked copy, so one inside a comment or parentheses does
            // not split the list.
            qsizetype end = orderLevel.indexOf(QLatin1Char(','), at);
            if (end < 0)
                end = order.size();
            // What is left between the name and the comma must be a direction or nothing. That
            // refuses "lower(a)", "t.a", "a nulls first" and a LIMIT after the last column.
            const QString direction = order.mid(at, end - at).trimmed().toLower();
            if (direction == QLatin1String("desc"))
                result.orderBy << column + QStringLiteral(" DESC");
            else if (direction.isEmpty() || direction == QLatin1String("asc"))
                result.orderBy << column;
            else
                return false;
            if (end >= order.size())
                break;
            at = end + 1;
        }
    }
    // The result is written only on success, so a refused query leaves *out as it was; a null out
    // just asks whether the query qualifies.
    if (out)
        *out = result;
    return true;
}
