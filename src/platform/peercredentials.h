#pragma once

#include <QHostAddress>
#include <QString>

class QAbstractSocket;

// Who owns the other end of a TCP connection made on this machine. TCP
// carries no credentials, so the kernel is asked (netlink sock_diag) about
// the one socket whose local end is the peer's address and port and whose
// remote end is ours; the cost does not grow with the number of connections
// on the machine.
namespace PeerCredentials {

// The address with an IPv4-mapped IPv6 address (::ffff:a.b.c.d) turned into
// its IPv4 form; any other address as it is.
QHostAddress plainAddress(const QHostAddress &address);

struct Endpoint
{
    QHostAddress address;
    quint16 port = 0;
};

struct Owner
{
    enum Kind {
        Held,    // a process holds the socket; uid is its owner
        Gone,    // no process holds it any more (closed, or never there)
        Unknown, // the kernel could not be asked
    };
    Kind kind = Unknown;
    uint uid = 0;

    bool operator==(const Owner &) const = default;
};

// The owner of the socket whose local end is `local` and whose remote end is
// `remote`. A socket that lingers after its process closed it names no owner:
// it is Gone, as is one the kernel does not know.
Owner socketOwner(const Endpoint &local, const Endpoint &remote);

// The owner of the socket at the other end of a connected socket.
Owner peerOwner(const QAbstractSocket &socket);

// The real user id of this process.
uint currentUser();

} // namespace PeerCredentials
