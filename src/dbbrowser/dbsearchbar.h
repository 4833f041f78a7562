#pragma once

#include "gridsearch.h"

#include <QPointer>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <optional>

class DbDatabase;
class DbGrid;
class QAbstractItemModel;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QToolButton;

// The search of a database grid: the text searched for in the selected
// column (edSearch, Enter), how it matches (cbCase, cbPos), a filter that
// keeps only the matching records (btnSearchFilter), and the seven record
// bookmarks of the grid (Ctrl+Shift+3..9 stores, Ctrl+3..9 goes back).
// A table is filtered by the server, with the text bound; a query's result,
// read whole, by hiding the rows that do not match.
class DbSearchBar : public QWidget
{
    Q_OBJECT

public:
    explicit DbSearchBar(QWidget *parent = nullptr);

    // The grid searched; its keys are watched for the bookmarks.
    void setGrid(DbGrid *grid);
    DbGrid *grid() const { return m_grid; }

    // The dataset closed or another opened: the search filter is off and the
    // bookmarks are empty.
    void reset();

    // Enter in edSearch: the next match in the selected column, from the
    // current record; the status line tells how long it took. Without a
    // match the record stays, with message 79. True when found.
    bool edSearchKeyPress();
    // The filter button: on, the selected column becomes the searched field
    // and only records that match edSearch's text stay.
    void btnSearchFilterClick();
    bool isFilterOn() const;
    QString searchField() const { return FSearchField; }

    // Ctrl+Shift+digit / Ctrl+digit; true when the key was one of them.
    bool dbgKeyUp(QKeyEvent *event);
    // The digit 3..9 a bookmark key names, whatever the keyboard's layout
    // makes of it with Shift held; 0 otherwise.
    static int bookmarkDigit(const QKeyEvent *event);

    // The statement a query result came from, to search it on the server:
    // its database, its one plain query and values; false when the result
    // cannot be read again (a script's, a query the user ran that writes).
    std::function<bool(DbDatabase **db, QString *sql, QVariantList *params)> queryOfResult;

    QLineEdit *edSearch = nullptr;
    QComboBox *cbCase = nullptr;
    QComboBox *cbPos = nullptr;
    QToolButton *btnSearchFilter = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Outcome { Found, NotFound, Stopped, Failed };
    // The next match found by the server: the rows never come to the
    // program. Failed when the server cannot search these rows.
    Outcome findOnServer(QAbstractItemModel *model, int column, qint64 current, qint64 *found);
    // Whether the server's lower() folds text as the program does.
    static bool serverFoldsLikeUs(DbDatabase *db, const QString &text);
    // The next match among the rows read one by one, in blocks, with progress.
    Outcome findInRows(QAbstractItemModel *model, int column, qint64 current, qint64 *found);
    // Every row of the grid's result known (counted or read to the end);
    // the number, or -1 when reading failed.
    qint64 allRows(QAbstractItemModel *model);
    QString valueText(QAbstractItemModel *model, qint64 row, int column) const;
    void goToRow(QAbstractItemModel *model, qint64 row, int column);
    // Whether the query filter hides the result's row.
    bool isRowFiltered(qint64 row) const;
    QVariantList rowIdentity(QAbstractItemModel *model, qint64 row) const;
    bool applyFilter();
    void dropFilter();
    void hideRows(bool filterOn);

    QPointer<DbGrid> m_grid;
    QString FSearchField;
    int m_searchColumn = -1;
    GridSearch::Bookmarks m_bookmarks;
    // The row each bookmark was stored at, tried first when going back.
    QHash<int, qint64> m_bookmarkRows;
    bool m_searching = false;
};
