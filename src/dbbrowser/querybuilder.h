#pragma once

#include "checklistmodel.h"

#include "platform/sqltext.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

// The column side of the visual query builder: the table list (`clbtables`),
// the column list of the table last opened in it (`clbcols`), the column
// order list (`clbsor`) and the set of "table.column" texts the builder has
// put into the order list (`FSelectedColumns`). The views show the three
// models; a mark the user toggles comes back through the models' signals.
class QueryBuilder : public QObject
{
    Q_OBJECT

public:
    // The column names of a table; nullopt when the table cannot be read.
    using FieldNames = std::function<std::optional<QStringList>(const QString &table)>;

    explicit QueryBuilder(QObject *parent = nullptr);

    CheckListModel *tables() { return &m_tables; }
    CheckListModel *columns() { return &m_columns; }
    CheckListModel *order() { return &m_order; }
    const QStringList &selectedColumns() const { return FSelectedColumns; }

    void setFieldNames(FieldNames source) { m_fieldNames = std::move(source); }
    void setDialect(SqlDialect dialect) { m_dialect = dialect; }

    // The table list of a freshly connected database; the order list keeps
    // what it holds.
    void setTableNames(const QStringList &names);
    // The selected table and the table whose columns the column list shows
    // (-1 and empty when none).
    int currentTable() const { return m_currentTable; }
    QString openedTable() const { return m_openedTable; }

    // A table was selected: its columns are listed, each checked when its
    // "table.column" is in the order list.
    void clbtablesClick(int row);
    // The user toggled a table's mark: all its columns follow it.
    void clbtablesClickCheck(int row);
    // The user toggled a column's mark: the column joins or leaves the order list.
    void clbcolsClickCheck(int row);
    // Move an order list entry one place up or down; the new selected row.
    int SpeedButton1Click(int selected);
    int SpeedButton2Click(int selected);

    // Puts a "table.column" into the query's bookkeeping (the order list,
    // unchecked) unless it is there already (compared without regard to
    // case), and ticks its table, and its column when its table is listed.
    void AddColumnToQuery(const QString &Name);

    // The SELECT statement: the checked order entries, the checked tables and,
    // when there are any, the group expressions joined by joiner ("and",
    // "or"), before tidying. Empty group expressions are left out.
    QString statement(const QStringList &groupExpressions, const QString &joiner) const;
    // The statement tidied and cut into the editor's lines.
    QStringList editorLines(const QStringList &groupExpressions, const QString &joiner) const;

Q_SIGNALS:
    // The builder selected a table or column row itself.
    void currentTableChanged(int row);
    void currentColumnChanged(int row);
    // A table's columns were read ("Tábla (%s) oszlopainak lekérdezése").
    void columnsRead(const QString &table);

private:
    void openColumns(int row);
    void removeFromOrder(const QString &entry);

    CheckListModel m_tables;
    CheckListModel m_columns;
    CheckListModel m_order;
    QStringList FSelectedColumns;
    int m_currentTable = -1;
    QString m_openedTable;
    FieldNames m_fieldNames;
    SqlDialect m_dialect = SqlDialect::Generic;
};
