#include "peercredentials.h"

#include <QAbstractSocket>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace PeerCredentials {

namespace {

// The kernel answers at once; a reply that takes longer is not coming.
constexpr int kReplyTimeoutMs = 200;

class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// An address in the form the socket id holds it: 4 bytes for IPv4, 16 for IPv6,
// network order.
bool fillAddress(const QHostAddress &address, bool v4, __be32 out[4])
{
    std::memset(out, 0, 4 * sizeof(__be32));
    if (v4) {
        bool ok = false;
        const quint32 host = address.toIPv4Address(&ok);
        if (!ok)
            return false;
        out[0] = htonl(host);
        return true;
    }
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(out, bytes.c, 16);
    return true;
}

// An address of the kernel's reply, IPv4-mapped ones as plain IPv4.
QHostAddress replyAddress(quint8 family, const __be32 words[4])
{
    if (family == AF_INET)
        return QHostAddress(ntohl(words[0]));
    Q_IPV6ADDR bytes;
    std::memcpy(bytes.c, words, 16);
    return plainAddress(QHostAddress(bytes));
}

bool isV4(const QHostAddress &address)
{
    return plainAddress(address).protocol() == QAbstractSocket::IPv4Protocol;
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

Owner socketOwner(const Endpoint &local, const Endpoint &remote)
{
    // Both ends IPv4 (also as mapped addresses): the kernel keeps such
    // connections in its IPv4 table, whichever family their sockets have.
    const bool v4 = isV4(local.address) && isV4(remote.address);
    inet_diag_sockid id{};
    id.idiag_sport = htons(local.port);
    id.idiag_dport = htons(remote.port);
    id.idiag_if = 0;
    id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (!fillAddress(v4 ? plainAddress(local.address) : local.address, v4, id.idiag_src) ||
        !fillAddress(v4 ? plainAddress(remote.address) : remote.address, v4, id.idiag_dst))
        return {Owner::Gone, 0};

    Fd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (fd.get() < 0)
        return {};
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof(message);
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // No dump: the kernel looks up exactly this socket.
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = 1;
    message.request.sdiag_family = v4 ? AF_INET : AF_INET6;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    message.request.id = id;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd.get(), &message, sizeof(message), 0, reinterpret_cast<sockaddr *>(&kernel),
                 sizeof(kernel)) != ssize_t(sizeof(message)))
        return {};

    alignas(nlmsghdr) char buffer[8192];
    pollfd wait{fd.get(), POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&wait, 1, kReplyTimeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return {};
    const ssize_t length = ::recv(fd.get(), buffer, sizeof(buffer), 0);
    if (length <= 0)
        return {};
    int remaining = int(length);
    for (auto *header = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(header, remaining);
         header = NLMSG_NEXT(header, remaining)) {
        if (header->nlmsg_type == NLMSG_ERROR) {
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr)))
                return {};
            const auto *error = static_cast<const nlmsgerr *>(NLMSG_DATA(header));
            // No such socket: its owner has closed it and it is gone.
            return -error->error == ENOENT ? Owner{Owner::Gone, 0} : Owner{};
        }
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
            header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
            continue;
        const auto *reply = static_cast<const inet_diag_msg *>(NLMSG_DATA(header));
        // The kernel falls back to a listening socket on the peer's port when
        // the connection is gone: only the exact four-tuple counts. (A
        // dual-stack socket answers with mapped addresses.)
        if (reply->id.idiag_sport != id.idiag_sport || reply->id.idiag_dport != id.idiag_dport ||
            replyAddress(reply->idiag_family, reply->id.idiag_src) !=
                plainAddress(local.address) ||
            replyAddress(reply->idiag_family, reply->id.idiag_dst) != plainAddress(remote.address))
            return {Owner::Gone, 0};
        // Inode 0: no process holds the socket (closing, or time-wait, where
        // the kernel reports uid 0 whoever made it).
        if (reply->idiag_inode == 0)
            return {Owner::Gone, 0};
        return {Owner::Held, reply->idiag_uid};
    }
    return {};
}

Owner peerOwner(const QAbstractSocket &socket)
{
    if (socket.state() != QAbstractSocket::ConnectedState)
        return {Owner::Gone, 0};
    return socketOwner({socket.peerAddress(), socket.peerPort()},
                       {socket.localAddress(), socket.localPort()});
}

uint currentUser()
{
    return uint(::getuid());
}

} // namespace PeerCredentials
