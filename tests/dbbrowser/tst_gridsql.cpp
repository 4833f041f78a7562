/*
 * Checks the SQL text helpers on literal statements, comparing strings and flags without running
 * any SQL. They tell whether a query sorts by several columns, wrap a query to sort it by one,
 * write a SELECT for a table, and take a simple SELECT apart into table, condition and order. Many
 * rows put "order by", commas or "group by" inside literals, quoted names, comments or
 * parentheses, where a plain text search would give the wrong answer. A statement that does not
 * fit the simple form has to be refused, not partly read.
 */
#include "dbbrowser/gridsql.h"
#include "quibtest.h"

class TestGridSql : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void multiColumnOrder_data();
    void multiColumnOrder();
    void orderedQueryKeepsTheQuery();
    void selectStatement_data();
    void selectStatement();
    void tableQuery_data();
    void tableQuery();
};

void TestGridSql::multiColumnOrder_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("multi");
    QTest::newRow("none") << "select a, b from t" << false;
    QTest::newRow("one") << "select a, b from t order by a" << false;
    // A line break before the clause and a semicolon after it must not hide the second column.
    QTest::newRow("two") << "select a, b from t\norder by a, b;" << true;
    QTest::newRow("upper") << "SELECT a FROM t ORDER  BY a DESC, b" << true;
    // The comma stands inside the parentheses of the call, so there is still one sort expression.
    QTest::newRow("function") << "select a from t order by coalesce(a, b)" << false;
    // This comma belongs to the limit, which ends the list of sort columns.
    QTest::newRow("limit") << "select a from t order by a limit 10, 20" << false;
    QTest::newRow("in literal") << "select 'order by a, b' from t" << false;
    QTest::newRow("in quoted name") << "select \"order by a, b\" from t order by 1" << false;
    // The comment ends at the line break, so the order that counts is the one after it, with a
    // single column.
    QTest::newRow("in comment") << "select a from t -- order by a, b\n order by a" << false;
    // Only the outer order counts; the two columns inside the parentheses sort the subquery.
    QTest::newRow("subquery") << "select * from (select a, b from t order by a, b) x order by a"
                              << false;
    QTest::newRow("last wins") << "select * from t where x = 1 order by a, b" << true;
}

void TestGridSql::multiColumnOrder()
{
    QFETCH(QString, query);
    QFETCH(bool, multi);
    QCOMPARE(GridSql::hasMultiColumnOrder(query), multi);
}

void TestGridSql::orderedQueryKeepsTheQuery()
{
    // The closing semicolon has to go, since it would end the statement inside the parentheses.
    // The query's own order stays within, and the outer one names the column by its position, so
    // no column name needs quoting.
    QCOMPARE(GridSql::orderedQuery("select a, b from t order by a;", 2),
             QStringLiteral("select * from (select a, b from t order by a\n) q order by 2"));
    // A trailing comment cannot swallow the order.
    QCOMPARE(GridSql::orderedQuery("select a from t -- note", 1),
             QStringLiteral("select * from (select a from t -- note\n) q order by 1"));
}

void TestGridSql::selectStatement_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<bool>("oneRow");
    QTest::addColumn<QString>("statement");
    // An empty column list means every column, and gives a single line even when one row is not
    // asked for.
    QTest::newRow("star") << QStringList{} << false << "SELECT * FROM \"my table\"";
    // Names are quoted only where they need it: "a b" has a space, id does not. The space before
    // the comma is part of the expected text.
    QTest::newRow("one row") << QStringList{"id", "a b"} << true
                             << "SELECT id , \"a b\" FROM \"my table\"";
    QTest::newRow("lines") << QStringList{"id", "qty"} << false
                           << "SELECT\n  id ,\n  qty\nFROM\n  \"my table\"";
}

void TestGridSql::selectStatement()
{
    QFETCH(QStringList, columns);
    QFETCH(bool, oneRow);
    QFETCH(QString, statement);
    // The table name is fixed and contains a space, so each expected statement has it in quotes.
    QCOMPARE(GridSql::selectStatement("my table", columns, oneRow, SqlDialect::SQLite), statement);
}

// For refused statements the last three columns stay empty and are not compared.
void TestGridSql::tableQuery_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("isTable");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("orderBy");
    QTest::newRow("plain") << "select * from t" << true << "t"
                           << "" << QStringList();
    QTest::newRow("upper, end") << "SELECT *\nFROM Vevok;\n"
                                << true << "Vevok"
                                << "" << QStringList();
    // A doubled quote inside a quoted name stands for one, so the table is a "b" without its outer
    // quotes.
    QTest::newRow("quoted") << "select * from \"a \"\"b\"\"\" where x = 1" << true << "a \"b\""
                            << "x = 1" << QStringList();
    // Quotes come off each part of the name, and the dot between schema and table stays.
    QTest::newRow("schema") << "select * from public.\"T 1\"" << true << "public.T 1"
                            << "" << QStringList();
    // The "order by" in the literal and the "group by" in the subquery both stay in the condition.
    // In the order, desc becomes DESC, while asc is left out as the default, so "Id" asc gives
    // just Id.
    QTest::newRow("where and order")
        << "select * from t where name = 'x order by y, z' and id in (select id from u "
           "group by id) order by name desc, \"Id\" asc"
        << true << "t"
        << "name = 'x order by y, z' and id in (select id from u group by id)"
        << QStringList{"name DESC", "Id"};
    QTest::newRow("comment") << "select * from t -- all of them\norder by a" << true << "t"
                             << "" << QStringList{"a"};
    // From here on the statements are refused. This one lists columns where only a star is
    // accepted.
    QTest::newRow("columns") << "select a, b from t" << false << ""
                             << "" << QStringList();
    QTest::newRow("distinct") << "select distinct * from t" << false << ""
                              << "" << QStringList();
    QTest::newRow("two tables") << "select * from t, u" << false << ""
                                << "" << QStringList();
    QTest::newRow("join") << "select * from t join u on t.id = u.id" << false << ""
                          << "" << QStringList();
    QTest::newRow("alias") << "select * from t x where x.a = 1" << false << ""
                           << "" << QStringList();
    QTest::newRow("subquery") << "select * from (select * from t) q" << false << ""
                              << "" << QStringList();
    QTest::newRow("group") << "select * from t where a = 1 group by a" << false << ""
                           << "" << QStringList();
    // Refused as a whole: table, condition and order have no place for a limit, so accepting it
    // would lose it silently.
    QTest::newRow("limit") << "select * from t order by a limit 5" << false << ""
                           << "" << QStringList();
    QTest::newRow("union") << "select * from t union select * from u" << false << ""
                           << "" << QStringList();
    // Sort entries have to be column names; a position or, in the next row, a function call makes
    // the statement unfit.
    QTest::newRow("position") << "select * from t order by 1" << false << ""
                              << "" << QStringList();
    QTest::newRow("expression") << "select * from t order by lower(a)" << false << ""
                                << "" << QStringList();
    // A where with nothing after it is refused, not taken as an empty condition.
    QTest::newRow("empty where") << "select * from t where" << false << ""
                                 << "" << QStringList();
    QTest::newRow("for update") << "select * from t for update" << false << ""
                                << "" << QStringList();
    QTest::newRow("not a select") << "delete from t" << false << ""
                                  << "" << QStringList();
}

void TestGridSql::tableQuery()
{
    QFETCH(QString, query);
    QFETCH(bool, isTable);
    GridSql::TableQuery parsed;
    QCOMPARE(GridSql::tableQuery(query, &parsed), isTable);
    // After a refusal the contents of parsed are not looked at, so this test promises nothing
    // about them.
    if (!isTable)
        return;
    // QTEST compares with the data column of the given name, so these three need no QFETCH.
    QTEST(parsed.table, "table");
    QTEST(parsed.condition, "condition");
    QTEST(parsed.orderBy, "orderBy");
}

QUIB_TEST_MAIN(TestGridSql)
#include "tst_gridsql.moc"
