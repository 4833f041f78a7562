/*
 * Keeps three check lists in step and turns their marks into a SELECT statement. Opening a table
 * fills the column list through the m_fieldNames callback; a column's mark then adds or removes
 * its "table.column" text in both FSelectedColumns and the order list, and the table's own mark
 * follows its columns. Those two collections must change together, since the first decides whether
 * an entry may be added. statement() reads just the checked order entries and tables.
 */
#include "querybuilder.h"

#include "querytext.h"

namespace {

QString entryOf(const QString &table, const QString &column)
{
    return table + QLatin1Char('.') + column;
}

} // namespace

QueryBuilder::QueryBuilder(QObject *parent) : QObject(parent)
{
    connect(&m_tables, &CheckListModel::checkToggled, this,
            [this](int row) { clbtablesClickCheck(row); });
    connect(&m_columns, &CheckListModel::checkToggled, this,
            [this](int row) { clbcolsClickCheck(row); });
}

void QueryBuilder::setTableNames(const QStringList &names)
{
    m_tables.setTexts(names);
    m_columns.clear();
    m_currentTable = -1;
    m_openedTable.clear();
}

// The old list goes first, so a bad row or an unreadable table leaves no columns of the previous
// one behind. m_currentTable moves only for a valid row; clbcolsClickCheck() uses it to find the
// table to mark.
void QueryBuilder::openColumns(int row)
{
    m_columns.clear();
    m_openedTable.clear();
    if (row < 0 || row >= m_tables.count())
        return;
    m_currentTable = row;
    m_openedTable = m_tables.text(row);
    const std::optional<QStringList> names =
        m_fieldNames ? m_fieldNames(m_openedTable) : std::nullopt;
    if (names)
        m_columns.setTexts(*names);
    Q_EMIT columnsRead(m_openedTable);
}

void QueryBuilder::clbtablesClick(int row)
{
    if (row < 0 || row >= m_tables.count())
        return;
    openColumns(row);
    const QStringList ordered = m_order.texts();
    for (int i = 0; i < m_columns.count(); ++i)
        m_columns.setChecked(i, ordered.contains(entryOf(m_openedTable, m_columns.text(i))));
}

void QueryBuilder::clbtablesClickCheck(int row)
{
    if (row < 0 || row >= m_tables.count())
        return;
    Q_EMIT currentTableChanged(row);
    const bool checked = m_tables.isChecked(row);
    openColumns(row);
    // Each column takes the same path as a click by the user. When no columns were read, the loop
    // does nothing and the table keeps the mark it was given.
    for (int i = 0; i < m_columns.count(); ++i) {
        m_columns.setChecked(i, checked);
        Q_EMIT currentColumnChanged(i);
        clbcolsClickCheck(i);
    }
}

void QueryBuilder::clbcolsClickCheck(int row)
{
    if (row < 0 || row >= m_columns.count() || m_openedTable.isEmpty())
        return;
    const QString entry = entryOf(m_openedTable, m_columns.text(row));
    if (m_columns.isChecked(row)) {
        // An entry that AddColumnToQuery() put in unchecked is not appended a second time.
        if (!FSelectedColumns.contains(entry)) {
            FSelectedColumns.append(entry);
            m_order.append(entry, true);
        }
    } else {
        removeFromOrder(entry);
    }
    // The table stays marked as long as one of its columns is.
    m_tables.setChecked(m_currentTable, m_columns.anyChecked());
}

void QueryBuilder::removeFromOrder(const QString &entry)
{
    FSelectedColumns.removeAll(entry);
    // Backwards, so that a removal does not shift entries still to be looked at.
    for (int i = m_order.count() - 1; i >= 0; --i)
        if (m_order.text(i) == entry)
            m_order.removeAt(i);
}

int QueryBuilder::SpeedButton1Click(int selected)
{
    // Row 0 and no selection (-1) come back unchanged; row 2 trades places with row 1 and 1 is
    // returned.
    if (selected < 1 || selected >= m_order.count())
        return selected;
    m_order.exchange(selected, selected - 1);
    return selected - 1;
}

int QueryBuilder::SpeedButton2Click(int selected)
{
    if (selected < 0 || selected >= m_order.count() - 1)
        return selected;
    m_order.exchange(selected, selected + 1);
    return selected + 1;
}

void QueryBuilder::AddColumnToQuery(const QString &Name)
{
    for (const QString &entry : std::as_const(FSelectedColumns))
        if (entry.compare(Name, Qt::CaseInsensitive) == 0)
            return;
    FSelectedColumns.append(Name);
    // Unchecked, so statement() leaves the column out of the select list, while the table ticked
    // below still gets into the from list.
    m_order.append(Name, false);
    const QString table = QueryText::tablePart(Name);
    const QString column = QueryText::columnPart(Name);
    for (int i = 0; i < m_tables.count(); ++i)
        if (m_tables.text(i).compare(table, Qt::CaseInsensitive) == 0)
            m_tables.setChecked(i, true);
    // Only the listed table's own column is ticked, not a namesake of another
    // table.
    if (m_openedTable.compare(table, Qt::CaseInsensitive) != 0)
        return;
    for (int i = 0; i < m_columns.count(); ++i)
        if (m_columns.text(i).compare(column, Qt::CaseInsensitive) == 0)
            m_columns.setChecked(i, true);
}

QString QueryBuilder::statement(const QStringList &groupExpressions, const QString &joiner) const
{
    QStringList columns;
    for (const QString &entry : m_order.checkedTexts())
        columns << QueryText::columnReference(entry, m_dialect);
    QStringList tables;
    for (const QString &table : m_tables.checkedTexts())
        tables << SqlText::quoteQualifiedName(table, m_dialect);
    QString conditions;
    for (const QString &expression : groupExpressions) {
        if (expression.trimmed().isEmpty())
            continue;
        if (!conditions.isEmpty())
            conditions += QLatin1Char(' ') + joiner + QLatin1Char(' ');
        // The brackets keep an "or" inside one group from mixing with the joiner: a=1 and b=2
        // joined by "and" become (a=1) and (b=2), with doubled spaces left for tidy().
        conditions += QStringLiteral(" (") + expression + QStringLiteral(") ");
    }
    QString sql = QStringLiteral("select ") + columns.join(QStringLiteral(", ")) +
                  QStringLiteral(" from ") + tables.join(QStringLiteral(", "));
    if (!conditions.isEmpty())
        sql += QStringLiteral(" where ") + conditions;
    return sql;
}

QStringList QueryBuilder::editorLines(const QStringList &groupExpressions,
                                      const QString &joiner) const
{
    return QueryText::editorLines(QueryText::tidy(statement(groupExpressions, joiner)));
}
