/*
 * Fills and empties the main window's recent-file menus from the stored history. rebuild walks the
 * history from newest to oldest, while addToMenus puts one newly recorded file on top; both look
 * the menus up by name and create items through makeItem, which ties each action to its menu as
 * parent and to a slot in QuickListItems. The slots are guarded pointers, so an item that dies
 * with its menu empties its slot by itself. File existence is checked when an item is made and
 * again when its menu is about to open, and a click ends in the main window's PendingFiles.
 */
#include "quicklist.h"

#include "quibmain.h"
#include "settingsstore.h"

#include <QAction>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {
const char *const FileNameProperty = "quibQuickListFile";
const char *const GreyProperty = "quibQuickListGrey";
const char *const PreparedProperty = "quibQuickListMenu";

// Menus have no per-item colours, so the recent-file menus draw an item of a
// file that is gone in the grey of disabled text while it stays enabled.
class QuickListMenuStyle : public QProxyStyle
{
public:
    // The style option carries no action, so the item being drawn is found from the centre of its
    // rectangle. Whatever is not a grey menu item goes to the base style unchanged.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *menu = qobject_cast<const QMenu *>(widget);
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element == CE_MenuItem && menu && item) {
            const QAction *action = menu->actionAt(item->rect.center());
            if (action && QuickList::isDrawnGrey(action)) {
                QStyleOptionMenuItem grey(*item);
                const QColor text = grey.palette.color(QPalette::Disabled, QPalette::Text);
                // Styles differ in the role they paint item text with, and a selected item may use
                // HighlightedText, so all four are overridden, on a copy of the option.
                for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText,
                                                 QPalette::ButtonText, QPalette::HighlightedText}) {
                    grey.palette.setColor(QPalette::Active, role, text);
                    grey.palette.setColor(QPalette::Inactive, role, text);
                }
                QProxyStyle::drawControl(element, &grey, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// A file name shown as it is: "&" is not an accelerator mark here.
QString menuText(const QString &fileName)
{
    // Example: "a&b.txt" becomes "a&&b.txt", which the menu shows as "a&b.txt".
    QString text = fileName;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
} // namespace

QuickList::QuickList(SettingsStore &store, QObject *parent) : QObject(parent), m_store(store) {}

QuickList::~QuickList()
{
    freeAll();
}

// Null before the main window exists or when it has no menu of that name, so callers check the
// result.
QMenu *QuickList::menu(const QString &name)
{
    QMenu *found = QuibMain ? QuibMain->findChild<QMenu *>(name) : nullptr;
    if (found)
        prepareMenu(found);
    return found;
}

void QuickList::prepareMenu(QMenu *menu)
{
    // menu() passes here on each lookup; the property keeps a second style and a second
    // aboutToShow connection from piling up on one menu.
    if (menu->property(PreparedProperty).toBool())
        return;
    menu->setProperty(PreparedProperty, true);
    auto *style = new QuickListMenuStyle;
    // setStyle does not take ownership, so the style gets the menu as parent and is freed with it.
    style->setParent(menu);
    menu->setStyle(style);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        const bool icons = showIcons ? showIcons() : true;
        for (QAction *item : items(menu))
            DrawQuickListItem(item, icons);
    });
}

QList<QAction *> QuickList::items(const QMenu *menu)
{
    QList<QAction *> list;
    if (!menu)
        return list;
    // Only actions that carry a file name are listed, so anything else in the menu neither counts
    // toward the limit nor gets trimmed.
    for (QAction *action : menu->actions()) {
        if (action->property(FileNameProperty).isValid())
            list.append(action);
    }
    return list;
}

int QuickList::freeSlot() const
{
    for (int i = 0; i < int(QuickListItems.size()); ++i) {
        if (!QuickListItems[i])
            return i;
    }
    return -1;
}

bool QuickList::holds(const QMenu *owner, const QString &fileName) const
{
    // The parent tells which menu an item belongs to, so one file can stand in the all-files menu
    // and in its type menu at once. Names are compared exactly, including case.
    for (const QPointer<QAction> &item : QuickListItems) {
        if (item && item->parent() == owner && itemFileName(item) == fileName)
            return true;
    }
    return false;
}

// slot must be a free index from freeSlot, because whatever it held is overwritten without being
// freed.
QAction *QuickList::makeItem(QMenu *owner, const QString &fileName, int slot, bool atTop)
{
    auto *item = new QAction(menuText(fileName), owner);
    item->setProperty(FileNameProperty, fileName);
    item->setStatusTip(fileName);
    item->setToolTip(fileName);
    const QList<QAction *> present = owner->actions();
    if (atTop && !present.isEmpty())
        owner->insertAction(present.first(), item);
    else
        owner->addAction(item);
    QuickListItems[slot] = item;
    connect(item, &QAction::triggered, this, [this, item] { QuickListItemClick(item); });
    DrawQuickListItem(item, showIcons ? showIcons() : true);
    return item;
}

void QuickList::freeItem(QAction *item)
{
    for (QPointer<QAction> &slot : QuickListItems) {
        if (slot == item)
            slot = nullptr;
    }
    delete item;
}

void QuickList::addToMenus(const QString &fileName)
{
    auto addTo = [&](const QString &menuName) {
        QMenu *owner = menu(menuName);
        if (!owner || holds(owner, fileName))
            return;
        const int slot = freeSlot();
        if (slot < 0)
            return;
        // The new item goes in before the trimming, so a full menu briefly holds eleven items and
        // then loses the bottom one.
        makeItem(owner, fileName, slot, true);
        QList<QAction *> present = items(owner);
        while (present.size() > QuickListHistory::MenuLimit) {
            freeItem(present.takeLast());
        }
    };
    addTo(QuickListHistory::allFilesMenu());
    const QString type = QuickListHistory::typeMenu(fileName);
    if (!type.isEmpty())
        addTo(type);
}

void QuickList::rebuild()
{
    freeAll();
    if (QAction *root = QuibMain ? QuibMain->menuAction(QuickListHistory::rootName()) : nullptr)
        root->setVisible(true);

    // One batch lets all the reads below share a registry object. A batch the caller already began
    // is left for the caller to end, as beginBatch would replace it.
    const bool batch = !m_store.inBatch();
    if (batch)
        m_store.beginBatch();
    // With 30 entries the walk covers 30 down to 19, twelve in all, so up to two repeated names
    // can be skipped and the menu still gets its ten.
    const int count = QuickListHistory::count(m_store);
    // The newest ten: the walk goes a little further down, never below entry 1.
    const int first = std::max(1, count > QuickListHistory::MenuLimit ? count - 11 : 1);

    if (QMenu *all = menu(QuickListHistory::allFilesMenu())) {
        for (int i = count; i >= first; --i) {
            const QString name = QuickListHistory::entry(m_store, i);
            if (items(all).size() >= QuickListHistory::MenuLimit || holds(all, name))
                continue;
            const int slot = freeSlot();
            if (slot >= 0)
                makeItem(all, name, slot, false);
        }
    }
    // The type menus need the whole history, since the newest files of one type may lie far down.
    // With m1 "a.txt", m2 "b.sql" and m3 "a.txt", the text menu gets "a.txt" once, from entry 3,
    // and the SQL menu gets "b.sql".
    for (int i = count; i >= 1; --i) {
        const QString name = QuickListHistory::entry(m_store, i);
        const QString type = QuickListHistory::typeMenu(name);
        QMenu *owner = type.isEmpty() ? nullptr : menu(type);
        if (!owner || items(owner).size() >= QuickListHistory::MenuLimit || holds(owner, name))
            continue;
        const int slot = freeSlot();
        if (slot >= 0)
            makeItem(owner, name, slot, false);
    }
    if (batch)
        m_store.endBatch();
}

void QuickList::clear()
{
    if (QAction *root = QuibMain ? QuibMain->menuAction(QuickListHistory::rootName()) : nullptr)
        root->setVisible(false);
    for (const QString &name : QuickListHistory::menuNames()) {
        if (QMenu *owner = menu(name)) {
            for (QAction *item : items(owner))
                owner->removeAction(item);
        }
    }
    freeAll();
}

void QuickList::freeAll()
{
    // Deleting an action also takes it out of its menu. A slot whose item already went with its
    // menu is null, and deleting null does nothing.
    for (QPointer<QAction> &slot : QuickListItems) {
        delete slot.data();
        slot = nullptr;
    }
}

void QuickList::DrawQuickListItem(QAction *item, bool showIcon)
{
    const QString fileName = itemFileName(item);
    const QFileInfo info(fileName);
    const bool exists = !fileName.isEmpty() && info.exists();
    // The result is kept on the action so that painting reads a property instead of asking the
    // file system at each repaint.
    item->setProperty(GreyProperty, !exists);
    if (exists && showIcon) {
        const QFileIconProvider provider;
        item->setIcon(provider.icon(info));
    } else {
        item->setIcon(QIcon());
    }
}

bool QuickList::isDrawnGrey(const QAction *item)
{
    return item && item->property(GreyProperty).toBool();
}

QString QuickList::itemFileName(const QAction *item)
{
    return item ? item->property(FileNameProperty).toString() : QString();
}

void QuickList::QuickListItemClick(QAction *item)
{
    if (!item)
        return;
    // Opening records the file again, which may rebuild these menus: the
    // item must not be freed under its own click, so the opening waits for
    // the menu to finish.
    const QString fileName = itemFileName(item);
    // Only the copied name travels in the queued call. With this object as its context, the call
    // is dropped if the list is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [fileName] {
            if (!QuibMain)
                return;
            QuibMain->PendingFiles = QStringList{fileName};
            QuibMain->OpenPendingFiles();
        },
        Qt::QueuedConnection);
}
