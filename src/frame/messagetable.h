#pragma once

#include <QString>
#include <QVariantList>

#include <array>
#include <span>

// Every text that code builds at run time comes from this numbered table:
// the built-in Hungarian texts, or their translations when a language file is
// in force. One table serves the whole process.

struct BuiltInMessage
{
    int id;
    const char *text; // UTF-8
};

// The messages in use with their Hungarian texts, in increasing id order.
std::span<const BuiltInMessage> BuiltInMessages();

// The translation of the message with this id (its number in decimal), or
// defaultText when the language is "MAGYAR" or the file has no such entry.
QString LoadMessage(const QString &id, const QString &defaultText);
// The same for callers that translate a key of their own.
QString TranslateKey(const QString &key, const QString &defaultText);

// The message table's text with this number, formatted with args: the one
// way code reaches a numbered text.
QString Message(int id, const QVariantList &args = {});

class MessageTable
{
public:
    static constexpr int SlotCount = 1000;

    // The process-wide table, filled with the built-in texts on first use.
    static MessageTable &instance();

    // Empties every slot, loads every message in use through the translation
    // engine, and picks the Hungarian or the standard message boxes by slot 0.
    void FillMessageTable();

    // The slot's text; empty for an unused slot or an id outside 0..999.
    QString text(int id) const;

    // The slot's text formatted with args. A translated text whose
    // placeholders do not fit the arguments falls back to the built-in text.
    QString format(int id, const QVariantList &args) const;

    // The built-in Hungarian text of a message; empty when the id is not in use.
    static QString builtInText(int id);

private:
    MessageTable();
    std::array<QString, SlotCount> m_slots;
};
