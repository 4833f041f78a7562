/*
 * Finds out whether the right user is reported as owner of one end of a TCP connection, using real
 * sockets on the loopback interface. A helper makes both ends inside the test process, so the
 * expected owner is the user running the test. peerOwner is asked through a connected socket,
 * while socketOwner takes two endpoints, first the end whose owner is wanted and then its peer.
 * The last test forks a child that runs as a different user, and two pipes keep parent and child
 * in step.
 */
#include "platform/peercredentials.h"
#include "quibtest.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using PeerCredentials::Endpoint;
using PeerCredentials::Owner;

namespace PeerCredentials {
// Readable comparisons.
char *toString(const Owner &owner)
{
    // Indexed by kind, so the order of the names has to follow the values of the enum. QCOMPARE
    // finds this overload through the namespace of Owner.
    static const char *const kinds[] = {"held", "gone", "unknown"};
    const QByteArray text = kinds[owner.kind] + QByteArray(" uid ") + QByteArray::number(owner.uid);
    // Qt Test frees the returned text with delete[], so it must be a heap copy and not a pointer
    // into the local byte array.
    return qstrdup(text.constData());
}
} // namespace PeerCredentials

namespace {

// A connected pair on this machine: the client and the server's end of it.
struct Connection
{
    QTcpServer server;
    std::unique_ptr<QTcpSocket> client;
    // Not owned here: the server is the parent of the sockets it hands out and deletes them with
    // itself.
    QTcpSocket *accepted = nullptr;

    // Both ends live in one thread. That works because the kernel completes the handshake from the
    // listen queue, so the client can be connected before the server accepts. Port 0 lets the
    // system pick a free port, which the client then asks the server for.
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

Owner held(uint uid)
{
    return {Owner::Held, uid};
}

// Uid 0 is also the number of root, so the kind must be looked at before the uid means anything.
const Owner gone{Owner::Gone, 0};

} // namespace

class TestPeerCredentials : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plainAddress_data();
    void plainAddress();
    void ownerOfRealLoopbackPeer_data();
    void ownerOfRealLoopbackPeer();
    void closedPeerIsGone();
    void unknownConnectionIsGone();
    void anotherUsersPeer();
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
    // Compared as text, so that a mapped address left as it was shows up as a difference.
    QCOMPARE(PeerCredentials::plainAddress(QHostAddress(address)).toString(), plain);
}

void TestPeerCredentials::ownerOfRealLoopbackPeer_data()
{
    QTest::addColumn<QString>("listenOn");
    QTest::addColumn<QString>("connectTo");
    QTest::newRow("IPv4") << "127.0.0.1"
                          << "127.0.0.1";
    // The server's end sees ::ffff:127.0.0.1 while the client's socket is IPv4.
    QTest::newRow("dual stack, IPv4 client") << "any"
                                             << "127.0.0.1";
    QTest::newRow("another loopback address") << "any"
                                              << "127.0.0.2";
    QTest::newRow("IPv6") << "::1"
                          << "::1";
}

void TestPeerCredentials::ownerOfRealLoopbackPeer()
{
    QFETCH(QString, listenOn);
    QFETCH(QString, connectTo);
    Connection connection;
    // The word "any" is a marker of this table, not an address that QHostAddress could parse.
    const QHostAddress listenAddress =
        listenOn == QLatin1String("any") ? QHostAddress(QHostAddress::Any) : QHostAddress(listenOn);
    if (!connection.open(listenAddress, QHostAddress(connectTo))) {
        // Only the ::1 row can be skipped. The protocol of QHostAddress::Any is not IPv6Protocol,
        // so a failure in the dual stack rows still fails the test.
        if (listenAddress.protocol() == QAbstractSocket::IPv6Protocol)
            QSKIP("no IPv6 loopback here");
        QFAIL("cannot connect on loopback");
    }
    const Owner me = held(PeerCredentials::currentUser());
    QCOMPARE(PeerCredentials::peerOwner(*connection.accepted), me);
    // And the other way round: the client finds the owner of the server's end.
    QCOMPARE(PeerCredentials::peerOwner(*connection.client), me);

    // Only the exact connection counts: not the server's own end with the
    // ports swapped, nor a port next to the peer's.
    const Endpoint serverEnd{connection.accepted->localAddress(), connection.accepted->localPort()};
    // Both endpoints are taken from the server's side, so in the dual stack rows they hold mapped
    // addresses although the client's socket is IPv4.
    const Endpoint clientEnd{connection.accepted->peerAddress(), connection.accepted->peerPort()};
    QCOMPARE(PeerCredentials::socketOwner(clientEnd, serverEnd), me);
    // The sum is an int, so it needs the cast to go back into a 16-bit port; 65535 would wrap to
    // 0.
    QCOMPARE(PeerCredentials::socketOwner(Endpoint{clientEnd.address, quint16(clientEnd.port + 1)},
                                          serverEnd),
             gone);
}

void TestPeerCredentials::closedPeerIsGone()
{
    // Once the client has closed, its socket may linger in the kernel's
    // tables, but no process holds it.
    Connection connection;
    QVERIFY(connection.open(QHostAddress(QHostAddress::LocalHost),
                            QHostAddress(QHostAddress::LocalHost)));
    // Copied while the connection is up, because a Qt socket no longer reports its peer once it is
    // disconnected.
    const Endpoint clientEnd{connection.accepted->peerAddress(), connection.accepted->peerPort()};
    const Endpoint serverEnd{connection.accepted->localAddress(), connection.accepted->localPort()};
    // Proves that the look-up finds this pair at first, so that the later answer "gone" can only
    // come from closing the client.
    QCOMPARE(PeerCredentials::socketOwner(clientEnd, serverEnd),
             held(PeerCredentials::currentUser()));
    connection.client->close();
    connection.client.reset();
    // Polled rather than checked once, since the change need not be visible at the moment the
    // client is deleted.
    QTRY_COMPARE(PeerCredentials::socketOwner(clientEnd, serverEnd), gone);
    // The server's end, still open, still has its owner.
    QCOMPARE(PeerCredentials::socketOwner(serverEnd, clientEnd),
             held(PeerCredentials::currentUser()));
}

void TestPeerCredentials::unknownConnectionIsGone()
{
    // A listening socket on the "peer's" port is not the peer.
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    // The first endpoint matches a socket that exists, but a listener has no remote end, so the
    // pair as a whole must not match.
    QCOMPARE(PeerCredentials::socketOwner({QHostAddress::LocalHost, listener.serverPort()},
                                          {QHostAddress::LocalHost, 9}),
             gone);
    QCOMPARE(
        PeerCredentials::socketOwner({QHostAddress::LocalHost, 1}, {QHostAddress::LocalHost, 2}),
        gone);
}

void TestPeerCredentials::anotherUsersPeer()
{
    // Changing to another user's id is a privilege of root, so an ordinary run cannot set this up.
    if (::geteuid() != 0)
        QSKIP("making a socket of another user needs root");
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::Any, 0));
    // Read before the fork: the child gets the number in its copy of memory and need not touch the
    // Qt server.
    const quint16 port = server.serverPort();
    constexpr uid_t nobody = 65534;
    int ready[2];
    int release[2];
    // The child writes to ready once it is connected; the parent writes to release when the child
    // may exit.
    QCOMPARE(::pipe(ready), 0);
    QCOMPARE(::pipe(release), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only plain system calls here: the child of a threaded process.
        char byte = 0;
        // The group goes first, because after setuid the process no longer has the right to change
        // it. Each failing step leaves with its own exit code.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(1);
        // Created only after the change of user, since a socket belongs to the user who created
        // it.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Succeeds before the parent accepts, as the listening socket queues the connection.
        if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) != 0)
            ::_exit(2);
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(3);
        // Holds the connection until told.
        [[maybe_unused]] const ssize_t n = ::read(release[0], &byte, 1);
        ::_exit(0);
    }
    QVERIFY(child > 0);
    ::close(ready[1]);
    ::close(release[0]);
    char byte = 0;
    // The parent has closed its own write end, so if the child dies early this read returns 0 and
    // the test fails instead of waiting forever.
    QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket *accepted = server.nextPendingConnection();
    QVERIFY(accepted);
    // Looked up while the child still holds its socket, but compared only after the child is
    // released and reaped, because a failing QCOMPARE returns from the function at once.
    const Owner owner = PeerCredentials::peerOwner(*accepted);
    QCOMPARE(::write(release[1], &byte, 1), ssize_t(1));
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(release[1]);
    QCOMPARE(owner, held(nobody));
    QCOMPARE(WEXITSTATUS(status), 0);
}

QUIB_TEST_MAIN(TestPeerCredentials)
#include "tst_peercredentials.moc"
