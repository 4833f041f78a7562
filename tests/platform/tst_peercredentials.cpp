#include "platform/peercredentials.h"
#include "quibtest.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <memory>

using PeerCredentials::Endpoint;

namespace {

using Owner = std::optional<uint>;

// An address as the kernel's socket table prints it: each 32-bit word of the
// network-order bytes read in the machine's own byte order.
QByteArray tableAddress(const QHostAddress &address)
{
    QByteArray bytes;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        bytes.resize(4);
        qToBigEndian<quint32>(address.toIPv4Address(), bytes.data());
    } else {
        const Q_IPV6ADDR v6 = address.toIPv6Address();
        bytes = QByteArray(reinterpret_cast<const char *>(v6.c), 16);
    }
    QByteArray text;
    for (qsizetype i = 0; i < bytes.size(); i += 4) {
        quint32 word = 0;
        std::memcpy(&word, bytes.constData() + i, 4);
        text += QByteArray::number(word, 16).rightJustified(8, '0').toUpper();
    }
    return text;
}

QByteArray tableRow(const Endpoint &local, const Endpoint &remote, uint uid, quint64 inode,
                    const char *state = "01")
{
    return "   0: " + tableAddress(local.address) + ':' +
           QByteArray::number(local.port, 16).rightJustified(4, '0').toUpper() + ' ' +
           tableAddress(remote.address) + ':' +
           QByteArray::number(remote.port, 16).rightJustified(4, '0').toUpper() + ' ' + state +
           " 00000000:00000000 00:00000000 00000000 " + QByteArray::number(uid).rightJustified(5) +
           "        0 " + QByteArray::number(inode) + " 1 0000000000000000 20 4 30 10 -1\n";
}

const QByteArray kHeader = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when "
                           "retrnsmt   uid  timeout inode\n";

bool writeTable(const QString &path, const QByteArray &rows)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(kHeader + rows) == kHeader.size() + rows.size();
}

// A connected pair on this machine: the client and the server's end of it.
struct Connection
{
    QTcpServer server;
    std::unique_ptr<QTcpSocket> client;
    QTcpSocket *accepted = nullptr;

    bool open(const QHostAddress &listenOn, const QHostAddress &connectTo)
    {
        if (!server.listen(listenOn, 0))
            return false;
        client = std::make_unique<QTcpSocket>();
        client->connectToHost(connectTo, server.serverPort());
        if (!client->waitForConnected(5000) || !server.waitForNewConnection(5000))
            return false;
        accepted = server.nextPendingConnection();
        return accepted != nullptr;
    }
};

} // namespace

class TestPeerCredentials : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plainAddress_data();
    void plainAddress();
    void ownerOfRealLoopbackPeer_data();
    void ownerOfRealLoopbackPeer();
    void closedPeerHasNoOwner();
    void tableRows_data();
    void tableRows();
    void missingTables();
};

void TestPeerCredentials::plainAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("plain");
    QTest::newRow("mapped loopback") << "::ffff:127.0.0.1"
                                     << "127.0.0.1";
    QTest::newRow("mapped private") << "::ffff:10.0.0.1"
                                    << "10.0.0.1";
    QTest::newRow("IPv4") << "192.168.1.20"
                          << "192.168.1.20";
    QTest::newRow("IPv6 loopback") << "::1"
                                   << "::1";
    QTest::newRow("IPv6") << "2001:db8::1"
                          << "2001:db8::1";
}

void TestPeerCredentials::plainAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, plain);
    QCOMPARE(PeerCredentials::plainAddress(QHostAddress(address)).toString(), plain);
}

void TestPeerCredentials::ownerOfRealLoopbackPeer_data()
{
    QTest::addColumn<QString>("listenOn");
    QTest::addColumn<QString>("connectTo");
    QTest::newRow("IPv4") << "127.0.0.1"
                          << "127.0.0.1";
    // The server's end sees ::ffff:127.0.0.1 while the client's row is IPv4.
    QTest::newRow("dual stack, IPv4 client") << "any"
                                             << "127.0.0.1";
    QTest::newRow("IPv6") << "::1"
                          << "::1";
}

void TestPeerCredentials::ownerOfRealLoopbackPeer()
{
    QFETCH(QString, listenOn);
    QFETCH(QString, connectTo);
    Connection connection;
    const QHostAddress listenAddress =
        listenOn == QLatin1String("any") ? QHostAddress(QHostAddress::Any) : QHostAddress(listenOn);
    if (!connection.open(listenAddress, QHostAddress(connectTo))) {
        if (listenAddress.protocol() == QAbstractSocket::IPv6Protocol)
            QSKIP("no IPv6 loopback here");
        QFAIL("cannot connect on loopback");
    }
    const auto owner = PeerCredentials::peerOwner(*connection.accepted);
    QVERIFY(owner.has_value());
    QCOMPARE(*owner, PeerCredentials::currentUser());
    // And the other way round: the client finds the owner of the server's end.
    QCOMPARE(PeerCredentials::peerOwner(*connection.client), owner);

    // The server's own end is not taken for the peer's.
    const Endpoint serverEnd{connection.accepted->localAddress(), connection.accepted->localPort()};
    const Endpoint clientEnd{connection.accepted->peerAddress(), connection.accepted->peerPort()};
    QCOMPARE(PeerCredentials::socketOwner(serverEnd,
                                          Endpoint{clientEnd.address, quint16(clientEnd.port + 1)}),
             Owner());
}

void TestPeerCredentials::closedPeerHasNoOwner()
{
    // Once the client has closed, its row lingers without an owner and reads
    // uid 0; running as root must not take that for the same user.
    Connection connection;
    QVERIFY(connection.open(QHostAddress(QHostAddress::LocalHost),
                            QHostAddress(QHostAddress::LocalHost)));
    const Endpoint clientEnd{connection.accepted->peerAddress(), connection.accepted->peerPort()};
    const Endpoint serverEnd{connection.accepted->localAddress(), connection.accepted->localPort()};
    QCOMPARE(PeerCredentials::socketOwner(clientEnd, serverEnd),
             Owner(PeerCredentials::currentUser()));
    connection.client->close();
    connection.client.reset();
    QTRY_COMPARE(PeerCredentials::socketOwner(clientEnd, serverEnd), Owner());
}

void TestPeerCredentials::tableRows_data()
{
    QTest::addColumn<QByteArray>("tcp");
    QTest::addColumn<QByteArray>("tcp6");
    QTest::addColumn<Owner>("owner");

    const Endpoint peer{QHostAddress(QStringLiteral("127.0.0.1")), 40001};
    const Endpoint us{QHostAddress(QStringLiteral("127.0.0.1")), 88};
    const Endpoint peerMapped{QHostAddress(QStringLiteral("::ffff:127.0.0.1")), 40001};
    const Endpoint usMapped{QHostAddress(QStringLiteral("::ffff:127.0.0.1")), 88};
    const Endpoint listener{QHostAddress(QStringLiteral("0.0.0.0")), 88};

    QTest::newRow("another user") << tableRow(listener,
                                              {QHostAddress(QStringLiteral("0.0.0.0")), 0}, 0, 100,
                                              "0A") +
                                         tableRow(us, peer, 1000, 101) +
                                         tableRow(peer, us, 4242, 102)
                                  << QByteArray() << Owner(4242);
    QTest::newRow("only our own end") << tableRow(us, peer, 1000, 101) << QByteArray() << Owner();
    QTest::newRow("closed, no owner") << tableRow(peer, us, 0, 0, "06") << QByteArray() << Owner();
    QTest::newRow("closed row, then a live one")
        << tableRow(peer, us, 0, 0, "06") + tableRow(peer, us, 1000, 5) << QByteArray()
        << Owner(1000);
    QTest::newRow("other port") << tableRow({peer.address, 40002}, us, 1000, 101) << QByteArray()
                                << Owner();
    QTest::newRow("other address")
        << tableRow({QHostAddress(QStringLiteral("127.0.0.2")), 40001}, us, 1000, 101)
        << QByteArray() << Owner();
    QTest::newRow("mapped row in tcp6")
        << QByteArray() << tableRow(peerMapped, usMapped, 1001, 7) << Owner(1001);
    QTest::newRow("broken lines are skipped")
        << QByteArray("   0: zz:zz 00:00 01\n   1: 0100007F 0100007F:0058 01 x x x 1 0 9\n") +
               tableRow(peer, us, 1002, 8)
        << QByteArray() << Owner(1002);
}

void TestPeerCredentials::tableRows()
{
    QFETCH(QByteArray, tcp);
    QFETCH(QByteArray, tcp6);
    QFETCH(Owner, owner);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("net")));
    QVERIFY(writeTable(root.path() + QStringLiteral("/net/tcp"), tcp));
    QVERIFY(writeTable(root.path() + QStringLiteral("/net/tcp6"), tcp6));
    // The server sees the IPv4 peer as a mapped address on a dual-stack socket.
    const Endpoint peer{QHostAddress(QStringLiteral("::ffff:127.0.0.1")), 40001};
    const Endpoint us{QHostAddress(QStringLiteral("::ffff:127.0.0.1")), 88};
    QCOMPARE(PeerCredentials::socketOwner(peer, us, root.path()), owner);
    // The same lookup with plain IPv4 addresses finds the same row.
    QCOMPARE(PeerCredentials::socketOwner({QHostAddress(QStringLiteral("127.0.0.1")), 40001},
                                          {QHostAddress(QStringLiteral("127.0.0.1")), 88},
                                          root.path()),
             owner);
}

void TestPeerCredentials::missingTables()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QCOMPARE(PeerCredentials::socketOwner({QHostAddress(QStringLiteral("127.0.0.1")), 40001},
                                          {QHostAddress(QStringLiteral("127.0.0.1")), 88},
                                          root.path()),
             Owner());
}

QUIB_TEST_MAIN(TestPeerCredentials)
#include "tst_peercredentials.moc"
