#include "peercredentials.h"

#include <QAbstractSocket>
#include <QFile>
#include <QtEndian>

#include <cstring>

#include <unistd.h>

namespace PeerCredentials {

namespace {

// The kernel prints each 32-bit word of an address as the number the
// network-order bytes make in the machine's own byte order.
std::optional<quint32> hexWord(const QByteArray &hex)
{
    bool ok = false;
    const quint32 value = hex.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<Endpoint> parseEndpoint(const QByteArray &text)
{
    const qsizetype colon = text.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    const QByteArray hex = text.left(colon);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok, 16);
    if (!ok || port > 0xFFFF)
        return std::nullopt;
    Endpoint endpoint;
    endpoint.port = quint16(port);
    if (hex.size() == 8) {
        const auto word = hexWord(hex);
        if (!word)
            return std::nullopt;
        uchar bytes[4];
        std::memcpy(bytes, &*word, 4);
        endpoint.address = QHostAddress(qFromBigEndian<quint32>(bytes));
    } else if (hex.size() == 32) {
        Q_IPV6ADDR address;
        for (int i = 0; i < 4; ++i) {
            const auto word = hexWord(hex.mid(i * 8, 8));
            if (!word)
                return std::nullopt;
            std::memcpy(address.c + 4 * i, &*word, 4);
        }
        endpoint.address = QHostAddress(address);
    } else {
        return std::nullopt;
    }
    return endpoint;
}

bool sameEndpoint(const Endpoint &a, const Endpoint &b)
{
    return a.port == b.port && plainAddress(a.address) == plainAddress(b.address);
}

std::optional<uint> ownerInTable(const QString &path, const Endpoint &local, const Endpoint &remote)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Columns: sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...
    // The kernel's tables report size 0: read until a read gives nothing.
    for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine()) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 10)
            continue;
        const auto rowLocal = parseEndpoint(fields[1]);
        const auto rowRemote = parseEndpoint(fields[2]);
        if (!rowLocal || !rowRemote || !sameEndpoint(*rowLocal, local) ||
            !sameEndpoint(*rowRemote, remote))
            continue;
        bool uidOk = false;
        bool inodeOk = false;
        const uint uid = fields[7].toUInt(&uidOk);
        const qulonglong inode = fields[9].toULongLong(&inodeOk);
        // Inode 0: no process holds the socket any more; a row in the closing
        // states then reports uid 0 whoever made it.
        if (uidOk && inodeOk && inode != 0)
            return uid;
    }
    return std::nullopt;
}

} // namespace

QHostAddress plainAddress(const QHostAddress &address)
{
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        bool isV4 = false;
        const quint32 v4 = address.toIPv4Address(&isV4);
        if (isV4)
            return QHostAddress(v4);
    }
    return address;
}

std::optional<uint> socketOwner(const Endpoint &local, const Endpoint &remote,
                                const QString &procRoot)
{
    // An IPv4 peer may sit in either table: tcp for an IPv4 socket, tcp6 for a
    // dual-stack socket that shows it as an IPv4-mapped address.
    for (const char *table : {"/net/tcp", "/net/tcp6"}) {
        if (const auto owner = ownerInTable(procRoot + QLatin1String(table), local, remote))
            return owner;
    }
    return std::nullopt;
}

std::optional<uint> peerOwner(const QAbstractSocket &socket, const QString &procRoot)
{
    if (socket.state() != QAbstractSocket::ConnectedState)
        return std::nullopt;
    return socketOwner({socket.peerAddress(), socket.peerPort()},
                       {socket.localAddress(), socket.localPort()}, procRoot);
}

uint currentUser()
{
    return uint(::getuid());
}

} // namespace PeerCredentials
