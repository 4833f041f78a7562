/*
 * Fills a table of numbered texts from the built-in Hungarian ones, passing each through the
 * translation engine with its number as the key, and hands them out plain or formatted. The slots
 * are a snapshot, so a change of language needs another FillMessageTable().
 */
#include "messagetable.h"

#include "frame/translate.h"
#include "shared/messagedialog.h"
#include "shared/textformat.h"

#include <algorithm>

namespace {
const QString HungarianErrorFormat = QStringLiteral("Hiba: %s");

// The built-in texts decoded once, in the order of BuiltInMessages(): the
// table is filled again at every change of language.
const QList<QString> &decodedBuiltInTexts()
{
    static const QList<QString> texts = [] {
        QList<QString> decoded;
        for (const BuiltInMessage &message : BuiltInMessages())
            decoded.append(QString::fromUtf8(message.text));
        return decoded;
    }();
    return texts;
}
} // namespace

QString LoadMessage(const QString &id, const QString &defaultText)
{
    return TranslateText(id, defaultText);
}

QString TranslateKey(const QString &key, const QString &defaultText)
{
    return TranslateText(key, defaultText);
}

MessageTable::MessageTable()
{
    FillMessageTable();
}

MessageTable &MessageTable::instance()
{
    static MessageTable table;
    return table;
}

void MessageTable::FillMessageTable()
{
    // Cleared first, so no slot keeps a text from the previous language.
    m_slots.fill(QString());
    const auto messages = BuiltInMessages();
    const QList<QString> &texts = decodedBuiltInTexts();
    for (size_t i = 0; i < messages.size(); ++i)
        m_slots[messages[i].id] = LoadMessage(QString::number(messages[i].id), texts.at(i));
    SetHungarianMessageBoxes(m_slots[0] == HungarianErrorFormat);
}

QString MessageTable::text(int id) const
{
    if (id < 0 || id >= SlotCount)
        return QString();
    return m_slots[id];
}

QString MessageTable::format(int id, const QVariantList &args) const
{
    const QString slot = text(id);
    bool ok = true;
    const QString formatted = FormatText(slot, args, &ok);
    if (ok)
        return formatted;
    const QString builtIn = builtInText(id);
    // Without a different built-in text a second try would end the same way, so the first result
    // stands.
    if (builtIn.isEmpty() || builtIn == slot)
        return formatted;
    return FormatText(builtIn, args);
}

QString MessageTable::builtInText(int id)
{
    const auto messages = BuiltInMessages();
    const auto it = std::lower_bound(
        messages.begin(), messages.end(), id,
        [](const BuiltInMessage &message, int wanted) { return message.id < wanted; });
    // lower_bound() stops at the first id that is not smaller: with ids 80 and 82, a search for 81
    // stops at 82 and counts as not found.
    if (it == messages.end() || it->id != id)
        return QString();
    // The decoded list runs parallel to the messages, so the distance from the start serves as its
    // index.
    return decodedBuiltInTexts().at(it - messages.begin());
}

QString Message(int id, const QVariantList &args)
{
    // Without arguments the text stands as it is: some are templates that
    // their caller fills in later.
    if (args.isEmpty())
        return MessageTable::instance().text(id);
    return MessageTable::instance().format(id, args);
}
