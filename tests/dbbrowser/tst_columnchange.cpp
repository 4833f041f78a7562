/*
 * Checks column changes at two levels. The text tests compare split entries, refused requests and
 * generated SQL with fixed expectations and run nothing on a database. The server test builds a
 * small table on SQLite and on PostgreSQL, generates the statements for one request and passes
 * them to run(), which ties the transaction steps to the test's connection. It then compares the
 * outcome, the table's columns and its rows, for changes that succeed and for one that the server
 * refuses halfway.
 */
#include "dbtestcase.h"
#include "quibtest.h"

#include "dbbrowser/columnchange.h"
#include "platform/dbmetadata.h"

// The statements of the column and table commands, and their run in one
// transaction on both servers.
class TestColumnChange : public DbTestCase
{
    Q_OBJECT

private Q_SLOTS:
    void splitEntry();
    // Qt Test calls the slot with the _data suffix first and then runs its namesake once for each
    // row; slots without such a partner run once.
    void statements_data();
    void statements();
    void checks_data();
    void checks();
    void dropStatements();

    // A change run on each server: what ran, and the table afterwards.
    void changeOnServer_data();
    void changeOnServer();

private:
    // Runs the statements in one transaction as the window does.
    ColumnChange::Outcome run(const QStringList &statements, QStringList *ran = nullptr);
    // The table's column entries ("name|String|40"), and the rows of a query.
    QStringList columns(const QString &table) const;
    QStringList rows(const QString &sql) const;
};

// Gives runAll() the transaction steps and an executor bound to m_db, so the code under test
// decides when to begin, commit or roll back. When ran is given, it receives the statements in the
// order they were tried.
ColumnChange::Outcome TestColumnChange::run(const QStringList &statements, QStringList *ran)
{
    ColumnChange::Transaction transaction;
    transaction.begin = [this] { return m_db->startTransaction(); };
    transaction.commit = [this] { return m_db->commit(); };
    transaction.rollback = [this] { m_db->rollback(); };
    return ColumnChange::runAll(statements, transaction, [this, ran](const QString &sql) {
        // Recorded before execution, so a statement that fails is in the list too. The failure
        // rows rely on this: three tried, two done.
        if (ran)
            ran->append(sql);
        // The query lives only for this call, so it is gone before the next statement or the end
        // of the transaction.
        QSqlQuery query(m_db->connection());
        return query.exec(sql);
    });
}

// Reads the columns back from the database's metadata, in the order it reports them, so a column
// that was dropped and added again shows up in its new place.
QStringList TestColumnChange::columns(const QString &table) const
{
    QStringList out;
    for (const DbField &field : m_db->metadata().fields(table))
        out << field.listItem(QStringLiteral("?"));
    return out;
}

QStringList TestColumnChange::rows(const QString &sql) const
{
    return DbTestEnv::rowTexts(m_db->connection(), sql);
}

void TestColumnChange::splitEntry()
{
    const ColumnChange::ColumnEntry entry =
        ColumnChange::splitEntry(QStringLiteral("NAME|String|30"));
    QCOMPARE(entry.name, QStringLiteral("NAME"));
    QCOMPARE(entry.type, QStringLiteral("String"));
    QCOMPARE(entry.length, QStringLiteral("30"));
    // An entry without separators is taken whole as the name.
    QCOMPARE(ColumnChange::splitEntry(QStringLiteral("X")).name, QStringLiteral("X"));
}

// Each row holds a request and the exact statements expected for it, in order. The order matters:
// values have to be copied before their source column is dropped.
void TestColumnChange::statements_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("length");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QStringList>("statements");
    QTest::newRow("rename, copy, drop")
        << "t"
        << "a"
        << "b"
        << "varchar"
        << "20" << true << true
        << QStringList{"alter table t ADD b varchar(20)", "update t set b=a",
                       "alter table t DROP COLUMN a"};
    // With neither copy nor drop, a new name only adds a column; a stays in the table beside b.
    QTest::newRow("rename only") << "t"
                                 << "a"
                                 << "b"
                                 << "integer"
                                 << "" << false << false
                                 << QStringList{"alter table t ADD b integer"};
    // Blanks inside the name go as well as those around it, so " my col " becomes mycol, which
    // then needs no quotes.
    QTest::newRow("blanks removed")
        << "t"
        << "a"
        << " my col "
        << "numeric"
        << "10,2" << true << false
        << QStringList{"alter table t ADD mycol numeric(10,2)", "update t set mycol=a"};
    // Two columns cannot share a name, so the values wait in a_ALTER_ while a is dropped and made
    // again. That takes six statements, two of them copies, and the old column is dropped although
    // drop is false.
    QTest::newRow("length with copying") << "t"
                                         << "a"
                                         << "a"
                                         << "varchar"
                                         << "40" << true << false
                                         << QStringList{"alter table t ADD a_ALTER_ varchar(40)",
                                                        "update t set a_ALTER_=a",
                                                        "alter table t DROP COLUMN a",
                                                        "alter table t ADD a varchar(40)",
                                                        "update t set a=a_ALTER_",
                                                        "alter table t DROP COLUMN a_ALTER_"};
    // delcol has no say on this road.
    QTest::newRow("length without copying")
        << "t"
        << "a"
        << "a"
        << "varchar"
        << "40" << false << true
        << QStringList{"alter table t ADD a_ALTER_ varchar(40)", "alter table t DROP COLUMN a",
                       "alter table t ADD a varchar(40)", "alter table t DROP COLUMN a_ALTER_"};
    // A blank, a reserved word and a double quote each force quoting, and the inner quote is
    // doubled. The type stays bare, and an empty length adds no parentheses.
    QTest::newRow("quoted names")
        << "my table"
        << "select"
        << "new\"name"
        << "double precision"
        << "" << true << true
        << QStringList{"alter table \"my table\" ADD \"new\"\"name\" double precision",
                       "update \"my table\" set \"new\"\"name\"=\"select\"",
                       "alter table \"my table\" DROP COLUMN \"select\""};
}

void TestColumnChange::statements()
{
    QFETCH(QString, table);
    QFETCH(QString, oldName);
    QFETCH(QString, newName);
    QFETCH(QString, type);
    QFETCH(QString, length);
    QFETCH(bool, copy);
    QFETCH(bool, drop);
    QFETCH(QStringList, statements);
    // The braces fill the request by position, so these values must follow the order of its
    // fields.
    ColumnChange::Request request{table, oldName, QStringLiteral("String"), newName, type, length,
                                  copy,  drop};
    // The request has to pass the check before its statements are compared, so a row with bad
    // input fails here and not on a text difference.
    QCOMPARE(ColumnChange::check(request), ColumnChange::Problem::None);
    QCOMPARE(ColumnChange::changeStatements(request, SqlDialect::SQLite), statements);
}

// The expected problem travels as an int, and checks() converts the result in the same way before
// comparing.
void TestColumnChange::checks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("length");
    QTest::addColumn<int>("problem");
    // A type of two words is accepted, and so is a length with blanks around its digits.
    QTest::newRow("fine") << "a"
                          << "character varying"
                          << " 12 " << int(ColumnChange::Problem::None);
    QTest::newRow("scale") << "a"
                           << "numeric"
                           << "10,2" << int(ColumnChange::Problem::None);
    // A name made of blanks alone counts as missing, since nothing is left once blanks are
    // removed.
    QTest::newRow("no name") << "  "
                             << "int"
                             << "" << int(ColumnChange::Problem::NameMissing);
    QTest::newRow("no type") << "a"
                             << " "
                             << "" << int(ColumnChange::Problem::TypeMissing);
    // The type goes into the statement without quotes, so text that would end the column
    // definition has to be refused, here a semicolon and in the next row a closing parenthesis.
    QTest::newRow("type with statement") << "a"
                                         << "int; drop table t"
                                         << "" << int(ColumnChange::Problem::BadType);
    QTest::newRow("type with parenthesis") << "a"
                                           << "int) --"
                                           << "" << int(ColumnChange::Problem::BadType);
    QTest::newRow("length letters") << "a"
                                    << "varchar"
                                    << "1) x" << int(ColumnChange::Problem::BadLength);
    // Precision and scale make two parts, as in 10,2 above; a third part is refused.
    QTest::newRow("length three parts") << "a"
                                        << "numeric"
                                        << "1,2,3" << int(ColumnChange::Problem::BadLength);
}

void TestColumnChange::checks()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, length);
    QFETCH(int, problem);
    // Table and old column are fixed, and the copy and drop choices keep their defaults, so the
    // rows differ only in the three values being checked.
    ColumnChange::Request request;
    request.table = QStringLiteral("t");
    request.oldName = QStringLiteral("a");
    request.newName = name;
    request.newType = type;
    request.newLength = length;
    QCOMPARE(int(ColumnChange::check(request)), problem);
}

void TestColumnChange::dropStatements()
{
    // PostgreSQL folds unquoted names to lower case, so EMP and SAL need quotes to reach the
    // columns and tables that carry capitals.
    QCOMPARE(ColumnChange::dropColumnStatement(QStringLiteral("EMP"), QStringLiteral("SAL"),
                                               SqlDialect::PostgreSQL),
             QStringLiteral("alter table \"EMP\" DROP COLUMN \"SAL\""));
    // The dot separates schema and table, so the name is not quoted as one piece; both parts are
    // plain lower case and stay bare.
    QCOMPARE(ColumnChange::dropTableStatement(QStringLiteral("acc.emp"), SqlDialect::PostgreSQL),
             QStringLiteral("drop table acc.emp"));
    QCOMPARE(ColumnChange::dropTableStatement(QStringLiteral("my table"), SqlDialect::SQLite),
             QStringLiteral("drop table \"my table\""));
}

void TestColumnChange::changeOnServer_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("length");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<bool>("ok");
    // Counts the statements tried, including one that fails, so it is 3 for the failure rows as
    // well as for the successful rename.
    QTest::addColumn<int>("ran");
    QTest::addColumn<QStringList>("columnsAfter");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("rowsAfter");

    // The apostrophe and the NULLs show whether copying inside the database keeps values that need
    // care when written as literals.
    const QStringList threeRows{
        "create table t (id integer primary key, name varchar(10), qty integer)",
        "insert into t values (1, 'alpha', 5), (2, 'it''s', NULL), (3, NULL, 7)"};
    for (const QString &backend : {DbTestEnv::sqlite(), DbTestEnv::postgres()}) {
        const QByteArray on = backend.toLatin1();
        // The column comes back at the end of the table, with its new length.
        QTest::addRow("length with copying on %s", on.constData())
            << backend << threeRows << "name"
            << "40" << true << false << true << 6 << QStringList{"id", "qty", "name|String|40"}
            << "select id, name, qty from t order by id"
            << QStringList{"1|alpha|5", "2|it's|NULL", "3|NULL|7"};
        // Without copying, the two update statements fall away, leaving four of six. The rows
        // survive, but the column made anew holds NULL in all three.
        QTest::addRow("length without copying on %s", on.constData())
            << backend << threeRows << "name"
            << "50" << false << false << true << 4 << QStringList{"id", "qty", "name|String|50"}
            << "select id, name from t order by id" << QStringList{"1|NULL", "2|NULL", "3|NULL"};
        // The blank is removed from the new name, so the table and the query afterwards use
        // fullname. Add, update and drop make three statements.
        QTest::addRow("rename, copy, drop on %s", on.constData())
            << backend
            << QStringList{"create table t (id integer, name varchar(10))",
                           "insert into t values (1, 'alpha')"}
            << "full name"
            << "20" << true << true << true << 3 << QStringList{"id", "fullname|String|20"}
            << "select id, fullname from t" << QStringList{"1|alpha"};
        // A view that reads the column: the server refuses to drop it, at the
        // third statement, after the parking column was made and filled.
        QTest::addRow("failure leaves the table on %s", on.constData())
            << backend
            << QStringList{"create table t (id integer primary key, name varchar(10))",
                           "insert into t values (1, 'alpha'), (2, 'beta')",
                           "create view v as select name from t"}
            << "name"
            << "40" << true << false << false << 3 << QStringList{"id", "name|String|10"}
            << "select t.id, t.name, v.name from t join v on v.name = t.name order by t.id"
            << QStringList{"1|alpha|alpha", "2|beta|beta"};
    }
}

void TestColumnChange::changeOnServer()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, setup);
    QFETCH(QString, newName);
    QFETCH(QString, length);
    QFETCH(bool, copy);
    QFETCH(bool, drop);
    QFETCH(bool, ok);
    QFETCH(int, ran);
    QFETCH(QStringList, columnsAfter);
    QFETCH(QString, query);
    QFETCH(QStringList, rowsAfter);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openEmpty(backend), qPrintable(m_env.error()));
    for (const QString &sql : std::as_const(setup))
        QUIB_EXEC(m_db->connection(), sql);

    // The old column is name in all rows. A row that gives name again takes the road through the
    // parking column, while "full name" takes the shorter rename.
    ColumnChange::Request request{QStringLiteral("t"),
                                  QStringLiteral("name"),
                                  QStringLiteral("String"),
                                  newName,
                                  QStringLiteral("varchar"),
                                  length,
                                  copy,
                                  drop};
    QStringList statements;
    // The dialect comes from the open connection, so names are quoted by the rules of the server
    // that will run the statements.
    const ColumnChange::Outcome outcome =
        run(ColumnChange::changeStatements(request, m_db->metadata().dialect()), &statements);
    QCOMPARE(outcome.ok, ok);
    QCOMPARE(statements.size(), ran);
    // Only statements that succeeded count as done: the refused drop is the third one tried, so
    // done is 2.
    QCOMPARE(outcome.done, ok ? ran : ran - 1);
    // Success and failure must both leave the transaction closed, by commit or by rollback.
    QVERIFY(!m_db->inTransaction());
    // Column names in order, the last named one with its type and length.
    const QString changed = columnsAfter.last().section(QLatin1Char('|'), 0, 0);
    QStringList after;
    for (const QString &entry : columns(QStringLiteral("t"))) {
        const QString name = entry.section(QLatin1Char('|'), 0, 0);
        // Other columns shrink to their names, so the expectation need not list their types. For a
        // new length of 40 the result is id, qty, name|String|40; after a failure name|String|10
        // shows that the old length is back.
        after << (name == changed ? entry : name);
    }
    QCOMPARE(after, columnsAfter);
    // In the failure rows the query joins the view to the table, so it also shows that the view
    // still works and that the values are unchanged.
    QCOMPARE(rows(query), rowsAfter);
}

// The class is registered under the base name of this file, so tst_columnchange is the first
// argument that selects it.
QUIB_TEST_MAIN(TestColumnChange)
#include "tst_columnchange.moc"
