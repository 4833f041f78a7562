#include "frame/commandrequests.h"
#include "frame/commandserver.h"
#include "frame/documentdispatcher.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "frame/serverdebuglog.h"
#include "messageanswers.h"
#include "platform/peercredentials.h"
#include "quibtest.h"
#include "shared/memoedit.h"

#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtEndian>

#include <cstring>
#include <memory>

namespace {

const QHostAddress kLocal(QStringLiteral("127.0.0.1"));
// Linux routes all of 127/8 to the loopback device: a second local address
// that is not 127.0.0.1.
const QHostAddress kOtherLocal(QStringLiteral("127.0.0.2"));

// An IPv4 address as the kernel's socket table prints it.
QByteArray tableAddress(const QHostAddress &address)
{
    uchar bytes[4];
    qToBigEndian<quint32>(address.toIPv4Address(), bytes);
    quint32 word = 0;
    std::memcpy(&word, bytes, 4);
    return QByteArray::number(word, 16).rightJustified(8, '0').toUpper();
}

QByteArray tableEndpoint(const QHostAddress &address, quint16 port)
{
    return tableAddress(address) + ':' +
           QByteArray::number(port, 16).rightJustified(4, '0').toUpper();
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

    void fileOpenFromSameUser_data();
    void fileOpenFromSameUser();
    void fileOpenFromOthersIsIgnored_data();
    void fileOpenFromOthersIsIgnored();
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
    bool logVisible() const { return !ServerDebugLog->dock()->isHidden(); }

    std::unique_ptr<TQuibMain> m_main;
    TOptions *m_options = nullptr;
    TServerDebugLog *m_log = nullptr;
    CommandServer *m_server = nullptr;
    std::unique_ptr<MessageAnswers> m_answers;
    // What the frame was asked to open, in order.
    QStringList m_opened;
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
    QVERIFY2(m_server->listen(0, &error), qPrintable(error));
    // Whatever the settings showed on creation is not the port's business.
    m_answers->clear();
}

void TestCommandServer::cleanupTestCase()
{
    m_main.reset();
    // No request, accepted or refused, shows a box.
    QCOMPARE(m_answers->count(), 0);
}

void TestCommandServer::init()
{
    m_server->setProcRoot(QStringLiteral("/proc"));
    m_main->PendingFiles.clear();
    m_opened.clear();
    // The frame reports every file it goes on to open; no tool opens it here.
    m_main->Documents->newEditor = nullptr;
    m_main->Documents->addToQuickList = [this](const QString &file) { m_opened.append(file); };
    m_main->setStatusText(QString());
    m_main->showMinimized();
    m_log->lvDebug->clear();
    m_log->cbListen->setChecked(true);
    m_log->dock()->hide();
    m_options->cbSDL->setChecked(true);
    m_options->SDLFilter->setText(QStringLiteral("*"));
}

std::unique_ptr<QTcpSocket> TestCommandServer::connectFrom(const QHostAddress &from)
{
    auto client = std::make_unique<QTcpSocket>();
    if (!client->bind(from, 0))
        return {};
    client->connectToHost(kLocal, m_server->serverPort());
    if (!client->waitForConnected(5000))
        return {};
    return client;
}

QList<QPair<qint64, bool>> TestCommandServer::deliver(QTcpSocket &client, const QByteArray &request)
{
    QSignalSpy handled(m_server, &CommandServer::requestHandled);
    client.write(request);
    QList<QPair<qint64, bool>> pieces;
    qint64 done = 0;
    while (done < request.size()) {
        if (handled.isEmpty() && !handled.wait(5000))
            break;
        while (!handled.isEmpty()) {
            const QList<QVariant> args = handled.takeFirst();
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
    QTest::newRow("prefix matches") << "192.168.1."
                                    << "192.168.1.20" << true;
    QTest::newRow("prefix refuses") << "192.168.1."
                                    << "10.0.0.1" << false;
    QTest::newRow("star alone") << "*"
                                << "10.0.0.1" << true;
    QTest::newRow("empty") << ""
                           << "10.0.0.1" << true;
    QTest::newRow("star dropped from entry") << "10.*"
                                             << "10.0.0.1" << true;
    QTest::newRow("second entry") << "192.168.1.;10.0."
                                  << "10.0.0.1" << true;
    QTest::newRow("blanks before entry") << "192.168.1.;   10.0."
                                         << "10.0.0.1" << true;
    QTest::newRow("line breaks") << "192.168.1.\r\n10.0."
                                 << "10.0.0.1" << true;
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
    QTest::newRow("text alone") << "Hello"
                                << "Hello"
                                << "10.0.0.1";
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

void TestCommandServer::fileOpenFromSameUser_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("unterminated name dropped")
        << QByteArray("FILEOPEN:a.txt%b.txt") << QStringList{QStringLiteral("a.txt")};
    QTest::newRow("nothing to open") << QByteArray("FILEOPEN:") << QStringList();
    QTest::newRow("switch and blank")
        << QByteArray("FILEOPEN:/HIDE%b c.sql%") << QStringList{QStringLiteral("b c.sql")};
    QTest::newRow("windows-1250 name") << QByteArray("FILEOPEN:\xE1rv\xEDzt\xFBr\xF5.txt%")
                                       << QStringList{QStringLiteral("árvíztűrő.txt")};
}

void TestCommandServer::fileOpenFromSameUser()
{
    QFETCH(QByteArray, request);
    QFETCH(QStringList, files);
    // Names still queued from before are not opened with the request's.
    m_main->PendingFiles = {QStringLiteral("left over")};
    const auto client = connectFrom(kLocal);
    QVERIFY(client);
    const auto pieces = deliver(*client, request);
    QCOMPARE(pieces, (QList<QPair<qint64, bool>>{{request.size(), true}}));
    QCOMPARE(m_opened, files);
    QVERIFY(!m_main->isMinimized());
}

void TestCommandServer::fileOpenFromOthersIsIgnored_data()
{
    QTest::addColumn<QString>("from");
    // Owner and inode of the client's row in a socket table of our own; -1
    // reads the kernel's table.
    QTest::addColumn<int>("uid");
    QTest::addColumn<int>("inode");
    QTest::addColumn<bool>("accepted");
    const int me = int(PeerCredentials::currentUser());
    QTest::newRow("another local address") << "127.0.0.2" << -1 << 0 << false;
    QTest::newRow("another user's socket") << "127.0.0.1" << me + 4242 << 31337 << false;
    QTest::newRow("socket nobody holds") << "127.0.0.1" << me << 0 << false;
    QTest::newRow("same user in the table") << "127.0.0.1" << me << 31337 << true;
}

void TestCommandServer::fileOpenFromOthersIsIgnored()
{
    QFETCH(QString, from);
    QFETCH(int, uid);
    QFETCH(int, inode);
    QFETCH(bool, accepted);

    QTemporaryDir proc;
    auto client = std::make_unique<QTcpSocket>();
    QVERIFY(client->bind(QHostAddress(from), 0));
    if (uid >= 0) {
        QVERIFY(proc.isValid());
        QVERIFY(QDir(proc.path()).mkpath(QStringLiteral("net")));
        QFile table(proc.path() + QStringLiteral("/net/tcp"));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write("  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt"
                    "   uid  timeout inode\n   0: " +
                    tableEndpoint(QHostAddress(from), client->localPort()) + ' ' +
                    tableEndpoint(kLocal, m_server->serverPort()) +
                    " 01 00000000:00000000 00:00000000 00000000 " + QByteArray::number(uid) +
                    " 0 " + QByteArray::number(inode) + " 1 0000000000000000 20 4 30 10 -1\n");
        table.close();
        m_server->setProcRoot(proc.path());
    }
    client->connectToHost(kLocal, m_server->serverPort());
    QVERIFY(client->waitForConnected(5000));

    const QByteArray request("FILEOPEN:a.txt%b.txt");
    const auto pieces = deliver(*client, request);
    QCOMPARE(pieces, (QList<QPair<qint64, bool>>{{request.size(), accepted}}));
    QCOMPARE(m_opened, accepted ? QStringList{QStringLiteral("a.txt")} : QStringList());
    // A refused request does not bring the window up.
    QCOMPARE(m_main->isMinimized(), !accepted);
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
    QTest::newRow("second entry") << "192.168.1.; 127."
                                  << "127.0.0.1" << true;
}

void TestCommandServer::debugAddressFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, from);
    QFETCH(bool, accepted);
    m_options->SDLFilter->setText(filter);
    const auto client = connectFrom(QHostAddress(from));
    QVERIFY(client);
    const QByteArray request("DEBUG:Mod|Hello");
    QCOMPARE(deliver(*client, request), (QList<QPair<qint64, bool>>{{request.size(), accepted}}));
    QCOMPARE(m_log->lvDebug->topLevelItemCount(), accepted ? 1 : 0);
    QCOMPARE(m_main->statusText(),
             accepted ? QString()
                      : QStringLiteral("Server Debug Log kérés elutasítva: IP=") + from);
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
    m_main->setStatusText(QStringLiteral("before"));
    const auto client = connectFrom(kLocal);
    QVERIFY(client);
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
    QByteArray request("FILEOPEN:");
    QStringList names;
    while (request.size() < 200 * 1024) {
        const QString name = QStringLiteral("f%1.txt").arg(names.size(), 6, 10, QLatin1Char('0'));
        names.append(name);
        request += name.toLatin1() + '%';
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
    const QStringList &queued = m_opened;
    QVERIFY(!queued.isEmpty());
    QCOMPARE(queued, names.mid(0, queued.size()));
    QVERIFY(9 + queued.size() * 11 <= pieces.first().first);
}

void TestCommandServer::portChange()
{
    const quint16 oldPort = m_server->serverPort();
    QTcpServer spare;
    QVERIFY(spare.listen(QHostAddress::Any, 0));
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
    QVERIFY(failed.wait(5000) || !failed.isEmpty());
    QCOMPARE(old.error(), QAbstractSocket::ConnectionRefusedError);

    const auto client = connectFrom(kLocal);
    QVERIFY(client);
    QCOMPARE(client->peerPort(), newPort);
    QCOMPARE(deliver(*client, "FILEOPEN:a.txt%"), (QList<QPair<qint64, bool>>{{15, true}}));
    QCOMPARE(m_opened, QStringList{QStringLiteral("a.txt")});
}

void TestCommandServer::busyPort()
{
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::Any, 0));
    CommandServer server;
    QString error;
    QVERIFY(!server.listen(other.serverPort(), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!server.isListening());
    // The port frees up: the same server listens there now.
    const quint16 port = other.serverPort();
    other.close();
    QVERIFY2(server.listen(port, &error), qPrintable(error));
    QCOMPARE(server.serverPort(), port);
}

QUIB_TEST_MAIN(TestCommandServer)
#include "tst_commandserver.moc"
