/*
 * Lists the frame's child windows in a sortable table from which the user can activate, minimise,
 * restore or close them. fillWindowList() makes a row for each child that is not closing and
 * stores a guarded pointer in it; the handlers turn rows back into windows through that pointer,
 * so a child destroyed meanwhile gives null instead of a dangling address. The rows are a
 * snapshot: titles and files are read when the list is filled, and doChooseWindow() fills it anew.
 */
#include "windowlist.h"

#include "fullimage.h"
#include "mdichild.h"
#include "quibmain.h"
#include "translate.h"
#include "windowlistitems.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QIcon>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

TWindowList *WindowList = nullptr;

namespace {

// Column 0 holds the row's QPointer<MdiChild> under this role; writer and reader must use the same
// column, role and type.
constexpr int ChildRole = Qt::UserRole;

// Captions sort as people read them: letter case aside, accented letters
// beside their base letters.
class WindowItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    // The tree calls this for each comparison while sorting. Numeric mode compares runs of digits
    // by value, so "Kép 2" comes before "Kép 10".
    bool operator<(const QTreeWidgetItem &other) const override
    {
        static const QCollator collator = [] {
            // Without a language of its own the system sorts by code point;
            // the program's own language is then the better guide.
            const QLocale system;
            QCollator c(system.language() == QLocale::C ? QLocale(QLocale::Hungarian) : system);
            c.setCaseSensitivity(Qt::CaseInsensitive);
            c.setNumericMode(true);
            return c;
        }();
        // An item outside a tree has no sort column, so column 0 is compared.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return collator.compare(text(column), other.text(column)) < 0;
    }
};

MdiChild *itemWindow(const QTreeWidgetItem *item)
{
    // Null for a missing item and for a child that has been destroyed, so callers must check the
    // result.
    return item ? item->data(0, ChildRole).value<QPointer<MdiChild>>().data() : nullptr;
}

QToolButton *speedButton(QWidget *parent, const QString &name, int image)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(fullimage(image));
    button->setIconSize(QSize(16, 16));
    return button;
}

} // namespace

TWindowList::TWindowList(QWidget *parent) : QDialog(parent)
{
    WindowList = this;
    setObjectName(QStringLiteral("WindowList"));
    setWindowTitle(QStringLiteral("Ablak kiválasztása"));
    resize(460, 300);

    SpeedButton1 = speedButton(this, QStringLiteral("SpeedButton1"), ImgMinimize);
    SpeedButton2 = speedButton(this, QStringLiteral("SpeedButton2"), ImgCascade);
    SpeedButton3 = speedButton(this, QStringLiteral("SpeedButton3"), ImgCloseWindow);
    connect(SpeedButton1, &QToolButton::clicked, this, &TWindowList::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TWindowList::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TWindowList::SpeedButton3Click);

    lvWindows = new QTreeWidget(this);
    lvWindows->setObjectName(QStringLiteral("lvWindows"));
    lvWindows->setColumnCount(3);
    lvWindows->setHeaderLabels({QStringLiteral("Ablak címe"), QStringLiteral("Filenév"),
                                QStringLiteral("Elérési útvonal")});
    lvWindows->setColumnWidth(0, 160);
    lvWindows->setColumnWidth(1, 110);
    lvWindows->setRootIsDecorated(false);
    lvWindows->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvWindows->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvWindows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvWindows->setIconSize(QSize(16, 16));
    lvWindows->setSortingEnabled(true);
    lvWindows->sortByColumn(0, Qt::AscendingOrder);
    connect(lvWindows, &QTreeWidget::itemDoubleClicked, this, &TWindowList::lvWindowsDblClick);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);
    buttons->addWidget(SpeedButton3);
    buttons->addStretch(1);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    column->addLayout(buttons);
    column->addWidget(lvWindows, 1);

    // Comes last because it finds the widgets by object name and replaces texts already set; the
    // column titles, for instance, are looked up under keys ending in "lvWindows.Column0.Caption"
    // to "lvWindows.Column2.Caption".
    TranslateComponentTexts(this, true);
}

TWindowList::~TWindowList()
{
    // A newer dialog may have taken over the global pointer, which must then stay as it is.
    if (WindowList == this)
        WindowList = nullptr;
}

void TWindowList::fillWindowList()
{
    // With sorting on, a row could move as soon as its text is set; switching it off lets the
    // whole list be sorted once at the end.
    lvWindows->setSortingEnabled(false);
    lvWindows->clear();
    const QList<MdiChild *> children = QuibMain ? QuibMain->childWindows() : QList<MdiChild *>();
    for (MdiChild *child : children) {
        // A window that has accepted its close is gone for the user, even
        // while its deletion is still queued.
        if (child->isClosing())
            continue;
        auto *item = new WindowItem(lvWindows);
        item->setText(0, child->windowTitle());
        const int tag = child->formTag();
        QString fileName;
        bool withFile = false;
        // Tags 10 and 8 supply their own file name, while editor windows and tag 1 use their title
        // as one. Other windows leave columns 1 and 2 blank.
        if (tag == 10 || tag == 8) {
            fileName = child->listFileName();
            withFile = true;
        } else if (child->isEditorWindow() || tag == 1) {
            fileName = child->windowTitle();
            withFile = true;
        }
        if (withFile) {
            const ListFileParts parts = SplitListFileName(fileName);
            item->setText(1, parts.fileName);
            item->setText(2, parts.folder);
        }
        const int image = ChildImageIndex(tag);
        if (image >= 0)
            item->setIcon(0, fullimage(image));
        item->setData(0, ChildRole, QVariant::fromValue(QPointer<MdiChild>(child)));
    }
    // Sorts the finished rows by the column and direction the header shows, so the user's choice
    // survives a refill.
    lvWindows->setSortingEnabled(true);
    // Nothing starts selected, so the buttons act only on rows picked after the fill.
    lvWindows->clearSelection();
    lvWindows->setCurrentItem(nullptr);
}

void TWindowList::doChooseWindow()
{
    fillWindowList();
    // SpeedButton3Click() calls this while the dialog is open; then only the refill is wanted, as
    // a second exec() would nest another event loop.
    if (!isVisible())
        exec();
}

QList<MdiChild *> TWindowList::selectedWindows() const
{
    // The result follows the rows' displayed order and leaves out rows whose child no longer
    // exists.
    QList<MdiChild *> windows;
    for (int i = 0; i < lvWindows->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvWindows->topLevelItem(i);
        if (!item->isSelected())
            continue;
        if (MdiChild *child = itemWindow(item))
            windows.append(child);
    }
    return windows;
}

void TWindowList::lvWindowsDblClick()
{
    const QList<QTreeWidgetItem *> selected = lvWindows->selectedItems();
    MdiChild *child = selected.isEmpty() ? nullptr : itemWindow(selected.first());
    QMdiSubWindow *sub = child ? child->subWindow() : nullptr;
    if (!sub)
        return;
    // The subwindow is shown before the area is asked to activate it. The dialog itself stays
    // open.
    sub->show();
    if (QMdiArea *area = sub->mdiArea())
        area->setActiveSubWindow(sub);
}

void TWindowList::SpeedButton1Click()
{
    // The active window goes first: minimising it makes the area activate
    // another one, which would bring a window minimised before back.
    QList<MdiChild *> windows = selectedWindows();
    MdiChild *active = QuibMain ? QuibMain->activeChild() : nullptr;
    // If the active window is not selected, removeOne() returns false and the order stays. With A,
    // B, C selected and C active, the order becomes C, A, B.
    if (active && windows.removeOne(active))
        windows.prepend(active);
    for (MdiChild *child : std::as_const(windows)) {
        if (QMdiSubWindow *sub = child->subWindow())
            sub->showMinimized();
    }
}

void TWindowList::SpeedButton2Click()
{
    // A maximised window first: while one is maximised, the area maximises
    // every window it activates.
    QList<QMdiSubWindow *> windows;
    for (MdiChild *child : selectedWindows()) {
        if (QMdiSubWindow *sub = child->subWindow())
            windows.append(sub);
    }
    // The stable form keeps the list order within both groups: A, B, C with only B maximised
    // becomes B, A, C.
    std::stable_partition(windows.begin(), windows.end(),
                          [](const QMdiSubWindow *sub) { return sub->isMaximized(); });
    for (QMdiSubWindow *sub : std::as_const(windows))
        sub->showNormal();
}

void TWindowList::SpeedButton3Click()
{
    // Each close may ask its questions and change the frame's list.
    const QList<MdiChild *> selected = selectedWindows();
    // Guarded copies, because closing one window can destroy another that is still waiting in this
    // list; such entries turn null and are skipped.
    QList<QPointer<MdiChild>> windows(selected.cbegin(), selected.cend());
    for (const QPointer<MdiChild> &child : std::as_const(windows)) {
        if (!child)
            continue;
        if (QMdiSubWindow *sub = child->subWindow())
            sub->close();
        else
            child->close();
    }
    // The refill drops the windows that accepted the close and keeps those that refused it.
    doChooseWindow();
}
