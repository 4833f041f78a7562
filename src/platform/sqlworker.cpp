/*
 * Runs SQL on a thread of its own and hands the rows back in blocks. SqlWorker::start() makes a
 * thread that clones the connection, runs the text, reads a first block and posts the outcome to
 * deliver() on the window thread. After a result set the thread stays in its event loop, and
 * takeRows() passes it to a row source that uses up the first block before asking the thread for
 * more. Whoever holds the thread last, worker or row source, ends it and with it the clone.
 */
#include "sqlworker.h"

#include "dbcursor.h"
#include "dberror.h"
#include "dbhandles.h"
#include "dbscript.h"

#include <QAtomicInt>
#include <QMutex>
#include <QPointer>
#include <QSqlError>
#include <QThread>

namespace {

// Qt's connection names are shared by the whole process, so a running number keeps the clones of
// two workers apart; the first is "quib:worker:1".
QAtomicInt cloneCounter;
constexpr qint64 firstBlock = 256;

} // namespace

// The worker's thread. It clones the connection, runs the statement, reads the
// first block of rows and then serves further blocks until it is told to quit;
// the clone is made, used and closed on this thread only.
class SqlWorkerThread : public QThread
{
public:
    SqlWorkerThread(SqlWorker *worker, const QString &sourceName, const QString &sql,
                    const QVariantList &params, bool readOnly)
        : m_worker(worker), m_sourceName(sourceName), m_sql(sql), m_params(params),
          m_readOnly(readOnly),
          m_cloneName(QStringLiteral("quib:worker:%1").arg(cloneCounter.fetchAndAddRelaxed(1) + 1))
    {}

    // Called from outside the thread. The flags cover the time when no handle is set: execute()
    // looks at m_cancelRequested once the clone is open, and m_stop is the stop flag given to the
    // script. With a handle set, the running statement is interrupted through it.
    void cancel()
    {
        // Keeps execute() from clearing or freeing a handle while it is in use here.
        QMutexLocker lock(&m_handleMutex);
        m_cancelRequested = true;
        m_stop = true;
        if (m_sqlite)
            sqlite3_interrupt(m_sqlite);
        if (m_pgCancel) {
            char message[256];
            PQcancel(m_pgCancel, message, int(sizeof message));
        }
    }

    // Reads more rows through the thread's connection; called from the window thread.
    qint64 fetch(qint64 maxRows, std::vector<QVariant> &cells, bool *atEnd, QString *error)
    {
        qint64 read = -1;
        if (!m_server)
            return -1;
        // The captures by reference hold because the call blocks until the lambda has run. It must
        // come from another thread, as the worker thread would wait for itself.
        QMetaObject::invokeMethod(
            m_server,
            [&] {
                if (!m_cursor) {
                    *atEnd = true;
                    *error = QStringLiteral("Az eredmény már le van zárva");
                    return;
                }
                read = m_cursor->fetch(maxRows, cells);
                *atEnd = m_cursor->atEnd();
                *error = m_cursor->errorString();
            },
            Qt::BlockingQueuedConnection);
        return read;
    }

    // Lets the result rest (DbCursor::rest()) on the thread's connection,
    // without waiting for it; called from the window thread.
    void rest()
    {
        if (!m_server)
            return;
        QMetaObject::invokeMethod(
            m_server,
            [this] {
                if (m_cursor)
                    m_cursor->rest();
            },
            Qt::QueuedConnection);
    }

    // Filled by the run, read by the window thread once the outcome arrived.
    QSqlRecord record;
    QList<DbField> fields;
    std::vector<QVariant> firstCells;
    qint64 firstRows = 0;
    bool firstAtEnd = true;
    QString firstError;

protected:
    void run() override
    {
        // Made here so that it belongs to this thread: calls invoked on it are carried out by the
        // event loop in exec().
        QObject server;
        m_server = &server;
        execute();
        exec();
        // The cursor goes first, since Qt wants no query left on a connection that is removed.
        m_cursor.reset();
        if (QSqlDatabase::contains(m_cloneName)) {
            {
                // The inner block ends this copy before removeDatabase(), which would otherwise
                // find the connection still in use; false keeps Qt from opening it again.
                QSqlDatabase db = QSqlDatabase::database(m_cloneName, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(m_cloneName);
        }
        m_server = nullptr;
    }

private:
    void post(std::function<void(SqlWorker *)> call)
    {
        SqlWorker *worker = m_worker;
        QMetaObject::invokeMethod(
            worker, [worker, call] { call(worker); }, Qt::QueuedConnection);
    }

    void execute()
    {
        SqlRunResult result;
        result.started = QDateTime::currentDateTime();
        post([](SqlWorker *w) { Q_EMIT w->progress(); });

        // Cloned by name, since a QSqlDatabase object may only be used on the thread that made it.
        QSqlDatabase db = QSqlDatabase::cloneDatabase(m_sourceName, m_cloneName);
        bool ok = db.isValid() && db.open();
        if (!ok) {
            result.errorString = db.isValid()
                                     ? DbError::reason(db.lastError())
                                     : QStringLiteral("A lemásolandó kapcsolat már nem létezik");
        } else {
            // From here on cancel() can reach the statement. A request made while the connection
            // was opening found no handle, so the flag is checked under the same lock that
            // publishes the handles.
            QMutexLocker lock(&m_handleMutex);
            m_sqlite = DbHandles::sqlite(db);
            if (PGconn *conn = DbHandles::postgres(db))
                m_pgCancel = PQgetCancel(conn);
            if (m_cancelRequested) {
                ok = false;
                result.errorString = QStringLiteral("A futtatás megszakítva");
            }
        }
        if (ok && !m_params.isEmpty()) {
            result.statementCount = 1;
            m_cursor = std::make_unique<DbCursor>(db);
            m_cursor->setExclusiveConnection(true);
            m_cursor->setReadOnly(m_readOnly);
            ok = m_cursor->exec(m_sql, m_params);
            if (!ok) {
                result.errorString = m_cursor->errorString();
                result.failedStatement = 1;
                result.refusedAsWriting = m_cursor->refusedAsWriting();
            }
            result.isSelect = ok && m_cursor->isSelect();
            result.rowsAffected = ok ? m_cursor->rowsAffected() : -1;
        } else if (ok) {
            DbScript script(db);
            script.setExclusiveConnection(true);
            script.setReadOnly(m_readOnly);
            script.setStopFlag(&m_stop);
            ok = script.run(m_sql);
            result.statementCount = script.statementCount();
            result.failedStatement = script.failedStatement();
            result.refusedAsWriting = script.refusedAsWriting();
            if (!ok)
                result.errorString = script.errorString();
            result.isSelect = ok && script.lastIsSelect();
            result.rowsAffected = script.rowsAffected();
            // The script object ends with this block, so the cursor of its last result is taken
            // over.
            m_cursor = script.takeLastResult();
        }
        if (ok && result.isSelect && m_cursor) {
            record = m_cursor->record();
            fields = m_cursor->fields();
            firstRows = m_cursor->fetch(firstBlock, firstCells);
            firstAtEnd = m_cursor->atEnd();
            firstError = m_cursor->errorString();
            // A failed first block fails the whole run, even though the statement itself was
            // accepted.
            if (firstRows < 0) {
                ok = false;
                result.errorString = firstError;
                firstRows = 0;
            }
        }
        {
            // The handles are withdrawn while the clone is still open, so a late cancel() meets
            // null instead of a closed connection or a freed PGcancel.
            QMutexLocker lock(&m_handleMutex);
            m_sqlite = nullptr;
            if (m_pgCancel)
                PQfreeCancel(m_pgCancel);
            m_pgCancel = nullptr;
        }
        result.finished = QDateTime::currentDateTime();
        result.ok = ok;
        if (!ok)
            result.isSelect = false;
        if (!ok || !result.isSelect)
            m_cursor.reset();
        post([](SqlWorker *w) { Q_EMIT w->progress(); });
        // Posted last: the record, the fields and the first block are complete before the window
        // thread hears of them, so it reads them without a lock.
        post([result](SqlWorker *w) { w->deliver(result); });
    }

    SqlWorker *m_worker;
    QString m_sourceName;
    QString m_sql;
    QVariantList m_params;
    bool m_readOnly = false;
    QString m_cloneName;
    // Lives on the stack of run(), so it is set only while the thread runs.
    QObject *m_server = nullptr;
    std::unique_ptr<DbCursor> m_cursor;
    // Guards both handles and m_cancelRequested.
    QMutex m_handleMutex;
    sqlite3 *m_sqlite = nullptr;
    PGcancel *m_pgCancel = nullptr;
    bool m_cancelRequested = false;
    std::atomic_bool m_stop = false;
};

namespace {

// Ends the thread when its last user lets go: the worker, or the rows taken from it.
std::shared_ptr<SqlWorkerThread> makeThread(SqlWorker *worker, const QString &source,
                                            const QString &sql, const QVariantList &params,
                                            bool readOnly)
{
    return std::shared_ptr<SqlWorkerThread>(
        new SqlWorkerThread(worker, source, sql, params, readOnly), [](SqlWorkerThread *thread) {
            // Ends exec(), where a thread with an open result waits for calls. Deleting a QThread
            // that still runs is fatal, hence the wait.
            thread->quit();
            // A statement still running is stopped;
            // asked again in case the first request
            // came before it reached the server.
            while (!thread->wait(100))
                thread->cancel();
            delete thread;
        });
}

class WorkerRowSource : public DbRowSource
{
public:
    explicit WorkerRowSource(std::shared_ptr<SqlWorkerThread> thread)
        : m_thread(std::move(thread)), m_record(m_thread->record), m_fields(m_thread->fields),
          m_pending(std::move(m_thread->firstCells), m_thread->firstRows),
          m_serverDone(m_thread->firstAtEnd), m_error(m_thread->firstError)
    {
        m_thread->firstCells.clear();
    }

    QSqlRecord record() const override { return m_record; }
    QList<DbField> fields() const override { return m_fields; }
    bool atEnd() const override { return m_serverDone && m_pending.rows() == 0; }
    QString errorString() const override { return m_error; }
    void rest() override
    {
        if (!m_serverDone)
            m_thread->rest();
    }

    // Serves pending rows first and asks the thread only for the rest: with 256 rows pending and
    // maxRows 300, it requests 44 more.
    qint64 fetch(qint64 maxRows, std::vector<QVariant> &cells) override
    {
        if (maxRows <= 0 || atEnd())
            return 0;
        const int columns = m_record.count();
        qint64 got = m_pending.takeInto(maxRows, columns, cells);
        if (got < maxRows && !m_serverDone) {
            bool done = true;
            QString error;
            const qint64 read = m_thread->fetch(maxRows - got, cells, &done, &error);
            m_serverDone = done || read < 0;
            if (!error.isEmpty())
                m_error = error;
            // Rows already taken are still handed over; the error stays in errorString(), and
            // m_serverDone makes the next call return 0.
            if (read < 0)
                return got > 0 ? got : -1;
            got += read;
        }
        return got;
    }

private:
    // Must stay the first member, because the others are initialised from it in order of
    // declaration.
    std::shared_ptr<SqlWorkerThread> m_thread;
    QSqlRecord m_record;
    QList<DbField> m_fields;
    PendingRows m_pending;
    bool m_serverDone = true;
    QString m_error;
};

} // namespace

SqlWorker::SqlWorker(QObject *parent) : QObject(parent) {}

SqlWorker::~SqlWorker()
{
    // Asked at once, because the deleter waits 100 ms before its own first request.
    if (m_thread && m_running)
        m_thread->cancel();
    m_thread.reset();
}

bool SqlWorker::start(const QString &connectionName, const QString &sql, const QVariantList &params,
                      bool readOnly)
{
    if (m_running)
        return false;
    // Ends the thread of an earlier run whose rows were not taken, and waits for it.
    m_thread.reset();
    m_result = SqlRunResult();
    m_running = true;
    m_thread = makeThread(this, connectionName, sql, params, readOnly);
    m_thread->start(QThread::IdlePriority);
    return true;
}

void SqlWorker::cancel()
{
    if (m_running && m_thread)
        m_thread->cancel();
}

// The state is settled before finished() is emitted, so a slot may call takeRows() or start()
// straight away.
void SqlWorker::deliver(const SqlRunResult &result)
{
    m_result = result;
    m_running = false;
    // Without rows to serve the thread has nothing left to do.
    if (!result.ok || !result.isSelect)
        m_thread.reset();
    Q_EMIT finished();
}

std::unique_ptr<DbRowSource> SqlWorker::takeRows()
{
    if (m_running || !m_thread || !m_result.ok || !m_result.isSelect)
        return nullptr;
    // The source now holds the thread, so the rows can outlive this worker and a second call
    // returns null.
    auto source = std::make_unique<WorkerRowSource>(std::move(m_thread));
    m_thread.reset();
    return source;
}
