#pragma once

#include "conditions.h"
#include "querybuilderpage.h"

#include <QStringList>

class SqlPageTree;
class SqlRunController;
class TmdiDAVidar;
struct DAVidarForm;

// The database window's commands on the schema: what the catalogue says of
// a table, a column or a procedure (also for the query builder), and the
// changes of a column or a table, each in one transaction on the window's
// connection, so that a failure leaves the table as it was.
class SchemaCommands
{
public:
    SchemaCommands(TmdiDAVidar *window, DAVidarForm &form, SqlPageTree &pages,
                   SqlRunController &run);

    // s6: a column's name, type or length changed.
    void changeColumn();
    // s7: a column dropped (asked first).
    void dropColumn();
    // s8: a table dropped (asked first).
    void dropTable();
    // The table information dialog for the chosen table.
    void showTableInfo();
    // Whether "table.column" names a column, and its type.
    bool columnType(const QString &text, ColumnTypeInfo *info);
    // s13: the chosen procedure's parameters (the procedure is not run).
    void describeProcedure();
    // What the query builder asks of the database.
    TQueryBuilderPage::Host builderHost();

private:
    // Runs statements on a temporary page, in one transaction; false when
    // one failed (reported like a failed run).
    bool runStatements(const QString &caption, const QStringList &statements);

    TmdiDAVidar *m_window;
    DAVidarForm &m_form;
    SqlPageTree &m_pages;
    SqlRunController &m_run;
};
