/*
 * Finds, filters and bookmarks the rows of the grid given to setGrid, with the keys of both the
 * search box and the grid arriving through eventFilter. Enter runs edSearchKeyPress, which renews
 * a filter that is on, asks findOnServer and turns to findInRows when that answers Failed; the row
 * found goes to goToRow. A DbRowModel is filtered by a condition bound on the model, another
 * result by hiding grid rows. The filter button sets m_searchColumn and FSearchField, which later
 * searches and filters read. Waiting runs nested event loops in which the bar, grid or model can
 * be destroyed, hence the QPointer guards tested afterwards.
 */
#include "dbsearchbar.h"

#include "dbgrid.h"
#include "gridwindowmodel.h"

#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "platform/dbcursor.h"
#include "platform/dbdatabase.h"
#include "platform/dbrowmodel.h"
#include "platform/lazyquerymodel.h"
#include "platform/sqltext.h"
#include "platform/sqlworker.h"
#include "shared/messagedialog.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTimer>
#include <QToolButton>

namespace {

// Does nothing while there is no main window to hold a status line.
void showSearchStatus(const QString &text)
{
    if (QuibMain)
        QuibMain->setStatusText(text);
}

} // namespace

// The event filter on edSearch is what makes Enter search; no signal of the line edit is connected
// for it.
DbSearchBar::DbSearchBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlSearch"));
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setToolTip(QStringLiteral("Keresés a kiválasztott oszlopban (Enter)"));
    edSearch->installEventFilter(this);
    auto *label = new QLabel(QStringLiteral("Keresés:"), this);
    label->setObjectName(QStringLiteral("lblSearch"));
    label->setBuddy(edSearch);
    cbCase = new QComboBox(this);
    cbCase->setObjectName(QStringLiteral("cbCase"));
    // The index of the chosen item is handed to GridSearch as the case mode, so the order of the
    // items carries meaning.
    cbCase->addItems(
        {QStringLiteral("Kisb./nagyb. egyforma"), QStringLiteral("Kisb./nagyb. különböző")});
    cbCase->setCurrentIndex(0);
    cbPos = new QComboBox(this);
    cbPos->setObjectName(QStringLiteral("cbPos"));
    // As with cbCase, the item's index is the match position given to GridSearch; reordering the
    // items changes how text is matched.
    cbPos->addItems({QStringLiteral("Az elején"), QStringLiteral("Bárhol a szövegben")});
    cbPos->setCurrentIndex(0);
    btnSearchFilter = new QToolButton(this);
    btnSearchFilter->setObjectName(QStringLiteral("btnSearchFilter"));
    btnSearchFilter->setIcon(fullimage(ImgFind));
    btnSearchFilter->setCheckable(true);
    btnSearchFilter->setAutoRaise(true);
    // A click leaves the keyboard focus where it was, in the grid or the search box.
    btnSearchFilter->setFocusPolicy(Qt::NoFocus);
    btnSearchFilter->setToolTip(QStringLiteral("Filterezés a keresés eredményére"));
    // Connected to clicked, not toggled: setChecked from code, as in reset() or after a failed
    // filter, does not run the handler again.
    connect(btnSearchFilter, &QToolButton::clicked, this, &DbSearchBar::btnSearchFilterClick);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(3);
    row->addWidget(label);
    row->addWidget(edSearch, 1);
    row->addWidget(cbCase);
    row->addWidget(cbPos);
    row->addWidget(btnSearchFilter);
}

// The old grid's filter is removed first, so that its keys no longer reach this bar's bookmarks. A
// null grid detaches the bar, and the search, filter and bookmark handlers then return early.
void DbSearchBar::setGrid(DbGrid *grid)
{
    if (m_grid)
        m_grid->removeEventFilter(this);
    m_grid = grid;
    if (m_grid)
        m_grid->installEventFilter(this);
}

// Forgets the bar's own state only. Conditions bound on a model and rows hidden in the grid are
// lifted by dropFilter, which this does not call.
void DbSearchBar::reset()
{
    btnSearchFilter->setChecked(false);
    FSearchField.clear();
    m_searchColumn = -1;
    m_bookmarks.clear();
    m_bookmarkRows.clear();
}

bool DbSearchBar::isFilterOn() const
{
    return btnSearchFilter->isChecked();
}

// A table waits for its background count and its rows are not read; another model is fetched to
// its end, which can take long for a big result.
qint64 DbSearchBar::allRows(QAbstractItemModel *model)
{
    if (auto *rows = qobject_cast<DbRowModel *>(model)) {
        if (!rows->isCountKnown()) {
            // The count runs in the background; the search waits for it.
            QEventLoop wait;
            // The model may be destroyed while the loop runs, so it is looked at again only
            // through this guard.
            QPointer<DbRowModel> guard(rows);
            connect(rows, &DbRowModel::rowCountKnown, &wait, &QEventLoop::quit);
            connect(rows, &DbRowModel::fetchFailed, &wait, &QEventLoop::quit);
            connect(rows, &QObject::destroyed, &wait, &QEventLoop::quit);
            // Tested again once the signals are connected: if the count is already there, no
            // signal may follow and the loop would not end. Keys and clicks are held back during
            // the wait, so the user cannot start another action in the middle of it.
            if (!rows->isCountKnown())
                wait.exec(QEventLoop::ExcludeUserInputEvents);
            // The loop also ends on a failed fetch or a destroyed model, and then there is no
            // count to give.
            if (!guard || !rows->isCountKnown())
                return -1;
        }
        return rows->totalRows();
    }
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    return model->rowCount();
}

// A table's value is asked for by its 64-bit row number, without a model index; other models give
// their display text, with the row narrowed to int.
QString DbSearchBar::valueText(QAbstractItemModel *model, qint64 row, int column) const
{
    if (auto *rows = qobject_cast<DbRowModel *>(model))
        return rows->value(row, column).toString();
    return model->index(int(row), column).data(Qt::DisplayRole).toString();
}

// The grid can go only to rows the model has loaded, so blocks are fetched until the row is among
// them. For row 250 with 100 rows loaded and blocks of 100, two fetches bring the count to 300. It
// stops early when the model has no more.
void DbSearchBar::goToRow(QAbstractItemModel *model, qint64 row, int column)
{
    while (model->rowCount() <= row && model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    m_grid->goToSourceRow(int(row), column);
}

bool DbSearchBar::isRowFiltered(qint64 row) const
{
    // A row the window model does not show maps to a negative number and does not count as
    // filtered.
    const int shown = m_grid->window()->fromSource(int(row));
    return shown >= 0 && m_grid->isRowHidden(shown);
}

// Runs filter, server search and row search in that order, then reports the outcome. False also
// means that nothing was searched: no grid, no columns, no starting point, or a search already
// running.
bool DbSearchBar::edSearchKeyPress()
{
    if (m_searching || !m_grid)
        return false;
    QAbstractItemModel *model = m_grid->result();
    // Taken before the filter is renewed, because that can read the rows again and lose the
    // current record; it is the record returned to when nothing matches.
    const int currentRow = m_grid->currentSourceRow();
    // Without a current cell (the filter read the rows again) the searched
    // column stays the one searched before.
    const int column = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column()
                                                        : qMax(0, m_searchColumn);
    if (!model || model->columnCount() == 0 || (currentRow < 0 && m_searchColumn < 0))
        return false;
    // The searches below process events, so another Enter could arrive before this one is done;
    // the flag turns it away.
    m_searching = true;
    QElapsedTimer started;
    started.start();
    // The filter of a table follows the text too, so the search runs among
    // the records it leaves.
    if (isFilterOn() && qobject_cast<DbRowModel *>(model))
        applyFilter();
    else if (isFilterOn())
        hideRows(true);
    // The bar or the result may be gone when a search returns, and members must not be touched
    // before self is tested.
    QPointer<DbSearchBar> self(this);
    QPointer<QAbstractItemModel> guard(model);
    // Read after the filter was renewed, since row numbers may have changed; it can differ from
    // currentRow and is negative when no record is current.
    const qint64 from = m_grid->currentSourceRow();
    qint64 found = -1;
    // The server finds the row; only where it cannot, the rows are read here.
    Outcome outcome = findOnServer(model, column, from, &found);
    // Only Failed leads to reading the rows. NotFound is the server's full answer, and Stopped is
    // the user's wish, so neither starts a second search.
    if (outcome == Outcome::Failed && self && guard)
        outcome = findInRows(model, column, from, &found);
    if (!self)
        return false;
    m_searching = false;
    const QString elapsed = GridSearch::elapsedText(started.elapsed());
    if (outcome == Outcome::Found && guard) {
        goToRow(model, found, column);
        showSearchStatus(Message(420, {elapsed}));
    } else if (outcome == Outcome::Stopped) {
        showSearchStatus(TranslateText(QStringLiteral("pnlSearch.msgStopped"),
                                       QStringLiteral("A keresés leállítva (%1).").arg(elapsed)));
    } else {
        showSearchStatus(Message(419, {elapsed}));
        // The record the search started from stays the current one.
        if (guard && m_grid && currentRow >= 0 && m_grid->currentSourceRow() != currentRow)
            m_grid->goToSourceRow(currentRow, column);
        ShowMessageDialog(Message(79), MsgDlgType::Error, mbOK);
    }
    // The message box may have let the bar be destroyed. Selecting the text lets the next typed
    // word replace it.
    if (self)
        edSearch->selectAll();
    return outcome == Outcome::Found;
}

namespace {

// The progress of a long search, with its stop button; shown only when the
// search takes a while.
class SearchProgress : public QProgressDialog
{
public:
    // Starts as a busy indicator without a known total; findInRows gives it a real range when the
    // rows are counted.
    explicit SearchProgress(QWidget *parent) : QProgressDialog(parent)
    {
        setObjectName(QStringLiteral("searchProgress"));
        setWindowTitle(
            TranslateText(QStringLiteral("searchProgress.Caption"), QStringLiteral("Keresés")));
        setLabelText(TranslateText(QStringLiteral("searchProgress.lblSearching"),
                                   QStringLiteral("Keresés folyik...")));
        setCancelButtonText(
            TranslateText(QStringLiteral("searchProgress.btnStop"), QStringLiteral("Leállítás")));
        // In milliseconds: a search done within a second and a half does not bring the dialog up.
        setMinimumDuration(1500);
        // While it shows, only its stop button is heard.
        setWindowModality(Qt::ApplicationModal);
        // Reaching the maximum must not reset or close the dialog, as its closing counts as a stop
        // request; the searches delete it themselves.
        setAutoReset(false);
        setAutoClose(false);
        setRange(0, 0);
        // Setting the minimum value starts the clock the minimum duration is measured by.
        setValue(0);
    }
};

} // namespace

// Asks the server to lower the upper-cased text and compares the result with the program's own
// lower case. For "Ár" it sends "ÁR" and "ár"; a server folding only ASCII makes "Ár" of the
// first, which differs, so the answer is false. Plain ASCII text, the empty text included, needs
// no question.
bool DbSearchBar::serverFoldsLikeUs(DbDatabase *db, const QString &text)
{
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return true;
    // Some servers fold only the ASCII letters (SQLite, a database in the C
    // locale): there the rows are searched here, as the user means it.
    DbCursor cursor(db->connection());
    cursor.setReadOnly(true);
    std::vector<QVariant> cells;
    // A failed statement or a missing row also gives false, which sends the search to the rows
    // read here.
    return cursor.exec(QStringLiteral("SELECT CASE WHEN lower(CAST(? AS TEXT)) = CAST(? AS TEXT) "
                                      "THEN 1 ELSE 0 END"),
                       {text.toUpper(), text.toLower()}) &&
           cursor.fetch(1, cells) == 1 && cells.front().toInt() == 1;
}

// Builds a numbered form of the grid's rows, lets the server look for the match in it, and waits
// in a local event loop. Failed stands for anything that prevents an answer, so that the caller
// can read the rows instead; *found is written only with Found.
DbSearchBar::Outcome DbSearchBar::findOnServer(QAbstractItemModel *model, int column,
                                               qint64 current, qint64 *found)
{
    DbDatabase *db = nullptr;
    QString rowsSql;
    QVariantList params;
    QString columnSql;
    if (auto *rows = qobject_cast<DbRowModel *>(model)) {
        db = rows->database();
        // The statement's bound values go into params and must travel with rowsSql into
        // serverFind.
        rowsSql = rows->numberedStatement(&params);
        if (!db || column >= rows->fields().size())
            return Outcome::Failed;
        columnSql = SqlText::quoteIdentifier(rows->fields().at(column).name, db->dialect());
    } else if (qobject_cast<LazyQueryModel *>(model) && !isFilterOn() && queryOfResult) {
        // With the filter on, a query's rows are hidden only in the grid. The server knows nothing
        // of that and could return a hidden row, so such a search is left to findInRows.
        QString query;
        // When the callback declines, rowsSql stays empty and the test below answers Failed.
        if (queryOfResult(&db, &query, &params) && db)
            rowsSql = GridSearch::numberedQueryRows(query, model->columnCount());
        columnSql = GridSearch::queryColumn(column);
    }
    if (rowsSql.isEmpty() || !db || !db->isOpen())
        return Outcome::Failed;
    const QString text = edSearch->text();
    // Folding matters only when case is ignored; a case-sensitive search skips the extra question
    // to the server.
    if (cbCase->currentIndex() == GridSearch::IgnoreCase && !serverFoldsLikeUs(db, text))
        return Outcome::Failed;
    const GridSearch::ServerFind find = GridSearch::serverFind(
        rowsSql, params, columnSql, text, cbCase->currentIndex(), cbPos->currentIndex(),
        db->dialect() == SqlDialect::PostgreSQL, current);
    // On a worker: the window goes on, shows how long it takes and can stop
    // it. Read-only: a query is not run again where it could write.
    SqlWorker worker;
    // Goes with the window, should the window go first.
    QPointer<SearchProgress> progress = new SearchProgress(m_grid);
    QEventLoop wait;
    bool stopAsked = false;
    // Only asks the worker to cancel; the loop ends when the worker reports finished. The lambda
    // refers to locals, which live on because this function stays in wait.exec() meanwhile.
    auto stop = [&worker, &stopAsked] {
        stopAsked = true;
        worker.cancel();
    };
    connect(&worker, &SqlWorker::finished, &wait, &QEventLoop::quit);
    // The stop button, or the dialog closed.
    connect(progress, &QProgressDialog::canceled, &worker, stop);
    connect(progress, &QDialog::rejected, &worker, stop);
    // Without this the loop would go on waiting for the worker after the bar is gone.
    connect(this, &QObject::destroyed, &wait, &QEventLoop::quit);
    if (!worker.start(db->connectionName(), find.sql, find.params, true)) {
        delete progress;
        return Outcome::Failed;
    }
    QPointer<DbSearchBar> self(this);
    wait.exec();
    // Worked out before the delete below, which clears the QPointer and would make each search
    // look stopped. A dialog that vanished with its window counts as a stop too.
    const bool stopped = !self || !progress || stopAsked;
    delete progress;
    if (stopped)
        return Outcome::Stopped;
    const SqlRunResult result = worker.result();
    if (!result.ok || !result.isSelect)
        return Outcome::Failed;
    std::unique_ptr<DbRowSource> answer = worker.takeRows();
    std::vector<QVariant> cells;
    // The answer is one row with at least three number columns, which serverFindResult weighs
    // against the current row.
    if (!answer || answer->fetch(1, cells) != 1 || cells.size() < 3)
        return Outcome::Failed;
    auto number = [](const QVariant &value) {
        // NULL becomes -1, because toLongLong() would make it 0, which could be taken for a row
        // number.
        return value.isNull() ? qint64(-1) : value.toLongLong();
    };
    const std::optional<qint64> next =
        GridSearch::serverFindResult(current, number(cells[0]), number(cells[1]), number(cells[2]));
    if (!next)
        return Outcome::NotFound;
    *found = *next;
    return Outcome::Found;
}

// Walks the rows through three callbacks given to findNextIn: whether a row exists, whether it
// matches, and whether to stop. Values are compared here, so this also works where the server
// cannot search or folds letters differently.
DbSearchBar::Outcome DbSearchBar::findInRows(QAbstractItemModel *model, int column, qint64 current,
                                             qint64 *found)
{
    QPointer<DbSearchBar> self(this);
    QPointer<QAbstractItemModel> guard(model);
    auto *rowModel = qobject_cast<DbRowModel *>(model);
    // A table's rows are counted on the server; a query's are read on as
    // far as the search goes.
    const qint64 counted = rowModel ? allRows(model) : -1;
    // A table that could not be counted ends as NotFound, since hasRow would have no limit to test
    // against.
    if (!self || !guard || (rowModel && counted < 0))
        return Outcome::NotFound;
    QPointer<SearchProgress> progress = new SearchProgress(m_grid);
    bool stopAsked = false;
    connect(progress, &QProgressDialog::canceled, this, [&stopAsked] { stopAsked = true; });
    connect(progress, &QDialog::rejected, this, [&stopAsked] { stopAsked = true; });
    // The progress bar counts in int, so a larger count is cut to its maximum. Without a count, or
    // with no rows, the busy indicator stays.
    if (counted > 0)
        progress->setRange(0, int(qMin<qint64>(counted, std::numeric_limits<int>::max())));
    const QString text = edSearch->text();
    const int caseMode = cbCase->currentIndex();
    const int position = cbPos->currentIndex();
    qint64 tested = 0;
    // For a query the rows are fetched only until the asked one is loaded, so a match near the
    // current record does not read the whole result.
    auto hasRow = [&](qint64 row) {
        if (!guard)
            return false;
        if (rowModel)
            return row < counted;
        while (row >= model->rowCount() && model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
        return row < model->rowCount();
    };
    auto stop = [&] {
        // Now and then the window breathes, and the stop button is heard.
        if ((++tested & 1023) == 0) {
            // Reached at each 1024th call, as 1024 & 1023 is 0 while 1023 & 1023 is not; handling
            // events for every row would slow the search.
            if (progress && counted > 0)
                progress->setValue(int(qMin<qint64>(tested, progress->maximum())));
            QCoreApplication::processEvents();
        }
        // Tested after the events were handled, as they may have pressed stop or destroyed one of
        // these objects.
        return !self || !guard || !progress || stopAsked;
    };
    // The grid is not repainted while rows are fetched into its model; painting is turned on again
    // after the search.
    m_grid->setUpdatesEnabled(false);
    const std::optional<qint64> next = GridSearch::findNextIn(
        current, hasRow,
        [&](qint64 row) {
            // Rows hidden by the filter are passed over, so the search does not land on a record
            // the user cannot see.
            if (isRowFiltered(row))
                return false;
            return GridSearch::matches(valueText(model, row, column), text, caseMode, position);
        },
        stop);
    // As in findOnServer, this has to be read before the dialog is deleted.
    const bool stopped = !self || !progress || stopAsked;
    delete progress;
    if (!self)
        return Outcome::Stopped;
    if (m_grid)
        m_grid->setUpdatesEnabled(true);
    if (stopped)
        return Outcome::Stopped;
    if (!next || !guard)
        return Outcome::NotFound;
    *found = *next;
    return Outcome::Found;
}

// Qt has already switched the button when clicked arrives, so isFilterOn() tells the new state.
// Without a result the button is put back up.
void DbSearchBar::btnSearchFilterClick()
{
    if (!m_grid || !m_grid->result()) {
        btnSearchFilter->setChecked(false);
        return;
    }
    QAbstractItemModel *model = m_grid->result();
    const QModelIndex current = m_grid->currentIndex();
    if (isFilterOn()) {
        m_searchColumn = current.isValid() ? current.column() : 0;
        // The header text serves as the field's name for a query; for a table it is replaced below
        // by the real field name, which the filter's SQL needs.
        FSearchField = model->headerData(m_searchColumn, Qt::Horizontal).toString();
        if (auto *rows = qobject_cast<DbRowModel *>(model)) {
            if (rows->fields().size() > m_searchColumn)
                FSearchField = rows->fields().at(m_searchColumn).name;
            // applyFilter has already removed the refused condition, so only the button is left to
            // put back. After a success the rows are new, and the first one becomes current in the
            // searched column.
            if (!applyFilter())
                btnSearchFilter->setChecked(false);
            else if (rows->rowCount() > 0)
                m_grid->goToSourceRow(0, m_searchColumn);
        } else {
            hideRows(true);
        }
    } else {
        dropFilter();
    }
}

// Binds the search text as a condition named "search" on the table's model. Called again with
// another text, it sets the condition under that same name, which dropFilter uses to remove it.
bool DbSearchBar::applyFilter()
{
    auto *rows = qobject_cast<DbRowModel *>(m_grid->result());
    if (!rows || FSearchField.isEmpty())
        return false;
    const SqlDialect dialect = rows->database() ? rows->database()->dialect() : SqlDialect::Generic;
    QVariantList params;
    const QString condition = GridSearch::filterCondition(
        SqlText::quoteIdentifier(FSearchField, dialect), edSearch->text(), cbCase->currentIndex(),
        cbPos->currentIndex(), dialect == SqlDialect::PostgreSQL, &params);
    if (rows->setBoundCondition(QStringLiteral("search"), condition, params))
        return true;
    // Copied before the model is called again below, as that call may change its error text.
    const QString error = rows->errorString();
    showSearchStatus(Message(0, {error}));
    // An empty condition takes the refused one away, so the table is not left with a filter it
    // cannot run.
    rows->setBoundCondition(QStringLiteral("search"), QString(), {});
    return false;
}

void DbSearchBar::dropFilter()
{
    if (!m_grid)
        return;
    if (auto *rows = qobject_cast<DbRowModel *>(m_grid->result())) {
        // Nothing is set when no search condition is there, which spares the model a needless
        // change.
        if (!rows->boundCondition(QStringLiteral("search")).isEmpty())
            rows->setBoundCondition(QStringLiteral("search"), QString(), {});
    } else {
        hideRows(false);
    }
}

// Sets each row's hidden state anew, so a changed text also brings back rows hidden by the earlier
// one.
void DbSearchBar::hideRows(bool filterOn)
{
    QAbstractItemModel *model = m_grid ? m_grid->result() : nullptr;
    if (!model)
        return;
    // Filtering needs the whole result, as rows fetched later would arrive unfiltered. Switching
    // off goes over the loaded rows only, since no others can be hidden.
    const qint64 rows = filterOn ? allRows(model) : model->rowCount();
    const QString text = edSearch->text();
    for (int row = 0; row < rows; ++row) {
        // With no searched column yet (-1) every row is kept.
        const bool keep = !filterOn || m_searchColumn < 0 ||
                          GridSearch::matches(valueText(model, row, m_searchColumn), text,
                                              cbCase->currentIndex(), cbPos->currentIndex());
        // Hiding works on the grid's shown rows, while row counts the result's rows; a row not
        // shown has no place to hide and is skipped.
        const int shown = m_grid->window()->fromSource(row);
        if (shown >= 0)
            m_grid->setRowHidden(shown, !keep);
    }
}

// Bookmarks compare these lists to recognise a record. For a result without identity, row 7 gives
// a list holding just 7, so the bookmark then means the place and not the record.
QVariantList DbSearchBar::rowIdentity(QAbstractItemModel *model, qint64 row) const
{
    if (auto *rows = qobject_cast<DbRowModel *>(model)) {
        const QVariantList identity = rows->identity(row);
        if (!identity.isEmpty())
            return identity;
    }
    // A result without identity is known by its place.
    return {QVariant(row)};
}

int DbSearchBar::bookmarkDigit(const QKeyEvent *event)
{
    const int key = event->key();
    if (key >= Qt::Key_3 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    // With Shift held the layout gives another sign; the key's place on the
    // digit row still names it (X keycodes 12..18 are the keys 3..9).
    const quint32 code = event->nativeScanCode();
    // The keycodes run in step with the digits: 12 - 9 is 3 and 18 - 9 is 9.
    if (code >= 12 && code <= 18)
        return int(code) - 9;
    return 0;
}

// True means the key is used up, even when there is nothing to store or recall, so that the grid
// does not act on it as well.
bool DbSearchBar::dbgKeyUp(QKeyEvent *event)
{
    if (!m_grid || !(event->modifiers() & Qt::ControlModifier))
        return false;
    const int digit = bookmarkDigit(event);
    if (!digit)
        return false;
    QAbstractItemModel *model = m_grid->result();
    if (!model)
        return true;
    if (event->modifiers() & Qt::ShiftModifier) {
        const int current = m_grid->currentSourceRow();
        // The row is remembered only when the bookmark was really stored, which keeps
        // m_bookmarkRows in step with m_bookmarks.
        if (current >= 0 && m_bookmarks.store(digit, rowIdentity(model, current)))
            m_bookmarkRows.insert(digit, current);
        return true;
    }
    const std::optional<QVariantList> stored = m_bookmarks.recall(digit);
    if (!stored)
        return true;
    // Without a current cell the column is -1, and the first column is taken.
    const int column = qMax(0, m_grid->currentIndex().column());
    const qint64 at = m_bookmarkRows.value(digit, -1);
    // The remembered row is only a hint and counts if the record there still has the stored
    // identity. Say a record was stored at row 40 and one before it was deleted: row 40 no longer
    // matches, the scan below finds it at 39, and 39 is remembered for the next time.
    if (at >= 0 && rowIdentity(model, at) == *stored) {
        goToRow(model, at, column);
        return true;
    }
    // Rows came or went before it: looked for by its identity; gone, nothing happens.
    const qint64 rows = qobject_cast<DbRowModel *>(model) ? allRows(model) : model->rowCount();
    for (qint64 row = 0; row < rows; ++row) {
        if (rowIdentity(model, row) == *stored) {
            m_bookmarkRows.insert(digit, row);
            goToRow(model, row, column);
            break;
        }
    }
    return true;
}

bool DbSearchBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are handled, so one stroke does not act a second time on its release.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Both the main Enter key and the keypad's are taken, and the event is swallowed whether
        // or not a match was found.
        if (watched == edSearch && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            edSearchKeyPress();
            return true;
        }
        if (watched == m_grid && dbgKeyUp(key))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
