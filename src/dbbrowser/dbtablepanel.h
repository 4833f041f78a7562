#pragma once

#include "platform/dbtypes.h"

#include <QList>
#include <QWidget>

#include <functional>

class DbGrid;
class DbRowModel;
class QComboBox;
class QLineEdit;
class QToolButton;

// The bar over the grid while a table is open for editing (tblPanel): the
// index combo, the record filter with its refresh button and the automatic
// refresh. It works on the table's rows and marks the grid's columns.
class DbTablePanel : public QWidget
{
    Q_OBJECT

public:
    DbTablePanel(DbGrid *grid, DbRowModel *rows, QWidget *parent = nullptr);

    // A table was opened (or closed): the filter is off and empty, no index
    // is chosen, the columns are marked afresh.
    void tableOpened();
    void tableClosed();

    // Index choice: fills the combo with the table's indexes when it is
    // empty (cbindDropDown); the chosen one orders the rows (cbindChange).
    void cbindDropDown();
    void cbindChange();
    // The filter text becomes the table's filter (SpeedButton9, Enter);
    // false when the server refused it (the refused-filter message, the old
    // filter stays).
    bool doRefreshFilter();
    // The message that tells a refused filter: 71 in the database window,
    // 125 in a detail window (a language file translates each by number).
    void setRefusedFilterMessage(int id) { m_refusedFilterMessage = id; }
    // Where the panel's steps are logged (the window's SQL log); none when unset.
    std::function<void(const QString &)> log;
    void btnAutoRefreshClick();
    // Orders the table by one column (the clicked one).
    bool orderByColumn(int column);
    // The column marks (SetupGridColumns) for the table's current order.
    void setupGridColumns();

    // The index chosen (empty: none), and the columns the rows are ordered by.
    QString indexName() const { return m_indexName; }
    QStringList indexFields() const { return m_indexFields; }

    QComboBox *cbind = nullptr;
    QLineEdit *tblFilter = nullptr;
    QToolButton *SpeedButton9 = nullptr;
    QToolButton *btnAutoRefresh = nullptr;

private:
    void rowsWritten();

    DbGrid *m_grid;
    DbRowModel *m_rows;
    QList<DbIndex> m_indexes;
    bool m_indexesRead = false;
    QString m_indexName;
    QStringList m_indexFields;
    QList<DbField> m_tableFields;
    int m_refusedFilterMessage = 71;
};
