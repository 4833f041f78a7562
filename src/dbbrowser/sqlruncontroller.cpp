#include "sqlruncontroller.h"

#include "davidarcommon.h"
#include "davidarform.h"
#include "davidarthreadinfo.h"
#include "dbgrid.h"
#include "dbmemopanel.h"
#include "dbsearchbar.h"
#include "dbtablepanel.h"
#include "detailwindows.h"
#include "gridsql.h"
#include "mdidavidar.h"
#include "sqlpagetree.h"
#include "tableexportcommand.h"

#include "platform/dbdatabase.h"
#include "platform/dbrowmodel.h"
#include "platform/dbscript.h"
#include "platform/lazyquerymodel.h"
#include "platform/sqltext.h"
#include "platform/sqlworker.h"
#include "shared/drawnlist.h"

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>

using namespace DAVidar;

namespace {

// The row count stops past this many rows; the result itself is not cut.
constexpr int kCountLimit = 1000;

// The server's error text of a failed run, after the number of the statement
// that failed when the text held several.
QString statementError(int count, int failed, QString error)
{
    if (count < 2 || failed < 1)
        return error;
    // The engine's own prefix gives way to the window's.
    const QString engines = QStringLiteral("%1. utasítás: ").arg(failed);
    if (error.startsWith(engines))
        error.remove(0, engines.size());
    return ownText("msgStatementFailed", "%1. utasítás: %2").arg(failed).arg(error);
}

QString pageNotRunText(const QString &error)
{
    return ownText("msgPageNotRun", "Az SQL-lap nem futott le magától: %1").arg(error);
}

QString notConnectedText()
{
    return ownText("msgNotConnected", "Az adatbázis nincs megnyitva.");
}

} // namespace

SqlRunController::SqlRunController(TmdiDAVidar *window, DAVidarForm &form, SqlPageTree &pages,
                                   DbRowModel *tableRows)
    : QObject(nullptr), m_window(window), m_form(form), m_pages(pages),
      m_query(new LazyQueryModel(window)), m_live(new DbRowModel(window)), m_table(tableRows)
{
    connect(&pages, &SqlPageTree::pageRemoved, this, [this](const tsqls *page) {
        if (m_workerPage == page)
            m_workerPage = nullptr;
    });
    // A query's result is searched on the server when the query can be read
    // again: one plain query, run read-only for it.
    form.searchBar->queryOfResult = [this](DbDatabase **db, QString *sql, QVariantList *params) {
        DbDatabase *own = m_window->database();
        if (!own || !m_queryOpen || m_form.dbg->result() != m_query)
            return false;
        const QStringList statements =
            SqlText::splitStatements(SqlPage::linesText(m_querySql), own->dialect());
        if (statements.size() != 1 || !SqlText::isCursorQuery(statements.first()))
            return false;
        *db = own;
        *sql = statements.first();
        *params = m_queryParams;
        return true;
    };
}

SqlRunController::~SqlRunController()
{
    cancel();
}

void SqlRunController::setRemembered(const QString &tableName, const QStringList &querySql)
{
    m_tableName = tableName;
    m_querySql = querySql;
}

// --- what the grid shows --------------------------------------------------------------

void SqlRunController::showGrid(QAbstractItemModel *model, const QString &caption)
{
    m_form.dbgPanel->setCurrentWidget(m_form.dbg);
    m_form.dbg->showResult(model);
    m_form.dbgCaption->setText(caption);
    m_window->dbgColEnter();
}

QString SqlRunController::queryCaption() const
{
    const tsqls *shown = m_pages.selectedPage();
    return Message(413, {shown ? shown->Caption : QString()});
}

void SqlRunController::closeQuery()
{
    if (m_queryOpen)
        Q_EMIT gridAboutToChange();
    DbGrid *grid = m_form.dbg;
    if (grid->result() == m_live) {
        // A record being edited is not lost silently with its query.
        if (!grid->finishEdit())
            m_live->cancel();
        grid->showResult(nullptr);
    }
    if (grid->result() == m_query)
        grid->showResult(nullptr);
    m_query->clear();
    m_live->clear();
    if (m_queryOpen)
        m_form.dbgCaption->setText(Message(410));
    m_queryOpen = false;
    m_form.searchBar->reset();
    m_form.pnldbm->unbind();
}

void SqlRunController::closeTable()
{
    if (m_tableOpen)
        Q_EMIT gridAboutToChange();
    DbGrid *grid = m_form.dbg;
    // A record being edited is not lost silently with its table; one that
    // cannot be written is dropped after its error, not tried again as the
    // grid lets it go.
    if (!grid->finishEdit())
        m_table->cancel();
    if (grid->result() == m_table)
        grid->showResult(nullptr);
    m_table->clear();
    m_form.tblPanel->tableClosed();
    if (m_tableOpen)
        m_form.dbgCaption->setText(Message(410));
    m_tableOpen = false;
    m_form.btnLesz->setEnabled(false);
    grid->setButtonColumns({});
    m_form.searchBar->reset();
    m_form.pnldbm->unbind();
}

void SqlRunController::closeDatasets()
{
    if (m_queryOpen)
        m_window->log(Message(394));
    closeQuery();
    if (m_tableOpen)
        m_window->log(Message(386, {m_tableName}));
    closeTable();
}

void SqlRunController::dropQueryResult()
{
    if (m_form.dbg->result() == m_query)
        m_form.dbg->showResult(nullptr);
    m_query->clear();
    if (m_queryOpen && m_form.dbg->result() != m_live) {
        m_queryOpen = false;
        m_form.dbgCaption->setText(Message(410));
        m_form.searchBar->reset();
        m_form.pnldbm->unbind();
    }
}

void SqlRunController::dropFailedEdits()
{
    // Their failure was told; the window going away does not try them again.
    for (DbRowModel *rows : rowModels())
        if (rows->isEditFailedUnchanged())
            rows->cancel();
}

void SqlRunController::openTable(const QString &table)
{
    // As before a run: the edited record is written first or kept.
    if (!m_form.dbg->finishEdit())
        return;
    DbDatabase *db = m_window->database();
    if (m_tableOpen)
        m_window->log(Message(386, {m_tableName}));
    closeTable();
    if (m_queryOpen)
        m_window->log(Message(406));
    closeQuery();
    m_form.cbcols->clear();
    m_tableName = table;
    m_window->log(Message(387, {table}));
    if (!db || !db->isOpen())
        return;
    if (!m_table->setTable(db, table)) {
        const QString error = m_table->errorString();
        m_window->log(Message(388, {table, error}));
        if (!m_window->tellLostConnection(error))
            errorBox(Message(0, {error}));
        return;
    }
    m_tableOpen = true;
    m_form.dbg->setAutoCommit(option(&TOptions::cbAutoCommit, false));
    QString caption = Message(411, {table});
    m_window->doTableComment(&caption);
    showGrid(m_table, caption);
    m_window->doColumnComments(m_form.dbg);
    // The rows could be changed, but not here: the grid says why it takes no edits.
    if (!m_table->readOnlyReason().isEmpty()) {
        const QString why = ownText("msgReadOnlyTable", "A tábla csak olvasható: %1")
                                .arg(m_table->readOnlyReason());
        m_window->log(why);
        showStatus(why);
    }
    m_form.tblPanel->tableOpened();
    m_form.btnLesz->setEnabled(true);
    m_form.dbg->setButtonColumns(DetailWindows::buttonColumns(m_table));
    m_form.searchBar->reset();
    m_window->dbgColEnter();
}

// --- running ---------------------------------------------------------------------------

void SqlRunController::run(const QString &text, bool useEditor, const QVariantList &params,
                           RunKind kind)
{
    if (m_running) {
        if (kind == RunKind::Asked)
            errorBox(Message(18));
        return;
    }
    // The record being edited is written before anything runs over it; one
    // that cannot be written stays, its error told once, for the user to
    // change or drop.
    if (!m_form.dbg->finishEdit())
        return;
    const QString editor = m_pages.editorText();
    // An editable query opens on the window's thread, where it is edited.
    if (useEditor && !editor.isEmpty() && option(&TOptions::cbThread, false) &&
        !liveRequested(
            SqlPage::linesText(SqlPage::withoutCommentLines(SqlPage::textLines(editor))))) {
        startWorker(kind);
        return;
    }
    QString runText = text;
    QStringList lines;
    if (useEditor) {
        runText = editor;
        m_pages.setCurrentPage(m_pages.selectedPage());
        m_pages.storeEditorText();
        lines = SqlPage::textLines(runText);
    } else {
        m_pages.setCurrentPage(nullptr);
        lines = QStringList{text};
    }
    if (runText.isEmpty())
        return;
    QString table;
    if (SqlPage::editCommand(runText, &table)) {
        const int index = m_form.cbtables->findText(table, Qt::MatchFixedString);
        if (index >= 0) {
            m_form.cbtables->setCurrentIndex(index);
            m_window->s4Click();
        }
        return;
    }
    runOnWindowThread(lines, useEditor, useEditor ? QVariantList() : params, kind);
    Q_EMIT m_window->runFinished();
}

QStringList SqlRunController::prepareQuery(const QStringList &lines, const QVariantList &params)
{
    if (m_queryOpen)
        m_window->log(QStringLiteral("Query bezárva"));
    closeQuery();
    closeTable();
    m_querySql = SqlPage::withoutCommentLines(lines);
    m_queryParams = params;
    const DbDatabase *db = m_window->database();
    return SqlText::splitStatements(SqlPage::linesText(m_querySql),
                                    db ? db->dialect() : SqlDialect::Generic);
}

bool SqlRunController::runOnWindowThread(const QStringList &lines, bool fromEditor,
                                         const QVariantList &params, RunKind kind)
{
    tsqls *page = fromEditor ? m_pages.currentPage() : nullptr;
    if (page && !m_pages.hasPage(page))
        page = nullptr;
    const QStringList statements = prepareQuery(lines, params);
    if (QuibMain)
        QuibMain->SQLErrorFlag = 0;
    if (statements.isEmpty())
        return true;
    const QString runText = SqlPage::linesText(m_querySql);
    Outcome outcome;
    outcome.rowsExpected = SqlText::isRowReturning(statements.last());
    outcome.started = QDateTime::currentDateTime();
    showGrid(outcome.rowsExpected ? m_query : nullptr, Message(410));
    DbDatabase *db = m_window->database();
    if (!db || !db->isOpen()) {
        outcome.error = notConnectedText();
        finish(outcome, page, kind, false, runText);
        return false;
    }
    if (outcome.rowsExpected && params.isEmpty() && liveRequested(runText) &&
        runTableQuery(runText, page, outcome.started))
        return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QSqlDatabase connection = db->connection();
    if (params.isEmpty()) {
        // A script runs statement by statement and stops at the first error.
        DbScript script(connection);
        // Only the user's own run may change the database.
        script.setReadOnly(kind != RunKind::Asked);
        if (script.run(runText)) {
            if (script.lastIsSelect())
                m_query->setSource(script.takeLastResult());
            outcome.affected = script.rowsAffected();
            outcome.ok = true;
        } else {
            outcome.error = statementError(script.statementCount(), script.failedStatement(),
                                           script.serverError());
        }
    } else if (m_query->setQuery(connection, runText, params)) {
        outcome.affected = m_query->rowsAffected();
        outcome.ok = true;
    } else {
        outcome.error = m_query->errorString();
    }
    QApplication::restoreOverrideCursor();
    outcome.finished = QDateTime::currentDateTime();
    outcome.rows = outcome.ok && m_query->isSelect();
    outcome.result = m_query;
    finish(outcome, page, kind, false, runText);
    return outcome.ok;
}

bool SqlRunController::liveRequested(const QString &runText) const
{
    const DbDatabase *db = m_window->database();
    return m_form.s11->isChecked() && m_form.s11->isEnabled() && db &&
           SqlText::statementCount(runText, db->dialect()) == 1 &&
           GridSql::tableQuery(runText, nullptr);
}

bool SqlRunController::runTableQuery(const QString &runText, tsqls *page, const QDateTime &started)
{
    GridSql::TableQuery table;
    if (!GridSql::tableQuery(runText, &table))
        return false;
    // What the table's rows cannot show (an error among them) runs as an
    // ordinary query: read-only, or with the server's own error.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened =
        m_live->setTable(m_window->database(), table.table, table.condition, table.orderBy);
    QApplication::restoreOverrideCursor();
    if (!opened)
        return false;
    m_form.dbg->setAutoCommit(option(&TOptions::cbAutoCommit, false));
    Outcome outcome;
    outcome.ok = true;
    outcome.rowsExpected = true;
    outcome.rows = true;
    outcome.result = m_live;
    outcome.started = started;
    outcome.finished = QDateTime::currentDateTime();
    finish(outcome, page, RunKind::Asked, false, runText);
    return true;
}

void SqlRunController::startWorker(RunKind kind)
{
    DbDatabase *db = m_window->database();
    tsqls *page = m_pages.selectedPage();
    m_pages.storeEditorText();
    m_pages.setCurrentPage(page);
    const QStringList lines = page ? page->SQL : SqlPage::textLines(m_pages.editorText());
    const QStringList statements = prepareQuery(lines, {});
    if (statements.isEmpty())
        return;
    m_workerPage = page;
    m_workerKind = kind;
    m_workerText = SqlPage::linesText(m_querySql);
    m_workerRowsExpected = SqlText::isRowReturning(statements.last());

    if (!m_worker) {
        m_worker = new SqlWorker(this);
        connect(m_worker, &SqlWorker::finished, this, &SqlRunController::workerFinished);
        connect(m_worker, &SqlWorker::progress, this, [this] {
            if (m_threadInfo)
                m_threadInfo->StepProgress();
        });
    }
    auto *info = new TDAVidarThreadInfo(m_window);
    info->Label2->setText(m_window->windowTitle());
    info->Label3->setText(page ? page->Caption : QString());
    info->show();
    m_threadInfo = info;
    showGrid(nullptr, Message(410));
    m_form.dbgPanel->setCurrentWidget(m_form.dbgWait);
    m_running = true;
    QString refused;
    if (!db || !db->isOpen())
        refused = notConnectedText();
    else if (!m_worker->start(db->connectionName(), m_workerText, {}, kind != RunKind::Asked))
        refused = Message(18);
    if (refused.isEmpty())
        return;
    Outcome outcome;
    outcome.rowsExpected = m_workerRowsExpected;
    outcome.started = outcome.finished = QDateTime::currentDateTime();
    outcome.error = refused;
    finish(outcome, m_workerPage, m_workerKind, true, m_workerText);
    endWorker();
}

void SqlRunController::workerFinished()
{
    if (!m_running || !m_worker)
        return;
    const SqlRunResult result = m_worker->result();
    if (result.ok && result.isSelect)
        m_query->setSource(m_worker->takeRows());
    Outcome outcome;
    outcome.ok = result.ok;
    outcome.rowsExpected = result.ok ? result.isSelect : m_workerRowsExpected;
    outcome.rows = result.ok && result.isSelect;
    outcome.result = m_query;
    outcome.affected = result.rowsAffected;
    outcome.started = result.started;
    outcome.finished = result.finished;
    outcome.error =
        statementError(result.statementCount, result.failedStatement, result.errorString);
    tsqls *page = m_workerPage && m_pages.hasPage(m_workerPage) ? m_workerPage : nullptr;
    finish(outcome, page, m_workerKind, true, m_workerText);
    endWorker();
}

void SqlRunController::endWorker()
{
    delete m_threadInfo;
    m_running = false;
    m_workerPage = nullptr;
    m_form.dbgPanel->setCurrentWidget(m_form.dbg);
    Q_EMIT m_window->runFinished();
}

void SqlRunController::cancel()
{
    if (!m_running)
        return;
    // The server stops the statement; destroying the worker then waits for
    // its thread, and the outcome never arrives.
    if (m_worker)
        m_worker->cancel();
    delete m_worker;
    m_worker = nullptr;
    delete m_threadInfo;
    m_running = false;
    m_workerPage = nullptr;
    m_form.dbgPanel->setCurrentWidget(m_form.dbg);
}

// --- the outcome -----------------------------------------------------------------------

void SqlRunController::finish(const Outcome &outcome, tsqls *page, RunKind kind, bool inBackground,
                              const QString &runText)
{
    m_window->log(
        Message(outcome.rowsExpected ? 313 : 317, {SqlPage::dateTimeText(outcome.started)}));
    if (page)
        page->BeginDate = outcome.started;
    if (!outcome.ok) {
        m_query->clear();
        showGrid(nullptr, Message(410));
        if (inBackground) {
            // Nobody waits for a run in the background: no box and no error
            // flag, the status line tells.
            m_window->log(Message(315) + outcome.error);
            showStatus(kind == RunKind::PageEntered ? pageNotRunText(outcome.error)
                                                    : Message(0, {outcome.error}));
        } else if (kind == RunKind::PageEntered || kind == RunKind::FromFile) {
            reportUnaskedRunError(outcome.error, kind);
        } else {
            reportRunError(outcome.error);
        }
        if (page)
            page->Run = false;
        return;
    }
    if (page) {
        page->EndDate = outcome.finished;
        page->Run = true;
    }
    if (outcome.rows) {
        QAbstractItemModel *rows = outcome.result;
        m_queryOpen = true;
        showGrid(rows, queryCaption());
        if (page)
            page->Rows = -1;
        if (option(&TOptions::cbRecCount, false) && rows->rowCount() > 0) {
            // The count stops past the limit; the result itself is not cut.
            while (rows->rowCount() <= kCountLimit && rows->canFetchMore({}))
                rows->fetchMore({});
            const int count = rows->rowCount();
            m_form.dbg->scrollToTop();
            showStatus(count <= kCountLimit ? Message(308, {count}) : Message(307));
        } else {
            showStatus(Message(309));
        }
    } else {
        showGrid(nullptr, Message(410));
        if (page)
            page->Rows = qint32(outcome.affected);
        showStatus(Message(319, {outcome.affected}));
    }
    m_window->log(Message(314, {SqlPage::dateTimeText(outcome.finished)}));
    // A run in the background keeps no history: the page may have been
    // edited while it ran.
    if (page && !inBackground && option(&TOptions::cbSQLPage, true))
        SqlPage::recordRun(*page, runText);
}

void SqlRunController::reportRunError(const QString &error)
{
    showStatus(Message(315));
    m_window->log(Message(316, {error}));
    // A lost connection is told (and mended) there, the status line with it.
    if (!m_window->tellLostConnection(error)) {
        errorBox(Message(19, {QString(Break + error)}));
        showStatus(Message(0, {error}));
    }
    if (tsqls *page = m_pages.currentPage(); page && m_pages.hasPage(page))
        page->Run = false;
    if (QuibMain)
        QuibMain->SQLErrorFlag = 1;
}

void SqlRunController::reportUnaskedRunError(const QString &error, RunKind kind)
{
    // Nobody asked for the run: no box, the status line says why it did not run.
    const QString told =
        kind == RunKind::FromFile
            ? ownText("msgFileQueryNotRun", "A munkamenet lekérdezése nem futott le: %1").arg(error)
            : pageNotRunText(error);
    m_window->log(Message(316, {error}));
    showStatus(told);
    if (kind == RunKind::PageEntered)
        if (tsqls *page = m_pages.currentPage(); page && m_pages.hasPage(page))
            page->Run = false;
    if (QuibMain)
        QuibMain->SQLErrorFlag = 1;
}

// --- ordering and export ------------------------------------------------------------------

void SqlRunController::orderBy(int column)
{
    if (m_tableOpen) {
        m_form.tblPanel->orderByColumn(column);
        return;
    }
    const DbDatabase *db = m_window->database();
    if (!m_queryOpen || column < 0 || !db)
        return;
    QString query = SqlPage::linesText(m_querySql).trimmed();
    if (m_form.dbg->result() == m_live) {
        // The editable rows are ordered where they are, and stay editable.
        if (GridSql::hasMultiColumnOrder(query)) {
            errorBox(Message(72));
            return;
        }
        if (m_form.dbg->finishEdit() && !m_live->setOrderBy({m_live->record().fieldName(column)}))
            errorBox(Message(0, {m_live->errorString()}));
        return;
    }
    // Ordering again orders the query the user wrote, not the last order.
    if (query == m_orderedQuery)
        query = m_unorderedQuery;
    if (SqlText::statementCount(query, db->dialect()) != 1 || !SqlText::isCursorQuery(query))
        return;
    if (GridSql::hasMultiColumnOrder(query)) {
        errorBox(Message(72));
        return;
    }
    // The query stays as it was written; the order is put around it, by the
    // column's position, which names it even when a join repeats its name.
    m_unorderedQuery = query;
    m_orderedQuery = GridSql::orderedQuery(query, column + 1);
    // The query runs again to be ordered: only where it cannot write.
    run(m_orderedQuery, false, {}, RunKind::Rerun);
}

bool SqlRunController::exportSource(TableExportSource *source) const
{
    DbDatabase *db = m_window->database();
    if (!db || !db->isOpen() || (!m_tableOpen && !m_queryOpen))
        return false;
    source->connection = db->connection();
    source->databaseName = m_window->databaseTitle();
    const tsqls *page = m_pages.selectedPage();
    source->pageCaption = page ? page->Caption : QString();
    source->params.clear();
    if (m_tableOpen) {
        source->tableName = m_tableName;
        // The rows the grid shows, read again: its record filter, search
        // filter and order stay.
        source->sql = m_table->readStatement(&source->params);
        source->fields = m_table->fields();
        source->heldRows = nullptr;
        return true;
    }
    // A query is read again only when it was one plain query; the result
    // of a script or of anything that changes data comes from the rows the
    // grid holds.
    source->tableName.clear();
    const QString sql = SqlPage::linesText(m_querySql);
    const QStringList statements = SqlText::splitStatements(sql, db->dialect());
    source->sql = statements.size() == 1 && SqlText::isCursorQuery(statements.first())
                      ? statements.first()
                      : QString();
    source->params = m_queryParams;
    source->fields = m_query->fields();
    source->heldRows = m_query;
    return true;
}
