/*
 * Finds the next matching record, either by walking rows through callbacks or by building one SQL
 * statement that gives the server's row numbers. For the server, filterCondition() supplies the
 * test, serverFind() wraps it around numbered rows, and serverFindResult() turns the three numbers
 * back into a row counted from 0. Both ways share one rule: from a matching row the search goes on
 * and wraps round, otherwise it starts at the first row. The bookmarks are independent of this and
 * keep record identities by digit.
 */
#include "gridsearch.h"

#include "platform/sqltext.h"

namespace GridSearch {

bool matches(const QString &value, const QString &text, int caseMode, int position)
{
    if ((caseMode != IgnoreCase && caseMode != MatchCase) ||
        (position != AtStart && position != Anywhere))
        return false;
    const Qt::CaseSensitivity cs = caseMode == IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return position == AtStart ? value.startsWith(text, cs) : value.contains(text, cs);
}

std::optional<qint64> findNext(qint64 rows, qint64 current,
                               const std::function<bool(qint64)> &matchesAt,
                               const std::function<bool()> &stop)
{
    return findNextIn(
        current, [rows](qint64 row) { return row < rows; }, matchesAt, stop);
}

std::optional<qint64> findNextIn(qint64 current, const std::function<bool(qint64)> &hasRow,
                                 const std::function<bool(qint64)> &matchesAt,
                                 const std::function<bool()> &stop)
{
    const bool fromMatch = current >= 0 && hasRow(current) && matchesAt(current);
    // Started at a match: on from the next row, then once round from the
    // first, ending at that match at the latest; else from the first row to
    // the end.
    for (qint64 row = fromMatch ? current + 1 : 0; hasRow(row); ++row) {
        if (stop && stop())
            return std::nullopt;
        if (matchesAt(row))
            return row;
    }
    // Rows below current need no hasRow() check, as current itself exists. With 5 rows and a match
    // at row 3, the order is 4, 0, 1, 2.
    for (qint64 row = 0; fromMatch && row < current; ++row) {
        if (stop && stop())
            return std::nullopt;
        if (matchesAt(row))
            return row;
    }
    // No other row matched, so the starting row is the answer again.
    if (fromMatch)
        return current;
    return std::nullopt;
}

ServerFind serverFind(const QString &rows, const QVariantList &rowsParams, const QString &column,
                      const QString &text, int caseMode, int position, bool postgres,
                      qint64 current)
{
    ServerFind find;
    QVariantList conditionParams;
    QString condition =
        filterCondition(column, text, caseMode, position, postgres, &conditionParams);
    QString numbered = rows;
    // One pass over the rows gives all three.
    QString tail = QStringLiteral(
        "SELECT min(CASE WHEN quib_n > ? THEN quib_n END), "
        "min(CASE WHEN quib_n > ? THEN quib_n END), min(quib_n) FROM quib_s WHERE quib_m = 1");
    if (postgres) {
        // The program's placeholders numbered after the rows' own, so that
        // a "?" of the user's in them stays an operator.
        int next = SqlText::numberedPlaceholderCount(rows) + 1;
        // Rows that carry values but no numbered places yet are numbered here, and next moves on
        // with them. Without values a "?" in the rows is left as it stands.
        if (next == 1 && !rowsParams.isEmpty())
            numbered = SqlText::numberPlaceholders(rows, SqlDialect::PostgreSQL, &next);
        // Condition before tail, as in the finished text. If the rows use two values and the
        // search is at the start of the text, the condition takes places 3 and 4 and the tail 5
        // and 6.
        condition = SqlText::numberPlaceholders(condition, SqlDialect::PostgreSQL, &next);
        tail = SqlText::numberPlaceholders(tail, SqlDialect::PostgreSQL, &next);
    }
    // The values go in the order their places come in the text.
    find.sql = QStringLiteral("WITH quib_r AS (\n") + numbered +
               QStringLiteral("\n), quib_s AS (SELECT quib_n, CASE WHEN ") + condition +
               QStringLiteral(" THEN 1 ELSE 0 END AS quib_m FROM quib_r) ") + tail;
    find.params = rowsParams;
    // Row current has the number current + 1 on the server. For current 4, "quib_n > 4" includes
    // that row, numbered 5, and "quib_n > 5" begins after it.
    find.params << conditionParams << QVariant(current) << QVariant(current + 1);
    return find;
}

QString queryColumn(int column)
{
    return QStringLiteral("quib_c%1").arg(column + 1);
}

QString numberedQueryRows(const QString &query, int columns)
{
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << queryColumn(c);
    // The column list renames the query's columns by position, so equal or missing names in the
    // query cannot clash. The line break after the query ends a trailing "--" comment.
    return QStringLiteral("WITH quib_q(") + names.join(QStringLiteral(", ")) +
           QStringLiteral(") AS (\n") + query +
           QStringLiteral("\n) SELECT row_number() OVER () AS quib_n, quib_q.* FROM quib_q");
}

std::optional<qint64> serverFindResult(qint64 current, qint64 atOrAfter, qint64 after, qint64 first)
{
    // The server numbers from 1.
    const bool fromMatch = current >= 0 && atOrAfter == current + 1;
    // With current 4 and the numbers 5, 9 and 2 the answer is row 8. Without a later match it
    // wraps to the first one, row 1, which can at the latest be the current row itself.
    if (fromMatch && after >= 1)
        return after - 1;
    if (first >= 1)
        return first - 1;
    return std::nullopt;
}

QString elapsedText(qint64 milliseconds)
{
    // Negative times count as zero and part seconds are dropped: 3725900 gives 01:02:05. Hours are
    // not wrapped at 24.
    const qint64 seconds = qMax<qint64>(0, milliseconds) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString filterCondition(const QString &column, const QString &text, int caseMode, int position,
                        bool postgres, QVariantList *params)
{
    params->clear();
    // The same choices that matches() refuses give a condition that is never true and binds
    // nothing, so places and values still agree in number.
    if ((caseMode != IgnoreCase && caseMode != MatchCase) ||
        (position != AtStart && position != Anywhere))
        return QStringLiteral("1 = 0");
    QString value = QStringLiteral("CAST(") + column + QStringLiteral(" AS TEXT)");
    QString wanted = QStringLiteral("CAST(? AS TEXT)");
    if (caseMode == IgnoreCase) {
        value = QStringLiteral("lower(") + value + QLatin1Char(')');
        wanted = QStringLiteral("lower(") + wanted + QLatin1Char(')');
    }
    if (position == AtStart) {
        // The beginning compared as text, so no character of it is a wildcard.
        params->append(text);
        // The wanted text stands twice in the condition, once for its length and once for the
        // comparison, so it is bound twice.
        params->append(text);
        return QStringLiteral("substr(") + value + QStringLiteral(", 1, length(") + wanted +
               QStringLiteral(")) = ") + wanted;
    }
    params->append(text);
    return (postgres ? QStringLiteral("strpos(") : QStringLiteral("instr(")) + value +
           QStringLiteral(", ") + wanted + QStringLiteral(") > 0");
}

bool Bookmarks::store(int digit, const QVariantList &identity)
{
    if (digit < First || digit > Last || identity.isEmpty())
        return false;
    // Digit 3 is slot 0 and digit 9 slot 6; the range check above keeps the index inside the
    // array.
    m_slots[size_t(digit - First)] = identity;
    return true;
}

std::optional<QVariantList> Bookmarks::recall(int digit) const
{
    if (digit < First || digit > Last)
        return std::nullopt;
    return m_slots[size_t(digit - First)];
}

void Bookmarks::clear()
{
    m_slots.fill(std::nullopt);
}

} // namespace GridSearch
