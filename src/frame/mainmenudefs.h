#pragma once

#include <span>
#include <string_view>
#include <vector>

// The main menu `QuibMenu` and the side list's popup `pmWindowList` as data:
// the main window builds its menu bar, actions and popup from these tables,
// the toolbar finds its buttons' commands in them by name, and the
// translation engine finds the items by the same names.
//
// Each table is flat and depth-first: a submenu comes before its items, and
// the items of one menu appear in their menu order.

enum class MenuItemKind {
    Command,   // an action
    Submenu,   // holds the items whose parent is its name
    Separator, // a line between groups
};

struct MenuItemDef
{
    const char *name;   // component name: objectName and translation key
    const char *parent; // the containing menu; "QuibMenu" or "pmWindowList" at the top
    MenuItemKind kind;
    const char *caption;  // UTF-8; "&" marks the accelerator letter
    const char *shortcut; // QKeySequence::PortableText, "" for none
    const char *hint;     // status-bar and toolbar hint, "" for none
    int imageIndex;       // index into fullimage, -1 for no image
    int tag;              // the child-window kind that enables it; 0 = always enabled
    bool visible;         // false: hidden until a setting shows it
    bool checkable;
    int radioGroup; // > 0: one of an exclusive group within its menu
    bool checked;   // initial check state
    // A key the item shares with an item earlier in the menu. The earlier item
    // keeps the key (a menu gives a key to the first item that has it), so
    // this item is reached through the menu only; shown here for the record.
    const char *yieldedShortcut;

    bool isCommand() const { return kind == MenuItemKind::Command; }
    bool isSubmenu() const { return kind == MenuItemKind::Submenu; }
    bool isSeparator() const { return kind == MenuItemKind::Separator; }
};

// The menu bar itself and the side list's popup, as parents of their top items.
inline constexpr const char *MainMenuName = "QuibMenu";
inline constexpr const char *WindowListMenuName = "pmWindowList";

std::span<const MenuItemDef> mainMenuItems();
std::span<const MenuItemDef> windowListMenuItems();

// nullptr when the table has no item of that name.
const MenuItemDef *findMainMenuItem(std::string_view name);
const MenuItemDef *findWindowListMenuItem(std::string_view name);

// The items directly inside one menu of a table, in menu order.
std::vector<const MenuItemDef *> menuChildren(std::span<const MenuItemDef> items,
                                              std::string_view parent);
