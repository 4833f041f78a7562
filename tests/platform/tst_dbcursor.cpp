/*
 * Runs statements against SQLite and PostgreSQL through each way the program has of executing SQL:
 * DbCursor, LazyQueryModel, DbScript, SqlWorker and the database object itself. Most tests call
 * openFresh() for a table t with three known rows, run something and then count or read t on the
 * session's connection to see what really happened. The data functions supply the backend, and
 * often the entry point, as a column. The PostgreSQL tests also check which connection a read
 * takes: the session's own or a separate read connection, depending on transaction, temporary
 * tables and read-only mode.
 */
#include "dbtestcase.h"
#include "quibtest.h"

#include "platform/dbcursor.h"
#include "platform/dbscript.h"
#include "platform/lazyquerymodel.h"
#include "platform/sqlworker.h"

#include <QSignalSpy>

// Statements with bound values, the one-statement rule and where PostgreSQL
// reads its rows.
class TestDbCursor : public DbTestCase
{
    Q_OBJECT

private Q_SLOTS:
    void secondStatementRefused_data();
    void secondStatementRefused();
    void boundValuesRoundTrip_data();
    void boundValuesRoundTrip();
    void placeholderCountMustMatch_data() { DbTestEnv::addBackendRows(); }
    void placeholderCountMustMatch();
    void workerTakesValues_data() { DbTestEnv::addBackendRows(); }
    void workerTakesValues();
    void postgresReadsOnReadConnection();
    void readConnectionFollowsSessionSettings();
    void queriesOnlyTheSessionCanRun();
    void transactionModeSeesOwnChanges();
    void postgresErrorPointsIntoTheQuery_data();
    void postgresErrorPointsIntoTheQuery();
    void sqliteDeclaredTypes();
    void readOnlyNeverWrites_data();
    void readOnlyNeverWrites();
    void readOnlyRunsQueries_data() { DbTestEnv::addBackendRows(); }
    void readOnlyRunsQueries();
    void nulInTextValue_data() { DbTestEnv::addBackendRows(); }
    void nulInTextValue();
    void sqliteErrorIsItsReasonAlone();

private:
    bool openFresh(const QString &backend);
    // Gives -1 when the query fails, so an error can never pass for an expected number of rows.
    int count(const QString &table)
    {
        QSqlQuery q(sql());
        return q.exec(QStringLiteral("SELECT count(*) FROM ") + table) && q.next()
                   ? q.value(0).toInt()
                   : -1;
    }
};

// Opens an empty database and fills t with the ids 1 to 3. The tests rely on exactly these rows:
// the counts of 3, the names and the free id 4 all come from here. The INSERT runs only if the
// table could be created.
bool TestDbCursor::openFresh(const QString &backend)
{
    if (!openEmpty(backend))
        return false;
    QSqlQuery q(sql());
    return q.exec(QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY, name varchar(40))")) &&
           q.exec(QStringLiteral("INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three')"));
}

void TestDbCursor::secondStatementRefused_data()
{
    DbTestEnv::addBackendColumn();
    QTest::addColumn<QString>("entry");
    // Two backends with four entry points give eight rows. The test compares the entry by its text
    // and takes what it does not recognise for the worker, so a new entry needs a branch there.
    for (const QString &backend : {DbTestEnv::sqlite(), DbTestEnv::postgres()})
        for (const char *entry : {"cursor", "model", "database", "worker"})
            QTest::addRow("%s: %s", qPrintable(backend), entry)
                << backend << QString::fromLatin1(entry);
}

// A filter typed by the user, pasted into a statement, cannot carry a second
// one: nothing runs and the table keeps its rows.
void TestDbCursor::secondStatementRefused()
{
    QFETCH(QString, backend);
    QFETCH(QString, entry);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    // The filter closes the bracket it is pasted into. The text becomes "select * from t where
    // (1=1); delete from t; select (1)", three statements that are each valid, so a syntax error
    // cannot be what stops them.
    const QString filter = QStringLiteral("1=1); delete from t; select (1");
    const QString statement = QStringLiteral("select * from t where (") + filter + QLatin1Char(')');
    QString error;
    // Starts as true, so a branch that forgets to set it fails the test instead of passing it.
    bool ok = true;
    if (entry == QLatin1String("cursor")) {
        DbCursor cursor(sql());
        ok = cursor.exec(statement);
        error = cursor.errorString();
    } else if (entry == QLatin1String("model")) {
        LazyQueryModel model;
        ok = model.setQuery(sql(), statement);
        error = model.errorString();
    } else if (entry == QLatin1String("database")) {
        ok = m_db->exec(statement, {});
        error = m_db->errorString();
    } else {
        SqlWorker worker;
        // The spy is connected before start(), so a worker that finishes quickly cannot signal
        // unnoticed.
        QSignalSpy finished(&worker, &SqlWorker::finished);
        // One statement with a value: the worker takes no script then.
        QVERIFY(
            worker.start(m_db->connectionName(), statement + QStringLiteral(" and id = ?"), {1}));
        QVERIFY(finished.wait(60000));
        ok = worker.result().ok;
        error = worker.result().errorString;
    }
    QVERIFY(!ok);
    // The Hungarian text says that only one SQL statement can be run. A database error would make
    // ok false as well; the message shows that the one-statement rule refused it.
    QVERIFY2(error.contains(QStringLiteral("csak egy SQL utasítás futtatható")), qPrintable(error));
    QCOMPARE(count(QStringLiteral("t")), 3);
}

void TestDbCursor::boundValuesRoundTrip_data()
{
    DbTestEnv::addBackendColumn();
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("value");
    // The length is given because the bytes begin with a NUL, where the constructor would
    // otherwise stop and leave an empty array. The literal has nine bytes of its own; the tenth is
    // its terminator, so the value ends in a NUL too.
    const QByteArray bytes("\0\x01\xff'\"\\;--", 10);
    for (const QString &backend : {DbTestEnv::sqlite(), DbTestEnv::postgres()}) {
        const bool pg = backend == DbTestEnv::postgres();
        auto row = [&](const char *name, const char *type, const QVariant &value) {
            QTest::addRow("%s: %s", qPrintable(backend), name)
                << backend << QString::fromLatin1(type) << value;
        };
        row("quotes", "varchar(60)", QStringLiteral("it's \"quoted\"; drop table t; --"));
        row("backslash and accents", "varchar(60)", QStringLiteral("C:\\temp\\ő ű \\' x"));
        // A null that carries a type, as a field without a value would bind it.
        row("null text", "varchar(10)", QVariant(QMetaType::fromType<QString>()));
        row("null number", "integer", QVariant(QMetaType::fromType<int>()));
        // Empty but not null: it takes the "x = ?" path of the test, where a value stored as NULL
        // would not be found.
        row("empty text", "varchar(10)", QString(QLatin1String("")));
        row("integer", "integer", 2147483647);
        // This is 2^53 + 1, the first whole number a double cannot hold. On a detour through
        // double it would come back as 9007199254740992.
        row("big integer", "bigint", qlonglong(9007199254740993LL));
        row("double", "double precision", 0.1);
        row("blob", pg ? "bytea" : "blob", bytes);
        row("date", "date", QDate(2024, 2, 29));
        row("timestamp", "timestamp", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 123)));
    }
}

void TestDbCursor::boundValuesRoundTrip()
{
    QFETCH(QString, backend);
    QFETCH(QString, type);
    QFETCH(QVariant, value);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    QVERIFY2(m_db->exec(QStringLiteral("CREATE TABLE v (id integer, x %1)").arg(type)),
             qPrintable(m_db->errorString()));
    // Starts at -1, so the 1 checked below must have been set by exec().
    qint64 rows = -1;
    QVERIFY2(m_db->exec(QStringLiteral("INSERT INTO v VALUES (?, ?)"), {1, value}, &rows),
             qPrintable(m_db->errorString()));
    QCOMPARE(rows, 1);

    // Read back, and found again by the same value bound in a condition.
    DbCursor cursor(sql());
    // In SQL "x = NULL" is never true, so a null value has to be looked for with IS NULL and is
    // not bound a second time.
    const bool null = value.isNull();
    QVERIFY2(
        null ? cursor.exec(QStringLiteral("SELECT x FROM v WHERE id = ? AND x IS NULL"), {1})
             : cursor.exec(QStringLiteral("SELECT x FROM v WHERE id = ? AND x = ?"), {1, value}),
        qPrintable(cursor.errorString()));
    std::vector<QVariant> cells;
    QCOMPARE(cursor.fetch(10, cells), 1);
    const QVariant back = cells.front();
    if (null) {
        QVERIFY(back.isNull());
    } else if (value.typeId() == QMetaType::QDate) {
        QCOMPARE(back.toDate(), value.toDate());
    } else if (value.typeId() == QMetaType::QDateTime) {
        // A backend may hand the timestamp back as text, which is then parsed as ISO with
        // milliseconds. Date and time are compared apart, so a difference in the time zone
        // attached to the value does not matter.
        const QDateTime read = back.typeId() == QMetaType::QDateTime
                                   ? back.toDateTime()
                                   : QDateTime::fromString(back.toString(), Qt::ISODateWithMs);
        QCOMPARE(read.date(), value.toDateTime().date());
        QCOMPARE(read.time(), value.toDateTime().time());
    } else if (value.typeId() == QMetaType::Double) {
        QCOMPARE(back.toDouble(), value.toDouble());
    } else if (value.typeId() == QMetaType::QByteArray) {
        QCOMPARE(back.toByteArray(), value.toByteArray());
    } else {
        QCOMPARE(back.toString(), value.toString());
    }
}

void TestDbCursor::placeholderCountMustMatch()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    DbCursor cursor(sql());
    // Two placeholders and one value: the cursor refuses before the statement can run with a
    // parameter left unset, and its message names both numbers.
    QVERIFY(!cursor.exec(QStringLiteral("SELECT name FROM t WHERE id = ? OR id = ?"), {1}));
    QVERIFY2(
        cursor.errorString().contains(QStringLiteral("2 paramétert vár, de 1 érték van megadva")),
        qPrintable(cursor.errorString()));
    // A question mark inside a literal is no placeholder.
    QVERIFY2(cursor.exec(QStringLiteral("SELECT name FROM t WHERE name <> '?' AND id = ?"), {2}),
             qPrintable(cursor.errorString()));
    std::vector<QVariant> cells;
    QCOMPARE(cursor.fetch(10, cells), 1);
    QCOMPARE(cells.front().toString(), QStringLiteral("two"));
}

void TestDbCursor::workerTakesValues()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    SqlWorker worker;
    QSignalSpy finished(&worker, &SqlWorker::finished);
    // The pattern fits "two" and "three" but not "one", so two rows come back, and they do only if
    // the value was really bound.
    QVERIFY(worker.start(m_db->connectionName(),
                         QStringLiteral("SELECT id, name FROM t WHERE name LIKE ? ORDER BY id"),
                         {QStringLiteral("t%")}));
    QVERIFY(finished.wait(60000));
    QVERIFY2(worker.result().ok, qPrintable(worker.result().errorString));
    LazyQueryModel model;
    // takeRows() hands the worker's result over to the model, which from here on supplies the
    // rows.
    model.setSource(worker.takeRows());
    QVERIFY(model.fetchAll());
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.value(0, 1).toString(), QStringLiteral("two"));
    QCOMPARE(model.value(1, 1).toString(), QStringLiteral("three"));
    QCOMPARE(model.fields().value(1).type, DbFieldType::String);
    // The 40 comes from varchar(40) in openFresh(): the declared length survives the way through
    // the worker.
    QCOMPARE(model.fields().value(1).size, 40);
}

// Outside a transaction the rows come through a read connection, inside a
// read-only transaction: the session's own connection is free meanwhile and
// nothing the read does can write.
void TestDbCursor::postgresReadsOnReadConnection()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    QVERIFY2(openFresh(DbTestEnv::postgres()), qPrintable(m_env.error()));
    // Adds 997 rows to the three of openFresh(), so the ids run from 1 to 1000 without a gap.
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO t SELECT x, 'n' || x FROM "
                                      "generate_series(4, 1000) AS x")));
    DbCursor cursor(sql());
    // With blocks of ten, most of the 1000 rows are still unread while the checks below look at
    // the connections.
    cursor.setBlockSize(10);
    QVERIFY2(cursor.exec(QStringLiteral("SELECT id FROM t ORDER BY id")),
             qPrintable(cursor.errorString()));
    QVERIFY(cursor.usesServerCursor());
    QVERIFY(cursor.usesReadConnection());
    QVERIFY(!m_db->inTransaction());
    // The cursor is not on the session's connection.
    QSqlQuery q(sql());
    // pg_cursors lists only the cursors of the connection that asks, so a count of 0 on the
    // session's connection means the open one is elsewhere.
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM pg_cursors")) && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    std::vector<QVariant> cells;
    // One call goes on over the block limit: 1000 rows asked for in blocks of ten arrive together.
    QCOMPARE(cursor.fetch(1000, cells), 1000);
    QCOMPARE(cells.back().toInt(), 1000);
    // The idle count is checked only after this, since the cursor keeps its read connection while
    // it is open.
    cursor.close();
    // The read connection went back to the session for the next reader.
    QVERIFY(m_db->idleReadConnections() >= 1);

    // A query that would write through a read connection runs on the session's.
    QVERIFY(m_db->exec(QStringLiteral("CREATE SEQUENCE s")));
    // PostgreSQL refuses nextval() in a read-only transaction, so the cursor has to run the query
    // again on the session's connection. The value 1 shows that the refused try used up no number.
    QVERIFY2(cursor.exec(QStringLiteral("SELECT nextval('s')")), qPrintable(cursor.errorString()));
    cells.clear();
    QCOMPARE(cursor.fetch(1, cells), 1);
    QCOMPARE(cells.front().toLongLong(), 1);
    QVERIFY(!cursor.usesReadConnection());
    cursor.close();
    QVERIFY(q.exec(QStringLiteral("SELECT last_value FROM s")) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void TestDbCursor::readConnectionFollowsSessionSettings()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    QVERIFY2(openFresh(DbTestEnv::postgres()), qPrintable(m_env.error()));
    QVERIFY(m_db->exec(QStringLiteral("CREATE SCHEMA other")));
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE other.t (id integer, name varchar(40))")));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO other.t VALUES (9, 'other')")));
    // The setting belongs to the session's connection alone. A read connection that did not take
    // it over would find the t of openFresh() and return three rows instead of the one in other.t.
    QVERIFY(m_db->exec(QStringLiteral("SET search_path TO other, public")));
    LazyQueryModel model;
    QVERIFY2(model.setQuery(sql(), QStringLiteral("SELECT name FROM t")),
             qPrintable(model.errorString()));
    QVERIFY(model.fetchAll());
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.value(0, 0).toString(), QStringLiteral("other"));
}

void TestDbCursor::queriesOnlyTheSessionCanRun()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    QVERIFY2(openFresh(DbTestEnv::postgres()), qPrintable(m_env.error()));
    // A temporary table lives on the session's connection alone.
    QVERIFY(m_db->exec(QStringLiteral("CREATE TEMPORARY TABLE scratch (v integer)")));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO scratch VALUES (42)")));
    LazyQueryModel model;
    // A read connection does not know this table, so the query can succeed only if it is tried
    // again on the session's connection.
    QVERIFY2(model.setQuery(sql(), QStringLiteral("SELECT v FROM scratch")),
             qPrintable(model.errorString()));
    QVERIFY(model.fetchAll());
    QCOMPARE(model.value(0, 0).toInt(), 42);
    // A query's own error is still its error.
    QVERIFY(!model.setQuery(sql(), QStringLiteral("SELECT missing FROM t")));
    QVERIFY2(model.errorString().contains(QStringLiteral("missing")),
             qPrintable(model.errorString()));
    // Neither the second try nor the failed query may leave a transaction open on the session.
    QVERIFY(!m_db->inTransaction());
}

void TestDbCursor::transactionModeSeesOwnChanges()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    QVERIFY2(openFresh(DbTestEnv::postgres()), qPrintable(m_env.error()));
    QVERIFY(m_db->startTransaction());
    // Until it is committed, this row is visible only on the connection that inserted it. Reading
    // it back therefore needs the session's connection, which the check of usesReadConnection()
    // confirms.
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {4, QStringLiteral("four")}));
    DbCursor cursor(sql());
    QVERIFY2(cursor.exec(QStringLiteral("SELECT name FROM t WHERE id = ?"), {4}),
             qPrintable(cursor.errorString()));
    QVERIFY(!cursor.usesReadConnection());
    std::vector<QVariant> cells;
    QCOMPARE(cursor.fetch(10, cells), 1);
    QCOMPARE(cells.front().toString(), QStringLiteral("four"));
    // Closed before the rollback, so no read is open when the transaction it belongs to ends.
    cursor.close();
    QVERIFY(m_db->rollback());
    // Outside the transaction the row never was.
    QVERIFY(cursor.exec(QStringLiteral("SELECT name FROM t WHERE id = ?"), {4}));
    cells.clear();
    QCOMPARE(cursor.fetch(10, cells), 0);
}

void TestDbCursor::postgresErrorPointsIntoTheQuery_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("inTransaction");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("caret");
    // An unknown table is tried again on the session's connection, an unknown
    // column fails on the read connection; in a transaction only the session's
    // connection reads.
    for (const bool inTransaction : {false, true}) {
        const char *mode = inTransaction ? "in transaction" : "idle";
        QTest::addRow("unknown table, %s", mode) << "SELECT * FROM nincsilyen" << inTransaction
                                                 << "LINE 1: SELECT * FROM nincsilyen" << 14;
        QTest::addRow("unknown column, %s", mode)
            << "SELECT id, nincs_oszlop\n  FROM t" << inTransaction
            << "LINE 1: SELECT id, nincs_oszlop" << 11;
        QTest::addRow("unknown table on the second line, %s", mode)
            << "SELECT *\n  FROM nincsilyen" << inTransaction << "LINE 2:   FROM nincsilyen" << 7;
    }
}

// The server's pointer into the statement shows the user's own text, not the
// cursor the program wraps it in.
void TestDbCursor::postgresErrorPointsIntoTheQuery()
{
    QFETCH(QString, query);
    QFETCH(bool, inTransaction);
    QFETCH(QString, line);
    QFETCH(int, caret);
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    QVERIFY2(openFresh(DbTestEnv::postgres()), qPrintable(m_env.error()));
    if (inTransaction)
        QVERIFY(m_db->startTransaction());
    DbCursor cursor(sql());
    QVERIFY(!cursor.exec(query));
    const QString error = cursor.errorString();
    // These words belong to the statement wrapped around the query; if they showed up, the user
    // would be pointed into text they never wrote.
    QVERIFY2(!error.contains(QStringLiteral("quib_cursor")) &&
                 !error.contains(QStringLiteral("DECLARE")),
             qPrintable(error));
    const QStringList lines = error.split(QLatin1Char('\n'));
    const qsizetype at = lines.indexOf(line);
    // The quoted line must not be the first, since the message itself precedes it, and another
    // line has to follow for the caret.
    QVERIFY2(at > 0 && at + 1 < lines.size(), qPrintable(error));
    QCOMPARE(lines.at(at + 1), QString(8 + caret, QLatin1Char(' ')) + QLatin1Char('^'));
    // After an error PostgreSQL refuses every further statement of a transaction until it is
    // rolled back, so this INSERT works only if the cursor has undone its own failure.
    if (inTransaction) {
        // The failed read spoils nothing of the transaction.
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO t VALUES (4, 'four')")));
        QVERIFY(m_db->rollback());
    }
}

// SQLite result columns take the class of their declared type; expressions
// take that of their value.
void TestDbCursor::sqliteDeclaredTypes()
{
    QVERIFY2(openFresh(DbTestEnv::sqlite()), qPrintable(m_env.error()));
    // SQLite has no storage type for dates or varchar, so the field types below can come only from
    // the declarations here.
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE d (s varchar(30), born date, n "
                                      "numeric(10,2), memo text)")));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO d VALUES ('x', '2020-01-02', 1.5, 'long')")));
    LazyQueryModel model;
    QVERIFY(model.setQuery(sql(), QStringLiteral("SELECT s, born, n, memo, 1 + 1 AS two, "
                                                 "'text' AS word FROM d")));
    const QList<DbField> fields = model.fields();
    QCOMPARE(fields.size(), 6);
    QCOMPARE(fields.at(0).type, DbFieldType::String);
    // The 30 is read from the declared varchar(30).
    QCOMPARE(fields.at(0).size, 30);
    QString typeName;
    QCOMPARE(DbTypes::fieldTypeInfo(fields.at(0).type, &typeName), DbValueClass::String);
    QCOMPARE(fields.at(1).type, DbFieldType::Date);
    QCOMPARE(DbTypes::fieldTypeInfo(fields.at(1).type, &typeName), DbValueClass::DateTime);
    QCOMPARE(fields.at(2).type, DbFieldType::BCD);
    QCOMPARE(fields.at(3).type, DbFieldType::Memo);
    // "1 + 1" has no declared type; its class follows from the whole number it yields. The word in
    // the last column is text without a declared length and so becomes a Memo.
    QCOMPARE(fields.at(4).type, DbFieldType::Integer);
    QCOMPARE(fields.at(4).name, QStringLiteral("two"));
    QCOMPARE(fields.at(5).type, DbFieldType::Memo);
}

void TestDbCursor::readOnlyNeverWrites_data()
{
    DbTestEnv::addBackendColumn();
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("statement");
    // In several of these the first word does not give the writing away: the DELETE hides in a
    // WITH, a function does the work, or EXPLAIN ANALYZE really executes what it explains. FOR
    // UPDATE changes no row but takes row locks, which PostgreSQL refuses in a read-only
    // transaction. A test on the first keyword alone would let them through.
    const QStringList postgres = {
        QStringLiteral("WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d"),
        QStringLiteral("SELECT evil()"),
        QStringLiteral("SELECT * FROM t WHERE evil() = 1"),
        QStringLiteral("INSERT INTO t VALUES (9, 'nine') RETURNING id"),
        QStringLiteral("EXPLAIN ANALYZE DELETE FROM t"),
        QStringLiteral("SELECT * FROM t FOR UPDATE"),
    };
    const QStringList sqlite = {
        QStringLiteral("INSERT INTO t VALUES (9, 'nine') RETURNING id"),
        QStringLiteral("DELETE FROM t RETURNING id"),
        QStringLiteral("UPDATE t SET name = 'x' RETURNING id"),
        QStringLiteral("DELETE FROM t"),
    };
    // Three entries with six PostgreSQL and four SQLite statements make 30 rows.
    for (const char *entry : {"cursor", "script", "worker"}) {
        for (const QString &statement : postgres)
            QTest::addRow("PostgreSQL %s: %s", entry, qPrintable(statement))
                << DbTestEnv::postgres() << QString::fromLatin1(entry) << statement;
        for (const QString &statement : sqlite)
            QTest::addRow("SQLite %s: %s", entry, qPrintable(statement))
                << DbTestEnv::sqlite() << QString::fromLatin1(entry) << statement;
    }
}

// What runs without the user asking for it (a file's query, a page that runs
// when entered) runs where it cannot change anything, and nowhere else: a
// statement that would write is refused and the table keeps its rows.
void TestDbCursor::readOnlyNeverWrites()
{
    QFETCH(QString, backend);
    QFETCH(QString, entry);
    QFETCH(QString, statement);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    // Created through the ordinary session before anything is set to read-only. The function
    // deletes all rows of t when called, so a single call that got through would show in the
    // count.
    if (backend == DbTestEnv::postgres())
        QVERIFY(m_db->exec(QStringLiteral("CREATE FUNCTION evil() RETURNS integer AS $$ BEGIN "
                                          "DELETE FROM t; RETURN 1; END $$ LANGUAGE plpgsql")));
    bool ok = true;
    bool refused = false;
    QString error;
    if (entry == QLatin1String("cursor")) {
        DbCursor cursor(sql());
        cursor.setReadOnly(true);
        ok = cursor.exec(statement);
        // A successful exec() is not the end of it: with a server cursor the query may run, and
        // fail, only when rows are fetched. A negative count or an error text from the fetch
        // therefore counts as failure too.
        if (ok) {
            std::vector<QVariant> cells;
            ok = cursor.fetch(100, cells) >= 0 && cursor.errorString().isEmpty();
        }
        refused = cursor.refusedAsWriting();
        error = cursor.errorString();
    } else if (entry == QLatin1String("script")) {
        DbScript script(sql());
        script.setReadOnly(true);
        ok = script.run(statement);
        refused = script.refusedAsWriting();
        error = script.errorString();
    } else {
        SqlWorker worker;
        QSignalSpy finished(&worker, &SqlWorker::finished);
        // The last argument switches the worker to read-only; the empty list means that there are
        // no values to bind.
        QVERIFY(worker.start(m_db->connectionName(), statement, {}, true));
        QVERIFY(finished.wait(60000));
        ok = worker.result().ok;
        refused = worker.result().refusedAsWriting;
        error = worker.result().errorString;
    }
    QVERIFY(!ok);
    // Separates a refusal from an ordinary error: a misspelt statement would also make ok false.
    QVERIFY2(refused, qPrintable(error));
    // The Hungarian text tells the user that the statement may modify the database.
    QVERIFY2(error.startsWith(QStringLiteral("Ez az utasítás módosíthatja az adatbázist")),
             qPrintable(error));
    QCOMPARE(count(QStringLiteral("t")), 3);
    // The count alone would not notice the UPDATE, which leaves three rows but renames them.
    QCOMPARE(DbTestEnv::rowTexts(sql(), QStringLiteral("SELECT name FROM t ORDER BY id")),
             (QStringList{"one", "two", "three"}));
    QVERIFY(!m_db->inTransaction());
}

void TestDbCursor::readOnlyRunsQueries()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    DbCursor cursor(sql());
    // Stays set from one query to the next: the failing query and the one inside the transaction
    // below reuse this cursor and are read-only as well.
    cursor.setReadOnly(true);
    QVERIFY2(cursor.exec(QStringLiteral("SELECT name FROM t WHERE id >= ? ORDER BY id"), {2}),
             qPrintable(cursor.errorString()));
    std::vector<QVariant> cells;
    QCOMPARE(cursor.fetch(10, cells), 2);
    QCOMPARE(cells.back().toString(), QStringLiteral("three"));
    cursor.close();
    // A query's own error is its own, not a refusal.
    QVERIFY(!cursor.exec(QStringLiteral("SELECT missing FROM t")));
    QVERIFY(!cursor.refusedAsWriting());
    QVERIFY2(cursor.errorString().contains(QStringLiteral("missing")),
             qPrintable(cursor.errorString()));

    // The same on a worker.
    SqlWorker worker;
    // Connected before start(), so that the signal of a quick query is not missed.
    QSignalSpy finished(&worker, &SqlWorker::finished);
    QVERIFY(
        worker.start(m_db->connectionName(), QStringLiteral("SELECT count(*) FROM t"), {}, true));
    QVERIFY(finished.wait(60000));
    QVERIFY2(worker.result().ok, qPrintable(worker.result().errorString));
    LazyQueryModel model;
    model.setSource(worker.takeRows());
    QCOMPARE(model.value(0, 0).toInt(), 3);

    if (backend == DbTestEnv::postgres()) {
        // Inside the user's transaction too it never runs on the session.
        QVERIFY(m_db->startTransaction());
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO t VALUES (4, 'four')")));
        // The session has four rows by now, but the fourth is uncommitted and the read connection
        // cannot see it, so 3 is the right answer. Without read-only mode the same query would run
        // on the session, as in transactionModeSeesOwnChanges().
        QVERIFY(cursor.exec(QStringLiteral("SELECT count(*) FROM t")));
        QVERIFY(cursor.usesReadConnection());
        cells.clear();
        QCOMPARE(cursor.fetch(1, cells), 1);
        QCOMPARE(cells.front().toInt(), 3);
        cursor.close();
        QVERIFY(m_db->rollback());
    }
}

// PostgreSQL's text cannot hold a NUL: such a value is refused whole, never
// cut at the NUL; SQLite keeps every character.
void TestDbCursor::nulInTextValue()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    // Twelve characters with the NUL in the middle; a value cut there would arrive as "before".
    const QString value = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
    const bool ok = m_db->exec(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {4, value});
    if (backend == DbTestEnv::postgres()) {
        QVERIFY(!ok);
        QVERIFY2(m_db->errorString().contains(QStringLiteral("NUL")),
                 qPrintable(m_db->errorString()));
        // No row was added, not even one with the shortened text.
        QCOMPARE(count(QStringLiteral("t")), 3);
    } else {
        QVERIFY2(ok, qPrintable(m_db->errorString()));
        DbCursor cursor(sql());
        QVERIFY(cursor.exec(QStringLiteral("SELECT name FROM t WHERE id = 4")));
        std::vector<QVariant> cells;
        QCOMPARE(cursor.fetch(1, cells), 1);
        // QString compares by length and not up to the first NUL, so this covers the part after it
        // as well.
        QCOMPARE(cells.front().toString(), value);
    }
}

// SQLite's reason stands alone: Qt's own words ("Unable to fetch row") are
// not glued after it.
void TestDbCursor::sqliteErrorIsItsReasonAlone()
{
    QVERIFY2(openFresh(DbTestEnv::sqlite()), qPrintable(m_env.error()));
    // The three connections below open the same file as the session, which lets them lock one
    // another out.
    const QString file = sql().databaseName();
    auto connection = [&file](const QString &name, const QString &options) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(options);
        // On failure an invalid database is returned, so the isOpen() checks of the callers catch
        // it.
        return db.open() ? db : QSqlDatabase();
    };
    {
        // The inner block ends the life of the handles, queries and cursors before
        // removeDatabase() below; Qt warns about a connection that is still in use when it is
        // removed.
        QSqlDatabase readOnly =
            connection(QStringLiteral("cursor-readonly"), QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY(readOnly.isOpen());
        DbCursor cursor(readOnly);
        QVERIFY(!cursor.exec(QStringLiteral("INSERT INTO t VALUES (9, 'nine')")));
        QCOMPARE(cursor.errorString(), QStringLiteral("attempt to write a readonly database"));
        QSqlDatabase locker = connection(QStringLiteral("cursor-locker"), QString());
        QSqlDatabase waiter = connection(QStringLiteral("cursor-waiter"), QString());
        QVERIFY(locker.isOpen() && waiter.isOpen());
        QSqlQuery lock(locker);
        // An exclusive transaction keeps other connections from writing, so the INSERT on waiter
        // fails as soon as the driver gives up waiting for the lock.
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        DbCursor blocked(waiter);
        QVERIFY(!blocked.exec(QStringLiteral("INSERT INTO t VALUES (9, 'nine')")));
        QCOMPARE(blocked.errorString(), QStringLiteral("database is locked"));
        // Releases the lock before the connections are closed.
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
    }
    for (const char *name : {"cursor-readonly", "cursor-locker", "cursor-waiter"})
        QSqlDatabase::removeDatabase(QString::fromLatin1(name));
}

QUIB_TEST_MAIN(TestDbCursor)
#include "tst_dbcursor.moc"
