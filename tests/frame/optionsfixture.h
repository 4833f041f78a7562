#pragma once

#include "frame/htmltaglist.h"
#include "platform/registry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <optional>

// Helpers for the tests of the settings dialog and what it applies.
namespace OptionsFixture {

// One record of the HTML tag file: Name and Tag as length-prefixed 256-byte
// strings, then the closing-tag flag.
inline QByteArray tagRecord(const QByteArray &name, const QByteArray &tag, bool closing)
{
    QByteArray record(HTMLTagList::RecordSize, '\0');
    record[0] = char(name.size());
    record.replace(1, name.size(), name);
    record[HTMLTagList::TagOffset] = char(tag.size());
    record.replace(HTMLTagList::TagOffset + 1, tag.size(), tag);
    record[HTMLTagList::FlagOffset] = closing ? 1 : 0;
    return record;
}

inline bool writeFile(const QString &fileName, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline std::optional<QString> stored(const QString &section, const QString &name)
{
    Registry reg;
    if (!reg.openKey(QStringLiteral("Software\\Quib\\") + section, false))
        return std::nullopt;
    return reg.readString(name);
}

inline void store(const QString &section, const QString &name, const QString &text)
{
    Registry reg;
    reg.openKey(QStringLiteral("Software\\Quib\\") + section, true);
    reg.writeString(name, text);
}

// Writes a recent-file history of these names (oldest first).
inline void storeHistory(const QStringList &names)
{
    const QString section = QStringLiteral("Common\\QuickList");
    store(section, QStringLiteral("Count"), QString::number(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        store(section, QStringLiteral("m") + QString::number(i + 1), names[i]);
}

} // namespace OptionsFixture
