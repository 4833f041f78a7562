/*
 * Drives a TQuibMain the way a user, a settings store or a second running copy would, then
 * compares what the window shows with what it keeps. Typically a case seeds values under
 * Software\Quib in an inner scope, builds the window, whose constructor reads them, acts on it,
 * and reads stored values back after doQuit. Small MdiChild subclasses serve as documents, and the
 * addToQuickList callback records the files that would be opened. Cases about several copies use
 * SingleInstance on threads or start the built program. Because settings and the chosen language
 * outlive a window, the cases depend on the sandbox reset and on undoing a language change.
 */
#include "frame/dlgkeyboardlock.h"
#include "frame/documentdispatcher.h"
#include "frame/mdichild.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "frame/serverdebuglog.h"
#include "frame/settingstable.h"
#include "frame/startup.h"
#include "frame/toolbarstrip.h"
#include "frame/translate.h"
#include "frame/windowlist.h"
#include "messageanswers.h"
#include "platform/registry.h"
#include "platform/singleinstance.h"
#include "quibtest.h"
#include "shared/paneloc.h"
#include "shared/splitterbar.h"
#include "shared/statuspanels.h"

#include <QAction>
#include <QAtomicInt>
#include <QCheckBox>
#include <QDataStream>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
// A child with nothing but a title and a kind number, for cases where only childKind() and the
// window's presence matter.
class KindWindow : public MdiChild
{
public:
    explicit KindWindow(int kind, const QString &title) : m_kind(kind) { setWindowTitle(title); }
    int childKind() const override { return m_kind; }

private:
    int m_kind;
};

// A child of a given size whose texts in the status bar are its own.
class StatusWindow : public MdiChild
{
public:
    // The size is set before the child is handed to addChild, so the frame has a designed size to
    // respect. An empty caret text makes a window that reports nothing of its own.
    StatusWindow(const QString &caret, const QSize &size = QSize(300, 200)) : m_caret(caret)
    {
        setWindowTitle(caret);
        resize(size);
        auto *layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
    }
    // With an empty caret text nothing is written at all, not even an empty string. Removing the
    // previous window's text is then up to the frame, which is what the status case checks.
    void showStatus() override
    {
        if (!m_caret.isEmpty() && QuibMain)
            QuibMain->setChildStatus(0, m_caret);
    }
    // Public so that a case can give it the focus and send key presses from inside the child.
    QLineEdit *edit = nullptr;

private:
    QString m_caret;
};

// A shown main window that records the files it goes on to open, while a
// question is open over it.
struct MainWithQuestion
{
    // The callback captures this and appends to files, so the object must stay where it was built.
    // Cases therefore bind its members by reference instead of copying them out.
    MainWithQuestion()
    {
        main.show();
        main.Documents->addToQuickList = [this](const QString &f) { files.append(f); };
        question.setWindowModality(Qt::ApplicationModal);
        question.show();
    }
    TQuibMain main;
    TServerDebugLog *log = new TServerDebugLog(&main);
    QStringList files;
    // Declared after main, and so destroyed before it. The dialog has main as its parent, and a
    // parent still holding it would try to delete an object that is not on the heap.
    QDialog question{&main};
};

// Gives -1 both when the key cannot be opened and when the value cannot be read as an integer, so
// it only suits values that are never expected to be -1.
int storedInteger(const QString &name)
{
    Registry reg;
    if (!reg.openKey(QStringLiteral("Software\\Quib"), false))
        return -1;
    return reg.readInteger(name).value_or(-1);
}

// An empty result can mean a missing key, a missing value or a stored empty text. Callers compare
// with a text that is not empty, or poll until one appears.
QString storedText(const QString &key, const QString &name)
{
    Registry reg;
    if (!reg.openKey(key, false))
        return {};
    return reg.readString(name).value_or(QString());
}
} // namespace

class TestQuibMain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each row of a data table, so
    // the reset also falls between two rows of the same case.
    void init() { QuibTest::resetSandbox(); }

    void firstStartWritesDefaultToolbarAndShowsGeneralTab()
    {
        TQuibMain main;
        // The window is never shown here, so the defaults have to be written during construction.
        // The eight tags match the eight tabs counted below.
        QCOMPARE(storedText("Software\\Quib\\ToolBars", "Tags"), QStringLiteral("0;1;4;3;5;6;7;9"));
        QVERIFY(
            storedText("Software\\Quib\\ToolBars", "Általános").startsWith("m1Quit;m1Options;.;"));
        const ToolbarStrip *strip = main.pbMenu;
        QCOMPARE(strip->ToolbarTabs.size(), 8);
        // No child is open, so a tab is enabled exactly when its kind is 0.
        for (const auto &tab : strip->ToolbarTabs)
            QCOMPARE(tab.Enabled, tab.Kind == 0);
        // Commands the frame does not have are skipped.
        for (const auto &button : strip->ToolbarButtons) {
            // An entry named "." has no menu action behind it and is exempt from the lookup. Any
            // other name must resolve to one.
            QVERIFY(button.Name != QLatin1String("m6SQLPrepare"));
            QVERIFY(button.Name == QLatin1String(".") || main.menuAction(button.Name));
        }
    }

    // The first row has eight tags, as many as the captions, but one is not a number, and that is
    // reported. The second row has seven numeric tags against eight captions, and that is dropped
    // without a message.
    void brokenToolbarLayout_data()
    {
        QTest::addColumn<QString>("tags");
        QTest::addColumn<bool>("message");
        QTest::newRow("letter") << "0;1;x;3;5;6;7;9" << true;
        QTest::newRow("count differs") << "0;1;4;3;5;6;7" << false;
    }

    void brokenToolbarLayout()
    {
        QFETCH(QString, tags);
        QFETCH(bool, message);
        {
            // Stored before the window exists, because the layout is read while it is being built.
            Registry reg;
            QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\ToolBars"), true));
            reg.writeString(QStringLiteral("Captions"),
                            QStringLiteral("Általános;Szerkesztés;DAVidar;DURazed;Hírcsoport;"
                                           "Adatbázis struktúra;RodUruvi;Böngészô"));
            reg.writeString(QStringLiteral("Tags"), tags);
        }
        // The answer must be prepared before the window is built: the message comes up inside the
        // constructor, and its count is checked right after it.
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        TQuibMain main;
        QCOMPARE(answers.count(), message ? 1 : 0);
        if (message) {
            QCOMPARE(answers.last().text, QStringLiteral("Hibás menüsor!"));
            QCOMPARE(answers.last().title, QStringLiteral("Hiba"));
        }
        // A broken layout is dropped whole, whether or not it was reported. Keeping the readable
        // tabs would leave tabs and buttons that no longer belong together.
        QVERIFY(main.pbMenu->ToolbarTabs.isEmpty());
        QVERIFY(main.pbMenu->ToolbarButtons.isEmpty());
    }

    void commandsFollowTheActiveKind()
    {
        TQuibMain main;
        // A command can become enabled only once something has connected it, so the five used
        // below are connected first. m2Search is left out on purpose as the counterexample.
        for (const char *name :
             {"m2Restrukture", "m2Bold", "m6SQLRun", "m5CDExpand", "m6DBNewWindow"})
            QVERIFY2(main.connectCommand(QString::fromLatin1(name)), name);
        auto enabled = [&](const char *name) {
            return main.menuAction(QString::fromLatin1(name))->isEnabled();
        };
        // With no child open kind 0 applies: m2Restrukture needs a document, m6DBNewWindow does
        // not.
        QVERIFY(!enabled("m2Restrukture"));
        QVERIFY(enabled("m6DBNewWindow"));
        // A command no tool has connected yet stays disabled for every kind.
        QVERIFY(!enabled("m2Search"));

        auto *rich = new KindWindow(2, QStringLiteral("a.rtf"));
        main.addChild(rich);
        // The kind is passed in directly, so kinds 1 and 4 can be tried below while the only open
        // child is of kind 2.
        main.EnableCommandsForKind(2);
        QVERIFY(enabled("m2Restrukture"));
        QVERIFY(enabled("m2Bold"));
        QVERIFY(!enabled("m6SQLRun"));
        QVERIFY(!enabled("m2Search"));
        for (const auto &tab : main.pbMenu->ToolbarTabs)
            QCOMPARE(tab.Enabled, tab.Kind == 0 || tab.Kind == 2);

        // Kind 1 shares m2Restrukture with kind 2 but not m2Bold, so the two kinds cannot be
        // treated as one.
        main.EnableCommandsForKind(1);
        QVERIFY(enabled("m2Restrukture"));
        QVERIFY(!enabled("m2Bold"));

        main.EnableCommandsForKind(4);
        QVERIFY(enabled("m6SQLRun"));
        QVERIFY(!enabled("m2Restrukture"));
        QVERIFY(enabled("m6DBNewWindow"));

        // Closing the last child leaves only what kind 0 allows.
        rich->subWindow()->close();
        // The child leaves the list only after events are processed, hence the polling.
        QTRY_VERIFY(main.childWindows().isEmpty());
        // m6SQLRun is still enabled from the kind 4 set above. It turns off only if the frame
        // itself reacts to its last child going away.
        QTRY_VERIFY(!enabled("m6SQLRun"));
        QVERIFY(!enabled("m2Bold"));
        QVERIFY(enabled("m6DBNewWindow"));
        for (const auto &tab : main.pbMenu->ToolbarTabs)
            QCOMPARE(tab.Enabled, tab.Kind == 0);
    }

    // The frame is never shown, and QMdiArea reports no active subwindow while its window is not
    // the active one. activeChild() must still name the chosen child. The other child was added
    // last, so returning the newest one would fail.
    void activeChildWhileFrameInactive()
    {
        TQuibMain main;
        auto *a = new KindWindow(4, QStringLiteral("db"));
        auto *b = new KindWindow(7, QStringLiteral("zip"));
        main.addChild(a);
        main.addChild(b);
        main.mdi()->setActiveSubWindow(a->subWindow());
        QCOMPARE(main.activeChild(), a);
    }

    // The row names tell the stored states: 2 is maximised, 1 minimised, 0 normal. A null
    // rectangle means that the size is not checked. A window saved while minimised must come back
    // at its normal size, not minimised.
    void placement_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QRect>("bounds");
        QTest::newRow("maximised") << 2 << true << QRect();
        QTest::newRow("saved while minimised") << 1 << false << QRect(40, 50, 500, 400);
        QTest::newRow("normal") << 0 << false << QRect(60, 70, 640, 480);
    }

    void placement()
    {
        QFETCH(int, state);
        QFETCH(bool, maximized);
        QFETCH(QRect, bounds);
        {
            Registry reg;
            QVERIFY(reg.openKey(QStringLiteral("Software\\Quib"), true));
            reg.writeInteger(QStringLiteral("WindowState"), state);
            // The maximised row has no bounds of its own, so 10, 10, 300 and 300 are stored for
            // it, and the state alone has to decide.
            reg.writeInteger(QStringLiteral("Left"), bounds.isNull() ? 10 : bounds.left());
            reg.writeInteger(QStringLiteral("Top"), bounds.isNull() ? 10 : bounds.top());
            reg.writeInteger(QStringLiteral("Width"), bounds.isNull() ? 300 : bounds.width());
            reg.writeInteger(QStringLiteral("Height"), bounds.isNull() ? 300 : bounds.height());
        }
        TQuibMain main;
        QCOMPARE(bool(main.windowState() & Qt::WindowMaximized), maximized);
        if (!maximized)
            QCOMPARE(main.size(), bounds.size());
    }

    void placementIsWrittenAsIntegersOnClose()
    {
        TQuibMain main;
        TOptions options(&main);
        main.resize(640, 480);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.doQuit();
        Registry reg;
        QVERIFY(reg.openKey(QStringLiteral("Software\\Quib"), false));
        // The fallback is -1 because 0 is the expected state here: a fallback of 0 would let a
        // missing value pass as a normal window.
        QCOMPARE(reg.readInteger(QStringLiteral("WindowState")).value_or(-1), 0);
        QCOMPARE(reg.readInteger(QStringLiteral("Width")).value_or(-1), 640);
        QCOMPARE(reg.readInteger(QStringLiteral("Height")).value_or(-1), 480);
    }

    void placementKeepsTheWindowOverStarts()
    {
        // The window's frame (the test platform draws one too) must not be
        // added to the size at every start.
        QRect first;
        // One start sets the size and two more check it. An error that adds the frame once per
        // start would show at the second and grow at the third.
        for (int start = 0; start < 3; ++start) {
            TQuibMain main;
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            if (start == 0) {
                main.setGeometry(QRect(120, 110, 650, 450));
                // The window system may apply a new geometry late, so the frame rectangle is taken
                // only after the size has arrived. It is the real one, not computed from the
                // requested position.
                QTRY_COMPARE(main.geometry().size(), QSize(650, 450));
                first = main.frameGeometry();
            } else {
                QCOMPARE(main.frameGeometry(), first);
            }
            main.doQuit();
            // Width and Height are those of the inner area, while Left and Top are the corner of
            // the outer frame. Storing the outer size or the inner corner would make the window
            // grow or drift.
            QCOMPARE(storedInteger(QStringLiteral("Width")), 650);
            QCOMPARE(storedInteger(QStringLiteral("Height")), 450);
            QCOMPARE(storedInteger(QStringLiteral("Left")), first.left());
            QCOMPARE(storedInteger(QStringLiteral("Top")), first.top());
        }
    }

    void firstStartShowsTheWholeMenuAndToolbar()
    {
        TQuibMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const QRect available = main.screen()->availableGeometry();
        // The outer frame is compared, so the title bar and borders must be on the screen as well.
        QVERIFY(available.contains(main.frameGeometry()));
        QVERIFY(main.width() >= 701);
        QCOMPARE(main.height(), 596);
        // On a screen wide enough, nothing hides behind the menu bar's "»"
        // and the toolbar's last button shows.
        const int needed = main.pbMenu->contentWidth();
        QVERIFY(main.pbMenu->width() >= needed);
        // The menu bar makes its overflow button itself, so it can only be found by its type.
        // Having none counts as nothing hidden.
        auto *more = main.menuBar()->findChild<QToolButton *>();
        QVERIFY(!more || !more->isVisible());
    }

    // The first size has to fit three times with a cascade step inside a 1000 by 720 frame. The
    // second exceeds the frame in both directions, so it must be cut down to the document area.
    void childrenOpenAtTheirSizeCascadedInside_data()
    {
        QTest::addColumn<QSize>("designed");
        QTest::addColumn<bool>("fits");
        QTest::newRow("archive window") << QSize(696, 480) << true;
        QTest::newRow("larger than the area") << QSize(2000, 1500) << false;
    }

    void childrenOpenAtTheirSizeCascadedInside()
    {
        QFETCH(QSize, designed);
        QFETCH(bool, fits);
        TQuibMain main;
        main.setGeometry(40, 40, 1000, 720);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // Taken after the frame is exposed, when the area has its final size. Subwindow geometry
        // is relative to this viewport, so the two rectangles compare directly.
        const QRect area = main.mdi()->viewport()->rect();
        QList<QRect> placed;
        for (int i = 0; i < 3; ++i) {
            auto *child = new StatusWindow(QString(), designed);
            QMdiSubWindow *sub = main.addChild(child);
            QCOMPARE(main.activeChild(), child);
            QVERIFY2(area.contains(sub->geometry()),
                     qPrintable(QStringLiteral("window %1").arg(i)));
            // A child that fits keeps its own inner size, with the subwindow's border added around
            // it. For one that does not, the subwindow including its border fills the area.
            if (fits)
                QCOMPARE(child->size(), designed);
            else
                QCOMPARE(sub->size(), area.size());
            placed.append(sub->geometry());
        }
        // Each one a step further in, where there is room for it.
        if (fits) {
            QVERIFY(placed[1].topLeft().x() > placed[0].topLeft().x());
            QVERIFY(placed[2].topLeft().y() > placed[1].topLeft().y());
        }
        // No scroll bars: nothing stands outside the document area.
        QVERIFY(!main.mdi()->horizontalScrollBar()->isVisible());
        QVERIFY(!main.mdi()->verticalScrollBar()->isVisible());
    }

    void childAddedBeforeTheFrameShowsIsPlacedWhenItShows()
    {
        TQuibMain main;
        main.resize(1000, 720);
        // At this moment the document area has not been laid out for display, so a position worked
        // out now could be wrong. The final placing has to wait for the show, without losing the
        // designed size.
        auto *child = new StatusWindow(QString(), QSize(644, 421));
        QMdiSubWindow *sub = main.addChild(child);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(child->size(), QSize(644, 421));
        QVERIFY(main.mdi()->viewport()->rect().contains(sub->geometry()));
    }

    void statusFollowsTheActiveChild()
    {
        TQuibMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto *a = new StatusWindow(QStringLiteral("  1. sor    1. oszlop"));
        auto *b = new StatusWindow(QStringLiteral("  7. sor    3. oszlop"));
        auto *plain = new StatusWindow(QString());
        main.addChild(a);
        QCOMPARE(main.Status->panelText(0), QStringLiteral("  1. sor    1. oszlop"));
        main.addChild(b);
        QCOMPARE(main.Status->panelText(0), QStringLiteral("  7. sor    3. oszlop"));
        // Text given through setChildStatus belongs to the active window, here b, so it must be
        // gone after the switch to a. Text given through setStatusText below survives such a
        // switch.
        main.setChildStatus(1, QStringLiteral("Bekezdés"));
        main.mdi()->setActiveSubWindow(a->subWindow());
        QCOMPARE(main.Status->panelText(0), QStringLiteral("  1. sor    1. oszlop"));
        QCOMPARE(main.statusText(), QString());

        // A window with no texts of its own clears the other's; a tool's
        // outcome text is not the window's and stays.
        main.setStatusText(QStringLiteral("Kész."));
        // This window writes nothing in showStatus, so the first panel becomes empty only if the
        // frame clears it.
        main.addChild(plain);
        QCOMPARE(main.Status->panelText(0), QString());
        QCOMPARE(main.statusText(), QStringLiteral("Kész."));

        main.mdi()->setActiveSubWindow(b->subWindow());
        QCOMPARE(main.Status->panelText(0), QStringLiteral("  7. sor    3. oszlop"));
        plain->subWindow()->close();
        a->subWindow()->close();
        b->subWindow()->close();
        QTRY_VERIFY(main.childWindows().isEmpty());
        // With no child left there is no showStatus call to replace b's text, so the frame has to
        // clear it on its own.
        QTRY_COMPARE(main.Status->panelText(0), QString());
    }

    // A QMdiSubWindow has a close action with the platform's close shortcut, which can be Ctrl+W
    // too. The key must trigger m4ChooseWindow exactly once and leave the child open.
    void ctrlWChoosesAWindowFromInsideAChild()
    {
        TQuibMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto *child = new StatusWindow(QString());
        main.addChild(child);
        main.activateWindow();
        // Shortcuts and keyboard focus work only in the active window, so the key press must wait
        // for this.
        QVERIFY(QTest::qWaitForWindowActive(&main));
        child->edit->setFocus();
        QTRY_VERIFY(child->edit->hasFocus());
        QAction *choose = main.menuAction(QStringLiteral("m4ChooseWindow"));
        QCOMPARE(choose->shortcut(), QKeySequence(QStringLiteral("Ctrl+W")));
        QSignalSpy chosen(choose, &QAction::triggered);
        QTest::keyClick(child->edit, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(chosen.size(), 1);
        QVERIFY(child->subWindow()->isVisible());
    }

    void hideOnCloseMinimisesWhileExitCloses()
    {
        TQuibMain main;
        TOptions options(&main);
        options.cbHide->setChecked(true);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // close() returns false when the close event is ignored, which is how the option turns
        // closing into minimising.
        QVERIFY(!main.close());
        QVERIFY(main.isVisible());
        QVERIFY(main.windowState() & Qt::WindowMinimized);
        QAction *quit = main.menuAction(QStringLiteral("m1Quit"));
        QCOMPARE(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        // The exit command must get past the same option, otherwise the program could not be ended
        // while it is set.
        quit->trigger();
        QVERIFY(!main.isVisible());
    }

    void closeStopsWhenAChildRefuses()
    {
        // Refusing in saveForFrameClose has to cancel the whole exit, not just keep this one
        // window.
        class Stubborn : public MdiChild
        {
        public:
            bool isEditorWindow() const override { return true; }
            bool saveForFrameClose() override { return false; }
        };
        TQuibMain main;
        TOptions options(&main);
        main.addChild(new Stubborn);
        auto *other = new KindWindow(4, QStringLiteral("db"));
        main.addChild(other);
        main.show();
        main.doQuit();
        QVERIFY(main.isVisible());
        // The flag must be back to false after a cancelled exit, or the frame would go on as if it
        // were still ending. The other child did not refuse, yet it must stay open as well.
        QVERIFY(!main.ShuttingDown);
        QCOMPARE(main.childWindows().size(), 2);
    }

    void windowCommandsCloseFromASnapshot()
    {
        TQuibMain main;
        // Several windows are needed because each one that closes shortens the list of children.
        // Walking the live list could skip some of them.
        for (int i = 0; i < 4; ++i)
            main.addChild(new KindWindow(0, QStringLiteral("w%1").arg(i)));
        main.menuAction(QStringLiteral("m4CloseAllWithoutSave"))->trigger();
        QTRY_VERIFY(main.childWindows().isEmpty());
        // The flag covers this one command. If it stayed set, later closings would also count as
        // being without saving.
        QVERIFY(!main.ClosingWithoutSave);
    }

    void commandLineFilesOpenOnceAfterShowing()
    {
        // A leading slash is not enough to tell a switch from a file: /hide is left out of the
        // opened files, while /tmp/b.sql is opened as a path.
        TQuibMain main(
            {QStringLiteral("/hide"), QStringLiteral("a.txt"), QStringLiteral("/tmp/b.sql")});
        QStringList opened;
        // The callback can still be set after construction because the files are opened only once
        // the window has been shown.
        main.Documents->addToQuickList = [&opened](const QString &f) { opened.append(f); };
        main.show();
        QTRY_VERIFY(main.ParamsHandled);
        QCOMPARE(opened, QStringList({QDir::current().absoluteFilePath(QStringLiteral("a.txt")),
                                      QStringLiteral("/tmp/b.sql")}));
        // A second show must not open the files again. The short wait gives a deferred opening
        // time to happen, since there is no event to wait for.
        main.hide();
        main.show();
        QTest::qWait(20);
        QCOMPARE(opened.size(), 2);

        // With /zip in front, the name after it does not go to the document dispatcher.
        TQuibMain zip({QStringLiteral("/zip"), QStringLiteral("a.txt")});
        QStringList none;
        zip.Documents->addToQuickList = [&none](const QString &f) { none.append(f); };
        zip.show();
        QTest::qWait(20);
        QVERIFY(none.isEmpty());
    }

    void instanceMessageQueuesFiles_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QStringList>("opened");
        // Five arguments give four files, as /hide is dropped. Spaces, percent signs and accented
        // letters must arrive unchanged, and relative names are resolved against the sender's
        // folder, so a.txt becomes /tmp/a.txt.
        QTest::newRow("names, any character")
            << instanceMessage({"a.txt", "b c.sql", "száz%.txt", "x%y%", "/hide"}, "/tmp")
            << QStringList({"/tmp/a.txt", "/tmp/b c.sql", "/tmp/száz%.txt", "/tmp/x%y%"});
        QTest::newRow("no names") << instanceMessage({}, "/tmp") << QStringList();
        // Readable text that is not a serialised list is rejected whole, even though it contains a
        // path.
        QTest::newRow("not a list of names") << QByteArray("FILEOPEN:/tmp/a.txt%") << QStringList();
        QByteArray claimsMany;
        QDataStream out(&claimsMany, QIODevice::WriteOnly);
        // A serialised string list starts with a 32-bit count. This one claims 2147483647 names
        // and holds one, so the count must not be believed before the bytes are there.
        out << quint32(0x7fffffff) << QStringLiteral("/tmp/a.txt");
        QTest::newRow("count beyond its bytes") << claimsMany << QStringList();
        QByteArray trailing = instanceMessage({"a.txt"}, "/tmp");
        // A single extra byte makes the message invalid, and then a.txt is not opened either.
        trailing += 'x';
        QTest::newRow("bytes after the list") << trailing << QStringList();
    }

    void instanceMessageQueuesFiles()
    {
        QFETCH(QByteArray, message);
        QFETCH(QStringList, opened);
        TQuibMain main;
        main.showMinimized();
        QStringList files;
        main.Documents->addToQuickList = [&files](const QString &f) { files.append(f); };
        main.handleInstanceMessage(message);
        // Compared without waiting: when no question is open, the files are opened before
        // handleInstanceMessage returns.
        QCOMPARE(files, opened);
        // Whatever it held, the running instance comes to the front.
        QVERIFY(!main.isMinimized());
    }

    void instanceMessageWaitsForAnOpenQuestion()
    {
        MainWithQuestion asking;
        auto &[main, log, files, question] = asking;
        QTRY_VERIFY(QApplication::activeModalWidget() == &question);
        main.handleInstanceMessage(instanceMessage({"a.txt"}, "/tmp"));
        main.handleInstanceMessage(instanceMessage({"b.txt"}, "/tmp"));
        // Long enough for a repeated attempt to open the files too early, should there be one,
        // before checking that nothing was opened.
        QTest::qWait(250);
        QVERIFY(files.isEmpty());
        question.reject();
        // Both batches, in the order they came, once the question is answered.
        QTRY_COMPARE(files, (QStringList{"/tmp/a.txt", "/tmp/b.txt"}));
    }

    void secondStartsWhileQuestionIsOpen()
    {
        // A file manager opening 300 files starts 300 copies at once while
        // the running instance asks something: each copy hands over its file
        // and ends, and every file opens once the question is answered.
        MainWithQuestion asking;
        auto &[main, log, files, question] = asking;
        QTRY_VERIFY(QApplication::activeModalWidget() == &question);
        // Started before any of the threads, so each copy finds an instance already running and
        // takes the secondary role.
        SingleInstance primary;
        QCOMPARE(primary.start(instanceMessage({}, QString())), SingleInstance::Role::Primary);
        QSignalSpy received(&primary, &SingleInstance::messageReceived);
        connect(&primary, &SingleInstance::messageReceived, &main,
                &TQuibMain::handleInstanceMessage);

        constexpr int starts = 300;
        QStringList expected;
        std::vector<std::unique_ptr<QThread>> copies;
        QAtomicInt secondary = 0;
        for (int i = 0; i < starts; ++i) {
            // Padding to three digits makes text order equal to number order: file009 sorts before
            // file010. The sorted result can then be compared with expected as built.
            const QString name = QStringLiteral("file%1.txt").arg(i, 3, 10, QLatin1Char('0'));
            expected << QStringLiteral("/tmp/") + name;
            // Each thread builds its own SingleInstance, so the object lives in the thread that
            // uses it. The name is captured by value because the loop variable is gone when the
            // thread runs; the counter is shared and therefore atomic.
            copies.emplace_back(QThread::create([name, &secondary] {
                SingleInstance copy;
                if (copy.start(instanceMessage({name}, QStringLiteral("/tmp"))) ==
                    SingleInstance::Role::Secondary)
                    secondary.fetchAndAddRelaxed(1);
            }));
        }
        // The threads are started only after all have been created, so that as many as possible
        // overlap.
        for (const auto &copy : copies)
            copy->start();
        // Polling keeps this thread's event loop running, which a plain QThread::wait() would
        // block.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(copies.begin(), copies.end(),
                                             [](const auto &copy) { return copy->isFinished(); }),
                                 30000);
        QCOMPARE(secondary.loadRelaxed(), starts);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), starts, 10000);
        QVERIFY(files.isEmpty());

        question.reject();
        QTRY_COMPARE_WITH_TIMEOUT(files.size(), starts, 10000);
        // The threads arrive in no fixed order, so only the set of files can be checked.
        files.sort();
        QCOMPARE(files, expected);
        // An empty status text shows that none of the 300 small messages was refused for lack of
        // room.
        QCOMPARE(main.statusText(), QString());
    }

    void secondStartRefusedWhenTooMuchWaits()
    {
        MainWithQuestion asking;
        auto &[main, log, files, question] = asking;
        QTRY_VERIFY(QApplication::activeModalWidget() == &question);
        // Messages of about 100 KB: as many wait as fit in the queue's size.
        QStringList many;
        for (int i = 0; i < 1000; ++i)
            many << QStringLiteral("many%1.txt").arg(i, 4, 10, QLatin1Char('0'));
        const QByteArray big = instanceMessage(many, QStringLiteral("/tmp/long folder name"));
        QVERIFY(big.size() > 64 * 1024);
        // Whole division gives the number of messages that fit, and what is left over is smaller
        // than one more of them.
        const qint64 fit = TQuibMain::MaxWaitingOpenBytes / big.size();
        for (qint64 i = 0; i < fit; ++i)
            main.handleInstanceMessage(big);
        QCOMPARE(main.statusText(), QString());
        // One more of the same size does not fit: it is refused, and the user
        // learns which files did not open, as many as the status line can show.
        QStringList refused{QStringLiteral("a.txt"), QStringLiteral("b c.sql")};
        // The filler names have 15 characters against 12 in the waiting messages. With as many
        // names and the same folder, this message comes out larger despite its two short names, so
        // it cannot fit in the room left.
        while (refused.size() < many.size())
            refused << QStringLiteral("c%1.txt").arg(refused.size(), 10, 10, QLatin1Char('0'));
        main.handleInstanceMessage(
            instanceMessage(refused, QStringLiteral("/tmp/long folder name")));
        QStringList shown;
        for (const QString &name : std::as_const(refused))
            shown << QStringLiteral("/tmp/long folder name/") + name;
        // The limit of 200 characters applies to the joined names, not to the sentence before
        // them. The first five paths with their separators take 177, so the sixth is cut after its
        // 22-character folder and the letter c.
        const QString told = QStringLiteral("Túl sok megnyitási kérés várakozik, nem nyílt meg: ") +
                             shown.join(QStringLiteral(", ")).left(200) + QStringLiteral("...");
        QCOMPARE(main.statusText(), told);
        // The same shortened text is also logged, as a single line and not one per file.
        QCOMPARE(log->lvDebug->topLevelItemCount(), 1);
        QCOMPARE(log->lvDebug->topLevelItem(0)->text(0), told);
        QVERIFY(files.isEmpty());

        question.reject();
        // All accepted messages open in full. The refused one is dropped whole, so not even its
        // first file is among them.
        QTRY_COMPARE(files.size(), fit * many.size());
        QVERIFY(!files.contains(shown.first()));
    }

    void firstStartWritesEverySetting()
    {
        const QString binary = QStringLiteral(QUIB_BINARY_DIR "/quib");
        if (!QFileInfo::exists(binary))
            QSKIP("the program is not built");
        QProcess quib;
        // The started program inherits this process's environment, with only the platform plugin
        // replaced so that it needs no display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        quib.setProcessEnvironment(env);
        quib.start(binary, {});
        QVERIFY(quib.waitForStarted());
        const QString file = Registry::fileName(Registry::CurrentUser);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(file), 20000);
        // The file can exist before everything is in it, so one value is polled as well. The
        // comparisons after this do not retry.
        QTRY_VERIFY_WITH_TIMEOUT(!storedText("Software\\Quib\\RODUruvi", "CloseAfterZIP").isEmpty(),
                                 20000);
        // Going through the table itself means that a setting added there is checked without
        // changing this case.
        for (const SettingDef &def : settingsTable())
            QCOMPARE(
                storedText(QStringLiteral("Software\\Quib\\") + def.sectionName(), def.valueName()),
                def.defaultValue());
        // SIGTERM closes the program as its exit command does.
        quib.terminate();
        // QVERIFY leaves the function on failure, so the result is kept and a hanging program is
        // killed before it is checked.
        const bool finished = quib.waitForFinished(10000);
        if (!finished)
            quib.kill();
        QVERIFY(finished);
        // A process ended by the signal's default action would be reported as CrashExit, so this
        // shows that the program handled it and left normally.
        QCOMPARE(quib.exitStatus(), QProcess::NormalExit);
        QCOMPARE(quib.exitCode(), 0);
    }

    void menuHintsKeepTheirShortcutInEveryLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("save");
        QTest::newRow("built in") << "MAGYAR"
                                  << "Dokumentum megnyitása (Ctrl+O)"
                                  << "Az aktív dokumentum mentése (Ctrl+S)";
        // The language file written below translates m1Open but not m1Save. The save hint
        // therefore falls back to the built-in text and still gets its shortcut.
        QTest::newRow("translated") << "ENGLISH"
                                    << "Opens a document (Ctrl+O)"
                                    << "Az aktív dokumentum mentése (Ctrl+S)";
    }

    void menuHintsKeepTheirShortcutInEveryLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, open);
        QFETCH(QString, save);
        QTemporaryDir languages;
        QuibTest::writeFile(languages.filePath(QStringLiteral("ENGLISH.olLang")),
                            "QuibMain.m1Open.Hint=Opens a document\r\n"
                            "QuibMain.m1Options.Hint=Settings\r\n");
        // The language must be chosen before the window is built, because the hints are checked
        // right after construction.
        QVERIFY(SelectLanguage(language, languages.path()));
        {
            // The inner scope destroys the window before the translations are cleared.
            TQuibMain main;
            const QAction *openAction = main.menuAction(QStringLiteral("m1Open"));
            QCOMPARE(openAction->statusTip(), open);
            QCOMPARE(openAction->toolTip(), open);
            QCOMPARE(main.menuAction(QStringLiteral("m1Save"))->statusTip(), save);
            // Without a shortcut the hint stays as it is.
            const QAction *options = main.menuAction(QStringLiteral("m1Options"));
            QVERIFY(options->shortcut().isEmpty());
            QVERIFY(!options->statusTip().endsWith(u')'));
        }
        // The chosen language belongs to the whole process and not to a window, so it is put back
        // for the cases that follow.
        ClearTranslations(true);
        QVERIFY(SelectLanguage(QStringLiteral("MAGYAR"), languages.path()));
    }

    void servicePanelPlacement_data()
    {
        QTest::addColumn<QVariant>("servOpen"); // int, a string, or nothing
        QTest::addColumn<QVariant>("servList");
        QTest::addColumn<int>("opened");
        QTest::addColumn<int>("column");
        // The two widths are accepted or rejected as a pair. If one is missing or stored as text,
        // both become 150, even when the other is valid.
        QTest::newRow("stored") << QVariant(200) << QVariant(90) << 200 << 90;
        QTest::newRow("column missing") << QVariant(200) << QVariant() << 150 << 150;
        QTest::newRow("not an integer")
            << QVariant(QStringLiteral("200")) << QVariant(90) << 150 << 150;
    }

    void servicePanelPlacement()
    {
        QFETCH(QVariant, servOpen);
        QFETCH(QVariant, servList);
        QFETCH(int, opened);
        QFETCH(int, column);
        {
            Registry reg;
            QVERIFY(reg.openKey(QStringLiteral("Software\\Quib"), true));
            // An empty QVariant writes nothing, which makes the missing value. Anything else that
            // is not an int is stored as text, even "200".
            const auto put = [&reg](const QString &name, const QVariant &value) {
                if (value.typeId() == QMetaType::Int)
                    reg.writeInteger(name, value.toInt());
                else if (value.isValid())
                    reg.writeString(name, value.toString());
            };
            put(QStringLiteral("ServOpen"), servOpen);
            put(QStringLiteral("ServList"), servList);
        }
        TQuibMain main;
        QCOMPARE(main.pnlServ->sizeWhenOpened(), opened);
        QCOMPARE(main.ServListWidth, column);
        // The panel starts closed whatever its opened width.
        QVERIFY(!main.pnlServ->opened());

        // Both numbers differ from every row and from the default of 150, so what is read back
        // after the exit can only come from here.
        main.pnlServ->setSizeWhenOpened(170);
        main.ServListWidth = 120;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.doQuit();
        Registry reg;
        QVERIFY(reg.openKey(QStringLiteral("Software\\Quib"), false));
        QCOMPARE(reg.readInteger(QStringLiteral("ServOpen")).value_or(-1), 170);
        QCOMPARE(reg.readInteger(QStringLiteral("ServList")).value_or(-1), 120);
    }

    void splitterWidensOnlyTheOpenPanel()
    {
        TQuibMain main;
        main.resize(900, 600);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        SplitterBar *bar = main.splServ;
        TPanelOC *panel = main.pnlServ;
        QVERIFY(bar->isVisible());
        // Presses at the middle of the bar, moves by dx and releases there. A negative dx goes
        // left, which widens the panel because it stands to the right of the bar.
        const auto drag = [bar](int dx) {
            const QPoint from = bar->rect().center();
            QTest::mousePress(bar, Qt::LeftButton, {}, from);
            QTest::mouseMove(bar, from + QPoint(dx, 0));
            QTest::mouseRelease(bar, Qt::LeftButton, {}, from + QPoint(dx, 0));
        };

        // Closed: the bar does not offer to move and a drag changes nothing.
        QVERIFY(!panel->opened());
        QCOMPARE(bar->cursor().shape(), Qt::ArrowCursor);
        // The opened width depends on what earlier runs stored; only changes count.
        const int opened = panel->sizeWhenOpened();
        // The same drag is used for the closed and the open panel, so only the panel's state can
        // explain the different results.
        drag(-60);
        QTRY_COMPARE(panel->width(), panel->sizeWhenClosed());
        QCOMPARE(panel->sizeWhenOpened(), opened);

        // Open: dragging to the left widens it, and that width is kept.
        panel->Open();
        QTRY_COMPARE(panel->width(), opened);
        QCOMPARE(bar->cursor().shape(), Qt::SplitHCursor);
        drag(-60);
        // Moving 60 to the left adds 60 to the width: from 150 it would become 210.
        QTRY_COMPARE(panel->width(), opened + 60);
        QCOMPARE(panel->sizeWhenOpened(), opened + 60);
        // Closing and opening again shows that the dragged width was kept as the opened width and
        // was not just the current layout.
        panel->Close();
        panel->Open();
        QTRY_COMPARE(panel->width(), opened + 60);

        // The bar goes with the panel.
        panel->hide();
        // isHidden() tells that the bar itself was hidden, not merely that something above it is
        // out of sight.
        QVERIFY(bar->isHidden());
        panel->show();
        QVERIFY(bar->isVisible());
    }

    void everyShownTextUsesTheRealLetters()
    {
        MessageAnswers answers;
        answers.press(QStringLiteral("OK")); // no tag list in the fresh data folder
        TQuibMain main;
        // These windows are never shown. Building them is enough for topLevelWidgets() to list
        // them, since it includes hidden windows.
        TOptions options(&main);
        TWindowList windowList(&main);
        TdlgKeyboardLock lock(&main);
        new TServerDebugLog(&main);
        QStringList texts;
        for (const QWidget *window : QApplication::topLevelWidgets())
            texts += QuibTest::shownTexts(window);
        // Guards against passing for the wrong reason: if hardly any texts were collected, there
        // would be no wrong letters to find.
        QVERIFY(texts.size() > 500);
        const QStringList old = QuibTest::withOldLetters(texts);
        QVERIFY2(old.isEmpty(), qPrintable(old.join(u'\n')));
    }

    void concurrentStartsEndAsOneInstance()
    {
        const QString binary = QStringLiteral(QUIB_BINARY_DIR "/quib");
        if (!QFileInfo::exists(binary))
            QSKIP("the program is not built");
        // The test itself takes the primary role, so each started copy hands over its file and
        // ends without opening a window that would have to be closed.
        SingleInstance primary;
        QCOMPARE(primary.start(instanceMessage({}, QString())), SingleInstance::Role::Primary);
        QSignalSpy received(&primary, &SingleInstance::messageReceived);

        // A file manager opening five files starts five copies at once.
        QList<QProcess *> copies;
        for (int i = 0; i < 5; ++i) {
            auto *p = new QProcess(this);
            // The names are given without a folder, so each copy has to send its working directory
            // along for the receiver to get full paths.
            p->setWorkingDirectory(QuibTest::sandbox());
            // Space and percent sign are part of the name. The arguments are passed as a list, so
            // no shell splits them.
            p->start(binary, {QStringLiteral("file%1 50%.txt").arg(i)});
            copies.append(p);
        }
        for (QProcess *p : copies) {
            QVERIFY(p->waitForFinished(20000));
            QCOMPARE(p->exitCode(), 0);
        }
        // waitForFinished runs no event loop, so the signals may arrive only now, after the copies
        // have ended.
        QTRY_COMPARE(received.size(), 5);
        QStringList files;
        // A message that cannot be decoded adds a "?", so it shows up as a wrong name in the
        // comparison instead of going unnoticed.
        for (const auto &args : received)
            files += instanceMessageNames(args.at(0).toByteArray()).value_or(QStringList{"?"});
        files.sort();
        QCOMPARE(files.size(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(files[i], QStringLiteral("%1/file%2 50%.txt").arg(QuibTest::sandbox()).arg(i));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc output
// has to be included after it.
QUIB_TEST_MAIN(TestQuibMain)
#include "tst_quibmain.moc"
