#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

class QAbstractSocket;

// Who owns the other end of a TCP connection made on this machine. TCP
// carries no credentials, so the owner is read from the kernel's socket table
// (<procRoot>/net/tcp and <procRoot>/net/tcp6): the row whose local end is the
// peer's address and port and whose remote end is ours.
namespace PeerCredentials {

// The address with an IPv4-mapped IPv6 address (::ffff:a.b.c.d) turned into
// its IPv4 form; any other address as it is.
QHostAddress plainAddress(const QHostAddress &address);

struct Endpoint
{
    QHostAddress address;
    quint16 port = 0;
};

// The user id that owns the socket whose local end is `local` and whose
// remote end is `remote`. Only a socket a process still holds counts: a
// closed socket lingering in the table names no owner (its row says uid 0),
// so it gives nullopt, as does a socket the table does not hold.
std::optional<uint> socketOwner(const Endpoint &local, const Endpoint &remote,
                                const QString &procRoot = QStringLiteral("/proc"));

// The owner of the socket at the other end of a connected socket.
std::optional<uint> peerOwner(const QAbstractSocket &socket,
                              const QString &procRoot = QStringLiteral("/proc"));

// The real user id of this process.
uint currentUser();

} // namespace PeerCredentials
