#pragma once

#include <QString>

class SettingsStore;

// The recent-file history in section "Common\QuickList": "Count" and the
// full names "m1" .. "m<Count>", the highest number the newest. It only
// grows: every recording appends, also a name that is already there.
namespace QuickListHistory {

inline constexpr int MenuLimit = 10;  // items per recent-file menu
inline constexpr int SlotCount = 200; // recent-file items that may exist at once

QString section();
// "Count" as a number; missing (or not a number) counts as 0.
int count(SettingsStore &store);
// Entry i; a missing one reads as "none" (which is then stored).
QString entry(SettingsStore &store, int i);
// Appends fileName as the newest entry.
void append(SettingsStore &store, const QString &fileName);

// The file-type menu of a recent file: the first rule whose text the
// lower-cased name contains anywhere (".txt", ".htm" or ".log" text; ".rtf";
// ".qprj"; ".qbs"; ".sql"; ".qst"). Empty when none matches.
QString typeMenu(const QString &fileName);

// The seven recent-file menus, all-files first, in the order they are emptied.
const QStringList &menuNames();
QString allFilesMenu();
QString rootName();

} // namespace QuickListHistory
