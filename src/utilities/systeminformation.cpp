/*
 * Shows live system figures, the process list, and the modules and threads of a chosen process, in
 * a dock of the main window or as a window of its own. The constructor builds all pages with a
 * fixed number of rows; which of them are visible is decided later from what m_sampler reports.
 * Being shown triggers doRefresh, which fills the process list, takes one sample and starts
 * Timer1; each timeout then takes another sample, and hiding stops the timer. Double-clicking a
 * process fills the module and thread pages. All reading goes through the sampler or its proc
 * root, so the pages describe the same system.
 */
#include "systeminformation.h"

#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "frame/tooldock.h"
#include "frame/translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Serves as the window's object name and as the prefix of its translation keys, as in
// SystemInformation.m1.Caption.
const char *const FormName = "SystemInformation";

// Column of the process list that holds the process id in hexadecimal.
constexpr int ProcessIdColumn = 2;

QIcon processIcon()
{
    // Comes before fromTheme, which looks the name up in the theme set at that moment.
    installFullimageTheme();
    return QIcon::fromTheme(QStringLiteral("application-x-executable"));
}

// Images of the module list, by SysInfoText::moduleImageIndex.
QIcon moduleIcon(int index)
{
    installFullimageTheme();
    switch (index) {
    case 0:
        return QIcon::fromTheme(QStringLiteral("application-x-executable"));
    case 1:
        return QIcon::fromTheme(QStringLiteral("application-x-firmware"));
    case 2:
        // The second icon steps in when the theme has none for shared libraries.
        return QIcon::fromTheme(QStringLiteral("application-x-sharedlib"),
                                QIcon::fromTheme(QStringLiteral("application-x-addon")));
    default:
        return QIcon();
    }
}

QLabel *captionLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Drive captions hold mount paths and other labels hold process names; as plain text, a name
    // with angle brackets is shown as it is and not read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *valueLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Makes a flat table sorted by its first column. Sorting stays on afterwards, so code that fills
// the list has to switch it off for the time of the insertion.
QTreeWidget *reportList(const QString &name, const QStringList &columns, QWidget *parent)
{
    auto *tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setColumnCount(int(columns.size()));
    tree->setHeaderLabels(columns);
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSortingEnabled(true);
    tree->sortByColumn(0, Qt::AscendingOrder);
    return tree;
}

// The list and icon views of a report list: the same rows and selection.
QListView *iconViewOf(QTreeWidget *tree, const QString &name, QWidget *parent)
{
    auto *view = new QListView(parent);
    view->setObjectName(name);
    // Sharing the tree's model means the view needs no filling of its own: it shows column 0 of
    // the same rows, and clearing the tree empties both.
    view->setModel(tree->model());
    // setModel gave the view a selection model, and setSelectionModel does not delete the one it
    // replaces, so it is remembered here and deleted once the tree's has taken its place.
    QItemSelectionModel *own = view->selectionModel();
    view->setSelectionModel(tree->selectionModel());
    delete own;
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setUniformItemSizes(true);
    return view;
}

// The view buttons' pictures, drawn so that they do not depend on the icon theme.
QIcon viewStyleIcon(TSystemInformation::ViewStyle style)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor ink(70, 70, 70);
    const QColor box(60, 110, 190);
    switch (style) {
    case TSystemInformation::Report:
        // Four rows of a 3 pixel box and two thin lines. Starting the box one pixel higher centres
        // it on its line: for y = 2 it covers 1 to 3, and for y = 14 it covers 13 to 15, the last
        // pixel row.
        for (int y : {2, 6, 10, 14}) {
            p.fillRect(1, y - 1, 3, 3, box);
            p.fillRect(5, y, 5, 1, ink);
            p.fillRect(11, y, 4, 1, ink);
        }
        break;
    case TSystemInformation::List:
        // Two columns of three entries, each a small box with a short line as its name.
        for (int x : {0, 8}) {
            for (int y : {2, 7, 12}) {
                p.fillRect(x + 1, y - 1, 2, 2, box);
                p.fillRect(x + 4, y - 1, 3, 1, ink);
            }
        }
        break;
    case TSystemInformation::LargeIcons:
        for (int x : {1, 9}) {
            for (int y : {1, 9})
                p.fillRect(x, y, 6, 6, box);
        }
        break;
    case TSystemInformation::SmallIcons:
        // Nine boxes of 4 pixels, at 1 to 4, 6 to 9 and 11 to 14 each way, so one pixel stays free
        // between them.
        for (int x : {1, 6, 11}) {
            for (int y : {1, 6, 11})
                p.fillRect(x, y, 4, 4, box);
        }
        break;
    }
    return QIcon(pixmap);
}

// Report is the tree itself, so there the stack only has to switch pages. The other three styles
// share one list view that is set up anew each time, so each case has to undo what another may
// have left behind.
void applyViewStyle(QStackedWidget *stack, QTreeWidget *tree, QListView *icons,
                    TSystemInformation::ViewStyle style)
{
    const int small = tree->style()->pixelMetric(QStyle::PM_SmallIconSize);
    const int large = tree->style()->pixelMetric(QStyle::PM_LargeIconSize);
    switch (style) {
    case TSystemInformation::Report:
        stack->setCurrentWidget(tree);
        return;
    case TSystemInformation::List:
        icons->setViewMode(QListView::ListMode);
        // Entries run down a column and go on in the next one when the height is used up.
        icons->setFlow(QListView::TopToBottom);
        icons->setWrapping(true);
        icons->setIconSize(QSize(small, small));
        // An empty size switches the grid off; otherwise the wide cells of LargeIcons would remain
        // after changing back.
        icons->setGridSize(QSize());
        break;
    case TSystemInformation::LargeIcons:
        icons->setViewMode(QListView::IconMode);
        icons->setIconSize(QSize(large, large));
        // The cell is wider than the icon to leave room for the name below it: icons of 32 pixels
        // get cells of 96 by 64.
        icons->setGridSize(QSize(large * 3, large * 2));
        break;
    case TSystemInformation::SmallIcons:
        icons->setViewMode(QListView::ListMode);
        // Differs from List only in direction: entries fill a row before the next row begins.
        icons->setFlow(QListView::LeftToRight);
        icons->setWrapping(true);
        icons->setIconSize(QSize(small, small));
        icons->setGridSize(QSize());
        break;
    }
    // Adjust lays the entries out again when the window changes size. Static is set because Qt's
    // icon mode would otherwise let the user drag the icons about.
    icons->setResizeMode(QListView::Adjust);
    icons->setMovement(QListView::Static);
    stack->setCurrentWidget(icons);
}

} // namespace

// Takes the index of cbSpeed as the speed, so the entries of that box must keep the order of the
// enum. The result is in milliseconds; 0 means no timer and is also the answer to an unknown
// value, such as the -1 of an empty box.
int TSystemInformation::intervalFor(int speed)
{
    switch (speed) {
    case Fast:
        return 300;
    case Medium:
        return 1000;
    case Slow:
        return 3000;
    default:
        return 0;
    }
}

// Static, since the tray's sampler needs the same texts without a window. The built-in label is
// handed over as the second text for each key.
SystemInfoTexts TSystemInformation::translatedTexts()
{
    SystemInfoTexts texts;
    const QString form = QString::fromLatin1(FormName);
    for (int i = 0; i < texts.memoryLabels.size(); ++i) {
        // Keys count from 1 while the list counts from 0: index 0 is looked up as
        // SystemInformation.m1.Caption.
        texts.memoryLabels[i] = TranslateText(form + QStringLiteral(".m%1.Caption").arg(i + 1),
                                              texts.memoryLabels.at(i));
    }
    texts.processLabel = TranslateText(form + QStringLiteral(".fut.Caption"), texts.processLabel);
    texts.fixedDrive = Message(452);
    texts.remoteDrive = Message(453);
    texts.ramDrive = Message(454);
    texts.driveFree = Message(451);
    return texts;
}

TSystemInformation::TSystemInformation(QWidget *parent, const QString &procRoot,
                                       const QString &sysRoot)
    : QWidget(parent), m_sampler(procRoot, sysRoot)
{
    setObjectName(QString::fromLatin1(FormName));
    setWindowTitle(QStringLiteral("Rendszerinformációk"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The order of these calls matters: createProcessPage sizes SpeedButtons, and the module page
    // and the bottom panel then store their buttons in it.
    TabSheet1 = createGeneralPage();
    TabSheet2 = createProcessPage();
    TabSheet3 = createModulePage();
    TabSheet4 = createThreadPage();
    PageControl1->addTab(TabSheet1, QStringLiteral("Általános információk"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Process-ek"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Modulok"));
    PageControl1->addTab(TabSheet4, QStringLiteral("Szálak"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    column->addWidget(PageControl1, 1);
    column->addWidget(createBottomPanel());

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &TSystemInformation::Timer1Timer);

    // Only a QMainWindow can take a dock. With any other parent m_dock keeps its initial value,
    // and the widget becomes a tool window that isDocked and outerWindow treat as its own frame.
    if (auto *main = qobject_cast<QMainWindow *>(parent)) {
        m_dock = CreateToolDock(main, this);
        connect(m_dock, &QDockWidget::topLevelChanged, this,
                &TSystemInformation::dockLocationChanged);
    } else {
        setWindowFlags(Qt::Tool);
    }
    resize(520, 440);

    // Runs when all pages and the bottom panel exist, so that their widgets are there to be
    // translated. The sampler then gets its texts before InitDriveLabels asks it for captions.
    TranslateComponentTexts(this, true);
    m_sampler.setTexts(translatedTexts());
    InitDriveLabels();
}

TSystemInformation::~TSystemInformation() = default;

// Lays out the largest number of rows once, inside a scroll area. Timer1Timer later shows or hides
// the processor rows and InitDriveLabels the drive rows, so no labels are made or deleted while
// the window is in use.
QWidget *TSystemInformation::createGeneralPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    ScrollBox1 = new QScrollArea(page);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ScrollBox1Content"));
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(3);
    grid->setColumnStretch(0, 1);
    int row = 0;
    // The row counter is shared by both helpers, so the order of the calls is the order on the
    // screen.
    const auto addRow = [&](QLabel *caption, QLabel *value) {
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    };
    // Uses up a grid row without widgets, which gives 8 pixels between the groups.
    const auto addGap = [&] { grid->setRowMinimumHeight(row++, 8); };

    // Object names count from 1 and the lists from 0: proc1 is proc.at(0).
    for (int i = 1; i <= ProcessorRows; ++i) {
        proc.append(captionLabel(QStringLiteral("proc%1").arg(i),
                                 QStringLiteral("Processzor #%1:").arg(i), content));
        vproc.append(valueLabel(QStringLiteral("vproc%1").arg(i), content));
        addRow(proc.constLast(), vproc.constLast());
    }
    addGap();
    // A default set of texts supplies the captions the rows begin with, before the translation in
    // the constructor.
    const SystemInfoTexts builtIn;
    for (int i = 1; i <= MemoryRows; ++i) {
        m.append(
            captionLabel(QStringLiteral("m%1").arg(i), builtIn.memoryLabels.at(i - 1), content));
        vm.append(valueLabel(QStringLiteral("vm%1").arg(i), content));
        addRow(m.constLast(), vm.constLast());
    }
    addGap();
    fut = captionLabel(QStringLiteral("fut"), builtIn.processLabel, content);
    futproc = valueLabel(QStringLiteral("futproc"), content);
    addRow(fut, futproc);
    addGap();
    for (int i = 1; i <= DriveRows; ++i) {
        d.append(captionLabel(QStringLiteral("d%1").arg(i), QStringLiteral("Disk:"), content));
        // A long mount path gives way to the value beside it; the whole
        // caption shows as a tip.
        d.constLast()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        d.constLast()->setMinimumWidth(120);
        v.append(valueLabel(QStringLiteral("v%1").arg(i), content));
        // Hidden until InitDriveLabels finds a drive for the row.
        d.constLast()->hide();
        v.constLast()->hide();
        addRow(d.constLast(), v.constLast());
    }
    // The row after the last one takes all spare height, which keeps the others together at the
    // top.
    grid->setRowStretch(row, 1);
    ScrollBox1->setWidget(content);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScrollBox1);
    return page;
}

// The number goes into the object name only; the caller stores the button in SpeedButtons at one
// less, so SpeedButton9 is at index 8.
QToolButton *TSystemInformation::speedButton(int number, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("SpeedButton%1").arg(number));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(16, 16));
    return button;
}

QWidget *TSystemInformation::createProcessPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    // The third heading is the process id and must stay at ProcessIdColumn, because
    // processActivated reads the id back from that column's text.
    ListView2 = reportList(QStringLiteral("ListView2"),
                           {QStringLiteral("ExeFile"), QStringLiteral("Usage"),
                            QStringLiteral("32ProcessID"), QStringLiteral("32DefaultHeapID"),
                            QStringLiteral("32ModuleID"), QStringLiteral("Threads"),
                            QStringLiteral("32ParentProcessID"), QStringLiteral("PriClassBase"),
                            QStringLiteral("Flags")},
                           page);
    ListView2->setColumnWidth(0, 140);
    ListView2Views = new QStackedWidget(page);
    ListView2Views->setObjectName(QStringLiteral("ListView2Views"));
    ListView2Icons = iconViewOf(ListView2, QStringLiteral("ListView2Icons"), page);
    ListView2Views->addWidget(ListView2);
    ListView2Views->addWidget(ListView2Icons);

    // Makes room for all ten at once. This page fills 0 to 3 and 8, createModulePage 4 to 7, and
    // createBottomPanel 9.
    SpeedButtons.resize(10);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(1);
    // The loop number is used as the ViewStyle for both the picture and the click, so the button
    // order is the order of the enum. The handler copies i, which is gone by the time of a click.
    for (int i = 0; i < 4; ++i) {
        QToolButton *button = speedButton(i + 1, page);
        button->setIcon(viewStyleIcon(ViewStyle(i)));
        connect(button, &QToolButton::clicked, this,
                [this, i] { setProcessViewStyle(ViewStyle(i)); });
        SpeedButtons[i] = button;
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    QToolButton *refresh = speedButton(9, page);
    refresh->setIcon(fullimage(ImgRefresh));
    // Reads the processes again but leaves the figures of the general page and the timer alone.
    connect(refresh, &QToolButton::clicked, this, &TSystemInformation::FillProcessList);
    SpeedButtons[8] = refresh;
    buttons->addWidget(refresh);

    connect(ListView2, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { processActivated(item); });
    // The index belongs to the tree's own model, so the tree can turn it back into the item, and
    // both views end in the same handler.
    connect(ListView2Icons, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        processActivated(ListView2->itemFromIndex(index));
    });

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(buttons);
    layout->addWidget(ListView2Views, 1);
    return page;
}

// Starts empty and is filled when a process is double-clicked; lblModul then names that process
// beside the view buttons.
QWidget *TSystemInformation::createModulePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet3"));
    ListView1 = reportList(QStringLiteral("ListView1"),
                           {QStringLiteral("Module"), QStringLiteral("ExePath"),
                            QStringLiteral("32ModuleID"), QStringLiteral("32ProcessID"),
                            QStringLiteral("GlblcntUsage"), QStringLiteral("ProccntUsage"),
                            QStringLiteral("hModule"), QStringLiteral("BaseSize")},
                           page);
    ListView1->setColumnWidth(0, 140);
    ListView1->setColumnWidth(1, 200);
    ListView1Views = new QStackedWidget(page);
    ListView1Views->setObjectName(QStringLiteral("ListView1Views"));
    ListView1Icons = iconViewOf(ListView1, QStringLiteral("ListView1Icons"), page);
    ListView1Views->addWidget(ListView1);
    ListView1Views->addWidget(ListView1Icons);

    lblModul = captionLabel(QStringLiteral("lblModul"), QString(), page);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(1);
    for (int i = 0; i < 4; ++i) {
        // Numbers 5 to 8 follow the four of the process page and land at indexes 4 to 7.
        QToolButton *button = speedButton(i + 5, page);
        button->setIcon(viewStyleIcon(ViewStyle(i)));
        connect(button, &QToolButton::clicked, this,
                [this, i] { setModuleViewStyle(ViewStyle(i)); });
        SpeedButtons[4 + i] = button;
        buttons->addWidget(button);
    }
    buttons->addSpacing(8);
    buttons->addWidget(lblModul, 1);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(buttons);
    layout->addWidget(ListView1Views, 1);
    return page;
}

// Has no icon views, so the tree goes straight into the layout without a stack.
QWidget *TSystemInformation::createThreadPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet4"));
    ListView3 = reportList(QStringLiteral("ListView3"),
                           {QStringLiteral("32ThreadID"), QStringLiteral("Usage"),
                            QStringLiteral("32OwnerProcessID"), QStringLiteral("BasePri"),
                            QStringLiteral("DeltaPri"), QStringLiteral("Flags")},
                           page);
    lblThread = captionLabel(QStringLiteral("lblThread"), QString(), page);
    lblThread->setMinimumHeight(22);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(lblThread);
    layout->addWidget(ListView3, 1);
    return page;
}

QWidget *TSystemInformation::createBottomPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    Label1 = captionLabel(QStringLiteral("Label1"), QStringLiteral("Frissítés:"), panel);
    cbSpeed = new QComboBox(panel);
    cbSpeed->setObjectName(QStringLiteral("cbSpeed"));
    cbSpeed->addItems({QStringLiteral("Gyors"), QStringLiteral("Közepes"), QStringLiteral("Lassú"),
                       QStringLiteral("Manuális")});
    // Set before the signal is connected below: the change would otherwise run doRefresh during
    // construction, when Timer1 has not been made yet.
    cbSpeed->setCurrentIndex(Medium);
    QToolButton *now = speedButton(10, panel);
    now->setIcon(fullimage(ImgRefresh));
    SpeedButtons[9] = now;
    cbStay = new QCheckBox(QStringLiteral("Mindig felül"), panel);
    cbStay->setObjectName(QStringLiteral("cbStay"));

    connect(cbSpeed, &QComboBox::currentIndexChanged, this, &TSystemInformation::doRefresh);
    connect(now, &QToolButton::clicked, this, &TSystemInformation::SpeedButton10Click);
    connect(cbStay, &QCheckBox::toggled, this, &TSystemInformation::cbStayClick);

    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 0, 2, 0);
    row->addWidget(Label1);
    row->addWidget(cbSpeed);
    row->addWidget(now);
    row->addStretch(1);
    row->addWidget(cbStay);
    return panel;
}

// The widget whose flags, position and visibility count as the window's: the dock if there is one,
// else this widget. The cast is needed because a const method hands out a widget the caller may
// change.
QWidget *TSystemInformation::outerWindow() const
{
    return m_dock ? static_cast<QWidget *>(m_dock) : const_cast<TSystemInformation *>(this);
}

// A floating dock doesn't count as docked, and neither does a window without a dock.
bool TSystemInformation::isDocked() const
{
    return m_dock && !m_dock->isFloating();
}

// A panel docked in the main window is brought forward by that window, since raising it alone
// could not do so. Otherwise the outer window is placed if this is its first time, shown, raised
// and activated.
void TSystemInformation::showWindow()
{
    if (isDocked() && QuibMain && m_dock->parentWidget() == QuibMain) {
        QuibMain->DockPanelDockDrop(this, windowTitle());
        return;
    }
    placeFirstTime();
    QWidget *w = outerWindow();
    w->show();
    w->raise();
    w->activateWindow();
}

void TSystemInformation::placeFirstTime()
{
    // Centring happens once, so a window the user has moved stays where it was put. A docked panel
    // returns before m_placed is set and can still be centred when it is first shown floating.
    if (m_placed || isDocked())
        return;
    m_placed = true;
    CentreOnScreen(outerWindow(), QSize(520, 440));
}

void TSystemInformation::dockLocationChanged(bool floating)
{
    if (floating) {
        // Leaving the dock gives the floating window fresh flags.
        cbStayClick();
        return;
    }
    // Back in a dock area, the panel is handed to the main window just as showWindow does it.
    if (QuibMain && m_dock->parentWidget() == QuibMain)
        QuibMain->DockPanelDockDrop(this, windowTitle());
}

void TSystemInformation::cbStayClick()
{
    QWidget *w = outerWindow();
    // While docked there is no window to carry the flag. The tick in cbStay keeps the choice, and
    // dockLocationChanged applies it when the panel floats.
    if (!w->isWindow())
        return;
    const bool onTop = cbStay->isChecked();
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Qt hides a window whose flags are changed, so its visibility is noted first and it is shown
    // again afterwards. The test above avoids that flicker when the flag already fits.
    const bool visible = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        w->show();
}

// Starts the refreshing again that hideEvent stopped, with fresh contents from the first moment.
void TSystemInformation::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    doRefresh();
}

void TSystemInformation::hideEvent(QHideEvent *event)
{
    // Nothing is refreshed while nobody can see it.
    Timer1->stop();
    QWidget::hideEvent(event);
}

// The full refresh, run on showing and on a change of speed. The process list is read here and not
// on each timeout, so a selection in it survives the ticks.
void TSystemInformation::doRefresh()
{
    FillProcessList();
    const int interval = intervalFor(cbSpeed->currentIndex());
    // The values show at once, not only after the first interval.
    Timer1Timer();
    // Starting a running timer restarts it with the new interval: Medium gives 1000. Manual gives
    // 0 and stops it, and so does a change of speed while the window is hidden.
    if (interval > 0 && isVisible()) {
        Timer1->start(interval);
    } else {
        Timer1->stop();
    }
}

void TSystemInformation::SpeedButton10Click()
{
    // Resetting the counter makes the coming tick read the drives as well, which not every tick
    // does.
    setTickCounter(0);
    Timer1Timer();
}

void TSystemInformation::Timer1Timer()
{
    const SystemInfoSampler::Tick tick = m_sampler.tick();
    // Only as many processor rows as there are processors, four at most.
    for (int i = 0; i < ProcessorRows; ++i) {
        // With two processors, rows 0 and 1 are filled and shown while 2 and 3 are emptied and
        // hidden.
        const bool used = i < tick.processorTexts.size();
        vproc.at(i)->setText(used ? tick.processorTexts.at(i) : QString());
        proc.at(i)->setVisible(used);
        vproc.at(i)->setVisible(used);
    }
    // value() gives an empty text where the sampler delivers fewer lines than there are rows.
    for (int i = 0; i < MemoryRows; ++i)
        vm.at(i)->setText(tick.memoryTexts.value(i));
    futproc->setText(QString::number(tick.processCount));
    // On the other ticks the drive labels keep their last values. Both limits in the loop count:
    // there may be fewer drives than rows, and drives beyond DriveRows have no label.
    if (tick.drivesRefreshed) {
        const QList<SystemInfoSampler::DriveRow> &rows = m_sampler.driveRows();
        for (int i = 0; i < rows.size() && i < DriveRows; ++i)
            v.at(i)->setText(rows.at(i).value);
    }
}

// Binds drives to rows: row i shows the sampler's drive i, and Timer1Timer relies on the same
// order for the values. The values are cleared here and appear with the next tick that refreshes
// the drives.
void TSystemInformation::InitDriveLabels()
{
    m_sampler.initDriveLabels();
    const QList<SystemInfoSampler::DriveRow> &rows = m_sampler.driveRows();
    for (int i = 0; i < DriveRows; ++i) {
        const bool used = i < rows.size();
        d.at(i)->setText(used ? rows.at(i).caption : QStringLiteral("Disk:"));
        d.at(i)->setToolTip(used ? rows.at(i).caption : QString());
        d.at(i)->setVisible(used);
        v.at(i)->setVisible(used);
        v.at(i)->clear();
    }
}

// Builds all items outside the tree and then swaps the contents in one go. clear() deletes the old
// items, so the selection is lost in the tree and the icon view alike.
void TSystemInformation::FillProcessList()
{
    const QList<ProcInfo::ProcessEntry> processes = ProcInfo::listProcesses(m_sampler.procRoot());
    QList<QTreeWidgetItem *> items;
    items.reserve(processes.size());
    const QIcon icon = processIcon();
    for (const ProcInfo::ProcessEntry &process : processes) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, process.exeFile);
        item->setIcon(0, icon);
        const QStringList columns = SysInfoText::processColumns(process);
        // Column 0 holds the file name, so the texts move one place right: columns.at(1) lands in
        // column 2, the ProcessIdColumn.
        for (int c = 0; c < columns.size(); ++c)
            item->setText(c + 1, columns.at(c));
        items.append(item);
    }
    // With sorting on, rows would be put in order during the insertion. Turning it on again sorts
    // once, by the column and direction the user last chose in the header.
    ListView2->setSortingEnabled(false);
    ListView2->clear();
    ListView2->addTopLevelItems(items);
    ListView2->setSortingEnabled(true);
}

// Replaces the modules shown before, whichever process they came from; if none can be listed, the
// page is left empty.
void TSystemInformation::FillModuleList(qint64 processId)
{
    QList<QTreeWidgetItem *> items;
    for (const ProcInfo::ModuleEntry &module :
         ProcInfo::listModules(processId, m_sampler.procRoot())) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, module.name);
        // An index without a picture of its own gives an empty icon, and the row shows its text
        // alone.
        item->setIcon(0, moduleIcon(SysInfoText::moduleImageIndex(module)));
        const QStringList columns = SysInfoText::moduleColumns(module);
        for (int c = 0; c < columns.size(); ++c)
            item->setText(c + 1, columns.at(c));
        items.append(item);
    }
    ListView1->setSortingEnabled(false);
    ListView1->clear();
    ListView1->addTopLevelItems(items);
    ListView1->setSortingEnabled(true);
}

// Works as FillModuleList does, but the rows carry no icons.
void TSystemInformation::FillThreadList(qint64 processId)
{
    QList<QTreeWidgetItem *> items;
    for (const ProcInfo::ThreadEntry &thread :
         ProcInfo::listThreads(processId, m_sampler.procRoot())) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, SysInfoText::threadCaption(thread));
        const QStringList columns = SysInfoText::threadColumns(thread);
        for (int c = 0; c < columns.size(); ++c)
            item->setText(c + 1, columns.at(c));
        items.append(item);
    }
    ListView3->setSortingEnabled(false);
    ListView3->clear();
    ListView3->addTopLevelItems(items);
    ListView3->setSortingEnabled(true);
}

void TSystemInformation::processActivated(QTreeWidgetItem *item)
{
    // itemFromIndex can return null for an index without an item.
    if (!item)
        return;
    bool ok = false;
    // The id is read back from the displayed hexadecimal text: 1a4 gives 420. If the text is no
    // number, both pages and their captions keep the process shown before.
    const qint64 processId = item->text(ProcessIdColumn).toLongLong(&ok, 16);
    if (!ok)
        return;
    // Lists and captions are replaced together, so that both pages name the process whose contents
    // they show. The current tab stays in front.
    FillModuleList(processId);
    FillThreadList(processId);
    lblModul->setText(item->text(0));
    lblThread->setText(item->text(0));
}

// Only the presentation changes. Rows and selection stay, because the tree and the icon view share
// the model and the selection model.
void TSystemInformation::setProcessViewStyle(ViewStyle style)
{
    applyViewStyle(ListView2Views, ListView2, ListView2Icons, style);
}

void TSystemInformation::setModuleViewStyle(ViewStyle style)
{
    applyViewStyle(ListView1Views, ListView1, ListView1Icons, style);
}
