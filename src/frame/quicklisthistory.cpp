/*
 * Keeps the recent-file history as numbered settings and picks the menu for a file's type. count
 * gives the highest number, append writes the next one, and entry reads any single number back.
 */
#include "quicklisthistory.h"

#include "settingsstore.h"
#include "settingstable.h"

#include <QStringList>

namespace QuickListHistory {

QString section()
{
    return QStringLiteral("Common\\QuickList");
}

int count(SettingsStore &store)
{
    // A negative number is raised to 0, so a loop from the result down to 1 simply does not run.
    const auto n = SettingText::toInt(store.ReadSetting(section(), QStringLiteral("Count"), 0));
    return n ? std::max(0, *n) : 0;
}

QString entry(SettingsStore &store, int i)
{
    return store.ReadSetting(section(), QStringLiteral("m") + QString::number(i),
                             QStringLiteral("none"));
}

void append(SettingsStore &store, const QString &fileName)
{
    // With "Count" at 4 this writes "Count" 5 and then "m5".
    const int n = count(store) + 1;
    store.WriteSetting(section(), QStringLiteral("Count"), n);
    store.WriteSetting(section(), QStringLiteral("m") + QString::number(n), fileName);
}

QString typeMenu(const QString &fileName)
{
    static const struct
    {
        const char *contains;
        const char *menu;
    } rules[] = {
        {".txt", "m1QuickText"}, {".htm", "m1QuickText"},         {".log", "m1QuickText"},
        {".rtf", "m1QuickRTF"},  {".qprj", "m1QuickProjekt"},     {".qbs", "m1QuickSession"},
        {".sql", "m1QuickSQL"},  {".qst", "m1QuickmdiStructure"},
    };
    // The rules are tried in order against the whole path, folders included: "notes.txt.sql" goes
    // to the text menu because ".txt" comes before ".sql", and ".htm" also catches ".html".
    const QString lower = fileName.toLower();
    for (const auto &rule : rules) {
        if (lower.contains(QLatin1String(rule.contains)))
            return QString::fromLatin1(rule.menu);
    }
    return {};
}

const QStringList &menuNames()
{
    static const QStringList names = {
        QStringLiteral("m1QuickAll"),          QStringLiteral("m1QuickText"),
        QStringLiteral("m1QuickRTF"),          QStringLiteral("m1QuickSQL"),
        QStringLiteral("m1QuickSession"),      QStringLiteral("m1QuickProjekt"),
        QStringLiteral("m1QuickmdiStructure"),
    };
    return names;
}

QString allFilesMenu()
{
    return QStringLiteral("m1QuickAll");
}

QString rootName()
{
    return QStringLiteral("m1QuickRoot");
}

} // namespace QuickListHistory
