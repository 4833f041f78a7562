#pragma once

#include "dbrowsource.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>

class SqlWorkerThread;

// What a statement run on a worker thread came to.
struct SqlRunResult
{
    bool ok = false;
    bool isSelect = false;
    // Rows a statement without result set changed (-1 when unknown).
    qint64 rowsAffected = -1;
    // Statements in the text, and the number (from 1) of the one that failed
    // (0 when none did).
    int statementCount = 0;
    int failedStatement = 0;
    // A read-only run refused a statement that could change the database.
    bool refusedAsWriting = false;
    QDateTime started;
    QDateTime finished;
    QString errorString;
};

// Runs SQL on a worker thread at idle priority, through a clone of a
// connection made inside that thread, while the window thread goes on: a
// script of several statements one by one as DbScript runs them, or one
// statement with bound values as DbCursor runs it. The
// worker only talks to the database: progress and the outcome reach the
// window thread as signals, and the rows of a result are read through the
// worker's connection in blocks as the window thread asks for them (see
// takeRows()).
//
// Use from the window thread. One run at a time; destroying the worker
// cancels a statement that still runs and waits for its thread.
class SqlWorker : public QObject
{
    Q_OBJECT

public:
    explicit SqlWorker(QObject *parent = nullptr);
    ~SqlWorker() override;

    // Starts sql on a clone of the Qt SQL connection named connectionName:
    // without params a script (the rows of its last statement are kept); with
    // params exactly one statement, the values bound to its "?" placeholders.
    // readOnly runs every statement read-only (DbCursor::setReadOnly).
    // False (and nothing starts) while a run is going.
    bool start(const QString &connectionName, const QString &sql, const QVariantList &params = {},
               bool readOnly = false);
    bool isRunning() const { return m_running; }
    // Asks the server to stop the running statement; the run then finishes
    // with the server's error, and the statements after it do not run.
    void cancel();

    // The outcome of the last finished run.
    SqlRunResult result() const { return m_result; }
    // After a run that gave a result set: its rows, for LazyQueryModel. The
    // worker's thread and connection live as long as the returned source.
    std::unique_ptr<DbRowSource> takeRows();

Q_SIGNALS:
    // A step of the run (connected, statement done), on the window thread.
    void progress();
    // The run is over; result() tells how it went.
    void finished();

private:
    friend class SqlWorkerThread;
    void deliver(const SqlRunResult &result);

    std::shared_ptr<SqlWorkerThread> m_thread;
    bool m_running = false;
    SqlRunResult m_result;
};
