/*
 * Checks the constant tables behind the main menu and the window-list popup, and the pictures
 * their items refer to. The expected values stand in small helper functions at the top; the slots
 * ending in _data turn some of them into rows, and the slot of the same name runs once per row.
 * Other slots walk the tables themselves and test rules that hold between items, such as parent
 * before child or one owner per key. Apart from the icon theme, which is global to the process and
 * is set anew by the slots that load pictures, no state passes from one slot to the next.
 */
#include "quibtest.h"

#include "frame/fullimage.h"
#include "frame/mainmenudefs.h"

#include <QIcon>
#include <QKeySequence>
#include <QMap>
#include <QPixmap>
#include <QSet>

namespace {

// The tables keep their texts as UTF-8 bytes, so they are decoded explicitly here; otherwise
// accented captions such as "M&entés" could not be compared with QStringLiteral values.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The items that only some kinds of child window enable, by kind.
const QMap<int, QStringList> &taggedItems()
{
    // The key is the tag an item must carry; 8 has no entry. An item not listed here is expected
    // by untaggedItemsAreAlwaysEnabled() to have tag 0, so a newly tagged menu item has to be
    // added here too.
    static const QMap<int, QStringList> items = {
        {1,
         {"m2Restrukture", "m2Behuzas", "m2HTMLStrukt", "m2Replace", "m2QuickReplace", "m2Search",
          "m2SearchNext", "m2Ekezet", "m2RTFHTML", "m2OEM"}},
        {2,
         {"m2Bold", "m2Italic", "m2Underlined", "m2LeftAlign", "m2CenterAlign", "m2RightAlign",
          "m2IncIndent", "m2DecIndent"}},
        {3, {"m5CDExpand", "m5CDCollapse", "m5CDStop"}},
        {4,
         {"m6SQLRun", "m6mdiNWSQLPage", "m6DelSQLPage", "m6SQLPageProperties", "m6SQLSave",
          "m6SessionSave", "m6TableInfo", "m6TableExport", "m6MasterDetail",
          "m6Table2mdiStructure"}},
        {5,
         {"m8Search", "m8Search2Tree", "m8PrevMsg", "m8ParentMsg", "m8mdiNWSDBKonvert",
          "m8DBHTMLKonvert"}},
        {6,
         {"m9NewTable", "m9DelTable", "m9EditTable", "m9CopyTable", "m9NewCols", "m9DelCols",
          "m9EditCols", "m9CopyCol", "m9ReqCol", "m9ColPKEY", "m9ColDown", "m9ColUp", "m9AddShadow",
          "m9DelShadow", "m9DelConstr", "m9ChangeConstr", "m9ChangeConstrStyle", "m9Merge",
          "m9SQLCreate"}},
        {7, {"m7unZip", "m7zipDelete", "m7zipAddFile", "m7Stop"}},
        {9,
         {"m9GrafStart", "m9TextStart", "m9GoBack", "m9GoForward", "m9Refresh", "m9Stop",
          "m9FindText"}},
    };
    return items;
}

// The toolbar's default layout, tab by tab, as first start writes it.
const QStringList &defaultToolbarTabs()
{
    // One string per tab, with names separated by semicolons and a lone dot as an entry that is no
    // item. The compiler joins adjacent literals, so the semicolon ending a piece matters: without
    // it "m8NewWindow" and "m6TableSync" would become one unknown name.
    static const QStringList tabs = {
        "m1Quit;m1Options;.;m1NewWindow;m5CDNewWindow;m6DBNewWindow;m9NewWindow;m8NewWindow;"
        "m6TableSync;m7NewWindow;m1Explorer;.;m4ChooseWindow;.;m1Open;m1Save;m1PrintDocument;"
        "m1OpenHEX",
        "m2Restrukture;m2Behuzas;m2HTMLStrukt;.;m2QuickReplace;m2Replace;m2Search;.;m2Ekezet;"
        "m2RTFHTML;m2DecHexConvert;.;m2Calculator",
        "m6SQLRun;m6SQLPrepare;.;m6SQLLoad;m6SQLSave;.;m6SessionLoad;m6SessionSave;.;m6TableInfo;"
        "m6TableExport;m6TableRemdiStructure;m6MasterDetail;.;m6Table2mdiStructure",
        "m5CDArchiv;m5CDSearch;m5CDShow;.;m5CDExpand;m5CDCollapse;.;m5CDStop",
        "m8Search;m8Search2Tree;.;m8PrevMsg;m8ParentMsg;.;m8mdiNWSDBKonvert;m8DBHTMLKonvert",
        "m9NewTable;m9EditTable;m9DelTable;.;m9NewCols;m9EditCols;m9ReqCol;m9ColPKEY;m9DelCols;.;"
        "m9ColDown;m9ColUp;.;m9AddShadow;m9DelShadow;.;m9DelConstr;m9ChangeConstr;"
        "m9ChangeConstrStyle;.;m9CopyTable;m9CopyCol;.;m9SQLCreate",
        "m7NewWindow;m7unZip;.;m7zipAddFile;m7zipDelete;.;m7Stop",
        "m9GrafStart;m9TextStart;m9GoBack;m9GoForward;m9Refresh;m9Stop;m9FindText",
    };
    return tabs;
}

// Names the default layout carries although the menu never had them.
const QStringList &namesTheMenuLacks()
{
    // These names get no row in toolbarNamesExist_data(), and toolbarNamesTheMenuLacks() requires
    // that the lookup fails for them. Once the menu gains such an item, its name has to leave this
    // list.
    static const QStringList names = {"m6SQLPrepare", "m6TableRemdiStructure"};
    return names;
}

// Indexes shown outside the menu: child-window icons and the settings pages.
const QList<int> &windowAndPageImages()
{
    static const QList<int> images = {106, 104, 110, 109, 108, 107, 105, 139, 118, 44, 67};
    return images;
}

// Gives the item's index in the main menu table, or -1 for an unknown name. Since -1 would sort
// before every real item, pass only names taken from the table when comparing positions.
int depthFirstPosition(const char *name)
{
    const auto items = mainMenuItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        // One side is wrapped in a string_view so that characters are compared; == on two plain
        // char pointers would compare addresses.
        if (std::string_view(items[i].name) == name)
            return int(i);
    }
    return -1;
}

} // namespace

// QtTest calls the private slots in the order of their declaration. A _data slot is not a test
// itself but fills the rows for the slot named without that suffix.
class TestMainMenuDefs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void taggedItemsCarryTheirTag_data();
    void taggedItemsCarryTheirTag();
    void untaggedItemsAreAlwaysEnabled();
    void toolbarNamesExist_data();
    void toolbarNamesExist();
    void toolbarNamesTheMenuLacks();
    void namesAreUnique();
    void everyParentIsAnEarlierSubmenu();
    void topLevelMenus();
    void shortcutsParse();
    void shortcutsAreUnique();
    void sharedKeysStayWithTheEarlierItem();
    void recentFileMenus();
    void hiddenItems();
    void windowListPopup();
    void menuImagesResolve_data();
    void menuImagesResolve();
    void windowAndPageImagesResolve_data();
    void windowAndPageImagesResolve();
    void unknownIndexHasNoImage();
    void captionsAndHintsUseTheRealLetters();
};

// The item's name also serves as the row's name, so a failure points at the item directly. The
// entry for key 7, for example, gives a row "m7unZip" with tag 7.
void TestMainMenuDefs::taggedItemsCarryTheirTag_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("tag");
    for (auto it = taggedItems().cbegin(); it != taggedItems().cend(); ++it) {
        for (const QString &name : it.value())
            QTest::newRow(qPrintable(name)) << name << it.key();
    }
}

void TestMainMenuDefs::taggedItemsCarryTheirTag()
{
    QFETCH(QString, name);
    QFETCH(int, tag);
    const MenuItemDef *item = findMainMenuItem(name.toStdString());
    // QVERIFY2 returns from the slot when it fails, so a missing item is reported here and the
    // null pointer is not dereferenced below.
    QVERIFY2(item, qPrintable(name + " is missing"));
    QVERIFY(item->isCommand());
    QCOMPARE(item->tag, tag);
}

// The counterpart of taggedItemsCarryTheirTag(): whatever the map does not list must have tag 0.
// Together the two slots fix the tag of each main menu item, so a stray tag is found as well as a
// lost one.
void TestMainMenuDefs::untaggedItemsAreAlwaysEnabled()
{
    QSet<QString> tagged;
    for (const QStringList &names : taggedItems())
        tagged.unite(QSet<QString>(names.cbegin(), names.cend()));
    for (const MenuItemDef &item : mainMenuItems()) {
        if (!tagged.contains(QLatin1String(item.name)))
            QVERIFY2(item.tag == 0, item.name);
    }
    // The popup has no entries in taggedItems(), so here tag 0 is required without exception.
    for (const MenuItemDef &item : windowListMenuItems())
        QVERIFY2(item.tag == 0, item.name);
}

void TestMainMenuDefs::toolbarNamesExist_data()
{
    QTest::addColumn<QString>("name");
    QSet<QString> seen;
    for (const QString &tab : defaultToolbarTabs()) {
        for (const QString &name : tab.split(QLatin1Char(';'))) {
            // A name may stand on several tabs, and "seen" keeps it to one row: m7NewWindow is on
            // the first and the seventh tab but is tested once.
            if (name == QLatin1String(".") || namesTheMenuLacks().contains(name) ||
                seen.contains(name))
                continue;
            seen.insert(name);
            QTest::newRow(qPrintable(name)) << name;
        }
    }
}

void TestMainMenuDefs::toolbarNamesExist()
{
    QFETCH(QString, name);
    const MenuItemDef *item = findMainMenuItem(name.toStdString());
    QVERIFY2(item, qPrintable(name + " is missing"));
    // A button clicks its item, so it must be a command with a picture.
    QVERIFY(item->isCommand());
    // Zero is a valid picture index and negative values mean no picture, hence the comparison with
    // >= 0. The next check asks that the index is also known to the picture table, as an unknown
    // one yields a null name.
    QVERIFY(item->imageIndex >= 0);
    QVERIFY(fullimageIconName(item->imageIndex));
}

void TestMainMenuDefs::toolbarNamesTheMenuLacks()
{
    for (const QString &name : namesTheMenuLacks())
        QVERIFY2(!findMainMenuItem(name.toStdString()), qPrintable(name));
}

void TestMainMenuDefs::namesAreUnique()
{
    // One form holds both menus, so their names share one namespace.
    QSet<QString> names = {QLatin1String(MainMenuName), QLatin1String(WindowListMenuName)};
    // Starts at 2 because the set already holds the two menu names. Each item raises the count,
    // but a repeated name leaves the set's size as it was: if the first item were named like a
    // menu, the size would stay 2 against a count of 3, and the failure would name that item.
    int count = 2;
    for (const auto &table : {mainMenuItems(), windowListMenuItems()}) {
        for (const MenuItemDef &item : table) {
            QVERIFY2(item.name && *item.name, "unnamed item");
            names.insert(QLatin1String(item.name));
            ++count;
            QVERIFY2(names.size() == count, item.name);
        }
    }
}

// Walks each table once, front to back, and adds a submenu to the set only after its own parent
// was checked. A parent that comes later, is not a submenu or is the item itself therefore fails.
// This order lets a menu be built in a single pass, with the parent at hand for each item.
void TestMainMenuDefs::everyParentIsAnEarlierSubmenu()
{
    const std::pair<std::span<const MenuItemDef>, const char *> tables[] = {
        {mainMenuItems(), MainMenuName}, {windowListMenuItems(), WindowListMenuName}};
    for (const auto &[items, top] : tables) {
        QSet<QString> submenus = {QLatin1String(top)};
        for (const MenuItemDef &item : items) {
            QVERIFY2(submenus.contains(QLatin1String(item.parent)), item.name);
            // Submenus become possible parents from here on. For other items the check in the else
            // branch rules out separators directly below the top menu, while commands may stand
            // there.
            if (item.isSubmenu())
                submenus.insert(QLatin1String(item.name));
            else
                QVERIFY2(std::string_view(item.parent) != top || !item.isSeparator(), item.name);
            // A separator is marked by the caption "-"; any other item needs a caption that is not
            // empty.
            if (item.isSeparator())
                QCOMPARE(text(item.caption), QStringLiteral("-"));
            else
                QVERIFY2(*item.caption, item.name);
        }
        // Every submenu holds something, the recent-file lists aside (filled at run time).
        for (const MenuItemDef &item : items) {
            // The exemption goes by the parent, so it covers only the lists inside m1QuickRoot.
            // m1QuickRoot itself has another parent and must still have children.
            if (item.isSubmenu() && std::string_view(item.parent) != "m1QuickRoot")
                QVERIFY2(!menuChildren(items, item.name).empty(), item.name);
        }
    }
}

// Fixes the number of menu-bar titles and which one comes first. The other captions are only
// looked up in the list, so their positions are left open.
void TestMainMenuDefs::topLevelMenus()
{
    const auto top = menuChildren(mainMenuItems(), MainMenuName);
    QStringList captions;
    for (const MenuItemDef *item : top) {
        QVERIFY2(item->isSubmenu(), item->name);
        // A menu-bar title with a picture shows the picture instead of its text.
        QCOMPARE(item->imageIndex, -1);
        captions << text(item->caption);
    }
    QCOMPARE(captions.size(), 10);
    QCOMPARE(captions.first(), QStringLiteral("&Rendszer"));
    for (const char *given : {"&Ablakok", "&DURazed", "&RODUruvi", "Adatbázis &struktúra"})
        QVERIFY2(captions.contains(text(given)), given);

    // The recent files and the save commands sit in the system menu.
    QCOMPARE(std::string_view(findMainMenuItem("m1QuickRoot")->parent),
             std::string_view(top.front()->name));
    // Goes up two steps from m1Save: its parent must be the submenu captioned "M&entés", and that
    // submenu's parent must be the first menu of the bar.
    const MenuItemDef *saveMenu = findMainMenuItem(findMainMenuItem("m1Save")->parent);
    QVERIFY(saveMenu);
    QCOMPARE(text(saveMenu->caption), QStringLiteral("M&entés"));
    QCOMPARE(std::string_view(saveMenu->parent), std::string_view(top.front()->name));
}

void TestMainMenuDefs::shortcutsParse()
{
    for (const MenuItemDef &item : mainMenuItems()) {
        for (const char *key : {item.shortcut, item.yieldedShortcut}) {
            // An empty string stands for "no shortcut". Both fields are read without a null check,
            // so the table must always give them a string.
            if (!*key)
                continue;
            QVERIFY2(item.isCommand(), item.name);
            const QKeySequence sequence =
                QKeySequence::fromString(text(key), QKeySequence::PortableText);
            // A QKeySequence can hold several key presses in a row: "Ctrl+K, Ctrl+C" would parse
            // with a count of 2 and fail here. The line after it catches a key name that Qt does
            // not know.
            QVERIFY2(sequence.count() == 1, item.name);
            QVERIFY2(sequence[0].key() != Qt::Key_unknown, item.name);
            // Written the way Qt writes it, so a saved layout reads back alike.
            QCOMPARE(sequence.toString(QKeySequence::PortableText), text(key));
        }
    }
    for (const MenuItemDef &item : windowListMenuItems())
        QVERIFY2(!*item.shortcut, item.name);
}

void TestMainMenuDefs::shortcutsAreUnique()
{
    // Keyed by the parsed sequence rather than the text, so two spellings of the same key would
    // still meet in one entry.
    QMap<QKeySequence, QString> owners;
    for (const MenuItemDef &item : mainMenuItems()) {
        if (!*item.shortcut)
            continue;
        const QKeySequence sequence =
            QKeySequence::fromString(text(item.shortcut), QKeySequence::PortableText);
        // A key may serve two items that are never enabled together: each
        // belongs to a window kind of its own.
        const MenuItemDef *owner = owners.contains(sequence)
                                       ? findMainMenuItem(qPrintable(owners.value(sequence)))
                                       : nullptr;
        // Sharing passes only if both tags are set, differ, and are not both 2 or less; kinds 1
        // and 2 thus count as able to be enabled together. Ctrl+Alt+R is allowed, since
        // m2RightAlign has tag 2 and m6Table2mdiStructure tag 4. A shared key with an untagged
        // item fails, because tag 0 is always enabled.
        QVERIFY2(!owner || (owner->tag != 0 && item.tag != 0 && owner->tag != item.tag &&
                            !(owner->tag <= 2 && item.tag <= 2)),
                 qPrintable(text(item.name) + " and " + owners.value(sequence)));
        owners.insert(sequence, QLatin1String(item.name));
    }
    QCOMPARE(text(findMainMenuItem("m6Table2mdiStructure")->shortcut),
             QStringLiteral("Ctrl+Alt+R"));
    QCOMPARE(text(findMainMenuItem("m2RightAlign")->shortcut), QStringLiteral("Ctrl+Alt+R"));
    QCOMPARE(text(findMainMenuItem("m5CDSearch")->shortcut), QStringLiteral("Ctrl+F2"));
    // m5CDSearch holds Ctrl+F2, so this item's own shortcut is empty. The key it gave up is kept
    // in yieldedShortcut, which sharedKeysStayWithTheEarlierItem() checks.
    QCOMPARE(text(findMainMenuItem("m4MaximizeWindow")->shortcut), QString());
}

// For each item with a yielded key, searches the table for the item that has that key as its
// shortcut and requires it to come first. For Ctrl+F2 that means m5CDSearch must stand before
// m4MaximizeWindow, so reordering the table can break this rule.
void TestMainMenuDefs::sharedKeysStayWithTheEarlierItem()
{
    int shared = 0;
    for (const MenuItemDef &item : mainMenuItems()) {
        if (!*item.yieldedShortcut)
            continue;
        ++shared;
        const MenuItemDef *holder = nullptr;
        for (const MenuItemDef &other : mainMenuItems()) {
            // Comparing the texts is enough, because shortcutsParse() demands Qt's own spelling
            // for both fields.
            if (std::string_view(other.shortcut) == item.yieldedShortcut)
                holder = &other;
        }
        QVERIFY2(holder, item.name);
        QVERIFY2(depthFirstPosition(holder->name) < depthFirstPosition(item.name), item.name);
    }
    QCOMPARE(text(findMainMenuItem("m4MaximizeWindow")->yieldedShortcut),
             QStringLiteral("Ctrl+F2"));
    // The exact number makes a newly yielded key fail here until this test is updated on purpose.
    QCOMPARE(shared, 2);
}

// Compares the names as an ordered list, so both a missing list and a changed order fail. The
// entries are submenus themselves, still without contents in the table.
void TestMainMenuDefs::recentFileMenus()
{
    const MenuItemDef *root = findMainMenuItem("m1QuickRoot");
    QVERIFY(root);
    QVERIFY(root->isSubmenu());
    QVERIFY(!root->visible); // shown only while the recent-files setting is on
    QStringList names;
    QStringList captions;
    for (const MenuItemDef *item : menuChildren(mainMenuItems(), "m1QuickRoot")) {
        QVERIFY(item->isSubmenu());
        names << QLatin1String(item->name);
        captions << text(item->caption);
    }
    QCOMPARE(names, QStringList({"m1QuickAll", "m1QuickText", "m1QuickRTF", "m1QuickProjekt",
                                 "m1QuickSession", "m1QuickSQL", "m1QuickmdiStructure"}));
    QCOMPARE(captions.first(), QStringLiteral("&Utoljára megnyitott dokumentumok"));
    QCOMPARE(captions.last(), QStringLiteral("&Adatbázis struktúra állományok"));
}

// Collects hidden items from both tables in table order. The expected list names only main menu
// items, so hiding anything in the popup fails too.
void TestMainMenuDefs::hiddenItems()
{
    QStringList hidden;
    for (const auto &table : {mainMenuItems(), windowListMenuItems()}) {
        for (const MenuItemDef &item : table) {
            if (!item.visible)
                hidden << QLatin1String(item.name);
        }
    }
    QCOMPARE(hidden, QStringList({"m1QuickRoot", "m2OEM"}));
}

void TestMainMenuDefs::windowListPopup()
{
    const auto items = windowListMenuItems();
    const auto top = menuChildren(items, WindowListMenuName);
    QCOMPARE(top.size(), std::size_t(3));
    QCOMPARE(text(top[0]->caption), QStringLiteral("Nézet"));
    QCOMPARE(text(top[1]->caption), QStringLiteral("Pozíció"));
    QCOMPARE(std::string_view(top[2]->name), std::string_view("Frissts1"));

    const QStringList viewItems = {"mwlSmallIcons", "mwlIcons", "mwlList", "mwlDetails"};
    const QStringList positionItems = {"mwlLeft", "mwlBottom", "mwlTop"};
    // Pairs each submenu with its expected names by pointer, which avoids copying the lists; both
    // lists live until the end of the slot.
    const std::pair<const MenuItemDef *, const QStringList *> groups[] = {{top[0], &viewItems},
                                                                          {top[1], &positionItems}};
    QSet<int> groupIds;
    for (const auto &[menu, expected] : groups) {
        QStringList names;
        QStringList checked;
        int group = 0;
        for (const MenuItemDef *item : menuChildren(items, menu->name)) {
            names << QLatin1String(item->name);
            QVERIFY(item->checkable);
            QVERIFY(item->radioGroup > 0);
            // Zero can mean "not set yet" because the line above has already required a group
            // number greater than 0. The first item sets the group and the others must match it.
            if (!group)
                group = item->radioGroup;
            QCOMPARE(item->radioGroup, group);
            if (item->checked)
                checked << QLatin1String(item->name);
        }
        QCOMPARE(names, *expected);
        // A radio group needs exactly one item checked at the start, neither none nor two.
        QCOMPARE(checked.size(), 1);
        groupIds.insert(group);
    }
    // The set drops equal numbers, so a size of 2 proves that the view items and the position
    // items belong to different groups.
    QCOMPARE(groupIds.size(), 2);
    QVERIFY(findWindowListMenuItem("mwlDetails")->checked);
    QVERIFY(findWindowListMenuItem("mwlLeft")->checked);
}

void TestMainMenuDefs::menuImagesResolve_data()
{
    QTest::addColumn<QString>("desktopTheme");
    QTest::newRow("no desktop theme") << QString();
    // A theme that exists but lacks the names: they come from the fallback.
    QTest::newRow("theme without the names") << QStringLiteral("hicolor");
}

void TestMainMenuDefs::menuImagesResolve()
{
    QFETCH(QString, desktopTheme);
    // Must come before installFullimageTheme(), because the test is about what that call does with
    // a theme already chosen. The setting is global to the process and outlives this slot.
    QIcon::setThemeName(desktopTheme);
    installFullimageTheme();
    if (!desktopTheme.isEmpty())
        QCOMPARE(QIcon::themeName(), desktopTheme); // the desktop's choice is kept

    for (const auto &table : {mainMenuItems(), windowListMenuItems()}) {
        for (const MenuItemDef &item : table) {
            if (item.imageIndex < 0)
                continue;
            QVERIFY2(fullimageIconName(item.imageIndex), item.name);
            const QIcon icon = fullimage(item.imageIndex);
            QVERIFY2(!icon.isNull(), item.name);
            // The picture of that very name, not one found by shortening it.
            QCOMPARE(icon.name(), QLatin1String(fullimageIconName(item.imageIndex)));
            // An icon can be non-null and still have nothing to draw, so a picture is actually
            // requested at 16 by 16.
            QVERIFY2(!icon.pixmap(16, 16).isNull(), item.name);
        }
    }
}

void TestMainMenuDefs::windowAndPageImagesResolve_data()
{
    QTest::addColumn<int>("index");
    for (int index : windowAndPageImages())
        QTest::newRow(qPrintable(QString::number(index))) << index;
}

void TestMainMenuDefs::windowAndPageImagesResolve()
{
    QFETCH(int, index);
    // The last row of menuImagesResolve() leaves "hicolor" as the theme, so the name is cleared to
    // start again without a desktop theme.
    QIcon::setThemeName(QString());
    installFullimageTheme();
    QVERIFY(fullimageIconName(index));
    QCOMPARE(fullimage(index).name(), QLatin1String(fullimageIconName(index)));
    const QPixmap pixmap = fullimage(index).pixmap(16, 16);
    QVERIFY(!pixmap.isNull());
    // QIcon may return a pixmap smaller than requested, so being non-null does not yet prove the
    // size.
    QCOMPARE(pixmap.size(), QSize(16, 16));
}

void TestMainMenuDefs::unknownIndexHasNoImage()
{
    // Several of these values lie right beside valid ones: 104, 110 and 139 have pictures
    // according to windowAndPageImages(), while 103, 111 and 140 have none.
    for (int index : {-1, 82, 103, 111, 140, 1000}) {
        QVERIFY(!fullimageIconName(index));
        QVERIFY(fullimage(index).isNull());
    }
    // The table serves each picture once per index, in ascending order.
    int previous = -1;
    for (const FullImageEntry &entry : fullimageEntries()) {
        // The strict comparison rejects repeated indexes as well as wrong order. Starting from -1
        // still admits index 0.
        QVERIFY(entry.index > previous);
        previous = entry.index;
    }
}

void TestMainMenuDefs::captionsAndHintsUseTheRealLetters()
{
    QStringList texts;
    for (const auto items : {mainMenuItems(), windowListMenuItems()}) {
        for (const MenuItemDef &item : items) {
            // The item's name is put before each text so that the failure message shows where an
            // offending caption or hint belongs.
            texts.append(QString::fromLatin1(item.name) + QStringLiteral(": ") +
                         QString::fromUtf8(item.caption));
            texts.append(QString::fromLatin1(item.name) + QStringLiteral(": ") +
                         QString::fromUtf8(item.hint));
        }
    }
    // The helper returns the texts it objects to, so an empty list is a pass. Otherwise they are
    // printed one per line.
    const QStringList old = QuibTest::withOldLetters(texts);
    QVERIFY2(old.isEmpty(), qPrintable(old.join(u'\n')));
    QCOMPARE(QString::fromUtf8(findMainMenuItem("m9ColPKEY")->caption),
             QStringLiteral("&Elsődleges kulcs"));
}

QUIB_TEST_MAIN(TestMainMenuDefs)
#include "tst_mainmenudefs.moc"
