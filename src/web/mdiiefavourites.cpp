// The favourites panel of the browser window: the user's favourites folder
// as a tree beside the page and as a popup menu, with adding, editing,
// moving, deleting, searching and the HTML export.

#include "favourites.h"
#include "favouritestree.h"
#include "iebookmark.h"
#include "mdiie.h"
#include "platform/savefile.h"
#include "quibupgrade.h"

#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "shared/filedialogs.h"
#include "shared/messagedialog.h"
#include "shared/paneloc.h"
#include "shared/splitterbar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSaveFile>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Entry numbers of the message table, looked up through Message(). The first four are questions
// and notices shown in message boxes, the last is the text of the tree's top node.
constexpr int DeleteQuestion = 109;
constexpr int ChangeFailed = 110;
constexpr int NoMoreFound = 111;
constexpr int MoveFailed = 112;
constexpr int RootText = 426;

// What a node holds besides its text.
constexpr int UrlRole = Qt::UserRole;
// A node without this role reads as false and would count as a favourite, so nodes are created
// through addFavouriteNode, which sets it in both cases.
constexpr int FolderRole = Qt::UserRole + 1;
// The name on disk, from which FavouriteFilePath builds paths. It may differ from the visible
// text, because a favourite's file name comes from Favourites::fileNameFor, and it is empty for
// the root.
constexpr int FileNameRole = Qt::UserRole + 2;
// The text the node's file has: an in-place edit changes the text first.
constexpr int SavedTextRole = Qt::UserRole + 3;

// Without a main window the text is dropped.
void setStatus(const QString &text)
{
    if (QuibMain)
        QuibMain->setStatusText(text);
}

// The image list: 0 a folder, 1 a favourite.
QIcon favouriteImage(bool folder)
{
    if (folder)
        return QIcon::fromTheme(QStringLiteral("folder"),
                                QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    return QIcon::fromTheme(QStringLiteral("text-html"),
                            QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon));
}

// The panel's controls, hidden while it is closed.
template<typename W> W *tagged(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    // The value has to match the 1 given to setHideComponentsbyTag in createFavouritesPanel; a
    // control without it would not be hidden with the others.
    widget->setProperty(TPanelOC::TagProperty, 1);
    return widget;
}

// The hint is read as UTF-8 because the Hungarian texts passed in hold accented letters, while the
// object name is plain ASCII.
QToolButton *panelButton(QWidget *parent, const char *name, const QIcon &icon, const char *hint)
{
    auto *button = tagged(new QToolButton(parent), name);
    button->setIcon(icon);
    button->setToolTip(QString::fromUtf8(hint));
    button->setAutoRaise(true);
    return button;
}

// Every node in tree order.
void collect(QTreeWidgetItem *node, QList<QTreeWidgetItem *> &into)
{
    // A node goes in before its children, so the list runs top to bottom as in the fully expanded
    // tree. bkmSearchKeyPress depends on this order to find the next match after the selected
    // node.
    into.append(node);
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), into);
}

// Copies the node and everything below it into plain entries for the export. The file name is not
// filled in, so such an entry cannot be used to build a path on disk.
Favourites::Entry entryOf(const QTreeWidgetItem *node)
{
    Favourites::Entry entry;
    entry.text = node->text(0);
    entry.url = TmdiIE::favouriteUrl(node);
    entry.folder = !TmdiIE::isFavourite(node);
    for (int i = 0; i < node->childCount(); ++i)
        entry.children.append(entryOf(node->child(i)));
    return entry;
}

// Climbs from node towards the root until it meets ancestor. A node counts as within itself, and a
// null node gives false.
bool isWithin(const QTreeWidgetItem *node, const QTreeWidgetItem *ancestor)
{
    for (; node; node = node->parent()) {
        if (node == ancestor)
            return true;
    }
    return false;
}

} // namespace

// Builds the panel, its splitter and all their connections, but leaves the tree empty: the
// favourites folder is first read when the panel opens, the popup menu is asked for, or a command
// needs the root. Only the panel is returned; the splitter is reached through Splitter2.
QWidget *TmdiIE::createFavouritesPanel(QWidget *parent)
{
    ocFavorite = new TPanelOC(parent);
    ocFavorite->setObjectName(QStringLiteral("ocFavorite"));
    ocFavorite->setAlign(TPanelOC::alLeft);
    ocFavorite->setDivAlign(TPanelOC::alTop);
    ocFavorite->setSizeWhenOpened(185);
    ocFavorite->setSizeWhenClosed(16);
    ocFavorite->setHideComponentsbyTag(1);
    ocFavorite->setCaptionBesideMark(QStringLiteral("Favorite-ok"));
    ocFavorite->setContextMenuPolicy(Qt::CustomContextMenu);
    ocFavorite->installEventFilter(this);

    AddBookmark =
        panelButton(ocFavorite, "AddBookmark", fullimage(ImgAdd), "Felvétel a favoritokba");
    DelBookmark = panelButton(ocFavorite, "DelBookmark", fullimage(ImgDelete),
                              "Az URL törlése a favoritokból");
    EditBookmark =
        panelButton(ocFavorite, "EditBookmark", fullimage(ImgEditText), "Az URL szerkesztése");
    SpeedButton1 = panelButton(ocFavorite, "SpeedButton1", fullimage(ImgSaveAs),
                               "Favorite-ok exportálása HTML formátumba");
    auto *searchLabel = tagged(new QLabel(QStringLiteral("Keresés"), ocFavorite), "Label8");
    bkmSearch = tagged(new QLineEdit(ocFavorite), "bkmSearch");
    searchLabel->setBuddy(bkmSearch);
    tvFav = tagged(new FavouritesTree(ocFavorite), "tvFav");
    pmFav = new QMenu(this);
    pmFav->setObjectName(QStringLiteral("pmFav"));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(1);
    for (QToolButton *button : {AddBookmark, DelBookmark, EditBookmark, SpeedButton1})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto *search = new QHBoxLayout;
    search->setContentsMargins(2, 0, 0, 0);
    search->setSpacing(4);
    search->addWidget(searchLabel);
    search->addWidget(bkmSearch, 1);
    auto *layout = new QVBoxLayout(ocFavorite);
    layout->setSpacing(2);
    layout->addLayout(buttons);
    layout->addLayout(search);
    layout->addWidget(tvFav, 1);

    Splitter2 = new SplitterBar(parent);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setControl(ocFavorite, SplitterBar::Side::Left);
    // The same 16 as the closed width. Splitter2CanResize also wants more than that, so a drag of
    // the open panel to 16 is refused and one to 17 is let through.
    Splitter2->setMinSize(16);
    Splitter2->canResize = [this](int *newSize) { return Splitter2CanResize(newSize); };
    // A dragged width becomes the panel's open width. The check keeps a width reported while the
    // panel is closed from replacing it.
    connect(Splitter2, &SplitterBar::moved, this, [this](int size) {
        if (ocFavorite->opened())
            ocFavorite->setSizeWhenOpened(size);
    });
    connect(ocFavorite, &TPanelOC::afterOpen, Splitter2, &SplitterBar::updateCursor);
    connect(ocFavorite, &TPanelOC::afterClose, Splitter2, &SplitterBar::updateCursor);

    connect(ocFavorite, &TPanelOC::beforeOpen, this, &TmdiIE::ocFavoriteBeforeOpen);
    connect(ocFavorite, &QWidget::customContextMenuRequested, this,
            &TmdiIE::ocFavoriteContextPopup);
    connect(AddBookmark, &QToolButton::clicked, this, &TmdiIE::DoAddBookmark);
    connect(DelBookmark, &QToolButton::clicked, this, &TmdiIE::DoDelBookmark);
    connect(EditBookmark, &QToolButton::clicked, this, &TmdiIE::DoEditBookmark);
    connect(SpeedButton1, &QToolButton::clicked, this, &TmdiIE::SpeedButton1Click);
    connect(bkmSearch, &QLineEdit::returnPressed, this, &TmdiIE::bkmSearchKeyPress);
    connect(tvFav, &QTreeWidget::itemClicked, this, &TmdiIE::tvFavClick);
    connect(tvFav, &QTreeWidget::itemDoubleClicked, this, &TmdiIE::tvFavDblClick);
    // itemChanged also comes for changes made by code, not just for in-place edits. Code that
    // changes the text of a node in the tree therefore raises m_fillingFavourites first, or
    // tvFavEdited would take the change for a rename by the user.
    connect(tvFav, &QTreeWidget::itemChanged, this, &TmdiIE::tvFavEdited);
    tvFav->dragOver = [this](QTreeWidgetItem *dragged, const QPoint &pos) {
        return tvFavDragOver(dragged, pos);
    };
    tvFav->dropped = [this](QTreeWidgetItem *dragged, const QPoint &pos) {
        tvFavDragDrop(dragged, pos);
    };
    return ocFavorite;
}

// --- the tree ------------------------------------------------------------------

bool TmdiIE::isFavourite(const QTreeWidgetItem *node)
{
    // A null node is not a favourite, which does not make it a folder: callers that read a false
    // result as "folder" have to rule out null beforehand.
    return node && !node->data(0, FolderRole).toBool();
}

QString TmdiIE::favouriteUrl(const QTreeWidgetItem *node)
{
    return isFavourite(node) ? node->data(0, UrlRole).toString() : QString();
}

// Null until the favourites have been loaded, and still null after a load that found no favourites
// folder. Callers use it to test whether there is a tree to work on.
QTreeWidgetItem *TmdiIE::favouritesRoot() const
{
    return tvFav->topLevelItem(0);
}

// Fills the node completely before attaching it, so the tree reports no change for the individual
// fields. The node goes to the end of its parent's children, or to the top level when parent is
// null; a caller that needs it in order calls PlaceFavouriteNode afterwards.
QTreeWidgetItem *TmdiIE::addFavouriteNode(QTreeWidgetItem *parent, const QString &text,
                                          const QString &fileName, const QString &url, bool folder)
{
    auto *node = new QTreeWidgetItem;
    node->setText(0, text);
    node->setIcon(0, favouriteImage(folder));
    node->setData(0, FolderRole, folder);
    node->setData(0, FileNameRole, fileName);
    node->setData(0, SavedTextRole, text);
    if (!folder)
        node->setData(0, UrlRole, url);
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable |
                   Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    if (parent)
        parent->addChild(node);
    else
        tvFav->addTopLevelItem(node);
    return node;
}

// Throws the old tree away and reads the folder again, so node pointers kept from before are
// invalid afterwards, and the selection and the expanded state are lost. With no favourites folder
// the tree stays empty and favouritesRoot() returns null.
void TmdiIE::LoadFavourites(bool expandAll)
{
    m_fillingFavourites = true;
    tvFav->clear();
    FavoritesFolder = Favourites::folder();
    if (!FavoritesFolder.isEmpty()) {
        QTreeWidgetItem *root =
            addFavouriteNode(nullptr, Message(RootText), QString(), QString(), true);
        // The folder itself: it keeps its name and place.
        root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled);
        // The function object is captured by reference so that it can call itself for subfolders.
        // It must not outlive this call.
        const std::function<void(QTreeWidgetItem *, const QList<Favourites::Entry> &)> fill =
            [this, &fill](QTreeWidgetItem *parent, const QList<Favourites::Entry> &entries) {
                for (const Favourites::Entry &entry : entries)
                    fill(addFavouriteNode(parent, entry.text, entry.fileName, entry.url,
                                          entry.folder),
                         entry.children);
            };
        fill(root, Favourites::load(FavoritesFolder));
    }
    // The menu is built from the tree's nodes, so this has to follow the filling. An empty tree
    // gives an empty menu.
    RebuildFavouritesMenu();
    if (expandAll)
        tvFav->expandAll();
    m_fillingFavourites = false;
}

void TmdiIE::PlaceFavouriteNode(QTreeWidgetItem *node, bool isFolder)
{
    QTreeWidgetItem *parent = node ? node->parent() : nullptr;
    if (!parent)
        return;
    // Taking the node out of its parent loses its expanded state and may move the current item
    // elsewhere, so both are noted here and restored after the insertion.
    const bool current = tvFav->currentItem() == node;
    const bool expanded = node->isExpanded();
    // The node comes out before the siblings are listed. The index from placeIndex then counts
    // only the other children and is valid for insertChild as it stands.
    parent->removeChild(node);
    QList<Favourites::Sibling> siblings;
    for (int i = 0; i < parent->childCount(); ++i)
        siblings.append({parent->child(i)->text(0), !isFavourite(parent->child(i))});
    parent->insertChild(int(Favourites::placeIndex(siblings, node->text(0), isFolder)), node);
    node->setExpanded(expanded);
    if (current)
        tvFav->setCurrentItem(node);
}

// Joins the stored file names from the top level down to the node. For a node x in folder News,
// with the favourites in /fav, withNode gives /fav/News/x, and without it but with the trailing
// separator the result is /fav/News/. The walk stops at the root, which adds no name, so the root
// itself gives /fav.
QString TmdiIE::FavouriteFilePath(const QTreeWidgetItem *node, bool withNode,
                                  bool trailingSeparator) const
{
    QStringList parts;
    const QTreeWidgetItem *from = withNode ? node : (node ? node->parent() : nullptr);
    for (const QTreeWidgetItem *n = from; n && n->parent(); n = n->parent())
        parts.prepend(n->data(0, FileNameRole).toString());
    QString path = FavoritesFolder;
    for (const QString &part : std::as_const(parts))
        path += u'/' + part;
    if (trailingSeparator)
        path += u'/';
    // One pass is not enough for longer runs: "///" becomes "//" in the first pass and "/" in the
    // second.
    while (path.contains(QStringLiteral("//")))
        path.replace(QStringLiteral("//"), QStringLiteral("/"));
    return path;
}

void TmdiIE::favouriteFailed(int id)
{
    ShowMessageDialog(Message(id), MsgDlgType::Error, mbOK);
}

// --- the popup menu --------------------------------------------------------------

void TmdiIE::RebuildFavouritesMenu()
{
    pmFav->clear();
    // Clearing the menu removes its entries but does not delete the submenus. Submenus of every
    // depth are created with pmFav as their parent, so looking at its direct children finds them
    // all, and without this step they would pile up with each rebuild.
    for (QMenu *sub : pmFav->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        delete sub;
    // One item for the root, whose submenus follow the tree.
    if (favouritesRoot())
        AddFavouriteMenuItems(pmFav, nullptr);
}

// A null node stands for the level above the root and yields the root's own entry. A node with
// children becomes a submenu and is handled by recursion. An empty folder becomes a plain item
// marked as no favourite, which FavouriteMenuClick ignores.
void TmdiIE::AddFavouriteMenuItems(QMenu *menu, const QTreeWidgetItem *node)
{
    QList<const QTreeWidgetItem *> children;
    if (!node) {
        children.append(favouritesRoot());
    } else {
        for (int i = 0; i < node->childCount(); ++i)
            children.append(node->child(i));
    }
    for (const QTreeWidgetItem *child : std::as_const(children)) {
        QString caption = Favourites::menuCaption(child->text(0));
        // A single & in a menu caption marks the shortcut letter and is not shown. "A & B" becomes
        // "A && B" and appears as written.
        caption.replace(u'&', QStringLiteral("&&"));
        const QIcon icon = favouriteImage(!isFavourite(child));
        if (child->childCount() > 0) {
            QMenu *sub = new QMenu(caption, pmFav);
            sub->setIcon(icon);
            menu->addMenu(sub);
            AddFavouriteMenuItems(sub, child);
        } else {
            QAction *item = menu->addAction(icon, caption);
            // The item carries a copy of the address, not a link to its node, so a changed address
            // reaches the menu only through a rebuild.
            item->setData(favouriteUrl(child));
            item->setProperty("favourite", isFavourite(child));
            connect(item, &QAction::triggered, this, [this, item] { FavouriteMenuClick(item); });
        }
    }
}

void TmdiIE::FavouriteMenuClick(const QAction *item)
{
    if (!item || !item->property("favourite").toBool())
        return;
    url->setEditText(item->data().toString());
    setStatus(QString());
    btnGoClick();
}

// This window's tree is not read again, so the caller must have brought it up to date before the
// menu is rebuilt from it. The other browser windows are only marked here and do their reading in
// FormActivate.
void TmdiIE::ReloadAllFavourites()
{
    if (QuibMain) {
        for (MdiChild *child : QuibMain->childWindows()) {
            if (auto *other = qobject_cast<TmdiIE *>(child); other && other != this)
                other->FavouritesChanged = true;
        }
    }
    RebuildFavouritesMenu();
}

void TmdiIE::showEvent(QShowEvent *event)
{
    MdiChild::showEvent(event);
    // The frame in the document area exists once the window is shown there.
    if (QMdiSubWindow *sub = subWindow(); sub && !m_activationWatched) {
        // A window can be shown many times; the flag keeps the connection single, so FormActivate
        // runs once per activation.
        m_activationWatched = true;
        connect(sub, &QMdiSubWindow::aboutToActivate, this, &TmdiIE::FormActivate);
    }
}

// A tree that was never filled needs no reload, since its first load reads the current state of
// the folder anyway. The mark is cleared in both cases.
void TmdiIE::FormActivate()
{
    if (FavouritesChanged && tvFav->topLevelItemCount() > 0)
        LoadFavourites(false);
    FavouritesChanged = false;
}

// --- adding, editing, deleting -----------------------------------------------------

void TmdiIE::DoAddBookmark()
{
    if (!favouritesRoot())
        LoadFavourites(false);
    // The new entry goes into the selected folder, into the folder that holds the selected
    // favourite, or into the root when nothing is selected. Without a favourites folder there is
    // no target and nothing happens.
    QTreeWidgetItem *target = tvFav->currentItem();
    if (!target)
        target = favouritesRoot();
    if (isFavourite(target))
        target = target->parent();
    if (!target)
        return;

    TIEBookmark *dialog = TIEBookmark::instance();
    // Editing uses the dialog from the same instance() and disables the address field for a
    // folder, so adding has to enable it again.
    dialog->edURL->setEnabled(true);
    dialog->edURL->setText(url->currentText());
    dialog->edMegn->setText(Favourites::proposedName(windowTitle()));
    if (dialog->exec() != QDialog::Accepted)
        return;
    const QString name = dialog->edMegn->text().trimmed();
    const QString address = dialog->edURL->text().trimmed();
    if (name.isEmpty())
        return;
    if (!Favourites::nameAllowed(name)) {
        favouriteFailed(ChangeFailed);
        return;
    }
    // The address decides the kind: an empty one makes a folder whose name on disk is the typed
    // name, any other makes a favourite file named by fileNameFor.
    const QString fileName = address.isEmpty() ? name : Favourites::fileNameFor(name);
    const QString path = FavouriteFilePath(target, true, true) + fileName;
    const bool folder = address.isEmpty();
    // The disk is changed before the tree, so a failure leaves the tree as it was. A folder that
    // exists already is accepted: mkdir fails for it, but isDir then confirms that it is there.
    if (folder ? !QDir().mkdir(path) && !QFileInfo(path).isDir()
               : !Favourites::writeUrl(path, address, nullptr)) {
        favouriteFailed(ChangeFailed);
        return;
    }
    // A favourite or folder of that name is the one just written.
    QTreeWidgetItem *node = nullptr;
    // The kinds have to agree as well as the names. For a new favourite folder is false, so a
    // child passes when isFavourite is true; for a new folder it is the other way round. A match
    // is reused, which avoids two nodes for one file.
    for (int i = 0; i < target->childCount() && !node; ++i) {
        QTreeWidgetItem *child = target->child(i);
        if (isFavourite(child) != folder && child->data(0, FileNameRole).toString() == fileName)
            node = child;
    }
    m_fillingFavourites = true;
    if (node) {
        if (!folder)
            node->setData(0, UrlRole, address);
    } else {
        node = addFavouriteNode(target, name, fileName, address, folder);
        PlaceFavouriteNode(node, folder);
    }
    m_fillingFavourites = false;
    target->setExpanded(true);
    tvFav->setCurrentItem(node);
    ReloadAllFavourites();
}

// Moves the file first and touches the node only when that worked, so after false the node's
// stored names still describe the disk. It lowers m_fillingFavourites at the end instead of
// restoring it, so a caller must not rely on the flag staying raised across the call.
bool TmdiIE::renameFavourite(QTreeWidgetItem *node, const QString &name)
{
    if (!Favourites::nameAllowed(name))
        return false;
    const bool folder = !isFavourite(node);
    const QString fileName = folder ? name : Favourites::fileNameFor(name);
    if (!Favourites::move(FavouriteFilePath(node, true, false),
                          FavouriteFilePath(node, false, true) + fileName))
        return false;
    m_fillingFavourites = true;
    node->setText(0, name);
    node->setData(0, FileNameRole, fileName);
    node->setData(0, SavedTextRole, name);
    PlaceFavouriteNode(node, folder);
    m_fillingFavourites = false;
    return true;
}

// Handles the name first and the address second, each only when it differs. The root is left out
// because it has no file of its own to rename.
void TmdiIE::DoEditBookmark()
{
    QTreeWidgetItem *node = tvFav->currentItem();
    if (!node || !node->parent())
        return;
    const bool favourite = isFavourite(node);
    TIEBookmark *dialog = TIEBookmark::instance();
    dialog->edMegn->setText(node->text(0));
    dialog->edURL->setEnabled(favourite);
    dialog->edURL->setText(favouriteUrl(node));
    if (dialog->exec() != QDialog::Accepted)
        return;
    const QString name = dialog->edMegn->text().trimmed();
    const QString address = dialog->edURL->text().trimmed();
    bool changed = false;
    if (name != node->text(0)) {
        if (!renameFavourite(node, name)) {
            favouriteFailed(ChangeFailed);
            return;
        }
        changed = true;
    }
    if (favourite && address != favouriteUrl(node)) {
        // The path is worked out after the rename and so points at the file's new name. When this
        // write fails after a successful rename, the other windows still have to hear about the
        // rename.
        if (!Favourites::writeUrl(FavouriteFilePath(node, true, false), address, nullptr)) {
            favouriteFailed(ChangeFailed);
            if (changed)
                ReloadAllFavourites();
            return;
        }
        node->setData(0, UrlRole, address);
        changed = true;
    }
    if (changed)
        ReloadAllFavourites();
}

// The signal arrives when the text is already the new one, so the old name comes from
// SavedTextRole. Changing "News" to " News " trims back to the saved name and only restores the
// text, without an error; "Old News" goes on to renameFavourite. Changes of other roles end early
// because the text still equals the saved one.
void TmdiIE::tvFavEdited(QTreeWidgetItem *node, int column)
{
    if (m_fillingFavourites || column != 0 || !node)
        return;
    const QString saved = node->data(0, SavedTextRole).toString();
    const QString name = node->text(0).trimmed();
    if (node->text(0) == saved)
        return;
    if (!node->parent() || name == saved || !renameFavourite(node, name)) {
        // The node keeps the name its file has.
        m_fillingFavourites = true;
        node->setText(0, saved);
        m_fillingFavourites = false;
        if (name != saved)
            favouriteFailed(ChangeFailed);
        return;
    }
    ReloadAllFavourites();
}

void TmdiIE::DoDelBookmark()
{
    QTreeWidgetItem *node = tvFav->currentItem();
    // The root and folders with children in the tree are never deleted from here.
    if (!node || !node->parent() || node->childCount() > 0)
        return;
    if (ShowMessageDialog(Message(DeleteQuestion), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    const QString path = FavouriteFilePath(node, true, false);
    // rmdir removes only an empty directory, so a folder holding files that the tree does not show
    // stays, and the user gets the error box. The node is deleted only after the disk operation
    // succeeded.
    if (isFavourite(node)) {
        QFile file(path);
        if (!file.remove()) {
            ShowMessageDialog(file.errorString(), MsgDlgType::Error, mbOK);
            return;
        }
    } else if (!QDir().rmdir(path)) {
        ShowMessageDialog(TranslateKey(QStringLiteral("mdiIE.FolderNotRemoved"),
                                       QStringLiteral("A mappa nem törölhető (nem üres?): %1"))
                              .arg(QDir::toNativeSeparators(path)),
                          MsgDlgType::Error, mbOK);
        return;
    }
    delete node;
    ReloadAllFavourites();
}

// --- drag and drop -------------------------------------------------------------

bool TmdiIE::tvFavDragOver(QTreeWidgetItem *dragged, const QPoint &pos)
{
    // Hovering opens collapsed folders below the root so that the user can reach their contents.
    // The drag is accepted everywhere; tvFavDragDrop decides whether the drop has any effect.
    QTreeWidgetItem *over = tvFav->itemAt(pos);
    if (dragged && over && over->parent() && over != dragged && !over->isExpanded() &&
        over->childCount() > 0 && tvFav->onExpandButton(over, pos))
        over->setExpanded(true);
    return true;
}

void TmdiIE::tvFavDragDrop(QTreeWidgetItem *dragged, const QPoint &pos)
{
    // Empty space, the root and the dragged node itself are ignored as targets. A favourite stands
    // for the folder that holds it, so dropping on a favourite directly under the root moves the
    // node to the top level. Dropping on a favourite in the same folder changes nothing.
    QTreeWidgetItem *target = tvFav->itemAt(pos);
    if (!dragged || !dragged->parent() || !target || !target->parent() || target == dragged ||
        !tvFav->onItem(target, pos))
        return;
    if (isFavourite(target) && target->parent() == dragged->parent())
        return;
    QTreeWidgetItem *destination = isFavourite(target) ? target->parent() : target;
    // Already there: nothing to move.
    if (destination == dragged->parent())
        return;
    const bool folder = !isFavourite(dragged);
    // The file keeps its name: x dragged from folder A to folder B moves from /fav/A/x to
    // /fav/B/x. The test for a folder dropped into its own subtree comes first, so in that case
    // the disk is not touched.
    const QString fileName = dragged->data(0, FileNameRole).toString();
    // A folder cannot go into itself.
    if (isWithin(destination, dragged) ||
        !Favourites::move(FavouriteFilePath(dragged, true, false),
                          FavouriteFilePath(destination, true, true) + fileName)) {
        favouriteFailed(MoveFailed);
        return;
    }
    m_fillingFavourites = true;
    dragged->parent()->removeChild(dragged);
    destination->addChild(dragged);
    m_fillingFavourites = false;
    QCoreApplication::processEvents();
    ReloadAllFavourites();
    PlaceFavouriteNode(dragged, folder);
    tvFav->setCurrentItem(dragged);
}

// --- opening, searching, the panel ------------------------------------------------

void TmdiIE::tvFavClick(QTreeWidgetItem *node)
{
    if (isFavourite(node))
        setStatus(favouriteUrl(node));
}

void TmdiIE::tvFavDblClick(QTreeWidgetItem *node)
{
    if (!isFavourite(node))
        return;
    url->setEditText(favouriteUrl(node));
    setStatus(QString());
    btnGoClick();
}

void TmdiIE::bkmSearchKeyPress()
{
    // Both sides are put in upper case, so the search ignores case. An empty search text is
    // contained in every node, and Enter then steps through the tree one node at a time.
    const QString wanted = bkmSearch->text().toUpper();
    QList<QTreeWidgetItem *> nodes;
    if (QTreeWidgetItem *root = favouritesRoot())
        collect(root, nodes);
    QTreeWidgetItem *selected = tvFav->currentItem();
    // The search continues after the selected node only if that node is itself a match: a match at
    // index 4 gives a start of 5, anything else starts at the root. It does not wrap round. The
    // notice appears only when continuing from a match, so a text found nowhere ends silently.
    qsizetype start = 0;
    if (selected && selected->text(0).toUpper().contains(wanted))
        start = nodes.indexOf(selected) + 1;
    for (qsizetype i = start; i < nodes.size(); ++i) {
        if (nodes[i]->text(0).toUpper().contains(wanted)) {
            tvFav->setCurrentItem(nodes[i]);
            tvFav->scrollToItem(nodes[i]);
            return;
        }
    }
    if (start > 0)
        ShowMessageDialog(Message(NoMoreFound), MsgDlgType::Information, mbOK);
}

void TmdiIE::ocFavoriteBeforeOpen()
{
    // Later openings keep the tree with its selection and expanded folders. While there is no
    // favourites folder, each opening tries the load again.
    if (tvFav->topLevelItemCount() == 0)
        LoadFavourites(true);
}

void TmdiIE::ocFavoriteContextPopup(const QPoint &pos)
{
    // The menu can be asked for before the panel was ever opened, and it has no entries until the
    // tree is loaded.
    if (tvFav->topLevelItemCount() == 0)
        LoadFavourites(false);
    pmFav->popup(ocFavorite->mapToGlobal(pos));
}

bool TmdiIE::Splitter2CanResize(int *newSize) const
{
    // Only the open panel has a width of its own to change.
    return ocFavorite->opened() && *newSize > ocFavorite->sizeWhenClosed();
}

// --- the export ------------------------------------------------------------------

void TmdiIE::SpeedButton1Click()
{
    // Loading can leave the tree without a root when there is no favourites folder, hence the
    // second check before the dialog is shown.
    if (!favouritesRoot())
        LoadFavourites(false);
    if (!favouritesRoot())
        return;
    QFileDialog sd(this, TranslateText(QStringLiteral("mdiIE.sd.Title"),
                                       QStringLiteral("Favorite-ok exportálása")));
    FileDialogs::prepare(&sd);
    sd.setObjectName(QStringLiteral("sd"));
    sd.setAcceptMode(QFileDialog::AcceptSave);
    sd.setNameFilters(
        {QStringLiteral("HTML állományok (*.html)"), QStringLiteral("Minden állomány (*)")});
    sd.setDefaultSuffix(QStringLiteral("html"));
    if (sd.exec() != QDialog::Accepted || sd.selectedFiles().isEmpty())
        return;
    ExportFavouritesHtml(sd.selectedFiles().first());
}

bool TmdiIE::ExportFavouritesHtml(const QString &fileName)
{
    // Without a loaded tree the result is false with no message; the error box is for failed
    // writing only.
    const QTreeWidgetItem *root = favouritesRoot();
    if (!root)
        return false;
    // The page is built from the nodes in memory and not from the folder, so it shows the tree as
    // this window last knew it.
    const QByteArray bytes = Favourites::exportBytes(Favourites::exportLines(
        entryOf(root), QDateTime::currentDateTime(), TQuibUpgrade::serverRoot().toString()));
    // QSaveFile writes to a temporary file and replaces the target only on commit. After a failed
    // open or a short write the commit is not attempted, and an existing file of that name stays
    // as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !CommitSaveFile(file)) {
        ShowMessageDialog(Message(135, {QString(QDir::toNativeSeparators(fileName) +
                                                QStringLiteral(": ") + file.errorString())}),
                          MsgDlgType::Error, mbOK);
        return false;
    }
    // The exported page is opened like a typed address, through the address box and btnGoClick,
    // which happens only after the file is completely written.
    url->setEditText(fileName);
    setStatus(QString());
    btnGoClick();
    return true;
}
