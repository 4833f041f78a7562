/*
 * Drives a browser window's source view against a local HTTP server and checks the text, tabs,
 * status list, status bar and message boxes that result. The server is filled once in initTestCase
 * and then shared, while every test builds its own Frame, and so a new main window, for each data
 * row. A typical test sets up the window's panel, calls fetch with an address and compares
 * memSource with the expected lines. Tests that expect no source, or that must look between the
 * click and the answer, press the button themselves and watch MessageAnswers or the sourceShown
 * signal.
 */
#include "editor/editorformat.h"
#include "editor/editorsearch.h"
#include "editor/htmlcommands.h"
#include "editor/searchcommands.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "platform/appdirs.h"
#include "quibtest.h"
#include "web/browsercommands.h"
#include "web/mdiie.h"
#include "web/pagesource.h"
#include "webtestserver.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// Serves as both the page that is sent and the result that is expected, so it must hold no blank
// line: those are dropped from the source and the comparison would fail. The leading spaces, the
// unpaired quotes and the accented letters have to come through unchanged.
const QStringList PageLines = {
    QStringLiteral("<html>"),          QStringLiteral("<body>"),
    QStringLiteral("<p>It's a page"),  QStringLiteral("  where 'quotes open"),
    QStringLiteral("and \"close</p>"), QStringLiteral("<p>árvíztűrő tükörfúrógép</p>"),
    QStringLiteral("</body>"),         QStringLiteral("</html>"),
};

QStringList sourceLines(const TmdiIE *window)
{
    // The split keeps empty parts, so a line end left at the end of the text shows up as an extra
    // empty string and fails the exact comparisons.
    return window->memSource->toPlainText().split(u'\n');
}

QStringList listItems(const QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Pure ASCII, so its size in bytes equals its length in characters: 7 + 21 + 8 = 36, which the
// progress line in reportLevels_data relies on. It ends with a line break, yet the source is
// expected to show three lines and no empty fourth.
const QByteArray OkPage = "<html>\n<body>rendben</body>\n</html>\n";

// A port nobody listens on.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port. The listener closes when server goes out of scope,
    // so connecting to the returned number is refused at once instead of waiting for an answer.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

class TestIESource : public QObject
{
    Q_OBJECT

    struct Frame
    {
        // Members are built in this order and destroyed in reverse, so startBoxes exists before
        // the main window is created and until after it is gone. The options are given main's
        // address and must therefore stay below it.
        MessageAnswers startBoxes;
        TQuibMain main;
        TOptions options{&main};
        TmdiIE *window = nullptr;

        // The commands are registered before the window is opened, and tests reach them later
        // through HtmlCommands::instance() and EditorSearch. The main window has to be shown,
        // because isVisible() on a child such as lbStatus is false as long as a parent is hidden.
        Frame()
        {
            RegisterHtmlCommands(&main);
            RegisterSearchCommands(&main);
            RegisterBrowserCommands(&main);
            main.resize(1000, 720);
            main.show();
            window = NewBrowserWindow();
        }
    };

    // Shared by all tests, so the pages and the list of requests carry over from one to the next.
    // A test that counts requests must compare with the count it started from.
    WebTestServer m_server;
    QTemporaryDir m_dir;

    // Fetches the source of address; false when it did not show.
    static bool fetch(TmdiIE *window, const QString &address)
    {
        // The spy must exist before the click. Its wait() counts only signals that arrive while it
        // is waiting, so this relies on sourceShown being emitted after btnTEXTClick has returned;
        // if nothing arrives in 15 seconds the result is false.
        QSignalSpy shown(window, &TmdiIE::sourceShown);
        window->url->setEditText(address);
        window->btnTEXTClick();
        return shown.wait(15000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Qt WebEngine reads this variable when it starts up, so it has to be set before the first
        // Frame opens a browser window.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // The settings read the HTML tag list from the data folder.
        AppDirs::seedDataDir();
        QVERIFY(m_server.isListening());
        m_server.servePage("/ok", OkPage);
        m_server.serveSilently("/silent");
        // One byte above the limit, and taken from the constant, so the page stays too large if
        // the limit is changed.
        m_server.serve("/big", WebTestServer::response(QByteArray(PageSource::MaxBytes + 1, 'x'),
                                                       "text/plain"));
        m_server.serve("/tofile", WebTestServer::response("", "text/html", "302 Found",
                                                          "Location: file:///etc/hostname\r\n"));
        m_server.serve("/moved", WebTestServer::response("", "text/html", "301 Moved Permanently",
                                                         "Location: /ok\r\n"));
        // In ISO 8859-2 byte F5 is ő and FC is ü. Each hex escape ends by itself, since the r and
        // the l that follow are not hex digits.
        m_server.serve("/latin2", WebTestServer::response("<p>\xf5r\xfcl</p>",
                                                          "text/html; charset=iso-8859-2"));
        // The word searched for in findInTheSource occurs twice, first as the beginning of a
        // longer word and then on its own in the second line.
        m_server.servePage("/find", "<p>tű a szénakazalban</p>\n<p>még egy szénakazal</p>");
        m_server.servePage("/flat", "<html><body><p>egy</p><p>kettő</p></body></html>");
    }

    // CR LF, CR and LF all end lines, blank lines go, and a quote does not
    // keep a line break from ending its line.
    void lineEndsGiveTheSameLines_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("CR LF") << PageLines.join(QStringLiteral("\r\n")).toUtf8();
        QTest::newRow("CR") << PageLines.join(QStringLiteral("\r")).toUtf8();
        QTest::newRow("LF") << PageLines.join(QStringLiteral("\n")).toUtf8();
        // The first three lines are joined by CR CR LF, which is a line end plus a blank line, and
        // the other five by two CR LF pairs. More blank lines stand at the front and between the
        // two groups, and a lone CR ends the text; the same eight lines must come out.
        QTest::newRow("mixed, blank lines")
            << (QStringLiteral("\r\n\n") + PageLines.mid(0, 3).join(QStringLiteral("\r\r\n")) +
                QStringLiteral("\n\n\n") + PageLines.mid(3).join(QStringLiteral("\r\n\r\n")) +
                QStringLiteral("\r"))
                   .toUtf8();
    }
    void lineEndsGiveTheSameLines()
    {
        QFETCH(QByteArray, body);
        Frame frame;
        // The hash gives each row a path of its own, so a row cannot be answered with the body of
        // an earlier one on the shared server. Its value may change from run to run, which does no
        // harm as the path is used only here.
        const QByteArray path = "/lines-" + QByteArray::number(qHash(body));
        m_server.servePage(path, body);
        QVERIFY(fetch(frame.window, m_server.url(QString::fromLatin1(path)).toString()));
        QCOMPARE(sourceLines(frame.window), PageLines);
        QCOMPARE(frame.window->PageControl1->currentWidget(), frame.window->tsSource);
        QCOMPARE(frame.main.statusText(), QStringLiteral("Oldal letöltve"));
        QVERIFY(!frame.window->lbStatus->isVisible());
    }

    void headerComesFirst()
    {
        Frame frame;
        frame.window->cbHeader->setChecked(true);
        QVERIFY(fetch(frame.window, m_server.url("/ok").toString()));
        const QStringList lines = sourceLines(frame.window);
        QCOMPARE(lines.first(), QStringLiteral("HTTP/1.1 200 OK"));
        // indexOf gives -1 when the line is missing, so the check for more than 0 covers both that
        // the header is there and that it comes after the status line.
        const qsizetype type =
            lines.indexOf(QStringLiteral("Content-Type: text/html; charset=utf-8"));
        QVERIFY(type > 0);
        QCOMPARE(lines.mid(lines.size() - 3),
                 QStringList({"<html>", "<body>rendben</body>", "</html>"}));
        QVERIFY(lines.indexOf(QStringLiteral("<html>")) > type);
    }

    void textsInTheirCodePage()
    {
        Frame frame;
        QVERIFY(fetch(frame.window, m_server.url("/latin2").toString()));
        QCOMPARE(sourceLines(frame.window), QStringList({"<p>őrül</p>"}));
    }

    // "Nincs" keeps the status list hidden and the page tab in front until
    // the source is there; any other level shows the list and the source tab
    // before the request starts, and tells more the higher it is.
    void reportLevels_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QStringList>("untold");
        // Data functions run after initTestCase, so the server is already listening and the
        // expected texts can contain the port of this run.
        const QString get = QStringLiteral("GET ") + m_server.url("/ok").toString();
        const QString host =
            QStringLiteral("Host: 127.0.0.1:") + QString::number(m_server.serverPort());
        const QString type = QStringLiteral("Content-Type: text/html; charset=utf-8");
        // Both places are filled with the same number, giving "36/36" for OkPage: all bytes
        // received out of all expected.
        const QString progress = QStringLiteral("%1/%1").arg(OkPage.size());
        const QString status = QStringLiteral("HTTP/1.1 200 OK");
        // The number is the index in cbStat. Levels 1 and 2 expect the same lines; level 3 adds
        // the answer's headers, 4 the request's headers and 5 the progress.
        QTest::newRow("Nincs") << 0 << QStringList{} << QStringList{get, status};
        QTest::newRow("Információs")
            << 1 << QStringList{get, status} << QStringList{type, host, progress};
        QTest::newRow("Alapszintü")
            << 2 << QStringList{get, status} << QStringList{type, host, progress};
        QTest::newRow("Rutinok") << 3 << QStringList{get, status, type}
                                 << QStringList{host, progress};
        QTest::newRow("Debug") << 4 << QStringList{get, status, type, host}
                               << QStringList{progress};
        QTest::newRow("Trace") << 5 << QStringList{get, status, type, host, progress}
                               << QStringList{};
    }
    void reportLevels()
    {
        QFETCH(int, index);
        QFETCH(QStringList, told);
        QFETCH(QStringList, untold);
        Frame frame;
        TmdiIE *window = frame.window;
        window->cbStat->setCurrentIndex(index);
        QSignalSpy shown(window, &TmdiIE::sourceShown);
        window->url->setEditText(m_server.url("/ok").toString());
        window->btnTEXTClick();
        // No event loop runs between the click and these two checks, so they see what the click
        // itself did, before any answer can arrive. This is why the test does not use fetch.
        QCOMPARE(window->lbStatus->isVisible(), index > 0);
        QCOMPARE(window->PageControl1->currentIndex(), index > 0 ? 1 : 0);
        QVERIFY(shown.wait(15000));
        const QStringList items = listItems(window->lbStatus);
        // contains() compares whole items, so a told text must be a complete line of the list;
        // being part of a longer line is not enough.
        for (const QString &text : told)
            QVERIFY2(items.contains(text), qPrintable(text + " not in: " + items.join(" | ")));
        for (const QString &text : untold)
            QVERIFY2(!items.contains(text), qPrintable(text));
        QCOMPARE(window->lbStatus->isVisible(), index > 0);
    }

    // A failure leaves the source there was and says what went wrong in the
    // status bar and in an error box.
    void failures_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("timeOut");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/").arg(closedPort())
                                 << "20000"
                                 << "Sikertelen kapcsolódás";
        // The server takes this request and never answers, so only the time-out can end it. It has
        // to run out within the 15 seconds the test waits for the message box.
        QTest::newRow("timed out") << m_server.url("/silent").toString() << "300"
                                   << "Sikertelen kapcsolódás";
        QTest::newRow("too large") << m_server.url("/big").toString() << "20000"
                                   << "Hiba történt a HTTP kapcsolódáskor";
        QTest::newRow("sent on to a file") << m_server.url("/tofile").toString() << "20000"
                                           << "Hiba történt a HTTP kapcsolódáskor";
        QTest::newRow("other kind of address") << "ftp://127.0.0.1/page.html"
                                               << "20000"
                                               << "Nem létező URL";
        QTest::newRow("no such file") << "file:///nincs/ilyen/oldal.html"
                                      << "20000"
                                      << "Nem létező URL";
    }
    void failures()
    {
        QFETCH(QString, address);
        QFETCH(QString, timeOut);
        QFETCH(QString, text);
        Frame frame;
        TmdiIE *window = frame.window;
        // Puts a known source in place first, so there is something to keep. The time-out is
        // changed only afterwards, so the short one applies just to the fetch that should fail.
        QVERIFY(fetch(window, m_server.url("/ok").toString()));
        const QString before = window->memSource->toPlainText();
        window->TimeOut->setText(timeOut);
        // Must be ready before the click, because a bad address may be reported while btnTEXTClick
        // is still running, whereas a refused or silent server is reported later. The polling
        // below accepts both.
        MessageAnswers answered;
        answered.press(QStringLiteral("OK"));
        window->url->setEditText(address);
        window->btnTEXTClick();
        QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, 15000);
        QCOMPARE(answered.last().text, text);
        QVERIFY(answered.unexpected().isEmpty());
        QCOMPARE(frame.main.statusText(), text);
        QCOMPARE(window->memSource->toPlainText(), before);
    }

    void numbersAreCheckedBeforeFetching_data()
    {
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("timeOut");
        QTest::addColumn<QString>("complaint");
        // The port is not a number here either, but the proxy is switched off, so the only
        // complaint expected is the one about the time-out.
        QTest::newRow("time-out") << false << "x1"
                                  << "húsz"
                                  << "'húsz' nem érvényes egész szám";
        QTest::newRow("proxy port") << true << "x1"
                                    << "20000"
                                    << "'x1' nem érvényes egész szám";
        // A valid integer, but above 65535, the highest TCP port; it gets the same message as text
        // that is no number.
        QTest::newRow("port too large") << true << "70000"
                                        << "20000"
                                        << "'70000' nem érvényes egész szám";
    }
    void numbersAreCheckedBeforeFetching()
    {
        QFETCH(bool, proxy);
        QFETCH(QString, port);
        QFETCH(QString, timeOut);
        QFETCH(QString, complaint);
        Frame frame;
        TmdiIE *window = frame.window;
        window->cbProxy->setChecked(proxy);
        window->edProxy->setText(QStringLiteral("127.0.0.1"));
        window->edPort->setText(port);
        window->TimeOut->setText(timeOut);
        const qsizetype requested = m_server.requested().size();
        MessageAnswers answered;
        answered.press(QStringLiteral("OK"));
        window->url->setEditText(m_server.url("/ok").toString());
        window->btnTEXTClick();
        // Checked without waiting: the complaint must come during the click itself.
        QCOMPARE(answered.count(), 1);
        QCOMPARE(answered.last().text, complaint);
        // Lets events run, so that a request started in spite of the complaint would reach the
        // server and change the count.
        QTest::qWait(100);
        QCOMPARE(m_server.requested().size(), requested);
    }

    // A second fetch ends the first one without a word.
    void secondFetchEndsTheFirst()
    {
        Frame frame;
        TmdiIE *window = frame.window;
        // No answer is prepared because no box is expected; the count must still be 0 at the end.
        MessageAnswers answered;
        window->url->setEditText(m_server.url("/silent").toString());
        window->btnTEXTClick();
        QTRY_VERIFY(m_server.requested().contains("/silent"));
        QVERIFY(fetch(window, m_server.url("/ok").toString()));
        QCOMPARE(sourceLines(window), QStringList({"<html>", "<body>rendben</body>", "</html>"}));
        // Gives a late error from the abandoned request time to appear before the boxes are
        // counted.
        QTest::qWait(100);
        QCOMPARE(answered.count(), 0);
    }

    // Through the proxy of the panel: the proxy is asked for the address.
    void fetchesThroughTheProxy()
    {
        Frame frame;
        TmdiIE *window = frame.window;
        // A client asks a proxy for the complete address instead of just the path, so the page is
        // registered under the whole URL. Names ending in .example are reserved and do not
        // resolve, so the text can only come by way of the proxy.
        m_server.servePage("http://nincs.ilyen.example/lap", "<p>a proxy felelt</p>");
        window->cbProxy->setChecked(true);
        window->edProxy->setText(QStringLiteral("127.0.0.1"));
        window->edPort->setText(QString::number(m_server.serverPort()));
        QVERIFY(fetch(window, QStringLiteral("http://nincs.ilyen.example/lap")));
        QCOMPARE(sourceLines(window), QStringList({"<p>a proxy felelt</p>"}));
    }

    void redirectsWithinTheWebAreFollowed()
    {
        Frame frame;
        TmdiIE *window = frame.window;
        window->cbStat->setCurrentIndex(2);
        QVERIFY(fetch(window, m_server.url("/moved").toString()));
        QCOMPARE(sourceLines(window), QStringList({"<html>", "<body>rendben</body>", "</html>"}));
        // The server sends the relative "/ok", but the list is expected to show the full address
        // it leads to.
        QVERIFY(listItems(window->lbStatus)
                    .contains(QStringLiteral("Location: ") + m_server.url("/ok").toString()));
    }

    void localFileSource()
    {
        Frame frame;
        // The space, the accented letter and the # test how the address is turned back into a file
        // name. QUrl writes the # as %23; left bare, it would begin a fragment and cut the name
        // short.
        const QString path = m_dir.filePath(QStringLiteral("forrás #1.html"));
        QuibTest::writeFile(path, PageLines.join(QStringLiteral("\r\n")).toUtf8());
        QVERIFY(fetch(frame.window, QUrl::fromLocalFile(path).toString()));
        QCOMPARE(sourceLines(frame.window), PageLines);
    }

    // The structured view breaks and colours the source as the editor's
    // restructuring does, and leaves that dialog's own choices alone.
    void structuredView()
    {
        Frame frame;
        TEditorFormat *format = HtmlCommands::instance()->EditorFormat;
        format->CheckBox4->setChecked(false);
        format->CheckBox2->setChecked(false);
        // A copy by value, taken after the two boxes are cleared and before the fetch, so any
        // change the structured view makes to the dialog shows up in the comparison at the end.
        const HtmlFormat::Options before = format->options();
        const bool asked = HtmlCommands::instance()->AskRestructureOptions;
        TmdiIE *window = frame.window;
        window->ShowStrukt->setChecked(true);
        QVERIFY(fetch(window, m_server.url("/flat").toString()));
        const QStringList lines = sourceLines(window);
        // The page arrives as a single line, so this many lines can only come from restructuring.
        // Below, each of the two texts must be in exactly one line, and no line may hold more than
        // one tag.
        QVERIFY2(lines.size() >= 7, qPrintable(lines.join('|')));
        QVERIFY(lines.filter(QStringLiteral("egy")).size() == 1);
        QVERIFY(lines.filter(QStringLiteral("kettő")).size() == 1);
        for (const QString &line : lines)
            QVERIFY2(line.count(u'<') <= 1, qPrintable(line));
        // Tags in colour.
        QTextCursor cursor(window->memSource->document());
        // charFormat() describes the character before the cursor, so position 1 asks about the
        // first character of the source. Text without a colour of its own also reports black here
        // and would fail the check.
        cursor.setPosition(1);
        QVERIFY(cursor.charFormat().foreground().color() != QColor(Qt::black));
        const HtmlFormat::Options after = format->options();
        QCOMPARE(after.indent, before.indent);
        QCOMPARE(after.values, before.values);
        QCOMPARE(after.tags, before.tags);
        QCOMPARE(HtmlCommands::instance()->AskRestructureOptions, asked);
    }

    // Ctrl+F in a browser window finds in the page source, also when the
    // page is in front; the next match brings the source back.
    void findInTheSource()
    {
        Frame frame;
        TmdiIE *window = frame.window;
        QVERIFY(fetch(window, m_server.url("/find").toString()));
        window->PageControl1->setCurrentIndex(0);
        // Keyboard focus and shortcuts work only in the active window, so the key press has to
        // wait for activation.
        frame.main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame.main));
        window->url->setFocus();
        QTest::keyClick(window->url, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(EditorSearch->isVisible());
        // Opening the search is enough to bring the source tab forward, before anything has been
        // looked for.
        QCOMPARE(window->PageControl1->currentWidget(), window->tsSource);
        EditorSearch->mit->setEditText(QStringLiteral("szénakazal"));
        EditorSearch->keresgomb->click();
        QCOMPARE(window->memSource->textCursor().selectedText(), QStringLiteral("szénakazal"));
        // The first match starts at position 8, inside the longer word, and the second at 37 in
        // the next line. Comparing the starts shows that the search moved on and did not find the
        // same place again, since the selected text is identical.
        const int first = window->memSource->textCursor().selectionStart();
        window->PageControl1->setCurrentIndex(0);
        EditorSearch->kovetkezo->click();
        QCOMPARE(window->memSource->textCursor().selectedText(), QStringLiteral("szénakazal"));
        QVERIFY(window->memSource->textCursor().selectionStart() > first);
        QCOMPARE(window->PageControl1->currentWidget(), window->tsSource);
        EditorSearch->hide();
    }

    // Ctrl+Enter in the address box fetches the source; in the source it
    // goes back to the page and the address box.
    void ctrlEnterSwitches()
    {
        Frame frame;
        TmdiIE *window = frame.window;
        frame.main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame.main));
        QSignalSpy shown(window, &TmdiIE::sourceShown);
        window->url->setEditText(m_server.url("/ok").toString());
        QTest::keyClick(window->url, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(shown.wait(15000));
        QCOMPARE(window->PageControl1->currentWidget(), window->tsSource);
        // Fetching a source does not count as visiting a page, so the address must not enter the
        // history.
        QVERIFY(window->history().isEmpty());
        window->memSource->setFocus();
        QTest::keyClick(window->memSource, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(window->PageControl1->currentWidget(), window->tsIE);
        // The tab changes at once, but focus may arrive only with later events, so it is polled.
        // The combo box passes typing to its inner line edit, which is the widget that holds the
        // focus.
        QTRY_VERIFY(window->url->lineEdit()->hasFocus());
    }
};

// The moc output is included below because the Q_OBJECT class is defined in a .cpp file; without
// it the meta-object code for the class would be undefined at link time.
QUIB_TEST_MAIN(TestIESource)
#include "tst_iesource.moc"
