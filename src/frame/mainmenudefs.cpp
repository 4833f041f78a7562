/*
 * Holds the fixed contents of two menus, the main menu and the window list's popup menu, as flat
 * tables built at compile time. A row names itself and its parent, so the nesting exists only
 * through these names, and siblings are ordered by their position in the table. Small helpers
 * build the rows, and others return an altered copy of one. Callers take a table as a span, look
 * up a row by name, or walk the tree by asking menuChildren for the rows under a root name and
 * again for each submenu it returns. The tables are constant, so pointers to their rows stay valid
 * for the whole run.
 */
#include "mainmenudefs.h"

#include "fullimage.h"

namespace {

// Builds a row for a command. The parent comes first here but second in MenuItemDef, and all the
// text arguments share one type, so a swapped pair still compiles and merely puts the row in the
// wrong place.
constexpr MenuItemDef cmd(const char *parent, const char *name, const char *caption,
                          const char *shortcut, int image, int tag, const char *hint)
{
    // The values are matched to the members by position. After the tag they mean visible, not
    // checkable, radio group 0, not checked and no yielded shortcut. A member inserted or moved in
    // MenuItemDef shifts them, so cmd, sub and sep have to change together with it.
    return {
        name,  parent, MenuItemKind::Command, caption, shortcut, hint, image, tag, true, false, 0,
        false, ""};
}

// Builds a row that other rows can name as their parent; it holds no list of its contents. The
// default image -1 stands for no picture: passed to fullimageIconName it lands on the entry for 0,
// which differs from -1, so the result is nullptr and fullimage gives a null icon.
constexpr MenuItemDef sub(const char *parent, const char *name, const char *caption, int image = -1,
                          const char *hint = "")
{
    return {name,  parent, MenuItemKind::Submenu, caption, "", hint, image, 0, true, false, 0,
            false, ""};
}

// A separator is a row like the others, with a name and a parent of its own. Its position among
// its siblings decides where the line falls, and menuChildren and the lookups by name return it
// too.
constexpr MenuItemDef sep(const char *parent, const char *name)
{
    return {name, parent, MenuItemKind::Separator, "-", "", "", -1, 0, true, false, 0, false, ""};
}

// Changes only the visible flag of the row it is given. The row stays in the table and is still
// found by name and by parent, so it can be shown later. Rows beneath a hidden submenu keep their
// own flag: m1QuickAll is marked visible although m1QuickRoot is not.
constexpr MenuItemDef hidden(MenuItemDef item)
{
    item.visible = false;
    return item;
}

// Records a shortcut that the command gives up to another one. The shortcut member is left as cmd
// set it, so the wrapped command must be given an empty shortcut, as m2Ekezet and m4MaximizeWindow
// are. If both commands held the key, Qt would treat it as ambiguous while both were enabled in
// one window, and neither would be triggered.
constexpr MenuItemDef yields(MenuItemDef item, const char *shortcut)
{
    item.yieldedShortcut = shortcut;
    return item;
}

// Makes a command one choice of a group. The group number must not be 0, because that is what rows
// outside any group carry. Nothing here checks that a group has exactly one checked member; the
// rows themselves must see to it.
constexpr MenuItemDef radio(MenuItemDef item, int group, bool checked)
{
    item.checkable = true;
    item.radioGroup = group;
    item.checked = checked;
    return item;
}

// The root of the main menu. It appears only as a parent and has no row of its own, so a walk
// through the tree has to start from this name.
constexpr const char *Top = MainMenuName;

// Top-level menus in the order of the toolbar's tabs, then the window menu and
// help, as a multiple-document program has them.
constexpr const char *System = "m1Menu";
// A submenu of System, not a top-level menu; what decides this is the parent given in its row. The
// constant serves both as that row's name and as the parent of the rows inside it, so the two
// always agree. A parent spelled differently would leave its rows out of every walk from the root,
// without any error.
constexpr const char *SaveMenu = "m1SaveMenu";
// Parent of the seven recent-file lists. These have plain literals for names because no row in the
// table uses them as a parent; menuChildren returns nothing for them.
constexpr const char *QuickRoot = "m1QuickRoot";
constexpr const char *Games = "mnuGames";
constexpr const char *Edit = "m2Menu";
// Nested in Edit. Its commands carry tag 2 where the rest of Edit uses 1 or 0, except m2FontColor,
// which has 0.
constexpr const char *RichText = "m2FormatMenu";
// The tag varies within this menu: opening a window, synchronising tables and loading an SQL or
// session file have 0, the other commands have 4. A new row therefore needs its tag chosen for
// what it does, not copied from its neighbour.
constexpr const char *DAVidar = "m6Menu";
constexpr const char *DURazed = "m5Menu";
constexpr const char *News = "m8Menu";
// The commands below this menu start with "m9", and so do those of Browser. The prefix alone does
// not tell which menu a command is in; m9NewWindow belongs here and m9Refresh to the browser.
constexpr const char *Structure = "m9Menu";
// This submenu and the next two are children of Structure. Their rows are placed directly after
// each submenu's own row, yet they belong to it by parent name and not by that position.
constexpr const char *StructTable = "m9TableMenu";
constexpr const char *StructColumn = "m9ColumnMenu";
constexpr const char *StructRef = "m9ConstrMenu";
// The digits in the names give no order: m7Menu comes after m9Menu in the table, and m4Menu after
// both. Only the position of the rows counts.
constexpr const char *RODUruvi = "m7Menu";
// Its two commands stand between m7unZip and the separator N31, which belong to RODUruvi. Such
// interleaving is harmless, since menuChildren picks rows by parent and skips the others.
constexpr const char *ZipFiles = "m7FileMenu";
constexpr const char *Browser = "mnBrowser";
constexpr const char *Windows = "m4Menu";
constexpr const char *Help = "mnHelp";

// The order of rows with the same parent is the order in which menuChildren gives them, so moving
// a row moves the item. An ampersand in a caption marks the following letter as its access key.
// The captions and hints contain letters such as ű and ő, which Latin-1 lacks, so they cannot be
// converted with fromLatin1 as the icon names are. The one shortcut held by two commands is
// Ctrl+Alt+R; another repeated key has to go through yields, unless its commands are likewise
// never enabled together.
constexpr MenuItemDef kMainMenu[] = {
    // "&Rendszer"
    sub(Top, System, "&Rendszer"),
    cmd(System, "m1NewWindow", "Ú&j szöveges dokumentum", "Ctrl+U", ImgEditor, 0,
        "Új szöveges dokumentum nyitása"),
    cmd(System, "m1Open", "&Megnyitás", "Ctrl+O", ImgDocumentOpen, 0, "Dokumentum megnyitása"),
    cmd(System, "m1OpenHEX", "Állomány megnyitása a &HEX-editorban", "Ctrl+H", ImgHex, 0,
        "Állomány megnyitása a HEX-editorban"),
    cmd(System, "m1Explorer", "Új &böngésző ablak", "F4", ImgBrowser, 0,
        "Új böngésző ablak nyitása"),
    // Hidden until the recent-files setting shows it; the settings fill the
    // seven lists with file items at run time.
    hidden(sub(System, QuickRoot, "&Gyorslista", ImgRecentFiles,
               "A legutóbb megnyitott és mentett állományok")),
    sub(QuickRoot, "m1QuickAll", "&Utoljára megnyitott dokumentumok"),
    sub(QuickRoot, "m1QuickText", "&Szöveges állományok"),
    sub(QuickRoot, "m1QuickRTF", "&RichText állományok"),
    sub(QuickRoot, "m1QuickProjekt", "&Projektek"),
    sub(QuickRoot, "m1QuickSession", "S&ession állományok"),
    sub(QuickRoot, "m1QuickSQL", "S&QL állományok"),
    sub(QuickRoot, "m1QuickmdiStructure", "&Adatbázis struktúra állományok"),
    sep(System, "N1"),
    sub(System, SaveMenu, "M&entés", ImgSave),
    cmd(SaveMenu, "m1Save", "&Mentés", "Ctrl+S", ImgSave, 0, "Az aktív dokumentum mentése"),
    cmd(SaveMenu, "m1SaveAs", "Men&tés másként ...", "Ctrl+T", ImgSaveAs, 0,
        "Az aktív dokumentum mentése új néven"),
    cmd(SaveMenu, "m1SaveAll", "Mentés &mindent", "Ctrl+M", ImgSaveAll, 0,
        "Minden dokumentum mentése"),
    cmd(SaveMenu, "m1SaveProjekt", "&Projekt mentése", "Ctrl+E", ImgProject, 0,
        "A megnyitott dokumentumok mentése projekt állományba"),
    sep(System, "N2"),
    cmd(System, "m1PrintDocument", "&Nyomtatás", "Ctrl+P", ImgPrint, 0,
        "Az aktív dokumentum nyomtatása"),
    cmd(System, "m1SetPrinter", "Nyo&mtató beállítása...", "", ImgPrinter, 0,
        "A nyomtató beállítása"),
    sep(System, "N3"),
    cmd(System, "m1Secret", "&Titkosítás", "", ImgEncrypt, 0,
        "Állomány titkosítása és visszafejtése jelszóval"),
    cmd(System, "Billentyzr1", "Billentyűzár", "Ctrl+Alt+Q", ImgLock, 0,
        "Az ablakok elrejtése a nyitó jelszó megadásáig"),
    cmd(System, "m1Options", "&Beállítások", "", ImgOptions, 0, "A program beállításai"),
    sep(System, "N4"),
    sub(System, Games, "Játékok", ImgGame),
    cmd(Games, "mnuGame1", "Kirakó", "", ImgGame, 0, "A számok sorba rakása"),
    cmd(Games, "mnuGame2", "Tizenhat", "", ImgGame2, 0,
        "Szomszédos számok, amelyek összege 16 többszöröse"),
    sep(System, "N5"),
    cmd(System, "m1Quit", "&Kilépés", "Ctrl+Q", ImgExit, 0, "Kilépés a programból"),

    // Text editor
    sub(Top, Edit, "S&zerkesztés"),
    cmd(Edit, "m2Restrukture", "Újra&struktúrálás", "Ctrl+K", ImgRestructure, 1,
        "A HTML dokumentum újrastruktúrálása"),
    cmd(Edit, "m2Behuzas", "Behúzás, &tördelés", "Ctrl+L", ImgIndentMore, 1,
        "A HTML dokumentum behúzása a tag-ok szerint"),
    cmd(Edit, "m2HTMLStrukt", "&HTML struktúra", "", ImgHtml, 1, "A HTML struktúra ablak"),
    sep(Edit, "N6"),
    cmd(Edit, "m2HTMLAdmin", "HTML tag-ok &adminisztrációja", "", ImgProperties, 0,
        "A HTML tag-ok listájának szerkesztése"),
    cmd(Edit, "m2HTMLSave", "HTML tag-ok &mentése", "", ImgSave, 0,
        "A HTML tag-ok listájának mentése"),
    sep(Edit, "N7"),
    cmd(Edit, "m2Search", "&Keresés", "Ctrl+F", ImgFind, 1, "Szöveg keresése a dokumentumban"),
    cmd(Edit, "m2SearchNext", "Kö&vetkező", "Ctrl+N", ImgNext, 1,
        "A keresett szöveg következő előfordulása"),
    cmd(Edit, "m2Replace", "&Csere", "Ctrl+R", ImgReplace, 1, "Szöveg cseréje a dokumentumban"),
    cmd(Edit, "m2QuickReplace", "&Gyors csere", "Ctrl+G", ImgReplaceAll, 1,
        "Csere egy vagy minden dokumentumban, csere listával is"),
    sep(Edit, "N8"),
    // Ctrl+H stays with the hex viewer, which comes first in the menu.
    yields(cmd(Edit, "m2Ekezet", "Ékezet <-> HTML konvertálás", "", ImgAccents, 1,
               "Ékezetes betűk és HTML kódjaik átalakítása"),
           "Ctrl+H"),
    cmd(Edit, "m2RTFHTML", "RTF -> HTML konvertálás", "", ImgRichText, 1,
        "RTF forrásszöveg átalakítása HTML-lé"),
    hidden(cmd(Edit, "m2OEM", "Windows -> OEM", "", ImgCharacterMap, 1,
               "Windows kódolású szöveg átalakítása OEM kódolásúra")),
    sep(Edit, "N9"),
    sub(Edit, RichText, "&Formázás", ImgFontColor),
    cmd(RichText, "m2Bold", "&Félkövér", "Ctrl+B", ImgBold, 2, "Félkövér betű"),
    cmd(RichText, "m2Italic", "&Dőlt", "Ctrl+D", ImgItalic, 2, "Dőlt betű"),
    cmd(RichText, "m2Underlined", "&Aláhúzott", "Ctrl+A", ImgUnderline, 2, "Aláhúzott betű"),
    sep(RichText, "N10"),
    cmd(RichText, "m2LeftAlign", "Balra igazítás", "Ctrl+Alt+L", ImgAlignLeft, 2,
        "A bekezdés balra igazítása"),
    cmd(RichText, "m2CenterAlign", "Középre igazítás", "Ctrl+Alt+C", ImgAlignCenter, 2,
        "A bekezdés középre igazítása"),
    cmd(RichText, "m2RightAlign", "Jobbra igazítás", "Ctrl+Alt+R", ImgAlignRight, 2,
        "A bekezdés jobbra igazítása"),
    sep(RichText, "N11"),
    cmd(RichText, "m2IncIndent", "Behúzás &növelése", "Ctrl+Alt+A", ImgIndentMore, 2,
        "A bekezdés behúzásának növelése"),
    cmd(RichText, "m2DecIndent", "Behúzás &csökkentése", "Ctrl+Alt+S", ImgIndentLess, 2,
        "A bekezdés behúzásának csökkentése"),
    sep(RichText, "N12"),
    cmd(RichText, "m2FontColor", "&Betűszín", "", ImgFontColor, 0, "A kijelölt szöveg színe"),
    sep(Edit, "N13"),
    cmd(Edit, "m2DecHexConvert", "Dec <-> Hex átszámítás", "Ctrl+I", ImgColorConvert, 0,
        "Színkód átszámítása decimális, hexadecimális és HTML alak között"),
    cmd(Edit, "m2Calculator", "Számológép", "", ImgCalculator, 0, "Számológép"),

    // Database browser
    sub(Top, DAVidar, "DA&Vidar"),
    cmd(DAVidar, "m6DBNewWindow", "Új &DAVidar ablak", "F3", ImgDAVidar, 0,
        "Új adatbázis ablak nyitása"),
    cmd(DAVidar, "m6TableSync", "Tábla &szinkronizálás", "", ImgTableSync, 0,
        "Tábla tartalmának átmásolása másik táblába"),
    sep(DAVidar, "N14"),
    cmd(DAVidar, "m6SQLRun", "SQL &futtatása", "F12", ImgRun, 4, "SQL futtatása"),
    sep(DAVidar, "N15"),
    cmd(DAVidar, "m6mdiNWSQLPage", "Új SQL &lap", "", ImgDocumentNew, 4, "Új SQL lap"),
    cmd(DAVidar, "m6DelSQLPage", "SQL lap &törlése", "", ImgDelete, 4, "Az SQL lap törlése"),
    cmd(DAVidar, "m6SQLPageProperties", "SQL lap tula&jdonságai", "", ImgProperties, 4,
        "Az SQL lap tulajdonságai"),
    sep(DAVidar, "N16"),
    cmd(DAVidar, "m6SQLLoad", "SQL állomány &betöltése", "", ImgDocumentOpen, 0,
        "SQL állomány betöltése új SQL lapra"),
    cmd(DAVidar, "m6SQLSave", "SQL állomány &mentése", "", ImgSave, 4, "Az SQL lap mentése"),
    sep(DAVidar, "N17"),
    cmd(DAVidar, "m6SessionLoad", "Session betöl&tése", "", ImgFolderOpen, 0,
        "Session állomány betöltése"),
    cmd(DAVidar, "m6SessionSave", "Session m&entése", "", ImgSaveAs, 4, "A session mentése"),
    sep(DAVidar, "N18"),
    cmd(DAVidar, "m6TableInfo", "Tábla&struktúra", "", ImgInformation, 4,
        "A kiválasztott tábla oszlopai és indexei"),
    cmd(DAVidar, "m6TableExport", "Tábla exportálása", "Ctrl+Alt+E", ImgExport, 4,
        "A tábla rekordjainak kiírása állományba"),
    cmd(DAVidar, "m6MasterDetail", "Szülő&gyermek kapcsolat", "", ImgNewWindow, 4,
        "Gyermek-tábla ablak a kiválasztott táblához"),
    sep(DAVidar, "N19"),
    // Ctrl+Alt+R is also right alignment's: the two are never enabled in the
    // same kind of window, so the key reaches the one that is.
    cmd(DAVidar, "m6Table2mdiStructure", "Tábla exportálása struktúra ablakba", "Ctrl+Alt+R",
        ImgStructure, 4, "A tábla szerkezetének átvitele struktúra ablakba"),

    // CD catalogue
    sub(Top, DURazed, "&DURazed"),
    cmd(DURazed, "m5CDNewWindow", "Új &DURazed ablak", "F2", ImgDURazed, 0,
        "Új DURazed ablak nyitása"),
    cmd(DURazed, "m5CDArchiv", "&Lemez archiválása", "", ImgArchiveDisc, 0,
        "A lemez tartalmának archiválása"),
    cmd(DURazed, "m5CDShow", "&Archív lemez tartalma", "", ImgFolderOpen, 0,
        "Archivált lemezek tartalmának megjelenítése"),
    cmd(DURazed, "m5CDSearch", "&Keresés", "Ctrl+F2", ImgSearch, 0,
        "Keresés az archivált lemezeken"),
    sep(DURazed, "N20"),
    cmd(DURazed, "m5CDExpand", "Állományfa ki&bontása", "", ImgAdd, 3,
        "Az állományfa minden ágának kibontása"),
    cmd(DURazed, "m5CDCollapse", "Állományfa b&ezárása", "", ImgRemove, 3,
        "Az állományfa minden ágának bezárása"),
    sep(DURazed, "N21"),
    cmd(DURazed, "m5CDStop", "&Művelet megszakítása", "", ImgStop, 3,
        "A futó művelet megszakítása"),

    // News reader
    sub(Top, News, "&Hírcsoport"),
    cmd(News, "m8NewWindow", "Új &hírcsoport ablak", "F6", ImgNews, 0,
        "Új hírcsoport ablak nyitása"),
    sep(News, "N22"),
    cmd(News, "m8Search", "&Keresés indítása", "F11", ImgSearch, 5, "Keresés az üzenetek között"),
    cmd(News, "m8Search2Tree", "&Eredmény megjelenítése fastruktúrában", "", ImgTree, 5,
        "A keresés eredménye fastruktúrában"),
    sep(News, "N23"),
    cmd(News, "m8PrevMsg", "&Előző üzenet megtekintése", "Ctrl+Shift+F11", ImgPrevious, 5,
        "Az előzőleg megtekintett üzenet"),
    cmd(News, "m8ParentMsg", "&A szülő üzenet megtekintése", "Ctrl+Shift+F12", ImgUp, 5,
        "Az üzenet szülőjének megtekintése"),
    sep(News, "N24"),
    cmd(News, "m8mdiNWSDBKonvert", "*.&nws -> adatbázis", "Shift+F12", ImgImport, 5,
        "A mentett *.nws állományok betöltése az adatbázisba"),
    cmd(News, "m8DBHTMLKonvert", "&Adatbáziis -> HTML", "", ImgHtml, 5,
        "Az adatbázis átalakítása HTML formátumba"),

    // Structure designer
    sub(Top, Structure, "Adatbázis &struktúra"),
    cmd(Structure, "m9NewWindow", "Új &struktúra ablak", "F5", ImgStructure, 0,
        "Új adatbázis struktúra ablak nyitása"),
    sep(Structure, "N25"),
    sub(Structure, StructTable, "&Adattábla"),
    cmd(StructTable, "m9NewTable", "Új &tábla", "Shift+F10", ImgNewWindow, 6, "Új tábla felvétele"),
    cmd(StructTable, "m9DelTable", "Tábla tö&rlése", "Shift+F8", ImgDelete, 6,
        "A kijelölt tábla törlése"),
    cmd(StructTable, "m9EditTable", "Tábla &szerkesztése", "Shift+F9", ImgProperties, 6,
        "A kijelölt tábla szerkesztése"),
    sep(StructTable, "N26"),
    cmd(StructTable, "m9CopyTable", "Tábla &másolása", "Ctrl+Shift+F10", ImgCopy, 6,
        "A kijelölt tábla másolása"),
    sub(Structure, StructColumn, "&Oszlop"),
    cmd(StructColumn, "m9NewCols", "Új &oszlop", "Shift+F2", ImgAdd, 6,
        "Új oszlop a kijelölt táblába"),
    cmd(StructColumn, "m9DelCols", "Oszlop tö&rlése", "Shift+F3", ImgRemove, 6,
        "A kijelölt oszlop törlése"),
    cmd(StructColumn, "m9EditCols", "Oszlop &szerkesztése", "Shift+F4", ImgEditText, 6,
        "A kijelölt oszlop szerkesztése"),
    cmd(StructColumn, "m9CopyCol", "Oszlop &másolása", "Shift+F5", ImgPaste, 6,
        "A kijelölt oszlop másolása"),
    cmd(StructColumn, "m9ReqCol", "Oszlop szü&kséges", "Ctrl+Shift+F2", ImgRequired, 6,
        "Az oszlop kitöltése kötelező vagy nem"),
    cmd(StructColumn, "m9ColPKEY", "&Elsődleges kulcs", "Ctrl+Shift+F3", ImgKey, 6,
        "Az oszlop része az elsődleges kulcsnak vagy nem"),
    sep(StructColumn, "N27"),
    cmd(StructColumn, "m9ColDown", "Oszlop mozgatása &lefelé", "Ctrl+Shift+F5", ImgDown, 6,
        "Az oszlop mozgatása lefelé"),
    cmd(StructColumn, "m9ColUp", "Oszlop mozgatása &felfelé", "Ctrl+Shift+F6", ImgUp, 6,
        "Az oszlop mozgatása felfelé"),
    sep(StructColumn, "N28"),
    cmd(StructColumn, "m9AddShadow", "Cs&atoló oszlop létrehozása", "Shift+F6", ImgLink, 6,
        "Csatoló oszlop létrehozása a kijelölt oszlopból"),
    cmd(StructColumn, "m9DelShadow", "Csa&toló oszlop törlése", "Shift+F7", ImgClear, 6,
        "A kijelölt csatoló oszlop törlése"),
    sub(Structure, StructRef, "&Hivatkozás"),
    cmd(StructRef, "m9DelConstr", "&Hivatkozás törlése", "Ctrl+Shift+F7", ImgCut, 6,
        "A kijelölt hivatkozás törlése"),
    cmd(StructRef, "m9ChangeConstr", "&Irány megfordítása", "Ctrl+Shift+F8", ImgFlip, 6,
        "A hivatkozás irányának megfordítása"),
    cmd(StructRef, "m9ChangeConstrStyle", "Hi&vatkozás típusváltása", "Ctrl+Shift+F9", ImgRotate, 6,
        "A hivatkozás típusának váltása"),
    sep(Structure, "N29"),
    cmd(Structure, "m9SQLCreate", "SQL Script &generálása", "", ImgScript, 6,
        "SQL script a kiválasztott táblákról"),
    cmd(Structure, "m9Merge", "Struktúra állományok összefűzése", "", ImgInsertObject, 6,
        "Struktúra állomány hozzáfűzése az aktív struktúrához"),

    // Archive
    sub(Top, RODUruvi, "&RODUruvi"),
    cmd(RODUruvi, "m7NewWindow", "Új &RODUruvi ablak", "F7", ImgRODUruvi, 0,
        "Új archív ablak nyitása"),
    sep(RODUruvi, "N30"),
    cmd(RODUruvi, "m7unZip", "&Kicsomagolás", "", ImgExtract, 7, "Az archívum kicsomagolása"),
    sub(RODUruvi, ZipFiles, "Á&llomány műveletek"),
    cmd(ZipFiles, "m7zipDelete", "&Törlés", "", ImgDelete, 7, "Állományok törlése az archívumból"),
    cmd(ZipFiles, "m7zipAddFile", "&Hozzáadás", "", ImgAdd, 7,
        "Állományok hozzáadása az archívumhoz"),
    sep(RODUruvi, "N31"),
    cmd(RODUruvi, "m7Stop", "Archiválás &megállítása", "", ImgStop, 7,
        "A tömörítés vagy kicsomagolás megállítása"),

    // Web browser
    sub(Top, Browser, "&Böngésző"),
    cmd(Browser, "m9GrafStart", "Grafikus böngészés", "", ImgGo, 9, "A cím megnyitása"),
    cmd(Browser, "m9TextStart", "Szöveges böngészés", "", ImgHtml, 9,
        "Az oldal forrásának letöltése"),
    sep(Browser, "N32"),
    cmd(Browser, "m9GoBack", "Vissza lépés", "", ImgPrevious, 9, "Vissza az előző oldalra"),
    cmd(Browser, "m9GoForward", "Előre lépés", "", ImgNext, 9, "Előre a következő oldalra"),
    cmd(Browser, "m9Refresh", "Oldal frissítése", "", ImgRefresh, 9, "Az oldal frissítése"),
    cmd(Browser, "m9Stop", "Megállítás", "", ImgStop, 9, "Az oldal letöltésének megállítása"),
    sep(Browser, "N33"),
    cmd(Browser, "m9FindText", "Keresés a &forrásban", "", ImgFind, 9,
        "Szöveg keresése az oldal forrásában"),

    // "&Ablakok"
    sub(Top, Windows, "&Ablakok"),
    cmd(Windows, "m4ChooseWindow", "&Ablak kiválasztása", "Ctrl+W", ImgChooseWindow, 0,
        "Ablak kiválasztása a listából"),
    sep(Windows, "N34"),
    cmd(Windows, "m4Mosaic", "&Mozaik elrendezés", "", ImgMosaic, 0,
        "Az ablakok mozaik elrendezése"),
    cmd(Windows, "m4Tile", "&Lépcsőzetes elrendezés", "", ImgCascade, 0,
        "Az ablakok lépcsőzetes elrendezése"),
    cmd(Windows, "m4Arrange", "&Ikonok elrendezése", "", ImgArrangeIcons, 0,
        "A kis méretű ablakok ikonjainak elrendezése"),
    sep(Windows, "N35"),
    cmd(Windows, "m4CloseWindow", "Ablak &bezárása", "Ctrl+F4", ImgCloseWindow, 0,
        "Az aktív ablak bezárása"),
    // Ctrl+F2 stays with the CD search, which comes first in the menu.
    yields(cmd(Windows, "m4MaximizeWindow", "Ablak ma&ximalizálása", "", ImgMaximize, 0,
               "Az aktív ablak maximalizálása vagy visszaállítása"),
           "Ctrl+F2"),
    cmd(Windows, "m4MinimizeWindow", "Ablak mi&nimalizálása", "Ctrl+F9", ImgMinimize, 0,
        "Az aktív ablak minimalizálása"),
    cmd(Windows, "m4MinimizeAll", "Az összes ablak ki&sméretű", "Ctrl+F10", ImgMinimizeAll, 0,
        "Minden ablak minimalizálása"),
    sep(Windows, "N36"),
    cmd(Windows, "m4CloseAllWithSave", "Az összes ablak bezárása m&entéssel", "Ctrl+F11",
        ImgCloseAllSave, 0, "Minden ablak bezárása, a módosítások mentésével"),
    cmd(Windows, "m4CloseAllWithoutSave", "Az összes ablak bezárása men&tés nélkül", "Ctrl+F12",
        ImgCloseAllNoSave, 0, "Minden ablak bezárása mentés nélkül"),
    sep(Windows, "N37"),
    cmd(Windows, "m4SystemInformation", "&Rendszeradatok", "", ImgComputer, 0,
        "Processzor, memória és folyamatok adatai"),
    cmd(Windows, "m4ServerDebugLog", "Server Deb&ug Log ablak", "", ImgTerminal, 0,
        "A Server Debug Log ablak megjelenítése"),

    // Help
    sub(Top, Help, "&Súgó"),
    cmd(Help, "Quibupgradekeresse1", "Quib frissítés keresése", "", ImgUpdate, 0,
        "Új Quib verzió keresése"),
    sep(Help, "N38"),
    cmd(Help, "mnInfo", "In&formáció", "", ImgAbout, 0, "A Quib verziója és a rendszer adatai"),
};

// The root of the second tree. It is kept apart from Top because the two tables are searched
// separately, and like Top it has no row of its own.
constexpr const char *PopupTop = WindowListMenuName;
// Parent of the four view choices, which form radio group 1 with mwlDetails checked at the start.
constexpr const char *ViewMenu = "mwlView";
// Parent of the three position choices, which form radio group 2 with mwlLeft checked at the
// start.
constexpr const char *PositionMenu = "mwlPosition";

// The two submenus use different group numbers so that choosing a position does not clear the
// chosen view. Frissts1 is an ordinary command directly under the root and belongs to no group. It
// is also the only row here with a picture; the choices pass -1, and all hints are empty.
constexpr MenuItemDef kWindowListMenu[] = {
    sub(PopupTop, ViewMenu, "Nézet"),
    radio(cmd(ViewMenu, "mwlSmallIcons", "Kis ikonok", "", -1, 0, ""), 1, false),
    radio(cmd(ViewMenu, "mwlIcons", "Ikonok", "", -1, 0, ""), 1, false),
    radio(cmd(ViewMenu, "mwlList", "Lista", "", -1, 0, ""), 1, false),
    radio(cmd(ViewMenu, "mwlDetails", "Részletek", "", -1, 0, ""), 1, true),
    sub(PopupTop, PositionMenu, "Pozíció"),
    radio(cmd(PositionMenu, "mwlLeft", "Bal", "", -1, 0, ""), 2, true),
    radio(cmd(PositionMenu, "mwlBottom", "Lent", "", -1, 0, ""), 2, false),
    radio(cmd(PositionMenu, "mwlTop", "Fent", "", -1, 0, ""), 2, false),
    cmd(PopupTop, "Frissts1", "Frissítés", "", ImgRefresh, 0, ""),
};

// Searches from the first row on, so if two rows shared a name, the later one could never be
// reached this way. The match is exact, including letter case, and names must be given just as the
// table spells them, for example "Frissts1".
const MenuItemDef *findIn(std::span<const MenuItemDef> items, std::string_view name)
{
    // The loop variable is a reference because its address is returned; a copy would be gone once
    // the function ends.
    for (const MenuItemDef &item : items) {
        // With a string_view on the left this compares the characters, not the addresses of two
        // literals.
        if (name == item.name)
            return &item;
    }
    // An unknown name ends here, and so does an empty one, as no row has an empty name. Callers
    // have to test the result before using it.
    return nullptr;
}

} // namespace

// Gives every row of the main menu, with separators and hidden rows included, so a caller that
// builds the menu must heed kind and visible itself. The span refers to the constant table and
// owns nothing.
std::span<const MenuItemDef> mainMenuItems()
{
    return kMainMenu;
}

// Gives the popup's rows on the same terms. To walk them, start menuChildren from
// WindowListMenuName, because MainMenuName is not the parent used by these rows.
std::span<const MenuItemDef> windowListMenuItems()
{
    return kWindowListMenu;
}

// Looks only in the main table. "m1Save" gives the row whose parent is "m1SaveMenu", while
// "mwlList" gives nullptr because it is in the popup's table.
const MenuItemDef *findMainMenuItem(std::string_view name)
{
    return findIn(kMainMenu, name);
}

// The counterpart for the popup: "mwlDetails" is found here and "m1Save" is not.
const MenuItemDef *findWindowListMenuItem(std::string_view name)
{
    return findIn(kWindowListMenu, name);
}

// Collects direct children only; the contents of a submenu take another call with that submenu's
// name. For the main table and "m9TableMenu" the result is m9NewTable, m9DelTable, m9EditTable,
// N26 and m9CopyTable, in that order. The pointers lead into the caller's items, so that storage
// must outlive the result.
std::vector<const MenuItemDef *> menuChildren(std::span<const MenuItemDef> items,
                                              std::string_view parent)
{
    std::vector<const MenuItemDef *> children;
    // Every call goes through the whole span, because the children of one parent need not stand
    // together: in System, the separator N2 comes after the four rows of the save submenu.
    for (const MenuItemDef &item : items) {
        if (parent == item.parent)
            children.push_back(&item);
    }
    // Empty for a command, for an unknown parent and for a submenu without rows, such as
    // m1QuickAll; these cases cannot be told apart from the result.
    return children;
}
