#pragma once

#include <QColor>
#include <QSet>
#include <QTableView>

#include <functional>

class DbRowModel;
class GridWindowModel;
class QAbstractItemModel;
class QAction;
class QMenu;
class QScrollBar;

// The grid of a database window: shows the result of the window's query or
// its table. Rows are read from the result as the view scrolls towards them.
// A table whose rows can be told apart is edited in place: the row being
// edited is written when the cursor leaves it, after the user agrees unless
// changes are committed without asking.
//
// The view itself is given a window of the result's rows (model()); a row
// of the view is row window()->toSource(row) of result(). While the result
// is larger than the window, a scroll bar of the grid's own stands over the
// view's and spans all the rows.
class DbGrid : public QTableView
{
    Q_OBJECT

public:
    // How the columns are marked (SetupGridColumns).
    struct Marks
    {
        // Columns of the table's current index, and their colour.
        QSet<int> indexColumns;
        QColor indexColor;
        // Columns that must have a value: bold.
        QSet<int> requiredColumns;
    };

    explicit DbGrid(QWidget *parent = nullptr);

    // The result shown (nullptr: nothing); also after the model took a new
    // result, to fit the columns to it.
    void showResult(QAbstractItemModel *model);
    QAbstractItemModel *result() const { return m_result; }
    GridWindowModel *window() const { return m_window; }
    // The table shown, when the result is one that can be edited.
    DbRowModel *rowModel() const;

    // Whether a change is written without the question "Menti a rekord
    // módosításait?".
    void setAutoCommit(bool on) { m_autoCommit = on; }
    bool autoCommit() const { return m_autoCommit; }
    // Ends the edit of the current record: asks (unless auto commit), then
    // writes it or drops it. False when writing failed (the edit stays, the
    // error has been shown).
    bool finishEdit();

    // The column whose title was clicked last (FTitleColumn); -1 when none.
    int titleColumn() const { return m_titleColumn; }
    void setTitleColumn(int column);
    // Marks the columns: the clicked one light green, the index columns in the
    // index colour, required ones bold; no column wider than half the grid.
    void setupColumns(const Marks &marks);
    Marks marks() const { return m_marks; }
    // Titles over columns instead of the result's own, until the grid shows
    // another result; the columns widen to show them.
    void setColumnTitles(const QHash<int, QString> &titles);
    QString columnTitle(int column) const;
    // The colour of the titles and row numbers (the transaction colour while
    // a transaction is open); invalid: the style's own.
    void setFixedColor(const QColor &color);
    QColor fixedColor() const { return m_fixedColor; }
    // The background a cell of column gets.
    QColor columnColor(int column) const;
    bool isColumnBold(int column) const { return m_marks.requiredColumns.contains(column); }
    // How the column's values stand in their cells (numbers at the right).
    Qt::Alignment columnAlignment(int column) const;

    // The result's row of the current record; -1 when there is none.
    int currentSourceRow() const;
    // Makes a row of the result the current record (the window moves to it);
    // the record being edited is written first.
    void goToSourceRow(int row, int column);
    // The current cell of these columns carries a button ("...", also
    // Ctrl+Enter) that asks for its value.
    void setButtonColumns(const QSet<int> &columns);
    bool hasCellButton(int column) const { return m_buttonColumns.contains(column); }

    // Tells an error of writing or reading the rows; returns true when it
    // told it itself (a lost connection, with the offer to connect again).
    // Without it, or when it returns false, the grid shows the error.
    std::function<bool(const QString &error)> errorHandler;

    QMenu *pmdbg = nullptr;
    QAction *mnOrderBy = nullptr;
    QAction *mnHideColumn = nullptr;

Q_SIGNALS:
    // "Sorbarendezés" was chosen for the clicked column.
    void orderByRequested(int column);
    // A column title was clicked; the column is titleColumn() now.
    void titleClicked(int column);
    // The current cell moved (row of the result, column; -1 when none).
    void currentCellChanged(int sourceRow, int column);
    // The current cell's button was pressed.
    void editButtonClicked();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Reading further rows of the result failed: told once for the result.
    void readFailed(const QString &error);
    void tellError(const QString &error);
    void syncRowBar();
    void viewScrolled();
    void rowBarMoved(int row);
    void placeRowBar();
    void countArrived();
    void dbgTitleClick(int column);
    void doHideColumn();
    int contentWidth(int column);
    // Widens the columns whose shown values do not fit (the rows further
    // down may hold longer ones than the first), unless the user sized them.
    void growColumns();
    void scheduleGrow();
    void fitColumns();
    void narrowColumns();

    QAbstractItemModel *m_result = nullptr;
    GridWindowModel *m_window = nullptr;
    // Spans all the rows while the view holds a window of them.
    QScrollBar *m_rowBar = nullptr;
    bool m_syncing = false;
    // Ctrl+End came before the table's rows were counted: the cursor goes
    // to the last row when the count arrives.
    bool m_endPending = false;
    bool m_growPending = false;
    bool m_sizing = false;
    QSet<int> m_userSized;
    // Column widths (-1: hidden) while the rows are being read again.
    QList<int> m_layoutBeforeReset;
    bool m_autoCommit = false;
    bool m_finishing = false;
    bool m_readFailureTold = false;
    int m_titleColumn = -1;
    Marks m_marks;
    QColor m_fixedColor;
    QSet<int> m_buttonColumns;
};
