/*
 * Runs TQueryBuilderPage through its widgets, with lambdas in place of the database and the
 * editor. init sets a Host whose lookups read m_tables and whose writeStatement and run fill
 * m_written and m_runs, which the tests then compare. Groups and conditions go through the real
 * dialogs: the helpers queue a zero timer that fills in the dialog and then click the page's
 * button, which opens it. Message boxes are answered by a MessageAnswers object, which must have
 * its answer before the step that brings up the box. Each test gets a new page, but the dialogs
 * are shared by the whole run.
 */
#include "messageanswers.h"
#include "quibtest.h"

#include "dbbrowser/davidaraddgroup.h"
#include "dbbrowser/davidarcondition.h"
#include "shared/drawnlist.h"
#include "dbbrowser/querybuilderpage.h"
#include "shared/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

// The query builder page as a user drives it: groups, conditions through
// their dialogs, ticks, and the statement written into the editor.
class TestQueryBuilderPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void empDeptExampleThroughTheDialogs();
    void noTickedGroupGivesNoWhere();
    void duplicateGroupGives52_data();
    void duplicateGroupGives52();
    void lastGroupCannotBeDeleted();
    void deletingGroupAsksAndTakesItsConditions();
    void cycleRefused();
    void conditionChecksShowTheirMessage_data();
    void conditionChecksShowTheirMessage();
    void textValueBecomesLiteral();
    void showAllGroups();
    void disabledButtonsLookDisabled();

private:
    // Adds a group through the group dialog.
    void addGroup(const QString &name, int colorRow, const QString &connective);
    // Adds a condition through the condition dialog (column or value mode).
    void addCondition(const QString &p1, const QString &op, const QString &p2);
    // Adds a condition that joins two groups, given by group number, to the current group.
    void addGroupCondition(int first, const QString &op, int second);
    void tick(QListView *list, const QString &text);

    std::unique_ptr<TQueryBuilderPage> m_page;
    // The lines of the last statement written; empty until a button has written one.
    QStringList m_written;
    // Counts the calls to Host::run, to tell writing a statement from running it.
    int m_runs = 0;
    // The tables of the pretended database, filled once and not changed by the tests.
    QHash<QString, QList<DbField>> m_tables;
};

void TestQueryBuilderPage::initTestCase()
{
    // The dialogs live for the whole run, as in the program.
    new TDAVidarAddGroup;
    // Neither pointer is kept here; the helpers reach the dialogs through DAVidarAddGroup and
    // DAVidarCondition.
    new TDAVidarCondition;
    auto field = [](const char *name, DbFieldType type) {
        DbField out;
        out.name = QString::fromLatin1(name);
        out.type = type;
        return out;
    };
    m_tables = {{QStringLiteral("EMP"),
                 {field("NAME", DbFieldType::String), field("DEPTNO", DbFieldType::Integer),
                  field("SAL", DbFieldType::Float)}},
                {QStringLiteral("DEPT"),
                 {field("DEPTNO", DbFieldType::Integer), field("DNAME", DbFieldType::String)}}};
}

void TestQueryBuilderPage::init()
{
    m_page = std::make_unique<TQueryBuilderPage>();
    m_written.clear();
    m_runs = 0;
    // The lambdas capture this and write into members of the test object, which outlives the page.
    TQueryBuilderPage::Host host;
    host.fieldNames = [this](const QString &table) -> std::optional<QStringList> {
        if (!m_tables.contains(table))
            return std::nullopt;
        QStringList names;
        for (const DbField &field : m_tables.value(table))
            names << field.name;
        return names;
    };
    host.columnType = [this](const QString &text, ColumnTypeInfo *info) {
        // Divides at the last dot, so a table name may contain a dot of its own. Without a dot
        // there is no table, and the text is not a column.
        const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            return false;
        const QString table = text.left(dot);
        // An unknown table ends the test here, before ColumnTypeOf is asked about the column.
        return m_tables.contains(table) &&
               ColumnTypeOf(table, m_tables.value(table), text.mid(dot + 1), info);
    };
    host.writeStatement = [this](const QStringList &lines) { m_written = lines; };
    host.run = [this] { ++m_runs; };
    m_page->setHost(host);
    m_page->setDialect(SqlDialect::SQLite);
    // EMP is row 0 and DEPT row 1; the clicks on the table list below count on that.
    m_page->setTableNames({QStringLiteral("EMP"), QStringLiteral("DEPT")});
    m_page->resize(700, 400);
    // The page has to be shown, since the tests click at positions that the views work out from
    // their layout.
    m_page->show();
}

void TestQueryBuilderPage::cleanup()
{
    m_page.reset();
    // The condition dialog outlives the page, so this is called on it between two tests.
    DAVidarCondition->Button1Click();
}

void TestQueryBuilderPage::addGroup(const QString &name, int colorRow, const QString &connective)
{
    // Must be queued before the click, which does not return until the dialog is closed. The timer
    // fires in the dialog's own event loop, and OK lets the click go on. Copying the arguments is
    // enough, as they are used before this helper returns.
    QTimer::singleShot(0, DAVidarAddGroup, [=] {
        DAVidarAddGroup->megn->setText(name);
        DAVidarAddGroup->col->setCurrentIndex(colorRow);
        DAVidarAddGroup->muv->setCurrentIndex(DAVidarAddGroup->muv->findText(connective));
        DAVidarAddGroup->btnOK->click();
    });
    m_page->btnAddGroup->click();
}

void TestQueryBuilderPage::addCondition(const QString &p1, const QString &op, const QString &p2)
{
    QTimer::singleShot(0, DAVidarCondition, [=] {
        TDAVidarCondition *d = DAVidarCondition;
        // The mode is chosen first, 0 for columns and values, and the operands are filled in after
        // it.
        d->pr0->setItemIndex(0);
        d->cbp0->setEditText(p1);
        // findText gives -1 for an operation not in the list, and that index leaves the box
        // without a choice.
        d->muv->setCurrentIndex(d->muv->findText(op));
        d->cbp1->setEditText(p2);
        d->activ->setChecked(true);
        d->btnOK->click();
    });
    m_page->btnAddWhere->click();
}

void TestQueryBuilderPage::addGroupCondition(int first, const QString &op, int second)
{
    QTimer::singleShot(0, DAVidarCondition, [=] {
        TDAVidarCondition *d = DAVidarCondition;
        // In mode 1 the operands are groups, picked from the list by their number and not typed
        // in.
        d->pr0->setItemIndex(1);
        d->cbp0->setCurrentIndex(d->cbp0->findText(QString::number(first)));
        d->muv->setCurrentIndex(d->muv->findText(op));
        d->cbp1->setCurrentIndex(d->cbp1->findText(QString::number(second)));
        d->activ->setChecked(true);
        d->btnOK->click();
    });
    m_page->btnAddWhere->click();
}

void TestQueryBuilderPage::tick(QListView *list, const QString &text)
{
    QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data().toString() != text)
            continue;
        // A click on the item's check box, as the user ticks it.
        const QRect rect = list->visualRect(index);
        // visualRect is in viewport coordinates, so the click goes to the viewport. Six pixels
        // from the left edge lies on the check box; the tests click the middle of a table's row
        // instead when they want to open it and not tick it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() + 6, rect.center().y()));
        return;
    }
    // Leaves just this helper; the calling test carries on after the failure is recorded.
    QFAIL(qPrintable(QStringLiteral("no item ") + text));
}

void TestQueryBuilderPage::empDeptExampleThroughTheDialogs()
{
    addGroup(QStringLiteral("kapcsolat"), 8, QStringLiteral("and"));
    QCOMPARE(m_page->kcs->count(), 1);
    addCondition(QStringLiteral("EMP.DEPTNO"), QStringLiteral("="), QStringLiteral("DEPT.DEPTNO"));
    QCOMPARE(m_page->wh->count(), 1);
    // The operand columns joined the order list, unchecked.
    QCOMPARE(m_page->builder()->order()->texts(),
             QStringList({QStringLiteral("EMP.DEPTNO"), QStringLiteral("DEPT.DEPTNO")}));
    QCOMPARE(m_page->builder()->order()->checkedTexts(), QStringList());

    // Opens EMP, without which NAME would not be in the column list.
    QTest::mouseClick(
        m_page->clbtables->viewport(), Qt::LeftButton, {},
        m_page->clbtables->visualRect(m_page->builder()->tables()->index(0)).center());
    tick(m_page->clbcols, QStringLiteral("NAME"));
    QTest::mouseClick(
        m_page->clbtables->viewport(), Qt::LeftButton, {},
        m_page->clbtables->visualRect(m_page->builder()->tables()->index(1)).center());
    tick(m_page->clbcols, QStringLiteral("DNAME"));
    // Groups are listed by number, and the first one has 0. Without this tick the statement would
    // have no where.
    tick(m_page->clbk, QStringLiteral("0"));

    m_page->btnPrepareAndRun->click();
    // The two DEPTNO entries are still in the order list but unchecked, so the select list has
    // just NAME and DNAME. Their tables stand in FROM.
    QCOMPARE(m_written,
             QStringList({QStringLiteral("select EMP.NAME, DEPT.DNAME from EMP, DEPT where "),
                          QStringLiteral("( EMP.DEPTNO = DEPT.DEPTNO ) ")}));
    QCOMPARE(m_runs, 1);
}

void TestQueryBuilderPage::noTickedGroupGivesNoWhere()
{
    addGroup(QStringLiteral("g"), 0, QStringLiteral("and"));
    addCondition(QStringLiteral("EMP.SAL"), QStringLiteral(">="), QStringLiteral("1000"));
    // The condition's column ticked its table and joined the order list
    // unchecked; the user ticks NAME.
    QTest::mouseClick(
        m_page->clbtables->viewport(), Qt::LeftButton, {},
        m_page->clbtables->visualRect(m_page->builder()->tables()->index(0)).center());
    tick(m_page->clbcols, QStringLiteral("NAME"));
    m_page->btnPrepare->click();
    // The condition exists, but its group is not ticked. EMP.SAL is missing from the select list
    // as it was never checked.
    QCOMPARE(m_written, QStringList(QStringLiteral("select EMP.NAME from EMP")));
    // btnPrepare writes the statement and stops there; btnPrepareAndRun also runs it.
    QCOMPARE(m_runs, 0);
}

void TestQueryBuilderPage::duplicateGroupGives52_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("colorRow");
    // Each row repeats one property of the first group, "egy" in colour row 0, and changes the
    // other, so either match alone has to refuse the group.
    QTest::newRow("same name") << "egy" << 3;
    QTest::newRow("same colour") << "kettő" << 0;
}

void TestQueryBuilderPage::duplicateGroupGives52()
{
    QFETCH(QString, name);
    QFETCH(int, colorRow);
    addGroup(QStringLiteral("egy"), 0, QStringLiteral("and"));
    MessageAnswers answers;
    // Queued beforehand, because the message box appears while addGroup is still at work.
    answers.press(QStringLiteral("OK"));
    addGroup(name, colorRow, QStringLiteral("or"));
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().text, QStringLiteral("Már létezik ilyen tulajdonságú csoport!"));
    QCOMPARE(m_page->kcs->count(), 1);
    // The refused group has left no number behind.
    QCOMPARE(m_page->conditions().groupNumbers(), QList<int>{0});
}

void TestQueryBuilderPage::lastGroupCannotBeDeleted()
{
    addGroup(QStringLiteral("egyetlen"), 0, QStringLiteral("and"));
    MessageAnswers answers;
    QVERIFY(!m_page->btnDeleteGroup->isEnabled());
    // Called directly, past the disabled button: the page itself must refuse too, and without
    // asking anything.
    m_page->doDeleteGroup();
    QCOMPARE(answers.count(), 0);
    QCOMPARE(m_page->kcs->count(), 1);
}

void TestQueryBuilderPage::deletingGroupAsksAndTakesItsConditions()
{
    addGroup(QStringLiteral("a"), 0, QStringLiteral("and"));
    addCondition(QStringLiteral("EMP.SAL"), QStringLiteral(">="), QStringLiteral("10"));
    addGroup(QStringLiteral("b"), 1, QStringLiteral("or"));
    addCondition(QStringLiteral("EMP.SAL"), QStringLiteral("<="), QStringLiteral("20"));
    // Added to group 1, the current one since it was made last. It reads group 0, which must
    // survive when group 1 is deleted.
    addGroupCondition(0, QStringLiteral("and"), 0);
    tick(m_page->clbk, QStringLiteral("0"));
    QCOMPARE(m_page->kcs->currentText(), QStringLiteral("1"));
    // Group 1 shows its own condition on SAL and the one that joins groups; the condition of group
    // 0 is not shown.
    QCOMPARE(m_page->wh->count(), 1 + 0 + 1);

    MessageAnswers answers;
    // After No the group must still be there; the same click with Yes then deletes it. That makes
    // two boxes in all.
    answers.press(QStringLiteral("No"));
    m_page->btnDeleteGroup->click();
    QCOMPARE(m_page->kcs->count(), 2);
    answers.press(QStringLiteral("Yes"));
    m_page->btnDeleteGroup->click();
    QCOMPARE(answers.count(), 2);
    QVERIFY(answers.last().text.contains(QStringLiteral("Törli a csoportot?")));
    QCOMPARE(m_page->kcs->count(), 1);
    // No group is current after a deletion, so the page goes over to showing all groups.
    QCOMPARE(m_page->kcs->currentIndex(), -1);
    QVERIFY(m_page->btnShowAllGroup->isChecked());
    // Group 0 keeps its own condition; the ticks are cleared.
    QCOMPARE(m_page->wh->count(), 1);
    // Groups are entries of the list as well. Of five, two groups and three conditions, group 0
    // and its condition remain.
    QCOMPARE(m_page->conditions().count(), 2);
    // Both conditions used EMP.SAL, which was added once and stays after the deletion.
    QCOMPARE(m_page->builder()->order()->count(), 1);
    m_page->btnPrepare->click();
    // Group 0 was ticked before the deletion, so a tick left over would have put its condition
    // into a where.
    QVERIFY(!m_written.join(QString()).contains(QLatin1String("where")));
}

void TestQueryBuilderPage::cycleRefused()
{
    addGroup(QStringLiteral("a"), 0, QStringLiteral("and"));
    addGroup(QStringLiteral("b"), 1, QStringLiteral("and"));
    // Group 1 reads group 0 ...
    addGroupCondition(0, QStringLiteral("or"), 0);
    QCOMPARE(m_page->wh->count(), 1);
    // ... so group 0 cannot read group 1.
    m_page->kcs->setCurrentIndex(0);
    // Follows the new index, so that the page takes group 0 as the current one.
    m_page->kcsChange();
    MessageAnswers answers;
    answers.press(QStringLiteral("OK"));
    // Group 1 already needs group 0, so with this one each would need the other and the expression
    // could not be built.
    addGroupCondition(1, QStringLiteral("and"), 1);
    QCOMPARE(answers.count(), 1);
    QVERIFY(answers.last().text.contains(QStringLiteral("önmagára")));
    QCOMPARE(m_page->wh->count(), 0);
    // The two groups and the first condition; the refused one was not stored.
    QCOMPARE(m_page->conditions().count(), 3);
}

void TestQueryBuilderPage::conditionChecksShowTheirMessage_data()
{
    // message may be just a part of the text shown, as the test looks for it inside the box.
    QTest::addColumn<QString>("p1");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("p2");
    QTest::addColumn<QString>("message");
    QTest::newRow("55") << ""
                        << "="
                        << "1"
                        << "Az első paraméter hiányzik!";
    QTest::newRow("56") << "EMP.SAL"
                        << "="
                        << ""
                        << "A második paraméter csak az első paraméter negációjakor hagyható el!";
    // The empty operation leaves the operation box without a choice.
    QTest::newRow("57") << "EMP.SAL"
                        << ""
                        << "1"
                        << "A művelet csak az első paraméter negációjakor hagyható el!";
    // addCondition has no third operand to give, so between lacks its upper bound here.
    QTest::newRow("58") << "EMP.SAL"
                        << "between"
                        << "1"
                        << "A between műveletnél a harmadik paramétert is meg kell adni!";
    // EMP exists but has no such column, so the table name alone is not enough.
    QTest::newRow("59")
        << "EMP.NOPE"
        << "="
        << "1"
        << "Ha az első paraméter nem csoport, akkor érvényes táblanév.mezőnév-nek kell lennie!";
    // In SQL a semicolon ends the statement, and two dashes, in the next row, make the rest of the
    // line a comment. Both give the same message.
    QTest::newRow("second statement") << "EMP.SAL"
                                      << "="
                                      << "1; drop table EMP"
                                      << "pontosvesszőt";
    QTest::newRow("comment") << "EMP.SAL"
                             << "="
                             << "1 -- x"
                             << "pontosvesszőt";
}

void TestQueryBuilderPage::conditionChecksShowTheirMessage()
{
    QFETCH(QString, p1);
    QFETCH(QString, op);
    QFETCH(QString, p2);
    QFETCH(QString, message);
    addGroup(QStringLiteral("g"), 0, QStringLiteral("and"));
    MessageAnswers answers;
    answers.press(QStringLiteral("OK"));
    addCondition(p1, op, p2);
    QCOMPARE(answers.count(), 1);
    QVERIFY2(answers.last().text.contains(message), qPrintable(answers.last().text));
    // Just the group itself is in the list; the refused condition was not added.
    QCOMPARE(m_page->conditions().count(), 1);
    QCOMPARE(m_page->wh->count(), 0);
}

void TestQueryBuilderPage::textValueBecomesLiteral()
{
    addGroup(QStringLiteral("g"), 0, QStringLiteral("and"));
    addCondition(QStringLiteral("EMP.NAME"), QStringLiteral("="), QStringLiteral("O'Brien"));
    tick(m_page->clbk, QStringLiteral("0"));
    m_page->btnPrepare->click();
    // NAME is a text column, so the value gets quotes and the one inside it is doubled. The last
    // line written is the one with the group.
    QCOMPARE(m_written.last(), QStringLiteral("( EMP.NAME = 'O''Brien' ) "));
}

void TestQueryBuilderPage::showAllGroups()
{
    // Nothing to show or delete yet.
    QVERIFY(!m_page->btnShowAllGroup->isEnabled());
    QVERIFY(!m_page->btnDeleteWhere->isEnabled());
    // A condition belongs to a group, so there is nothing to add one to yet.
    QVERIFY(!m_page->btnAddWhere->isEnabled());
    addGroup(QStringLiteral("a"), 0, QStringLiteral("and"));
    addCondition(QStringLiteral("EMP.SAL"), QStringLiteral(">="), QStringLiteral("10"));
    addGroup(QStringLiteral("b"), 1, QStringLiteral("or"));
    addCondition(QStringLiteral("EMP.SAL"), QStringLiteral("<="), QStringLiteral("20"));
    addCondition(QStringLiteral("EMP.NAME"), QStringLiteral("like"), QStringLiteral("A%"));
    // Just the two conditions of group 1, which became current when it was added.
    QCOMPARE(m_page->wh->count(), 2);
    m_page->btnShowAllGroup->click();
    QCOMPARE(m_page->kcs->currentIndex(), -1);
    // Indices into the whole list, where the groups take places too: 0 is group a, 1 its
    // condition, 2 group b, 3 and 4 its conditions. The groups are left out of the view.
    QCOMPARE(m_page->shownConditions(), QList<int>({1, 3, 4}));
    // No current group: conditions cannot be added or edited.
    QVERIFY(!m_page->btnAddWhere->isEnabled());
    QVERIFY(!m_page->btnEditWhere->isEnabled());
    m_page->btnShowAllGroup->click();
    // Switching back goes to the first group, not to group 1, which was current before.
    QCOMPARE(m_page->kcs->currentText(), QStringLiteral("0"));
    QCOMPARE(m_page->shownConditions(), QList<int>({1}));
}

// The style's icons of these buttons are dark grey: greyed for a disabled
// button they looked as usable as before.
void TestQueryBuilderPage::disabledButtonsLookDisabled()
{
    // Adds up the alpha of all pixels, so a fainter icon gives a smaller sum whatever its colour.
    const auto opacity = [](const QImage &image) {
        qint64 sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qAlpha(image.pixel(x, y));
        return sum;
    };
    for (QToolButton *button : {m_page->btnEditWhere, m_page->btnAddWhere, m_page->btnDeleteWhere,
                                m_page->btnShowAllGroup, m_page->btnEditGroup, m_page->btnAddGroup,
                                m_page->btnDeleteGroup}) {
        const QIcon icon = button->icon();
        const QSize size = button->iconSize();
        const qint64 normal = opacity(
            icon.pixmap(size, QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32));
        const qint64 disabled = opacity(
            icon.pixmap(size, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32));
        // An icon that draws nothing is caught here, apart from the comparison below.
        QVERIFY2(normal > 0, qPrintable(button->objectName()));
        // The disabled icon must have less than half the opacity of the normal one: for a normal
        // sum of 1000, 499 passes and 500 fails.
        QVERIFY2(disabled * 2 < normal, qPrintable(button->objectName()));
    }
}

QUIB_TEST_MAIN(TestQueryBuilderPage)
#include "tst_querybuilderpage.moc"
