/*
 * Shows the watched services with their states and lets the user add, drop, start and stop them.
 * The tree only mirrors m_watch: edits go to the watch list, and its itemsChanged signal brings
 * rows and buttons up to date. Two actions are asynchronous and each has its own state: m_picking
 * lasts from the Add click until the picker closes, and m_running holds the names of starts and
 * stops not yet answered. Timed polling needs a panel given to attachToPanel; it follows that
 * panel and rests while m_picking is set.
 */
#include "services.h"

#include "dlgservices.h"

#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "shared/messagedialog.h"
#include "shared/paneloc.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds the state image index last put on a row, so itemsChanged can leave unchanged icons alone.
constexpr int ImageRole = Qt::UserRole;
// Hidden column whose text identifies the row's service; itemsChanged compares it with the watch
// list to see whether the rows still fit.
constexpr int ServiceNameColumn = 1;

QToolButton *panelButton(const QString &name, int image, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(fullimage(image));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

// The shape tells the state or the one being reached: square, triangle or two bars. An index
// outside 0 to 6 gets the grey disc with a question mark, which is how index 7 gets its picture.
QPixmap drawStateImage(int index)
{
    constexpr int size = 16;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor green(40, 160, 40), red(200, 40, 40), amber(230, 160, 20), blue(50, 90, 200),
        grey(140, 140, 140);
    // The triangle points right and fills the height of r: QRectF(3, 2, 11, 12) gives the corners
    // (3, 2), (14, 8) and (3, 14).
    const auto triangle = [&p](const QRectF &r, const QColor &c) {
        QPainterPath path;
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right(), r.center().y());
        path.lineTo(r.left(), r.bottom());
        path.closeSubpath();
        p.fillPath(path, c);
    };
    // Two bars, each a third of the width, with a gap of the same size: a width of 10 from x = 3
    // paints about 3 to 6.3 and 9.7 to 13.
    const auto bars = [&p](const QRectF &r, const QColor &c) {
        const double w = r.width() / 3;
        p.fillRect(QRectF(r.left(), r.top(), w, r.height()), c);
        p.fillRect(QRectF(r.right() - w, r.top(), w, r.height()), c);
    };
    // Pending states: the target state's sign inside an amber ring.
    const auto ring = [&p, &amber] {
        // The pen is centred on the outline, so a width of 2 on this circle covers 0.5 to 15.5 and
        // stays inside the 16 pixels, leaving the middle free for the sign.
        p.setPen(QPen(amber, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    };
    const QRectF inner(5, 5, 6, 6);
    switch (index) {
    case 0: // stopped
        p.fillRect(QRectF(3, 3, 10, 10), red);
        break;
    case 1: // start pending
        ring();
        triangle(QRectF(5.5, 4.5, 6, 7), green);
        break;
    case 2: // stop pending
        ring();
        p.fillRect(inner, red);
        break;
    case 3: // running
        triangle(QRectF(3, 2, 11, 12), green);
        break;
    case 4: // continue pending
        ring();
        triangle(QRectF(5.5, 4.5, 6, 7), blue);
        break;
    case 5: // pause pending
        ring();
        bars(inner, blue);
        break;
    case 6: // paused
        bars(QRectF(3, 3, 10, 10), blue);
        break;
    default: { // no state reported
        p.setPen(Qt::NoPen);
        p.setBrush(grey);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        QFont font = p.font();
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
    return pixmap;
}

} // namespace

// The pictures are drawn once, on the first call, because a QPixmap needs a running GUI
// application and so can't be made during static initialization. An index out of range is clamped:
// -1 gives picture 0 and 9 gives picture 7.
QIcon TServices::stateImage(int index)
{
    static const QList<QIcon> images = [] {
        QList<QIcon> list;
        for (int i = 0; i < 8; ++i)
            list.append(QIcon(drawStateImage(i)));
        return list;
    }();
    return images.value(std::clamp(index, 0, 7));
}

// m_watch is built from m_manager.data(), so m_manager must stay declared before m_watch in the
// class. A manager made here is a child of this widget and goes with it; one passed in keeps its
// owner, and the QPointer turns null if it is destroyed first.
TServices::TServices(ServiceManager *manager, QWidget *parent)
    : QWidget(parent), m_manager(manager ? manager : new ServiceManager(this)),
      m_watch(m_manager.data())
{
    setObjectName(QStringLiteral("Services"));

    pnlServC = new QWidget(this);
    pnlServC->setObjectName(QStringLiteral("pnlServC"));
    btnServiceAdd = panelButton(QStringLiteral("btnServiceAdd"), ImgAdd, pnlServC);
    btnServiceDelete = panelButton(QStringLiteral("btnServiceDelete"), ImgRemove, pnlServC);
    btnServiceStop = panelButton(QStringLiteral("btnServiceStop"), ImgStop, pnlServC);
    btnServiceStart = panelButton(QStringLiteral("btnServiceStart"), ImgRun, pnlServC);
    auto *buttons = new QHBoxLayout(pnlServC);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addWidget(btnServiceAdd);
    buttons->addWidget(btnServiceDelete);
    buttons->addWidget(btnServiceStop);
    buttons->addWidget(btnServiceStart);
    buttons->addStretch(1);

    lvServ = new QTreeWidget(this);
    lvServ->setObjectName(QStringLiteral("lvServ"));
    lvServ->setColumnCount(2);
    // The panel belongs to the main window: its texts are the main window's.
    lvServ->setHeaderLabels({TranslateText(QStringLiteral("QuibMain.lvServ.Column0.Caption"),
                                           QStringLiteral("Szolgáltatás")),
                             QString()});
    // The column keeps the width the user gave it ("ServList"), whatever
    // the panel's width. Set before hiding the name column: a section hidden
    // while it stretches still counts for the scroll bar.
    lvServ->header()->setStretchLastSection(false);
    lvServ->setColumnHidden(ServiceNameColumn, true);
    lvServ->setColumnWidth(0, 150);
    lvServ->setRootIsDecorated(false);
    lvServ->setUniformRowHeights(true);
    lvServ->setAllColumnsShowFocus(true);
    lvServ->setSelectionMode(QAbstractItemView::SingleSelection);
    lvServ->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvServ->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvServ->setIconSize(QSize(16, 16));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(pnlServC);
    column->addWidget(lvServ, 1);

    m_picker = new TdlgServices(this);

    connect(btnServiceAdd, &QToolButton::clicked, this, &TServices::btnServiceAddClick);
    connect(btnServiceDelete, &QToolButton::clicked, this, &TServices::btnServiceDeleteClick);
    connect(btnServiceStart, &QToolButton::clicked, this, &TServices::btnServiceStartClick);
    connect(btnServiceStop, &QToolButton::clicked, this, &TServices::btnServiceStopClick);
    connect(lvServ, &QTreeWidget::itemSelectionChanged, this, &TServices::lvServSelectItem);
    connect(&m_watch, &ServiceWatchList::itemsChanged, this, &TServices::itemsChanged);
    connect(m_manager.data(), &ServiceManager::operationFinished, this,
            &TServices::operationFinished);
    connect(m_manager.data(), &ServiceManager::enumerated, this, &TServices::enumeratedForPicker);
    connect(m_picker, &QDialog::finished, this, &TServices::pickerFinished);

    // Nothing is selected yet, so this turns Stop, Start and Delete off from the start.
    lvServSelectItem();
}

TServices::~TServices() = default;

void TServices::attachToPanel(TPanelOC *panel)
{
    // Signals of an earlier panel are cut first; otherwise its opening and closing would keep
    // calling pnlServResize for a panel that no longer holds this widget.
    if (m_panel)
        disconnect(m_panel, nullptr, this, nullptr);
    m_panel = panel;
    // With m_panel null, pnlServResize takes the panel as closed and ends any polling.
    if (!panel) {
        pnlServResize();
        return;
    }
    setParent(panel);
    QLayout *layout = panel->layout();
    if (!layout) {
        layout = new QVBoxLayout(panel);
        layout->setSpacing(0);
    }
    layout->addWidget(this);
    // Hidden with the panel's other contents while it is closed.
    if (panel->opened()) {
        setProperty(TPanelOC::TagProperty, panel->hideComponentsbyTag());
        show();
    } else {
        setProperty(TPanelOC::TagProperty, TPanelOC::HiddenByPanelTag);
        hide();
    }
    connect(panel, &TPanelOC::afterOpen, this, &TServices::pnlServResize);
    connect(panel, &TPanelOC::afterClose, this, &TServices::pnlServResize);
    // The main window keeps the list's column width with its placement.
    if (QPointer<TQuibMain> main = qobject_cast<TQuibMain *>(panel->window())) {
        // The stored width is applied before sectionResized is connected, so that setting it is
        // not written back as a user's change. The handler outlives this call and holds the main
        // window through a QPointer, which makes a late resize harmless after the window is gone.
        lvServ->setColumnWidth(0, main->ServListWidth);
        connect(lvServ->header(), &QHeaderView::sectionResized, this,
                [main](int section, int, int size) {
                    if (main && section == 0)
                        main->ServListWidth = size;
                });
    }
    pnlServResize();
}

void TServices::pnlServResize()
{
    // The picker counts as a closed panel: opening the panel while m_picking is set does not start
    // the timer, and pickerFinished makes up for it. When the wanted state already holds, nothing
    // is restarted, so repeated panel signals do no extra polls.
    const bool open = m_panel && m_panel->opened() && !m_picking;
    if (open == m_watch.isPolling())
        return;
    // An opened panel shows the states at once, not two seconds later.
    if (open)
        m_watch.startPolling();
    else
        m_watch.setPanelOpen(false);
}

void TServices::LoadServiceList()
{
    m_watch.load();
}

bool TServices::SaveServiceList()
{
    return m_watch.save();
}

// Gives -1 when no row is selected; callers test for that before using the row.
int TServices::selectedRow() const
{
    const QList<QTreeWidgetItem *> selected = lvServ->selectedItems();
    return selected.isEmpty() ? -1 : lvServ->indexOfTopLevelItem(selected.constFirst());
}

void TServices::itemsChanged()
{
    const QList<WatchedService> &items = m_watch.items();
    // Rows are rebuilt only if the count or a service name at some position differs. An ordinary
    // poll changes states alone, so it keeps the items, the selection and the scroll position.
    bool same = lvServ->topLevelItemCount() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = lvServ->topLevelItem(i)->text(ServiceNameColumn) == items.at(i).serviceName;
    if (!same) {
        // The row number is kept, not the item, because clear() deletes the items. Selection
        // therefore goes by position: with rows 0, 1, 2, dropping row 1 selects the former row 2,
        // while dropping row 2 leaves nothing selected.
        const int selected = selectedRow();
        lvServ->clear();
        for (const WatchedService &service : items) {
            auto *item = new QTreeWidgetItem(lvServ);
            item->setText(0, service.caption);
            item->setText(ServiceNameColumn, service.serviceName);
            item->setToolTip(0, service.serviceName);
        }
        if (selected >= 0 && selected < lvServ->topLevelItemCount())
            lvServ->topLevelItem(selected)->setSelected(true);
    }
    for (int i = 0; i < items.size(); ++i) {
        QTreeWidgetItem *item = lvServ->topLevelItem(i);
        // A new item has no data, and toInt() turns that into 0, the index of a stopped service.
        // Without the isNull() test a new stopped service would never get its icon.
        if (item->data(0, ImageRole).toInt() != items.at(i).image ||
            item->data(0, ImageRole).isNull()) {
            item->setData(0, ImageRole, items.at(i).image);
            item->setIcon(0, stateImage(items.at(i).image));
        }
    }
    // A state that changed under the selection changes what may be done.
    lvServSelectItem();
}

void TServices::lvServSelectItem()
{
    const int row = selectedRow();
    // The -1 only fills the gap for an empty selection; the row tests below keep it from reaching
    // serviceCanStop and serviceCanStart.
    const int image = row >= 0 ? m_watch.items().value(row).image : -1;
    btnServiceStop->setEnabled(row >= 0 && serviceCanStop(image));
    btnServiceStart->setEnabled(row >= 0 && serviceCanStart(image));
    btnServiceDelete->setEnabled(row >= 0);
}

void TServices::ServTimerTimer()
{
    m_watch.poll();
}

void TServices::btnServiceDeleteClick()
{
    // The tree is not touched here; its row goes when the watch list reports itemsChanged.
    m_watch.removeAt(selectedRow());
}

// Begins picking and returns at once; the dialog opens in enumeratedForPicker when the services
// arrive. m_picking blocks a second request until pickerFinished clears it.
void TServices::btnServiceAddClick()
{
    if (m_picking || !m_manager)
        return;
    m_picking = true;
    m_watch.stopPolling();
    btnServiceAdd->setEnabled(false);
    m_manager->enumerateServices();
}

void TServices::enumeratedForPicker(const QList<ServiceStatus> &services)
{
    // The manager may be shared, so an enumeration nobody asked for here is ignored. One that
    // comes while the picker is showing is ignored too, because refilling it would lose the checks
    // the user has made.
    if (!m_picking || m_picker->isVisible())
        return;
    EnumWindowsServices(services);
    m_picker->open();
}

void TServices::EnumWindowsServices(const QList<ServiceStatus> &services)
{
    m_picker->setEntries(servicePickerEntries(services, m_watch.items()));
}

void TServices::pickerFinished(int result)
{
    if (!m_picking)
        return;
    // Cleared before the list is applied, so that a pnlServResize from here on judges the panel by
    // its real state again. A cancelled picker leaves the watch list as it was.
    m_picking = false;
    btnServiceAdd->setEnabled(true);
    const bool accepted = result == QDialog::Accepted;
    if (accepted)
        m_watch.setItems(watchListFromPicker(m_picker->entries()));
    // Polling resumes with one poll at once; the timer only while the panel is open.
    if (m_panel && m_panel->opened())
        m_watch.startPolling();
    else
        m_watch.poll();
    Q_EMIT pickerClosed(accepted);
}

void TServices::btnServiceStartClick()
{
    runOperation(ServiceOperation::Start);
}

void TServices::btnServiceStopClick()
{
    runOperation(ServiceOperation::Stop);
}

void TServices::runOperation(ServiceOperation operation)
{
    const int row = selectedRow();
    if (row < 0 || !m_manager)
        return;
    const QString name = m_watch.items().value(row).serviceName;
    if (name.isEmpty() || m_running.contains(name))
        return;
    // The whole button bar is disabled until the answer comes. The buttons' own enabled flags live
    // on beneath it, so lvServSelectItem can go on updating them meanwhile.
    pnlServC->setEnabled(false);
    // The name is recorded before the request goes out: operationFinished drops names it doesn't
    // find here, so an answer given within the call would be lost and the bar would stay disabled.
    m_running.insert(name);
    if (operation == ServiceOperation::Start)
        m_manager->startService(name);
    else
        m_manager->stopService(name);
}

void TServices::operationFinished(const QString &name, ServiceOperation, ServiceOutcome outcome,
                                  const QString &reason)
{
    // Also filters out operations of a shared manager that were not started from this panel.
    if (!m_running.remove(name))
        return;
    const MessageTable &table = MessageTable::instance();
    const QString text =
        serviceFailureText(outcome, reason, [&table](int number) { return table.text(number); });
    // An empty text means there is nothing to report, and no dialog appears.
    if (!text.isEmpty())
        ShowMessageDialog(table.format(0, {QString(QStringLiteral("\n\r\n\r") + text)}),
                          MsgDlgType::Error, mbOK);
    // The bar comes back only with the last open answer: if two names were waiting, the first
    // answer leaves it disabled.
    if (m_running.isEmpty())
        pnlServC->setEnabled(true);
    lvServSelectItem();
    Q_EMIT operationHandled(name, outcome);
}
