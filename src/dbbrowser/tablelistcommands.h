#pragma once

#include <QObject>
#include <QString>

class SqlPageTree;
class SqlRunController;
class TmdiDAVidar;
struct DAVidarForm;

// The table and column lists of a database window and what they offer: the
// list filled (through its filter), a table chosen (its columns listed), the
// table shown or opened, a column's values, and the names put into the SQL
// editor. The right-button variants put the statement into the editor and
// run it as the current page.
class TableListCommands : public QObject
{
    Q_OBJECT

public:
    TableListCommands(TmdiDAVidar *window, DAVidarForm &form, SqlPageTree &pages,
                      SqlRunController &run);

    QString filter() const { return m_filter; }
    // RefreshTableNames: the list read again; the chosen table stays chosen.
    void refresh(bool SystemTables);
    // cbtablesContextPopup: a right click on the list reads it again, with
    // system tables as systabl says.
    void reload();
    // s21, btnSave, btnCancel: the filter page and its answers.
    void startFilter();
    void applyFilter();
    void cancelFilter();
    // cbtablesChange: a table chosen in the list.
    void tableChosen();
    // A table the arrow keys (or the wheel) moved to in the closed list is
    // chosen when the user stays on it: Enter, leaving the list, or a table
    // command. Until then the caption and the column list stay.
    void choosePending();
    // s3, s4, s5 and their right-button variants.
    void showTable();
    void openTable();
    void showColumnValues();
    void showTableFromEditor();
    void openTableFromEditor();
    void showColumnValuesFromEditor();
    // si1, si2: the chosen names into the editor.
    void insertTableName();
    void insertColumnName();

Q_SIGNALS:
    // The caption names the chosen table.
    void tableChosenAs(const QString &table);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void listActivated();

    TmdiDAVidar *m_window;
    DAVidarForm &m_form;
    SqlPageTree &m_pages;
    SqlRunController &m_run;
    QString m_filter;
    // The list is being moved through by key or wheel, and a table it
    // stopped on waits to be chosen.
    bool m_browsing = false;
    bool m_pending = false;
};
