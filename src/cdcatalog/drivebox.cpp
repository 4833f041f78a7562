/*
 * Shows the drives in a combo box, checks the chosen one and looks for unknown discs on a timer.
 * Rows of the combo box and of m_volumes correspond by number, so FillDriveList() rebuilds both
 * together, at the start and when a change of drives is noticed. A choice by the user or a timer
 * tick leads to drivesChange(), which runs check(): a fixed disk fills the text panel and the
 * gauge, while a disc is looked up by its serial and may bring up a question. restartListener()
 * decides from the setting, the suspension count, m_inChange and m_droppedDown whether the timer
 * runs.
 */
#include "drivebox.h"

#include "catalogfile.h"
#include "cdcatalogcommands.h"
#include "discdrives.h"
#include "discgauge.h"
#include "discregistry.h"
#include "durazedsettings.h"
#include "durazedui.h"
#include "durazedunknowndisc.h"
#include "mdidurazed.h"

#include "frame/documentdispatcher.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "shared/drawnlist.h"
#include "shared/messagedialog.h"
#include "shared/statuspanels.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace {


constexpr int kListenerMs = 5000;
constexpr int kDriveItemHeight = 16;
// The open list is wider than the box: it also tells where each drive is.
constexpr int kPopupWidth = 340;
const QColor kNavy(0, 0, 128);
const QColor kSilver(192, 192, 192);

// Set by the constructor and cleared by the destructor, so install() can build a new box after the
// old one is gone.
DriveBox *theBox = nullptr;

// Notes the user's answer about a disc; one the registry could not keep is
// told, with the reason.
void storeDiscAnswer(const QString &serial, const QString &description)
{
    const QString problem = DiscRegistry::store(serial, description);
    if (!problem.isEmpty())
        ShowMessageDialog(Message(0, {problem}), MsgDlgType::Error, mbOK);
}

// The drive box: it tells when its list opens and closes.
class DriveCombo : public DrawnComboBox
{
public:
    using DrawnComboBox::DrawnComboBox;
    std::function<void()> droppedDown;
    std::function<void()> closedUp;

    void showPopup() override
    {
        // Told before the list appears, so the timer is already stopped while it is open.
        if (droppedDown)
            droppedDown();
        view()->setMinimumWidth(std::max(width(), kPopupWidth));
        DrawnComboBox::showPopup();
    }
    void hidePopup() override
    {
        DrawnComboBox::hidePopup();
        if (closedUp)
            closedUp();
    }
};

QString wholeMegabytes(qint64 bytes)
{
    // Rounds down: 1500000 bytes give 1464 and then 1.
    return QString::number(bytes / 1024 / 1024);
}

// Makes sure the panel has a box layout, reusing one that is there. The constructor adds to
// panel->layout() without a check, so both panels must pass through here first.
QWidget *panelHost(QWidget *panel)
{
    auto *layout = qobject_cast<QBoxLayout *>(panel->layout());
    if (!layout) {
        layout = new QHBoxLayout(panel);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->setSpacing(0);
    }
    return panel;
}

} // namespace

// Returns the existing box whatever main is passed. Otherwise it needs panels 0 and 2 of status2
// and gives null when one is missing. The new box is a child of panel 0, which therefore owns it.
DriveBox *DriveBox::install(TQuibMain *main)
{
    if (theBox)
        return theBox;
    if (!main || !main->status2)
        return nullptr;
    QWidget *panel = main->status2->panelWidget(0);
    QWidget *gaugePanel = main->status2->panelWidget(2);
    if (!panel || !gaugePanel)
        return nullptr;
    return new DriveBox(main, panelHost(panel), panelHost(gaugePanel));
}

DriveBox *DriveBox::instance()
{
    return theBox;
}

DriveBox::DriveBox(TQuibMain *main, QWidget *panel, QWidget *gaugePanel)
    : QWidget(panel), m_main(main)
{
    theBox = this;
    setObjectName(QStringLiteral("DriveBox"));
    panel->layout()->addWidget(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    auto *combo = new DriveCombo(this);
    drives = combo;
    drives->setObjectName(QStringLiteral("drives"));
    drives->setFocusPolicy(Qt::NoFocus);
    // Ignored lets the panel set the size; the widget's own size hint has no say.
    drives->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    drives->setPainter(kDriveItemHeight,
                       [this](QPainter *painter, const QRect &rect, int item, bool selected) {
                           drivesDrawItem(painter, rect, item, selected);
                       });
    combo->droppedDown = [this] { drivesDropDown(); };
    combo->closedUp = [this] { drivesCloseUp(); };
    // A choice, also of the drive already chosen, runs the check.
    connect(drives, &QComboBox::activated, this, [this] { drivesChange(); });
    row->addWidget(drives);

    gau = new DiscGauge(gaugePanel);
    gau->setObjectName(QStringLiteral("gau"));
    gau->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    gaugePanel->layout()->addWidget(gau);
    gau->hide();

    CDListenerTimer = new QTimer(this);
    CDListenerTimer->setObjectName(QStringLiteral("CDListenerTimer"));
    CDListenerTimer->setInterval(kListenerMs);
    connect(CDListenerTimer, &QTimer::timeout, this, &DriveBox::listenerTick);

    // The hooks use CDListenerTimer, so they are set only once it exists. The timer itself stays
    // stopped here.
    DiscDrives::setListenerHooks({[this] { SuspendCDListener(); }, [this] { ResumeCDListener(); }});
    FillDriveList();
}

DriveBox::~DriveBox()
{
    // The hooks capture this and must not outlive the box.
    DiscDrives::setListenerHooks({});
    if (m_mountFd >= 0)
        ::close(m_mountFd);
    if (theBox == this)
        theBox = nullptr;
}

// --- the list ---------------------------------------------------------------

void DriveBox::FillDriveList()
{
    // Remembered by letter, since the row may shift when drives come or go. On the first fill
    // m_volumes is empty and value() returns a default volume.
    const QChar chosen = m_volumes.value(drives->currentIndex()).letter;
    m_volumes = DiscDrives::volumes(false);
    int cdIndex = -1;
    const QStringList items = DiscDrives::driveItems(m_volumes, &cdIndex);
    // Clearing and refilling changes the current row several times; listeners to the combo box
    // must not see those passing states.
    const QSignalBlocker quiet(drives);
    drives->clear();
    int keep = -1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        drives->addItem(items.at(i));
        drives->setItemData(int(i), DiscDrives::whereOnMachine(m_volumes.at(i)), Qt::ToolTipRole);
        if (!chosen.isNull() && m_volumes.at(i).letter == chosen)
            keep = int(i);
    }
    // The first CD-ROM drive is chosen; without one the box shows the
    // first drive rather than nothing.
    if (keep < 0)
        keep = cdIndex >= 0 ? cdIndex : (items.isEmpty() ? -1 : 0);
    drives->setCurrentIndex(keep);
    drives->setToolTip(drives->currentData(Qt::ToolTipRole).toString());
    watchMounts();
}

// Compares row by row, so the same drives in another order count as different. Labels and serials
// are not compared: a disc swapped at the same mount folder is noticed by the tick, which reads
// the serial anew.
bool DriveBox::drivesDiffer(const QList<Volumes::Volume> &drives) const
{
    if (drives.size() != m_volumes.size())
        return true;
    for (qsizetype i = 0; i < drives.size(); ++i) {
        const Volumes::Volume &a = drives.at(i);
        const Volumes::Volume &b = m_volumes.at(i);
        if (a.letter != b.letter || a.type != b.type || a.mountRoot != b.mountRoot)
            return true;
    }
    return false;
}

void DriveBox::watchMounts()
{
    // The kernel marks the mount table as changed when something is mounted
    // or unmounted: poll tells it as an exceptional condition.
    const QString file = DiscDrives::roots().proc + QStringLiteral("/self/mountinfo");
    // FillDriveList() also runs from the notifier's own handler and ends up here; returning for an
    // unchanged path keeps the notifier from being deleted during its own signal.
    if (file == m_watchedFile)
        return;
    // The notifier goes before its descriptor is closed, so that it never watches a closed or
    // reused number.
    delete m_mountWatch;
    m_mountWatch = nullptr;
    if (m_mountFd >= 0)
        ::close(m_mountFd);
    m_watchedFile = file;
    m_mountFd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (m_mountFd < 0)
        return;
    m_mountWatch = new QSocketNotifier(m_mountFd, QSocketNotifier::Exception, this);
    connect(m_mountWatch, &QSocketNotifier::activated, this, [this] {
        const QList<Volumes::Volume> now = DiscDrives::volumes(false);
        if (drivesDiffer(now))
            FillDriveList();
    });
}

void DriveBox::drivesDrawItem(QPainter *painter, const QRect &rect, int row, bool selected) const
{
    const QString item = drives->itemText(row);
    painter->fillRect(rect, selected ? kSilver : QColor(Qt::white));
    QFont font = painter->font();
    const QFontMetrics plain(font);
    // Centres the text vertically: with height 16, ascent 12 and descent 4 the baseline lies (16 +
    // 12 - 4) / 2 = 12 below the top.
    const int baseline = rect.top() + (rect.height() + plain.ascent() - plain.descent()) / 2;

    // In the open list, where the drive is on this machine, at the right in
    // grey: the letters are the program's own.
    int right = rect.right() - 2;
    // Width alone tells the open list from the closed box: the location is drawn from 320 pixels
    // on.
    if (rect.width() >= kPopupWidth - 20) {
        const QString where = DiscDrives::whereOnMachine(m_volumes.value(row));
        // At most half the row: in a row of 340, a location 100 wide gets 102 and one 300 wide
        // gets 170, cut at its left so the end of the path stays readable.
        const int room = std::min(plain.horizontalAdvance(where) + 2, rect.width() / 2);
        right = rect.right() - 4 - room;
        painter->setPen(QColor(128, 128, 128));
        painter->drawText(right, baseline, plain.elidedText(where, Qt::ElideLeft, room));
        right -= 6;
    }

    font.setBold(true);
    painter->setFont(font);
    painter->setPen(Qt::black);
    // For "C:Merevlemez" this draws "C:" in bold; the rest follows in navy from a fixed column, so
    // the type texts line up.
    painter->drawText(rect.left() + 2, baseline, item.left(2));
    font.setBold(false);
    painter->setFont(font);
    painter->setPen(kNavy);
    const int left = rect.left() + 20;
    painter->drawText(left, baseline,
                      plain.elidedText(item.mid(2), Qt::ElideRight, std::max(0, right - left)));
}

// --- the listener ------------------------------------------------------------

void DriveBox::drivesDropDown()
{
    m_droppedDown = true;
    CDListenerTimer->stop();
}

void DriveBox::drivesCloseUp()
{
    // Closed without a choice, the listener goes on as well.
    m_droppedDown = false;
    restartListener();
}

void DriveBox::SuspendCDListener()
{
    CDListenerTimer->stop();
}

void DriveBox::ResumeCDListener()
{
    // Not a plain start: while another suspension is still open, restartListener() leaves the
    // timer stopped.
    restartListener();
}

bool DriveBox::listenerRunning() const
{
    return CDListenerTimer->isActive();
}

void DriveBox::restartListener()
{
    // All four conditions must hold. Starting a timer that already runs begins its interval again,
    // so a full five seconds pass after the latest check.
    if (DURazedSettings::CDListener() && DiscDrives::listenerSuspensions() == 0 && !m_inChange &&
        !m_droppedDown)
        CDListenerTimer->start();
    else
        CDListenerTimer->stop();
}

void DriveBox::listenerTick()
{
    if (m_inChange)
        return;
    if (!DURazedSettings::CDListener()) {
        CDListenerTimer->stop();
        return;
    }
    // A question of its own would come between the user and the dialog he
    // is answering: the next tick asks.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    // Compared here as well as in the mount watch, because watchMounts() may have failed to open
    // its file and then there is no notifier.
    const QList<Volumes::Volume> now = DiscDrives::volumes(false);
    if (drivesDiffer(now))
        FillDriveList();
    // A disc nobody was asked about yet, in any optical drive, comes first;
    // the chosen drive keeps its turn when it holds one.
    const int chosen = drives->currentIndex();
    // With three drives and row 2 chosen the order is 2, 0, 1, so an unknown disc in row 2 wins
    // over one in row 0.
    QList<int> order;
    if (chosen >= 0)
        order << chosen;
    for (int i = 0; i < m_volumes.size(); ++i) {
        if (i != chosen)
            order << i;
    }
    for (int i : std::as_const(order)) {
        if (m_volumes.at(i).type != Volumes::DriveType::CdRom)
            continue;
        const QString serial = DiscDrives::ReadVolumeSerial(m_volumes.at(i).letter);
        if (!serial.isEmpty() && DiscRegistry::description(serial).isEmpty()) {
            if (i != chosen) {
                // Setting the row from code does not emit activated, so drivesChange() is called
                // explicitly after the loop.
                drives->setCurrentIndex(i);
                drives->setToolTip(drives->currentData(Qt::ToolTipRole).toString());
            }
            break;
        }
    }
    // Runs even when no unknown disc was found, which refreshes the panel for the chosen drive.
    drivesChange();
}

// --- the check ------------------------------------------------------------------

void DriveBox::setPanelText(const QString &text)
{
    if (m_main && m_main->status2)
        m_main->status2->setPanelText(1, text);
}

void DriveBox::drivesChange()
{
    if (m_inChange)
        return;
    const int row = drives->currentIndex();
    if (row < 0 || row >= m_volumes.size())
        return;
    drives->setToolTip(drives->currentData(Qt::ToolTipRole).toString());
    // A check can open dialogs that let events run, and the box may be destroyed meanwhile; after
    // it, no member may be touched until self is tested.
    const QPointer<DriveBox> self(this);
    // Blocks a second check and any restart of the timer while this one runs. The list may still
    // be refilled meanwhile, so check() gets a local volume rather than a reference into
    // m_volumes.
    m_inChange = true;
    CDListenerTimer->stop();
    // A drive that went meanwhile is no error: nothing is told.
    if (const std::optional<Volumes::Volume> volume = DiscDrives::volume(m_volumes.at(row).letter))
        check(*volume);
    else
        gau->hide();
    if (!self)
        return;
    m_inChange = false;
    restartListener();
}

void DriveBox::check(const Volumes::Volume &volume)
{
    // Hidden first for every type; only fixedDisk() shows it again.
    gau->hide();
    switch (volume.type) {
    case Volumes::DriveType::CdRom:
        DiscDrives::setCDDriveLetter(volume.letter);
        checkDisc(volume);
        break;
    case Volumes::DriveType::Fixed:
        fixedDisk(volume);
        break;
    default:
        break;
    }
}

void DriveBox::fixedDisk(const Volumes::Volume &volume)
{
    const qint64 total = DiscDrives::totalBytes(volume);
    // Capped at the total, so the percentage below cannot fall under zero.
    const qint64 free = std::min(total, DiscDrives::freeBytes(volume));
    setPanelText(
        Message(331, {volume.label, volume.serial, wholeMegabytes(total), wholeMegabytes(free)}));
    // The used share: total 200 and free 50 give 100 - 25 = 75. An unknown size of 0 gives 0
    // instead of a division by zero.
    gau->setValue(total > 0 ? int(100 - free * 100 / total) : 0);
    gau->show();
}

void DriveBox::checkDisc(const Volumes::Volume &volume)
{
    const QString serial = volume.serial;
    // Without a serial there is nothing to look up or store, so no question is asked.
    if (serial.isEmpty()) {
        setPanelText(Message(330));
        return;
    }
    const QString total = wholeMegabytes(DiscDrives::totalBytes(volume));
    const QString description = DiscRegistry::description(serial);
    if (!description.isEmpty() && description != DiscRegistry::NotScanned) {
        setPanelText(Message(329, {description, total}));
        return;
    }
    // Only a disc without any entry is asked about. One noted as NotScanned takes the mrCancel
    // path, which just shows its size.
    const int answer = description.isEmpty() ? TDURazedUnknownDisc::ask(serial) : mrCancel;
    const QPointer<DriveBox> self(this);
    switch (answer) {
    case mrOk:
        // The archive dialog registers the disc when its catalogue is saved.
        NewCatalogueWindow()->doArchiveDisc(volume.letter);
        break;
    case mrIgnore: {
        if (!m_main || !m_main->Documents || !m_main->Documents->openDialogIn)
            break;
        // The user points to an existing catalogue for this disc. Cancelling stores nothing, so
        // the disc stays unknown and a later check asks again.
        const QStringList files = m_main->Documents->openDialogIn(
            DocumentDispatcher::CatalogueFilter, DURazedSettings::Path(), false);
        if (!self || files.isEmpty())
            break;
        QFile file(files.first());
        if (!file.open(QIODevice::ReadOnly))
            break;
        const QStringList lines = CatalogueFile::splitLines(file.readAll());
        // The second line of the catalogue file is taken as the description; a file with fewer
        // lines leaves the disc unknown. The panel shows the new description at the next check.
        if (lines.size() > 1)
            storeDiscAnswer(serial, lines.at(1));
        break;
    }
    default:
        // A disc already noted as not archived is not written again.
        if (description.isEmpty())
            storeDiscAnswer(serial, DiscRegistry::NotScanned);
        // storeDiscAnswer() may have shown an error dialog, during which the box could have gone.
        if (self)
            setPanelText(Message(328, {total}));
        break;
    }
}
