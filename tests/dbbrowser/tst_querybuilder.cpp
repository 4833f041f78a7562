/*
 * Drives a QueryBuilder without a view and compares its lists, and the SELECT it writes, with
 * fixed expected values. init makes a new builder before each test and gives it a field lookup
 * that reads m_fields, so a test changes the database by changing that hash and the table names.
 * Ticks go through the models as a view would send them; the builder keeps tables, columns and
 * order list in step, and statement or editorLines turns them into SQL. A column can be ticked
 * after clbtablesClick has opened its table. The QueryText functions are also tested on their own.
 */
#include "quibtest.h"

#include "dbbrowser/conditions.h"
#include "dbbrowser/querybuilder.h"
#include "dbbrowser/querytext.h"

#include <QHash>

// The column side of the query builder and the statement it writes.
class TestQueryBuilder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so no test sees the
    // ticks of another.
    void init();

    void empDeptExampleGivesItsTwoLines();
    void noTickedGroupGivesNoWhere();
    void twoGroupsJoinedByOr();
    void emptyGroupExpressionLeftOut();
    void statementWithoutParenthesisIsOneLine();
    void tidyKeepsQuotedText_data();
    void tidyKeepsQuotedText();
    void namesQuotedByDialect_data();
    void namesQuotedByDialect();

    void tickingTableAddsOnlyMissingColumns();
    void untickingTableRemovesAllItsColumns();
    void clickingTableTicksColumnsInOrderList();
    void columnTickTicksItsTable();
    void movingEntries();
    void addColumnToQueryIgnoresCase();
    void addColumnTicksOnlyListedTablesColumn();
    void unreadableTableListsNoColumns();

private:
    // Ticks the table at row as the user would in the view.
    void tickTable(const QString &table, bool checked);
    void tickColumn(const QString &column, bool checked);

    // Points into m_owner, so the two have to be set together.
    QueryBuilder *m_builder = nullptr;
    std::unique_ptr<QueryBuilder> m_owner;
    // Table name to column names, as the builder's lookup sees them. A table without an entry
    // counts as unreadable.
    QHash<QString, QStringList> m_fields;
};

void TestQueryBuilder::init()
{
    m_owner = std::make_unique<QueryBuilder>();
    m_builder = m_owner.get();
    m_fields = {{QStringLiteral("EMP"),
                 {QStringLiteral("NAME"), QStringLiteral("DEPTNO"), QStringLiteral("SAL")}},
                {QStringLiteral("DEPT"), {QStringLiteral("DEPTNO"), QStringLiteral("DNAME")}}};
    // The lambda looks into m_fields when the builder asks, not when it is handed over, so a test
    // may replace the hash after init. No value means that the table could not be read, which is
    // not the same as an empty column list.
    m_builder->setFieldNames([this](const QString &table) -> std::optional<QStringList> {
        if (!m_fields.contains(table))
            return std::nullopt;
        return m_fields.value(table);
    });
    m_builder->setDialect(SqlDialect::SQLite);
    // DEPT is row 0 and EMP row 1 unless a test sets the names again.
    m_builder->setTableNames({QStringLiteral("DEPT"), QStringLiteral("EMP")});
}

// A failed QVERIFY leaves just this helper; the calling test runs on and its own comparisons then
// fail as well.
void TestQueryBuilder::tickTable(const QString &table, bool checked)
{
    CheckListModel *tables = m_builder->tables();
    const int row = tables->indexOf(table);
    QVERIFY(row >= 0);
    // setData with the check state role is what a view calls, and the builder follows it by
    // changing the order list. setChecked, used directly in some tests, sets the mark alone.
    QVERIFY(tables->setData(tables->index(row), checked ? Qt::Checked : Qt::Unchecked,
                            Qt::CheckStateRole));
}

void TestQueryBuilder::tickColumn(const QString &column, bool checked)
{
    CheckListModel *columns = m_builder->columns();
    // The row is sought among the columns of the opened table, so it is -1 when another table is
    // open.
    const int row = columns->indexOf(column);
    QVERIFY(row >= 0);
    QVERIFY(columns->setData(columns->index(row), checked ? Qt::Checked : Qt::Unchecked,
                             Qt::CheckStateRole));
}

void TestQueryBuilder::empDeptExampleGivesItsTwoLines()
{
    ConditionList conditions;
    conditions.setDialect(SqlDialect::SQLite);
    // NewGroup returns the entry's index in the list, while a condition refers to its group by
    // GroupNo; hence the at(group) below.
    const int group = conditions.NewGroup(QStringLiteral("join"), 255, QStringLiteral("and"));
    ConditionInput input;
    input.operand1 = QStringLiteral("EMP.DEPTNO");
    input.operand2 = QStringLiteral("DEPT.DEPTNO");
    input.operation = QStringLiteral("=");
    input.group = conditions.at(group).GroupNo;
    // Stands in for the database: a name ending in DEPTNO is an Integer column of the table named
    // before it, anything else is unknown.
    const ColumnTypeLookup lookup = [](const QString &text, ColumnTypeInfo *info) {
        if (!text.endsWith(QLatin1String("DEPTNO")))
            return false;
        *info = {QueryText::tablePart(text), QStringLiteral("DEPTNO"), QStringLiteral("Integer"),
                 false};
        return true;
    };
    QCOMPARE(conditions.check(input, lookup), ConditionProblem::None);
    conditions.append(conditions.makeCondition(input, lookup));
    QString expression;
    conditions.BuildWhereExpression(group, expression);
    // The expression has a blank at both ends, which is why the parentheses around it later read
    // "( EMP..." and "...DEPTNO )".
    QCOMPARE(expression, QStringLiteral(" EMP.DEPTNO = DEPT.DEPTNO "));

    // Ticking a column ticks its table: EMP and DEPT end up ticked, the
    // order list holds EMP.NAME and DEPT.DNAME checked.
    m_builder->setTableNames({QStringLiteral("EMP"), QStringLiteral("DEPT")});
    // Row 0 is EMP now that the names have been set in the other order; FROM follows the table
    // list, so this also gives "from EMP, DEPT".
    m_builder->clbtablesClick(0);
    tickColumn(QStringLiteral("NAME"), true);
    m_builder->clbtablesClick(1);
    tickColumn(QStringLiteral("DNAME"), true);
    QCOMPARE(m_builder->tables()->checkedTexts(),
             QStringList({QStringLiteral("EMP"), QStringLiteral("DEPT")}));

    // The raw statement has two blanks before the parenthesis. They are tidied to one, then a new
    // line starts at the "(", so the first line ends with "where " and its blank.
    const QStringList lines = m_builder->editorLines({expression}, QStringLiteral("and"));
    QCOMPARE(lines,
             QStringList({QStringLiteral("select EMP.NAME, DEPT.DNAME from EMP, DEPT where "),
                          QStringLiteral("( EMP.DEPTNO = DEPT.DEPTNO ) ")}));
}

void TestQueryBuilder::noTickedGroupGivesNoWhere()
{
    tickTable(QStringLiteral("DEPT"), true);
    // With no expressions handed over, the word where is left out too.
    QCOMPARE(m_builder->statement({}, QStringLiteral("and")),
             QStringLiteral("select DEPT.DEPTNO, DEPT.DNAME from DEPT"));
}

void TestQueryBuilder::twoGroupsJoinedByOr()
{
    tickTable(QStringLiteral("DEPT"), true);
    // statement keeps the doubled blanks where the pieces meet, " ( a ) " then " or " then " ( b )
    // ". editorLines below removes them and breaks before each group, with the connective at the
    // end of the line it follows.
    QCOMPARE(
        m_builder->statement({QStringLiteral(" a "), QStringLiteral(" b ")}, QStringLiteral("or")),
        QStringLiteral("select DEPT.DEPTNO, DEPT.DNAME from DEPT where  ( a )  or  ( b ) "));
    QCOMPARE(m_builder->editorLines({QStringLiteral(" a "), QStringLiteral(" b ")},
                                    QStringLiteral("or")),
             QStringList({QStringLiteral("select DEPT.DEPTNO, DEPT.DNAME from DEPT where "),
                          QStringLiteral("( a ) or "), QStringLiteral("( b ) ")}));
}

void TestQueryBuilder::emptyGroupExpressionLeftOut()
{
    // A ticked group whose conditions are all disabled would give "()".
    tickTable(QStringLiteral("DEPT"), true);
    // The empty expression takes its connective with it, so no "and" is left before "( b )". If
    // all are empty, as in the next check, there is no where either.
    QCOMPARE(m_builder->statement({QString(), QStringLiteral(" b ")}, QStringLiteral("and")),
             QStringLiteral("select DEPT.DEPTNO, DEPT.DNAME from DEPT where  ( b ) "));
    QCOMPARE(m_builder->statement({QString()}, QStringLiteral("and")),
             QStringLiteral("select DEPT.DEPTNO, DEPT.DNAME from DEPT"));
}

void TestQueryBuilder::statementWithoutParenthesisIsOneLine()
{
    QCOMPARE(QueryText::editorLines(QStringLiteral("select a from t")),
             QStringList(QStringLiteral("select a from t")));
    // A line starts at each "(", and what stands before the first one is a line of its own even
    // when it is empty.
    QCOMPARE(QueryText::editorLines(QStringLiteral("(a)(b)")),
             QStringList({QString(), QStringLiteral("(a)"), QStringLiteral("(b)")}));
}

void TestQueryBuilder::tidyKeepsQuotedText_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("tidied");
    QTest::addColumn<QStringList>("lines");
    // Each pass turns a pair of blanks into one: five become three, then two, while the two after
    // select become one.
    QTest::newRow("blanks") << QStringLiteral(
                                   "select  a     b") // five blanks: two passes leave two
                            << QStringLiteral("select a  b")
                            << QStringList(QStringLiteral("select a  b"));
    // Blanks between neighbouring parentheses go, "( (" to "((", but those next to y stay. The
    // lines then break at both opening parentheses.
    QTest::newRow("parentheses") << QStringLiteral("x ( ( y ) ) z") << QStringLiteral("x (( y )) z")
                                 << QStringList({QStringLiteral("x "), QStringLiteral("("),
                                                 QStringLiteral("( y )) z")});
    // Blanks and parentheses inside the literal are neither tidied nor used for a line break; the
    // two blanks after where are outside and become one.
    QTest::newRow("literal") << QStringLiteral("where  ( a = 'x  ( ( y ) )  z' ) ")
                             << QStringLiteral("where ( a = 'x  ( ( y ) )  z' ) ")
                             << QStringList({QStringLiteral("where "),
                                             QStringLiteral("( a = 'x  ( ( y ) )  z' ) ")});
    // The doubled quote does not end the literal, so its blanks and "(" stay. The two parentheses
    // after it are joined and then begin a line each.
    QTest::newRow("doubled quote")
        << QStringLiteral("'it''s  (' ( ( 1") << QStringLiteral("'it''s  (' (( 1")
        << QStringList({QStringLiteral("'it''s  (' "), QStringLiteral("("), QStringLiteral("( 1")});
    // Double quotes protect a name just as single quotes protect a literal.
    QTest::newRow("quoted name") << QStringLiteral("select \"my  (col\" from  t")
                                 << QStringLiteral("select \"my  (col\" from t")
                                 << QStringList(QStringLiteral("select \"my  (col\" from t"));
    // In an E string the backslash keeps the next quote from ending it. Were it taken as the end,
    // the blanks before "(" would be lost and the ones before b kept.
    QTest::newRow("escape string")
        << QStringLiteral("a = E'x\\'  (' and  b") << QStringLiteral("a = E'x\\'  (' and b")
        << QStringList(QStringLiteral("a = E'x\\'  (' and b"));
}

void TestQueryBuilder::tidyKeepsQuotedText()
{
    QFETCH(QString, statement);
    QFETCH(QString, tidied);
    QFETCH(QStringList, lines);
    QCOMPARE(QueryText::tidy(statement), tidied);
    // Fed with the expected text, not with the result of tidy. In each row the lines put together
    // give that text back, so breaking loses nothing.
    QCOMPARE(QueryText::editorLines(tidied), lines);
}

void TestQueryBuilder::namesQuotedByDialect_data()
{
    QTest::addColumn<int>("dialect");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("sql");
    QTest::newRow("sqlite plain") << int(SqlDialect::SQLite) << QStringLiteral("EMP")
                                  << QStringLiteral("NAME")
                                  << QStringLiteral("select EMP.NAME from EMP");
    // A blank or a quote in a name needs double quotes around it, and a quote inside is doubled:
    // a"b becomes "a""b".
    QTest::newRow("sqlite blank") << int(SqlDialect::SQLite) << QStringLiteral("my table")
                                  << QStringLiteral("a\"b")
                                  << QStringLiteral(
                                         "select \"my table\".\"a\"\"b\" from \"my table\"");
    // PostgreSQL folds unquoted names to lower case, so EMP must be quoted there, while SQLite
    // above takes it plain.
    QTest::newRow("postgres capitals")
        << int(SqlDialect::PostgreSQL) << QStringLiteral("EMP") << QStringLiteral("name")
        << QStringLiteral("select \"EMP\".name from \"EMP\"");
    // The dot divides schema and table and is not a reason to quote; order is quoted as a reserved
    // word.
    QTest::newRow("postgres schema")
        << int(SqlDialect::PostgreSQL) << QStringLiteral("acc.emp") << QStringLiteral("order")
        << QStringLiteral("select acc.emp.\"order\" from acc.emp");
}

void TestQueryBuilder::namesQuotedByDialect()
{
    QFETCH(int, dialect);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, sql);
    // Has to come before the tick, which makes the builder ask for the table's columns.
    m_fields = {{table, {column}}};
    m_builder->setDialect(SqlDialect(dialect));
    m_builder->setTableNames({table});
    tickTable(table, true);
    QCOMPARE(m_builder->statement({}, QStringLiteral("and")), sql);
}

void TestQueryBuilder::tickingTableAddsOnlyMissingColumns()
{
    m_builder->clbtablesClick(m_builder->tables()->indexOf(QStringLiteral("EMP")));
    tickColumn(QStringLiteral("SAL"), true);
    m_builder->order()->setChecked(0, false);
    // The column's tick ticked its table; the user clears it from the list
    // of marks only (the order list keeps SAL) and ticks it again.
    m_builder->tables()->setChecked(m_builder->tables()->indexOf(QStringLiteral("EMP")), false);
    tickTable(QStringLiteral("EMP"), true);
    // SAL keeps its first place; the missing NAME and DEPTNO are added behind it in field order.
    QCOMPARE(m_builder->order()->texts(),
             QStringList({QStringLiteral("EMP.SAL"), QStringLiteral("EMP.NAME"),
                          QStringLiteral("EMP.DEPTNO")}));
    // The entry that was there keeps its own mark.
    QVERIFY(!m_builder->order()->isChecked(0));
    QVERIFY(m_builder->order()->isChecked(1));
    // selectedColumns counts the unchecked SAL too: it follows the entries, not their marks.
    QCOMPARE(m_builder->selectedColumns().size(), 3);
}

void TestQueryBuilder::untickingTableRemovesAllItsColumns()
{
    tickTable(QStringLiteral("DEPT"), true);
    m_builder->AddColumnToQuery(QStringLiteral("EMP.DEPTNO"));
    // AddColumnToQuery ticked EMP; a tick on a ticked table clears it, so
    // take the mark off first to tick the whole table.
    m_builder->tables()->setChecked(m_builder->tables()->indexOf(QStringLiteral("EMP")), false);
    tickTable(QStringLiteral("EMP"), true);
    // Two columns of DEPT, the EMP.DEPTNO added by hand, and the two that EMP still lacked: 2 + 1
    // + 2.
    QCOMPARE(m_builder->order()->count(), 5);
    tickTable(QStringLiteral("EMP"), false);
    // All three EMP entries go, the one added by AddColumnToQuery included. DEPT.DEPTNO stays
    // although its column name is the same.
    QCOMPARE(m_builder->order()->texts(),
             QStringList({QStringLiteral("DEPT.DEPTNO"), QStringLiteral("DEPT.DNAME")}));
    QCOMPARE(m_builder->selectedColumns(), m_builder->order()->texts());
    QVERIFY(!m_builder->tables()->isChecked(m_builder->tables()->indexOf(QStringLiteral("EMP"))));
    QVERIFY(!m_builder->columns()->anyChecked());
}

void TestQueryBuilder::clickingTableTicksColumnsInOrderList()
{
    tickTable(QStringLiteral("EMP"), true);
    m_builder->clbtablesClick(m_builder->tables()->indexOf(QStringLiteral("DEPT")));
    QCOMPARE(m_builder->openedTable(), QStringLiteral("DEPT"));
    QVERIFY(!m_builder->columns()->anyChecked());
    // An entry that differs only in letter case does not tick the column.
    m_builder->AddColumnToQuery(QStringLiteral("dept.dname"));
    // Adding a column of the open table ticks it whatever its case, so leave DEPT and open it
    // again: that sets the ticks anew from the order list, where case counts.
    m_builder->clbtablesClick(m_builder->tables()->indexOf(QStringLiteral("EMP")));
    m_builder->clbtablesClick(m_builder->tables()->indexOf(QStringLiteral("DEPT")));
    QVERIFY(!m_builder->columns()->anyChecked());
    m_builder->clbtablesClick(m_builder->tables()->indexOf(QStringLiteral("EMP")));
    QCOMPARE(
        m_builder->columns()->checkedTexts(),
        QStringList({QStringLiteral("NAME"), QStringLiteral("DEPTNO"), QStringLiteral("SAL")}));
}

void TestQueryBuilder::columnTickTicksItsTable()
{
    const int emp = m_builder->tables()->indexOf(QStringLiteral("EMP"));
    m_builder->clbtablesClick(emp);
    tickColumn(QStringLiteral("NAME"), true);
    QVERIFY(m_builder->tables()->isChecked(emp));
    tickColumn(QStringLiteral("SAL"), true);
    tickColumn(QStringLiteral("NAME"), false);
    // The table stays ticked as long as one of its columns is in the order list: NAME, then NAME
    // and SAL, then SAL. Taking out the last one clears it.
    QVERIFY(m_builder->tables()->isChecked(emp));
    tickColumn(QStringLiteral("SAL"), false);
    QVERIFY(!m_builder->tables()->isChecked(emp));
    QCOMPARE(m_builder->order()->count(), 0);
}

void TestQueryBuilder::movingEntries()
{
    tickTable(QStringLiteral("DEPT"), true);
    m_builder->order()->setChecked(1, false);
    const QStringList before = m_builder->order()->texts();
    // SpeedButton1Click moves an entry up, SpeedButton2Click down, and both return its row
    // afterwards. At either end, and for -1 (no row), the row comes back as given and nothing
    // moves.
    QCOMPARE(m_builder->SpeedButton1Click(0), 0);
    QCOMPARE(m_builder->SpeedButton2Click(1), 1);
    QCOMPARE(m_builder->SpeedButton1Click(-1), -1);
    QCOMPARE(m_builder->order()->texts(), before);
    QCOMPARE(m_builder->SpeedButton1Click(1), 0);
    QCOMPARE(m_builder->order()->texts(),
             QStringList({QStringLiteral("DEPT.DNAME"), QStringLiteral("DEPT.DEPTNO")}));
    // The mark travels with its entry: DNAME, unchecked before the move, is still unchecked in row
    // 0.
    QVERIFY(!m_builder->order()->isChecked(0));
    QVERIFY(m_builder->order()->isChecked(1));
    QCOMPARE(m_builder->SpeedButton2Click(0), 1);
    QCOMPARE(m_builder->order()->texts(), before);
    QVERIFY(!m_builder->order()->isChecked(1));
}

void TestQueryBuilder::addColumnToQueryIgnoresCase()
{
    m_builder->AddColumnToQuery(QStringLiteral("EMP.SAL"));
    m_builder->AddColumnToQuery(QStringLiteral("emp.sal"));
    // The second spelling is not added; the entry keeps the one that came first.
    QCOMPARE(m_builder->order()->texts(), QStringList(QStringLiteral("EMP.SAL")));
    QVERIFY(!m_builder->order()->isChecked(0));
    QVERIFY(m_builder->tables()->isChecked(m_builder->tables()->indexOf(QStringLiteral("EMP"))));
    // Not written into the SELECT list until the user checks it.
    QCOMPARE(m_builder->statement({}, QStringLiteral("and")), QStringLiteral("select  from EMP"));
}

void TestQueryBuilder::addColumnTicksOnlyListedTablesColumn()
{
    m_builder->clbtablesClick(m_builder->tables()->indexOf(QStringLiteral("DEPT")));
    m_builder->AddColumnToQuery(QStringLiteral("EMP.DEPTNO"));
    // DEPT has a DEPTNO as well, so comparing the column name alone would tick it by mistake. The
    // table part counts too, but not its case.
    QVERIFY(!m_builder->columns()->anyChecked());
    m_builder->AddColumnToQuery(QStringLiteral("dept.deptno"));
    QCOMPARE(m_builder->columns()->checkedTexts(), QStringList(QStringLiteral("DEPTNO")));
}

void TestQueryBuilder::unreadableTableListsNoColumns()
{
    m_builder->setTableNames({QStringLiteral("GONE"), QStringLiteral("EMP")});
    // EMP is opened first so that the 0 below shows its three columns being cleared, not a list
    // that was empty all along.
    m_builder->clbtablesClick(1);
    QCOMPARE(m_builder->columns()->count(), 3);
    m_builder->clbtablesClick(0);
    QCOMPARE(m_builder->columns()->count(), 0);
    QCOMPARE(m_builder->openedTable(), QStringLiteral("GONE"));
}

QUIB_TEST_MAIN(TestQueryBuilder)
#include "tst_querybuilder.moc"
