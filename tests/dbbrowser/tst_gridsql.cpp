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
};

void TestGridSql::multiColumnOrder_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("multi");
    QTest::newRow("none") << "select a, b from t" << false;
    QTest::newRow("one") << "select a, b from t order by a" << false;
    QTest::newRow("two") << "select a, b from t\norder by a, b;" << true;
    QTest::newRow("upper") << "SELECT a FROM t ORDER  BY a DESC, b" << true;
    QTest::newRow("function") << "select a from t order by coalesce(a, b)" << false;
    QTest::newRow("limit") << "select a from t order by a limit 10, 20" << false;
    QTest::newRow("in literal") << "select 'order by a, b' from t" << false;
    QTest::newRow("in quoted name") << "select \"order by a, b\" from t order by 1" << false;
    QTest::newRow("in comment") << "select a from t -- order by a, b\n order by a" << false;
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
    QTest::newRow("star") << QStringList{} << false << "SELECT * FROM \"my table\"";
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
    QCOMPARE(GridSql::selectStatement("my table", columns, oneRow, SqlDialect::SQLite), statement);
}

QUIB_TEST_MAIN(TestGridSql)
#include "tst_gridsql.moc"
