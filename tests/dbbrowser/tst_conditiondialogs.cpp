/*
 * Drives the dialogs for groups, conditions, column picking and column changes through their own
 * widgets and compares what they hand back. Where a test needs the dialog running modally, it
 * first queues its actions with whenShown and then makes the blocking call (exec, choose, ask or
 * ShowCondition), which returns when the queued step closes the dialog. The other tests set
 * widgets on a dialog that was never shown and read the result directly. A test builds its own
 * dialogs, so no state passes from one to the next.
 */
#include "messageanswers.h"
#include "quibtest.h"

#include "dbbrowser/davidaraddgroup.h"
#include "dbbrowser/davidaraltertable.h"
#include "dbbrowser/davidarcondition.h"
#include "dbbrowser/davidarselecttable.h"
#include "shared/drawnlist.h"
#include "shared/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

// The group, condition, picker and column change dialogs as a user drives them.
class TestConditionDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void groupDialogOffersColours();
    void randomColourReplacesItsOwnEntry();
    void customColour_data();
    void customColour();
    void groupDialogShowsAGroup();

    void columnModeAndGroupModeOperators();
    void betweenEnablesThirdOperand();
    void groupOperandsLeaveOutTheDialogsGroup();
    void showConditionLoadsRecord_data();
    void showConditionLoadsRecord();
    void resetClearsEverything();
    void pickerFillsOperand();
    void historiesGrowWithoutDuplicates();

    void pickerGivesTableDotColumn();
    void alterDialogFillsAndRefuses_data();
    void alterDialogFillsAndRefuses();
    void alterDialogKeepsCheckBoxes();

private:
    // Runs f once the dialog is up, then accepts or rejects it unless f closed it.
    void whenShown(QDialog *dialog, std::function<void()> f, bool accept);
    ConditionList twoGroups();
};

// Has to be called before the blocking call: the zero timer fires when that call's event loop
// starts to run. The dialog is the timer's context, so a dialog destroyed earlier cancels the
// action. Lambdas passed as f capture locals by reference, which works because those locals live
// on in the test while it blocks.
void TestConditionDialogs::whenShown(QDialog *dialog, std::function<void()> f, bool accept)
{
    QTimer::singleShot(0, dialog, [dialog, f, accept] {
        // A null f is allowed; it just closes the dialog, as the tests for a cancelled showing do.
        if (f)
            f();
        // After f has closed the dialog, a further accept or reject would overwrite the result
        // that the blocking call is about to return.
        if (!dialog->isVisible())
            return;
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}

// Makes three groups, which get the numbers 0, 1 and 2 and the same positions in the list. The
// colours differ and are not zero, because NewGroup refuses colour 0.
ConditionList TestConditionDialogs::twoGroups()
{
    ConditionList list;
    list.NewGroup(QStringLiteral("first"), 255, QStringLiteral("and"));
    list.NewGroup(QStringLiteral("second"), 65280, QStringLiteral("or"));
    list.NewGroup(QStringLiteral("third"), 16711680, QStringLiteral("and not"));
    return list;
}

// The constructor alone has to fill both boxes, since setGroup is not called here.
void TestConditionDialogs::groupDialogOffersColours()
{
    TDAVidarAddGroup dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Csoport szerkesztése, módosítása"));
    QCOMPARE(dialog.col->count(), 16);
    QCOMPARE(dialog.col->itemText(0), QStringLiteral("128"));
    QCOMPARE(dialog.col->itemText(13), QStringLiteral("16776960"));
    // This entry is a text among numbers and not the last one, so code has to find it by its text
    // and not by counting from the end.
    QCOMPARE(dialog.col->itemText(14), QStringLiteral("Egyéni..."));
    QCOMPARE(dialog.col->itemText(15), QStringLiteral("-2147483624"));
    QCOMPARE(dialog.muv->count(), 4);
    QCOMPARE(dialog.muv->itemText(3), QStringLiteral("or not"));
    // Colours are held as the lists keep them: red in the low byte.
    QCOMPARE(DrawnList::colorOf(255), QColor(255, 0, 0));
    // 8388608 is 0x800000: the low two bytes, red and green, are 0 and the third, blue, is 128.
    QCOMPARE(DrawnList::colorOf(8388608), QColor(0, 0, 128));
}

// The first click in a showing adds an entry and later clicks overwrite it, so repeated drawing
// does not fill the list with discarded colours.
void TestConditionDialogs::randomColourReplacesItsOwnEntry()
{
    TDAVidarAddGroup dialog;
    const int before = dialog.col->count();
    QStringList drawn;
    whenShown(
        &dialog,
        [&] {
            // Several clicks within one showing are needed to tell replacing from adding.
            for (int i = 0; i < 3; ++i) {
                dialog.SpeedButton1->click();
                drawn << dialog.col->currentText();
            }
        },
        true);
    dialog.exec();
    // One entry for the whole showing, holding the last colour drawn.
    QCOMPARE(dialog.col->count(), before + 1);
    QCOMPARE(dialog.col->itemText(before), drawn.last());
    for (const QString &text : std::as_const(drawn)) {
        // Blue is fixed at 255 while red and green lie from 100 to 249. Red 100 with green 200
        // gives 16711680 + 51200 + 100 = 16762980. A text that is no number would turn into 0 and
        // fail on blue.
        const QColor color = DrawnList::colorOf(text.toInt());
        QCOMPARE(color.blue(), 255);
        QVERIFY(color.green() >= 100 && color.green() < 250);
        QVERIFY(color.red() >= 100 && color.red() < 250);
    }
    QCOMPARE(dialog.groupColor(), drawn.last().toInt());
    // A new showing adds a new entry.
    whenShown(
        &dialog, [&] { dialog.SpeedButton1->click(); }, true);
    dialog.exec();
    // The entry of the first showing stays, so the same dialog object now holds two more than at
    // the start.
    QCOMPARE(dialog.col->count(), before + 2);
}

void TestConditionDialogs::customColour_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::newRow("chosen") << true;
    QTest::newRow("cancelled") << false;
}

void TestConditionDialogs::customColour()
{
    QFETCH(bool, chosen);
    TDAVidarAddGroup dialog;
    // Stands in for the colour chooser, so no second modal dialog opens; nullopt means that the
    // user cancelled.
    dialog.pickColor = [chosen](int) -> std::optional<int> {
        if (chosen)
            return 0x123456;
        return std::nullopt;
    };
    const int custom = dialog.col->findText(QStringLiteral("Egyéni..."));
    dialog.col->setCurrentIndex(custom);
    // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the test has
    // to emit it itself to reach the handler.
    Q_EMIT dialog.col->activated(custom);
    if (chosen) {
        // The box holds colours as decimal text, here 1193046.
        QCOMPARE(dialog.col->currentText(), QString::number(0x123456));
        QCOMPARE(dialog.groupColor(), 0x123456);
    } else {
        // Cancel falls back on the second colour, green.
        QCOMPARE(dialog.col->currentIndex(), 1);
        // 32768 is 0x008000, which is green 128 with no red or blue. The custom entry must not
        // stay selected, because its text is no colour number.
        QCOMPARE(dialog.groupColor(), 32768);
    }
}

void TestConditionDialogs::groupDialogShowsAGroup()
{
    TDAVidarAddGroup dialog;
    dialog.setGroup(QStringLiteral("kiemelt"), 65535, QStringLiteral("or not"));
    QCOMPARE(dialog.groupName(), QStringLiteral("kiemelt"));
    QCOMPARE(dialog.col->currentText(), QStringLiteral("65535"));
    QCOMPARE(dialog.connective(), QStringLiteral("or not"));
    // A colour the list lacks joins it.
    const int count = dialog.col->count();
    dialog.setGroup(QStringLiteral("más"), 0x010203, QStringLiteral("and"));
    // 0x010203 is 66051, which is not among the entries, so setGroup has to add it before it can
    // select it.
    QCOMPARE(dialog.col->count(), count + 1);
    QCOMPARE(dialog.groupColor(), 0x010203);
}

// Item 0 of pr0 means columns and values, item 1 means groups. Switching replaces the operator
// list, clears the first negation and decides whether operands may be typed.
void TestConditionDialogs::columnModeAndGroupModeOperators()
{
    TDAVidarCondition dialog;
    QCOMPARE(dialog.pr0->itemIndex(), 0);
    QCOMPARE(dialog.muv->count(), 8);
    // The empty operator comes first and is selected, so an untouched dialog carries no operation.
    QCOMPARE(dialog.muv->itemText(0), QString());
    QCOMPARE(dialog.muv->itemText(7), QStringLiteral("between"));
    QCOMPARE(dialog.muv->currentIndex(), 0);
    QVERIFY(dialog.cbp0->isEditable());
    QVERIFY(!dialog.cbp2->isEnabled());
    QVERIFY(!dialog.ts2->isEnabled());
    QVERIFY(dialog.activ->isChecked());

    // Set before the switch so that there is something for it to clear.
    dialog.n0->setChecked(true);
    dialog.pr0->setItemIndex(1);
    QCOMPARE(dialog.muv->count(), 4);
    QCOMPARE(dialog.muv->currentText(), QStringLiteral("and"));
    QVERIFY(!dialog.n0->isChecked());
    // Groups are chosen from the list and not typed, and the picker buttons are off because they
    // deliver columns.
    QVERIFY(!dialog.cbp0->isEditable());
    QVERIFY(!dialog.ts0->isEnabled());
    QVERIFY(!dialog.ts1->isEnabled());

    dialog.pr0->setItemIndex(0);
    QVERIFY(dialog.cbp0->isEditable());
    QVERIFY(dialog.ts0->isEnabled());
    QCOMPARE(dialog.cbp0->currentText(), QString());
}

void TestConditionDialogs::betweenEnablesThirdOperand()
{
    TDAVidarCondition dialog;
    // Setting the index in code emits no activated signal, so the dialog has to follow the change
    // of index itself for this to work.
    dialog.muv->setCurrentIndex(dialog.muv->findText(QStringLiteral("between")));
    QVERIFY(dialog.cbp2->isEnabled());
    QVERIFY(dialog.ts2->isEnabled());
    // Leaving between must switch the third operand off again, not just leave it as it was.
    dialog.muv->setCurrentIndex(dialog.muv->findText(QStringLiteral("like")));
    QVERIFY(!dialog.cbp2->isEnabled());
    QVERIFY(!dialog.ts2->isEnabled());
}

void TestConditionDialogs::groupOperandsLeaveOutTheDialogsGroup()
{
    const ConditionList list = twoGroups();
    TDAVidarCondition dialog;
    // The list is declared before the dialog and so outlives it, which matters because prepare
    // gets it by pointer.
    dialog.prepare(&list, 1);
    QCOMPARE(dialog.kcs->count(), 3);
    QCOMPARE(dialog.kcs->currentText(), QStringLiteral("1"));
    dialog.pr0->setItemIndex(1);
    // Group 1 owns the condition, and a group may not read itself, so of the groups 0, 1 and 2 the
    // operands offer 0 and 2.
    QCOMPARE(dialog.cbp0->count(), 2);
    QCOMPARE(dialog.cbp0->itemText(0), QStringLiteral("0"));
    QCOMPARE(dialog.cbp0->itemText(1), QStringLiteral("2"));
    dialog.cbp0->setCurrentIndex(1); // group 2
    dialog.cbp1->setCurrentIndex(0); // group 0

    // Choosing group 2 as the condition's group takes it from the operands.
    dialog.kcs->setCurrentIndex(2);
    // Emitted by hand for the same reason as in customColour. The operands now offer 0 and 1: the
    // chosen 2 is gone, which leaves index -1, while the chosen 0 and the operator survive the
    // refill.
    Q_EMIT dialog.kcs->activated(2);
    QCOMPARE(dialog.cbp0->currentIndex(), -1);
    QCOMPARE(dialog.cbp1->currentText(), QStringLiteral("0"));
    QCOMPARE(dialog.muv->currentText(), QStringLiteral("and"));
    const ConditionInput input = dialog.input();
    QVERIFY(input.groupMode);
    QCOMPARE(input.group, 2);
    QCOMPARE(input.operand1, QString());
    QCOMPARE(input.operand2, QStringLiteral("0"));
}

void TestConditionDialogs::showConditionLoadsRecord_data()
{
    QTest::addColumn<bool>("groupMode");
    QTest::newRow("column or value") << false;
    QTest::newRow("groups") << true;
}

// Loads a stored record into the dialog and reads it back as input. The record is given no mode
// flag, so the dialog has to tell the mode from the operand fields that are filled.
void TestConditionDialogs::showConditionLoadsRecord()
{
    QFETCH(bool, groupMode);
    ConditionList list = twoGroups();
    tkikot record;
    record.ParentGroup = 0;
    record.Not1 = true;
    // A new dialog starts with the enabled box checked, so a value that was not loaded would show
    // up here.
    record.Enabled = false;
    if (groupMode) {
        // Group operands are group numbers kept as text, in fields of their own beside Param1 and
        // Param2.
        record.Param1Group = QStringLiteral("1");
        record.Param2Group = QStringLiteral("2");
        record.Operation = QStringLiteral("or not");
    } else {
        record.Param1 = QStringLiteral("EMP.SAL");
        record.Param2 = QStringLiteral("1000");
        record.Param3 = QStringLiteral("2000");
        record.Operation = QStringLiteral("between");
        record.Not2 = true;
    }
    // Groups and conditions share one list: the groups take positions 0 to 2 and the record goes
    // to 3.
    list.append(record);
    TDAVidarCondition dialog;
    dialog.prepare(&list, 0);
    ConditionInput seen;
    whenShown(
        &dialog, [&] { seen = dialog.input(); }, true);
    // Takes the position in the list given to prepare, shows the dialog modally and returns its
    // result code. The input is captured in the queued step, while the dialog is still up.
    QCOMPARE(dialog.ShowCondition(list.count() - 1), int(QDialog::Accepted));
    QCOMPARE(seen.groupMode, groupMode);
    QCOMPARE(seen.group, 0);
    QCOMPARE(seen.not1, true);
    QCOMPARE(seen.enabled, false);
    QCOMPARE(seen.operation, record.Operation);
    if (groupMode) {
        QCOMPARE(seen.operand1, QStringLiteral("1"));
        QCOMPARE(seen.operand2, QStringLiteral("2"));
        QVERIFY(!dialog.cbp2->isEnabled());
    } else {
        QCOMPARE(seen.operand1, QStringLiteral("EMP.SAL"));
        QCOMPARE(seen.operand2, QStringLiteral("1000"));
        QCOMPARE(seen.operand3, QStringLiteral("2000"));
        QCOMPARE(seen.not2, true);
        QVERIFY(dialog.cbp2->isEnabled());
    }
}

void TestConditionDialogs::resetClearsEverything()
{
    TDAVidarCondition dialog;
    dialog.cbp0->setEditText(QStringLiteral("EMP.NAME"));
    dialog.cbp1->setEditText(QStringLiteral("x"));
    dialog.muv->setCurrentIndex(dialog.muv->findText(QStringLiteral("between")));
    dialog.cbp2->setEditText(QStringLiteral("y"));
    dialog.n0->setChecked(true);
    dialog.n1->setChecked(true);
    dialog.Button1->click();
    const ConditionInput input = dialog.input();
    QCOMPARE(input.operand1, QString());
    QCOMPARE(input.operand2, QString());
    QCOMPARE(input.operand3, QString());
    QCOMPARE(input.operation, QString());
    // Reset goes further than the starting state: a new dialog has the enabled box checked, and
    // this clears it.
    QVERIFY(!input.not1 && !input.not2 && !input.enabled);
    // Clearing the operator also ends between, so the third operand is switched off.
    QVERIFY(!dialog.cbp2->isEnabled());
}

void TestConditionDialogs::pickerFillsOperand()
{
    TDAVidarCondition dialog;
    QStringList answers{QStringLiteral("DEPT.DEPTNO"), QString()};
    // Captured by reference so that the clicks use up the answers in turn. takeFirst needs an
    // entry, so there must be as many answers as clicks.
    dialog.pickColumn = [&answers] { return answers.takeFirst(); };
    dialog.ts1->click();
    QCOMPARE(dialog.cbp1->currentText(), QStringLiteral("DEPT.DEPTNO"));
    // A cancelled pick leaves the operand as it was.
    dialog.ts1->click();
    QCOMPARE(dialog.cbp1->currentText(), QStringLiteral("DEPT.DEPTNO"));
}

void TestConditionDialogs::historiesGrowWithoutDuplicates()
{
    TDAVidarCondition dialog;
    tkikot record;
    record.Param1 = QStringLiteral("EMP.NAME");
    record.Param2 = QStringLiteral("'Smith'");
    dialog.remember(record);
    record.Param1 = QStringLiteral("emp.name");
    record.Param2 = QStringLiteral("'Jones'");
    dialog.remember(record);
    QCOMPARE(dialog.FColumnHistory, QStringList(QStringLiteral("EMP.NAME")));
    QCOMPARE(dialog.FValueHistory,
             QStringList({QStringLiteral("'Smith'"), QStringLiteral("'Jones'")}));
    // Switching to column mode offers them.
    dialog.pr0->setItemIndex(1);
    // The dialog starts in column mode, so the trip through group mode is what makes this a real
    // switch that refills the boxes. The first operand gets the column history, the second the
    // value history.
    dialog.pr0->setItemIndex(0);
    QCOMPARE(dialog.cbp0->count(), 1);
    QCOMPARE(dialog.cbp1->count(), 2);
}

void TestConditionDialogs::pickerGivesTableDotColumn()
{
    TDAVidarSelectTable dialog;
    QStringList asked;
    // The picker gets the table names up front and a function for the columns of one table, which
    // it calls when a table is chosen.
    dialog.setSource(
        {QStringLiteral("emp"), QStringLiteral("Dept"), QStringLiteral("acc.bonus")},
        [&asked](const QString &table) {
            asked << table;
            // The entries have the form name|type|length, of which just the name ends up in the
            // result.
            return QStringList{QStringLiteral("ID|Integer|"), QStringLiteral("NAME|String|30")};
        });
    // The tables are sorted without regard to case: given emp, Dept, acc.bonus, the box shows
    // acc.bonus, Dept, emp. A plain comparison would put Dept first.
    QCOMPARE(dialog.cbtables->itemText(0), QStringLiteral("acc.bonus"));
    QCOMPARE(dialog.cbtables->itemText(1), QStringLiteral("Dept"));
    QCOMPARE(dialog.chosenColumn(), QString());
    QString chosen;
    whenShown(
        &dialog,
        [&] {
            // The table has to be chosen first, because that fills the column box.
            dialog.cbtables->setCurrentIndex(0);
            dialog.cbcols->setCurrentIndex(1);
        },
        true);
    chosen = dialog.choose();
    QCOMPARE(asked, QStringList(QStringLiteral("acc.bonus")));
    // A table name may hold a full stop itself, so the result can have more than two parts.
    QCOMPARE(chosen, QStringLiteral("acc.bonus.NAME"));
    whenShown(&dialog, nullptr, false);
    // A cancelled picker gives an empty string although a table and a column had been chosen
    // before.
    QCOMPARE(dialog.choose(), QString());
}

void TestConditionDialogs::alterDialogFillsAndRefuses_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("length");
    QTest::addColumn<bool>("refused");
    QTest::newRow("fine") << "varchar"
                          << "40" << false;
    QTest::newRow("scale") << "numeric"
                           << "10,2" << false;
    // In this row and the next, the text would reach beyond its own place in a statement, by a
    // semicolon or by a closing bracket and a comment.
    QTest::newRow("second statement in type") << "int; drop table emp"
                                              << "" << true;
    QTest::newRow("comment in length") << "varchar"
                                       << "10) --" << true;
}

void TestConditionDialogs::alterDialogFillsAndRefuses()
{
    QFETCH(QString, type);
    QFETCH(QString, length);
    QFETCH(bool, refused);
    MessageAnswers answers;
    // The answer must be set before ask runs, because the message comes up inside that call.
    if (refused)
        answers.press(QStringLiteral("OK"));
    TDAVidarAlterTable dialog;
    ColumnChange::Request request;
    bool stayedOpen = false;
    whenShown(
        &dialog,
        [&] {
            // The m fields show the present column and the u fields the wanted one. A failing
            // QCOMPARE leaves just this lambda, after which whenShown still closes the dialog and
            // the test cannot hang.
            QCOMPARE(dialog.mname->text(), QStringLiteral("NAME"));
            QCOMPARE(dialog.mtip->text(), QStringLiteral("String"));
            QCOMPARE(dialog.mlength->text(), QStringLiteral("30"));
            QCOMPARE(dialog.uname->text(), QStringLiteral("NAME"));
            QCOMPARE(dialog.utip->text(), QStringLiteral("String"));
            QCOMPARE(dialog.ulength->text(), QString());
            dialog.utip->setText(type);
            dialog.ulength->setText(length);
            // Accepted input closes the dialog here, and whenShown then does nothing more. Refused
            // input brings up the message and leaves the dialog open, so whenShown rejects it and
            // ask returns false.
            dialog.btnOK->click();
            stayedOpen = dialog.isVisible();
        },
        false);
    const bool ok = dialog.ask(
        QStringLiteral("EMP"),
        {QStringLiteral("NAME"), QStringLiteral("String"), QStringLiteral("30")}, &request);
    QCOMPARE(stayedOpen, refused);
    QCOMPARE(ok, !refused);
    QCOMPARE(answers.count(), refused ? 1 : 0);
    // The request is read after an accepted dialog and not after a refused one.
    if (refused)
        return;
    QCOMPARE(request.table, QStringLiteral("EMP"));
    QCOMPARE(request.oldName, QStringLiteral("NAME"));
    QCOMPARE(request.newType, type);
    QCOMPARE(request.newLength, length);
}

// Check boxes keep their state from one ask to the next, while the name fields are filled anew
// each time.
void TestConditionDialogs::alterDialogKeepsCheckBoxes()
{
    TDAVidarAlterTable dialog;
    ColumnChange::Request request;
    whenShown(
        &dialog,
        [&] {
            dialog.copyvalues->setChecked(true);
            dialog.uname->setText(QStringLiteral("my col"));
        },
        true);
    QVERIFY(dialog.ask(QStringLiteral("t"),
                       {QStringLiteral("a"), QStringLiteral("String"), QStringLiteral("10")},
                       &request));
    QVERIFY(request.copyValues);
    QVERIFY(!request.deleteOld);
    // newColumnName removes the space, turning "my col" into "mycol".
    QCOMPARE(ColumnChange::newColumnName(request.newName), QStringLiteral("mycol"));
    whenShown(&dialog, nullptr, false);
    QVERIFY(
        !dialog.ask(QStringLiteral("t"), {QStringLiteral("b"), QString(), QString()}, &request));
    // Still checked from the first showing, even though the second one was cancelled.
    QVERIFY(dialog.copyvalues->isChecked());
    QCOMPARE(dialog.uname->text(), QStringLiteral("b"));
}

// The class uses Q_OBJECT inside a .cpp, so its moc code has to be included after the class
// definition.
QUIB_TEST_MAIN(TestConditionDialogs)
#include "tst_conditiondialogs.moc"
