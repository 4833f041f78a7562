#include "quibmain.h"

#include "commandserver.h"
#include "dlgkeyboardlock.h"
#include "documentdispatcher.h"
#include "fullimage.h"
#include "mainmenudefs.h"
#include "mdichild.h"
#include "messagetable.h"
#include "options.h"
#include "printfile.h"
#include "quibinfo.h"
#include "serverdebuglog.h"
#include "startup.h"
#include "toolbarstrip.h"
#include "translate.h"
#include "windowlist.h"

#include "platform/registry.h"
#include "shared/filedrag.h"
#include "shared/formtranslator.h"
#include "shared/inetdetector.h"
#include "shared/messagedialog.h"
#include "shared/paneloc.h"
#include "shared/splitterbar.h"
#include "shared/statuspanels.h"
#include "shared/textformat.h"
#include "shared/windowplacement.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

TQuibMain *QuibMain = nullptr;

namespace {
const QString kPlacementKey = QStringLiteral("Software\\Quib");
const QSize kDesignSize(701, 596);
const QPoint kDesignPos(265, 90);
// The desktop's frame is not known before the window first shows: room for
// a usual one is kept free when the window is fitted on the screen.
const QMargins kFrameAllowance(4, 32, 4, 4);

// A menu with nothing in it (a recent-file list before anything was opened).
bool isEmptyMenu(const QMenu *menu)
{
    const QList<QAction *> actions = menu->actions();
    return std::none_of(actions.begin(), actions.end(),
                        [](const QAction *a) { return a->isVisible() && !a->isSeparator(); });
}
} // namespace

TQuibMain::TQuibMain(const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent), m_arguments(arguments)
{
    QuibMain = this;
    setObjectName(QStringLiteral("QuibMain"));
    setWindowTitle(QStringLiteral("Quib"));
    resize(kDesignSize);
    move(kDesignPos);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralPanel"));
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    menuPanel = new QWidget(central);
    menuPanel->setObjectName(QStringLiteral("menuPanel"));
    menuPanel->setFixedHeight(26);
    menuPanel->setAutoFillBackground(true);
    auto *menuLayout = new QVBoxLayout(menuPanel);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    pbMenu = new ToolbarStrip(menuPanel);
    menuLayout->addWidget(pbMenu);
    column->addWidget(menuPanel);

    listaSplit = new QSplitter(Qt::Horizontal, central);
    listaSplit->setObjectName(QStringLiteral("listaSplit"));
    createWindowList();
    m_mdi = new QMdiArea(listaSplit);
    m_mdi->setObjectName(QStringLiteral("mdi"));
    m_mdi->setBackground(QColor(35, 80, 116));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    listaSplit->addWidget(lvWindows);
    listaSplit->addWidget(m_mdi);
    listaSplit->setStretchFactor(1, 1);
    listaSplit->setSizes({260, 600});
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(listaSplit, 1);
    pnlServ = new TPanelOC(central);
    pnlServ->setObjectName(QStringLiteral("pnlServ"));
    pnlServ->setCaptionBesideMark(QStringLiteral("Szolgáltatások"));
    pnlServ->setSizeWhenClosed(16);
    pnlServ->setSizeWhenOpened(112);
    pnlServ->setAlign(TPanelOC::alRight);
    pnlServ->Close();
    splServ = new SplitterBar(central);
    splServ->setObjectName(QStringLiteral("splServ"));
    splServ->setControl(pnlServ, SplitterBar::Side::Right);
    splServ->canResize = [this](int *newSize) { return splServCanResize(newSize); };
    splServ->updateCursor();
    connect(splServ, &SplitterBar::moved, this, &TQuibMain::splServMoved);
    row->addWidget(splServ);
    row->addWidget(pnlServ);
    column->addLayout(row, 1);
    setCentralWidget(central);

    connect(m_mdi, &QMdiArea::subWindowActivated, this, &TQuibMain::childActivated);

    createStatusBars();
    createMenus();
    Documents = new DocumentDispatcher(this);
    connectFrameCommands();

    // The shared forms reach the translation engine and the message table
    // through these hooks.
    SetFormTranslator(&TranslateComponentTexts);
    SetMessageFormatter([](int id, const QString &, const QVariantList &args) {
        return MessageTable::instance().format(id, args);
    });
    // FormCreate: translated before the settings exist, then the message table.
    TranslateComponentTexts(this, false);
    MessageTable::instance().FillMessageTable();
    appendShortcutsToHints();

    DragAndDropFiles = new TFileDrag(this);
    DragAndDropFiles->setObjectName(QStringLiteral("DragAndDropFiles"));
    connect(DragAndDropFiles, &TFileDrag::dropped, this, &TQuibMain::doDragDropFiles);
    INetDetector1 = new TINetDetector(this);
    INetDetector1->setObjectName(QStringLiteral("INetDetector1"));
    connect(INetDetector1, &TINetDetector::changed, this, &TQuibMain::INetDetector1Changed);

    createTray();
    // The first start's size needs the menu and the toolbar as they show.
    pbMenu->doLoadToolBar();
    EnableCommandsForKind(0);
    // Placed before the splash shows: a window shown with this one as its
    // parent makes the frame's window, and from then on a position places
    // the inside of the frame instead of the frame.
    applyFirstStartBounds();
    readPlacement();
    readServicePlacement();
    QuibInfo = new TQuibInfo(m_arguments, this);
    if (showsSplash(m_arguments))
        QuibInfo->show();
    INetDetector1Changed(false);
    connect(qApp, &QApplication::commitDataRequest, this, [this] {
        // The desktop session ends: close for real, as the exit command does.
        ShuttingDown = true;
        setStatusText(QStringLiteral("Windows is shutting down..."));
    });
}

TQuibMain::~TQuibMain()
{
    if (QuibMain == this)
        QuibMain = nullptr;
}

void TQuibMain::createStatusBars()
{
    auto *bars = new QWidget(this);
    bars->setObjectName(QStringLiteral("statusBars"));
    auto *rows = new QVBoxLayout(bars);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(1);

    Status = new StatusPanels(bars);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setFixedHeight(20);
    Status->addPanel(150, Qt::AlignCenter);
    Status->addPanel(-1);
    Status->addPanel(50, Qt::AlignCenter);
    rows->addWidget(Status);

    status2 = new StatusPanels(bars);
    status2->setObjectName(QStringLiteral("status2"));
    status2->setFixedHeight(21);
    // The drive box, its texts and the gauge of the disc catalogue.
    status2->addPanel(150);
    status2->addPanel(-1);
    status2->setPanelBevel(1, false);
    status2->addPanel(100);
    rows->addWidget(status2);

    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setSizeGripEnabled(false);
    bar->addPermanentWidget(bars, 1);
    setStatusBar(bar);
}

void TQuibMain::createWindowList()
{
    lvWindows = new QTreeWidget(listaSplit);
    lvWindows->setObjectName(QStringLiteral("lvWindows"));
    lvWindows->setColumnCount(3);
    lvWindows->setHeaderLabels({QStringLiteral("Ablak címe"), QStringLiteral("Filenév"),
                                QStringLiteral("Elérési útvonal")});
    lvWindows->setColumnWidth(0, 100);
    lvWindows->setColumnWidth(1, 80);
    lvWindows->setColumnWidth(2, 80);
    lvWindows->setRootIsDecorated(false);
    lvWindows->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvWindows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvWindows->setSortingEnabled(true);
    lvWindows->sortByColumn(0, Qt::AscendingOrder);
    lvWindows->setVisible(false);
    connect(lvWindows, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        MdiChild *child =
            item ? item->data(0, Qt::UserRole).value<QPointer<MdiChild>>().data() : nullptr;
        if (!child)
            return;
        QMdiSubWindow *sub = child->subWindow();
        if (sub && sub->isMinimized())
            sub->showNormal();
        if (sub) {
            sub->show();
            m_mdi->setActiveSubWindow(sub);
        }
    });
}

void TQuibMain::createTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setObjectName(QStringLiteral("QuibIcon"));
    m_tray->setToolTip(QStringLiteral("Quib™ by Orvalink®"));
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Context) {
            showTraySummary();
            return;
        }
        if (r != QSystemTrayIcon::Trigger)
            return;
        if (isMinimized())
            showNormal();
        else
            showMinimized();
    });
    m_tray->show();
}

void TQuibMain::showTraySummary()
{
    if (!systemSummary)
        return;
    QString summary = systemSummary();
    summary.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    // A fixed-pitch font keeps the summary's columns; the bottom-right corner
    // of the hint sits at the mouse.
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    pbMenu->HintWindow->setFont(font);
    const QSize size = QFontMetrics(font).size(0, summary) + QSize(20, 20);
    const QPoint at = QCursor::pos();
    pbMenu->showHint(summary, QRect(at - QPoint(size.width(), size.height()), size), 10000);
}

int TQuibMain::menuBarWidthNeeded()
{
    // The menu bar lays its items out for its own width, folding what does
    // not fit behind a button: laid out on a wide bar, the last item tells.
    QMenuBar *bar = menuBar();
    const QSize shown = bar->size();
    // A hidden bar hears of its new width only when told.
    auto layOut = [bar](const QSize &size) {
        const QSize old = bar->size();
        bar->resize(size);
        QResizeEvent resized(size, old);
        QCoreApplication::sendEvent(bar, &resized);
    };
    layOut(QSize(QWIDGETSIZE_MAX / 2, shown.height()));
    int right = 0;
    for (QAction *action : bar->actions()) {
        if (action->isVisible())
            right = std::max(right, bar->actionGeometry(action).right() + 1);
    }
    layOut(shown);
    const int margin = bar->style()->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, bar) +
                       bar->style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, bar);
    // A little room after the last item, so that it does not touch the frame.
    return right + 2 * margin + 8;
}

void TQuibMain::applyFirstStartBounds()
{
    // The design size, widened to show the whole menu bar and toolbar.
    const QSize wanted(std::max({kDesignSize.width(), menuBarWidthNeeded(),
                                 pbMenu->contentWidth() + pnlServ->width()}),
                       kDesignSize.height());
    QRect bounds(kDesignPos, wanted);
    if (const QScreen *s = screen())
        bounds = WindowPlacement::FittedOnScreen(kDesignPos, wanted, kFrameAllowance,
                                                 s->availableGeometry());
    resize(bounds.size());
    move(bounds.topLeft());
}

void TQuibMain::readPlacement()
{
    Registry reg;
    if (!reg.openKey(kPlacementKey, false))
        return;
    const auto state = reg.readInteger(QStringLiteral("WindowState"));
    if (!state) {
        setWindowState(Qt::WindowNoState);
    } else if (*state == 2) {
        setWindowState(Qt::WindowMaximized);
    } else if (*state == 0 || *state == 1) {
        const auto left = reg.readInteger(QStringLiteral("Left"));
        const auto top = reg.readInteger(QStringLiteral("Top"));
        const auto width = reg.readInteger(QStringLiteral("Width"));
        const auto height = reg.readInteger(QStringLiteral("Height"));
        setWindowState(Qt::WindowNoState);
        if (left && top && width && height && *width > 0 && *height > 0) {
            // Left and Top place the frame, Width and Height the inside, as
            // writePlacement stores them; a screen that changed since keeps
            // the window in sight.
            QRect bounds(*left, *top, *width, *height);
            if (const QScreen *s = screen())
                bounds = WindowPlacement::FittedOnScreen(bounds.topLeft(), bounds.size(), {},
                                                         s->availableGeometry());
            resize(bounds.size());
            move(bounds.topLeft());
        }
    }
}

void TQuibMain::writePlacement()
{
    Registry reg;
    if (!reg.openKey(kPlacementKey, true))
        return;
    const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    // The frame's position and the size inside the frame: what move() and
    // resize() take back, so the window does not grow by its frame at every
    // start.
    QRect bounds(pos(), size());
    if (state != 0) {
        const QRect normal = normalGeometry();
        bounds = QRect(normal.topLeft() - (geometry().topLeft() - pos()), normal.size());
    }
    reg.writeInteger(QStringLiteral("WindowState"), state);
    reg.writeInteger(QStringLiteral("Left"), bounds.left());
    reg.writeInteger(QStringLiteral("Top"), bounds.top());
    reg.writeInteger(QStringLiteral("Width"), bounds.width());
    reg.writeInteger(QStringLiteral("Height"), bounds.height());
    reg.closeKey();
}

// The services panel's opened width and its list's column, kept with the
// window's placement. The panel itself starts closed all the same.
void TQuibMain::readServicePlacement()
{
    Registry reg;
    if (!reg.openKey(kPlacementKey, false))
        return;
    const auto open = reg.readInteger(QStringLiteral("ServOpen"));
    const auto list = reg.readInteger(QStringLiteral("ServList"));
    const bool valid = open && list;
    pnlServ->setSizeWhenOpened(valid ? *open : 150);
    ServListWidth = valid ? *list : 150;
}

void TQuibMain::writeServicePlacement()
{
    Registry reg;
    if (!reg.openKey(kPlacementKey, true))
        return;
    reg.writeInteger(QStringLiteral("ServOpen"), pnlServ->sizeWhenOpened());
    reg.writeInteger(QStringLiteral("ServList"), ServListWidth);
    reg.closeKey();
}

bool TQuibMain::splServCanResize(int *newSize) const
{
    // Only the open panel has a width of its own to change.
    return pnlServ->opened() && *newSize > pnlServ->sizeWhenClosed();
}

void TQuibMain::splServMoved(int size)
{
    if (pnlServ->opened())
        pnlServ->setSizeWhenOpened(size);
}

QAction *TQuibMain::menuAction(const QString &name) const
{
    return m_actions.value(name);
}

void TQuibMain::EnableCommandsForKind(int kind)
{
    if (QCoreApplication::closingDown())
        return;
    m_lastKind = kind;
    for (QAction *action : std::as_const(m_actions))
        action->setEnabled(commandEnabledForKind(action, kind));
    pbMenu->enableTabsForKind(kind);
    RefreshWindowList();
}

QList<MdiChild *> TQuibMain::childWindows() const
{
    QList<MdiChild *> children;
    for (QMdiSubWindow *sub : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (auto *child = qobject_cast<MdiChild *>(sub->widget()))
            children.append(child);
    }
    return children;
}

MdiChild *TQuibMain::activeChild() const
{
    QMdiSubWindow *sub = m_mdi->currentSubWindow();
    return sub ? qobject_cast<MdiChild *>(sub->widget()) : nullptr;
}

QMdiSubWindow *TQuibMain::addChild(MdiChild *child)
{
    // The size the form gave itself is the size it opens at.
    const QSize designed = child->testAttribute(Qt::WA_Resized) ? child->size() : child->sizeHint();
    QMdiSubWindow *sub = m_mdi->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(child->windowIcon());
    // The window menu's own keys (Ctrl+W closes there) would shadow the
    // main menu's commands while a child has the focus.
    if (QMenu *menu = sub->systemMenu()) {
        for (QAction *action : menu->actions())
            action->setShortcuts({});
    }
    if (m_mdi->isVisible())
        placeChild(sub, designed);
    else
        m_pendingPlacements.append({sub, designed});
    child->show();
    m_mdi->setActiveSubWindow(sub);
    RefreshWindowList();
    return sub;
}

void TQuibMain::placeChild(QMdiSubWindow *sub, const QSize &designed)
{
    // The frame's title bar and borders go around the form's own size.
    const QMargins frame =
        sub->contentsMargins() + (sub->layout() ? sub->layout()->contentsMargins() : QMargins());
    const QSize area = m_mdi->viewport()->size();
    const QSize size = designed.grownBy(frame).boundedTo(area).expandedTo(sub->minimumSizeHint());
    int others = 0;
    for (QMdiSubWindow *w : m_mdi->subWindowList()) {
        if (w != sub && !w->isMinimized())
            ++others;
    }
    const int step = frame.top() > 0 ? frame.top() : 24;
    sub->setGeometry(QRect(WindowPlacement::Cascaded(size, area, others, step), size));
}

void TQuibMain::childActivated(QMdiSubWindow *sub)
{
    // Null when the frame itself lost the focus: the current child stays.
    auto *child = sub ? qobject_cast<MdiChild *>(sub->widget()) : nullptr;
    if (!child)
        return;
    EnableCommandsForKind(child->childKind());
    if (child == m_statusChild)
        return;
    clearChildStatus();
    m_statusChild = child;
    child->showStatus();
}

void TQuibMain::setChildStatus(int panel, const QString &text)
{
    m_childStatus.insert(panel, text);
    Status->setPanelText(panel, text);
}

void TQuibMain::clearChildStatus()
{
    // Only what the child put there: a tool's outcome text stays.
    for (auto it = m_childStatus.cbegin(); it != m_childStatus.cend(); ++it) {
        if (Status->panelText(it.key()) == it.value())
            Status->setPanelText(it.key(), QString());
    }
    m_childStatus.clear();
}

void TQuibMain::childDestroyed(MdiChild *)
{
    if (m_closeDone || QCoreApplication::closingDown())
        return;
    // The window is going: report kind 0 once the frame knows it is gone.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (MdiChild *child = activeChild()) {
                EnableCommandsForKind(child->childKind());
                return;
            }
            EnableCommandsForKind(0);
            m_statusChild = nullptr;
            clearChildStatus();
        },
        Qt::QueuedConnection);
}

void TQuibMain::RefreshWindowList()
{
    if (!lvWindows->isVisible() && !lvWindows->isVisibleTo(this))
        return;
    lvWindows->setSortingEnabled(false);
    lvWindows->clear();
    MdiChild *active = activeChild();
    for (MdiChild *child : childWindows()) {
        if (child->isClosing())
            continue;
        auto *item = new QTreeWidgetItem(lvWindows);
        item->setText(0, child->windowTitle());
        if (child->isEditorWindow()) {
            const QFileInfo info(child->windowTitle());
            item->setText(1, info.fileName());
            item->setText(2, info.path() == QLatin1String(".") ? QString() : info.path());
        }
        item->setIcon(0, child->windowIcon());
        item->setData(0, Qt::UserRole, QVariant::fromValue(QPointer<MdiChild>(child)));
        if (child == active)
            item->setSelected(true);
    }
    lvWindows->setSortingEnabled(true);
}

void TQuibMain::setStatusText(const QString &text)
{
    Status->setPanelText(1, text);
}

QString TQuibMain::statusText() const
{
    return Status->panelText(1);
}

void TQuibMain::WMMouseLeave()
{
    pbMenu->mouseLeft();
}

void TQuibMain::ApplicationHint(const QString &hint)
{
    Status->setSimplePanel(!hint.isEmpty());
    Status->setSimpleText(hint);
}

void TQuibMain::INetDetector1Changed(bool online)
{
    Status->setPanelText(2, online ? QStringLiteral("Online") : QStringLiteral("Offline"));
}

void TQuibMain::OpenPendingFiles()
{
    Documents->OpenPendingFiles();
}

void TQuibMain::activateFromInstance()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TQuibMain::handleInstanceMessage(const QByteArray &message)
{
    // A message that lists no names still brings the window to the front.
    const QStringList names = instanceMessageNames(message).value_or(QStringList());
    // Names wait while a question is open (opening files inside it could
    // close or change what it asks about) and while files are being opened,
    // as the command port's do. One message is always taken when none waits.
    if (!m_instanceWaiting.isEmpty() &&
        m_instanceWaitingBytes + message.size() > MaxWaitingOpenBytes) {
        reportRefusedOpen(names);
        return;
    }
    m_instanceWaiting.append({names, message.size()});
    m_instanceWaitingBytes += message.size();
    // An open question keeps the front and is answered first.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
    openWaitingInstanceFiles();
}

void TQuibMain::openWaitingInstanceFiles()
{
    // One batch at a time: opening one may run an event loop of its own, and
    // the batch that runs takes on the ones that come meanwhile.
    if (m_instanceOpening)
        return;
    const QPointer<TQuibMain> self(this);
    while (!m_instanceWaiting.isEmpty()) {
        if (QApplication::activeModalWidget()) {
            if (!m_instanceRetry) {
                m_instanceRetry = new QTimer(this);
                m_instanceRetry->setInterval(100);
                connect(m_instanceRetry, &QTimer::timeout, this,
                        &TQuibMain::openWaitingInstanceFiles);
            }
            m_instanceRetry->start();
            return;
        }
        const WaitingNames next = m_instanceWaiting.takeFirst();
        m_instanceWaitingBytes -= next.bytes;
        m_instanceOpening = true;
        openInstanceFiles(next.names);
        if (!self)
            return;
        m_instanceOpening = false;
    }
    if (m_instanceRetry)
        m_instanceRetry->stop();
}

void TQuibMain::reportRefusedOpen(const QStringList &names)
{
    // The names as far as a status line can show them.
    constexpr qsizetype kShown = 200;
    QString shown = names.join(QStringLiteral(", "));
    if (shown.size() > kShown)
        shown = shown.left(kShown) + QStringLiteral("...");
    const QString text = FormatText(
        TranslateKey(QStringLiteral("QuibMain.OpenRequestRefused"),
                     QStringLiteral("Túl sok megnyitási kérés várakozik, nem nyílt meg: %s")),
        {shown});
    setStatusText(text);
    if (ServerDebugLog)
        ServerDebugLog->addDebugLine(text, QStringLiteral("Quib"));
}

void TQuibMain::openInstanceFiles(const QStringList &names)
{
    // Switches are never files.
    QStringList files;
    for (const QString &name : names) {
        if (!name.isEmpty() && name.compare(QLatin1String("/hide"), Qt::CaseInsensitive) != 0)
            files.append(name);
    }
    activateFromInstance();
    if (files.isEmpty())
        return;
    // What an earlier batch left behind (a name that failed) is not retried.
    PendingFiles = files;
    OpenPendingFiles();
}

void TQuibMain::DockPanelDockDrop(QWidget *toolWindow, const QString &title)
{
    auto *dock = qobject_cast<QDockWidget *>(toolWindow->parentWidget());
    if (!dock) {
        dock = new QDockWidget(title, this);
        dock->setObjectName(toolWindow->objectName() + QStringLiteral("Dock"));
        dock->setWidget(toolWindow);
    }
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    resizeDocks({dock}, {200}, Qt::Vertical);
    dock->show();
}

bool TQuibMain::closeChildren()
{
    // A snapshot: closing changes the frame's list.
    const QList<MdiChild *> children = childWindows();
    for (const QPointer<MdiChild> child : children) {
        if (!child)
            continue;
        if (child->isEditorWindow()) {
            if (!child->saveForFrameClose())
                return false;
            continue;
        }
        QMdiSubWindow *sub = child->subWindow();
        if (sub ? !sub->close() : !child->close())
            return false;
    }
    return true;
}

void TQuibMain::closeEvent(QCloseEvent *event)
{
    if (!ShuttingDown && Options && Options->cbHide->isChecked()) {
        event->ignore();
        showMinimized();
        return;
    }
    // The tag list is offered for saving before anything else closes.
    if (saveTagList)
        saveTagList();
    if (!closeChildren()) {
        ShuttingDown = false;
        event->ignore();
        return;
    }
    m_closeDone = true;
    writePlacement();
    writeServicePlacement();
    if (ss)
        ss->close();
    event->accept();
}

void TQuibMain::doQuit()
{
    ShuttingDown = true;
    if (!close())
        ShuttingDown = false;
}

void TQuibMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The document area has its size now.
    const auto pending = std::exchange(m_pendingPlacements, {});
    for (const auto &[sub, designed] : pending) {
        if (sub)
            placeChild(sub, designed);
    }
    setWindowTitle(QStringLiteral("Quib by Orvalink"));
    if (!m_splashStarted && QuibInfo && showsSplash(m_arguments)) {
        m_splashStarted = true;
        QuibInfo->StartSplashTimer();
    }
    // The command line's files open once, after the window is up.
    QMetaObject::invokeMethod(this, &TQuibMain::openCommandLineFiles, Qt::QueuedConnection);
}

void TQuibMain::openCommandLineFiles()
{
    if (ParamsHandled || m_arguments.isEmpty())
        return;
    const QString first = m_arguments.first().toLower();
    if (first == QLatin1String("/zip") || first == QLatin1String("/unzip")) {
        // Archive building and extraction; the archive tool sets ParamsHandled.
        if (archiveCommandLine)
            archiveCommandLine(m_arguments);
        return;
    }
    PendingFiles.clear();
    for (const QString &arg : std::as_const(m_arguments)) {
        if (arg.toLower() != QLatin1String("/hide"))
            PendingFiles.append(QFileInfo(arg).isRelative() && !arg.startsWith(QLatin1Char('/'))
                                    ? QFileInfo(arg).absoluteFilePath()
                                    : arg);
    }
    if (!PendingFiles.isEmpty())
        OpenPendingFiles();
    ParamsHandled = true;
}

void TQuibMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        pbMenu->mouseLeft();
}

bool TQuibMain::eventFilter(QObject *watched, QEvent *event)
{
    // A submenu is usable only while it has something to choose.
    const QEvent::Type type = event->type();
    if (type == QEvent::ActionAdded || type == QEvent::ActionRemoved ||
        type == QEvent::ActionChanged) {
        if (auto *menu = qobject_cast<QMenu *>(watched))
            menu->menuAction()->setEnabled(commandEnabledForKind(menu->menuAction(), m_lastKind));
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TQuibMain::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        // Menu hints take the whole first status bar while they show.
        ApplicationHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TQuibMain::createMenus()
{
    installFullimageTheme();
    QHash<QString, QMenu *> menus;
    QHash<QString, QActionGroup *> groups;
    auto build = [&](std::span<const MenuItemDef> items, QMenu *topPopup) {
        for (const MenuItemDef &def : items) {
            const QString name = QString::fromLatin1(def.name);
            const QString parentName = QString::fromLatin1(def.parent);
            QMenu *parentMenu = menus.value(parentName);
            const bool top = parentName == QLatin1String(MainMenuName) ||
                             parentName == QLatin1String(WindowListMenuName);
            const QString caption = QString::fromUtf8(def.caption);
            QAction *action = nullptr;
            if (def.isSeparator()) {
                action = new QAction(this);
                action->setSeparator(true);
            } else if (def.isSubmenu()) {
                auto *menu = new QMenu(caption, this);
                menu->setObjectName(name);
                menu->installEventFilter(this);
                menus.insert(name, menu);
                action = menu->menuAction();
            } else {
                action = new QAction(caption, this);
            }
            action->setObjectName(name);
            action->setVisible(def.visible);
            action->setProperty("quibTag", def.tag);
            if (def.imageIndex >= 0 && !def.isSubmenu())
                action->setIcon(fullimage(def.imageIndex));
            if (*def.shortcut)
                action->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut)));
            const QString hint = QString::fromUtf8(def.hint);
            action->setStatusTip(hint);
            action->setToolTip(hint);
            if (def.checkable) {
                action->setCheckable(true);
                action->setChecked(def.checked);
                if (def.radioGroup > 0) {
                    const QString key = parentName + QString::number(def.radioGroup);
                    QActionGroup *&group = groups[key];
                    if (!group)
                        group = new QActionGroup(this);
                    group->addAction(action);
                }
            }
            if (def.isCommand()) {
                // Present but unusable until a tool connects it.
                action->setProperty("quibAvailable", false);
                m_actions.insert(name, action);
            } else if (def.isSubmenu()) {
                m_actions.insert(name, action);
            }
            if (top && topPopup)
                topPopup->addAction(action);
            else if (top)
                menuBar()->addAction(action);
            else if (parentMenu)
                parentMenu->addAction(action);
        }
    };
    build(mainMenuItems(), nullptr);
    pmWindowList = new QMenu(this);
    pmWindowList->setObjectName(QString::fromLatin1(WindowListMenuName));
    build(windowListMenuItems(), pmWindowList);
}

void TQuibMain::appendShortcutsToHints()
{
    // After the translation, so that a translated hint keeps its shortcut.
    for (QAction *action : std::as_const(m_actions)) {
        const QString hint = action->statusTip();
        if (hint.isEmpty() || action->shortcut().isEmpty())
            continue;
        const QString withShortcut = hint + QStringLiteral(" (") +
                                     action->shortcut().toString(QKeySequence::NativeText) +
                                     QLatin1Char(')');
        action->setStatusTip(withShortcut);
        action->setToolTip(withShortcut);
    }
}

QAction *TQuibMain::connectCommand(const QString &name)
{
    QAction *action = m_actions.value(name);
    if (!action)
        return nullptr;
    action->setProperty("quibAvailable", true);
    action->setEnabled(commandEnabledForKind(action, m_lastKind));
    return action;
}

bool TQuibMain::commandEnabledForKind(const QAction *action, int kind)
{
    if (!action->property("quibAvailable").toBool() && !action->menu())
        return false;
    if (action->menu() && isEmptyMenu(action->menu()))
        return false;
    const int tag = action->property("quibTag").toInt();
    return tag == 0 || tag >= 10 || tag == kind || (tag == 1 && kind == 2);
}

void TQuibMain::doDragDropFiles(const QStringList &files)
{
    if (Options && !Options->enDragDrop->isChecked())
        return;
    PendingFiles = files;
    OpenPendingFiles();
}

QPrinter *TQuibMain::printer()
{
    // A print into a file that failed on the way leaves Qt's PDF engine
    // writing nothing: the next print goes through a new printer with the
    // same settings.
    if (m_printer && PrintFile::takeSpoiled(m_printer.get())) {
        std::unique_ptr<QPrinter> fresh = PrintFile::replacement(*m_printer);
        m_spoiledPrinters.push_back(std::move(m_printer));
        m_printer = std::move(fresh);
    }
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            m_printer->setOutputFormat(QPrinter::PdfFormat);
            // The documents folder, or the home folder where there is none:
            // the print dialog refuses a file in a folder that is missing.
            const QString documents =
                QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            m_printer->setOutputFileName(
                QDir(QDir(documents).exists() ? documents : QDir::homePath())
                    .filePath(QStringLiteral("quib.pdf")));
        }
    }
    return m_printer.get();
}

bool TQuibMain::setupPrinter()
{
    QPrintDialog dialog(printer(), this);
    dialog.setObjectName(QStringLiteral("psd"));
    return dialog.exec() == QDialog::Accepted;
}

void TQuibMain::connectFrameCommands()
{
    auto on = [this](const char *name, auto slot) {
        if (QAction *action = connectCommand(QString::fromLatin1(name)))
            connect(action, &QAction::triggered, this, slot);
    };
    on("m1Quit", &TQuibMain::doQuit);
    on("m1Open", [this] { Documents->doOpen(); });
    on("m1NewWindow", [this] { Documents->doNewWindow(); });
    on("m1Save", [this] { Documents->doSave(); });
    on("m1SaveAs", [this] { Documents->doSaveAs(); });
    on("m1SaveAll", [this] { Documents->doSaveAll(); });
    on("m1SaveProjekt", [this] { Documents->doSaveProjekt(); });
    on("m1PrintDocument", [this] { Documents->doPrintDocument(); });
    on("m1SetPrinter", [this] { setupPrinter(); });
    on("m1Options", [] {
        if (Options)
            Options->exec();
    });
    on("m4ChooseWindow", &TQuibMain::doChooseWindow);
    on("mnInfo", [] {
        if (QuibInfo)
            QuibInfo->showAbout();
    });
    on("Billentyzr1", [] { TdlgKeyboardLock::Billentyzr1Click(); });
    on("m4ServerDebugLog", [] {
        if (ServerDebugLog)
            ServerDebugLog->showLog();
    });
    on("m4Mosaic", [this] { m_mdi->tileSubWindows(); });
    on("m4Tile", [this] { m_mdi->cascadeSubWindows(); });
    on("m4Arrange", &TQuibMain::doArrange);
    on("m4CloseWindow", [this] {
        if (MdiChild *child = activeChild())
            child->subWindow()->close();
    });
    on("m4MaximizeWindow", &TQuibMain::doWindowMaximize);
    on("m4MinimizeWindow", [this] {
        if (MdiChild *child = activeChild())
            child->subWindow()->showMinimized();
    });
    on("m4MinimizeAll", &TQuibMain::dominimizeAll);
    on("m4CloseAllWithSave", &TQuibMain::doCloseAllWithSave);
    on("m4CloseAllWithoutSave", &TQuibMain::m4CloseAllWithoutSaveClick);

    // The side list's popup: view and position.
    for (const char *name : {"mwlSmallIcons", "mwlIcons", "mwlList", "mwlDetails"})
        on(name, &TQuibMain::doFormatWindowList);
    for (const char *name : {"mwlLeft", "mwlBottom", "mwlTop"})
        on(name, &TQuibMain::doWindowListPosition);
    on("Frissts1", [this] { lvWindows->viewport()->update(); });
    lvWindows->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvWindows, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        pmWindowList->popup(lvWindows->viewport()->mapToGlobal(at));
    });
}

void TQuibMain::doChooseWindow()
{
    if (WindowList)
        WindowList->doChooseWindow();
}

void TQuibMain::doArrange()
{
    // Minimised windows in a row along the bottom edge.
    int x = 0;
    for (QMdiSubWindow *sub : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized())
            continue;
        const QSize size = sub->size();
        if (x + size.width() > m_mdi->viewport()->width() && x > 0)
            x = 0;
        sub->move(x, m_mdi->viewport()->height() - size.height());
        x += size.width();
    }
}

void TQuibMain::doWindowMaximize()
{
    MdiChild *child = activeChild();
    if (!child)
        return;
    QMdiSubWindow *sub = child->subWindow();
    if (sub->isMinimized() || sub->isMaximized())
        sub->showNormal();
    else
        sub->showMaximized();
}

void TQuibMain::dominimizeAll()
{
    if (m_mdi->subWindowList().isEmpty())
        return;
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        sub->showMinimized();
}

void TQuibMain::closeAllChildren()
{
    // A snapshot: each close changes the frame's list.
    const QList<MdiChild *> children = childWindows();
    for (const QPointer<MdiChild> child : children) {
        if (child && child->subWindow())
            child->subWindow()->close();
    }
}

void TQuibMain::doCloseAllWithSave()
{
    ClosingWithoutSave = false;
    closeAllChildren();
}

void TQuibMain::m4CloseAllWithoutSaveClick()
{
    ClosingWithoutSave = true;
    closeAllChildren();
    ClosingWithoutSave = false;
}

void TQuibMain::doFormatWindowList()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString name = action->objectName();
    const bool details = name == QLatin1String("mwlDetails");
    lvWindows->setHeaderHidden(!details);
    for (int c = 1; c < lvWindows->columnCount(); ++c)
        lvWindows->setColumnHidden(c, !details);
    lvWindows->setIconSize(name == QLatin1String("mwlIcons") ? QSize(32, 32) : QSize(16, 16));
    action->setChecked(true);
}

void TQuibMain::doWindowListPosition()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString name = action->objectName();
    const bool left = name == QLatin1String("mwlLeft");
    listaSplit->setOrientation(left ? Qt::Horizontal : Qt::Vertical);
    // The list goes first for "Bal" and "Fent", last for "Lent".
    listaSplit->insertWidget(name == QLatin1String("mwlBottom") ? 1 : 0, lvWindows);
    action->setChecked(true);
}
