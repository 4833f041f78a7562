#pragma once

#include <QString>
#include <QStringList>

class QHostAddress;

// The texts of the local command port that need no window: who may send a
// debug line and how a debug line splits into the log's columns.
namespace CommandRequests {

// A single piece read from a connection is never larger than this; the rest
// of a longer request arrives as further pieces.
inline constexpr qint64 MaxRequestBytes = 64 * 1024;

// The sender's address as the filter and the status text see it: IPv4 (also
// when the connection came in as an IPv4-mapped IPv6 address) in dotted
// decimal, IPv6 in its usual text.
QString senderAddressText(const QHostAddress &address);

// True when "FILEOPEN:" may come from this address: 127.0.0.1 only.
bool isLocalSender(const QHostAddress &address);

// True when a debug line from address passes the filter (the text of the
// address-prefix setting). Every "*" is dropped first; what is left empty
// lets every sender in. Otherwise the entries, separated by ";" or line
// breaks, leading blanks ignored, are prefixes the address must start with.
bool debugSenderAllowed(const QString &filter, const QString &address);

// The names of a "FILEOPEN:" request, from the text after the keyword: each
// name ends with "%"; what follows the last "%" is dropped. Empty names stay
// (they open nothing).
QStringList fileOpenNames(const QString &text);

struct DebugLine
{
    QString caption;
    QString module;
};

// Splits the text after "DEBUG:". "Mod|Hello" gives Hello and Mod; "Hello"
// gives Hello and the sender's address; "|Hello" gives |Hello and no module.
// LF CR pairs are dropped from the caption.
DebugLine parseDebugLine(const QString &text, const QString &senderAddress);

} // namespace CommandRequests
