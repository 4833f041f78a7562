#pragma once

#include "sqlpage.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

class DbRowModel;
class LazyQueryModel;
class QAbstractItemModel;
class SqlPageTree;
class SqlWorker;
class TDAVidarThreadInfo;
class TmdiDAVidar;
struct DAVidarForm;
struct TableExportSource;

// What the grid of a database window shows and how it got there: a table
// opened for browsing, the result of SQL run on the window's thread, the
// editable rows of a one-table query, or the result of a worker thread.
// The three ways of running end on one road that fills in the page's
// statistics and history, the status line, the log and the row count.
class SqlRunController : public QObject
{
    Q_OBJECT

public:
    // Who a run is for. Only the user's own run (F12, the run button, a
    // command's statement) may change the database. A run again of what ran
    // before (ordering a result, the editable query switched) runs read-only.
    // So does a run the user did not ask for (a page entered, a session
    // file's query): what could change the database does not run, and the
    // status line says why, with no error box.
    enum class RunKind { Asked, Rerun, PageEntered, FromFile };

    SqlRunController(TmdiDAVidar *window, DAVidarForm &form, SqlPageTree &pages,
                     DbRowModel *tableRows);
    ~SqlRunController() override;

    // The editor's text (useEditor) or a statement handed in; values go
    // bound to the statement's "?" placeholders, never into its text.
    void run(const QString &text, bool useEditor, const QVariantList &params, RunKind kind);
    // Runs lines on the window's thread; false when the run failed.
    bool runOnWindowThread(const QStringList &lines, bool fromEditor, const QVariantList &params,
                           RunKind kind);
    // A failed run that nobody asked for: the status line says why.
    void reportUnaskedRunError(const QString &error, RunKind kind);
    // A failed run the user asked for: the box, or the lost connection's question.
    void reportRunError(const QString &error);
    bool isRunning() const { return m_running; }
    void cancel();

    // Table mode: the table shown for browsing.
    void openTable(const QString &table);
    QString tableName() const { return m_tableName; }
    bool tableOpen() const { return m_tableOpen; }
    DbRowModel *table() const { return m_table; }

    LazyQueryModel *query() const { return m_query; }
    DbRowModel *liveQuery() const { return m_live; }
    bool queryOpen() const { return m_queryOpen; }
    QStringList querySql() const { return m_querySql; }
    // What a session file names, kept until it is opened again.
    void setRemembered(const QString &tableName, const QStringList &querySql);

    // Orders the grid by one of its columns (the clicked one).
    void orderBy(int column);
    // What the grid shows, for the table export and the grid printing.
    bool exportSource(TableExportSource *source) const;

    // Both datasets closed (logged); the query or the table alone.
    void closeDatasets();
    void closeQuery();
    void closeTable();
    // The query result read through a connection the server dropped.
    void dropQueryResult();
    // Drops the records whose write failed and that have not changed since.
    void dropFailedEdits();
    // The models whose records the user edits: the table's and the
    // editable query's.
    QList<DbRowModel *> rowModels() const { return {m_table, m_live}; }

Q_SIGNALS:
    // The grid is about to show something else: its detail windows are told.
    void gridAboutToChange();

private:
    struct Outcome
    {
        bool ok = false;
        // The statements were expected to return rows (the log says so).
        bool rowsExpected = false;
        // The result has rows to show (in result).
        bool rows = false;
        QAbstractItemModel *result = nullptr;
        qint64 affected = -1;
        QDateTime started;
        QDateTime finished;
        QString error;
    };
    // The one road every run ends on.
    void finish(const Outcome &outcome, tsqls *page, RunKind kind, bool inBackground,
                const QString &runText);
    void showGrid(QAbstractItemModel *model, const QString &caption);
    // The grid's caption for a query's result.
    QString queryCaption() const;
    bool liveRequested(const QString &runText) const;
    bool runTableQuery(const QString &runText, tsqls *page, const QDateTime &started);
    void startWorker(RunKind kind);
    void workerFinished();
    void endWorker();
    // Prepares lines to run as the query: the datasets close. The statements
    // to run (none: nothing to run).
    QStringList prepareQuery(const QStringList &lines, const QVariantList &params);

    TmdiDAVidar *m_window;
    DAVidarForm &m_form;
    SqlPageTree &m_pages;
    LazyQueryModel *m_query;
    DbRowModel *m_live;
    DbRowModel *m_table;

    QStringList m_querySql;
    // The values bound to the query's placeholders (a command's statement).
    QVariantList m_queryParams;
    // The last query the grid ordered, and what it ordered.
    QString m_unorderedQuery;
    QString m_orderedQuery;
    bool m_queryOpen = false;
    QString m_tableName;
    bool m_tableOpen = false;

    bool m_running = false;
    SqlWorker *m_worker = nullptr;
    QPointer<TDAVidarThreadInfo> m_threadInfo;
    tsqls *m_workerPage = nullptr;
    RunKind m_workerKind = RunKind::Asked;
    QString m_workerText;
    bool m_workerRowsExpected = false;
};
