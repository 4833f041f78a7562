// What the local command port makes of a request's text: the sender filter
// of the debug log and the split of a debug line. The input is the request,
// optionally followed by "\n\x01\n", the filter setting, "\n\x01\n" and the
// sender's address.

#include "fuzztarget.h"

#include "frame/commandrequests.h"
#include "platform/codepage.h"

#include <QHostAddress>

QUIB_FUZZ_TARGET(commandrequests, data, size)
{
    QuibFuzz::initialize();
    const QList<QByteArray> parts = QuibFuzz::pieces(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)), 3);
    const QByteArray request = parts.first();
    const QString filter = parts.size() > 1 ? CodePage::fromWin1250(parts[1]) : QString();
    QHostAddress address(parts.size() > 2 ? QString::fromLatin1(parts[2])
                                          : QStringLiteral("127.0.0.1"));
    if (address.isNull())
        address = QHostAddress(QHostAddress::LocalHost);

    const QString sender = CommandRequests::senderAddressText(address);
    QUIB_FUZZ_CHECK(!sender.isEmpty());
    if (CommandRequests::isLocalSender(address))
        QUIB_FUZZ_CHECK(sender == QLatin1String("127.0.0.1"));
    static_cast<void>(CommandRequests::debugSenderAllowed(filter, sender));
    // "*" alone lets every sender in.
    QUIB_FUZZ_CHECK(CommandRequests::debugSenderAllowed(QStringLiteral("*"), sender));

    const QString text =
        CodePage::fromWin1250(request.startsWith("DEBUG:") ? request.mid(6) : request);
    const CommandRequests::DebugLine line = CommandRequests::parseDebugLine(text, sender);
    QUIB_FUZZ_CHECK(line.caption.size() <= text.size());
    if (!text.contains(u'|'))
        QUIB_FUZZ_CHECK(line.module == sender);
    return 0;
}
