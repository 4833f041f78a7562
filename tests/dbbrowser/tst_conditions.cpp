/*
 * Checks ConditionList, from finding and numbering groups to the WHERE text built from their
 * conditions. A typical test adds groups, passes a ConditionInput through check and then
 * makeCondition, appends the result and compares the text that BuildWhereExpression gives for a
 * group. Groups and conditions sit in one list, and conditions refer to a group by its number,
 * which is not its position in that list. Before a test runs, init supplies an empty list and a
 * column lookup that needs no database. Expected texts are compared exactly, spaces included.
 */
#include "quibtest.h"

#include "dbbrowser/conditions.h"
#include "dbbrowser/querytext.h"

// Condition groups, the condition checks and the WHERE expressions.
class TestConditions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls a slot of this name before each test function and each data row, so rows do
    // not see one another's groups.
    void init();

    void findGroupMatchesNameNumberOrColour();
    void groupNumbers();
    void checks_data();
    void checks();
    void operandForms_data();
    void operandForms();
    void thirdOperandOnlyForBetween();
    void conditionsJoinedByConnective();
    void disabledConditionLeftOut();
    void groupOperands();
    void cycleRefused();
    void deletedGroupContributesNothing();
    void deletingGroupKeepsOtherGroupsConditions();
    void shownConditionsOrder();
    void history();

private:
    int addGroup(const QString &name, int color, const QString &connective = QStringLiteral("and"));
    // Adds a column-mode condition to the group, failing on a refused check.
    void addCondition(int groupNo, const QString &p1, const QString &op, const QString &p2,
                      const QString &p3 = QString(), bool enabled = true);
    void addGroupCondition(int groupNo, int first, const QString &op, int second, bool not1 = false,
                           bool not2 = false);
    QString expression(int groupNo) const;

    // Holds groups and conditions together: after three groups the first condition is at position
    // 3.
    ConditionList m_list;
    ColumnTypeLookup m_lookup;
};

void TestConditions::init()
{
    m_list = ConditionList();
    // Set after the assignment above, which replaces the whole list object.
    m_list.setDialect(SqlDialect::SQLite);
    // Columns of EMP: NAME and JOB (text), DEPTNO and SAL (numbers).
    m_lookup = [](const QString &text, ColumnTypeInfo *info) {
        // Both parts are put in capitals before comparing, so emp.sal is found, and the result
        // carries the spelling EMP.SAL that later appears in the expression.
        const QString table = QueryText::tablePart(text).toUpper();
        const QString column = QueryText::columnPart(text).toUpper();
        // False means that the text names no known column; info is then left untouched.
        if (table != QLatin1String("EMP"))
            return false;
        const QStringList textColumns = {QStringLiteral("NAME"), QStringLiteral("JOB")};
        const QStringList numbers = {QStringLiteral("DEPTNO"), QStringLiteral("SAL")};
        if (!textColumns.contains(column) && !numbers.contains(column))
            return false;
        // Decides how a value on the other side is written: as a quoted literal against text, as
        // it stands against a number.
        const bool isText = textColumns.contains(column);
        *info = {QStringLiteral("EMP"), column,
                 isText ? QStringLiteral("String") : QStringLiteral("Integer"), isText};
        return true;
    };
}

// Returns the number of the new group, or -1 if NewGroup refused it. NewGroup itself gives a
// position, and the two part after a deletion: with groups 0 and 2 left, the next group is at
// position 2 but has number 3.
int TestConditions::addGroup(const QString &name, int color, const QString &connective)
{
    const int index = m_list.NewGroup(name, color, connective);
    return index < 0 ? -1 : m_list.at(index).GroupNo;
}

void TestConditions::addCondition(int groupNo, const QString &p1, const QString &op,
                                  const QString &p2, const QString &p3, bool enabled)
{
    ConditionInput input;
    input.operand1 = p1;
    input.operand2 = p2;
    input.operand3 = p3;
    input.operation = op;
    input.enabled = enabled;
    input.group = groupNo;
    // check comes before makeCondition, and a failing QCOMPARE leaves this helper without
    // appending. The calling test itself runs on, so its later comparisons may fail too.
    QCOMPARE(m_list.check(input, m_lookup), ConditionProblem::None);
    m_list.append(m_list.makeCondition(input, m_lookup));
}

// Builds a condition whose operands are groups, given by number and passed on as text. A negative
// second number stands for no second operand.
void TestConditions::addGroupCondition(int groupNo, int first, const QString &op, int second,
                                       bool not1, bool not2)
{
    ConditionInput input;
    input.groupMode = true;
    input.operand1 = QString::number(first);
    input.operand2 = second < 0 ? QString() : QString::number(second);
    input.operation = op;
    input.not1 = not1;
    input.not2 = not2;
    input.group = groupNo;
    QCOMPARE(m_list.check(input, m_lookup), ConditionProblem::None);
    m_list.append(m_list.makeCondition(input, m_lookup));
}

QString TestConditions::expression(int groupNo) const
{
    QString text;
    // BuildWhereExpression wants a position, so the number is translated first.
    m_list.BuildWhereExpression(m_list.groupIndex(groupNo), text);
    return text;
}

// The arguments of FindGroup are a name, a number, a group to leave out and a colour; -1 means no
// number or nobody left out. It returns -1 when nothing matches.
void TestConditions::findGroupMatchesNameNumberOrColour()
{
    QCOMPARE(addGroup(QStringLiteral("a"), 255), 0);
    QCOMPARE(addGroup(QStringLiteral("b"), 128), 1);
    // The duplicate checks of adding (message 52): same name or same colour.
    QCOMPARE(m_list.FindGroup(QStringLiteral("a"), -1, -1, 65280), 0);
    QCOMPARE(m_list.FindGroup(QStringLiteral("c"), -1, -1, 128), 1);
    QCOMPARE(m_list.FindGroup(QStringLiteral("c"), -1, -1, 65280), -1);
    // Names are compared with regard to case, so A is free although a exists.
    QCOMPARE(m_list.FindGroup(QStringLiteral("A"), -1, -1, 65280), -1);
    // Editing may keep its own name and colour, not take another's.
    QCOMPARE(m_list.FindGroup(QStringLiteral("a"), -1, 0, 255), -1);
    // Group a is left out, but 128 is the colour of b, so the answer is b.
    QCOMPARE(m_list.FindGroup(QStringLiteral("a"), -1, 0, 128), 1);
    // By number only.
    QCOMPARE(m_list.FindGroup(QString(), 1, -1, 0), 1);
    // The name is empty and the colour 0, which no group made by NewGroup can have, so the number
    // alone decides.
    QCOMPARE(m_list.FindGroup(QString(), 7, -1, 0), -1);
    // No name, no colour: a group is never made.
    QCOMPARE(m_list.NewGroup(QString(), 255, QStringLiteral("and")), -1);
    QCOMPARE(m_list.NewGroup(QStringLiteral("x"), 0, QStringLiteral("and")), -1);
    // The refused groups left no entry behind.
    QCOMPARE(m_list.count(), 2);
}

// A new group gets the highest number in use plus one, and deleting a group does not renumber the
// others, since conditions refer to groups by number.
void TestConditions::groupNumbers()
{
    addGroup(QStringLiteral("a"), 1);
    addGroup(QStringLiteral("b"), 2);
    addGroup(QStringLiteral("c"), 3);
    m_list.deleteGroup(1);
    QCOMPARE(m_list.groupNumbers(), QList<int>({0, 2}));
    // The numbers in use are 0 and 2, so the next is 3; the gap at 1 is not filled.
    QCOMPARE(addGroup(QStringLiteral("d"), 4), 3);
    // Takes a group number, not a position: the list has just three entries here, at 0 to 2.
    m_list.deleteGroup(3);
    // The number of a deleted highest group is used again.
    QCOMPARE(addGroup(QStringLiteral("e"), 5), 3);
}

// The last column holds the expected ConditionProblem as a whole number, with 0 where the input is
// accepted.
void TestConditions::checks_data()
{
    QTest::addColumn<bool>("groupMode");
    QTest::addColumn<QString>("p1");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("p2");
    QTest::addColumn<QString>("p3");
    QTest::addColumn<bool>("not1");
    QTest::addColumn<int>("problem");
    // A first operand of blanks counts as missing.
    QTest::newRow("first missing") << false << " "
                                   << "="
                                   << "1"
                                   << "" << false << 55;
    QTest::newRow("second missing") << false << "EMP.SAL"
                                    << "="
                                    << ""
                                    << "" << false << 56;
    // A negated first operand can stand alone, and then needs no operation either. Without the
    // negation, a missing second operand is refused, as in the row before.
    QTest::newRow("second may go with not") << false << "EMP.SAL"
                                            << ""
                                            << ""
                                            << "" << true << 0;
    QTest::newRow("operation missing") << false << "EMP.SAL"
                                       << ""
                                       << "1"
                                       << "" << false << 57;
    // The third operand is required because the operation is between; the other operations do
    // without it.
    QTest::newRow("third missing") << false << "EMP.SAL"
                                   << "between"
                                   << "1"
                                   << "" << false << 58;
    QTest::newRow("not a column") << false << "EMP.NOPE"
                                  << "="
                                  << "1"
                                  << "" << false << 59;
    QTest::newRow("no full stop") << false << "SAL"
                                  << "="
                                  << "1"
                                  << "" << false << 59;
    // In group mode the second operand may be left out even without a negation.
    QTest::newRow("group: second may go") << true << "0"
                                          << "and"
                                          << ""
                                          << "" << false << 0;
    // Unlike a lone column, a lone group still needs an operation.
    QTest::newRow("group: operation missing") << true << "0"
                                              << ""
                                              << ""
                                              << "" << false << 57;
    // Against a number column the value enters the expression unquoted, so it must be one
    // expression and nothing more.
    QTest::newRow("semicolon") << false << "EMP.SAL"
                               << "="
                               << "1; delete from EMP"
                               << "" << false << int(ConditionProblem::NotOneExpression);
    // A comment would swallow the text that follows the value in the finished expression.
    QTest::newRow("line comment") << false << "EMP.SAL"
                                  << "="
                                  << "1 --"
                                  << "" << false << int(ConditionProblem::NotOneExpression);
    // With between the third operand goes through the same test as the second.
    QTest::newRow("block comment") << false << "EMP.SAL"
                                   << "between"
                                   << "1"
                                   << "2 /* x" << false << int(ConditionProblem::NotOneExpression);
    // Brackets, operators and function calls belong to one expression and are let through.
    QTest::newRow("expression") << false << "EMP.SAL"
                                << "="
                                << "(2 * 3) + abs(-1)"
                                << "" << false << 0;
    // Against a text column the value becomes a literal, whatever it holds.
    QTest::newRow("text literal") << false << "EMP.NAME"
                                  << "="
                                  << "a; b -- c"
                                  << "" << false << 0;
}

void TestConditions::checks()
{
    QFETCH(bool, groupMode);
    QFETCH(QString, p1);
    QFETCH(QString, op);
    QFETCH(QString, p2);
    QFETCH(QString, p3);
    QFETCH(bool, not1);
    QFETCH(int, problem);
    const int group = addGroup(QStringLiteral("g"), 255);
    // Gives the group rows a second group to read; it has the number 1.
    addGroup(QStringLiteral("h"), 128);
    ConditionInput input;
    input.groupMode = groupMode;
    // The number in the row just marks the operand as present. The condition belongs to group 0,
    // and reading group 0 from there would be refused as a cycle, so group 1 is used instead.
    input.operand1 = groupMode ? QStringLiteral("1") : p1;
    if (groupMode && p1.trimmed().isEmpty())
        input.operand1.clear();
    input.operand2 = p2;
    input.operand3 = p3;
    input.operation = op;
    input.not1 = not1;
    input.group = group;
    QCOMPARE(int(m_list.check(input, m_lookup)), problem);
}

// Shows how the second operand is written. Against a text column it becomes a literal unless it is
// null, a known column or negated; against a number column it stays as typed.
void TestConditions::operandForms_data()
{
    QTest::addColumn<QString>("p1");
    QTest::addColumn<QString>("p2");
    QTest::addColumn<bool>("not2");
    QTest::addColumn<QString>("expression");
    QTest::newRow("text") << "EMP.NAME"
                          << "abc" << false << " EMP.NAME = 'abc' ";
    // A pair of quotes around the whole value, double or single, is taken off before the literal
    // is made, so these rows give the same text as the first one.
    QTest::newRow("double quoted") << "EMP.NAME"
                                   << "\"abc\"" << false << " EMP.NAME = 'abc' ";
    QTest::newRow("single quoted") << "EMP.NAME"
                                   << "'abc'" << false << " EMP.NAME = 'abc' ";
    // A single quote inside the value is doubled.
    QTest::newRow("inner quote") << "EMP.NAME"
                                 << "O'Brien" << false << " EMP.NAME = 'O''Brien' ";
    // A double quote inside the value is kept as it is, since it does not enclose the value.
    QTest::newRow("inner double quote") << "EMP.NAME"
                                        << "a\"b" << false << " EMP.NAME = 'a\"b' ";
    // The value does not begin with a quote, so nothing is taken off. Its four single quotes are
    // doubled and the whole stays one literal.
    QTest::newRow("attempt") << "EMP.NAME"
                             << "x' or '1'='1" << false << " EMP.NAME = 'x'' or ''1''=''1' ";
    // The word null is written bare and in small letters, however it was typed and even when it
    // was quoted.
    QTest::newRow("null") << "EMP.NAME"
                          << "NULL" << false << " EMP.NAME = null ";
    QTest::newRow("quoted null") << "EMP.NAME"
                                 << "\"Null\"" << false << " EMP.NAME = null ";
    QTest::newRow("number") << "EMP.SAL"
                            << "1000" << false << " EMP.SAL = 1000 ";
    QTest::newRow("number expression") << "EMP.SAL"
                                       << "2*(3+4)" << false << " EMP.SAL = 2*(3+4) ";
    // A negated operand is not turned into a literal, even against a text column, but put inside
    // not( ) as an expression.
    QTest::newRow("negated against text")
        << "EMP.NAME"
        << "upper(EMP.JOB)" << true << " EMP.NAME = not(upper(EMP.JOB)) ";
    // The lookup knows emp.job, so it is written as a column and not as the literal 'emp.job'.
    QTest::newRow("column") << "EMP.NAME"
                            << "emp.job" << false << " EMP.NAME = EMP.JOB ";
    QTest::newRow("first typed in small letters") << "emp.sal"
                                                  << "1" << false << " EMP.SAL = 1 ";
}

void TestConditions::operandForms()
{
    QFETCH(QString, p1);
    QFETCH(QString, p2);
    QFETCH(bool, not2);
    QFETCH(QString, expression);
    const int group = addGroup(QStringLiteral("g"), 255);
    ConditionInput input;
    input.operand1 = p1;
    input.operand2 = p2;
    input.not2 = not2;
    input.operation = QStringLiteral("=");
    input.group = group;
    QCOMPARE(m_list.check(input, m_lookup), ConditionProblem::None);
    QStringList queryColumns;
    // The optional last argument collects the columns that the condition uses, beginning with the
    // first operand.
    m_list.append(m_list.makeCondition(input, m_lookup, &queryColumns));
    // The local variable hides the method of the same name, hence this->.
    QCOMPARE(this->expression(group), expression);
    QCOMPARE(queryColumns.first(),
             QStringLiteral("EMP.") + p1.section(QLatin1Char('.'), 1).toUpper());
}

void TestConditions::thirdOperandOnlyForBetween()
{
    const int group = addGroup(QStringLiteral("g"), 255);
    addCondition(group, QStringLiteral("EMP.NAME"), QStringLiteral("between"), QStringLiteral("a"),
                 QStringLiteral("m"));
    // The third operand holds a semicolon, yet the check passes, because it is not looked at
    // unless the operation is between.
    addCondition(group, QStringLiteral("EMP.SAL"), QStringLiteral(">="), QStringLiteral("10"),
                 QStringLiteral("ignored; text"));
    // The text of a condition begins and ends with a space and the connective brings its own,
    // which gives two spaces on either side of the joining and.
    QCOMPARE(expression(group),
             QStringLiteral(" EMP.NAME between 'a'  and 'm'  and  EMP.SAL >= 10 "));
    // The group is at 0 and the conditions at 1 and 2. The unused operand is dropped from the
    // stored record, not just from the text.
    QVERIFY(m_list.at(2).Param3.isEmpty());
}

void TestConditions::conditionsJoinedByConnective()
{
    const int group = addGroup(QStringLiteral("g"), 255, QStringLiteral("or not"));
    addCondition(group, QStringLiteral("EMP.SAL"), QStringLiteral(">"), QStringLiteral("10"));
    addCondition(group, QStringLiteral("EMP.JOB"), QStringLiteral("like"), QStringLiteral("CL%"));
    // The connective of the group stands between its conditions, so the first one has nothing in
    // front of it.
    QCOMPARE(expression(group), QStringLiteral(" EMP.SAL > 10  or not  EMP.JOB like 'CL%' "));
    // Negated first operand without a second one.
    ConditionInput input;
    input.operand1 = QStringLiteral("EMP.NAME");
    input.not1 = true;
    input.operation = QStringLiteral("=");
    input.group = group;
    QCOMPARE(m_list.check(input, m_lookup), ConditionProblem::None);
    m_list.append(m_list.makeCondition(input, m_lookup));
    // An operation without a second operand has nothing to join, so makeCondition drops the = that
    // was given.
    QVERIFY(m_list.at(m_list.count() - 1).Operation.isEmpty());
    QVERIFY(expression(group).endsWith(QLatin1String(" or not  not(EMP.NAME) ")));
}

void TestConditions::disabledConditionLeftOut()
{
    const int group = addGroup(QStringLiteral("g"), 255);
    addCondition(group, QStringLiteral("EMP.SAL"), QStringLiteral(">"), QStringLiteral("10"),
                 QString(), false);
    addCondition(group, QStringLiteral("EMP.SAL"), QStringLiteral("<"), QStringLiteral("99"));
    // The disabled condition comes first on purpose: the one after it must not begin with a
    // leftover and.
    QCOMPARE(expression(group), QStringLiteral(" EMP.SAL < 99 "));
}

void TestConditions::groupOperands()
{
    const int a = addGroup(QStringLiteral("a"), 1);
    const int b = addGroup(QStringLiteral("b"), 2);
    const int c = addGroup(QStringLiteral("c"), 3);
    addCondition(a, QStringLiteral("EMP.SAL"), QStringLiteral(">"), QStringLiteral("1"));
    addCondition(b, QStringLiteral("EMP.SAL"), QStringLiteral("<"), QStringLiteral("9"));
    addGroupCondition(c, a, QStringLiteral("or"), b, false, true);
    // The text of a group is put in brackets, so its own connectives cannot mix with the or around
    // it. The second negation goes in front of that group's brackets.
    QCOMPARE(expression(c), QStringLiteral(" ( EMP.SAL > 1 ) or not( EMP.SAL < 9 ) "));
    // Removes the condition of c just added, which would otherwise be joined to the next one.
    m_list.removeAt(m_list.count() - 1);
    addGroupCondition(c, a, QStringLiteral("and"), -1, true);
    // With no second group the operation is left out of the text, and the first negation remains.
    QCOMPARE(expression(c), QStringLiteral(" not( EMP.SAL > 1 ) "));
}

// A group's text contains the text of the groups it reads, so a group that reached itself would
// never be finished. check therefore follows the operands through other groups as well.
void TestConditions::cycleRefused()
{
    const int a = addGroup(QStringLiteral("a"), 1);
    const int b = addGroup(QStringLiteral("b"), 2);
    const int c = addGroup(QStringLiteral("c"), 3);
    addCondition(c, QStringLiteral("EMP.SAL"), QStringLiteral(">"), QStringLiteral("1"));
    // Now a reads b and c, and this condition is at position 4, after three groups and the
    // condition of c.
    addGroupCondition(a, b, QStringLiteral("and"), c);
    ConditionInput input;
    input.groupMode = true;
    input.operation = QStringLiteral("and");
    // b reading a, which reads b.
    input.operand1 = QString::number(c);
    input.operand2 = QString::number(a);
    input.group = b;
    // The first operand c is harmless; the cycle comes in through the second.
    QCOMPARE(m_list.check(input, m_lookup), ConditionProblem::Cycle);
    // A group reading itself.
    input.operand1 = QString::number(a);
    input.operand2.clear();
    input.group = a;
    QCOMPARE(m_list.check(input, m_lookup), ConditionProblem::Cycle);
    // Editing a's condition into one that no longer reads b lets b read a.
    const int edited = m_list.count() - 1;
    input.operand1 = QString::number(c);
    // The last argument names the condition being edited, so that its stored form, which still
    // reads b, does not count.
    QCOMPARE(m_list.check(input, m_lookup, edited), ConditionProblem::None);
    m_list.replace(edited, m_list.makeCondition(input, m_lookup));
    input.operand1 = QString::number(a);
    input.group = b;
    // Accepted now that a reads just c and the way back to b is gone.
    QCOMPARE(m_list.check(input, m_lookup), ConditionProblem::None);
    m_list.append(m_list.makeCondition(input, m_lookup));
    // Reading from the inside: c gives EMP.SAL > 1, a puts that in brackets, and b puts the text
    // of a in brackets again.
    QCOMPARE(expression(b), QStringLiteral(" ( ( EMP.SAL > 1 ) ) "));

    // A cycle that got in by other means still ends.
    tkikot loop;
    // Appended directly, without check, to close the ring c, b, a, c.
    loop.Param1Group = QString::number(b);
    loop.Operation = QStringLiteral("and");
    loop.ParentGroup = c;
    m_list.append(loop);
    // The way through b comes back to c and yields nothing, so the looping condition adds neither
    // text nor a connective, while the plain condition of c remains.
    QCOMPARE(expression(c), QStringLiteral(" EMP.SAL > 1 "));
}

void TestConditions::deletedGroupContributesNothing()
{
    const int a = addGroup(QStringLiteral("a"), 1);
    const int b = addGroup(QStringLiteral("b"), 2);
    const int c = addGroup(QStringLiteral("c"), 3);
    addCondition(a, QStringLiteral("EMP.SAL"), QStringLiteral(">"), QStringLiteral("1"));
    addCondition(b, QStringLiteral("EMP.SAL"), QStringLiteral("<"), QStringLiteral("9"));
    addGroupCondition(c, a, QStringLiteral("and not"), b);
    addGroupCondition(c, b, QStringLiteral("or"), a);
    m_list.deleteGroup(a);
    // In the first condition the left group is gone: the and of "and not" goes with it, but the
    // not belongs to the group that follows and stays. In the second the right group is gone and
    // takes the or with it. The remaining and is the connective of c.
    QCOMPARE(expression(c), QStringLiteral(" not ( EMP.SAL < 9 )  and  ( EMP.SAL < 9 ) "));
}

void TestConditions::deletingGroupKeepsOtherGroupsConditions()
{
    const int a = addGroup(QStringLiteral("a"), 1);
    const int b = addGroup(QStringLiteral("b"), 2);
    addCondition(a, QStringLiteral("EMP.SAL"), QStringLiteral(">"), QStringLiteral("1"));
    addCondition(b, QStringLiteral("EMP.SAL"), QStringLiteral("<"), QStringLiteral("9"));
    addGroupCondition(b, a, QStringLiteral("and"), -1);
    // Takes the group and its own condition, which brings five entries down to three: b, its plain
    // condition and the one that reads a.
    m_list.deleteGroup(a);
    QCOMPARE(m_list.count(), 3);
    // Group b keeps the number 1, so conditions that refer to it stay valid.
    QCOMPARE(m_list.groupNumbers(), QList<int>({b}));
    QCOMPARE(m_list.shownConditions(b).size(), 2);
    // The condition that reads the deleted group is still listed, but adds no text and no and.
    QCOMPARE(expression(b), QStringLiteral(" EMP.SAL < 9 "));
}

void TestConditions::shownConditionsOrder()
{
    const int a = addGroup(QStringLiteral("a"), 1);
    const int b = addGroup(QStringLiteral("b"), 2);
    addCondition(b, QStringLiteral("EMP.SAL"), QStringLiteral(">"), QStringLiteral("1")); // 2
    addCondition(a, QStringLiteral("EMP.SAL"), QStringLiteral(">"), QStringLiteral("2")); // 3
    addCondition(b, QStringLiteral("EMP.SAL"), QStringLiteral(">"), QStringLiteral("3")); // 4
    QCOMPARE(m_list.shownConditions(b), QList<int>({2, 4}));
    // The results are positions in the list. With -1 the conditions of all groups come back in the
    // order of the groups: first 3, which belongs to a, then 2 and 4 of b.
    QCOMPARE(m_list.shownConditions(-1), QList<int>({3, 2, 4}));
}

// Entries that differ just in case count as the same and the first spelling stays; an empty text
// is not added.
void TestConditions::history()
{
    QStringList list;
    ConditionHistory::add(list, QStringLiteral("EMP.SAL"));
    ConditionHistory::add(list, QStringLiteral("emp.sal"));
    ConditionHistory::add(list, QString());
    ConditionHistory::add(list, QStringLiteral("EMP.NAME"));
    QCOMPARE(list, QStringList({QStringLiteral("EMP.SAL"), QStringLiteral("EMP.NAME")}));
}

QUIB_TEST_MAIN(TestConditions)
#include "tst_conditions.moc"
