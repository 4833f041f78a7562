/*
 * Supplies menu, toolbar and window pictures by looking up a picture index in a table of icon
 * theme names and asking Qt's icon theme for that name. fullimage is the usual way in: its first
 * call prepares the theme search through installFullimageTheme, then fullimageIconName finds the
 * name by binary search. That search relies on the table being sorted by index, which is checked
 * at compile time. No pictures are stored here, so what appears depends on the icon themes
 * installed.
 */
#include "fullimage.h"

#include <QDir>
#include <QIcon>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Names from the freedesktop icon naming list (and its common legacy
// names), each chosen so that Adwaita ships it as a bitmap: the SVG-only
// symbolic icons need an image plugin that is not always installed.
constexpr FullImageEntry kImages[] = {
    {ImgDocumentNew, "document-new"},
    {ImgDocumentOpen, "document-open"},
    {ImgRecentFiles, "document-open-recent"},
    {ImgSave, "document-save"},
    {ImgSaveAs, "document-save-as"},
    {ImgSaveAll, "emblem-documents"},
    {ImgProject, "folder-documents"},
    {ImgPrint, "document-print"},
    {ImgPrinter, "printer"},
    {ImgEncrypt, "security-high"},
    {ImgLock, "system-lock-screen"},
    {ImgGame, "applications-games"},
    {ImgGame2, "input-gaming"},
    {ImgExit, "application-exit"},
    {ImgRestructure, "format-justify-fill"},
    {ImgIndentMore, "format-indent-more"},
    {ImgIndentLess, "format-indent-less"},
    {ImgHtml, "text-html"},
    {ImgProperties, "document-properties"},
    {ImgFind, "edit-find"},
    {ImgNext, "go-next"},
    {ImgReplace, "edit-find-replace"},
    {ImgReplaceAll, "edit-select-all"},
    {ImgAccents, "preferences-desktop-locale"},
    {ImgRichText, "x-office-document"},
    {ImgCharacterMap, "accessories-character-map"},
    {ImgBold, "format-text-bold"},
    {ImgItalic, "format-text-italic"},
    {ImgUnderline, "format-text-underline"},
    {ImgAlignLeft, "format-justify-left"},
    {ImgAlignCenter, "format-justify-center"},
    {ImgAlignRight, "format-justify-right"},
    {ImgFontColor, "preferences-desktop-theme"},
    {ImgColorConvert, "applications-graphics"},
    {ImgCalculator, "accessories-calculator"},
    {ImgRun, "system-run"},
    {ImgDelete, "edit-delete"},
    {ImgFolderOpen, "folder-open"},
    {ImgInformation, "dialog-information"},
    {ImgExport, "document-send"},
    {ImgNewWindow, "window-new"},
    {ImgArchiveDisc, "system-file-manager"},
    {ImgSearch, "system-search"},
    {ImgAdd, "list-add"},
    {ImgOptions, "preferences-system"},
    {ImgRemove, "list-remove"},
    {ImgStop, "process-stop"},
    {ImgTree, "folder"},
    {ImgPrevious, "go-previous"},
    {ImgUp, "go-up"},
    {ImgImport, "mail-send-receive"},
    {ImgDown, "go-down"},
    {ImgInsertObject, "insert-object"},
    {ImgCopy, "edit-copy"},
    {ImgEditText, "insert-text"},
    {ImgPaste, "edit-paste"},
    {ImgRequired, "emblem-important"},
    {ImgKey, "dialog-password"},
    {ImgLink, "insert-link"},
    {ImgClear, "edit-clear"},
    {ImgCut, "edit-cut"},
    {ImgFlip, "object-flip-horizontal"},
    {ImgRotate, "object-rotate-right"},
    {ImgScript, "text-x-script"},
    {ImgGo, "go-jump"},
    {ImgRefresh, "view-refresh"},
    {ImgExtract, "folder-download"},
    {ImgToolbars, "preferences-desktop"},
    {ImgChooseWindow, "preferences-system-windows"},
    {ImgMosaic, "zoom-fit-best"},
    {ImgCascade, "view-restore"},
    {ImgArrangeIcons, "view-sort-ascending"},
    {ImgCloseWindow, "window-close"},
    {ImgMaximize, "view-fullscreen"},
    {ImgMinimize, "go-bottom"},
    {ImgMinimizeAll, "preferences-desktop-display"},
    {ImgCloseAllSave, "system-log-out"},
    {ImgCloseAllNoSave, "edit-clear-all"},
    {ImgComputer, "computer"},
    {ImgTerminal, "utilities-terminal"},
    {ImgAbout, "help-about"},
    {ImgUpdate, "system-software-update"},
    {ImgDURazed, "media-optical"},
    {ImgRODUruvi, "package-x-generic"},
    {ImgEditor, "accessories-text-editor"},
    {ImgNews, "mail-unread"},
    {ImgStructure, "x-office-drawing"},
    {ImgTableSync, "emblem-synchronizing"},
    {ImgDAVidar, "x-office-spreadsheet"},
    {ImgHex, "application-x-firmware"},
    {ImgBrowser, "web-browser"},
};

// Evaluated by the compiler through the static_assert below, so a row put in the wrong place stops
// the build rather than making the binary search miss entries.
constexpr bool ascendingIndexes()
{
    for (std::size_t i = 1; i < std::size(kImages); ++i) {
        // The comparison uses >= so that a repeated index fails as well as a falling one. Gaps are
        // allowed: 81 followed by 104 passes.
        if (kImages[i - 1].index >= kImages[i].index)
            return false;
    }
    return true;
}
static_assert(ascendingIndexes(), "image indexes must ascend, each once");

// Used both as the fallback theme and as the current theme when none is set, so the two settings
// cannot drift apart.
constexpr auto FallbackTheme = "Adwaita";

} // namespace

std::span<const FullImageEntry> fullimageEntries()
{
    return kImages;
}

const char *fullimageIconName(int index)
{
    // Finds the first entry whose index is not below the wanted one, which need not be an exact
    // match.
    const auto *it = std::lower_bound(
        std::begin(kImages), std::end(kImages), index,
        [](const FullImageEntry &entry, int wanted) { return entry.index < wanted; });
    // The end test must come first, since the end iterator may not be dereferenced. Index 90 lands
    // on the entry for 104 and is refused here as unequal; index 140 lies past the last entry,
    // 139, and stops at the end test.
    if (it == std::end(kImages) || it->index != index)
        return nullptr;
    return it->iconName;
}

void installFullimageTheme()
{
    QStringList paths = QIcon::themeSearchPaths();
    QStringList systemFolders =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                  QStandardPaths::LocateDirectory);
    // Added even if the lookup above already found it; the contains test in the loop drops the
    // second copy.
    systemFolders << QStringLiteral("/usr/share/icons");
    for (const QString &folder : std::as_const(systemFolders)) {
        // Cleaning removes trailing and doubled slashes, so two spellings of one folder compare as
        // equal.
        const QString clean = QDir::cleanPath(folder);
        if (!paths.contains(clean) && QDir(clean).exists())
            paths << clean;
    }
    // The paths are set only when the loop added something, so a repeated call leaves them alone.
    if (paths != QIcon::themeSearchPaths())
        QIcon::setThemeSearchPaths(paths);

    QIcon::setFallbackThemeName(QString::fromLatin1(FallbackTheme));
    // A theme already chosen by the desktop is kept.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QString::fromLatin1(FallbackTheme));
}

QIcon fullimage(int index)
{
    // A static local is initialised once, even with several threads, so the installation runs on
    // the first call alone. The comma expression turns the void call into a value to store.
    static const bool themeReady = (installFullimageTheme(), true);
    Q_UNUSED(themeReady);

    const char *name = fullimageIconName(index);
    if (!name)
        return {};
    // The result can still be a null icon if no theme that Qt searches has the name.
    return QIcon::fromTheme(QString::fromLatin1(name));
}
