#include "dbtestcase.h"
#include "quibtest.h"

#include "platform/dbcursor.h"
#include "platform/dbrowmodel.h"
#include "platform/lazyquerymodel.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QSignalSpy>

class TestDbRowModel : public DbTestCase
{
    Q_OBJECT

private Q_SLOTS:
    void countArrivesInBackground_data() { DbTestEnv::addBackendRows(); }
    void countArrivesInBackground();
    void cacheStaysBoundedToTheEnd_data() { DbTestEnv::addBackendRows(); }
    void cacheStaysBoundedToTheEnd();
    void jumpsAndScrollsBack_data() { DbTestEnv::addBackendRows(); }
    void jumpsAndScrollsBack();
    void editChangesExactlyOneRow_data() { DbTestEnv::addBackendRows(); }
    void editChangesExactlyOneRow();
    void updateOfVanishedRowIsError_data() { DbTestEnv::addBackendRows(); }
    void updateOfVanishedRowIsError();
    void insertAndDelete_data() { DbTestEnv::addBackendRows(); }
    void insertAndDelete();
    void sqliteRowidIsIdentity();
    void withoutIdentityReadOnly_data() { DbTestEnv::addBackendRows(); }
    void withoutIdentityReadOnly();
    void filterCannotCarryStatements_data() { DbTestEnv::addBackendRows(); }
    void filterCannotCarryStatements();
    void boundConditionKeepsValuesApart_data() { DbTestEnv::addBackendRows(); }
    void boundConditionKeepsValuesApart();
    void orderByColumns_data() { DbTestEnv::addBackendRows(); }
    void orderByColumns();
    void transactionModeShowsOwnChanges_data() { DbTestEnv::addBackendRows(); }
    void transactionModeShowsOwnChanges();
    void queryRowsAreReadOnly_data() { DbTestEnv::addBackendRows(); }
    void queryRowsAreReadOnly();
    void postgresFirstRowsAtOnce();
    void readStatementGivesShownRows_data() { DbTestEnv::addBackendRows(); }
    void readStatementGivesShownRows();
    void missingTableLeavesNextOpenWorking_data() { DbTestEnv::addBackendRows(); }
    void missingTableLeavesNextOpenWorking();
    void signalsMatchTheRows_data() { DbTestEnv::addBackendRows(); }
    void signalsMatchTheRows();
    void signalsMatchTheRowsOfAQuery_data() { DbTestEnv::addBackendRows(); }
    void signalsMatchTheRowsOfAQuery();
    void usersQuestionMarkStaysAnOperator();
    void readOnlyFileIsNotEditable();
    void failedWriteKnownUnchanged_data() { DbTestEnv::addBackendRows(); }
    void failedWriteKnownUnchanged();
    void rowsReadAgainAfterReconnect();
    void keyRangesFollowTheOrder_data();
    void keyRangesFollowTheOrder();
    void noTransactionHeldWhileLooking();
    void postShowsTheRowInPlace_data() { DbTestEnv::addBackendRows(); }
    void postShowsTheRowInPlace();

private:
    bool openFresh(const QString &backend, int rows);
    static bool waitCount(DbRowModel &model)
    {
        if (model.isCountKnown())
            return true;
        QSignalSpy known(&model, &DbRowModel::rowCountKnown);
        return known.wait(60000);
    }
    // Connections to the test's database that hold a transaction open
    // without working in it.
    int idleInTransaction()
    {
        QSqlQuery q(m_db->connection());
        return q.exec(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_stat_activity WHERE "
                                     "datname = current_database() AND state = 'idle in "
                                     "transaction'")) &&
                       q.next()
                   ? q.value(0).toInt()
                   : -1;
    }
    int countWhere(const QString &condition)
    {
        QSqlQuery q(m_db->connection());
        return q.exec(QStringLiteral("SELECT count(*) FROM t WHERE ") + condition) && q.next()
                   ? q.value(0).toInt()
                   : -1;
    }

    QString m_backend;
};

bool TestDbRowModel::openFresh(const QString &backend, int rows)
{
    m_backend = backend;
    const DbTestEnv::Target target = m_env.fresh(backend);
    if (target.driver.isEmpty())
        return false;
    m_db = DbTestEnv::connect(*m_session, target);
    if (!m_db ||
        !m_db->exec(QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY, name varchar(40), "
                                   "amount integer)")))
        return false;
    if (rows == 0)
        return true;
    const QString fill =
        backend == DbTestEnv::sqlite()
            ? QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                             "WHERE x < ?) INSERT INTO t SELECT x, 'name ' || x, x % 7 FROM c")
            : QStringLiteral("INSERT INTO t SELECT x, 'name ' || x, x % 7 FROM "
                             "generate_series(1, ?) AS x");
    return m_db->exec(fill, {rows});
}

void TestDbRowModel::countArrivesInBackground()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 5000), qPrintable(m_env.error()));
    DbRowModel model;
    model.setBlockSize(100);
    QVERIFY2(model.setTable(m_db, QStringLiteral("t")), qPrintable(model.errorString()));
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
    QCOMPARE(model.fields().value(1).type, DbFieldType::String);
    QCOMPARE(model.identityColumns(), QStringList{QStringLiteral("id")});
    QVERIFY(model.isEditable());
    // The first block shows before the count.
    QVERIFY(model.rowCount() >= 100);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("name 1"));
    QVERIFY(waitCount(model));
    QCOMPARE(model.rowCount(), 5000);
    QCOMPARE(model.totalRows(), 5000);
    QCOMPARE(model.data(model.index(4999, 0)).toInt(), 5000);
}

// Scrolled from the first row to the last, the model never holds more rows
// than its cache bound, and every row comes in its place.
void TestDbRowModel::cacheStaysBoundedToTheEnd()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 20000), qPrintable(m_env.error()));
    DbRowModel model;
    model.setBlockSize(100);
    model.setCacheLimit(500);
    QVERIFY2(model.setTable(m_db, QStringLiteral("t")), qPrintable(model.errorString()));
    QVERIFY(waitCount(model));
    QCOMPARE(model.rowCount(), 20000);
    qint64 most = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QVariant id = model.data(model.index(row, 0));
        if (id.toInt() != row + 1)
            QFAIL(qPrintable(QStringLiteral("row %1 shows id %2").arg(row).arg(id.toString())));
        most = qMax(most, model.cachedRows());
    }
    QVERIFY2(most <= 500, qPrintable(QString::number(most)));
    QCOMPARE(model.data(model.index(19999, 1)).toString(), QStringLiteral("name 20000"));
}

void TestDbRowModel::jumpsAndScrollsBack()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 3000), qPrintable(m_env.error()));
    // Rows 1000 to 1999 deleted: ids no longer follow positions.
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM t WHERE id > 1000 AND id <= 2000")));
    DbRowModel model;
    model.setBlockSize(64);
    model.setCacheLimit(256);
    QVERIFY(model.setTable(m_db, QStringLiteral("t")));
    QVERIFY(waitCount(model));
    QCOMPARE(model.rowCount(), 2000);
    // Straight to the end, then back up to the top.
    for (int row = 1999; row >= 0; --row) {
        const int expected = row < 1000 ? row + 1 : row + 1001;
        if (model.data(model.index(row, 0)).toInt() != expected)
            QFAIL(qPrintable(QStringLiteral("row %1 shows id %2")
                                 .arg(row)
                                 .arg(model.data(model.index(row, 0)).toString())));
    }
    // Jumps here and there.
    for (int row : {1500, 3, 999, 1000, 1999, 0, 1063})
        QCOMPARE(model.data(model.index(row, 0)).toInt(), row < 1000 ? row + 1 : row + 1001);
    QVERIFY(model.cachedRows() <= 256);
}

void TestDbRowModel::editChangesExactlyOneRow()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 300), qPrintable(m_env.error()));
    DbRowModel model;
    model.setBlockSize(50);
    QVERIFY(model.setTable(m_db, QStringLiteral("t")));
    QVERIFY(waitCount(model));
    QSignalSpy editState(&model, &DbRowModel::editStateChanged);
    const QString value = QStringLiteral("it's \"new\"; -- not a comment");
    QVERIFY(model.setData(model.index(122, 1), value));
    QVERIFY(model.setData(model.index(122, 2), QVariant(QMetaType::fromType<int>())));
    QVERIFY(model.isEditing());
    QCOMPARE(model.editRow(), 122);
    // Nothing written before the post; the grid shows the buffer.
    QCOMPARE(countWhere(QStringLiteral("amount IS NULL")), 0);
    QCOMPARE(model.data(model.index(122, 1)).toString(), value);
    QVERIFY2(model.post(), qPrintable(model.errorString()));
    QVERIFY(!model.isEditing());
    QCOMPARE(editState.size(), 2);
    QCOMPARE(countWhere(QStringLiteral("name <> 'name ' || id")), 1);
    QCOMPARE(countWhere(QStringLiteral("amount IS NULL")), 1);
    QSqlQuery q(m_db->connection());
    QVERIFY(q.exec(QStringLiteral("SELECT name FROM t WHERE id = 123")) && q.next());
    QCOMPARE(q.value(0).toString(), value);
    // The model reads the row again from the server.
    QCOMPARE(model.rowCount(), 300);
    QCOMPARE(model.data(model.index(122, 1)).toString(), value);
    QVERIFY(model.data(model.index(122, 2)).isNull());
    QCOMPARE(model.data(model.index(123, 1)).toString(), QStringLiteral("name 124"));

    // Moving to another row posts the row being edited; cancel drops a change.
    QVERIFY(model.setData(model.index(5, 1), QStringLiteral("six")));
    QVERIFY(model.setData(model.index(6, 1), QStringLiteral("seven")));
    QCOMPARE(countWhere(QStringLiteral("name = 'six'")), 1);
    model.cancel();
    QCOMPARE(model.data(model.index(6, 1)).toString(), QStringLiteral("name 7"));
    QCOMPARE(countWhere(QStringLiteral("name = 'seven'")), 0);
}

void TestDbRowModel::updateOfVanishedRowIsError()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 20), qPrintable(m_env.error()));
    DbRowModel model;
    QVERIFY(model.setTable(m_db, QStringLiteral("t")));
    QVERIFY(model.setData(model.index(3, 1), QStringLiteral("changed")));
    // Another window deletes the row meanwhile.
    DbSession other;
    DbDatabase *second = other.createDatabase();
    second->setDriverName(m_db->driverName());
    second->setParams(m_db->params());
    QVERIFY(second->open());
    QVERIFY(second->exec(QStringLiteral("DELETE FROM t WHERE id = ?"), {4}));
    QVERIFY(!model.post());
    QVERIFY2(model.errorString().contains(QStringLiteral("már nincs a táblában")),
             qPrintable(model.errorString()));
    // The edit stays for the user to cancel; nothing else changed.
    QVERIFY(model.isEditing());
    QCOMPARE(countWhere(QStringLiteral("name = 'changed'")), 0);
    QCOMPARE(countWhere(QStringLiteral("1 = 1")), 19);
    model.cancel();
    QVERIFY(!model.isEditing());
}

void TestDbRowModel::insertAndDelete()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 10), qPrintable(m_env.error()));
    DbRowModel model;
    QVERIFY(model.setTable(m_db, QStringLiteral("t")));
    QCOMPARE(model.rowCount(), 10);

    // A new row that is cancelled leaves nothing behind.
    QVERIFY(model.insertRows(10, 1));
    QCOMPARE(model.rowCount(), 11);
    QVERIFY(model.isInserting());
    model.cancel();
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(countWhere(QStringLiteral("1 = 1")), 10);

    // One that is posted is in the table.
    QVERIFY(model.insertRows(4, 1));
    QVERIFY(model.data(model.index(4, 0)).isNull());
    QCOMPARE(model.data(model.index(5, 0)).toInt(), 5);
    QVERIFY(model.setData(model.index(4, 0), 100));
    QVERIFY(model.setData(model.index(4, 1), QStringLiteral("hundred")));
    QVERIFY2(model.post(), qPrintable(model.errorString()));
    QCOMPARE(model.rowCount(), 11);
    QCOMPARE(countWhere(QStringLiteral("id = 100 AND name = 'hundred'")), 1);
    // In key order it shows last.
    QCOMPARE(model.data(model.index(10, 1)).toString(), QStringLiteral("hundred"));
    QCOMPARE(model.data(model.index(4, 0)).toInt(), 5);

    // A key that is taken is the server's error; the buffer stays.
    QVERIFY(model.insertRows(0, 1));
    QVERIFY(model.setData(model.index(0, 0), 100));
    QVERIFY(!model.post());
    QVERIFY(!model.errorString().isEmpty());
    model.cancel();

    // Deleting takes exactly the rows asked for.
    QVERIFY2(model.removeRows(1, 2), qPrintable(model.errorString()));
    QCOMPARE(model.rowCount(), 9);
    QCOMPARE(countWhere(QStringLiteral("id IN (2, 3)")), 0);
    QCOMPARE(countWhere(QStringLiteral("1 = 1")), 9);
    QCOMPARE(model.data(model.index(1, 0)).toInt(), 4);
}

void TestDbRowModel::sqliteRowidIsIdentity()
{
    QVERIFY2(openFresh(DbTestEnv::sqlite(), 0), qPrintable(m_env.error()));
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE nokey (name varchar(20), n integer)")));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO nokey VALUES ('a', 1), ('a', 1), ('b', 2)")));
    DbRowModel model;
    QVERIFY(model.setTable(m_db, QStringLiteral("nokey")));
    QVERIFY(model.isEditable());
    QCOMPARE(model.identityColumns(), QStringList{QStringLiteral("rowid")});
    // The rowid is not one of the grid's columns.
    QCOMPARE(model.columnCount(), 2);
    // Two equal rows: only the one edited changes.
    QVERIFY(model.setData(model.index(1, 0), QStringLiteral("second")));
    QVERIFY2(model.post(), qPrintable(model.errorString()));
    QSqlQuery q(m_db->connection());
    QVERIFY(q.exec(QStringLiteral("SELECT name FROM nokey ORDER BY rowid")));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    QCOMPARE(names,
             (QStringList{QStringLiteral("a"), QStringLiteral("second"), QStringLiteral("b")}));
}

void TestDbRowModel::withoutIdentityReadOnly()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 5), qPrintable(m_env.error()));
    // A view; and on PostgreSQL a table without a primary key.
    QVERIFY(m_db->exec(QStringLiteral("CREATE VIEW v AS SELECT id, name FROM t")));
    QStringList relations{QStringLiteral("v")};
    if (backend == DbTestEnv::postgres()) {
        QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE nokey (name varchar(20))")));
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO nokey VALUES ('a'), ('a')")));
        relations << QStringLiteral("nokey");
    }
    for (const QString &relation : relations) {
        DbRowModel model;
        QVERIFY2(model.setTable(m_db, relation), qPrintable(model.errorString()));
        QVERIFY(model.rowCount() > 0);
        QVERIFY(!model.isEditable());
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("x")));
        QVERIFY(!model.insertRows(0, 1));
        QVERIFY(!model.removeRows(0, 1));
        QVERIFY(!model.isEditing());
    }
    QCOMPARE(countWhere(QStringLiteral("1 = 1")), 5);
}

void TestDbRowModel::filterCannotCarryStatements()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 30), qPrintable(m_env.error()));
    DbRowModel model;
    QVERIFY(!model.setTable(m_db, QStringLiteral("t"),
                            QStringLiteral("1=1); delete from t; select (1")));
    QVERIFY(!model.errorString().isEmpty());
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.setTable(m_db, QStringLiteral("t"), QStringLiteral("1=1) or (1=1")));
    QCOMPARE(countWhere(QStringLiteral("1 = 1")), 30);
    // A condition of its own works, a comment at its end included.
    QVERIFY2(model.setTable(m_db, QStringLiteral("t"), QStringLiteral("amount = 3 -- threes")),
             qPrintable(model.errorString()));
    QVERIFY(waitCount(model));
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.data(model.index(0, 0)).toInt(), 3);
    QCOMPARE(model.filter(), QStringLiteral("amount = 3 -- threes"));
    // Another filter for the same table.
    QVERIFY2(model.setFilter(QStringLiteral("amount = 5")), qPrintable(model.errorString()));
    QVERIFY(waitCount(model));
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.data(model.index(0, 0)).toInt(), 5);
}

void TestDbRowModel::boundConditionKeepsValuesApart()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    // More rows than a block, so later blocks are read with the values too.
    QVERIFY2(openFresh(backend, 700), qPrintable(m_env.error()));
    DbRowModel model;
    model.setBlockSize(64);
    QVERIFY(model.setTable(m_db, QStringLiteral("t")));
    // A value that would widen the condition if it were pasted into it.
    QVERIFY2(model.setBoundCondition(QStringLiteral("master"), QStringLiteral("name = ?"),
                                     {QStringLiteral("x' or '1'='1")}),
             qPrintable(model.errorString()));
    QVERIFY(waitCount(model));
    QCOMPARE(model.totalRows(), 0);
    QVERIFY(model.setBoundCondition(QStringLiteral("master"), QStringLiteral("amount = ?"), {3}));
    QVERIFY(waitCount(model));
    QCOMPARE(model.totalRows(), qint64(countWhere(QStringLiteral("amount = 3"))));
    QCOMPARE(model.value(model.totalRows() - 1, 2).toInt(), 3);
    // The user's filter and the bound condition narrow together, and the
    // condition stays when the filter or the order changes.
    QVERIFY(model.setFilter(QStringLiteral("id < 100 or id > 600")));
    QVERIFY(model.setOrderBy({QStringLiteral("name DESC")}));
    QVERIFY(waitCount(model));
    QCOMPARE(model.totalRows(),
             qint64(countWhere(QStringLiteral("amount = 3 and (id < 100 or id > 600)"))));
    // A condition the server refuses leaves the rows as they were.
    QVERIFY(!model.setBoundCondition(QStringLiteral("search"), QStringLiteral("nosuch = ?"), {1}));
    QVERIFY(!model.errorString().isEmpty());
    QVERIFY(waitCount(model));
    QCOMPARE(model.totalRows(),
             qint64(countWhere(QStringLiteral("amount = 3 and (id < 100 or id > 600)"))));
    QVERIFY(model.boundCondition(QStringLiteral("search")).isEmpty());
    // Another table starts without them.
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE u (id integer PRIMARY KEY, amount integer)")));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO u VALUES (1, 5)")));
    QVERIFY(model.setTable(m_db, QStringLiteral("u")));
    QVERIFY(waitCount(model));
    QCOMPARE(model.totalRows(), 1);
    QVERIFY(model.boundCondition(QStringLiteral("master")).isEmpty());
}

void TestDbRowModel::orderByColumns()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 700), qPrintable(m_env.error()));
    DbRowModel model;
    model.setBlockSize(64);
    QVERIFY(model.setTable(m_db, QStringLiteral("t"), QString(),
                           {QStringLiteral("amount DESC"), QStringLiteral("NAME")}));
    QVERIFY(waitCount(model));
    QCOMPARE(model.rowCount(), 700);
    // Amount 6 first; within it by name ("name 104" < "name 111" ...); the last row is amount 0.
    QCOMPARE(model.data(model.index(0, 2)).toInt(), 6);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("name 104"));
    QCOMPARE(model.data(model.index(699, 2)).toInt(), 0);
    int previous = 7;
    for (int row = 0; row < 700; ++row) {
        const int amount = model.data(model.index(row, 2)).toInt();
        QVERIFY(amount <= previous);
        previous = amount;
    }
    // Another order for the same table.
    QVERIFY2(model.setOrderBy({QStringLiteral("id DESC")}), qPrintable(model.errorString()));
    QCOMPARE(model.tableName(), QStringLiteral("t"));
    QCOMPARE(model.data(model.index(0, 0)).toInt(), 700);
    QVERIFY(model.isEditable());
    QVERIFY(!model.setOrderBy({QStringLiteral("nosuchcolumn")}));
    QVERIFY(!model.setOrderBy({QStringLiteral("name; drop table t")}));
    QCOMPARE(countWhere(QStringLiteral("1 = 1")), 700);
}

void TestDbRowModel::transactionModeShowsOwnChanges()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 3), qPrintable(m_env.error()));
    DbRowModel model;
    QVERIFY(model.setTable(m_db, QStringLiteral("t")));
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(m_db->startTransaction());
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO t VALUES (?, ?, ?)"),
                       {4, QStringLiteral("uncommitted"), 0}));
    QVERIFY(model.refresh());
    QVERIFY(waitCount(model));
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.data(model.index(3, 1)).toString(), QStringLiteral("uncommitted"));
    // An edit through the model goes into the same transaction.
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("first")));
    QVERIFY2(model.post(), qPrintable(model.errorString()));
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("first"));
    QVERIFY(m_db->rollback());
    // The model follows the end of the transaction by itself.
    QVERIFY(waitCount(model));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("name 1"));
}

void TestDbRowModel::queryRowsAreReadOnly()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 1000), qPrintable(m_env.error()));
    DbRowModel model;
    model.setBlockSize(100);
    QVERIFY2(model.setQuery(m_db,
                            QStringLiteral("SELECT name, id * 2 AS twice FROM t WHERE amount = ? "
                                           "ORDER BY id"),
                            {5}),
             qPrintable(model.errorString()));
    QVERIFY(!model.isEditable());
    QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("x")));
    QVERIFY(waitCount(model));
    QCOMPARE(model.rowCount(), 143);
    QCOMPARE(model.data(model.index(142, 1)).toInt(), 2 * 999);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("twice"));
    QVERIFY(!model.setQuery(m_db, QStringLiteral("SELECT 1; SELECT 2")));
    // What cannot be paged is read whole.
    const QString statement =
        backend == DbTestEnv::sqlite()
            ? QStringLiteral("PRAGMA table_info(t)")
            : QStringLiteral("INSERT INTO t VALUES (5000, 'x', 0) RETURNING id");
    QVERIFY2(model.setQuery(m_db, statement), qPrintable(model.errorString()));
    QVERIFY(model.isCountKnown());
    QVERIFY(model.rowCount() >= 1);
}

// The first rows of a table of a million rows show at once: no server builds
// the whole result first.
void TestDbRowModel::postgresFirstRowsAtOnce()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    QVERIFY2(openFresh(DbTestEnv::postgres(), 1000000), qPrintable(m_env.error()));
    QVERIFY(m_db->exec(QStringLiteral("VACUUM ANALYZE t")));
    // The best of a few runs: the machine may be busy with other tests. A
    // model goes away outside the clock.
    auto best = [](const std::function<bool(std::unique_ptr<QObject> &)> &run) {
        qint64 fastest = std::numeric_limits<qint64>::max();
        for (int i = 0; i < 12; ++i) {
            std::unique_ptr<QObject> keep;
            QElapsedTimer clock;
            clock.start();
            if (!run(keep))
                return qint64(-1);
            fastest = qMin(fastest, clock.nsecsElapsed());
        }
        return fastest;
    };
    const qint64 model = best([this](std::unique_ptr<QObject> &keep) {
        auto *rows = new DbRowModel;
        keep.reset(rows);
        if (!rows->setTable(m_db, QStringLiteral("t")))
            return false;
        for (int row = 0; row < 100; ++row)
            if (rows->data(rows->index(row, 0)).toInt() != row + 1)
                return false;
        return true;
    });
    // Reading the million rows takes seconds; showing the first ones stays
    // far below the limit even on a machine busy with other work.
    constexpr qint64 limitNs = 50000000;
    QVERIFY(model >= 0);
    QVERIFY2(model < limitNs, qPrintable(QStringLiteral("%1 ms").arg(model / 1e6)));
    const qint64 lazy = best([this](std::unique_ptr<QObject> &keep) {
        auto *rows = new LazyQueryModel;
        keep.reset(rows);
        return rows->setQuery(m_db->connection(), QStringLiteral("SELECT * FROM t")) &&
               rows->fetchUntil(100) && rows->rowCount() >= 100;
    });
    QVERIFY(lazy >= 0);
    QVERIFY2(lazy < limitNs, qPrintable(QStringLiteral("%1 ms").arg(lazy / 1e6)));
}

// An export reads the table again: the same rows in the same order, with the
// user's filter and the program's own bound conditions, and only the columns
// the grid shows (no hidden key).
void TestDbRowModel::readStatementGivesShownRows()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 300), qPrintable(m_env.error()));
    DbRowModel model;
    QVERIFY2(model.setTable(m_db, QStringLiteral("t"), QStringLiteral("amount > 3"),
                            {QStringLiteral("amount DESC")}),
             qPrintable(model.errorString()));
    QVERIFY2(model.setBoundCondition(QStringLiteral("search"), QStringLiteral("name LIKE ?"),
                                     {QStringLiteral("name 1%")}),
             qPrintable(model.errorString()));
    QVariantList params;
    const QString statement = model.readStatement(&params);
    DbCursor cursor(sql());
    QVERIFY2(cursor.exec(statement, params), qPrintable(cursor.errorString()));
    std::vector<QVariant> cells;
    while (!cursor.atEnd())
        QVERIFY(cursor.fetch(100, cells) >= 0);
    QCOMPARE(cursor.record().count(), model.columnCount());
    QTRY_VERIFY(model.isCountKnown());
    const int width = model.columnCount();
    QVERIFY(!cells.empty());
    QCOMPARE(qint64(cells.size() / width), qint64(model.rowCount()));
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < width; ++column)
            QCOMPARE(cells[size_t(row * width + column)].toString(),
                     model.data(model.index(row, column)).toString());
}

// Opening a table sends work ahead to a read connection before the table is
// known to exist: a name that is not there must not spoil the next opening.
void TestDbRowModel::missingTableLeavesNextOpenWorking()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 300), qPrintable(m_env.error()));
    DbRowModel model;
    QVERIFY(!model.setTable(m_db, QStringLiteral("no such table")));
    QVERIFY(!model.errorString().isEmpty());
    QVERIFY(!model.setTable(m_db, QStringLiteral("t\"; drop table t; --")));
    QVERIFY2(model.setTable(m_db, QStringLiteral("t")), qPrintable(model.errorString()));
    QCOMPARE(model.data(model.index(0, 0)).toInt(), 1);
    DbRowModel count;
    QVERIFY2(count.setQuery(m_db, QStringLiteral("SELECT count(*) FROM t")),
             qPrintable(count.errorString()));
    QCOMPARE(count.data(count.index(0, 0)).toInt(), 300);
}

// A view believes what the model's signals say. Qt's model tester checks
// each signal against what the model then tells, while rows are read and
// evicted from the cache, counted, inserted, edited, deleted and read again.
void TestDbRowModel::signalsMatchTheRows()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 1000), qPrintable(m_env.error()));
    DbRowModel model;
    model.setBlockSize(50);
    model.setCacheLimit(150);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY2(model.setTable(m_db, QStringLiteral("t")), qPrintable(model.errorString()));
    // Rows read before and after the count arrives; the cache evicts on the way.
    for (int row = 0; row < model.rowCount(); row += 37)
        QCOMPARE(model.data(model.index(row, 0)).toInt(), row + 1);
    QVERIFY(waitCount(model));
    QCOMPARE(model.rowCount(), 1000);
    for (int row = 999; row >= 0; row -= 13)
        QCOMPARE(model.data(model.index(row, 0)).toInt(), row + 1);
    QVERIFY(model.cachedRows() <= 150);

    // A new row, cancelled, then one posted: in key order it moves to the end.
    QVERIFY(model.insertRows(500, 1));
    model.cancel();
    QVERIFY(model.insertRows(500, 1));
    QVERIFY(model.setData(model.index(500, 0), 5000));
    QVERIFY(model.setData(model.index(500, 1), QStringLiteral("new")));
    QVERIFY2(model.post(), qPrintable(model.errorString()));
    QCOMPARE(model.rowCount(), 1001);
    QCOMPARE(model.data(model.index(500, 0)).toInt(), 501);
    QCOMPARE(model.data(model.index(1000, 1)).toString(), QStringLiteral("new"));

    // An edit posted by moving to another row, the second one cancelled.
    QVERIFY(model.setData(model.index(10, 1), QStringLiteral("ten")));
    QVERIFY(model.setData(model.index(900, 1), QStringLiteral("nine hundred")));
    model.cancel();
    QCOMPARE(countWhere(QStringLiteral("name = 'ten'")), 1);
    QCOMPARE(model.data(model.index(900, 1)).toString(), QStringLiteral("name 901"));

    // Rows deleted from a block the cache no longer holds.
    QCOMPARE(model.data(model.index(0, 0)).toInt(), 1);
    QVERIFY2(model.removeRows(100, 3), qPrintable(model.errorString()));
    QCOMPARE(model.rowCount(), 998);
    QCOMPARE(model.data(model.index(99, 0)).toInt(), 100);
    QCOMPARE(model.data(model.index(100, 0)).toInt(), 104);
    // A new row deleted before it was posted.
    QVERIFY(model.insertRows(3, 1));
    QVERIFY(model.removeRows(3, 1));
    QCOMPARE(model.rowCount(), 998);

    // Rows deleted elsewhere, then read again; another filter and order.
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM t WHERE id > 800")));
    QVERIFY(model.refresh());
    QTRY_COMPARE(model.rowCount(), 797);
    QCOMPARE(model.data(model.index(796, 0)).toInt(), 800);
    QVERIFY(model.setFilter(QStringLiteral("amount = 3")));
    QVERIFY(waitCount(model));
    QCOMPARE(model.rowCount(), countWhere(QStringLiteral("id <= 800 AND amount = 3")));
    QVERIFY(model.setOrderBy({QStringLiteral("name DESC")}));
    QVERIFY(waitCount(model));
    QVERIFY(model.data(model.index(0, 1)).toString() > model.data(model.index(1, 1)).toString());

    // A transaction's own changes, and its end.
    QVERIFY(model.setTable(m_db, QStringLiteral("t")));
    QVERIFY(waitCount(model));
    QVERIFY(m_db->startTransaction());
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM t WHERE id <= 400")));
    QVERIFY(model.refresh());
    QTRY_COMPARE(model.rowCount(), 400);
    QCOMPARE(model.data(model.index(0, 0)).toInt(), 401);
    QVERIFY(m_db->rollback());
    QTRY_COMPARE(model.rowCount(), 797);
    model.clear();
    QCOMPARE(model.rowCount(), 0);
}

// A query read without a count: its rows grow as a view asks for more, until
// the end is found or the count arrives.
void TestDbRowModel::signalsMatchTheRowsOfAQuery()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 700), qPrintable(m_env.error()));
    DbRowModel model;
    model.setBlockSize(64);
    model.setCacheLimit(128);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY2(model.setQuery(m_db, QStringLiteral("SELECT id, name FROM t ORDER BY id DESC")),
             qPrintable(model.errorString()));
    while (model.canFetchMore())
        model.fetchMore();
    QVERIFY(waitCount(model));
    QCOMPARE(model.rowCount(), 700);
    for (int row = 0; row < 700; row += 11)
        QCOMPARE(model.data(model.index(row, 0)).toInt(), 700 - row);
    QVERIFY(model.cachedRows() <= 128);
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM t WHERE id <= 100")));
    QVERIFY(model.refresh());
    QTRY_COMPARE(model.rowCount(), 600);
    QCOMPARE(model.data(model.index(599, 0)).toInt(), 101);
    // A statement the server refuses leaves the model empty.
    QVERIFY(!model.setQuery(m_db, QStringLiteral("SELECT nosuchcolumn FROM t")));
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
}

// PostgreSQL's jsonb "?" in the user's filter is the user's operator, also
// while the program binds values of its own (the search filter, a detail's
// link) beside it; and the table export reads the same rows.
void TestDbRowModel::usersQuestionMarkStaysAnOperator()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    QVERIFY2(openFresh(DbTestEnv::postgres(), 0), qPrintable(m_env.error()));
    QVERIFY(m_db->exec(QStringLiteral("ALTER TABLE t ADD COLUMN data jsonb")));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO t VALUES (1, 'alma', 1, '{\"szin\": 1}'), "
                                      "(2, 'alma', 2, '{}'), (3, 'korte', 3, '{\"szin\": 2}')")));
    DbRowModel model;
    QVERIFY2(model.setTable(m_db, QStringLiteral("t"), QStringLiteral("data ? 'szin'")),
             qPrintable(model.errorString()));
    QVERIFY(waitCount(model));
    QCOMPARE(model.totalRows(), 2);
    QVERIFY2(model.setBoundCondition(QStringLiteral("search"), QStringLiteral("name = ?"),
                                     {QStringLiteral("alma")}),
             qPrintable(model.errorString()));
    QVERIFY(waitCount(model));
    QCOMPARE(model.totalRows(), 1);
    QCOMPARE(model.value(0, 0).toInt(), 1);
    QVariantList params;
    const QString statement = model.readStatement(&params);
    DbCursor cursor(sql());
    QVERIFY2(cursor.exec(statement, params), qPrintable(cursor.errorString()));
    std::vector<QVariant> cells;
    QCOMPARE(cursor.fetch(10, cells), 1);
    QCOMPARE(cells.front().toInt(), 1);
}

// A table of a database file that cannot be written opens read-only and says why.
void TestDbRowModel::readOnlyFileIsNotEditable()
{
    const DbTestEnv::Target target = m_env.freshWith(
        DbTestEnv::sqlite(), {QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY, name text)"),
                              QStringLiteral("INSERT INTO t VALUES (1, 'one')")});
    QVERIFY(!target.driver.isEmpty());
    DbTestEnv::Target readOnly = target;
    readOnly.params << QStringLiteral("CONNECT OPTIONS=QSQLITE_OPEN_READONLY");
    m_db = DbTestEnv::connect(*m_session, readOnly);
    QVERIFY(m_db);
    DbRowModel model;
    QVERIFY2(model.setTable(m_db, QStringLiteral("t")), qPrintable(model.errorString()));
    QVERIFY(!model.isEditable());
    QVERIFY2(model.readOnlyReason().contains(QStringLiteral("csak olvasható")),
             qPrintable(model.readOnlyReason()));
    QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("x")));
    QVERIFY2(model.errorString().contains(model.readOnlyReason()), qPrintable(model.errorString()));
    QCOMPARE(model.value(0, 1).toString(), QStringLiteral("one"));
}

void TestDbRowModel::failedWriteKnownUnchanged()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 3), qPrintable(m_env.error()));
    DbRowModel model;
    QVERIFY(model.setTable(m_db, QStringLiteral("t")));
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("new")));
    QVERIFY(!model.isEditFailedUnchanged());
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM t WHERE id = 1")));
    QVERIFY(!model.post());
    QVERIFY(model.isEditFailedUnchanged());
    // A change to the record makes it worth trying again.
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("newer")));
    QVERIFY(!model.isEditFailedUnchanged());
    model.cancel();
    QVERIFY(!model.isEditFailedUnchanged());
}

// After the server dropped the connection and it was made again, the rows
// are read through the new one and the record being edited is still there
// to be written.
void TestDbRowModel::rowsReadAgainAfterReconnect()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    QVERIFY2(openFresh(DbTestEnv::postgres(), 2000), qPrintable(m_env.error()));
    DbRowModel model;
    model.setBlockSize(64);
    model.setCacheLimit(128);
    QVERIFY(model.setTable(m_db, QStringLiteral("t")));
    QVERIFY(waitCount(model));
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("kept")));
    QVERIFY(m_env.pg().exec(m_db->connection().databaseName(),
                            QStringLiteral("SELECT pg_terminate_backend(pid) FROM "
                                           "pg_stat_activity WHERE datname = current_database() "
                                           "AND pid <> pg_backend_pid()")));
    // Blocks come through a read connection of their own, made anew when the
    // pooled one is found dropped; the record cannot be written yet.
    QCOMPARE(model.value(1500, 0).toInt(), 1501);
    QVERIFY(!model.post());
    QVERIFY2(model.errorString().startsWith(QStringLiteral("Megszakadt a kapcsolat")),
             qPrintable(model.errorString()));
    QVERIFY(model.isEditing());
    QVERIFY(m_db->connectionLost());
    QVERIFY2(m_db->reconnect(), qPrintable(m_db->errorString()));
    QVERIFY(model.isEditing());
    QCOMPARE(model.value(1500, 0).toInt(), 1501);
    QVERIFY2(model.post(), qPrintable(model.errorString()));
    QCOMPARE(countWhere(QStringLiteral("name = 'kept'")), 1);
}

void TestDbRowModel::keyRangesFollowTheOrder_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("order");
    for (const QString &backend : {DbTestEnv::sqlite(), DbTestEnv::postgres()}) {
        const QByteArray name = backend.toLatin1();
        const char *b = name.constData();
        QTest::addRow("%s key", b) << backend << QStringList();
        QTest::addRow("%s key descending", b) << backend << QStringList{QStringLiteral("id DESC")};
        QTest::addRow("%s nullable ties", b) << backend << QStringList{QStringLiteral("grp")};
        QTest::addRow("%s nullable ties descending", b)
            << backend << QStringList{QStringLiteral("grp DESC")};
        QTest::addRow("%s mixed directions", b)
            << backend << QStringList{QStringLiteral("grp DESC"), QStringLiteral("name")};
        QTest::addRow("%s fractions", b)
            << backend << QStringList{QStringLiteral("stamp"), QStringLiteral("id DESC")};
    }
}

void TestDbRowModel::keyRangesFollowTheOrder()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, order);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openEmpty(backend), qPrintable(m_env.error()));
    const bool pg = backend == DbTestEnv::postgres();
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE k (id integer PRIMARY KEY, grp integer, "
                                      "name varchar(20), stamp %1)")
                           .arg(pg ? QStringLiteral("timestamp") : QStringLiteral("text"))));
    // Groups of 13 with every seventh group NULL; stamps that differ only in
    // their microseconds, several rows to each.
    const QString fill =
        pg ? QStringLiteral("INSERT INTO k SELECT x, CASE WHEN (x / 13) % 7 = 3 THEN NULL ELSE "
                            "(x * 37) % 11 END, 'n' || (x % 17), timestamp '2024-01-01 "
                            "10:00:00' + (x % 29) * interval '1 microsecond' FROM "
                            "generate_series(1, 1000) AS x")
           : QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                            "WHERE x < 1000) INSERT INTO k SELECT x, CASE WHEN (x / 13) % 7 = 3 "
                            "THEN NULL ELSE (x * 37) % 11 END, 'n' || (x % 17), "
                            "'2024-01-01 10:00:00.0000' || (x % 29) FROM c");
    QVERIFY(m_db->exec(fill));
    DbRowModel model;
    model.setBlockSize(32);
    model.setCacheLimit(96);
    QVERIFY2(model.setTable(m_db, QStringLiteral("k"), QString(), order),
             qPrintable(model.errorString()));
    QVERIFY(waitCount(model));
    QCOMPARE(model.rowCount(), 1000);
    QVariantList params;
    QList<int> expected;
    {
        DbCursor cursor(sql());
        QVERIFY2(cursor.exec(model.readStatement(&params), params),
                 qPrintable(cursor.errorString()));
        std::vector<QVariant> cells;
        while (!cursor.atEnd())
            QVERIFY(cursor.fetch(500, cells) >= 0);
        for (size_t i = 0; i < cells.size(); i += size_t(model.columnCount()))
            expected << cells[i].toInt();
    }
    QCOMPARE(expected.size(), 1000);
    auto check = [&](int row) {
        return model.data(model.index(row, 0)).toInt() == expected.at(row);
    };
    // Down the rows, up from the end, and jumps into blocks no neighbour of
    // which is held, after the cache has let go of the others.
    for (int row = 0; row < 1000; ++row)
        QVERIFY2(check(row), qPrintable(QString::number(row)));
    for (int row = 999; row >= 0; --row)
        QVERIFY2(check(row), qPrintable(QString::number(row)));
    for (int row : {999, 500, 33, 700, 699, 64, 998, 0, 410, 409, 411})
        QVERIFY2(check(row), qPrintable(QString::number(row)));
    QVERIFY(model.cachedRows() <= 96);
}

// Outside transaction mode a grid left alone holds no transaction: a table
// read by key ranges never keeps one, and a query's cursor lets its
// transaction go soon after the last read and goes on where the user
// scrolls. The session's own transaction is the user's.
void TestDbRowModel::noTransactionHeldWhileLooking()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    QVERIFY2(openFresh(DbTestEnv::postgres(), 3000), qPrintable(m_env.error()));
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE nokey (v integer)")));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO nokey SELECT x FROM generate_series(1, 3000) "
                                      "AS x")));
    DbRowModel table;
    table.setBlockSize(100);
    QVERIFY2(table.setTable(m_db, QStringLiteral("t")), qPrintable(table.errorString()));
    QVERIFY(waitCount(table));
    QCOMPARE(table.data(table.index(2999, 0)).toInt(), 3000);
    QCOMPARE(table.data(table.index(1234, 0)).toInt(), 1235);
    QCOMPARE(idleInTransaction(), 0);

    DbRowModel query;
    query.setBlockSize(100);
    QVERIFY2(query.setQuery(m_db, QStringLiteral("SELECT id * 2 FROM t ORDER BY id")),
             qPrintable(query.errorString()));
    DbRowModel keyless;
    keyless.setBlockSize(100);
    QVERIFY2(keyless.setTable(m_db, QStringLiteral("nokey"), QString(), {QStringLiteral("v")}),
             qPrintable(keyless.errorString()));
    LazyQueryModel result;
    result.setBlockSize(100);
    QVERIFY2(result.setQuery(sql(), QStringLiteral("SELECT id FROM t ORDER BY id")),
             qPrintable(result.errorString()));
    QVERIFY(waitCount(query));
    QVERIFY(waitCount(keyless));
    QCOMPARE(query.data(query.index(150, 0)).toInt(), 302);
    QCOMPARE(keyless.data(keyless.index(150, 0)).toInt(), 151);
    QVERIFY(result.fetchUntil(300));
    // The cursors read in transactions of their own while they are used ...
    QVERIFY(idleInTransaction() >= 2);
    // ... and let them go soon after.
    QTRY_COMPARE_WITH_TIMEOUT(idleInTransaction(), 0, 2000);
    // Scrolled again, each goes on where it is wanted.
    QCOMPARE(query.data(query.index(2500, 0)).toInt(), 5002);
    QCOMPARE(keyless.data(keyless.index(2500, 0)).toInt(), 2501);
    result.fetchMore();
    QCOMPARE(result.rowCount(), 400);
    QCOMPARE(result.value(299, 0).toInt(), 300);
    QCOMPARE(result.value(300, 0).toInt(), 301);
    QTRY_COMPARE_WITH_TIMEOUT(idleInTransaction(), 0, 2000);
    QVERIFY(result.fetchAll());
    QCOMPARE(result.rowCount(), 3000);
    QCOMPARE(result.value(2999, 0).toInt(), 3000);

    // In transaction mode the grid reads in the user's transaction.
    QVERIFY(m_db->startTransaction());
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM t WHERE id <= 10")));
    QVERIFY(table.refresh());
    QTRY_COMPARE(table.rowCount(), 2990);
    QCOMPARE(table.data(table.index(0, 0)).toInt(), 11);
    QVERIFY(m_db->rollback());
    QTRY_COMPARE(table.rowCount(), 3000);
    QCOMPARE(table.data(table.index(0, 0)).toInt(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(idleInTransaction(), 0, 2000);
}

// A posted change shows where the row stood, although the order would put
// it elsewhere: the next row is the one that was shown after it, and the
// order is read again on refresh.
void TestDbRowModel::postShowsTheRowInPlace()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend, 2000), qPrintable(m_env.error()));
    DbRowModel model;
    model.setBlockSize(64);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.setTable(m_db, QStringLiteral("t"), QString(), {QStringLiteral("amount")}));
    QVERIFY(waitCount(model));
    // Amount 0 first: ids 7, 14, 21 ...
    QCOMPARE(model.data(model.index(0, 0)).toInt(), 7);
    QCOMPARE(model.data(model.index(1, 0)).toInt(), 14);
    QCOMPARE(model.data(model.index(2, 0)).toInt(), 21);
    QVERIFY(model.setData(model.index(0, 2), 100));
    // Moving on to the next row posts the change.
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("second")));
    QCOMPARE(countWhere(QStringLiteral("amount = 100")), 1);
    QCOMPARE(model.data(model.index(0, 0)).toInt(), 7);
    QCOMPARE(model.data(model.index(0, 2)).toInt(), 100);
    QCOMPARE(model.data(model.index(1, 0)).toInt(), 14);
    QVERIFY2(model.post(), qPrintable(model.errorString()));
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("second"));
    QCOMPARE(model.data(model.index(2, 0)).toInt(), 21);
    // Reading on past the changed rows still gives every row once.
    QSet<int> seen;
    for (int row = 0; row < model.rowCount(); ++row)
        seen.insert(model.data(model.index(row, 0)).toInt());
    QCOMPARE(seen.size(), 2000);
    QVERIFY(model.refresh());
    QVERIFY(waitCount(model));
    QCOMPARE(model.data(model.index(0, 0)).toInt(), 14);
    QCOMPARE(model.data(model.index(1999, 0)).toInt(), 7);
    QCOMPARE(model.data(model.index(1999, 2)).toInt(), 100);
}

QUIB_TEST_MAIN(TestDbRowModel)
#include "tst_dbrowmodel.moc"
