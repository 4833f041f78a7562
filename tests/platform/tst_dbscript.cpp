/*
 * Runs SQL scripts of several statements through DbScript and SqlWorker and checks how they are
 * split, counted and stopped at an error. Each test opens a fresh database with one table t and
 * runs its scripts on the session's connection or, with the worker, by that connection's name.
 * Most then read t back through names(), so the stored rows are checked as well as the reported
 * numbers. The tests with a _data slot take the backend from their row; the empty script runs on
 * SQLite alone.
 */
#include "dbtestcase.h"
#include "quibtest.h"

#include "platform/dbscript.h"
#include "platform/lazyquerymodel.h"
#include "platform/sqlworker.h"

#include <QSignalSpy>

class TestDbScript : public DbTestCase
{
    Q_OBJECT

private Q_SLOTS:
    void twoStatementsRunAlike_data() { DbTestEnv::addBackendRows(); }
    void twoStatementsRunAlike();
    void stopsAtFirstError_data() { DbTestEnv::addBackendRows(); }
    void stopsAtFirstError();
    void failureInsideTransactionKeepsTheRest_data() { DbTestEnv::addBackendRows(); }
    void failureInsideTransactionKeepsTheRest();
    void lastQueryLeftForTheCaller_data() { DbTestEnv::addBackendRows(); }
    void lastQueryLeftForTheCaller();
    void workerRunsScripts_data() { DbTestEnv::addBackendRows(); }
    void workerRunsScripts();
    void emptyScript();

private:
    // Leaves an empty table t whose primary key lets a test provoke a failure by repeating an id.
    bool openFresh(const QString &backend);
    // Rows come in id order, so the list shows which inserts took effect. A failed query gives an
    // empty list, just as an empty table does.
    QStringList names()
    {
        QStringList out;
        QSqlQuery q(sql());
        if (q.exec(QStringLiteral("SELECT name FROM t ORDER BY id")))
            while (q.next())
                out << q.value(0).toString();
        return out;
    }
};

bool TestDbScript::openFresh(const QString &backend)
{
    return openEmpty(backend) &&
           m_db->exec(QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY, name "
                                     "varchar(20))"));
}

void TestDbScript::twoStatementsRunAlike()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    DbScript script(sql());
    // The semicolon in 'a;1' is inside a literal and must not end the statement: a split at each
    // one would give three pieces instead of two. The last statement needs no closing semicolon.
    QVERIFY2(script.run(QStringLiteral("insert into t values (1, 'a;1');\n"
                                       "insert into t values (2, 'b')")),
             qPrintable(script.errorString()));
    QCOMPARE(script.statementCount(), 2);
    QCOMPARE(script.statementsRun(), 2);
    QCOMPARE(script.failedStatement(), 0);
    // Each insert adds one row, so 1 shows that the figure is not summed over the script.
    QCOMPARE(script.rowsAffected(), 1);
    QCOMPARE(names(), (QStringList{QStringLiteral("a;1"), QStringLiteral("b")}));
}

void TestDbScript::stopsAtFirstError()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    DbScript script(sql());
    QVERIFY(!script.run(QStringLiteral("insert into t values (1, 'a');"
                                       "insert into nowhere values (2);"
                                       "insert into t values (3, 'c')")));
    // Statements are numbered from 1, which leaves 0 for no failure. Here the first ran, the
    // second failed and is not counted as run, and the third was not reached.
    QCOMPARE(script.failedStatement(), 2);
    QCOMPARE(script.statementsRun(), 1);
    QVERIFY2(script.errorString().startsWith(QStringLiteral("2. utasítás: ")),
             qPrintable(script.errorString()));
    QVERIFY2(script.serverError().contains(QStringLiteral("nowhere")),
             qPrintable(script.serverError()));
    // Outside a transaction what ran before the failure stays; nothing after it ran.
    QCOMPARE(names(), QStringList{QStringLiteral("a")});
    QVERIFY(!m_db->inTransaction());
}

// A failing statement inside the session's transaction is undone alone; the
// transaction goes on with what ran before and after it.
void TestDbScript::failureInsideTransactionKeepsTheRest()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    QVERIFY(m_db->startTransaction());
    DbScript script(sql());
    // Its key 1 is what makes the second statement of the next script fail.
    QVERIFY(script.run(QStringLiteral("insert into t values (1, 'a')")));
    QVERIFY(!script.run(QStringLiteral("insert into t values (2, 'b'); "
                                       "insert into t values (1, 'duplicate key')")));
    QCOMPARE(script.failedStatement(), 2);
    QVERIFY(m_db->inTransaction());
    // PostgreSQL refuses further statements after an error until something is rolled back, so this
    // insert works only if the failure was undone inside the still open transaction.
    QVERIFY2(script.run(QStringLiteral("insert into t values (3, 'c')")),
             qPrintable(script.errorString()));
    QVERIFY2(m_db->commit(), qPrintable(m_db->errorString()));
    QCOMPARE(names(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

void TestDbScript::lastQueryLeftForTheCaller()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    DbScript script(sql());
    // By default the last statement's rows are kept.
    QVERIFY(script.run(QStringLiteral("insert into t values (1, 'a'); select name from t")));
    QVERIFY(script.lastIsSelect());
    std::unique_ptr<DbCursor> rows = script.takeLastResult();
    QVERIFY(rows);
    std::vector<QVariant> cells;
    QCOMPARE(rows->fetch(10, cells), 1);
    QCOMPARE(cells.front().toString(), QStringLiteral("a"));
    // The cursor is given up before the next script writes to the table it reads.
    rows.reset();

    // With this set the last statement is split off but not run: one of the two is executed, and
    // lastQuery() hands over the text of the other.
    script.setLeaveLastQuery(true);
    QVERIFY(script.run(QStringLiteral("insert into t values (2, 'b');\n"
                                      "-- the grid shows this\nselect name from t order by id;")));
    QCOMPARE(script.statementsRun(), 1);
    // The statement as the splitter gives it: from its first word, without its ";".
    QCOMPARE(script.lastQuery(), QStringLiteral("select name from t order by id"));
    QVERIFY(!script.takeLastResult());
    QCOMPARE(names(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

void TestDbScript::workerRunsScripts()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    SqlWorker worker;
    // Attached before start(), so that a run which ends quickly is not missed.
    QSignalSpy finished(&worker, &SqlWorker::finished);
    QVERIFY(worker.start(m_db->connectionName(),
                         QStringLiteral("insert into t values (1, 'a'); insert into t values (2, "
                                        "'b'); select name from t order by id desc")));
    QVERIFY(finished.wait(60000));
    const SqlRunResult result = worker.result();
    QVERIFY2(result.ok, qPrintable(result.errorString));
    QCOMPARE(result.statementCount, 3);
    QCOMPARE(result.failedStatement, 0);
    QVERIFY(result.isSelect);
    LazyQueryModel model;
    model.setSource(worker.takeRows());
    // The model reads its rows lazily, so the count is compared only once all of them are fetched.
    // Descending order puts 'b' in row 0.
    QVERIFY(model.fetchAll());
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.value(0, 0).toString(), QStringLiteral("b"));

    // The same worker is started again once its first run has finished. Key 1 is taken, so the
    // second statement fails: row 3 stays and row 4 is not inserted.
    QVERIFY(worker.start(m_db->connectionName(),
                         QStringLiteral("insert into t values (3, 'c'); insert into t values (1, "
                                        "'again'); insert into t values (4, 'd')")));
    QVERIFY(finished.wait(60000));
    QVERIFY(!worker.result().ok);
    QCOMPARE(worker.result().failedStatement, 2);
    QCOMPARE(names(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

void TestDbScript::emptyScript()
{
    QVERIFY2(openFresh(DbTestEnv::sqlite()), qPrintable(m_env.error()));
    DbScript script(sql());
    // The first semicolon belongs to the comment and the second ends nothing, so no statement
    // remains. That is a failure with a message, not an empty success.
    QVERIFY(!script.run(QStringLiteral(" -- nothing;\n ; ")));
    QCOMPARE(script.statementCount(), 0);
    QVERIFY(!script.errorString().isEmpty());
}

QUIB_TEST_MAIN(TestDbScript)
#include "tst_dbscript.moc"
