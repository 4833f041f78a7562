/*
 * Tests the update check from its text rules up to the finished dialog. Two table-driven tests
 * call the list splitting and version comparison directly; the others build a main window and
 * drive the global QuibUpgrade, with a local HTTP server answering for the update site. An
 * automatic check takes the root address from the settings, runs after a set number of online
 * timer ticks, fetches upgrade.dat and opens the dialog if the offered version is newer. The
 * server and its request log live through the whole run while the windows are made anew, so tests
 * that look for new requests compare with a count taken beforehand. Settings have to be written
 * before the Frame is built, as the tests here do.
 */
#include "frame/options.h"
#include "frame/quibmain.h"
#include "frame/settingsstore.h"
#include "messageanswers.h"
#include "platform/appdirs.h"
#include "platform/registry.h"
#include "quibtest.h"
#include "shared/inetdetector.h"
#include "web/browsercommands.h"
#include "web/browserdownloads.h"
#include "web/mdiie.h"
#include "web/quibupgrade.h"
#include "web/quibupgradelist.h"
#include "webtestserver.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QWebEngineView>

namespace {

// Used as the detector's interface source; after the next tick() online() is expected to be true.
QList<NetInterfaceState> onlineInterfaces()
{
    return {{QStringLiteral("eth0"), true, true, false, {QStringLiteral("192.168.1.20")}}};
}

// The loopback entry has an address and eth0 has none, and the detector is expected to report
// offline: an address on loopback alone does not count as a connection.
QList<NetInterfaceState> offlineInterfaces()
{
    return {{QStringLiteral("lo"), true, true, true, {QStringLiteral("127.0.0.1")}},
            {QStringLiteral("eth0"), true, false, false, {}}};
}

// Builds a list in the order the check expects: product line, version, date, then the news. The
// default news holds two lines, so such a list has five lines and gives two news items.
QByteArray list(const QByteArray &version, const QByteArray &news = "!Új verzió\r\n-Javítások")
{
    return "Quib by Orvalink\r\n" + version + "\r\n2024.05.06.\r\n" + news + "\r\n";
}

// Counts how often a widget is shown.
class ShowCounter : public QObject
{
public:
    // Stays at 1 when a second check finds the dialog already open.
    int shows = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        // False lets the event go on to the watched widget; true would swallow it and the dialog
        // would miss its own show event.
        return false;
    }
};

// How many dark pixels the item's text has, and the picture of its text.
QImage itemPicture(QListWidget *list, int row)
{
    // The rectangle is in viewport coordinates, so the viewport is grabbed and not the list, whose
    // frame would shift the picture.
    const QRect rect = list->visualItemRect(list->item(row));
    return list->viewport()->grab(rect).toImage();
}

// Counts pixels whose grey value is below 80 on the scale of 0 to 255. Black text (0) counts,
// while the paler edges left by smoothing, such as 128, do not, so heavier strokes give a clearly
// larger number.
int ink(const QImage &image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 80)
                ++dark;
        }
    }
    return dark;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and init() before each of them
// and before each data row.
class TestQuibUpgrade : public QObject
{
    Q_OBJECT

    struct Frame
    {
        // Declared first so that it exists before the main window is constructed and is destroyed
        // after it; boxes raised at either end still find it.
        MessageAnswers startBoxes;
        TQuibMain main;
        // Built from the address of main, so it has to stay below it. Members are destroyed in
        // reverse order, which ends the options before the main window.
        TOptions options{&main};

        Frame()
        {
            // Both registrations come before the window is shown. The tests touch the upgrade menu
            // action and the QuibUpgrade pointer only once this constructor is through.
            RegisterBrowserCommands(&main);
            RegisterUpgradeCommands(&main);
            main.resize(1000, 720);
            main.show();
        }
    };

    // One server for all tests: its routes and its list of requests carry over from one test to
    // the next.
    WebTestServer m_server;

    // A failed QVERIFY leaves only this helper, so the calling test would still run on, though it
    // is marked as failed.
    void setRoot(const QString &root)
    {
        SettingsStore store;
        QVERIFY(store.WriteSetting(QStringLiteral("Common"), QStringLiteral("UpgradeURL"), root));
    }

    // The root ends in a slash here, and the request still arrives as "/upgrade.dat" with a single
    // one. The proxy test covers a root without the slash.
    void useOurServer() { setRoot(m_server.url(QStringLiteral("/")).toString()); }

    // Calls the timer's slot directly, so a period of CheckTicks seconds passes without waiting
    // for the real one-second timer.
    static void runTicks(int count)
    {
        for (int i = 0; i < count; ++i)
            QuibUpgrade->tmrUpgradeTimer();
    }

    // Runs a check and waits for its end.
    static void check()
    {
        // The spy is made before the check starts, so an end reported during the call is recorded
        // too. In that case wait() must be skipped: it waits for a further signal and would run
        // into its ten seconds.
        QSignalSpy finished(QuibUpgrade, &TQuibUpgrade::checkFinished);
        QuibUpgrade->CheckForUpgrade();
        if (finished.isEmpty())
            QVERIFY(finished.wait(10000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to be in the environment before the web engine starts, as it is read at that point.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        AppDirs::seedDataDir();
        QVERIFY(m_server.isListening());
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3.40"));
    }

    void init()
    {
        // The reset comes first and the data directory is seeded after it, so every test and row
        // starts from the same state, whatever the one before wrote to the settings.
        QuibTest::resetSandbox();
        AppDirs::seedDataDir();
        // Tests replace this route with their own answers; as the server outlives them, the
        // default is put back here. Routes for other paths stay as they were last set.
        m_server.serve("/upgrade.dat", WebTestServer::response(list("1.2.3.41"), "text/plain"));
    }

    // The splitting rules: CR LF, a lone CR and a lone LF each end a line, and empty lines vanish
    // while lines of blanks stay. Between quotes a break belongs to the line and comes out as
    // "\n", even if it was CR LF. Only the same quote character closes a quote, and an unclosed
    // one takes in all the rest: "a\n'b\nc\nd" gives two lines, not four.
    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("line ends") << "a\r\nb\rc\nd" << QStringList{"a", "b", "c", "d"};
        QTest::newRow("empty lines dropped") << "\r\n\r\na\r\n\r\n\r\nb\n\n"
                                             << QStringList{"a", "b"};
        QTest::newRow("quoted line break")
            << "-\"egy\r\nkettő\"\r\n-három" << QStringList{"-\"egy\nkettő\"", "-három"};
        QTest::newRow("single quotes") << "x 'a\nb' y\nz" << QStringList{"x 'a\nb' y", "z"};
        QTest::newRow("other quote inside") << "'a\"\nb'\nc" << QStringList{"'a\"\nb'", "c"};
        QTest::newRow("unclosed quote") << "a\n'b\nc\nd" << QStringList{"a", "'b\nc\nd"};
        QTest::newRow("blanks kept") << "  \n a " << QStringList{"  ", " a "};
    }
    void lines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(UpgradeList::lines(text), lines);
    }

    void versions_data()
    {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<int>("newer"); // 1 yes, 0 no, -1 not versions
        QTest::newRow("fourth part up") << "1.2.3.40"
                                        << "1.2.3.41" << 1;
        QTest::newRow("same") << "1.2.3.41"
                              << "1.2.3.41" << 0;
        QTest::newRow("older") << "1.2.3.41"
                               << "1.2.3.40" << 0;
        QTest::newRow("first part up, fourth down") << "1.9.9.9"
                                                    << "2.0.0.5" << 1;
        QTest::newRow("first part down, fourth up") << "2.0.0.5"
                                                    << "1.9.9.9" << 0;
        QTest::newRow("numbers, not texts") << "1.0.0.9"
                                            << "1.0.0.10" << 1;
        QTest::newRow("three parts") << "1.2.3.40"
                                     << "1.2.4" << -1;
        QTest::newRow("not a number") << "1.2.3.40"
                                      << "1.2.3.x" << -1;
        QTest::newRow("running unknown") << ""
                                         << "1.2.3.41" << -1;
    }
    void versions()
    {
        QFETCH(QString, running);
        QFETCH(QString, offered);
        QFETCH(int, newer);
        const std::optional<bool> result = UpgradeList::isNewer(running, offered);
        // For -1 the optional must be empty. Only a present value may be read, hence the condition
        // on the second comparison.
        QCOMPARE(result.has_value(), newer >= 0);
        if (result)
            QCOMPARE(*result, newer == 1);
    }

    // The dialog as made at start-up, and shown: its defaults, its texts;
    // without an update server there is nothing to download.
    void dialogLooksLikeTheDesign()
    {
        // No root address is written beforehand, which is why the download button is expected to
        // be disabled below.
        Frame frame;
        QVERIFY(QuibUpgrade);
        QCOMPARE(QuibUpgrade->windowTitle(), QStringLiteral("Quib Upgrade"));
        QCOMPARE(QuibUpgrade->lblVersion->text(), QStringLiteral("0.0.0.0"));
        QCOMPARE(QuibUpgrade->lblDate->text(), QStringLiteral("2001.01.01."));
        QCOMPARE(QuibUpgrade->Button1->text(), QStringLiteral("Bezárás"));
        QCOMPARE(QuibUpgrade->Button2->text(), QStringLiteral("Letöltés"));
        QVERIFY(QuibUpgrade->tmrUpgrade->isActive());
        // One tick is one second, so CheckTicks can be read as seconds.
        QCOMPARE(QuibUpgrade->tmrUpgrade->interval(), 1000);
        QVERIFY(!QuibUpgrade->isVisible());
        QuibUpgrade->show();
        QVERIFY(!QuibUpgrade->Button2->isEnabled());
        QVERIFY(QuibUpgrade->geometry().width() >= 300);
        // The list of offending texts has to be empty; it is built a second time only to name them
        // in the failure message.
        QVERIFY2(
            QuibTest::withOldLetters(QuibTest::shownTexts(QuibUpgrade)).isEmpty(),
            qPrintable(QuibTest::withOldLetters(QuibTest::shownTexts(QuibUpgrade)).join('\n')));
        QuibUpgrade->hide();
    }

    // With no update server the command says so and nothing is asked for.
    void noServerNoRequest()
    {
        Frame frame;
        const qsizetype before = m_server.requested().size();
        MessageAnswers answered;
        // The answer is set before the trigger, because the box has to be over by the time
        // trigger() returns and the count is read.
        answered.press(QStringLiteral("OK"));
        frame.main.menuAction(QStringLiteral("Quibupgradekeresse1"))->trigger();
        QCOMPARE(answered.count(), 1);
        QVERIFY(answered.last().text.contains(QStringLiteral("frissítési kiszolgáló")));
        frame.main.INetDetector1->setInterfaceSource(onlineInterfaces);
        frame.main.INetDetector1->tick();
        // Online and with a full period of ticks, a check would start if there were a server, so
        // only the missing address can hold it back.
        runTicks(TQuibUpgrade::CheckTicks);
        QVERIFY(!QuibUpgrade->isChecking());
        // The server runs in this same thread and sees a connection only when events are handled.
        // Without this pause the count below would be unchanged even if a request had been sent.
        QTest::qWait(100);
        QCOMPARE(m_server.requested().size(), before);
        // The setting was written back, empty.
        Registry reg;
        QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\Common"), false));
        QCOMPARE(reg.readString(QStringLiteral("UpgradeURL")).value_or(QStringLiteral("<none>")),
                 QString());
    }

    // Every 901 seconds while online; offline no request is made; after
    // "Bezárás" no automatic checks, the menu command still checks.
    void automaticChecksFollowTheDetector()
    {
        useOurServer();
        Frame frame;
        frame.main.INetDetector1->setInterfaceSource(offlineInterfaces);
        frame.main.INetDetector1->tick();
        QVERIFY(!frame.main.INetDetector1->online());
        const qsizetype before = m_server.requested().size();
        runTicks(TQuibUpgrade::CheckTicks);
        // Time spent offline does not add up towards the next check: after a full period the
        // counter is still 0, and the online part below needs its own full period.
        QCOMPARE(QuibUpgrade->ticks(), 0);
        QVERIFY(!QuibUpgrade->isChecking());
        QTest::qWait(100);
        QCOMPARE(m_server.requested().size(), before);

        frame.main.INetDetector1->setInterfaceSource(onlineInterfaces);
        frame.main.INetDetector1->tick();
        QVERIFY(frame.main.INetDetector1->online());
        // One tick short of the period nothing may start; the single tick further down is the one
        // that does it.
        runTicks(TQuibUpgrade::CheckTicks - 1);
        QVERIFY(!QuibUpgrade->isChecking());
        // Made before the deciding tick and used again for the menu check, where wait() needs a
        // new signal.
        QSignalSpy finished(QuibUpgrade, &TQuibUpgrade::checkFinished);
        runTicks(1);
        QVERIFY(QuibUpgrade->isChecking());
        QVERIFY(QuibUpgrade->tmrUpgrade->isActive());
        QVERIFY(finished.wait(10000));
        // Cutting off the requests of earlier tests leaves exactly one, so the offline period and
        // the ticks before the last asked for nothing.
        QCOMPARE(m_server.requested().mid(before), QList<QByteArray>({"/upgrade.dat"}));
        // The dialog may open only after checkFinished has been sent, so its visibility is polled.
        QTRY_VERIFY(QuibUpgrade->isVisible());
        QVERIFY(QuibUpgrade->isModal());

        QuibUpgrade->Button1->click();
        QVERIFY(!QuibUpgrade->isVisible());
        QVERIFY(QuibUpgrade->userClosed());
        // The detector still reports online, so it is the user's closing alone that keeps this
        // full period from starting a check.
        runTicks(TQuibUpgrade::CheckTicks);
        QVERIFY(!QuibUpgrade->isChecking());

        // The command does not heed userClosed(), and the dialog may open again after it.
        frame.main.menuAction(QStringLiteral("Quibupgradekeresse1"))->trigger();
        QVERIFY(QuibUpgrade->isChecking());
        QVERIFY(finished.wait(10000));
        QTRY_VERIFY(QuibUpgrade->isVisible());
        QuibUpgrade->hide();
    }

    // What the answer shows: the version, the date and the news; the
    // dialog opens only for a newer version and never twice; closing it by
    // its title bar counts as "Bezárás".
    void answerFillsTheDialog()
    {
        useOurServer();
        Frame frame;
        // Declared after the frame and so destroyed before it; Qt drops an event filter when the
        // filter object goes, so the dialog is not left with a dangling one.
        ShowCounter counter;
        QuibUpgrade->installEventFilter(&counter);
        m_server.serve("/upgrade.dat", WebTestServer::response(
                                           list("1.2.3.40", "!Első\r\n-Második"), "text/plain"));
        // The offered version equals the running one: the labels and the news are filled in, but
        // the dialog stays hidden.
        check();
        QVERIFY(!QuibUpgrade->isVisible());
        QCOMPARE(QuibUpgrade->lblVersion->text(), QStringLiteral("1.2.3.40"));
        QCOMPARE(QuibUpgrade->lblDate->text(), QStringLiteral("2024.05.06."));
        QCOMPARE(QuibUpgrade->lbNews->count(), 2);

        // Written in windows-1250, with a quoted line break in a news item.
        m_server.serve("/upgrade.dat",
                       WebTestServer::response("Quib by Orvalink\n1.2.3.41\n2024.06.01.\n!\xdaj "
                                               "\"ver-\nzi\xf3\"\n-Jav\xedt\xe1sok\n",
                                               "text/plain"));
        // The bytes \xda, \xf3, \xed and \xe1 are Ú, ó, í and á in windows-1250 and do not form
        // valid UTF-8 here. The news covers three lines of the file but makes two items, as the
        // break after "ver-" is inside quotes.
        check();
        QTRY_VERIFY(QuibUpgrade->isVisible());
        QCOMPARE(QuibUpgrade->lblVersion->text(), QStringLiteral("1.2.3.41"));
        QCOMPARE(QuibUpgrade->lblDate->text(), QStringLiteral("2024.06.01."));
        QCOMPARE(QuibUpgrade->lbNews->count(), 2);
        QCOMPARE(QuibUpgrade->lbNews->item(0)->text(), QStringLiteral("!Új \"ver-\nzió\""));
        QCOMPARE(QuibUpgrade->lbNews->item(1)->text(), QStringLiteral("-Javítások"));
        QCOMPARE(QuibUpgrade->lblSite->text(), m_server.url(QStringLiteral("/")).toString());
        QVERIFY(QuibUpgrade->Button2->isEnabled());
        // A repeated check with the dialog open must leave it open without a second show event.
        check();
        QVERIFY(QuibUpgrade->isVisible());
        QCOMPARE(counter.shows, 1);

        QVERIFY(QuibUpgrade->close());
        QVERIFY(!QuibUpgrade->isVisible());
        QVERIFY(QuibUpgrade->userClosed());
    }

    // Lists that are not update lists change nothing and show nothing.
    void invalidListsChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::newRow("other first line")
            << WebTestServer::response("Quib by Somebody\r\n1.2.3.41\r\n2024.01.01.\r\n-x\r\n");
        // Product line, version and date are all right, but no news follows: a list needs at least
        // four lines.
        QTest::newRow("three lines")
            << WebTestServer::response("Quib by Orvalink\r\n1.2.3.41\r\n2024.01.01.\r\n");
        // The body is a valid newer list, so only the status can cause the refusal.
        QTest::newRow("server error")
            << WebTestServer::response(list("1.2.3.41"), "text/plain", "500 Internal Server Error");
        // The news item alone has MaxBytes letters after its flag, so with the lines before it the
        // body is over the limit.
        QTest::newRow("too large") << WebTestServer::response(
            list("1.2.3.41", "-" + QByteArray(UpgradeList::MaxBytes, 'x')));
    }
    void invalidListsChangeNothing()
    {
        QFETCH(QByteArray, response);
        useOurServer();
        Frame frame;
        m_server.serve("/upgrade.dat", response);
        // Returns only after checkFinished, so a refused list has to report its end as well.
        check();
        QVERIFY(!QuibUpgrade->isVisible());
        // Every row has a new dialog, so these are the texts it was made with.
        QCOMPARE(QuibUpgrade->lblVersion->text(), QStringLiteral("0.0.0.0"));
        QCOMPARE(QuibUpgrade->lbNews->count(), 0);
        m_server.serve("/upgrade.dat", WebTestServer::response(list("1.2.3.41"), "text/plain"));
    }

    // The update list goes through the proxy of the settings.
    void proxyFromTheSettings()
    {
        // The top-level domain "invalid" is reserved and never resolves, so an answer can only
        // come through the proxy.
        setRoot(QStringLiteral("http://frissites.invalid/quib"));
        Frame frame;
        frame.options.edProxy->setText(QStringLiteral("127.0.0.1"));
        // The fields are filled in after the frame is built, and the next check uses them with no
        // saving step between.
        frame.options.portProxy->setValue(m_server.serverPort());
        // A request sent to an HTTP proxy names the full address in its first line. The server
        // takes the second word of that line as the path, so the route has to be the whole
        // address.
        m_server.serve("http://frissites.invalid/quib/upgrade.dat",
                       WebTestServer::response(list("1.2.3.41"), "text/plain"));
        check();
        QCOMPARE(m_server.requested().last(),
                 QByteArray("http://frissites.invalid/quib/upgrade.dat"));
        QTRY_VERIFY(QuibUpgrade->isVisible());
        QuibUpgrade->hide();
    }

    // News items: "!" bold, any other flag normal; the flag is not shown;
    // a long item grows, and one taller than the list ends in an ellipsis.
    void newsItemsDrawn()
    {
        Frame frame;
        QListWidget *news = QuibUpgrade->lbNews;
        QuibUpgrade->show();
        news->addItems({QStringLiteral("!Fontos hír"), QStringLiteral("-Fontos hír"),
                        QStringLiteral("xFontos hír")});
        // Row rectangles and pictures mean something only after the list has been shown and laid
        // out, hence the wait and the event handling before the first grab.
        QTRY_VERIFY(news->viewport()->isVisible());
        QApplication::processEvents();
        const QImage bold = itemPicture(news, 0);
        const QImage hyphen = itemPicture(news, 1);
        const QImage other = itemPicture(news, 2);
        // The two texts differ only in their flag, so equal pictures show both that the flag is
        // not drawn and that an unknown flag looks like "-".
        QCOMPARE(hyphen, other);
        // The margin of 10 pixels keeps a chance difference in smoothing from passing as bold.
        QVERIFY2(ink(bold) > ink(hyphen) + 10,
                 qPrintable(QStringLiteral("%1 %2").arg(ink(bold)).arg(ink(hyphen))));

        const int oneLine = news->visualItemRect(news->item(1)).height();
        // 14 characters repeated 12 times make 168, enough to wrap; the next item has 8400, more
        // than the list can show at once.
        news->addItem(QStringLiteral("-") + QStringLiteral("hosszú szöveg ").repeated(12));
        news->addItem(QStringLiteral("-") + QStringLiteral("nagyon hosszú szöveg ").repeated(400));
        // Lays the rows out at once, so the heights read below include the two new items.
        news->doItemsLayout();
        QApplication::processEvents();
        const int wrapped = news->visualItemRect(news->item(3)).height();
        QVERIFY2(wrapped >= 2 * oneLine,
                 qPrintable(QStringLiteral("%1 %2").arg(wrapped).arg(oneLine)));
        // The height of a row is capped at that of the viewport.
        QVERIFY(news->visualItemRect(news->item(4)).height() <= news->viewport()->height());
        QuibUpgrade->hide();
    }

    // "Letöltés": the download and the home page, each in a browser window.
    void downloadOpensBrowserWindows()
    {
        useOurServer();
        // The attachment header makes the browser offer a download instead of showing the answer.
        // Extra headers must end in a line break, because response() puts its next header line
        // directly after them.
        m_server.serve("/downloads/Quib.zip",
                       WebTestServer::response("PK", "application/zip", "200 OK",
                                               "Content-Disposition: attachment; "
                                               "filename=\"Quib.zip\"\r\n"));
        m_server.servePage("/", "<html><head><title>Orvalink</title></head></html>");
        QStringList offered;
        const auto asked = BrowserDownloads::chooseTarget;
        // Puts the old hook back on every way out, including a failed check that returns early.
        // The replacement refers to the local list, so it must not outlast this test.
        const auto restore = qScopeGuard([asked] { BrowserDownloads::chooseTarget = asked; });
        BrowserDownloads::chooseTarget = [&offered](const QString &path) {
            offered << QFileInfo(path).fileName();
            return QString();
        };
        Frame frame;
        QuibUpgrade->show();
        QuibUpgrade->Button2->click();
        QVERIFY(!QuibUpgrade->isVisible());
        // Downloading hides the dialog but does not count as the user's closing, which would end
        // the automatic checks.
        QVERIFY(!QuibUpgrade->userClosed());
        QCOMPARE(frame.main.childWindows().size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(offered, QStringList({"Quib.zip"}), 10000);
        // The last window is the home page, so the download window has to be opened first.
        auto *home = qobject_cast<TmdiIE *>(frame.main.childWindows().last());
        QVERIFY(home);
        QTRY_COMPARE_WITH_TIMEOUT(home->view()->url(), m_server.url(QStringLiteral("/")), 10000);
        QVERIFY(m_server.requested().contains("/downloads/Quib.zip"));
    }
};

// The class with Q_OBJECT is in a source file, so its moc output is included below.
QUIB_TEST_MAIN(TestQuibUpgrade)
#include "tst_quibupgrade.moc"
