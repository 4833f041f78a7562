/*
 * Checks the keyboard lock: the command minimises the document windows and shows a modal dialog
 * that gives way only to the right password, after which the windows get back their states and the
 * active one its place. Frame sets up a main window with a stored password hash and three document
 * windows. The command blocks while the dialog is up, so runLocked() queues a callback first, and
 * that callback plays the user inside the dialog's event loop. Window states taken before, during
 * and after the lock are then compared.
 */
#include "frame/dlgkeyboardlock.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "platform/passwordhash.h"
#include "quibtest.h"
#include "testwindows.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {
// The capital matters: the wrong attempt below differs from it only in that letter.
const QString kPassword = QStringLiteral("Titok 42");

// The states a user would see, in the frame's child order.
QList<Qt::WindowStates> statesOf(const QList<TestWindow *> &windows)
{
    // Flags such as WindowActive are masked out, so lists taken with different windows active
    // still compare. An active maximised window gives just WindowMaximized, a normal one gives no
    // flag.
    QList<Qt::WindowStates> states;
    for (TestWindow *w : windows)
        states.append(w->subWindow()->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
    return states;
}
} // namespace

class TestKeyboardLock : public QObject
{
    Q_OBJECT

private:
    struct Frame
    {
        // Boxes of the frame's own start (none expected) never hold a test up.
        MessageAnswers startBoxes;
        // Member order counts: startBoxes exists before the main window is built, and lock, which
        // is handed main, is destroyed before it.
        TQuibMain main;
        TOptions options;
        TdlgKeyboardLock lock{&main};
        // In order of creation, so the indices in the test rows mean these windows. An entry is no
        // longer valid once its window has been deleted.
        QList<TestWindow *> windows;

        explicit Frame(const QString &password)
        {
            // No password is stored as an empty string, not as the hash of one; with that the lock
            // command does nothing.
            options.StoredLockPsw = password.isEmpty() ? QString() : PasswordHash::make(password);
            main.resize(900, 700);
            main.show();
            for (const char *title : {"első", "második", "harmadik"}) {
                auto *w = new TestWindow(QString::fromUtf8(title));
                main.addChild(w);
                windows.append(w);
            }
        }
    };

    // Runs the lock command; while the dialog is up, `whileLocked` acts on
    // it. The dialog is forced shut afterwards if it is still up, so a fault
    // shows as a failed check instead of a hang.
    static bool runLocked(const std::function<void()> &whileLocked)
    {
        bool ran = false;
        // Queued before the command, which does not return while the dialog is up.
        QTimer::singleShot(0, dlgKeyboardLock, [&] {
            ran = true;
            whileLocked();
            // -1 is neither Accepted nor Rejected, so a forced end cannot pass for a right
            // password.
            if (dlgKeyboardLock->isVisible())
                dlgKeyboardLock->done(-1);
        });
        TdlgKeyboardLock::Billentyzr1Click();
        // If no dialog came up, the timer is still waiting. It has to fire here, while the locals
        // it refers to exist.
        QCoreApplication::processEvents();
        return ran;
    }

    static void enter(const QString &text)
    {
        // A refused password may still be in the field, as after Escape, and typing would add to
        // it.
        dlgKeyboardLock->Edit1->clear();
        QTest::keyClicks(dlgKeyboardLock->Edit1, text);
    }

private Q_SLOTS:
    void init() { QuibTest::resetSandbox(); }

    void form()
    {
        TQuibMain main;
        TdlgKeyboardLock lock(&main);
        QCOMPARE(dlgKeyboardLock, &lock);
        QCOMPARE(lock.windowTitle(), QStringLiteral("Quib - Billentyűzár"));
        QCOMPARE(lock.Edit1->echoMode(), QLineEdit::Password);
        QCOMPARE(lock.Edit1->font().pixelSize(), 16);
        QCOMPARE(lock.OKBtn->text(), QStringLiteral("Rendben"));
        // This is what lets Return in the password field act as a press of the button.
        QVERIFY(lock.OKBtn->isDefault());
        QVERIFY(lock.findChild<QWidget *>(QStringLiteral("Label1")));
    }

    void emptyPasswordDoesNothing()
    {
        // Braces, because with round brackets this line would declare a function.
        Frame frame{QString()};
        frame.windows[1]->subWindow()->showMaximized();
        frame.main.mdi()->setActiveSubWindow(frame.windows[1]->subWindow());
        // One window is maximised, so minimising and not restoring, or restoring to normal, would
        // both show in the comparison.
        const auto before = statesOf(frame.windows);

        bool shown = false;
        // Not runLocked(), since here the callback has to note whether a dialog appeared at all.
        // It normally fires in processEvents(), after the command has returned.
        QTimer::singleShot(0, &frame.lock, [&] {
            shown = frame.lock.isVisible();
            if (shown)
                frame.lock.done(-1);
        });
        TdlgKeyboardLock::Billentyzr1Click();
        QCoreApplication::processEvents();

        QVERIFY(!shown);
        QVERIFY(!frame.lock.isVisible());
        QCOMPARE(statesOf(frame.windows), before);
        QCOMPARE(frame.main.activeChild(), frame.windows[1]);
    }

    void rightPasswordRestoresWindows_data()
    {
        QTest::addColumn<int>("active");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<QList<int>>("minimised");
        // Windows are given by index: here 0 is active and maximised, 2 is minimised and 1 stays
        // normal. The active window is never in the minimised list.
        QTest::newRow("first maximised, last minimised") << 0 << true << QList<int>{2};
        QTest::newRow("middle maximised, first minimised") << 1 << true << QList<int>{0};
        QTest::newRow("last maximised, none minimised") << 2 << true << QList<int>{};
        QTest::newRow("last maximised, others minimised") << 2 << true << QList<int>{0, 1};
        QTest::newRow("all normal, middle active") << 1 << false << QList<int>{};
        QTest::newRow("first active, others minimised") << 0 << false << QList<int>{1, 2};
    }

    void rightPasswordRestoresWindows()
    {
        QFETCH(int, active);
        QFETCH(bool, maximised);
        QFETCH(QList<int>, minimised);
        Frame frame(kPassword);
        // Minimising can hand activation to another window, so the active one is set afterwards
        // and maximised last.
        for (int i : std::as_const(minimised))
            frame.windows[i]->subWindow()->showMinimized();
        QMdiSubWindow *activeSub = frame.windows[active]->subWindow();
        frame.main.mdi()->setActiveSubWindow(activeSub);
        if (maximised)
            activeSub->showMaximized();
        // The starting point is checked first, so that a setup that did not take is not blamed on
        // the lock.
        QCOMPARE(frame.main.activeChild(), frame.windows[active]);
        const auto before = statesOf(frame.windows);
        QCOMPARE(bool(before[active] & Qt::WindowMaximized), maximised);
        for (int i : std::as_const(minimised))
            QVERIFY(before[i] & Qt::WindowMinimized);

        QList<Qt::WindowStates> whileLocked;
        bool modal = false;
        // A filler text, so a callback that never ran is not mistaken for an empty field.
        QString editAtStart = QStringLiteral("not read");
        // The callback only collects values. A failed check inside it would leave just the lambda,
        // so the checks come after the dialog has closed.
        const bool ran = runLocked([&] {
            modal = frame.lock.isModal();
            editAtStart = frame.lock.Edit1->text();
            whileLocked = statesOf(frame.windows);
            enter(kPassword);
            frame.lock.OKBtn->click();
        });
        QVERIFY(ran);
        QVERIFY(modal);
        QCOMPARE(editAtStart, QString());
        for (Qt::WindowStates state : std::as_const(whileLocked))
            QVERIFY(state & Qt::WindowMinimized);
        QCOMPARE(frame.lock.result(), int(QDialog::Accepted));
        QVERIFY(!frame.lock.isVisible());
        // Windows minimised before the lock must stay so, not be opened with the rest.
        QCOMPARE(statesOf(frame.windows), before);
        QCOMPARE(frame.main.activeChild(), frame.windows[active]);
        QCOMPARE(frame.main.mdi()->currentSubWindow(), activeSub);
    }

    void wrongPasswordKeepsLocked_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("emptied");
        // The button and Enter empty the field after a wrong password; Escape and the title bar
        // leave the text in it.
        QTest::newRow("OK button") << "ok" << true;
        QTest::newRow("Enter key") << "enter" << true;
        QTest::newRow("Escape key") << "escape" << false;
        QTest::newRow("title bar") << "close" << false;
    }

    void wrongPasswordKeepsLocked()
    {
        QFETCH(QString, how);
        QFETCH(bool, emptied);
        Frame frame(kPassword);
        frame.windows[0]->subWindow()->showMaximized();

        bool stillUp = false;
        bool stillMinimised = false;
        QString editAfter;
        bool unlockedAfter = false;
        runLocked([&] {
            // Differs from the stored password only in the case of the first letter.
            enter(QStringLiteral("titok 42"));
            if (how == QLatin1String("ok"))
                frame.lock.OKBtn->click();
            else if (how == QLatin1String("enter"))
                QTest::keyClick(frame.lock.Edit1, Qt::Key_Return);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(frame.lock.Edit1, Qt::Key_Escape);
            else
                frame.lock.close();
            // Read before the second enter(), which clears the field itself.
            stillUp = frame.lock.isVisible();
            editAfter = frame.lock.Edit1->text();
            stillMinimised = true;
            for (Qt::WindowStates state : statesOf(frame.windows))
                stillMinimised = stillMinimised && (state & Qt::WindowMinimized);
            // The right password still opens it afterwards.
            enter(kPassword);
            frame.lock.OKBtn->click();
            // Has to be read here: once the callback ends, runLocked() shuts a dialog that is
            // still up, and the lock would look open either way.
            unlockedAfter = !frame.lock.isVisible();
        });
        QVERIFY(stillUp);
        QVERIFY(stillMinimised);
        QCOMPARE(editAfter.isEmpty(), emptied);
        QVERIFY(unlockedAfter);
        // The refused attempt must not lose the remembered state: the window comes back maximised,
        // not normal.
        QVERIFY(frame.windows[0]->subWindow()->isMaximized());
    }

    void rightPasswordClosesThroughTitleBarAndEscape_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("title bar") << false;
        QTest::newRow("Escape key") << true;
    }

    void rightPasswordClosesThroughTitleBarAndEscape()
    {
        QFETCH(bool, escape);
        Frame frame(kPassword);
        frame.main.mdi()->setActiveSubWindow(frame.windows[2]->subWindow());
        runLocked([&] {
            enter(kPassword);
            if (escape)
                QTest::keyClick(frame.lock.Edit1, Qt::Key_Escape);
            else
                frame.lock.close();
        });
        // Escape and the title bar usually reject a dialog. Here they check the password too, and
        // a right one counts as accepted.
        QCOMPARE(frame.lock.result(), int(QDialog::Accepted));
        for (TestWindow *w : std::as_const(frame.windows))
            QVERIFY(!w->subWindow()->isMinimized());
        QCOMPARE(frame.main.activeChild(), frame.windows[2]);
    }

    void windowClosedWhileLockedIsLeftOut()
    {
        Frame frame(kPassword);
        frame.main.mdi()->setActiveSubWindow(frame.windows[1]->subWindow());
        // Turns null when the window is deleted, unlike the plain pointer in frame.windows. From
        // then on only entries 0 and 2 may be used.
        QPointer<TestWindow> gone = frame.windows[1];
        runLocked([&] {
            gone->subWindow()->close();
            // Closing leaves the deletion pending. It is carried out now, so the unlock that
            // follows meets a window that is really gone.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            enter(kPassword);
            frame.lock.OKBtn->click();
        });
        QVERIFY(!gone);
        QCOMPARE(frame.lock.result(), int(QDialog::Accepted));
        QVERIFY(!frame.windows[0]->subWindow()->isMinimized());
        QVERIFY(!frame.windows[2]->subWindow()->isMinimized());
    }
};

QUIB_TEST_MAIN(TestKeyboardLock)
#include "tst_keyboardlock.moc"
