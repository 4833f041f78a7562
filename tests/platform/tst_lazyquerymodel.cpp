/*
 * Checks a table model that reads query results block by block, on the database backends the test
 * environment offers. Each test calls openFresh for a database with a numbered table, then
 * setQuery, which already delivers the first block; fetchMore, fetchUntil and fetchAll append the
 * rest. The tests compare row counts, values and signals while the same connection is used for
 * other statements, transactions and failures. The expected numbers follow from the row count
 * given to openFresh and the block size, so the two must be changed together.
 */
#include "dbtestcase.h"
#include "quibtest.h"

#include "platform/dbcursor.h"
#include "platform/lazyquerymodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

// A test with a _data slot runs once for each backend row and fetches the name from the "backend"
// column. The three without one ask for PostgreSQL themselves, since they check how its cursors
// and transactions behave.
class TestLazyQueryModel : public DbTestCase
{
    Q_OBJECT

private Q_SLOTS:
    void fetchesInBlocks_data() { DbTestEnv::addBackendRows(); }
    void fetchesInBlocks();
    void viewFetchesAsItScrolls_data() { DbTestEnv::addBackendRows(); }
    void viewFetchesAsItScrolls();
    void otherStatementsWhileReading_data() { DbTestEnv::addBackendRows(); }
    void otherStatementsWhileReading();
    void postgresReadsThroughServerCursor();
    void emptyResultKeepsColumns_data() { DbTestEnv::addBackendRows(); }
    void emptyResultKeepsColumns();
    void statementWithoutRows_data() { DbTestEnv::addBackendRows(); }
    void statementWithoutRows();
    void refusedStatement_data() { DbTestEnv::addBackendRows(); }
    void refusedStatement();
    void rowReturningStatementsThatAreNoQuery_data() { DbTestEnv::addBackendRows(); }
    void rowReturningStatementsThatAreNoQuery();
    void resultInsideTransaction_data() { DbTestEnv::addBackendRows(); }
    void resultInsideTransaction();
    void rolledBackCursorLeavesNewTransactionAlone();
    void failedQueryInsideTransaction();
    void valuesAndTypes_data() { DbTestEnv::addBackendRows(); }
    void valuesAndTypes();
    void signalsMatchTheRows_data() { DbTestEnv::addBackendRows(); }
    void signalsMatchTheRows();

private:
    bool openFresh(const QString &backend, int rows);
};

// Fills table big with ids 1 to rows, where row n is named "name n" and has the amount n * 1.25,
// so row 1000 holds 1250. Returns false at the first step that fails; callers then show the error
// of the environment.
bool TestLazyQueryModel::openFresh(const QString &backend, int rows)
{
    if (!openEmpty(backend))
        return false;
    QSqlQuery q(sql());
    if (!q.exec(QStringLiteral("CREATE TABLE big (id integer PRIMARY KEY, name varchar(50), "
                               "amount numeric(12,2))")))
        return false;
    // SQLite counts with a recursive query, PostgreSQL with generate_series. The recursive form
    // begins with SELECT 1 and would insert one row even for a limit of 0, which is why the return
    // below skips the fill when no rows are wanted.
    const QString fill =
        backend == DbTestEnv::sqlite()
            ? QStringLiteral(
                  "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                  "WHERE x < %1) INSERT INTO big SELECT x, 'name ' || x, x * 1.25 FROM c")
            : QStringLiteral("INSERT INTO big SELECT x, 'name ' || x, x * 1.25 "
                             "FROM generate_series(1, %1) AS x");
    return rows == 0 || q.exec(fill.arg(rows));
}

void TestLazyQueryModel::fetchesInBlocks()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 1000), qPrintable(m_env.error()));
    LazyQueryModel model;
    model.setBlockSize(100);
    // The spy has to be in place before setQuery, because the first block is announced by
    // rowsInserted too and counts in the total at the end.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QVERIFY2(model.setQuery(sql(), QStringLiteral("SELECT id, name, amount FROM big ORDER BY id;")),
             qPrintable(model.errorString()));
    QVERIFY(model.isSelect());
    QCOMPARE(model.rowCount(), 100);
    QCOMPARE(model.columnCount(), 3);
    QVERIFY(model.canFetchMore());
    QVERIFY(!model.isComplete());
    model.fetchMore();
    QCOMPARE(model.rowCount(), 200);
    QCOMPARE(model.value(199, 0).toInt(), 200);
    // fetchUntil may read past the wanted row to the end of a block, but it must not read the
    // whole result. The check therefore gives a range and no exact count.
    QVERIFY(model.fetchUntil(450));
    QVERIFY(model.rowCount() >= 450 && model.rowCount() < 1000);
    QVERIFY(model.fetchAll());
    QCOMPARE(model.rowCount(), 1000);
    QVERIFY(!model.canFetchMore());
    QVERIFY(model.isComplete());
    QCOMPARE(model.data(model.index(999, 0)).toInt(), 1000);
    QCOMPARE(model.data(model.index(999, 1)).toString(), QStringLiteral("name 1000"));
    QCOMPARE(model.data(model.index(999, 2)).toDouble(), 1250.0);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
    QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1);
    // No row was read twice or skipped.
    for (int row = 0; row < 1000; ++row)
        QCOMPARE(model.value(row, 0).toInt(), row + 1);
    // Arguments 1 and 2 of rowsInserted are the first and last new row, both included: a block of
    // rows 0 to 99 counts as 99 - 0 + 1 = 100. The sum must reach 1000, or a view would show fewer
    // or more rows than the model has.
    qint64 insertedRows = 0;
    for (const QList<QVariant> &args : std::as_const(inserted))
        insertedRows += args.at(2).toInt() - args.at(1).toInt() + 1;
    QCOMPARE(insertedRows, 1000);
}

void TestLazyQueryModel::viewFetchesAsItScrolls()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 500), qPrintable(m_env.error()));
    LazyQueryModel model;
    model.setBlockSize(50);
    QVERIFY(model.setQuery(sql(), QStringLiteral("SELECT id FROM big ORDER BY id")));
    // What a view does when it is scrolled to the bottom.
    int rounds = 0;
    while (model.canFetchMore(QModelIndex())) {
        model.fetchMore(QModelIndex());
        ++rounds;
    }
    QCOMPARE(model.rowCount(), 500);
    // The tenth block is full as well, so nothing in it tells that the result is over.
    // canFetchMore stays true until one more read comes back empty.
    QCOMPARE(rounds, 10); // 9 blocks after the first, and one that finds the end
}

void TestLazyQueryModel::otherStatementsWhileReading()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 300), qPrintable(m_env.error()));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE other (v integer)"));
    LazyQueryModel model;
    model.setBlockSize(100);
    QVERIFY(model.setQuery(sql(), QStringLiteral("SELECT id FROM big ORDER BY id")));
    QCOMPARE(model.rowCount(), 100);
    // The window goes on using the connection: table lists, a statement, a second query.
    QUIB_EXEC(sql(), QStringLiteral("INSERT INTO other VALUES (1)"));
    // This query is still active, and a second model opens and finishes its own result, while the
    // first model has 200 rows left to read. None of them may end or move the first reader.
    QSqlQuery q(sql());
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM big")) && q.next());
    QCOMPARE(q.value(0).toInt(), 300);
    LazyQueryModel second;
    QVERIFY(second.setQuery(sql(), QStringLiteral("SELECT v FROM other")));
    QVERIFY(second.fetchAll());
    QCOMPARE(second.rowCount(), 1);
    // Reading goes on from row 100 as if nothing had happened; value(299, 0) being 300 shows that
    // no block was lost.
    QVERIFY2(model.fetchAll(), qPrintable(model.errorString()));
    QCOMPARE(model.rowCount(), 300);
    QCOMPARE(model.value(299, 0).toInt(), 300);
}

void TestLazyQueryModel::postgresReadsThroughServerCursor()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    QVERIFY2(openFresh(DbTestEnv::postgres(), 1000), qPrintable(m_env.error()));
    // Outside a transaction a cursor reads in a transaction of its own on a
    // read connection of the session, which ends with the cursor.
    auto openReads = [this] {
        // Counts the sessions of this database that hold a transaction open without running
        // anything. The session that asks is active at that moment and does not count itself. A
        // failed query gives -1, which matches neither of the expected values 0 and 1.
        QSqlQuery q(sql());
        return q.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                     "current_database() AND state = 'idle in transaction'")) &&
                       q.next()
                   ? q.value(0).toInt()
                   : -1;
    };
    {
        // The inner block ends the cursor's life, and its destruction must also end the read
        // transaction: the count goes from 1 back to 0 right after the brace.
        DbCursor cursor(sql());
        cursor.setBlockSize(10);
        QVERIFY(cursor.exec(QStringLiteral("SELECT id FROM big ORDER BY id")));
        QVERIFY(cursor.usesServerCursor());
        QVERIFY(cursor.usesReadConnection());
        QCOMPARE(openReads(), 1);
        // fetch appends the cells to the vector. With one column 25 rows give 25 cells, and with
        // blocks of 10 the call has to cross two block borders to collect them.
        std::vector<QVariant> cells;
        // The first block was read at open; the rest come block by block.
        QCOMPARE(cursor.fetch(25, cells), 25);
        QCOMPARE(cells.size(), size_t(25));
        QCOMPARE(cells.back().toInt(), 25);
    }
    QCOMPARE(openReads(), 0);

    LazyQueryModel model;
    QVERIFY(model.setQuery(sql(), QStringLiteral("SELECT id FROM big")));
    QCOMPARE(openReads(), 1);
    // clear must give up the reading transaction at once. Left open, it would hold back clean-up
    // of old row versions on the server for as long as the model lives.
    model.clear();
    QCOMPARE(openReads(), 0);

    // A query a read-only cursor cannot take still runs.
    QVERIFY2(model.setQuery(sql(), QStringLiteral("SELECT id FROM big WHERE id < 4 FOR UPDATE")),
             qPrintable(model.errorString()));
    QVERIFY(model.fetchAll());
    QCOMPARE(model.rowCount(), 3);
}

void TestLazyQueryModel::emptyResultKeepsColumns()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 10), qPrintable(m_env.error()));
    LazyQueryModel model;
    // No row matches, so the column count and the headers can only come from the description of
    // the result, not from a first row.
    QVERIFY(model.setQuery(sql(), QStringLiteral("SELECT id, name FROM big WHERE id < 0")));
    QVERIFY(model.isSelect());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
    QVERIFY(model.fetchAll());
    QVERIFY(!model.canFetchMore());
}

void TestLazyQueryModel::statementWithoutRows()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 10), qPrintable(m_env.error()));
    LazyQueryModel model;
    QVERIFY(model.setQuery(sql(), QStringLiteral("UPDATE big SET name = 'x' WHERE id <= 4")));
    // isSelect is what separates a statement without a result from an empty result: the former has
    // no columns, and rowsAffected tells what it did, here ids 1 to 4.
    QVERIFY(!model.isSelect());
    QCOMPARE(model.rowsAffected(), 4);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    QVERIFY(!model.canFetchMore());
}

void TestLazyQueryModel::refusedStatement()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 10), qPrintable(m_env.error()));
    LazyQueryModel model;
    // A good query comes first so that the model holds rows and a column. The zeros after the
    // refused one then show that the old result is dropped and not left standing under an error.
    QVERIFY(model.setQuery(sql(), QStringLiteral("SELECT id FROM big")));
    QVERIFY(!model.setQuery(sql(), QStringLiteral("SELECT nothing FROM nowhere")));
    QVERIFY(!model.errorString().isEmpty());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    // The connection is fine afterwards.
    QVERIFY(model.setQuery(sql(), QStringLiteral("SELECT count(*) FROM big")));
    QCOMPARE(model.value(0, 0).toInt(), 10);
}

void TestLazyQueryModel::rowReturningStatementsThatAreNoQuery()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 10), qPrintable(m_env.error()));
    LazyQueryModel model;
    // PostgreSQL cannot declare a cursor for INSERT ... RETURNING, yet it yields rows, so the
    // model must read them another way and still count as a select. EXPLAIN below is the same
    // case; its text differs between backends, so only its being non-empty is checked.
    QVERIFY2(model.setQuery(sql(), QStringLiteral("INSERT INTO big VALUES (11, 'n', 1) "
                                                  "RETURNING id")),
             qPrintable(model.errorString()));
    QVERIFY(model.isSelect());
    QVERIFY(model.fetchAll());
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.value(0, 0).toInt(), 11);
    QVERIFY(model.setQuery(sql(), QStringLiteral("EXPLAIN SELECT * FROM big")));
    QVERIFY(model.fetchAll());
    QVERIFY(model.rowCount() > 0);
}

void TestLazyQueryModel::resultInsideTransaction()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 200), qPrintable(m_env.error()));
    QUIB_EXEC(sql(), QStringLiteral("BEGIN"));
    // This row is visible only to the connection that inserted it. A result read over a separate
    // connection would have 200 rows and not 201, so inside a transaction the model must read on
    // the user's own connection.
    QUIB_EXEC(sql(), QStringLiteral("INSERT INTO big VALUES (201, 'uncommitted', 0)"));
    LazyQueryModel model;
    model.setBlockSize(50);
    QVERIFY(model.setQuery(sql(), QStringLiteral("SELECT id, name FROM big ORDER BY id")));
    // The query leaves the user's transaction as it was.
    QVERIFY(m_db->inTransaction());
    QCOMPARE(model.rowCount(), 50);
    // The commit comes with 151 rows still unread. An ordinary PostgreSQL cursor ends with its
    // transaction, so the model has to keep the remainder available beyond it.
    QUIB_EXEC(sql(), QStringLiteral("COMMIT"));
    QVERIFY(!m_db->inTransaction());
    // The rest of the result survives the commit and shows the transaction's own row.
    QVERIFY2(model.fetchAll(), qPrintable(model.errorString()));
    QCOMPARE(model.rowCount(), 201);
    QCOMPARE(model.value(200, 1).toString(), QStringLiteral("uncommitted"));
}

void TestLazyQueryModel::rolledBackCursorLeavesNewTransactionAlone()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    QVERIFY2(openFresh(DbTestEnv::postgres(), 200), qPrintable(m_env.error()));
    QUIB_EXEC(sql(), QStringLiteral("BEGIN"));
    LazyQueryModel model;
    model.setBlockSize(50);
    QSignalSpy failed(&model, &LazyQueryModel::fetchFailed);
    QVERIFY(model.setQuery(sql(), QStringLiteral("SELECT id FROM big ORDER BY id")));
    // The rollback destroys the server cursor while the model still counts on it, and a new
    // transaction opens at once. A failing statement sent for the old cursor would abort this new
    // transaction, and its row with id 500 would be lost.
    QUIB_EXEC(sql(), QStringLiteral("ROLLBACK"));
    QUIB_EXEC(sql(), QStringLiteral("BEGIN"));
    QUIB_EXEC(sql(), QStringLiteral("INSERT INTO big VALUES (500, 'kept', 0)"));
    // The cursor went with the rollback: reading on reports it and harms nothing.
    QVERIFY(!model.fetchAll());
    // One failure gives one signal. The 50 rows already read stay, and canFetchMore turns false so
    // that a view stops asking.
    QCOMPARE(failed.size(), 1);
    QVERIFY(!model.errorString().isEmpty());
    QCOMPARE(model.rowCount(), 50);
    QVERIFY(!model.canFetchMore());
    // Clearing must not close the vanished cursor inside the new transaction either: PostgreSQL
    // turns the COMMIT of an aborted transaction into a rollback, and the final SELECT would find
    // no row.
    model.clear();
    QUIB_EXEC(sql(), QStringLiteral("COMMIT"));
    QSqlQuery q(sql());
    QVERIFY(q.exec(QStringLiteral("SELECT name FROM big WHERE id = 500")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("kept"));
}

void TestLazyQueryModel::failedQueryInsideTransaction()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    QVERIFY2(openFresh(DbTestEnv::postgres(), 5), qPrintable(m_env.error()));
    QVERIFY(m_db->startTransaction());
    QUIB_EXEC(sql(), QStringLiteral("INSERT INTO big VALUES (6, 'six', 0)"));
    LazyQueryModel model;
    // After an error PostgreSQL refuses every further statement of a transaction until it is
    // rolled back to a point before the error. The model has to undo the failed query alone; the
    // count of 6 is the five filled rows plus the one inserted here.
    QVERIFY(!model.setQuery(sql(), QStringLiteral("SELECT missing_column FROM big")));
    QVERIFY(model.errorString().contains(QStringLiteral("missing_column")));
    // A refused query inside a transaction does not spoil the work already done in it.
    QVERIFY(model.setQuery(sql(), QStringLiteral("SELECT count(*) FROM big")));
    QCOMPARE(model.value(0, 0).toInt(), 6);
    QVERIFY(m_db->commit());
}

void TestLazyQueryModel::valuesAndTypes()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 0), qPrintable(m_env.error()));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE v (i integer, s varchar(10), d date, n "
                                    "numeric(20,4), z varchar(5))"));
    // The decimal has 20 significant digits, more than a double can hold, the text has a letter
    // outside ASCII and the date is a leap day. The last column is NULL and must arrive as a null
    // value, not as empty text.
    QUIB_EXEC(sql(), QStringLiteral("INSERT INTO v VALUES (7, 'hét', '2024-02-29', "
                                    "1234567890123456.7891, NULL)"));
    LazyQueryModel model;
    QVERIFY(model.setQuery(sql(), QStringLiteral("SELECT i, s, d, n, z FROM v")));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.value(0, 0).toInt(), 7);
    QCOMPARE(model.value(0, 1).toString(), QStringLiteral("hét"));
    QCOMPARE(model.value(0, 2).toDate(), QDate(2024, 2, 29));
    // PostgreSQL decimals come exact, not as a rounded double (SQLite itself
    // keeps this one as a double).
    if (backend == DbTestEnv::postgres())
        QCOMPARE(model.value(0, 3).toString(), QStringLiteral("1234567890123456.7891"));
    QVERIFY(model.value(0, 4).isNull());
    QCOMPARE(model.fields().size(), 5);
    QCOMPARE(model.fields().value(1).name, QStringLiteral("s"));
}

// A view believes what the model's signals say: Qt's model tester checks each
// against what the model then tells, through reads, failures and new results.
void TestLazyQueryModel::signalsMatchTheRows()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 600), qPrintable(m_env.error()));
    LazyQueryModel model;
    model.setBlockSize(40);
    // The tester is attached before the first query, so it follows every later change. In this
    // mode a broken rule fails the running test by itself, without a check in the code below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.setQuery(sql(), QStringLiteral("SELECT id, name FROM big ORDER BY id")));
    QCOMPARE(model.rowCount(), 40);
    model.fetchMore();
    QVERIFY(model.fetchUntil(250));
    QVERIFY(model.rowCount() >= 250);
    QVERIFY(model.fetchAll());
    QCOMPARE(model.rowCount(), 600);
    QCOMPARE(model.data(model.index(599, 1)).toString(), QStringLiteral("name 600"));

    // A statement without rows, a refused one, rows another reader hands out.
    QVERIFY(model.setQuery(sql(), QStringLiteral("UPDATE big SET amount = 0 WHERE id < 3")));
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.setQuery(sql(), QStringLiteral("SELECT nothing FROM big")));
    QCOMPARE(model.columnCount(), 0);
    // setSource takes over a cursor on which exec has already succeeded; after the move the local
    // pointer must not be used. The condition id > 590 leaves ids 591 to 600, ten rows.
    auto cursor = std::make_unique<DbCursor>(sql());
    QVERIFY(cursor->exec(QStringLiteral("SELECT id FROM big WHERE id > 590 ORDER BY id")));
    model.setSource(std::move(cursor));
    QVERIFY(model.fetchAll());
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(model.data(model.index(9, 0)).toInt(), 600);

    // Reading fails half way: the rows read so far stay.
    if (backend == DbTestEnv::postgres()) {
        QUIB_EXEC(sql(), QStringLiteral("BEGIN"));
        QVERIFY(model.setQuery(sql(), QStringLiteral("SELECT id FROM big ORDER BY id")));
        QUIB_EXEC(sql(), QStringLiteral("ROLLBACK"));
        QVERIFY(!model.fetchAll());
        // The block size of 40 outlives the change of source and query, so the one block read by
        // setQuery is what remains after the rollback.
        QCOMPARE(model.rowCount(), 40);
    }
    model.clear();
    QCOMPARE(model.rowCount(), 0);
}

QUIB_TEST_MAIN(TestLazyQueryModel)
#include "tst_lazyquerymodel.moc"
