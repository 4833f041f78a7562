#include "gridsearch.h"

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
    if (rows <= 0)
        return std::nullopt;
    const bool fromMatch = current >= 0 && current < rows && matchesAt(current);
    qint64 row = fromMatch && current < rows - 1 ? current + 1 : 0;
    // Started at a match: once round, ending at that match at the latest;
    // else from the first row to the end.
    for (qint64 tested = 0; tested < rows; ++tested) {
        if (stop && stop())
            return std::nullopt;
        if (matchesAt(row))
            return row;
        ++row;
        if (row >= rows) {
            if (!fromMatch)
                break;
            row = 0;
        }
    }
    return std::nullopt;
}

QString elapsedText(qint64 milliseconds)
{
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
