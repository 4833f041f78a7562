/*
 * Tests AskTimed, a yes/no question with a countdown, from inside its own modal loop. AskTimed
 * blocks until there is an answer, so a test first queues a callback with whenOpen and only then
 * asks; the callback is handed the visible dialog and reads or drives it. What it sees goes into
 * locals captured by reference, most of them compared once AskTimed has returned. The answer is 1
 * for Yes and 2 for No, and nested questions are numbered by depth from 1.
 */
#include "quibtest.h"

#include "shared/formtranslator.h"
#include "shared/timequestiondlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>

class TestTimeQuestion : public QObject
{
    Q_OBJECT

private:
    // Runs f inside the modal loop of the question at depth, once it shows.
    void whenOpen(int depth, std::function<void(TTimeQuestionDlg *)> f)
    {
        // A zero timer fires only when an event loop runs, here the one AskTimed starts. If the
        // question at this depth is not visible yet, the callback queues itself again and so polls
        // once per pass of the loop. It captures f by value because whenOpen has long returned by
        // then.
        QTimer::singleShot(0, this, [this, depth, f] {
            TTimeQuestionDlg *dialog = OpenQuestion(depth);
            if (!dialog || !dialog->isVisible()) {
                whenOpen(depth, f);
                return;
            }
            f(dialog);
        });
    }

private Q_SLOTS:
    void countsDownOnTheNoButtonAndAnswersTheDefault_data();
    void countsDownOnTheNoButtonAndAnswersTheDefault();
    void timerEndsTheQuestion_data();
    void timerEndsTheQuestion();
    void buttonsAndEscape_data();
    void buttonsAndEscape();
    void innerQuestionLeavesOuterCountdownAlone();
    void moreThanNinetyNineNestedQuestions();
    void textsComeThroughTheHooks();
};

void TestTimeQuestion::countsDownOnTheNoButtonAndAnswersTheDefault_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("expected");

    // The captions run from the full number of seconds down to 1; the tick that would show 0 ends
    // the question instead.
    const QStringList fiveToOne = {"&Nem (5)", "&Nem (4)", "&Nem (3)", "&Nem (2)", "&Nem (1)"};
    QTest::newRow("5 s, default No") << 5 << 2 << fiveToOne << 2;
    QTest::newRow("5 s, default Yes") << 5 << 1 << fiveToOne << 1;
    // Only a default of 1 means Yes, so 7 ends as 2.
    QTest::newRow("any other default is No") << 2 << 7 << QStringList{"&Nem (2)", "&Nem (1)"} << 2;
    QTest::newRow("1 s answers at the first tick") << 1 << 1 << QStringList{"&Nem (1)"} << 1;
}

void TestTimeQuestion::countsDownOnTheNoButtonAndAnswersTheDefault()
{
    QFETCH(int, seconds);
    QFETCH(int, defaultButton);
    QFETCH(QStringList, captions);
    QFETCH(int, expected);

    QStringList seen;
    QString title;
    QString question;
    QString yes;
    bool timerRanEachSecond = false;
    whenOpen(1, [&](TTimeQuestionDlg *dialog) {
        title = dialog->windowTitle();
        question = dialog->Label1->text();
        yes = dialog->ButtonYes->text();
        // Has to be read before the timer is stopped below.
        timerRanEachSecond = dialog->Timer1->isActive() && dialog->Timer1->interval() == 1000;
        // The test is the clock from here on.
        dialog->Timer1->stop();
        // The caption is read before each tick, so the first entry is the one the dialog opened
        // with. The size limit ends the loop one caption past the expected list if the dialog
        // stays open.
        while (dialog->isVisible() && seen.size() <= captions.size()) {
            seen.append(dialog->ButtonNo->text());
            dialog->Timer1Timer();
        }
    });
    const int result = AskTimed(QStringLiteral("Megnyitja az új ablakot?"), seconds, defaultButton);

    QCOMPARE(result, expected);
    QCOMPARE(seen, captions);
    QCOMPARE(title, QStringLiteral("Új ablak nyitása (1)"));
    QCOMPARE(question, QStringLiteral("Megnyitja az új ablakot?"));
    QCOMPARE(yes, QStringLiteral("&Igen"));
    QVERIFY(timerRanEachSecond);
    QCOMPARE(QuestionDepth(), 0);
}

void TestTimeQuestion::timerEndsTheQuestion_data()
{
    QTest::addColumn<int>("defaultButton");
    QTest::newRow("Yes") << 1;
    QTest::newRow("No") << 2;
}

void TestTimeQuestion::timerEndsTheQuestion()
{
    QFETCH(int, defaultButton);
    // The real timer, with the second made short.
    whenOpen(1, [](TTimeQuestionDlg *dialog) { dialog->Timer1->setInterval(5); });
    QCOMPARE(AskTimed(QStringLiteral("Q"), 3, defaultButton), defaultButton);
}

void TestTimeQuestion::buttonsAndEscape_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");
    QTest::newRow("Yes button against default No") << "yes" << 1;
    QTest::newRow("No button against default Yes") << "no" << 2;
    QTest::newRow("Esc") << "esc" << 2;
    QTest::newRow("close box") << "close" << 2;
    QTest::newRow("Enter presses the default button Yes") << "enter" << 1;
}

void TestTimeQuestion::buttonsAndEscape()
{
    QFETCH(QString, how);
    QFETCH(int, expected);
    // The default is the opposite of the expected answer, so a result that came from the default
    // would show. Enter is the exception, since there the default button is what is being tested.
    const int defaultButton = how == QLatin1String("yes") ? 2 : 1;
    bool timerStopped = false;
    // Becomes null by itself when the dialog is deleted, which is how the last check can tell.
    QPointer<TTimeQuestionDlg> seen;
    whenOpen(1, [&](TTimeQuestionDlg *dialog) {
        seen = dialog;
        QTimer *timer = dialog->Timer1;
        if (how == QLatin1String("yes"))
            QTest::mouseClick(dialog->ButtonYes, Qt::LeftButton);
        else if (how == QLatin1String("no"))
            QTest::mouseClick(dialog->ButtonNo, Qt::LeftButton);
        else if (how == QLatin1String("esc"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(dialog, Qt::Key_Return);
        else
            dialog->close();
        // Read while AskTimed is still running, because the dialog no longer exists once it has
        // returned.
        timerStopped = !timer->isActive();
    });
    QCOMPARE(AskTimed(QStringLiteral("Q"), 30, defaultButton), expected);
    QVERIFY(timerStopped);
    QVERIFY(seen.isNull()); // the question is freed
}

void TestTimeQuestion::innerQuestionLeavesOuterCountdownAlone()
{
    int inner = 0;
    QString innerTitle;
    QString outerAfter;
    whenOpen(1, [&](TTimeQuestionDlg *outer) {
        outer->Timer1->stop();
        outer->Timer1Timer(); // 10 -> 9
        // Queued before the inner AskTimed below, whose loop will run it; the outer callback stays
        // suspended in that call meanwhile.
        whenOpen(2, [&](TTimeQuestionDlg *dialog) {
            dialog->Timer1->stop();
            innerTitle = dialog->windowTitle();
            dialog->Timer1Timer();
            dialog->ButtonYes->click();
        });
        // The default is No while the callback clicks Yes, so a result of 1 can only come from the
        // click.
        inner = AskTimed(QStringLiteral("inner"), 5, 2);
        QCOMPARE(QuestionDepth(), 1);
        // Still 9 although the inner question has ticked once in between: each dialog counts for
        // itself.
        outerAfter = outer->ButtonNo->text();
        outer->Timer1Timer(); // 9 -> 8
        outerAfter += QLatin1Char('|') + outer->ButtonNo->text();
        outer->ButtonNo->click();
    });
    QCOMPARE(AskTimed(QStringLiteral("outer"), 10, 1), 2);
    QCOMPARE(inner, 1);
    QCOMPARE(innerTitle, QStringLiteral("Új ablak nyitása (2)"));
    QCOMPARE(outerAfter, QStringLiteral("&Nem (9)|&Nem (8)"));
}

void TestTimeQuestion::moreThanNinetyNineNestedQuestions()
{
    constexpr int Depth = 120;
    QList<int> results;
    QString innermostTitle;
    int deepest = 0;

    // A std::function because the lambda has to call itself by name. It is captured by reference,
    // which holds since all levels finish before this test function returns.
    std::function<void(int)> openNext = [&](int depth) {
        // Depth is copied because every level needs its own value after the deeper ones have run;
        // the other locals are shared by all levels.
        whenOpen(depth, [&, depth](TTimeQuestionDlg *dialog) {
            dialog->Timer1->stop();
            deepest = qMax(deepest, QuestionDepth());
            if (depth < Depth) {
                openNext(depth + 1);
                // Returns only when every deeper question has been answered, so the results are
                // appended from the inside out.
                results.append(AskTimed(QStringLiteral("kérdés"), 60, 2));
            } else {
                innermostTitle = dialog->windowTitle();
            }
            // Answer this level: even depths Yes, odd depths No.
            if (depth % 2 == 0)
                dialog->ButtonYes->click();
            else
                dialog->ButtonNo->click();
        });
    };
    openNext(1);
    // The answer of depth 1 comes back here and not through results, which is why that list holds
    // 119 entries for 120 questions.
    const int outer = AskTimed(QStringLiteral("kérdés"), 60, 2);

    QCOMPARE(deepest, Depth);
    QCOMPARE(innermostTitle, QStringLiteral("Új ablak nyitása (120)"));
    QCOMPARE(outer, 2);
    // results[0] is the innermost answer (depth 120), the last one depth 2.
    QCOMPARE(results.size(), Depth - 1);
    for (int i = 0; i < results.size(); ++i) {
        const int depth = Depth - i;
        QCOMPARE(results[i], depth % 2 == 0 ? 1 : 2);
    }
    QCOMPARE(QuestionDepth(), 0);
    QCOMPARE(OpenQuestion(1), nullptr);
}

namespace {
// The translation hook is a plain function without captures, so what it records is kept at
// namespace scope and must be cleared before use.
QStringList translatedForms;
void recordTranslation(QWidget *form, bool withCaption)
{
    // The suffix puts the withCaption flag into the recorded name, so one comparison checks the
    // form, the flag and the number of calls.
    translatedForms.append(form->objectName() + (withCaption ? "+caption" : ""));
    if (auto *yes = form->findChild<QPushButton *>(QStringLiteral("ButtonYes")))
        yes->setText(QStringLiteral("&Yes"));
}
QString englishMessages(int id, const QString &, const QVariantList &args)
{
    // Message 456 is the window title and 457 the caption of the No button. Reading the argument
    // with value(0) gives an empty text instead of an out-of-range access when the list is empty.
    if (id == 456)
        return QStringLiteral("Open new window (%1)").arg(args.value(0).toString());
    if (id == 457)
        return QStringLiteral("&No (%1)").arg(args.value(0).toString());
    return QString();
}
} // namespace

void TestTimeQuestion::textsComeThroughTheHooks()
{
    // Both hooks must be in place before the question opens, since the title is already read at
    // its first showing.
    SetFormTranslator(recordTranslation);
    SetMessageFormatter(englishMessages);
    translatedForms.clear();
    QString title;
    QString no;
    QString yes;
    whenOpen(1, [&](TTimeQuestionDlg *dialog) {
        dialog->Timer1->stop();
        title = dialog->windowTitle();
        // One tick takes the count from 3 to 2, so the caption read next was formatted during the
        // countdown and not at opening.
        dialog->Timer1Timer();
        no = dialog->ButtonNo->text();
        yes = dialog->ButtonYes->text();
        dialog->reject();
    });
    AskTimed(QStringLiteral("Q"), 3, 1);
    // Removed before the comparisons, because a failing one returns at once and would leave the
    // hooks installed.
    SetFormTranslator(nullptr);
    SetMessageFormatter(nullptr);

    QCOMPARE(translatedForms, QStringList{QStringLiteral("TimeQuestionDlg+caption")});
    QCOMPARE(title, QStringLiteral("Open new window (1)"));
    QCOMPARE(no, QStringLiteral("&No (2)"));
    QCOMPARE(yes, QStringLiteral("&Yes"));
}

QUIB_TEST_MAIN(TestTimeQuestion)
#include "tst_timequestion.moc"
