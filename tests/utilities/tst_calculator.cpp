/*
 * Drives the calculator window with simulated keys and mouse clicks and compares its label texts,
 * focused button and position with fixed expectations. A test builds a UtilitiesFrame first and
 * reaches the window through the Calculator pointer while that frame is alive. Data slots supply
 * key or button sequences, and the slot of the same name replays one row on a new frame. Results
 * are checked as displayed text, so the decimal comma and the four decimals of a calculated value
 * are part of the expectation.
 */
#include "messageanswers.h"
#include "quibtest.h"
#include "utilities/calculator.h"
#include "utilitiesframe.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

class TestCalculator : public QObject
{
    Q_OBJECT

private:
    using Frame = UtilitiesFrame;

    // Types keys as the keyboard delivers them to whichever button holds
    // the focus: the form sees them first.
    static void typeKeys(TCalculator *calc, const QString &keys)
    {
        // The focus is looked up again for each key because a key moves it to the matching button:
        // in "12" the second key is sent to b1. While no child has the focus, the form gets the
        // key directly.
        for (QChar key : keys) {
            QWidget *target = calc->focusWidget() ? calc->focusWidget() : calc;
            if (key == u'\r')
                QTest::keyClick(target, Qt::Key_Return);
            else if (key == u'\b')
                QTest::keyClick(target, Qt::Key_Backspace);
            else
                QTest::keyClicks(target, QString(key));
        }
    }

private Q_SLOTS:
    // Qt Test calls init() before each test function and before each data row, so every row starts
    // from a reset sandbox.
    void init() { QuibTest::resetSandbox(); }

    void commandShowsWindow()
    {
        Frame frame;
        QVERIFY(Calculator);
        // The window already exists but is hidden, so its visibility after trigger() shows that
        // the menu command opened it.
        QVERIFY(!Calculator->isVisible());
        QAction *command = frame.main.menuAction(QStringLiteral("m2Calculator"));
        QVERIFY(command && command->isEnabled());
        command->trigger();
        QVERIFY(Calculator->isVisible());
        QCOMPARE(Calculator->windowTitle(), QStringLiteral("Számológép"));
        QVERIFY(Calculator->windowFlags() & Qt::Tool);
        QCOMPARE(Calculator->l1->text(), QStringLiteral("0"));
        QCOMPARE(Calculator->l2->text(), QStringLiteral("0"));
        // The two lists run in parallel and must keep the same order and length: index 14, for
        // example, pairs the caption "×" with the button bs.
        const QStringList captions = {"0", "1", "2", "3", "4", "5", "6", "7", "8",
                                      "9", ",", "/", "+", "-", "×", "=", "CE"};
        const QStringList names = {"b0", "b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8",
                                   "b9", "bv", "bp", "bm", "bb", "bs", "be", "bc"};
        for (int i = 0; i < names.size(); ++i) {
            auto *b = Calculator->findChild<QPushButton *>(names[i]);
            QVERIFY2(b, qPrintable(names[i]));
            QCOMPARE(b->text(), captions[i]);
        }
    }

    void keysReachLabels_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("accumulator");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("focused");
        QTest::newRow("12+3=") << "12+3="
                               << "0"
                               << "15,0000"
                               << "="
                               << "be";
        // Return completes the pending addition just as "=" does, down to the operator text and
        // the focused button.
        QTest::newRow("enter ends too") << "12+3\r"
                                        << "0"
                                        << "15,0000"
                                        << "="
                                        << "be";
        // The accumulator keeps the typed form "7" without decimals, because no result was written
        // to it. The entry still goes back to 0.
        QTest::newRow("division by zero undone") << "7/0="
                                                 << "0"
                                                 << "7"
                                                 << "="
                                                 << "be";
        QTest::newRow("zero operand") << "5*0="
                                      << "0"
                                      << "5"
                                      << "="
                                      << "be";
        QTest::newRow("leading zeros") << "00012"
                                       << "12"
                                       << "0"
                                       << ""
                                       << "b2";
        QTest::newRow("decimal point") << "0.5"
                                       << "0,5"
                                       << "0"
                                       << ""
                                       << "b5";
        // The fifteenth digit is dropped from the entry, yet its button b5 still takes the focus.
        QTest::newRow("fifteenth digit") << "123456789012345"
                                         << "12345678901234"
                                         << "0"
                                         << ""
                                         << "b5";
        QTest::newRow("backspace") << "123\b"
                                   << "12"
                                   << "0"
                                   << ""
                                   << "bc";
        // An operator moves the entry to the accumulator as typed, so it reads "9" and not
        // "9,0000".
        QTest::newRow("pending minus") << "9-"
                                       << "0"
                                       << "9"
                                       << "-"
                                       << "bb";
        // Operations run from left to right as they are typed: 2*3 gives 6, then 6-1 gives 5.
        QTest::newRow("chain") << "2*3-1="
                               << "0"
                               << "5,0000"
                               << "="
                               << "be";
    }

    void keysReachLabels()
    {
        QFETCH(QString, keys);
        QFETCH(QString, entry);
        QFETCH(QString, accumulator);
        QFETCH(QString, op);
        QFETCH(QString, focused);
        Frame frame;
        TCalculator *calc = Calculator;
        calc->show();
        typeKeys(calc, keys);
        QCOMPARE(calc->l1->text(), entry);
        QCOMPARE(calc->l2->text(), accumulator);
        QCOMPARE(calc->mn->text(), op);
        // The matching button takes the focus as feedback.
        QVERIFY(calc->focusWidget());
        // focusWidget() names the child that has the focus within this window, so the check does
        // not need the window to be the active one.
        QCOMPARE(calc->focusWidget()->objectName(), focused);
    }

    void clicksDoWhatTheKeysDo_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("accumulator");
        QTest::newRow("12+3=") << QStringList{"b1", "b2", "bm", "b3", "be"} << "0"
                               << "15,0000";
        // One press removes one character: "4,5" becomes "4," and the comma stays.
        QTest::newRow("CE takes the last digit") << QStringList{"b4", "bv", "b5", "bc"} << "4,"
                                                 << "0";
        QTest::newRow("times and minus") << QStringList{"b6", "bs", "b7", "bb", "b2", "be"} << "0"
                                         << "40,0000";
        // 9/80 is exactly 0.1125, so the four decimals show it without rounding.
        QTest::newRow("divide") << QStringList{"b9", "bp", "b8", "b0", "be"} << "0"
                                << "0,1125";
    }

    void clicksDoWhatTheKeysDo()
    {
        QFETCH(QStringList, buttons);
        QFETCH(QString, entry);
        QFETCH(QString, accumulator);
        Frame frame;
        TCalculator *calc = Calculator;
        calc->show();
        for (const QString &name : buttons) {
            auto *button = calc->findChild<QPushButton *>(name);
            QVERIFY2(button, qPrintable(name));
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(calc->l1->text(), entry);
        QCOMPARE(calc->l2->text(), accumulator);
    }

    void opensCentredOnTheMainWindow()
    {
        Frame frame;
        frame.main.menuAction(QStringLiteral("m2Calculator"))->trigger();
        // The position is compared only after the window is exposed, since frame geometry may not
        // be settled before that.
        QVERIFY(QTest::qWaitForWindowExposed(Calculator));
        // The horizontal and vertical offsets are added: 3 and 3 pixels pass, 4 and 3 fail.
        QVERIFY((Calculator->frameGeometry().center() - frame.main.frameGeometry().center())
                    .manhattanLength() <= 6);
    }

    void notANumberShowsError()
    {
        Frame frame;
        TCalculator *calc = Calculator;
        calc->show();
        MessageAnswers answers;
        // The answer is prepared before typing, because the message comes up while typeKeys() is
        // still sending the sequence.
        answers.press(QStringLiteral("OK"));
        // The second comma is accepted while typing and "+" moves the text on unchecked. The
        // message comes once "=" needs "1,,2" as a number, and both operands then stay on their
        // labels.
        typeKeys(calc, QStringLiteral("1,,2+3="));
        QCOMPARE(answers.count(), 1);
        QVERIFY(answers.last().text.contains(QStringLiteral("1,,2")));
        QCOMPARE(calc->l2->text(), QStringLiteral("1,,2"));
        QCOMPARE(calc->l1->text(), QStringLiteral("3"));
    }
};

// A class with Q_OBJECT inside a .cpp file needs its moc output included after the class
// definition, as the next line does.
QUIB_TEST_MAIN(TestCalculator)
#include "tst_calculator.moc"
