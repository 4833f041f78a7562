#pragma once

#include <QString>
#include <QVariant>

#include <span>

// Every user setting: its registry section and value name, the control of the
// settings dialog that holds it, its kind, default and range. Loading and
// saving walk this table in order, section by section.

enum class SettingKind {
    Bool,     // check box, "-1"/"0"
    Spin,     // spin edit, decimal, clamped to its range on load
    Color,    // colour panel, decimal with red in the low byte
    Text,     // edit, the text itself
    Folder,   // read-only edit changed through a folder button
    Memo,     // memo without line breaks
    Font,     // combo box of the screen fonts
    Radio,    // radio group, its item index
    Password, // password edit; stored as a salted hash, never the password
};

// Defaults that depend on where the program runs are formed when loading.
enum class SettingDefault {
    Fixed,    // defaultText
    DataDir,  // the data folder (stands in for the program's current directory)
    NewsDb,   // the data folder followed by "/database/"
    TempDir,  // the system's temporary folder
};

// X(section, value name, control, kind, default kind, default text, min, max, step)
#define QUIB_SETTINGS(X)                                                                           \
    X("Common", "HTMLTagsDir", edhtmltagsdir, Folder, DataDir, "", 0, 0, 0)                        \
    X("Common", "QuickList", enQuickList, Bool, Fixed, "-1", 0, 0, 0)                              \
    X("Common", "QuickListCount", seQuickListCount, Spin, Fixed, "10", 1, 20, 1)                   \
    X("Common", "ShowAssociatedIcon", enShowAssociatedIcon, Bool, Fixed, "-1", 0, 0, 0)            \
    X("Common", "DragDrop", enDragDrop, Bool, Fixed, "-1", 0, 0, 0)                                \
    X("Common", "ShowToolTips", enShowToolTips, Bool, Fixed, "-1", 0, 0, 0)                        \
    X("Common", "ShowList", cbShowList, Bool, Fixed, "0", 0, 0, 0)                                 \
    X("Common", "SaveMsg", cbSaveMsg, Bool, Fixed, "0", 0, 0, 0)                                   \
    X("Common", "ShowStrukt", cbmdiStructure, Bool, Fixed, "0", 0, 0, 0)                           \
    X("Common", "AutoOpenBrowser", cbAutoOpen, Bool, Fixed, "-1", 0, 0, 0)                         \
    X("Common", "Services", cbServices, Bool, Fixed, "-1", 0, 0, 0)                                \
    X("Common", "UnknownType", cbUnknownType, Bool, Fixed, "0", 0, 0, 0)                           \
    X("Common", "FileExts", edFileExts, Text, Fixed, ".txt;.log;.sql;.htm;.html", 0, 0, 0)         \
    X("Common", "ShowCPU", cbCPU, Bool, Fixed, "0", 0, 0, 0)                                       \
    X("Common", "CPURefresh", seCPU, Spin, Fixed, "500", 100, 10000, 100)                          \
    X("Common", "CPUTimes", seCPUT, Spin, Fixed, "100", 20, 300, 10)                               \
    X("Common", "OneInstance", cbOneInstance, Bool, Fixed, "-1", 0, 0, 0)                          \
    X("Common", "Port", sePORT, Spin, Fixed, "8088", 1, 65535, 1)                                  \
    X("Common", "HideOnClose", cbHide, Bool, Fixed, "0", 0, 0, 0)                                  \
    X("Common", "ServerDebugLog", cbSDL, Bool, Fixed, "0", 0, 0, 0)                                \
    X("Common", "SDLFilter", SDLFilter, Memo, Fixed, "*", 0, 0, 0)                                 \
    X("Common", "LockPsw", edLock1, Password, Fixed, "", 0, 0, 0)                                  \
    X("Common", "Proxy", edProxy, Text, Fixed, "", 0, 0, 0)                                        \
    X("Common", "ProxyPort", portProxy, Spin, Fixed, "80", 1, 65535, 1)                            \
    X("Common", "WaitWindow", seWaitWindow, Spin, Fixed, "5", 2, 9, 1)                             \
    X("Colors", "ColorBG", ColorBG, Color, Fixed, "7622691", 0, 0, 0)                              \
    X("Colors", "ColorMenuBG", ColorMenuBG, Color, Fixed, "16777215", 0, 0, 0)                     \
    X("Colors", "ColorMenuBorder", ColorMenuBorder, Color, Fixed, "13158600", 0, 0, 0)             \
    X("Colors", "ColorMenuItem", ColorMenuItem, Color, Fixed, "15790320", 0, 0, 0)                 \
    X("Colors", "ColorMenuMarked", ColorMenuMarked, Color, Fixed, "15191727", 0, 0, 0)             \
    X("Colors", "ProcBG", ProcBG, Color, Fixed, "0", 0, 0, 0)                                      \
    X("Colors", "ProcBorder", ProcBorder, Color, Fixed, "20736", 0, 0, 0)                          \
    X("Colors", "ProcGraf", ProcGraf, Color, Fixed, "65280", 0, 0, 0)                              \
    X("Colors", "TransactionColor", pnlTrans, Color, Fixed, "255", 0, 0, 0)                        \
    X("DURazed", "ShowTree", enShowTree, Bool, Fixed, "-1", 0, 0, 0)                               \
    X("DURazed", "ShowImg", enShowImg, Bool, Fixed, "-1", 0, 0, 0)                                 \
    X("DURazed", "ShowSize", enShowSize, Bool, Fixed, "0", 0, 0, 0)                                \
    X("DURazed", "ShowProgress", enShowProgress, Bool, Fixed, "-1", 0, 0, 0)                       \
    X("DURazed", "ShowFoundNum", enShowFoundNum, Bool, Fixed, "-1", 0, 0, 0)                       \
    X("DURazed", "ShowReadNum", enShowReadNum, Bool, Fixed, "-1", 0, 0, 0)                         \
    X("DURazed", "CDListener", enCDListener, Bool, Fixed, "-1", 0, 0, 0)                           \
    X("DURazed", "ScanFloppy", enScanFloppy, Bool, Fixed, "-1", 0, 0, 0)                           \
    X("DURazed", "Path", edDUrazedPath, Folder, DataDir, "", 0, 0, 0)                              \
    X("DAVidar", "CreateLog", enCreateLog, Bool, Fixed, "0", 0, 0, 0)                              \
    X("DAVidar", "SessionTempDir", edSessionTempDir, Folder, TempDir, "", 0, 0, 0)                 \
    X("DAVidar", "Thread", cbThread, Bool, Fixed, "0", 0, 0, 0)                                    \
    X("DAVidar", "SQLOpen", cbSQLOpen, Bool, Fixed, "-1", 0, 0, 0)                                 \
    X("DAVidar", "AutoCommit", cbAutoCommit, Bool, Fixed, "-1", 0, 0, 0)                           \
    X("DAVidar", "AutoSelect", cbAutoSelect, Bool, Fixed, "0", 0, 0, 0)                            \
    X("DAVidar", "RecCount", cbRecCount, Bool, Fixed, "0", 0, 0, 0)                                \
    X("DAVidar", "IndexColor", cbIndexColor, Bool, Fixed, "-1", 0, 0, 0)                           \
    X("DAVidar", "Required", cbRequired, Bool, Fixed, "-1", 0, 0, 0)                               \
    X("DAVidar", "EditSelect", cbEditSelect, Bool, Fixed, "-1", 0, 0, 0)                           \
    X("DAVidar", "StringLOV", cbStringLOV, Bool, Fixed, "0", 0, 0, 0)                              \
    X("DAVidar", "DateLOV", cbDateLOV, Bool, Fixed, "0", 0, 0, 0)                                  \
    X("DAVidar", "ShowColumns", cbShowColumns, Bool, Fixed, "0", 0, 0, 0)                          \
    X("DAVidar", "ShowStoredProcs", cbShowStoredProcs, Bool, Fixed, "0", 0, 0, 0)                  \
    X("DAVidar", "SelectCols", cbSelectCols, Bool, Fixed, "0", 0, 0, 0)                            \
    X("DAVidar", "SelectColsRow", cbSelectColsRow, Bool, Fixed, "0", 0, 0, 0)                      \
    X("DAVidar", "UseComments", cbCOMMENT, Bool, Fixed, "-1", 0, 0, 0)                             \
    X("DAVidar", "UnknownBLOB", cbUnknownBLOB, Bool, Fixed, "-1", 0, 0, 0)                         \
    X("DAVidar", "SQLPage", cbSQLPage, Bool, Fixed, "-1", 0, 0, 0)                                 \
    X("NEWS", "NEWSDB", edmdiNWSDB, Folder, NewsDb, "", 0, 0, 0)                                   \
    X("NEWS", "Font", cbmdiNWSFont, Font, Fixed, "Arial", 0, 0, 0)                                 \
    X("NEWS", "FontSize", semdiNWSFontSize, Spin, Fixed, "8", 8, 20, 1)                            \
    X("NEWS", "NwsPath", edNwsPath, Folder, Fixed, "", 0, 0, 0)                                    \
    X("NEWS", "NwsDel", cbNwsDel, Bool, Fixed, "-1", 0, 0, 0)                                      \
    X("NEWS", "NwsType", rgNwsType, Radio, Fixed, "0", 0, 1, 0)                                    \
    X("NEWS", "NwsAlias", edNwsAlias, Text, Fixed, "QuibNews", 0, 0, 0)                            \
    X("RODUruvi", "ShowZIPStatus", cbShowZIPStatus, Bool, Fixed, "0", 0, 0, 0)                     \
    X("RODUruvi", "ShowZIPIcon", cbShowZIPIcon, Bool, Fixed, "0", 0, 0, 0)                         \
    X("RODUruvi", "CloseAfterZIP", cbCloseAfterZIP, Bool, Fixed, "0", 0, 0, 0)

struct SettingDef
{
    const char *section;
    const char *name;
    const char *control;
    SettingKind kind;
    SettingDefault defaultKind;
    const char *defaultText;
    int min;
    int max;
    int step;

    QString sectionName() const { return QString::fromLatin1(section); }
    QString valueName() const { return QString::fromLatin1(name); }
    QString controlName() const { return QString::fromLatin1(control); }
    // The default as it is stored, formed at the moment of the call.
    QString defaultValue() const;
};

std::span<const SettingDef> settingsTable();
const SettingDef *findSetting(const QString &valueName);

// Conversions between stored texts and typed values, as the registry keeps
// them. A text that does not convert gives nullopt.
namespace SettingText {
QString fromBool(bool value);
std::optional<bool> toBool(const QString &text);
std::optional<int> toInt(const QString &text);
// A variant (bool, integer, colour or text) as the registry stores it.
QString fromVariant(const QVariant &value);
} // namespace SettingText
