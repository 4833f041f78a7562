#pragma once

#include "quicklisthistory.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>

class QAction;
class QMenu;
class SettingsStore;

// The recent-file menus under "&Gyorslista" of the main window: one menu of
// every recorded file and six by file type, at most ten items each, newest
// first. Every item lives in one slot of QuickListItems while it exists.
// An item shows its file's icon from the desktop, and is drawn grey (yet
// stays usable) when its file is gone.
class QuickList : public QObject
{
    Q_OBJECT

public:
    explicit QuickList(SettingsStore &store, QObject *parent = nullptr);
    ~QuickList() override;

    // Puts a just-recorded file on top of the all-files menu and of its type
    // menu, unless it is already there; the eleventh item of a menu goes.
    void addToMenus(const QString &fileName);
    // Builds the menus again from the history and shows the root item.
    void rebuild();
    // Hides the root item and empties the seven menus.
    void clear();
    // Frees every item (the dialog's end).
    void freeAll();

    // Called before an item is drawn: its icon and its grey look follow
    // whether the file exists now.
    static void DrawQuickListItem(QAction *item, bool showIcon);
    static bool isDrawnGrey(const QAction *item);
    // The full file name an item stands for.
    static QString itemFileName(const QAction *item);

    // Opens the item's file through the main window's pending files.
    void QuickListItemClick(QAction *item);

    // Whether items show the file's icon (setting ShowAssociatedIcon).
    std::function<bool()> showIcons;

    std::array<QPointer<QAction>, QuickListHistory::SlotCount> QuickListItems;

    // The items of one menu, top first.
    static QList<QAction *> items(const QMenu *menu);
    QMenu *menu(const QString &name);

private:
    int freeSlot() const;
    bool holds(const QMenu *owner, const QString &fileName) const;
    QAction *makeItem(QMenu *owner, const QString &fileName, int slot, bool atTop);
    void freeItem(QAction *item);
    void prepareMenu(QMenu *menu);

    SettingsStore &m_store;
};
