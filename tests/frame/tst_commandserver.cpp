/*
 * Drives a CommandServer over real loopback sockets and checks what the frame, the debug log and
 * the status line made of each request. One frame, options dialog, log and server are built once
 * and shared, and init() puts them back to a known state before each test, with the window
 * minimised so that a rise can be seen. A typical test connects with connectFrom(), sends with
 * deliver(), which counts bytes through the requestHandled signal, and then compares m_opened or
 * the log rows. Tests about waiting requests hold a modal question open and watch
 * waitingRequests(). One test runs the built program as a separate process instead.
 */
#include "frame/commandrequests.h"
#include "frame/commandserver.h"
#include "frame/documentdispatcher.h"
#include "frame/mdichild.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "frame/serverdebuglog.h"
#include "messageanswers.h"
#include "platform/codepage.h"
#include "platform/peercredentials.h"
#include "platform/registry.h"
#include "quibtest.h"
#include "shared/memoedit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// connectFrom() reaches the server at this address whatever address the client is bound to, so a
// test varies the sender without touching the server's side.
const QHostAddress kLocal(QStringLiteral("127.0.0.1"));
// Linux routes all of 127/8 to the loopback device: a second local address
// that is not 127.0.0.1.
const QHostAddress kOtherLocal(QStringLiteral("127.0.0.2"));

using PeerCredentials::Owner;

// A document window that takes whatever it is given to open.
class LoadingWindow : public MdiChild
{
public:
    // Tells which window received which request. It stays empty for a window that was made without
    // a file.
    QString loaded;
    int childKind() const override { return Editor; }
    bool isEditorWindow() const override { return true; }
    // Succeeds without reading the file and leaves the error text alone, so a test sees the
    // routing of a name and not the loading of its contents.
    bool loadDocument(const QString &fileName, QString *) override
    {
        loaded = fileName;
        return true;
    }
};

// The bytes a request carries for a name: the port speaks windows-1250.
QByteArray onTheWire(const QString &name)
{
    // One byte per letter: "árvíztűrő.txt" is 13 bytes here but would be 17 in UTF-8. Sizes
    // compared with requestHandled must therefore be taken from these bytes, not from the QString.
    return CodePage::toWin1250(name);
}

// What a question hook does when the given message is shown, before it
// answers with the given button.
class QuestionHook : public MessageDialogHook
{
public:
    // Installs itself for as long as the object lives and remembers the hook it displaced. Hooks
    // nest like a stack, so they have to be destroyed in the reverse order of their creation.
    QuestionHook(std::function<void()> whileShown, QString button)
        : m_previous(CurrentMessageDialogHook()), m_whileShown(std::move(whileShown)),
          m_button(std::move(button))
    {
        SetMessageDialogHook(this);
    }
    ~QuestionHook() override { SetMessageDialogHook(m_previous); }
    int answer(QDialog &box) override
    {
        // Noted before the callback runs. The callback may spin the event loop, and the list
        // should still follow the order in which the questions appeared.
        texts << MessageBoxText(box);
        if (m_whileShown)
            m_whileShown();
        // Buttons are matched by object name, not by their visible label. If none matches, nothing
        // is clicked and the result is whatever the untouched box reports.
        for (QAbstractButton *button : MessageBoxButtons(box)) {
            if (button->objectName() == m_button)
                button->click();
        }
        return MessageBoxResult(box);
    }
    QStringList texts;

private:
    MessageDialogHook *m_previous;
    std::function<void()> m_whileShown;
    QString m_button;
};

// Senders on a thread of their own that connect to port, send request and
// close at once, as fast as they can, as the program's own second start does.
std::unique_ptr<QThread> startSenders(quint16 port, const QByteArray &request, int senders)
{
    // The lambda takes copies, so the thread does not depend on the caller's variables. It uses
    // blocking system calls because it has no event loop of its own to drive a QTcpSocket.
    std::unique_ptr<QThread> thread(QThread::create([port, request, senders] {
        for (int i = 0; i < senders; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // A connection that fails is passed over in silence here. It shows up in the caller,
            // whose count of handled or waiting requests then never reaches the number of senders
            // before the timeout.
            if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) == 0) [[maybe_unused]]
                const ssize_t sent = ::send(fd, request.constData(), size_t(request.size()), 0);
            ::close(fd);
        }
    }));
    // Returned while still running. The callers poll isFinished() before they count requests, and
    // keep the pointer until then.
    thread->start();
    return thread;
}

} // namespace

class TestCommandServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void senderFilter_data();
    void senderFilter();
    void debugLineColumns_data();
    void debugLineColumns();

    void fileOpenNames_data();
    void fileOpenNames();
    void fileOpenFromSameUser_data();
    void fileOpenFromSameUser();
    void fileOpenBySender_data();
    void fileOpenBySender();
    void senderThatClosedAtOnceIsServed();
    void senderLeavesWhileQuestionIsOpen();
    void requestsWaitWhileQuestionIsOpen();
    void burstOfSenders();
    void burstWhileQuestionIsOpen();
    void fullQueueRefusalIsTold();
    void terminateWhileQuestionIsOpen();
    void debugLines_data();
    void debugLines();
    void debugAddressFilter_data();
    void debugAddressFilter();
    void debugLinesWhileOff_data();
    void debugLinesWhileOff();
    void otherTextsAreIgnored();
    void longRequestIsBounded();
    void portChange();
    void busyPort();

private:
    std::unique_ptr<QTcpSocket> connectFrom(const QHostAddress &from);
    // Sends request and runs the event loop until the server has dealt with
    // every byte of it; gives the size and outcome of each piece.
    QList<QPair<qint64, bool>> deliver(QTcpSocket &client, const QByteArray &request);
    // isHidden() looks at the dock's own flag, so the answer does not depend on whether the
    // windows around it are on screen.
    bool logVisible() const { return !ServerDebugLog->dock()->isHidden(); }

    // The options, log and server below are built on this frame and held as plain pointers that
    // nothing here deletes. They must not be used once m_main has been reset.
    std::unique_ptr<TQuibMain> m_main;
    TOptions *m_options = nullptr;
    TServerDebugLog *m_log = nullptr;
    CommandServer *m_server = nullptr;
    // Created before the frame, so that messages shown while the frame and its settings come up
    // are already answered. Its count is cleared after set-up and has to be zero at the end.
    std::unique_ptr<MessageAnswers> m_answers;
    // What the frame was asked to open, in order.
    QStringList m_opened;
    QTemporaryDir m_files;
    QString file(const QString &name) const { return m_files.filePath(name); }
};

void TestCommandServer::initTestCase()
{
    QuibTest::resetSandbox();
    m_answers = std::make_unique<MessageAnswers>();
    m_main = std::make_unique<TQuibMain>();
    m_options = new TOptions(m_main.get());
    m_log = new TServerDebugLog(m_main.get());
    m_server = new CommandServer(m_main.get());
    QString error;
    // Port 0 lets the system choose a free port, which keeps parallel runs apart. Tests read the
    // number back from serverPort() and never assume one.
    QVERIFY2(m_server->listen(0, &error), qPrintable(error));
    // Whatever the settings showed on creation is not the port's business.
    m_answers->clear();
    QVERIFY(m_files.isValid());
    // The files have to exist on disk because the frame skips names that are not existing regular
    // files. Their contents do not matter.
    for (const char *name : {"a.txt", "b.txt", "b c.sql"})
        QuibTest::writeFile(file(QString::fromLatin1(name)), "x");
    QuibTest::writeFile(file(QStringLiteral("árvíztűrő.txt")), "x");
    QVERIFY(QDir().mkpath(file(QStringLiteral("folder"))));
    QCOMPARE(::mkfifo(QFile::encodeName(file(QStringLiteral("pipe"))).constData(), 0600), 0);
}

void TestCommandServer::cleanupTestCase()
{
    // The frame goes first, so a box shown during its destruction is counted as well. The
    // questions a test provokes on purpose are answered by its own QuestionHook and do not reach
    // this count.
    m_main.reset();
    // No request, accepted or refused, shows a box.
    QCOMPARE(m_answers->count(), 0);
}

void TestCommandServer::init()
{
    // fileOpenBySender() installs a look-up that refers to one of its local variables. Putting the
    // real one back before each test keeps a later connection from calling into a function that
    // has already returned.
    m_server->setOwnerLookup(
        [](const QTcpSocket &socket) { return PeerCredentials::peerOwner(socket); });
    m_main->PendingFiles.clear();
    m_opened.clear();
    // The frame reports every file it goes on to open; no tool opens it here.
    m_main->Documents->newEditor = nullptr;
    // This is the record the tests compare. A file is listed once for each time it is opened, so
    // repeats and order are both visible.
    m_main->Documents->addToQuickList = [this](const QString &file) { m_opened.append(file); };
    m_main->setStatusText(QString());
    // An accepted request brings the window up and a refused one does not. Starting minimised
    // makes isMinimized() a test of that.
    m_main->showMinimized();
    m_log->lvDebug->clear();
    m_log->cbListen->setChecked(true);
    m_log->dock()->hide();
    // With the setting on, the log listening and "*" as filter, debug lines are accepted from any
    // address. Tests that want a refusal change one of these after init().
    m_options->cbSDL->setChecked(true);
    m_options->SDLFilter->setText(QStringLiteral("*"));
}

std::unique_ptr<QTcpSocket> TestCommandServer::connectFrom(const QHostAddress &from)
{
    auto client = std::make_unique<QTcpSocket>();
    // Binding before connecting fixes the source address the server will see, and port 0 leaves
    // the port to the system. A failure gives a null pointer, which callers must check before use.
    if (!client->bind(from, 0))
        return {};
    client->connectToHost(kLocal, m_server->serverPort());
    // This works although the server lives in the same thread and cannot run meanwhile: the kernel
    // completes the connection for a listening socket. The server takes it later, once the event
    // loop turns.
    if (!client->waitForConnected(5000))
        return {};
    return client;
}

QList<QPair<qint64, bool>> TestCommandServer::deliver(QTcpSocket &client, const QByteArray &request)
{
    // The spy exists before anything is written, so no piece can be missed. It counts requests
    // from any connection, so deliver() is right only while no other sender's request can finish
    // at the same time.
    QSignalSpy handled(m_server, &CommandServer::requestHandled);
    client.write(request);
    QList<QPair<qint64, bool>> pieces;
    qint64 done = 0;
    // TCP keeps no message borders and the server may cut a long request, so the loop adds up
    // bytes instead of expecting one signal. If nothing comes for five seconds it gives up, and
    // the short list fails the caller's comparison.
    while (done < request.size()) {
        if (handled.isEmpty() && !handled.wait(5000))
            break;
        while (!handled.isEmpty()) {
            const QList<QVariant> args = handled.takeFirst();
            // The first argument is the number of bytes in the piece, the second whether it was
            // accepted.
            pieces.append({args[0].toLongLong(), args[1].toBool()});
            done += args[0].toLongLong();
        }
    }
    return pieces;
}

void TestCommandServer::senderFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");
    // The last dot matters because entries are plain prefixes: "192.168.1" without it would also
    // let in 192.168.10.5.
    QTest::newRow("prefix matches") << "192.168.1."
                                    << "192.168.1.20" << true;
    QTest::newRow("prefix refuses") << "192.168.1."
                                    << "10.0.0.1" << false;
    QTest::newRow("star alone") << "*"
                                << "10.0.0.1" << true;
    QTest::newRow("empty") << ""
                           << "10.0.0.1" << true;
    // The star is removed and what remains is the prefix, so "10.*" acts as "10.".
    QTest::newRow("star dropped from entry") << "10.*"
                                             << "10.0.0.1" << true;
    QTest::newRow("second entry") << "192.168.1.;10.0."
                                  << "10.0.0.1" << true;
    QTest::newRow("blanks before entry") << "192.168.1.;   10.0."
                                         << "10.0.0.1" << true;
    QTest::newRow("line breaks") << "192.168.1.\r\n10.0."
                                 << "10.0.0.1" << true;
    // An empty entry must be skipped, because an empty prefix would match any address and defeat
    // the filter. Only a filter that is empty as a whole lets everybody in.
    QTest::newRow("empty entries") << ";;192.168.1.;;"
                                   << "10.0.0.1" << false;
    QTest::newRow("blank after entry is part of it") << "10.0. "
                                                     << "10.0.0.1" << false;
    QTest::newRow("prefix, not substring") << "0.0.1"
                                           << "10.0.0.1" << false;
    QTest::newRow("IPv6 sender") << "::1"
                                 << "::1" << true;
}

void TestCommandServer::senderFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    QCOMPARE(CommandRequests::debugSenderAllowed(filter, address), allowed);
}

void TestCommandServer::debugLineColumns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("module");
    QTest::newRow("module and text") << "Mod|Hello"
                                     << "Hello"
                                     << "Mod";
    // Without a bar there is no module name, so the sender's address, given as the second argument
    // of parseDebugLine(), takes its place.
    QTest::newRow("text alone") << "Hello"
                                << "Hello"
                                << "10.0.0.1";
    // A bar in first position does not split: it stays in the caption, and the module is empty
    // rather than the sender's address.
    QTest::newRow("bar first") << "|Hello"
                               << "|Hello"
                               << "";
    QTest::newRow("first bar splits") << "a|b|c"
                                      << "b|c"
                                      << "a";
    QTest::newRow("empty text") << "Mod|"
                                << ""
                                << "Mod";
    QTest::newRow("nothing") << ""
                             << ""
                             << "10.0.0.1";
    // The pair that is removed is LF followed by CR. The usual CR LF is the other way round and
    // stays, as the next row shows.
    QTest::newRow("LF CR pairs dropped") << "M|one\n\rtwo\n\r"
                                         << "onetwo"
                                         << "M";
    QTest::newRow("CR LF stays") << "M|one\r\ntwo"
                                 << "one\r\ntwo"
                                 << "M";
}

void TestCommandServer::debugLineColumns()
{
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(QString, module);
    const CommandRequests::DebugLine line =
        CommandRequests::parseDebugLine(text, QStringLiteral("10.0.0.1"));
    QCOMPARE(line.caption, caption);
    QCOMPARE(line.module, module);
}

void TestCommandServer::fileOpenNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    // "%" ends a name and does not merely separate two. What follows the last one may be a name
    // that was cut off, so it is dropped instead of being opened as some other file.
    QTest::newRow("unterminated name dropped") << "a.txt%b.txt" << QStringList{"a.txt"};
    QTest::newRow("nothing") << "" << QStringList();
    // The parser keeps empty names. Leaving them out is the job of the step that opens files,
    // which fileOpenFromSameUser() checks with an empty name of its own.
    QTest::newRow("two in a row give an empty name") << "a%%b%" << QStringList{"a", "", "b"};
    QTest::newRow("blank kept") << "b c.sql%" << QStringList{"b c.sql"};
}

void TestCommandServer::fileOpenNames()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QCOMPARE(CommandRequests::fileOpenNames(text), names);
}

void TestCommandServer::fileOpenFromSameUser_data()
{
    // Names below the test's folder; the request ends each with "%" unless
    // the row says otherwise.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("lastTerminated");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("unterminated name dropped")
        << QStringList{"a.txt", "b.txt"} << false << QStringList{"a.txt"};
    // The request is then just the nine bytes "FILEOPEN:". It still counts as accepted and still
    // brings the window up.
    QTest::newRow("nothing to open") << QStringList() << true << QStringList();
    // The paths under the test's folder begin with a slash as well, so the row shows that "/HIDE"
    // opens nothing while a full path in the same request does.
    QTest::newRow("switch and blank")
        << QStringList{"/HIDE", "b c.sql"} << true << QStringList{"b c.sql"};
    QTest::newRow("windows-1250 name")
        << QStringList{"árvíztűrő.txt"} << true << QStringList{"árvíztűrő.txt"};
    // Only regular files that exist: a pipe would hang the reader.
    QTest::newRow("only existing regular files")
        << QStringList{"missing.txt", "folder", "pipe", "a.txt", ""} << true
        << QStringList{"a.txt"};
}

void TestCommandServer::fileOpenFromSameUser()
{
    QFETCH(QStringList, names);
    QFETCH(bool, lastTerminated);
    QFETCH(QStringList, files);
    QByteArray request("FILEOPEN:");
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Switches and empty names go out as they are; the others get the folder put in front.
        // With "a.txt", "b.txt" and lastTerminated false, the text ends in "b.txt" without "%", so
        // one file is expected.
        const QString name =
            names[i].startsWith(QLatin1Char('/')) || names[i].isEmpty() ? names[i] : file(names[i]);
        request += onTheWire(name);
        if (i + 1 < names.size() || lastTerminated)
            request += '%';
    }
    QStringList expected;
    for (const QString &name : files)
        expected << file(name);
    // Names still queued from before are not opened with the request's.
    m_main->PendingFiles = {QStringLiteral("left over")};
    const auto client = connectFrom(kLocal);
    QVERIFY(client);
    const auto pieces = deliver(*client, request);
    QCOMPARE(pieces, (QList<QPair<qint64, bool>>{{request.size(), true}}));
    QCOMPARE(m_opened, expected);
    // Holds for each row, including those where no file was there to open.
    QVERIFY(!m_main->isMinimized());
}

void TestCommandServer::fileOpenBySender_data()
{
    QTest::addColumn<QString>("from");
    // The owner the kernel names for the sender's socket; Unknown with
    // nobody asked leaves the real look-up in place.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("uid");
    QTest::addColumn<bool>("accepted");
    const int me = int(PeerCredentials::currentUser());
    // The real look-up is used and would name the same user, yet the request is refused: for file
    // requests the sender's address has to fit too.
    QTest::newRow("another local address") << "127.0.0.2" << -1 << 0 << false;
    QTest::newRow("another user's socket") << "127.0.0.1" << int(Owner::Held) << me + 4242 << false;
    // The uid is the right one here, so the refusal must come from the kind. An owner that could
    // not be determined is not given the benefit of the doubt.
    QTest::newRow("owner cannot be asked") << "127.0.0.1" << int(Owner::Unknown) << me << false;
    // A sender that closed at once no longer has a socket to ask about. It is accepted without a
    // uid, and the 0 in this row plays no part.
    QTest::newRow("sender already gone") << "127.0.0.1" << int(Owner::Gone) << 0 << true;
    QTest::newRow("same user") << "127.0.0.1" << int(Owner::Held) << me << true;
    QTest::newRow("same user, as the kernel says") << "127.0.0.1" << -1 << 0 << true;
}

void TestCommandServer::fileOpenBySender()
{
    QFETCH(QString, from);
    QFETCH(int, kind);
    QFETCH(int, uid);
    QFETCH(bool, accepted);
    int asked = 0;
    // A kind of -1 keeps the real look-up that init() installed. The counter then stays 0, which
    // the check on asked below allows for.
    if (kind >= 0)
        m_server->setOwnerLookup([&asked, kind, uid](const QTcpSocket &) {
            ++asked;
            return Owner{Owner::Kind(kind), uint(uid)};
        });
    const auto client = connectFrom(QHostAddress(from));
    QVERIFY(client);
    const QByteArray request = "FILEOPEN:" + onTheWire(file("a.txt")) + "%";
    const auto pieces = deliver(*client, request);
    QCOMPARE(pieces, (QList<QPair<qint64, bool>>{{request.size(), accepted}}));
    QCOMPARE(m_opened, accepted ? QStringList{file("a.txt")} : QStringList());
    // The owner is asked once, when the connection is taken.
    QCOMPARE(asked, kind >= 0 ? 1 : 0);
    // A refused request does not bring the window up.
    QCOMPARE(m_main->isMinimized(), !accepted);
}

void TestCommandServer::senderThatClosedAtOnceIsServed()
{
    // The program's own second start sends one piece and closes at once,
    // before the server has even taken the connection.
    QTcpSocket client;
    // The waitFor calls in this test block without running the application's event loop. The
    // server therefore gets its first turn in handled.wait(), when the client has already sent and
    // gone.
    client.connectToHost(kLocal, m_server->serverPort());
    QVERIFY(client.waitForConnected(5000));
    const QByteArray request = "FILEOPEN:" + onTheWire(file("b c.sql")) + "%";
    QSignalSpy handled(m_server, &CommandServer::requestHandled);
    client.write(request);
    QVERIFY(client.waitForBytesWritten(5000));
    client.disconnectFromHost();
    // The socket may already be closed when disconnectFromHost() returns, and waiting for a
    // disconnection in that state fails.
    if (client.state() != QAbstractSocket::UnconnectedState)
        QVERIFY(client.waitForDisconnected(5000));
    QVERIFY(handled.wait(5000));
    QCOMPARE(handled.first().at(1).toBool(), true);
    QCOMPARE(m_opened, QStringList{file("b c.sql")});
}

void TestCommandServer::senderLeavesWhileQuestionIsOpen()
{
    // An editor is active, so the request's file asks whether to open a new
    // window; while that question is open the sender sends once more and
    // goes away.
    QList<QPointer<LoadingWindow>> windows;
    m_main->Documents->newEditor = [this, &windows](bool) {
        auto *window = new LoadingWindow;
        m_main->addChild(window);
        // The new window has to be the active one, since it is an active editor that makes the
        // next file ask its question.
        m_main->mdi()->setActiveSubWindow(window->subWindow());
        windows << window;
        return window;
    };
    // Opens a first, empty window by hand. With one more for each of the two requests that makes
    // three, and index 0 is the one that loaded nothing.
    m_main->Documents->newEditor(false);
    QCOMPARE(m_main->activeChild(), windows.first().data());

    auto client = connectFrom(kLocal);
    QVERIFY(client);
    bool left = false;
    QuestionHook question(
        [this, &client, &left] {
            // The second file asks as well and comes through here again. By then client has been
            // reset, so the steps below must not run twice.
            if (left)
                return;
            left = true;
            // The connection is read while the question is open, not only
            // once its first request has been dealt with.
            client->write("FILEOPEN:" + onTheWire(file("b.txt")) + "%");
            QVERIFY(client->waitForBytesWritten(5000));
            // Waits until the server has read the second request. Only after that may the
            // connection be aborted, or the bytes could be lost on the way and the test would
            // prove nothing.
            QTRY_COMPARE(m_server->waitingRequests(), 1);
            client->abort();
            client.reset();
            // The server's end of the connection goes while the question is open.
            QTRY_VERIFY(m_server->findChildren<QTcpSocket *>().isEmpty());
        },
        QStringLiteral("Yes"));
    const QByteArray request = "FILEOPEN:" + onTheWire(file("a.txt")) + "%";
    QSignalSpy handled(m_server, &CommandServer::requestHandled);
    client->write(request);
    QVERIFY(client->waitForBytesWritten(5000));
    // Both requests are served although their connection is gone, so a waiting request must not
    // depend on the socket it came from.
    QTRY_COMPARE(handled.size(), 2);
    QCOMPARE(handled.at(0).at(1).toBool(), true);
    QCOMPARE(handled.at(1).at(1).toBool(), true);
    QCOMPARE(question.texts, QStringList(2, "Kíván új ablakot nyitni az állománynak?"));
    QCOMPARE(m_opened, (QStringList{file("a.txt"), file("b.txt")}));
    QCOMPARE(windows.size(), 3);
    QCOMPARE(windows.at(1)->loaded, file("a.txt"));
    QCOMPARE(windows.at(2)->loaded, file("b.txt"));

    // The port goes on serving.
    const auto next = connectFrom(kLocal);
    QVERIFY(next);
    QCOMPARE(deliver(*next, "DEBUG:M|after"), (QList<QPair<qint64, bool>>{{13, true}}));
    for (const QPointer<LoadingWindow> &window : std::as_const(windows))
        delete window;
}

void TestCommandServer::requestsWaitWhileQuestionIsOpen()
{
    QDialog question(m_main.get());
    question.setModal(true);
    // show() returns at once, unlike exec(), so the test stays in control while the program counts
    // as busy with a modal question.
    question.show();
    QTRY_VERIFY(QApplication::activeModalWidget() == &question);

    QSignalSpy handled(m_server, &CommandServer::requestHandled);
    const auto first = connectFrom(kLocal);
    const auto second = connectFrom(kLocal);
    QVERIFY(first && second);
    first->write("FILEOPEN:" + onTheWire(file("a.txt")) + "%");
    second->write("FILEOPEN:" + onTheWire(file("b.txt")) + "%");
    QTRY_COMPARE(m_server->waitingRequests(), 2);
    // A debug line asks nothing and need not wait.
    const auto third = connectFrom(kLocal);
    QVERIFY(third);
    // The two file requests are still waiting and send no signal, so the single piece of 17 bytes
    // can only be the debug line.
    QCOMPARE(deliver(*third, "DEBUG:M|meanwhile"), (QList<QPair<qint64, bool>>{{17, true}}));
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(m_server->waitingRequests(), 2);

    question.close();
    QTRY_COMPARE(m_opened, (QStringList{file("a.txt"), file("b.txt")}));
    QCOMPARE(m_server->waitingRequests(), 0);
    // Two file requests and one debug line. A waiting request is reported when it is dealt with,
    // not when it is read.
    QCOMPARE(handled.size(), 3);
}

void TestCommandServer::burstOfSenders()
{
    constexpr int senders = 300;
    QSignalSpy handled(m_server, &CommandServer::requestHandled);
    const QByteArray request = "FILEOPEN:" + onTheWire(file("a.txt")) + "%";
    const auto thread = startSenders(m_server->serverPort(), request, senders);
    // Polling keeps the event loop going, so the server can take connections while the thread
    // sends. A blocking wait on the thread would stop the server, and the senders could stall once
    // the listen queue is full.
    QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(handled.size(), senders, 30000);
    for (const QList<QVariant> &args : std::as_const(handled))
        QVERIFY(args.at(1).toBool());
    // All senders name the same file and each request counts: repeats are not merged.
    QCOMPARE(m_opened.size(), senders);
}

void TestCommandServer::burstWhileQuestionIsOpen()
{
    // A file manager opening many files while the program asks something:
    // every request waits for the answer, none is refused.
    QDialog question(m_main.get());
    question.setModal(true);
    question.show();
    QTRY_VERIFY(QApplication::activeModalWidget() == &question);
    constexpr int senders = 1000;
    QSignalSpy handled(m_server, &CommandServer::requestHandled);
    const QByteArray request = "FILEOPEN:" + onTheWire(file("a.txt")) + "%";
    const auto thread = startSenders(m_server->serverPort(), request, senders);
    QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 30000);
    // Every request has been read: it waits or it was refused.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->waitingRequests() + handled.size(), senders, 30000);
    QCOMPARE(handled.size(), 0);
    QVERIFY(m_opened.isEmpty());

    question.close();
    QTRY_COMPARE_WITH_TIMEOUT(handled.size(), senders, 30000);
    for (const QList<QVariant> &args : std::as_const(handled))
        QVERIFY(args.at(1).toBool());
    QCOMPARE(m_opened.size(), senders);
    // A refusal for want of room would leave a text in the status line and a row in the log, so
    // both must be empty here.
    QCOMPARE(m_main->statusText(), QString());
    QCOMPARE(m_log->lvDebug->topLevelItemCount(), 0);
}

void TestCommandServer::fullQueueRefusalIsTold()
{
    QDialog question(m_main.get());
    question.setModal(true);
    question.show();
    QTRY_VERIFY(QApplication::activeModalWidget() == &question);
    // Requests of 8 KB each: the queue holds as many of them as fit in its size.
    const QByteArray name = onTheWire(file("a.txt")) + '%';
    QByteArray request("FILEOPEN:");
    // Adds whole names while they fit into 8192 bytes. With a name of 30 bytes including "%", 272
    // of them give 9 + 272 * 30 = 8169, and one more would give 8199.
    while (request.size() + name.size() <= 8 * 1024)
        request += name;
    // Whole requests that fit, rounded down. Were the limit 100000 bytes, 12 requests of 8169
    // would take 98028, and the 1972 left over could not hold another.
    const qint64 fit = TQuibMain::MaxWaitingOpenBytes / request.size();
    QSignalSpy handled(m_server, &CommandServer::requestHandled);
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (qint64 i = 0; i < fit; ++i) {
        clients.push_back(connectFrom(kLocal));
        QVERIFY(clients.back());
        clients.back()->write(request);
        // Waits for each request before the next is sent, so the count rises one by one and a
        // refusal that came too early would show at its exact place.
        QTRY_COMPARE(m_server->waitingRequests(), int(i + 1));
    }
    QCOMPARE(handled.size(), 0);
    QCOMPARE(m_main->statusText(), QString());

    // One more of the same size does not fit: it is refused, and the user
    // learns which files did not open, as many as the status line can show.
    QStringList lastNames{file("b c.sql"), file("árvíztűrő.txt")};
    QByteArray last = "FILEOPEN:" + onTheWire(lastNames[0]) + "%" + onTheWire(lastNames[1]) + "%";
    // Padded until it is at least as long as the requests that wait, so it cannot slip into the
    // room left over. The two distinct names stand first, where the shortened message still shows
    // them.
    while (last.size() < request.size()) {
        last += name;
        lastNames << file("a.txt");
    }
    const auto client = connectFrom(kLocal);
    QVERIFY(client);
    // The refusal comes at once, while the question is still open. It does not wait for an answer,
    // and the queue is left as it was.
    QCOMPARE(deliver(*client, last), (QList<QPair<qint64, bool>>{{last.size(), false}}));
    QCOMPARE(m_server->waitingRequests(), int(fit));
    const QString told = QStringLiteral("Túl sok megnyitási kérés várakozik, nem nyílt meg: ") +
                         lastNames.join(QStringLiteral(", ")).left(200) + QStringLiteral("...");
    QCOMPARE(m_main->statusText(), told);
    QCOMPARE(m_log->lvDebug->topLevelItemCount(), 1);
    QCOMPARE(m_log->lvDebug->topLevelItem(0)->text(0), told);
    QCOMPARE(m_log->lvDebug->topLevelItem(0)->text(2), QStringLiteral("Quib"));

    // The waiting ones open once the question is answered; the refused one not.
    question.close();
    QTRY_COMPARE_WITH_TIMEOUT(handled.size(), int(fit) + 1, 30000);
    // Nine is the length of "FILEOPEN:". In the example of 8169 bytes and names of 30, (8169 - 9)
    // / 30 gives back the 272 names.
    const qsizetype perRequest = (request.size() - 9) / name.size();
    QCOMPARE(m_opened.size(), fit * perRequest);
    QCOMPARE(m_opened.count(file("a.txt")), m_opened.size());
}

void TestCommandServer::terminateWhileQuestionIsOpen()
{
    const QString binary = QStringLiteral(QUIB_BINARY_DIR "/quib");
    if (!QFileInfo::exists(binary))
        QSKIP("the program is not built");
    // Listening for a moment is a way to find a free port. It has to be closed again before the
    // program starts, or the program could not listen there.
    QTcpServer spare;
    QVERIFY(spare.listen(QHostAddress::LocalHost, 0));
    const quint16 port = spare.serverPort();
    spare.close();
    {
        // The program is another process and reads its port from the stored settings, so the value
        // must be flushed before it is started.
        Registry reg;
        QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\Common"), true));
        QVERIFY(reg.writeString(QStringLiteral("Port"), QString::number(port)));
        QVERIFY(reg.flush());
    }
    QProcess quib;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    quib.setProcessEnvironment(env);
    quib.start(binary, {file("a.txt")});
    QVERIFY(quib.waitForStarted());
    auto connected = [port] {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(kLocal, port);
        return client->waitForConnected(1000) ? std::move(client) : nullptr;
    };
    std::unique_ptr<QTcpSocket> first;
    // A loaded machine can take long to start the program; only a failure waits this long.
    QTRY_VERIFY_WITH_TIMEOUT((first = connected()) != nullptr, 60000);
    // a.txt is open in an editor, so b.txt asks whether to open a new window;
    // it is among the recent files just before the question comes.
    const QString userReg = Registry::fileName(Registry::CurrentUser);
    // The settings file is the test's view into the other process, so the test polls it to learn
    // how far the program has got.
    QTRY_VERIFY_WITH_TIMEOUT(QuibTest::readFile(userReg).contains(QFile::encodeName(file("a.txt"))),
                             60000);
    first->write("FILEOPEN:" + onTheWire(file("b.txt")) + "%");
    QVERIFY(first->waitForBytesWritten(5000));
    QTRY_VERIFY_WITH_TIMEOUT(QuibTest::readFile(userReg).contains(QFile::encodeName(file("b.txt"))),
                             60000);
    // Another request waits behind the question.
    const auto second = connected();
    QVERIFY(second);
    second->write("FILEOPEN:" + onTheWire(file("b c.sql")) + "%");
    QVERIFY(second->waitForBytesWritten(5000));

    quib.terminate();
    const bool finished = quib.waitForFinished(15000);
    // Killed before the check, because a failing QVERIFY leaves the function at once and the
    // program would still be running then.
    if (!finished)
        quib.kill();
    QVERIFY(finished);
    // A process that simply dies from the termination signal is reported as crashed. A normal exit
    // with code 0 means the program took the signal and closed in order, despite the open question
    // and the waiting request.
    QCOMPARE(quib.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quib.exitCode(), 0);
}

void TestCommandServer::debugLines_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("module");
    QTest::newRow("module and text") << QByteArray("DEBUG:Mod|Hello") << "Hello"
                                     << "Mod";
    QTest::newRow("text alone") << QByteArray("DEBUG:Hello") << "Hello"
                                << "127.0.0.1";
    QTest::newRow("bar first") << QByteArray("DEBUG:|Hello") << "|Hello"
                               << "";
    // A hex escape swallows any hex digits that follow it. It works here because the next letters
    // are r, s and z; before a letter from a to f the literal would have to be split.
    QTest::newRow("windows-1250") << QByteArray("DEBUG:T\xF6rl\xE9s|\xE1rv\xEDzt\xFBr\xF5")
                                  << "árvíztűrő"
                                  << "Törlés";
    QTest::newRow("shown as plain text") << QByteArray("DEBUG:<b>x</b>") << "<b>x</b>"
                                         << "127.0.0.1";
}

void TestCommandServer::debugLines()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, caption);
    QFETCH(QString, module);
    const auto client = connectFrom(kLocal);
    QVERIFY(client);
    QCOMPARE(deliver(*client, request), (QList<QPair<qint64, bool>>{{request.size(), true}}));
    QCOMPARE(m_log->lvDebug->topLevelItemCount(), 1);
    const QTreeWidgetItem *row = m_log->lvDebug->topLevelItem(0);
    QCOMPARE(row->text(0), caption);
    QCOMPARE(row->text(2), module);
    // A date with a dot after each part, the time, and three digits in brackets. Static, so the
    // pattern is compiled once for all rows.
    static const QRegularExpression stamp(
        QStringLiteral("^\\d{4}\\.\\d\\d\\.\\d\\d\\. \\d\\d:\\d\\d:\\d\\d \\(\\d{3}\\)$"));
    QVERIFY2(stamp.match(row->text(1)).hasMatch(), qPrintable(row->text(1)));
    // The hidden log comes up with the line; a minimised program comes back.
    QVERIFY(logVisible());
    QVERIFY(!m_main->isMinimized());
    QCOMPARE(m_main->statusText(), QString());

    // The next line on the same connection goes below it.
    QCOMPARE(deliver(*client, "DEBUG:M|next"), (QList<QPair<qint64, bool>>{{12, true}}));
    QCOMPARE(m_log->lvDebug->topLevelItemCount(), 2);
    QCOMPARE(m_log->lvDebug->topLevelItem(1)->text(0), QStringLiteral("next"));
}

void TestCommandServer::debugAddressFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("other network refused") << "192.168.1."
                                           << "127.0.0.1" << false;
    QTest::newRow("star accepts all") << "*"
                                      << "127.0.0.2" << true;
    QTest::newRow("own prefix") << "127.0.0.2"
                                << "127.0.0.2" << true;
    QTest::newRow("own prefix refuses others") << "127.0.0.2"
                                               << "127.0.0.1" << false;
    // The blank after the semicolon is dropped, so the second entry is "127." and matches the
    // sender.
    QTest::newRow("second entry") << "192.168.1.; 127."
                                  << "127.0.0.1" << true;
}

void TestCommandServer::debugAddressFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, from);
    QFETCH(bool, accepted);
    // Set while the server is already listening: the filter takes effect without a restart of the
    // port.
    m_options->SDLFilter->setText(filter);
    const auto client = connectFrom(QHostAddress(from));
    QVERIFY(client);
    const QByteArray request("DEBUG:Mod|Hello");
    QCOMPARE(deliver(*client, request), (QList<QPair<qint64, bool>>{{request.size(), accepted}}));
    QCOMPARE(m_log->lvDebug->topLevelItemCount(), accepted ? 1 : 0);
    QCOMPARE(m_main->statusText(),
             accepted ? QString()
                      : QStringLiteral("Server Debug Log kérés elutasítva: IP=") + from);
    // A refused line neither shows the log nor raises the window. The status line is the one place
    // that tells of it.
    QCOMPARE(logVisible(), accepted);
    QCOMPARE(m_main->isMinimized(), !accepted);
}

void TestCommandServer::debugLinesWhileOff_data()
{
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("listen");
    QTest::newRow("setting off") << false << true;
    QTest::newRow("log not listening") << true << false;
}

void TestCommandServer::debugLinesWhileOff()
{
    QFETCH(bool, setting);
    QFETCH(bool, listen);
    m_options->cbSDL->setChecked(setting);
    m_log->cbListen->setChecked(listen);
    // Not even a refusal is reported while the log is off.
    m_options->SDLFilter->setText(QStringLiteral("192.168.1."));
    // A marker instead of an empty text, so that clearing the status line would be noticed as
    // well.
    m_main->setStatusText(QStringLiteral("before"));
    const auto client = connectFrom(kLocal);
    QVERIFY(client);
    // The 15 bytes are still read and reported as not accepted, so a sender is not left hanging
    // while the log is off.
    QCOMPARE(deliver(*client, "DEBUG:Mod|Hello"), (QList<QPair<qint64, bool>>{{15, false}}));
    QCOMPARE(m_log->lvDebug->topLevelItemCount(), 0);
    QCOMPARE(m_main->statusText(), QStringLiteral("before"));
    QVERIFY(!logVisible());
    QVERIFY(m_main->isMinimized());
}

void TestCommandServer::otherTextsAreIgnored()
{
    const auto client = connectFrom(kLocal);
    QVERIFY(client);
    // The keyword counts only at the very start, in capitals and with its colon. All four go over
    // one connection, so an ignored text does not cost the sender its connection.
    for (const QByteArray &request : {QByteArray("HELLO"), QByteArray("fileopen:a.txt%"),
                                      QByteArray(" FILEOPEN:a.txt%"), QByteArray("DEBUG")}) {
        QCOMPARE(deliver(*client, request), (QList<QPair<qint64, bool>>{{request.size(), false}}));
    }
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(m_log->lvDebug->topLevelItemCount(), 0);
    QVERIFY(m_main->isMinimized());
}

void TestCommandServer::longRequestIsBounded()
{
    const QByteArray name = onTheWire(file("a.txt"));
    QByteArray request("FILEOPEN:");
    int names = 0;
    // Long enough to be cut into several pieces. The names are counted so that the test can show
    // that not all of them were opened.
    while (request.size() < 200 * 1024) {
        request += name + '%';
        ++names;
    }
    const auto client = connectFrom(kLocal);
    QVERIFY(client);
    const auto pieces = deliver(*client, request);
    qint64 total = 0;
    for (const auto &[bytes, accepted] : pieces) {
        QVERIFY(bytes <= CommandRequests::MaxRequestBytes);
        total += bytes;
    }
    QCOMPARE(total, request.size());
    QVERIFY(pieces.size() >= 4);
    // The first piece opens the complete names it holds; the rest of the
    // request starts with no keyword and opens nothing.
    QVERIFY(pieces.first().second);
    for (qsizetype i = 1; i < pieces.size(); ++i)
        QVERIFY(!pieces[i].second);
    // Whole names in the first piece: nine bytes of keyword, then the name and its "%". A piece of
    // 1000 bytes with 30 bytes per name would give (1000 - 9) / 30 = 33, and the one byte left
    // over belongs to a name that was cut and is dropped.
    QCOMPARE(m_opened.size(), (pieces.first().first - 9) / (name.size() + 1));
    QVERIFY(m_opened.size() < names);
    QCOMPARE(m_opened, QStringList(m_opened.size(), file("a.txt")));
}

void TestCommandServer::portChange()
{
    const quint16 oldPort = m_server->serverPort();
    QTcpServer spare;
    QVERIFY(spare.listen(QHostAddress::Any, 0));
    // The old port is still in use at this point, so the system cannot hand out the same number
    // again.
    const quint16 newPort = spare.serverPort();
    spare.close();
    QVERIFY(newPort != oldPort);

    auto stale = connectFrom(kLocal);
    QVERIFY(stale);
    m_server->close();
    QVERIFY(!m_server->isListening());
    QString error;
    QVERIFY2(m_server->listen(newPort, &error), qPrintable(error));
    QVERIFY(m_server->isListening());
    QCOMPARE(m_server->serverPort(), newPort);
    // Closing dropped the connection made to the old port.
    QTRY_COMPARE(stale->state(), QAbstractSocket::UnconnectedState);

    QTcpSocket old;
    QSignalSpy failed(&old, &QAbstractSocket::errorOccurred);
    old.connectToHost(kLocal, oldPort);
    // wait() counts only signals that come from now on. A refusal reported during connectToHost()
    // is caught by the second condition.
    QVERIFY(failed.wait(5000) || !failed.isEmpty());
    QCOMPARE(old.error(), QAbstractSocket::ConnectionRefusedError);

    // connectFrom() asks the server for its port each time, so this test and those after it follow
    // the move to the new one.
    const auto client = connectFrom(kLocal);
    QVERIFY(client);
    QCOMPARE(client->peerPort(), newPort);
    const QByteArray request = "FILEOPEN:" + onTheWire(file("a.txt")) + "%";
    QCOMPARE(deliver(*client, request), (QList<QPair<qint64, bool>>{{request.size(), true}}));
    QCOMPARE(m_opened, QStringList{file("a.txt")});
}

void TestCommandServer::busyPort()
{
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::Any, 0));
    // A second server of its own, so the failed attempt leaves the shared one listening
    // undisturbed.
    CommandServer server;
    QString error;
    QVERIFY(!server.listen(other.serverPort(), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!server.isListening());
    // The port frees up: the same server listens there now.
    const quint16 port = other.serverPort();
    other.close();
    // A failed listen() must leave the object usable for another try. The error string still holds
    // the text of the first attempt, so success is judged by the return value alone.
    QVERIFY2(server.listen(port, &error), qPrintable(error));
    QCOMPARE(server.serverPort(), port);
}

// The generated moc code is included below because the class with Q_OBJECT is declared in a source
// file and not in a header. It has to come after the class.
QUIB_TEST_MAIN(TestCommandServer)
#include "tst_commandserver.moc"
