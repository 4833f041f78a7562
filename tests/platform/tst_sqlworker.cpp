/*
 * Runs SQL statements through a SqlWorker and checks what the window thread gets back. openFresh()
 * fills the shared m_db with a table of 700 rows, start() takes a connection name and a statement,
 * and the outcome arrives as a finished signal once the event loop turns. After that signal
 * result() tells how the run went and takeRows() hands over the rows of a SELECT. The tests also
 * start a second run, cancel a long statement and destroy the worker in the middle of one.
 */
#include "dbtestcase.h"
#include "quibtest.h"

#include "platform/lazyquerymodel.h"
#include "platform/sqlworker.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

class TestSqlWorker : public DbTestCase
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls the slot with the _data suffix before its test and runs the test once per row;
    // the tests read the row's backend column with QFETCH. unknownConnection() has no such slot
    // and runs once.
    void resultRowsReachTheWindowThread_data() { DbTestEnv::addBackendRows(); }
    void resultRowsReachTheWindowThread();
    void statementCountsRows_data() { DbTestEnv::addBackendRows(); }
    void statementCountsRows();
    void refusedStatementReportsError_data() { DbTestEnv::addBackendRows(); }
    void refusedStatementReportsError();
    void secondRunRefusedWhileRunning_data() { DbTestEnv::addBackendRows(); }
    void secondRunRefusedWhileRunning();
    void cancelStopsLongStatement_data() { DbTestEnv::addBackendRows(); }
    void cancelStopsLongStatement();
    void destroyingWorkerWhileRunning_data() { DbTestEnv::addBackendRows(); }
    void destroyingWorkerWhileRunning();
    void unknownConnection();

private:
    bool openFresh(const QString &backend);
    // Statements the server runs now for this database, but for this one:
    // the worker's (a cursor's FETCH, whose text does not name the query).
    int runningSleeps()
    {
        // Runs on the window's own connection, which pg_backend_pid() keeps out of the count. A
        // failed query gives -1, which can match neither the 1 nor the 0 the caller waits for.
        QSqlQuery q(m_db->connection());
        return q.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                     "current_database() AND state = 'active' AND pid <> "
                                     "pg_backend_pid() AND backend_type = 'client backend'")) &&
                       q.next()
                   ? q.value(0).toInt()
                   : -1;
    }
    // Waits for the run to finish, at most a minute.
    static bool waitFinished(SqlWorker &worker, QSignalSpy &finished)
    {
        // QSignalSpy::wait() wants a new emission, so waiting for a run that has already reported
        // would last the whole minute and then fail.
        return worker.isRunning() ? finished.wait(60000) : true;
    }
    QString longStatement(const QString &backend) const
    {
        // Both statements outlast the 60 second waits by far: SQLite has to count to nine billion,
        // PostgreSQL sleeps for an hour. A run that ends sooner was therefore stopped.
        return backend == DbTestEnv::sqlite()
                   ? QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM "
                                    "c WHERE x < 9000000000) SELECT count(*) FROM c")
                   : QStringLiteral("SELECT pg_sleep(3600)");
    }
};

// Leaves a table with ids 1 to 700 and names 'item 1' to 'item 700'. It gives false at the first
// step that fails, so callers check it before they start a worker.
bool TestSqlWorker::openFresh(const QString &backend)
{
    if (!openEmpty(backend))
        return false;
    QSqlQuery q(m_db->connection());
    if (!q.exec(QStringLiteral("CREATE TABLE items (id integer, name varchar(20))")))
        return false;
    // One transaction spares a commit per row, and other connections see the rows only after the
    // commit at the end.
    if (!m_db->startTransaction())
        return false;
    // The single arg() replaces both places of %1, so i = 7 inserts (7, 'item 7').
    for (int i = 1; i <= 700; ++i)
        if (!q.exec(QStringLiteral("INSERT INTO items VALUES (%1, 'item %1')").arg(i)))
            return false;
    return m_db->commit();
}

void TestSqlWorker::resultRowsReachTheWindowThread()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    SqlWorker worker;
    // Spies record only what is emitted after they connect, so they come before start().
    QSignalSpy progress(&worker, &SqlWorker::progress);
    QSignalSpy finished(&worker, &SqlWorker::finished);
    QVERIFY(worker.start(m_db->connectionName(),
                         QStringLiteral("SELECT id, name FROM items ORDER BY id")));
    QVERIFY(worker.isRunning());
    QVERIFY(waitFinished(worker, finished));
    QCOMPARE(finished.size(), 1);
    // The number of progress signals is compared exactly; a run that reports more or fewer of them
    // fails here.
    QCOMPARE(progress.size(), 2);
    const SqlRunResult result = worker.result();
    QVERIFY2(result.ok, qPrintable(result.errorString));
    QVERIFY(result.isSelect);
    QVERIFY(result.started.isValid());
    // Equality is allowed because a short statement can start and end within the same clock tick.
    QVERIFY(result.finished >= result.started);

    LazyQueryModel model;
    // Set before the source, so that the first load already stops at 100 of the 700 rows and
    // leaves something to fetch.
    model.setBlockSize(100);
    model.setSource(worker.takeRows());
    QVERIFY(!worker.takeRows()); // handed over once
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.rowCount(), 100);
    QVERIFY(model.canFetchMore());
    QVERIFY2(model.fetchAll(), qPrintable(model.errorString()));
    QCOMPARE(model.rowCount(), 700);
    QCOMPARE(model.value(699, 1).toString(), QStringLiteral("item 700"));
    // Checks the ids one by one to catch a row lost, doubled or misplaced where two blocks meet:
    // row 99 must hold 100 and row 100 must hold 101.
    for (int row = 0; row < 700; ++row)
        QCOMPARE(model.value(row, 0).toInt(), row + 1);

    // The worker is free for the next run while the model still reads its rows.
    QVERIFY(worker.start(m_db->connectionName(), QStringLiteral("SELECT count(*) FROM items")));
    // The spy still holds the first run's signal, but its wait() looks for a further one, so it
    // can be used again.
    QVERIFY(waitFinished(worker, finished));
    LazyQueryModel count;
    count.setSource(worker.takeRows());
    QCOMPARE(count.value(0, 0).toInt(), 700);
}

void TestSqlWorker::statementCountsRows()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    SqlWorker worker;
    QSignalSpy finished(&worker, &SqlWorker::finished);
    QVERIFY(worker.start(m_db->connectionName(),
                         QStringLiteral("UPDATE items SET name = 'cheap' WHERE id <= 40")));
    QVERIFY(waitFinished(worker, finished));
    const SqlRunResult result = worker.result();
    QVERIFY2(result.ok, qPrintable(result.errorString));
    QVERIFY(!result.isSelect);
    // Ids 1 to 40 match the WHERE clause, out of 700.
    QCOMPARE(result.rowsAffected, 40);
    QVERIFY(!worker.takeRows());
    // The change is in the database the window sees.
    QSqlQuery q(m_db->connection());
    // Reads through m_db and not through the worker, so the update must have been committed by the
    // time finished arrives.
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM items WHERE name = 'cheap'")) && q.next());
    QCOMPARE(q.value(0).toInt(), 40);
}

void TestSqlWorker::refusedStatementReportsError()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    SqlWorker worker;
    QSignalSpy finished(&worker, &SqlWorker::finished);
    // start() accepts the statement, since the database refuses it only when it runs; the refusal
    // then shows in result().
    QVERIFY(worker.start(m_db->connectionName(), QStringLiteral("SELECT * FROM no_such_table")));
    QVERIFY(waitFinished(worker, finished));
    QVERIFY(!worker.result().ok);
    QVERIFY(worker.result().errorString.contains(QStringLiteral("no_such_table")));
    QVERIFY(!worker.isRunning());
    QVERIFY(!worker.takeRows());
}

void TestSqlWorker::secondRunRefusedWhileRunning()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    SqlWorker worker;
    QSignalSpy finished(&worker, &SqlWorker::finished);
    QVERIFY(worker.start(m_db->connectionName(), QStringLiteral("SELECT id FROM items")));
    // The outcome reaches the window thread only through its event loop, so the
    // worker counts as running until then.
    QVERIFY(!worker.start(m_db->connectionName(), QStringLiteral("SELECT 1")));
    QVERIFY(waitFinished(worker, finished));
    // The refused start() must not leave a second finished signal behind.
    QCOMPARE(finished.size(), 1);
    QVERIFY(worker.result().ok);
    QVERIFY(worker.start(m_db->connectionName(), QStringLiteral("SELECT 1")));
    QVERIFY(waitFinished(worker, finished));
    QCOMPARE(finished.size(), 2);
}

void TestSqlWorker::cancelStopsLongStatement()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    SqlWorker worker;
    QSignalSpy finished(&worker, &SqlWorker::finished);
    QVERIFY(worker.start(m_db->connectionName(), longStatement(backend)));
    // Cancel until it takes: the statement may not have reached the server yet.
    QTimer again;
    // The timer fires while finished.wait() below turns the event loop, so cancel() is repeated
    // about every 50 ms until the run reports its end.
    connect(&again, &QTimer::timeout, &worker, &SqlWorker::cancel);
    again.start(50);
    worker.cancel();
    // Waits without looking at isRunning(): the event loop has not turned since start(), so the
    // signal cannot have come yet.
    QVERIFY(finished.wait(60000));
    again.stop();
    // A cancelled run counts as failed and carries an error text, as a refused statement does.
    QVERIFY(!worker.result().ok);
    QVERIFY(!worker.result().errorString.isEmpty());
    // The window's own connection is untouched.
    QSqlQuery q(m_db->connection());
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM items")) && q.next());
    QCOMPARE(q.value(0).toInt(), 700);
}

void TestSqlWorker::destroyingWorkerWhileRunning()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    QElapsedTimer clock;
    {
        // The inner block makes the worker's destructor run at its closing brace, before the time
        // is read.
        SqlWorker worker;
        QSignalSpy progress(&worker, &SqlWorker::progress);
        QVERIFY(worker.start(m_db->connectionName(), longStatement(backend)));
        QVERIFY(progress.wait(60000));
        if (backend == DbTestEnv::postgres())
            // The statement has reached the server.
            QTRY_COMPARE_WITH_TIMEOUT(runningSleeps(), 1, 20000);
        // Started last, so that the clock measures the destructor and not the wait for the
        // statement to get going.
        clock.start();
        // Going away stops the statement, long before it would end by itself.
    }
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    // The server may need a moment to end its side after the worker has gone, so the count is
    // polled until it drops to 0.
    if (backend == DbTestEnv::postgres())
        QTRY_COMPARE_WITH_TIMEOUT(runningSleeps(), 0, 20000);
    QSqlQuery q(m_db->connection());
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM items")) && q.next());
}

void TestSqlWorker::unknownConnection()
{
    SqlWorker worker;
    QSignalSpy finished(&worker, &SqlWorker::finished);
    // An unknown connection name is not refused by start() either; the run begins and ends with an
    // error in result().
    QVERIFY(worker.start(QStringLiteral("no such connection"), QStringLiteral("SELECT 1")));
    QVERIFY(waitFinished(worker, finished));
    QVERIFY(!worker.result().ok);
    QVERIFY(!worker.result().errorString.isEmpty());
}

QUIB_TEST_MAIN(TestSqlWorker)
#include "tst_sqlworker.moc"
