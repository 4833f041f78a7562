/*
 * Runs the archiving dialog: instance() gives the shared dialog, and run() resets it for one
 * catalogue window and blocks in exec() until it closes. A scan started by doStartArchiving() runs
 * inside that exec() and hands its findings to the window through showProgress(). Meanwhile `Busy`
 * holds off saving, closing and a second scan, and the window's `StopRequested` tells the scan to
 * end early. Events can run during a scan or a message box, so dialog and window are held in
 * QPointers and tested again afterwards. Saving is enabled only by a scan that was not stopped.
 */
#include "durazedarchivedisc.h"

#include "breather.h"
#include "discregistry.h"
#include "discscan.h"
#include "durazedsettings.h"
#include "durazedui.h"
#include "mdidurazed.h"

#include "frame/documentdispatcher.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "shared/drawnlist.h"
#include "shared/messagedialog.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

using DURazedUi::namedLabel;

QString text(const char *key, const char *builtIn)
{
    return DURazedUi::text("DURazedArchiveDisc", key, builtIn);
}

const QSize kDesignSize(560, 340);
constexpr int kItemHeight = 18;
// Applies to each of the two lists in reportProblems(), so a message names 30 entries at the most.
constexpr int kMaxProblemsShown = 15;

// The first dialog constructed registers itself here, and its destructor clears the pointer again;
// a further dialog would leave it alone.
TDURazedArchiveDisc *theDialog = nullptr;

// Every box starts ticked. For `showgrids` this means that closing asks about the scanned lists
// unless the user unticks it.
QCheckBox *namedCheck(QWidget *parent, const char *name, const char *caption)
{
    auto *box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(true);
    return box;
}

QPushButton *namedButton(QWidget *parent, const char *name, const char *caption)
{
    auto *button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default by default, so Enter in `dname` or `ddate` would
    // press one of them, such as the start button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TDURazedArchiveDisc::TDURazedArchiveDisc(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    if (!theDialog)
        theDialog = this;
    setObjectName(QStringLiteral("DURazedArchiveDisc"));
    setWindowTitle(QStringLiteral("Lemez archiválása"));
    setModal(true);

    auto *Label1 = namedLabel(this, "Label1", QStringLiteral("Lemez kiválasztása"));
    ml = new QListWidget(this);
    ml->setObjectName(QStringLiteral("ml"));
    ml->setUniformItemSizes(true);
    // The view does not take ownership of a delegate, so `ml` is given as its parent and deletes
    // it. The lambda uses this dialog, which outlives its child list.
    ml->setItemDelegate(new DrawnItemDelegate(
        kItemHeight,
        [this](QPainter *painter, const QRect &rect, int row, bool selected) {
            paintDrive(painter, rect, row, selected);
        },
        ml));
    // The selected drive is the white one.
    QPalette listPalette = ml->palette();
    // paintDrive() fills unselected rows with this Base colour and the selected row with white, so
    // the two must differ for the choice to show.
    listPalette.setColor(QPalette::Base, listPalette.color(QPalette::Button));
    ml->setPalette(listPalette);
    Label1->setBuddy(ml);

    auto *Label2 = namedLabel(this, "Label2", QStringLiteral("Rövid leírás a lemezről"));
    dname = new QLineEdit(this);
    dname->setObjectName(QStringLiteral("dname"));
    Label2->setBuddy(dname);
    auto *Label3 = namedLabel(this, "Label3", QStringLiteral("Az archiválás dátuma"));
    ddate = new QLineEdit(this);
    ddate->setObjectName(QStringLiteral("ddate"));
    Label3->setBuddy(ddate);

    showdet = namedCheck(this, "showdet", "Részletek");
    showsize = namedCheck(this, "showsize", "Teljes méret:");
    showgrids = namedCheck(this, "showgrids", "Lista feltöltése az archivált állományokkal");
    showprog = namedCheck(this, "showprog", "Folyamatjelző");
    // clicked() comes from the user's clicks and not from setChecked(), so code that changes a box
    // must call the handler itself.
    connect(showdet, &QCheckBox::clicked, this, &TDURazedArchiveDisc::showdetClick);
    connect(showsize, &QCheckBox::clicked, this, &TDURazedArchiveDisc::showsizeClick);
    connect(showgrids, &QCheckBox::clicked, this, &TDURazedArchiveDisc::showgridsClick);

    auto *Label4 = namedLabel(this, "Label4", QStringLiteral("Állomány feldolgozva:"));
    scanf = namedLabel(this, "scanf", QStringLiteral("0"));
    auto *Label5 = namedLabel(this, "Label5", QStringLiteral("Alkönyvtár feldolgozva:"));
    scand = namedLabel(this, "scand", QStringLiteral("0"));
    fsize = namedLabel(this, "fsize", QStringLiteral("0"));
    pwait = namedLabel(this, "pwait", QStringLiteral("Please wait, initialising ..."));
    pwait->setVisible(false);
    QFont bold = scanf->font();
    bold.setBold(true);
    for (QLabel *label : {scanf, scand, fsize})
        label->setFont(bold);
    scd = new QProgressBar(this);
    scd->setObjectName(QStringLiteral("scd"));
    scd->setRange(0, 100);
    scd->setValue(0);

    Button1 = namedButton(this, "Button1", "&Indítás");
    savebtn = namedButton(this, "savebtn", "&Mentés");
    flatbutton2 = namedButton(this, "flatbutton2", "&Magszakítás");
    closebtn = namedButton(this, "closebtn", "&Bezárás");
    connect(Button1, &QPushButton::clicked, this, &TDURazedArchiveDisc::doStartArchiving);
    connect(savebtn, &QPushButton::clicked, this, &TDURazedArchiveDisc::doSaveArchiveDisc);
    connect(flatbutton2, &QPushButton::clicked, this, &TDURazedArchiveDisc::doStopArchiving);
    connect(closebtn, &QPushButton::clicked, this, &TDURazedArchiveDisc::doCloseIt);

    auto *right = new QVBoxLayout;
    right->setSpacing(3);
    right->addWidget(Label2);
    right->addWidget(dname);
    right->addSpacing(4);
    right->addWidget(Label3);
    right->addWidget(ddate);
    right->addSpacing(8);
    right->addWidget(showdet);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(showsize);
    sizeRow->addWidget(fsize, 1);
    right->addLayout(sizeRow);
    right->addWidget(showgrids);
    right->addWidget(showprog);
    right->addStretch(1);

    auto *left = new QVBoxLayout;
    left->setSpacing(3);
    left->addWidget(Label1);
    left->addWidget(ml, 1);

    auto *top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addSpacing(8);
    top->addLayout(right, 1);

    auto *counts = new QGridLayout;
    counts->addWidget(Label4, 0, 0);
    counts->addWidget(scanf, 0, 1);
    counts->addWidget(Label5, 0, 2);
    counts->addWidget(scand, 0, 3);
    counts->setColumnStretch(1, 1);
    counts->setColumnStretch(3, 1);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {Button1, savebtn, flatbutton2, closebtn})
        buttons->addWidget(button);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(counts);
    layout->addWidget(pwait);
    layout->addWidget(scd);
    layout->addLayout(buttons);
    setFixedSize(kDesignSize);

    TranslateComponentTexts(this, true);
}

TDURazedArchiveDisc::~TDURazedArchiveDisc()
{
    if (theDialog == this)
        theDialog = nullptr;
}

TDURazedArchiveDisc *TDURazedArchiveDisc::instance()
{
    // The new dialog is not lost: its constructor sets `theDialog`, and QuibMain as parent owns
    // it.
    if (!theDialog)
        new TDURazedArchiveDisc(QuibMain); // registers itself
    return theDialog;
}

// Draws one row from `m_drives`, not from the list item, so the two must stay in the same order.
// The place on the machine is measured first, because the drive's own text gets the room left of
// it.
void TDURazedArchiveDisc::paintDrive(QPainter *painter, const QRect &rect, int row,
                                     bool selected) const
{
    const DiscDrives::ArchiveDrive drive = m_drives.value(row);
    const QString &item = drive.text;
    painter->fillRect(rect, selected ? QColor(Qt::white) : ml->palette().color(QPalette::Base));
    QFont font = painter->font();
    const QFontMetrics plain(font);
    // Centres the text by its ascent and descent. In a row of 18 with ascent 11 and descent 3 the
    // baseline is at top + 13, which leaves 2 pixels above and 2 below.
    const int baseline = rect.top() + (rect.height() + plain.ascent() - plain.descent()) / 2;

    // Where the drive is on this machine, at the right in grey: the letters
    // are the program's own.
    const QString where = DiscDrives::whereOnMachine(drive.volume);
    // The place takes no more than half the row and is elided at its left, so that its end stays
    // readable.
    const int whereRoom = std::min(plain.horizontalAdvance(where) + 2, rect.width() / 2);
    const int whereLeft = rect.right() - 4 - whereRoom;
    painter->setPen(QColor(128, 128, 128));
    painter->drawText(whereLeft, baseline, plain.elidedText(where, Qt::ElideLeft, whereRoom));

    font.setBold(true);
    painter->setFont(font);
    painter->setPen(QColor(128, 0, 0));
    // The first two characters are drawn bold, the third is skipped, and the rest follows in plain
    // lower case from a fixed offset.
    painter->drawText(rect.left() + 10, baseline, item.left(2));
    if (item.size() > 3) {
        font.setBold(false);
        painter->setFont(font);
        painter->setPen(Qt::black);
        const QString rest = item.mid(3).toLower();
        // With the row's left at 0 and `whereLeft` at 173 the room is 173 - 8 - 30 = 135 pixels. A
        // narrow row gives 0 instead of a negative width.
        const int room = std::max(0, whereLeft - 8 - (rect.left() + 30));
        painter->drawText(rect.left() + 30, baseline, plain.elidedText(rest, Qt::ElideRight, room));
    }
    if (selected) {
        painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

// Rebuilds `m_drives` and `ml` together, since a row number is the index into both. The given
// letter beats the index proposed by DiscDrives; a null letter, or one not in the list, leaves
// that proposal standing.
void TDURazedArchiveDisc::FillArchiveDriveList(QChar drive)
{
    int cdIndex = -1;
    m_drives = DiscDrives::FillArchiveDriveList(DURazedSettings::ScanFloppy(), &cdIndex);
    for (qsizetype i = 0; i < m_drives.size() && !drive.isNull(); ++i) {
        if (m_drives.at(i).letter == drive.toUpper())
            cdIndex = int(i);
    }
    ml->clear();
    for (const DiscDrives::ArchiveDrive &drive : std::as_const(m_drives)) {
        auto *item = new QListWidgetItem(drive.text, ml);
        item->setToolTip(Qt::convertFromPlainText(DiscDrives::whereOnMachine(drive.volume),
                                                  Qt::WhiteSpaceNoWrap));
    }
    ml->setCurrentRow(cdIndex);
    // With no proposal nothing may look chosen; selectedDrive() then gives nullptr and a start is
    // answered with a message.
    if (cdIndex < 0)
        ml->clearSelection();
}

// A current row is not enough, as a list can have a current item that is not selected. The pointer
// goes into `m_drives` and is valid only until the list is filled again.
const DiscDrives::ArchiveDrive *TDURazedArchiveDisc::selectedDrive() const
{
    const int row = ml->currentRow();
    if (row < 0 || row >= m_drives.size() || !ml->item(row)->isSelected())
        return nullptr;
    return &m_drives.at(row);
}

// `m_window` is set first because showgridsClick() passes the state of its box on to it.
// `StopRequested` must be cleared here, or a stop from an earlier run would end the next scan at
// once.
void TDURazedArchiveDisc::run(TmdiDURazed *window, QChar drive)
{
    m_window = window;
    FillArchiveDriveList(drive);
    dname->setText(QStringLiteral("CD"));
    scanf->setText(QStringLiteral("0"));
    scand->setText(QStringLiteral("0"));
    fsize->setText(QStringLiteral("0"));
    ddate->setText(ShortDateText(QDate::currentDate()));
    savebtn->setEnabled(false);
    showsize->setEnabled(true);
    closebtn->setEnabled(true);
    Button1->setEnabled(true);
    scd->setValue(0);
    window->StopRequested = false;
    Busy = false;
    showgridsClick();
    // A scan runs in a slot called from this event loop, so even after a stop has hidden the
    // dialog, exec() returns only when doStartArchiving() has returned. `m_window` is therefore
    // let go after the scan.
    exec();
    m_window.clear();
}

// --- the scan ----------------------------------------------------------------

void TDURazedArchiveDisc::showProgress(const DiscScanner &scanner, qint64 *sizeSeen)
{
    // The counts are kept even while `showdet` is off, so that showdetClick() can show them as
    // soon as it is ticked.
    FilesScanned = int(scanner.files.size());
    DirsScanned = int(scanner.folders.size());
    // Without a count beforehand `DirsTotal` is 0 and the bar is left alone, which also avoids
    // dividing by zero. 30 folders of 120 give 25; the cap holds the bar at 100 if the scan meets
    // more folders than were counted.
    if (showprog->isChecked() && DirsTotal > 0)
        scd->setValue(int(std::min<qint64>(100, qint64(DirsScanned) * 100 / DirsTotal)));
    if (showdet->isChecked()) {
        scanf->setText(QString::number(FilesScanned));
        scand->setText(QString::number(DirsScanned));
    }
    // The total grows only while it is asked for.
    if (showsize->isChecked()) {
        // Only the growth since the last call is added: with 500 bytes seen and the scanner now at
        // 800, 300 are added. `sizeSeen` moves on even when the box is off, so those bytes are not
        // added later.
        TotalBytes += scanner.totalBytes - *sizeSeen;
        fsize->setText(sizeText(TotalBytes, false));
    }
    *sizeSeen = scanner.totalBytes;
    if (m_window)
        m_window->takeScanned(scanner);
}

// Checks the input first, then takes the dialog through counting, scanning and clean-up. Each
// refused check returns before `Busy` is set or the window's lists are touched, so the user can
// correct the entry and start again.
void TDURazedArchiveDisc::doStartArchiving()
{
    if (Busy || !m_window)
        return;
    if (dname->text().isEmpty()) {
        ShowMessageDialog(Message(38), MsgDlgType::Error, mbOK);
        return;
    }
    if (ddate->text().isEmpty()) {
        ShowMessageDialog(Message(39), MsgDlgType::Error, mbOK);
        return;
    }
    const DiscDrives::ArchiveDrive *drive = selectedDrive();
    if (!drive) {
        ShowMessageDialog(Message(40), MsgDlgType::Error, mbOK);
        return;
    }
    if (!drive->volume.isMounted()) {
        ShowMessageDialog(
            Message(0,
                    {text("NotMounted", "A meghajtóban nincs csatolt lemez: %1").arg(drive->text)}),
            MsgDlgType::Error, mbOK);
        return;
    }
    // Copied out now because `drive` points into `m_drives`, and the scan below should not depend
    // on that list.
    const QString root = drive->volume.mountRoot;
    const QChar letter = drive->letter;
    const QPointer<TDURazedArchiveDisc> self(this);
    const QPointer<TmdiDURazed> window = m_window;

    Busy = true;
    closebtn->setEnabled(false);
    Button1->setEnabled(false);
    savebtn->setEnabled(false);
    FilesScanned = 0;
    DirsScanned = 0;
    TotalBytes = 0;
    DirsTotal = 0;
    window->beginScan(dname->text(), ddate->text());

    DiscScanner scanner(root, letter);
    Breather breather;
    qint64 sizeSeen = 0;
    // A catalogue window that has been destroyed counts as a request to stop.
    scanner.stopRequested = [&window] { return !window || window->StopRequested; };
    pwait->show();
    breather.now();
    if (!self)
        return;
    // The count gives showProgress() its divisor. While counting, the callback only lets the
    // program breathe, as there is nothing to show yet.
    if (showprog->isChecked()) {
        scanner.afterEntry = [&breather] { breather.breathe(); };
        DirsTotal = scanner.countDirectories();
    }
    if (!self)
        return;
    pwait->hide();
    scd->setValue(1);

    if (window && !window->StopRequested) {
        // Called after entries of the scan, but the display is refreshed only when breathe()
        // returns true. The test of `self` comes after it because the dialog may be gone by then.
        scanner.afterEntry = [this, &breather, &scanner, &sizeSeen, &self] {
            if (!breather.breathe() || !self)
                return;
            showProgress(scanner, &sizeSeen);
        };
        scanner.scan();
    }
    if (!self)
        return;
    const bool stopped = scanner.stopped || !window || window->StopRequested;
    // The last entries may have come after the last refresh, so a complete scan is shown and
    // handed over once more.
    if (!stopped)
        showProgress(scanner, &sizeSeen);
    if (showsize->isChecked())
        fsize->setText(sizeText(TotalBytes, true));
    savebtn->setEnabled(!stopped);
    closebtn->setEnabled(true);
    Button1->setEnabled(true);
    scd->setValue(0);
    Busy = false;
    // Comes last, after the buttons and `Busy` are restored, so nothing is left to do on the
    // dialog once the message box closes.
    if (!stopped)
        reportProblems(scanner);
}

// The headings give the full counts while the names are cut: 40 unreadable folders are reported as
// 40 with the first 15 listed. Nothing is shown when both lists are empty.
void TDURazedArchiveDisc::reportProblems(const DiscScanner &scanner)
{
    QStringList lines;
    if (!scanner.unreadableFolders.isEmpty())
        lines << text("Unreadable", "Nem olvasható alkönyvtárak (%1), kimaradtak a listából:")
                     .arg(scanner.unreadableFolders.size())
              << scanner.unreadableFolders.mid(0, kMaxProblemsShown);
    if (!scanner.skippedNames.isEmpty())
        lines << text("Skipped", "Katalógusban nem tárolható nevek (%1), kimaradtak a listából:")
                     .arg(scanner.skippedNames.size())
              << scanner.skippedNames.mid(0, kMaxProblemsShown);
    if (!lines.isEmpty())
        ShowMessageDialog(lines.join(QLatin1Char('\n')), MsgDlgType::Warning, mbOK);
}

QString TDURazedArchiveDisc::sizeText(qint64 bytes, bool withBytes)
{
    // Both divisions round down: 5000000 bytes give 4882, then "4 Mb", and anything under 1048576
    // bytes reads "0 Mb".
    const QString megabytes = QString::number(bytes / 1024 / 1024) + QStringLiteral(" Mb");
    if (!withBytes)
        return megabytes;
    return megabytes + QStringLiteral(" (") + QString::number(bytes) + QStringLiteral(" bytes)");
}

// --- the buttons and check boxes ------------------------------------------------

void TDURazedArchiveDisc::showdetClick()
{
    if (showdet->isChecked()) {
        scanf->setText(QString::number(FilesScanned));
        scand->setText(QString::number(DirsScanned));
    } else {
        scanf->clear();
        scand->clear();
    }
}

// Does nothing outside a scan. During one, showProgress() stops adding when the box is off, so the
// box is also locked; run() unlocks it.
void TDURazedArchiveDisc::showsizeClick()
{
    // A total left out while the scan runs would be wrong: it stays off
    // until the next disc.
    if (Busy && !showsize->isChecked()) {
        fsize->clear();
        showsize->setEnabled(false);
    }
}

void TDURazedArchiveDisc::showgridsClick()
{
    if (m_window)
        m_window->showScannedLists(showgrids->isChecked());
}

// Writes the catalogue file first and records the serial only when that succeeded. A failed write
// leaves the dialog open with its scan, so the user can try another name.
void TDURazedArchiveDisc::doSaveArchiveDisc()
{
    if (Busy || !m_window || !QuibMain || !QuibMain->Documents || !QuibMain->Documents->saveDialog)
        return;
    const QString folder = DURazedSettings::Path();
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    // The description names the file; a "/" in it would name a folder.
    QString proposed = dname->text() + QStringLiteral(".cdq");
    // Done before the folder is put in front, whose own slashes must stay: "a/b" becomes
    // "a_b.cdq".
    proposed.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (!folder.isEmpty())
        proposed = QDir(folder).filePath(proposed);
    const QPointer<TDURazedArchiveDisc> self(this);
    QString fileName =
        QuibMain->Documents->saveDialog(proposed, DocumentDispatcher::CatalogueFilter, false);
    if (!self || !m_window || fileName.isEmpty())
        return;
    // The suffix is added before the test for an existing file, so the question is about the name
    // really written. "photos" becomes "photos.cdq", while "disc.v2" already has a suffix and
    // stays.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".cdq");
    if (QFileInfo::exists(fileName) &&
        ShowMessageDialog(Message(41), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    if (!self || !m_window)
        return;
    QString error;
    if (!m_window->WriteCatalogue(fileName, dname->text(), ddate->text(), &error)) {
        ShowMessageDialog(Message(0, {error}), MsgDlgType::Error, mbOK);
        return;
    }
    // The serial is the drive's own, not read back from the caption.
    const DiscDrives::ArchiveDrive *drive = selectedDrive();
    if (drive && !drive->serial.isEmpty()) {
        const QString problem = DiscRegistry::store(drive->serial, dname->text(),
                                                    QFileInfo(fileName).absoluteFilePath());
        // A registry problem is only reported: the catalogue file is already written and the
        // dialog still closes.
        if (!problem.isEmpty())
            ShowMessageDialog(Message(0, {problem}), MsgDlgType::Error, mbOK);
    }
    if (self)
        doCloseIt();
}

// With `showgrids` ticked the user decides: Yes clears the scanned lists, any other answer keeps
// them. Unticked, they are cleared without a question. The dialog closes in each case.
void TDURazedArchiveDisc::doCloseIt()
{
    if (Busy)
        return;
    if (showgrids->isChecked()) {
        const QPointer<TDURazedArchiveDisc> self(this);
        const int answer = ShowMessageDialog(Message(42), MsgDlgType::Confirmation, mbYes | mbNo);
        if (!self)
            return;
        if (answer != mrYes) {
            accept();
            return;
        }
    }
    if (m_window)
        m_window->clearScan();
    accept();
}

void TDURazedArchiveDisc::doStopArchiving()
{
    if (m_window)
        m_window->StopRequested = true;
    // Calls the base class on purpose: this class's reject() would come back here while `Busy` is
    // set, without end. The dialog hides at once, and the scan ends when it next looks at
    // `StopRequested`.
    QDialog::reject();
}

// Without a scan the result is Accepted even for Escape, because doCloseIt() ends in accept().
void TDURazedArchiveDisc::reject()
{
    if (Busy)
        doStopArchiving();
    else
        doCloseIt();
}
