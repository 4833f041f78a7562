/*
 * Turns the port's sender addresses and request texts into plain values and keeps no state between
 * calls. The server judges the sender once, when it accepts a connection, and splits names or
 * debug lines later, from the copied request.
 */
#include "commandrequests.h"

#include "platform/peercredentials.h"
#include "shared/stringutils.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace CommandRequests {

QString senderAddressText(const QHostAddress &address)
{
    return PeerCredentials::plainAddress(address).toString();
}

bool isLocalSender(const QHostAddress &address)
{
    return PeerCredentials::plainAddress(address) == QHostAddress(QHostAddress::LocalHost);
}

bool debugSenderAllowed(const QString &filter, const QString &address)
{
    QString entries = filter;
    // A filter "192.168.*" thus becomes the prefix "192.168.", while "*" alone becomes empty and
    // admits everyone.
    entries.remove(QLatin1Char('*'));
    if (entries.isEmpty())
        return true;
    static const QRegularExpression separators(QStringLiteral("[;\\r\\n]"));
    for (QString entry : entries.split(separators, Qt::SkipEmptyParts)) {
        qsizetype blanks = 0;
        // Only leading blanks go; one behind an entry stays in the prefix, so "10. " matches no
        // dotted address.
        while (blanks < entry.size() && (entry[blanks] == u' ' || entry[blanks] == u'\t'))
            ++blanks;
        entry.remove(0, blanks);
        if (!entry.isEmpty() && address.startsWith(entry))
            return true;
    }
    return false;
}

QStringList fileOpenNames(const QString &text)
{
    QStringList names = text.split(QLatin1Char('%'));
    names.removeLast(); // the unterminated rest, often empty
    return names;
}

DebugLine parseDebugLine(const QString &text, const QString &senderAddress)
{
    DebugLine line;
    // Only the first bar splits: "A|b|c" gives module A and caption b|c.
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    // A "|" in front names no module: the whole text is the caption.
    line.caption = bar >= 1 ? text.mid(bar + 1) : text;
    line.caption = ReplaceAll(line.caption, QStringLiteral("\n\r"), QString());
    line.module = bar < 0 ? senderAddress : text.left(bar);
    return line;
}

} // namespace CommandRequests
