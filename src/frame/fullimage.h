#pragma once

#include <span>

class QIcon;

// The main window's image list `fullimage`: menu and toolbar pictures, the
// child-window icons of the window lists and the settings dialog's page
// images. Pictures come from the freedesktop icon theme by name, so they
// follow the desktop's theme; without one they come from Adwaita.
enum FullImageIndex : int {
    ImgDocumentNew = 0,
    ImgDocumentOpen = 1,
    ImgRecentFiles = 2,
    ImgSave = 3,
    ImgSaveAs = 4,
    ImgSaveAll = 5,
    ImgProject = 6,
    ImgPrint = 7,
    ImgPrinter = 8,
    ImgEncrypt = 9,
    ImgLock = 10,
    ImgGame = 11,
    ImgGame2 = 12,
    ImgExit = 13,
    ImgRestructure = 14,
    ImgIndentMore = 15,
    ImgIndentLess = 16,
    ImgHtml = 17,
    ImgProperties = 18,
    ImgFind = 19,
    ImgNext = 20,
    ImgReplace = 21,
    ImgReplaceAll = 22,
    ImgAccents = 23,
    ImgRichText = 24,
    ImgCharacterMap = 25,
    ImgBold = 26,
    ImgItalic = 27,
    ImgUnderline = 28,
    ImgAlignLeft = 29,
    ImgAlignCenter = 30,
    ImgAlignRight = 31,
    ImgFontColor = 32,
    ImgColorConvert = 33,
    ImgCalculator = 34,
    ImgRun = 35,
    ImgDelete = 36,
    ImgFolderOpen = 37,
    ImgInformation = 38,
    ImgExport = 39,
    ImgNewWindow = 40,
    ImgArchiveDisc = 41,
    ImgSearch = 42,
    ImgAdd = 43,
    ImgOptions = 44, // also the settings dialog's general page
    ImgRemove = 45,
    ImgStop = 46,
    ImgTree = 47,
    ImgPrevious = 48,
    ImgUp = 49,
    ImgImport = 50,
    ImgDown = 51,
    ImgInsertObject = 52,
    ImgCopy = 53,
    ImgEditText = 54,
    ImgPaste = 55,
    ImgRequired = 56,
    ImgKey = 57,
    ImgLink = 58,
    ImgClear = 59,
    ImgCut = 60,
    ImgFlip = 61,
    ImgRotate = 62,
    ImgScript = 63,
    ImgGo = 64,
    ImgRefresh = 65,
    ImgExtract = 66,
    ImgToolbars = 67, // the settings dialog's toolbar page
    ImgChooseWindow = 68,
    ImgMosaic = 69,
    ImgCascade = 70,
    ImgArrangeIcons = 71,
    ImgCloseWindow = 72,
    ImgMaximize = 73,
    ImgMinimize = 74,
    ImgMinimizeAll = 75,
    ImgCloseAllSave = 76,
    ImgCloseAllNoSave = 77,
    ImgComputer = 78,
    ImgTerminal = 79,
    ImgAbout = 80,
    ImgUpdate = 81,
    // Child-window icons, by the window's form tag.
    ImgDURazed = 104,
    ImgRODUruvi = 105,
    ImgEditor = 106,
    ImgNews = 107,
    ImgStructure = 108,
    ImgTableSync = 109,
    ImgDAVidar = 110,
    ImgHex = 118,
    ImgBrowser = 139,
};

struct FullImageEntry
{
    int index;
    const char *iconName; // freedesktop icon-theme name
};

// Every index that holds a picture, ascending.
std::span<const FullImageEntry> fullimageEntries();
// The theme name of an index; nullptr for an index without a picture.
const char *fullimageIconName(int index);

// The picture of an index; a null icon for an index without one.
// Installs the theme fallback on first use.
QIcon fullimage(int index);

// Lets theme icons resolve under any desktop: adds the system icon folders to
// the search path, makes Adwaita the fallback for names the desktop's theme
// lacks, and the theme itself when the desktop names none (Qt looks in the
// fallback theme only through a current theme). Safe to call more than once.
void installFullimageTheme();
