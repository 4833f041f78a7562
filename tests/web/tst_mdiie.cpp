/*
 * Drives the browser window TmdiIE through Qt Test with a real web engine and a test server. A
 * test builds a Frame, gets a window from NewBrowserWindow, a menu command or a pending file, then
 * loads pages and compares widgets, titles and window counts. Page loads and scripts run
 * asynchronously, so checks spin the event loop with loaded() or the QTRY macros before they
 * compare. QuestionWatch and MessageAnswers play the user at timed questions and message boxes and
 * must exist before the action that raises one. Server and temporary folder are shared by the
 * whole run, while the main window and its options are built anew.
 */
#include "editor/editorcommands.h"
#include "editor/mdieditor.h"
#include "failingdevice.h"
#include "frame/documentdispatcher.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "platform/appdirs.h"
#include "quibtest.h"
#include "shared/paneloc.h"
#include "shared/statuspanels.h"
#include "shared/timequestiondlg.h"
#include "web/browsercommands.h"
#include "web/browserdownloads.h"
#include "web/mdiie.h"
#include "webtestserver.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// Watches for timed questions while a page's call waits on one: records
// each question's texts as its count-down runs and answers it with the
// queued button ("Yes", "No"), or lets it count down when nothing is queued.
class QuestionWatch : public QObject
{
public:
    // One record per question; poll() appends it when the question first shows up and keeps
    // updating it until the question is gone.
    struct Seen
    {
        QString caption;
        QString text;
        // A text is added when it differs from the last one recorded, so a count-down from 2
        // leaves "&Nem (2)" and "&Nem (1)" however many polls saw them.
        QStringList noCaptions; // the No button's texts, in the order seen
        // Time from the first to the latest poll that saw the question, so it comes out slightly
        // shorter than the question's real life.
        int elapsedMs = 0;
    };

    explicit QuestionWatch(QStringList answers = {}) : m_answers(std::move(answers))
    {
        // A timer is needed because the question is answered while the code that opened it is
        // still waiting; the timer keeps firing as long as events are processed during that wait.
        connect(&m_timer, &QTimer::timeout, this, &QuestionWatch::poll);
        m_timer.start(20);
    }

    // Returns a reference to the live list, so a later poll can change what the caller looks at;
    // the tests read the details after the question has ended.
    const QList<Seen> &seen() const { return m_seen; }

private:
    void poll()
    {
        // The current depth serves as the index, which picks the innermost question when several
        // are open.
        TTimeQuestionDlg *question = OpenQuestion(QuestionDepth());
        if (!question) {
            // Forgetting the question here makes the next one start a fresh record, even if the
            // same dialog object were shown again.
            m_current = nullptr;
            return;
        }
        if (question != m_current) {
            m_current = question;
            // The clock restarts for a new question, so elapsedMs does not run on from the
            // previous one.
            m_clock.start();
            m_seen.append({question->windowTitle(), question->Label1->text(), {}, 0});
        }
        // Valid until the next append to m_seen, so nothing may use it after the click below,
        // which can let other code run.
        Seen &seen = m_seen.last();
        seen.elapsedMs = int(m_clock.elapsed());
        // On the first poll the list is empty and value(-1) yields an empty string instead of
        // failing, so the first caption is recorded as well.
        if (seen.noCaptions.value(seen.noCaptions.size() - 1) != question->ButtonNo->text())
            seen.noCaptions.append(question->ButtonNo->text());
        // A dialog that exists but is not shown yet uses up no answer; the next poll tries again.
        if (!m_answers.isEmpty() && question->isVisible()) {
            // The answer leaves the queue before the click, so one that is triggered from inside
            // the click cannot use it twice. A text other than "Yes" presses No.
            const QString answer = m_answers.takeFirst();
            (answer == QLatin1String("Yes") ? question->ButtonYes : question->ButtonNo)->click();
        }
    }

    QTimer m_timer;
    QStringList m_answers;
    QList<Seen> m_seen;
    // A QPointer turns null when the dialog is destroyed, so a new dialog that happens to get the
    // same address still counts as a new question.
    QPointer<TTimeQuestionDlg> m_current;
    QElapsedTimer m_clock;
};

// Picks the open browser windows out of the main window's children, in the order childWindows()
// gives. Editors are dropped by the cast, and a window that has begun to close no longer counts
// even if its object still exists.
QList<TmdiIE *> browsers(TQuibMain &main)
{
    QList<TmdiIE *> list;
    for (MdiChild *child : main.childWindows()) {
        if (auto *browser = qobject_cast<TmdiIE *>(child); browser && !browser->isClosing())
            list.append(browser);
    }
    return list;
}

// Waits until the window's view has loaded address and shows its title.
bool loaded(TmdiIE *window, const QUrl &address, const QString &title)
{
    // title is the page's bare title; the window puts "Quib - " before it, so "Egy" is awaited as
    // "Quib - Egy".
    const QString caption = QStringLiteral("Quib - ") + title;
    QElapsedTimer clock;
    clock.start();
    // The limit is 20 seconds. It polls instead of waiting for a load signal, so it also succeeds
    // when the page was finished before the call.
    while (clock.elapsed() < 20000) {
        // The three conditions belong together: the address can change before the title arrives,
        // and the caption shows a percentage while progress is reported.
        if (window->view()->url() == address && !window->pb->isVisible() &&
            window->windowTitle() == caption)
            return true;
        // Runs the event loop for 20 ms; without that the view could make no progress and the loop
        // would just run out its time.
        QTest::qWait(20);
    }
    // The last address and title go to the log, since the caller's QVERIFY would report no more
    // than a false result.
    qWarning() << "still" << window->view()->url() << window->windowTitle();
    return false;
}

// Returns before the script has run and drops its result, so a caller has to wait for the effect
// with a QTRY macro or a similar loop.
void runScript(TmdiIE *window, const QString &script)
{
    window->view()->page()->runJavaScript(script);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the one it is named after. A failed QVERIFY or QCOMPARE returns from the
// slot at once, so clean-up has to hang on destructors or scope guards.
class TestMdiIE : public QObject
{
    Q_OBJECT

    struct Frame
    {
        // The member order matters: startBoxes exists before the main window is built and outlives
        // it, and options needs main to be there. Destruction runs the other way round.
        MessageAnswers startBoxes;
        TQuibMain main;
        TOptions options{&main};

        Frame()
        {
            // Registered before the window is shown; the tests later reach these commands through
            // menuAction.
            RegisterBrowserCommands(&main);
            main.resize(1000, 720);
            main.show();
            // The count-down of the timed question starts at 2, which keeps the test that lets it
            // expire short and fixes the captions it expects.
            options.seWaitWindow->setValue(2);
            options.cbSaveMsg->setChecked(false);
        }
    };

    // Lives as long as the test object, so pages set in initTestCase serve all the tests and a
    // path served later stays for those that follow.
    WebTestServer m_server;
    // Shared by the tests and removed at the end of the run; file names in it must not clash where
    // a test checks that a file is absent.
    QTemporaryDir m_dir;

    // Builds a minimal page. Title and body go in unescaped, and the charset is declared because
    // the titles hold accented letters in UTF-8.
    static QByteArray titled(const char *title, const QByteArray &body = {})
    {
        return QByteArray("<html><head><meta charset=\"utf-8\"><title>") + title +
               "</title></head><body>" + body + "</body></html>";
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The engine refuses to start its sandbox as root; these pages are
        // the test's own.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // The settings read the HTML tag list from the data folder.
        AppDirs::seedDataDir();
        // Without a listening port the page tests would each fail slowly on a timeout; a failure
        // in initTestCase stops the run here instead.
        QVERIFY(m_server.isListening());
        m_server.servePage("/1", titled("Egy"));
        m_server.servePage("/2", titled("Kettő"));
        m_server.servePage("/A", titled("Nagy A"));
        m_server.servePage("/popup", titled("Felugró"));
        m_server.servePage("/opener", titled("Nyitó"));
        // The link covers the area from 0,0 to 300,200, so a test can hit it at a fixed point
        // without asking the page where it lies.
        m_server.servePage(
            "/link",
            titled("Link", "<a id='l' href='/popup' target='_blank' style='position:absolute;"
                           "left:0;top:0;width:300px;height:200px;display:block'>új ablak</a>"));
        // The path ends in file.bin but the header names adat.bin, so a test can tell which of the
        // two is proposed for saving. The extra header has to bring its own line end.
        m_server.serve("/file.bin", WebTestServer::response("\x01\x02letöltött\xff",
                                                            "application/octet-stream", "200 OK",
                                                            "Content-Disposition: attachment; "
                                                            "filename=\"adat.bin\"\r\n"));
    }

    void windowOpensLikeTheDesign()
    {
        Frame frame;
        TmdiIE *window = NewBrowserWindow();
        QCOMPARE(browsers(frame.main).size(), 1);
        QCOMPARE(window->windowTitle(), QStringLiteral("Browser"));
        QCOMPARE(window->PageControl1->count(), 3);
        QCOMPARE(window->PageControl1->tabText(0), QStringLiteral("Böngésző"));
        QCOMPARE(window->PageControl1->tabText(1), QStringLiteral("Forrás"));
        QCOMPARE(window->PageControl1->tabText(2), QStringLiteral("URL szerkesztő"));
        QCOMPARE(window->PageControl1->currentIndex(), 0);
        QCOMPARE(window->cbStat->currentText(), QStringLiteral("Nincs"));
        QVERIFY(!window->pb->isVisible());
        // The top panel: closed, the source options hidden until it opens.
        QVERIFY(!window->PanelOC1->opened());
        // 34 pixels closed and 84 open: the 50 between them hold the row of source options.
        QCOMPARE(window->PanelOC1->height(), 34);
        QVERIFY(window->url->isVisible());
        QVERIFY(!window->cbProxy->isVisible());
        QVERIFY(!window->TimeOut->isVisible());
        // The option widgets become visible through the panel, so their visibility is checked on
        // both sides of this call.
        window->PanelOC1->Open();
        QCOMPARE(window->PanelOC1->height(), 84);
        QVERIFY(window->cbProxy->isVisible());
        QVERIFY(window->cbStat->isVisible());
        QCOMPARE(window->TimeOut->text(), QStringLiteral("20000"));
        QVERIFY(!window->edProxy->isEnabled());
        // A real click instead of setChecked, so the path a user takes is what enables the proxy
        // fields.
        window->cbProxy->click();
        QVERIFY(window->edProxy->isEnabled());
        QVERIFY(window->edPort->isEnabled());
        // Its texts are Hungarian with the real letters.
        QVERIFY2(QuibTest::withOldLetters(QuibTest::shownTexts(window)).isEmpty(),
                 qPrintable(QuibTest::withOldLetters(QuibTest::shownTexts(window)).join('\n')));
        // The window sits inside the document area, at its designed size.
        QMdiSubWindow *sub = window->subWindow();
        // The geometry is relative to the MDI viewport, so that rectangle is the one to compare
        // with, not the main window's.
        QVERIFY(frame.main.mdi()->viewport()->rect().contains(sub->geometry()));
        QVERIFY(window->width() >= 700);
        // Browser windows answer the browser's commands.
        QVERIFY(frame.main.menuAction(QStringLiteral("m9GrafStart"))->isEnabled());
        QVERIFY(frame.main.menuAction(QStringLiteral("m9FindText"))->isEnabled());
    }

    // A new address goes to the top of the history; one that is there
    // already (exactly, letter case counts) neither repeats nor moves.
    void historyKeepsNewAddressesOnTop()
    {
        Frame frame;
        TmdiIE *window = NewBrowserWindow();
        // Starts from an empty list, so the exact history comparisons below do not depend on what
        // the box was filled with.
        window->url->clear();
        const auto go = [window](const QString &address) {
            window->url->setEditText(address);
            // Return in the address box is what starts the navigation; setEditText alone changes
            // just the text.
            QTest::keyClick(window->url, Qt::Key_Return);
        };
        const QString one = m_server.url("/1").toString();
        const QString two = m_server.url("/2").toString();
        const QString upper = m_server.url("/A").toString();
        go(one);
        QVERIFY(loaded(window, QUrl(one), QStringLiteral("Egy")));
        QCOMPARE(window->windowTitle(), QStringLiteral("Quib - Egy"));
        go(two);
        QVERIFY(loaded(window, QUrl(two), QStringLiteral("Kettő")));
        QCOMPARE(window->windowTitle(), QStringLiteral("Quib - Kettő"));
        go(one);
        QVERIFY(loaded(window, QUrl(one), QStringLiteral("Egy")));
        // After /1, /2, /1 the list is still /2, /1: the second visit to /1 adds no entry and does
        // not lift the old one.
        QCOMPARE(window->history(), QStringList({two, one}));
        go(upper);
        QVERIFY(loaded(window, QUrl(upper), QStringLiteral("Nagy A")));
        QCOMPARE(window->history(), QStringList({upper, two, one}));
        // The address box shows where the view is.
        QCOMPARE(window->url->currentText(), upper);

        // Back and forward follow the view's own history.
        QVERIFY(window->ButtonBack->isEnabled());
        QVERIFY(!window->ButtonForward->isEnabled());
        // The view went /1, /2, /1, /A, so back leads to /1, although /2 is the entry below /A in
        // the address list. The two histories are separate.
        frame.main.menuAction(QStringLiteral("m9GoBack"))->trigger();
        QVERIFY(loaded(window, QUrl(one), QStringLiteral("Egy")));
        QVERIFY(window->ButtonForward->isEnabled());
        window->ButtonForward->click();
        QVERIFY(loaded(window, QUrl(upper), QStringLiteral("Nagy A")));
        // Going back and forward has left the address list as it was.
        QCOMPARE(window->history(), QStringList({upper, two, one}));
    }

    void progressCaption_data()
    {
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("progressMax");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("barShown");
        // 199 * 100 / 200 is 99.5 and has to show as 99%, so the share is cut and not rounded;
        // 100% is kept for a finished load.
        QTest::newRow("199 of 200") << 199 << 200 << "(99%)" << true;
        QTest::newRow("one third") << 1 << 3 << "(33%)" << true;
        QTest::newRow("all") << 200 << 200 << "(100%)" << true;
        // With no progress the caption still says 0% but the bar is hidden.
        QTest::newRow("nothing yet") << 0 << 200 << "(0%)" << false;
        // A total of 0 gives no percentage and must not be divided by; the caption falls back to
        // the page title while the bar shows.
        QTest::newRow("total unknown") << 5 << 0 << "Quib - Egy" << true;
    }
    void progressCaption()
    {
        QFETCH(int, progress);
        QFETCH(int, progressMax);
        QFETCH(QString, caption);
        QFETCH(bool, barShown);
        Frame frame;
        TmdiIE *window = NewBrowserWindow();
        window->NavigateTo(m_server.url("/1"));
        // The page must be finished first: it supplies the title for the last row, and late
        // progress reports of its own could overwrite the values set next.
        QVERIFY(loaded(window, m_server.url("/1"), QStringLiteral("Egy")));
        window->progressChange(progress, progressMax);
        QCOMPARE(window->windowTitle(), caption);
        QCOMPARE(window->pb->isVisible(), barShown);
        // The static function gets the bare title and must agree with what the window showed,
        // including the "Quib - " it adds itself.
        QCOMPARE(TmdiIE::ProgressCaption(progress, progressMax, QStringLiteral("Egy")), caption);
    }

    // A local file the settings send to the browser opens by its name, "#"
    // and "?" included, and the window shows its address and title.
    void localFileFromTheDispatcher()
    {
        Frame frame;
        frame.options.cbUnknownType->setChecked(true);
        // With .txt listed and cbUnknownType checked, the .html file below ends up in a browser
        // window and not in an editor.
        frame.options.edFileExts->setText(QStringLiteral(".txt"));
        const QString path = m_dir.filePath(QStringLiteral("oldal #1?.html"));
        QuibTest::writeFile(path, titled("Helyi oldal", "<p>Helló</p>"));
        frame.main.PendingFiles = {path};
        frame.main.OpenPendingFiles();
        QCOMPARE(browsers(frame.main).size(), 1);
        TmdiIE *window = browsers(frame.main).first();
        // fromLocalFile escapes "#" and "?", which would otherwise start a fragment and a query
        // and cut the path short.
        QVERIFY(loaded(window, QUrl::fromLocalFile(path), QStringLiteral("Helyi oldal")));
        QCOMPARE(window->view()->url().toLocalFile(), path);
        QCOMPARE(window->windowTitle(), QStringLiteral("Quib - Helyi oldal"));
        // The text in the address box must lead back to the same file, so that pressing Return on
        // it would open the page again.
        QCOMPARE(TmdiIE::addressUrl(window->url->currentText()).toLocalFile(), path);
    }

    // With the question on, a page's new window waits for it; nobody
    // answers, the count-down ends with No and no window opens.
    void newWindowQuestionTimesOutWithNo()
    {
        Frame frame;
        frame.options.cbAutoOpen->setChecked(true);
        TmdiIE *window = NewBrowserWindow();
        window->NavigateTo(m_server.url("/opener"));
        QVERIFY(loaded(window, m_server.url("/opener"), QStringLiteral("Nyitó")));
        // No answers are queued, so the watch just records and the count-down has to end the
        // question.
        QuestionWatch watch;
        int requests = 0;
        connect(window->view()->page(), &QWebEnginePage::newWindowRequested, this,
                [&requests] { ++requests; });
        runScript(window, QStringLiteral("window.open('/popup')"));
        QTRY_COMPARE_WITH_TIMEOUT(watch.seen().size(), 1, 10000);
        // The order of the two waits counts: the depth is also 0 before the question opens, so its
        // appearance has to be awaited first.
        QTRY_COMPARE_WITH_TIMEOUT(QuestionDepth(), 0, 10000);
        const QuestionWatch::Seen &seen = watch.seen().first();
        QCOMPARE(seen.caption, QStringLiteral("Új ablak nyitása (1)"));
        QCOMPARE(seen.text, QStringLiteral("A böngésző új ablak akar nyitni, engedélyezi?"));
        QCOMPARE(seen.noCaptions, QStringList({"&Nem (2)", "&Nem (1)"}));
        // The bound is below the full 2 seconds because the watch samples every 20 ms and timers
        // are not exact.
        QVERIFY2(seen.elapsedMs >= 1500, qPrintable(QString::number(seen.elapsedMs)));
        QCOMPARE(requests, 1);
        // Gives a window that opened in spite of the No time to appear, as the next two checks
        // look for something that must not happen.
        QTest::qWait(200);
        QCOMPARE(browsers(frame.main).size(), 1);
        // The server is shared, so this holds because no slot declared above asks for /popup; a
        // new test that does belongs further down.
        QVERIFY(!m_server.requested().contains("/popup"));
    }

    // Yes opens the page's window, which takes over the history and the
    // source options of the window that asked for it.
    void newWindowGetsHistoryAndOptions()
    {
        Frame frame;
        frame.options.cbAutoOpen->setChecked(true);
        TmdiIE *window = NewBrowserWindow();
        window->url->clear();
        // An entry that is never loaded; it makes the history two long, so copying the list can be
        // told from merely adding the opener's address.
        window->addToHistory(QStringLiteral("http://127.0.0.1:1/elozo"));
        window->url->setEditText(m_server.url("/opener").toString());
        window->btnGoClick();
        QVERIFY(loaded(window, m_server.url("/opener"), QStringLiteral("Nyitó")));
        window->PanelOC1->Open();
        // The options are set to values other than those a new window starts with, so matching
        // values in the popup must come from this window.
        window->cbProxy->setChecked(true);
        window->edProxy->setText(QStringLiteral("proxy.example"));
        window->edPort->setText(QStringLiteral("3128"));
        window->TimeOut->setText(QStringLiteral("1234"));
        window->ShowStrukt->setChecked(true);
        window->cbHeader->setChecked(true);
        window->cbStat->setCurrentIndex(3);

        QuestionWatch watch({QStringLiteral("Yes")});
        runScript(window, QStringLiteral("window.open('/popup')"));
        QTRY_COMPARE_WITH_TIMEOUT(browsers(frame.main).size(), 2, 10000);
        QCOMPARE(watch.seen().size(), 1);
        auto *popup = qobject_cast<TmdiIE *>(frame.main.activeChild());
        QVERIFY(popup && popup != window);
        QVERIFY(loaded(popup, m_server.url("/popup"), QStringLiteral("Felugró")));
        QCOMPARE(popup->windowTitle(), QStringLiteral("Quib - Felugró"));
        // Compared after the popup has loaded, so loading its own page must not have made the two
        // lists differ.
        QCOMPARE(popup->history(), window->history());
        QVERIFY(popup->PanelOC1->opened());
        QVERIFY(popup->cbProxy->isChecked());
        QVERIFY(popup->edProxy->isEnabled());
        QCOMPARE(popup->edProxy->text(), QStringLiteral("proxy.example"));
        QCOMPARE(popup->edPort->text(), QStringLiteral("3128"));
        QCOMPARE(popup->TimeOut->text(), QStringLiteral("1234"));
        QVERIFY(popup->ShowStrukt->isChecked());
        QVERIFY(popup->cbHeader->isChecked());
        QCOMPARE(popup->cbStat->currentIndex(), 3);

        // The page of the new window closes it; the first one stays.
        runScript(popup, QStringLiteral("window.close()"));
        // browsers() leaves out closing windows, so the count drops as soon as the popup starts to
        // close.
        QTRY_COMPARE_WITH_TIMEOUT(browsers(frame.main).size(), 1, 10000);
        QCOMPARE(browsers(frame.main).first(), window);
    }

    // With the question off, a window the user's click asks for opens at
    // once; one the page opens by itself is still asked about.
    void questionOffAsksOnlyForPagesOwnWindows()
    {
        Frame frame;
        frame.options.cbAutoOpen->setChecked(false);
        TmdiIE *window = NewBrowserWindow();
        window->NavigateTo(m_server.url("/link"));
        QVERIFY(loaded(window, m_server.url("/link"), QStringLiteral("Link")));

        // One No is queued for the script's request. If the click further down raised a question
        // too, it would find the queue empty and be recorded as a second one.
        QuestionWatch watch({QStringLiteral("No")});
        runScript(window, QStringLiteral("window.open('/popup')"));
        QTRY_COMPARE_WITH_TIMEOUT(watch.seen().size(), 1, 10000);
        QTRY_COMPARE(QuestionDepth(), 0);
        QTest::qWait(100);
        QCOMPARE(browsers(frame.main).size(), 1);

        // The engine view takes mouse input through its focus proxy, a child widget, so a click
        // sent to the view itself would not reach the page.
        QWidget *surface = window->view()->focusProxy();
        QVERIFY(surface);
        // 40,40 lies well inside the 300 by 200 link. A real mouse event is needed, because a
        // click made by script is not a user's action to the engine.
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(40, 40));
        QTRY_COMPARE_WITH_TIMEOUT(browsers(frame.main).size(), 2, 10000);
        // Still the one question from the script, so the click opened its window unasked.
        QCOMPARE(watch.seen().size(), 1);
        auto *popup = qobject_cast<TmdiIE *>(frame.main.activeChild());
        QVERIFY(popup && popup != window);
        QVERIFY(loaded(popup, m_server.url("/popup"), QStringLiteral("Felugró")));
    }

    // A window that is closing opens nothing for its page.
    void closingWindowOpensNoPopup()
    {
        Frame frame;
        frame.options.cbAutoOpen->setChecked(false);
        TmdiIE window; // not in the document area: closing hides it only
        window.show();
        window.NavigateTo(m_server.url("/opener"));
        QVERIFY(loaded(&window, m_server.url("/opener"), QStringLiteral("Nyitó")));
        QVERIFY(window.close());
        // Confirms the state the test is about before the script runs; the hidden window's page is
        // still alive and can ask for windows.
        QVERIFY(window.closingBrowser());
        QuestionWatch watch;
        int requests = 0;
        connect(window.view()->page(), &QWebEnginePage::newWindowRequested, this,
                [&requests] { ++requests; });
        runScript(&window, QStringLiteral("window.open('/popup')"));
        // Waits until the page has really asked; otherwise the empty results below would also hold
        // if the script had not run yet.
        QTRY_COMPARE_WITH_TIMEOUT(requests, 1, 10000);
        QTest::qWait(100);
        QVERIFY(watch.seen().isEmpty());
        QVERIFY(frame.main.childWindows().isEmpty());
    }

    // "Új böngésző ablak" from an editor offers to show its file, saved
    // first when the user wants; from anything else it opens an empty window.
    void openExplorerFromEditor_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("showsFile");
        QTest::addColumn<QString>("title");
        QTest::newRow("unmodified, yes") << false << QStringList{"Yes"} << true << "Quib - Eredeti";
        // The first answer agrees to show the file, the second is for the question about saving.
        // Saved first, the browser shows the new title; unsaved, the next row gets the old one
        // from the disk.
        QTest::newRow("modified, save")
            << true << QStringList{"Yes", "Yes"} << true << "Quib - Átírt";
        QTest::newRow("modified, no save")
            << true << QStringList{"Yes", "No"} << true << "Quib - Eredeti";
        QTest::newRow("no") << false << QStringList{"No"} << false << "Browser";
    }
    void openExplorerFromEditor()
    {
        QFETCH(bool, modify);
        QFETCH(QStringList, answers);
        QFETCH(bool, showsFile);
        QFETCH(QString, title);
        Frame frame;
        RegisterEditorCommands(&frame.main);
        // The flag becomes 0 or 1 in the name, so two rows share a file; it is written afresh for
        // each row. The "#" again tests the escaping of the address.
        const QString path = m_dir.filePath(QStringLiteral("szerkesztett #%1.html").arg(modify));
        QuibTest::writeFile(path, titled("Eredeti"));
        frame.main.PendingFiles = {path};
        frame.main.OpenPendingFiles();
        QCOMPARE(frame.main.childWindows().size(), 1);
        auto *editor = qobject_cast<TmdiEditor *>(frame.main.activeChild());
        QVERIFY(editor);
        // The edit below replaces the whole document, so the file's text has to be in the editor
        // before that, or loading could overwrite the change.
        QTRY_VERIFY(editor->re->toPlainText().contains(QLatin1String("Eredeti")));
        if (modify) {
            QTextCursor all(editor->re->document());
            all.select(QTextCursor::Document);
            all.insertText(QString::fromUtf8(titled("Átírt")));
            QVERIFY(editor->isDocumentModified());
        }
        MessageAnswers answered;
        answered.press(answers);
        frame.main.menuAction(QStringLiteral("m1Explorer"))->trigger();
        // Equal counts mean that the queued answers were used up and no further box came, so an
        // unmodified file raises no question about saving.
        QCOMPARE(answered.count(), answers.size());
        QVERIFY(answered.unexpected().isEmpty());
        QCOMPARE(answered.shown().first().text,
                 QStringLiteral("Az aktuális állományt kívánja megnyitni?"));
        if (answers.size() > 1)
            QCOMPARE(answered.shown().at(1).text,
                     QStringLiteral("Az állomány nincs elmentve! \n\n Kívánja menteni?"));
        QCOMPARE(browsers(frame.main).size(), 1);
        TmdiIE *window = browsers(frame.main).first();
        if (showsFile) {
            // mid(7) cuts off "Quib - ", which loaded() puts back: "Quib - Átírt" is passed as
            // "Átírt".
            QVERIFY(loaded(window, QUrl::fromLocalFile(path), title.mid(7)));
            QCOMPARE(TmdiIE::addressUrl(window->url->currentText()).toLocalFile(), path);
        } else {
            QTest::qWait(200);
            QVERIFY(window->view()->url().isEmpty());
        }
        QCOMPARE(window->windowTitle(), title);
    }

    void openExplorerWithoutEditorAsksNothing()
    {
        Frame frame;
        MessageAnswers answered;
        frame.main.menuAction(QStringLiteral("m1Explorer"))->trigger();
        QCOMPARE(browsers(frame.main).size(), 1);
        // This time a browser window is the active child, and it too leads to a new empty window
        // without a question.
        frame.main.menuAction(QStringLiteral("m1Explorer"))->trigger();
        QCOMPARE(browsers(frame.main).size(), 2);
        QCOMPARE(answered.count(), 0);
        QVERIFY(browsers(frame.main).first()->view()->url().isEmpty());
    }

    // The address parameter editor takes the address box apart, edits the
    // rows and writes the address back; groups keep whole addresses.
    void addressParameterEditor()
    {
        Frame frame;
        TmdiIE *window = NewBrowserWindow();
        // Flattens the window's parameters to "name=value" in their decoded form, so one
        // comparison covers count, order and content.
        const auto rows = [window] {
            QStringList list;
            for (const UrlParams::Param &p : window->params())
                list << p.name + QLatin1Char('=') + p.value;
            return list;
        };
        window->PageControl1->setCurrentWidget(window->TabSheet1);
        // The doubled "&" makes an empty piece, which gives no row, and both %20 and "+" decode to
        // a space. Written back, the address is therefore not the same text: a=1&b=x+y+z.
        window->url->setEditText(QStringLiteral("http://h/p?a=1&&b=x%20y+z"));
        window->Button4->click();
        QCOMPARE(window->edURL->text(), QStringLiteral("http://h/p"));
        QCOMPARE(rows(), QStringList({"a=1", "b=x y z"}));
        QCOMPARE(window->lvPars->topLevelItem(1)->text(1), QStringLiteral("x y z"));
        window->Button5->click();
        QCOMPARE(window->url->currentText(), QStringLiteral("http://h/p?a=1&b=x+y+z"));
        QCOMPARE(window->PageControl1->currentWidget(), window->tsIE);

        // Row editing: a click fills the fields, which change, add and delete.
        window->PageControl1->setCurrentWidget(window->TabSheet1);
        QTreeWidgetItem *second = window->lvPars->topLevelItem(1);
        QTest::mouseClick(window->lvPars->viewport(), Qt::LeftButton, {},
                          window->lvPars->visualItemRect(second).center());
        QCOMPARE(window->edParName->text(), QStringLiteral("b"));
        QCOMPARE(window->edParVal->text(), QStringLiteral("x y z"));
        // The row clicked above is still the current one; Button1 writes the two fields into it,
        // while Button3 adds a row and Button2 deletes the current one.
        window->edParVal->setText(QStringLiteral("ő & ű"));
        window->Button1->click();
        window->edParName->setText(QStringLiteral("c"));
        window->edParVal->setText(QStringLiteral("100%"));
        window->Button3->click();
        window->lvPars->setCurrentItem(window->lvPars->topLevelItem(0));
        window->Button2->click();
        QCOMPARE(rows(), QStringList({"b=ő & ű", "c=100%"}));
        window->Button5->click();
        // Values are escaped as UTF-8: ő becomes %C5%91 and ű %C5%B1, "&" becomes %26, "%" becomes
        // %25 and a space "+". A bare "&" would split the value on the next import.
        const QString edited = QStringLiteral("http://h/p?b=%C5%91+%26+%C5%B1&c=100%25");
        QCOMPARE(window->url->currentText(), edited);

        // Groups: a name that differs only in letter case replaces the
        // stored address; a double click fills the editor from the group.
        window->edParCsop->setText(QStringLiteral("Első"));
        window->Button6->click();
        // With the rows cleared the second save stores the base address alone, which tells it
        // apart from the first.
        window->lvPars->clear();
        window->edURL->setText(QStringLiteral("http://masik/"));
        window->edParCsop->setText(QStringLiteral("ELSŐ"));
        window->Button6->click();
        QCOMPARE(window->lbPars->count(), 1);
        // The replaced group keeps the spelling it was first saved with, and a third spelling
        // finds it too.
        QCOMPARE(window->lbPars->item(0)->text(), QStringLiteral("Első"));
        QCOMPARE(window->groupAddress(QStringLiteral("első")), QStringLiteral("http://masik/"));
        window->edParCsop->setText(QStringLiteral("Második"));
        window->url->setEditText(edited);
        window->Button4->click();
        window->Button6->click();
        QCOMPARE(window->lbPars->count(), 2);
        // Address box and rows are changed on purpose, so the rows found after the double click
        // can only come from the group, and the box shows that it is left alone.
        window->url->setEditText(QStringLiteral("http://cim/"));
        window->lvPars->clear();
        QListWidgetItem *group = window->lbPars->item(1);
        const QPoint at = window->lbPars->visualItemRect(group).center();
        QTest::mouseClick(window->lbPars->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(window->lbPars->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(window->edParCsop->text(), QStringLiteral("Második"));
        QCOMPARE(window->edURL->text(), QStringLiteral("http://h/p"));
        QCOMPARE(rows(), QStringList({"b=ő & ű", "c=100%"}));
        QCOMPARE(window->url->currentText(), QStringLiteral("http://cim/"));

        // No rows: the base alone.
        window->lvPars->clear();
        window->Button5->click();
        // No "?" is left at the end when there is nothing to put after it.
        QCOMPARE(window->url->currentText(), QStringLiteral("http://h/p"));
    }

    // A "%" that is no escape ends the import with the conversion's error;
    // the rows before it stay.
    void addressImportStopsAtBadEscape()
    {
        Frame frame;
        TmdiIE *window = NewBrowserWindow();
        MessageAnswers answered;
        answered.press(QStringLiteral("OK"));
        // The text is split at "&" before decoding, so "b=50%" has nothing after its "%". a is
        // already in the list by then, and c is not reached.
        window->url->setEditText(QStringLiteral("u?a=1&b=50%&c=3"));
        window->Button4->click();
        QCOMPARE(answered.count(), 1);
        QCOMPARE(answered.last().text, QStringLiteral("'$' nem érvényes egész szám"));
        QCOMPARE(window->lvPars->topLevelItemCount(), 1);
        QCOMPARE(window->lvPars->topLevelItem(0)->text(0), QStringLiteral("a"));
    }

    // A link to a file saves it where the user says; no place, no file.
    void downloadsSaveTheFile()
    {
        Frame frame;
        QStringList proposed;
        QString target = m_dir.filePath(QStringLiteral("letöltve.bin"));
        const auto asked = BrowserDownloads::chooseTarget;
        // Puts the real chooser back on leaving the test, also when a failed check returns early;
        // otherwise later tests would call a lambda whose captured locals are gone.
        const auto restore = qScopeGuard([asked] { BrowserDownloads::chooseTarget = asked; });
        // target is captured by reference, so changing the variable further down changes the
        // answer to the next download.
        BrowserDownloads::chooseTarget = [&proposed, &target](const QString &path) {
            proposed << QFileInfo(path).fileName();
            return target;
        };
        TmdiIE *window = NewBrowserWindow();
        window->NavigateTo(m_server.url("/file.bin"));
        // The file can exist before its content is complete, so the wait covers both.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(target) &&
                                     QuibTest::readFile(target) == "\x01\x02letöltött\xff",
                                 10000);
        QCOMPARE(proposed, QStringList({"adat.bin"}));
        QTRY_COMPARE(frame.main.statusText(), QDir::toNativeSeparators(target));

        const QString refused = m_dir.filePath(QStringLiteral("adat.bin"));
        // An empty path from the chooser stands for a user who picked no place.
        target.clear();
        window->NavigateTo(m_server.url("/file.bin"));
        // The second proposal shows that the download got as far as asking; the pause after it
        // leaves time for a file to turn up wrongly.
        QTRY_COMPARE_WITH_TIMEOUT(proposed.size(), 2, 10000);
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(refused));
    }

    // A download onto a full or read-only disk leaves the old file of that
    // name as it was, and no part of the new one; the user is told.
    void downloadOnAFailingDiskKeepsTheOldFile_data() { FailingDevice::addFailureRows(); }
    void downloadOnAFailingDiskKeepsTheOldFile()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        QFETCH(FailingDevice::Failure, failure);
        // Declared before Frame, so it outlives the windows that write to it.
        FailingDevice device(64 * 1024);
        // 1048576 bytes, sixteen times the 65536 given to the device.
        QByteArray body(1024 * 1024, 'x');
        m_server.serve("/big.bin",
                       WebTestServer::response(body, "application/octet-stream", "200 OK",
                                               "Content-Disposition: attachment; "
                                               "filename=\"nagy.bin\"\r\n"));
        Frame frame;
        const QString target = device.filePath(QStringLiteral("nagy.bin"));
        const QByteArray old = "régi letöltés";
        // The old file has to be written before device.fail(), as the device may refuse it
        // afterwards.
        QuibTest::writeFile(target, old);
        const auto asked = BrowserDownloads::chooseTarget;
        const auto restore = qScopeGuard([asked] { BrowserDownloads::chooseTarget = asked; });
        BrowserDownloads::chooseTarget = [&target](const QString &) { return target; };
        QVERIFY(device.fail(failure));
        MessageAnswers answers;
        // Queued before the navigation, because the failure box waits for its answer.
        answers.press(QStringLiteral("OK"));
        TmdiIE *window = NewBrowserWindow();
        window->NavigateTo(m_server.url("/big.bin"));
        QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 1, 20000);
        QVERIFY2(
            answers.last().text.startsWith(QStringLiteral("Nem sikerült az állományt menteni")),
            qPrintable(answers.last().text));
        QVERIFY2(answers.last().text.contains(target), qPrintable(answers.last().text));
        // The old bytes must survive as a whole, so a target that was emptied or partly
        // overwritten fails here.
        QCOMPARE(QuibTest::readFile(target), old);
        // Nothing of the new bytes stays, once the engine has let go of them.
        QTRY_COMPARE(device.files(), QStringList{QStringLiteral("nagy.bin")});
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so its moc output has
// to be included after it.
QUIB_TEST_MAIN(TestMdiIE)
#include "tst_mdiie.moc"
