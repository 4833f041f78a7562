/*
 * Shows the contents of an archive in a sortable list and creates, extends, extracts and copies
 * archives. Each operation takes the window with beginOperation, hands m_worker a job and a
 * completion, and ends with endOperation, which frees the window and then shows the collected
 * messages. The job works on copied inputs and leaves its outcome in a shared result; the
 * completion applies that to the window's fields and list. Dialogs run their own event loop, in
 * which the window can be destroyed, so methods hold a QPointer to it and test that before going
 * on. IsTemporary decides whether the archive file goes with the window.
 */
#include "mdizip.h"

#include "archivelist.h"
#include "archivestatus.h"
#include "archiveworker.h"
#include "extensionicons.h"
#include "zipoptions.h"

#include "frame/documentdispatcher.h"
#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "platform/olkarchive.h"
#include "shared/filedrag.h"
#include "shared/messagedialog.h"
#include "shared/pathdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int NumberRole = Qt::UserRole;        // the entry's number in the archive
constexpr int EncryptedRole = Qt::UserRole + 1; // the entry needs a password
constexpr int kArchiveFilter = 10;              // the save dialog's archive entry
constexpr int kAllFilesFilter = 12;             // the open dialog's "Minden állomány"
// Both places that take a password cut it to this length, so an overlong one typed again when
// extracting still matches the one used for packing.
constexpr int kMaxPassword = 255;
constexpr int kMaxProblemsShown = 20;

const QString kCaption = QStringLiteral("RodUruvi");

bool optionChecked(QCheckBox *TOptions::*box)
{
    return Options && (Options->*box)->isChecked();
}

// Gives a key for comparing two paths. An existing file gets its canonical path, so a link and its
// target compare equal; for a missing one Qt returns an empty canonical path, which would make all
// missing files equal, so the cleaned absolute path is used.
QString sameFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
}

// A row of the list; it orders itself by the column the list is sorted by.
class ZipListItem : public QTreeWidgetItem
{
public:
    explicit ZipListItem(const QStringList &texts) : QTreeWidgetItem(texts, UserType) {}

    // Lets sortByColumn order the rows through compareColumn instead of Qt's own comparison of the
    // texts. An item that is not in a list compares by column 0.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return ArchiveList::compareColumn(column, text(column), other.text(column)) < 0;
    }
};

} // namespace

// Filled by the listing job and read by its completion; the entries are used only when status is
// good.
struct TmdiZIP::ListResult
{
    std::vector<OlkEntry> entries;
    OlkStatus status;
};

struct TmdiZIP::AddResult
{
    QList<OlkStatus> skipped; // inputs that could not be read
    QStringList missing;      // names that do not exist
    OlkStatus status;         // what ended the operation
};

struct TmdiZIP::ExtractResult
{
    QList<OlkStatus> refused; // entries that would have left the target folder or
                              // held more than they declare
    OlkStatus status;
};

TmdiZIP::TmdiZIP(QWidget *parent) : MdiChild(parent), ArchiveMethod(OlkArchive::Maximum)
{
    setObjectName(QStringLiteral("mdiZIP"));
    setWindowTitle(kCaption);
    setWindowIcon(fullimage(ImgRODUruvi));
    resize(696, 480);
    TempPath = QDir::tempPath();

    lvFiles = new QTreeWidget(this);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->setRootIsDecorated(false);
    lvFiles->setUniformRowHeights(true);
    lvFiles->setAllColumnsShowFocus(true);
    lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFiles->setIconSize(QSize(16, 16));
    lvFiles->setHeaderLabels({QStringLiteral("Állománynév"), QStringLiteral("Elérési útvonal"),
                              QStringLiteral("Méret"), QStringLiteral("Tömörítés mértéke"),
                              QStringLiteral("Tömörített méret"), QStringLiteral("Dátum"),
                              QStringLiteral("Attribútum")});
    for (int column : {ArchiveList::ColSize, ArchiveList::ColRatio, ArchiveList::ColPacked,
                       ArchiveList::ColAttr})
        lvFiles->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    // The designed widths, widened where the header text or a date would be cut.
    const QFontMetrics metrics = lvFiles->header()->fontMetrics();
    // A width of 0 leaves the column to its header text: qMax then takes the text's width plus 28
    // pixels.
    const int widths[] = {
        120, 200, 80, 0, 80, metrics.horizontalAdvance(QStringLiteral("0000.00.00. 00:00:00")) + 16,
        0};
    for (int column = 0; column < ArchiveList::ColumnCount; ++column)
        lvFiles->setColumnWidth(
            column, qMax(widths[column],
                         metrics.horizontalAdvance(lvFiles->headerItem()->text(column)) + 28));
    QHeaderView *header = lvFiles->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    connect(header, &QHeaderView::sectionClicked, this, &TmdiZIP::lvFilesColumnClick);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvFiles);

    m_worker = new ArchiveWorker(this);
    connect(m_worker, &ArchiveWorker::progress, this, &TmdiZIP::onProgress);
    connect(m_worker, &ArchiveWorker::stepStarted, this, &TmdiZIP::onStep);

    TranslateComponentTexts(this, true);
}

TmdiZIP::~TmdiZIP()
{
    // The running operation stops first: nothing may work on the files below
    // once they are gone, and its completion must not reach a window that is
    // half destroyed.
    delete m_worker;
    m_worker = nullptr;
    // The completion that would have called endOperation no longer comes, so the status display is
    // released here.
    if (m_status)
        m_status->end(this);
    if (IsTemporary && !ArchiveName.isEmpty())
        QFile::remove(ArchiveName);
    // m_tempDir takes its folder with it.
}

void TmdiZIP::showEvent(QShowEvent *event)
{
    // Made once the window sits in the main window, so that this receiver
    // sees drops on the window before the main window's own does.
    if (!fd) {
        fd = new TFileDrag(this);
        fd->setObjectName(QStringLiteral("fd"));
        connect(fd, &TFileDrag::dropped, this, &TmdiZIP::fdDrop);
    }
    MdiChild::showEvent(event);
}

// One dialog, owned by the main window, serves later calls too, so its fields keep what was last
// left in them; NewArchive therefore sets the name before showing it and clears the passwords
// afterwards.
TZIPOptions *TmdiZIP::optionsDialog()
{
    if (!ZIPOptions)
        new TZIPOptions(QuibMain); // registers itself as ZIPOptions
    return ZIPOptions;
}

// fillList stores the number under the name column; a null item or one without a number gives 0.
int TmdiZIP::entryNumber(const QTreeWidgetItem *item)
{
    return item ? item->data(ArchiveList::ColName, NumberRole).toInt() : 0;
}

// --- operations ---------------------------------------------------------------

bool TmdiZIP::beginOperation(int stepMessage, bool withPanel, int maximum)
{
    // m_busy spans the whole operation, also the moment between two jobs when the worker is idle,
    // as when an add is followed by a listing. A refused call changes nothing, so the running
    // operation keeps its messages and stop flag.
    if (m_busy || m_worker->isBusy())
        return false;
    m_busy = true;
    StopRequested = false;
    m_stepMessage = stepMessage;
    m_problems.clear();
    m_notices.clear();
    lvFiles->setEnabled(false);
    lvFiles->setCursor(Qt::WaitCursor);
    m_status = ArchiveStatus::instance();
    if (m_status)
        m_status->begin(this, withPanel, maximum);
    return true;
}

// Frees the window first and shows the messages after that. Returns false when the window was
// destroyed meanwhile; the caller must not touch any member then.
bool TmdiZIP::endOperation()
{
    lvFiles->setEnabled(true);
    lvFiles->unsetCursor();
    if (m_status)
        m_status->end(this);
    m_busy = false;
    StopRequested = false;

    // The lists are moved out before the dialogs open, because m_busy is already false and an
    // operation started under a dialog clears and fills m_problems and m_notices itself.
    const QStringList problems = std::exchange(m_problems, {});
    const QList<Notice> notices = std::exchange(m_notices, {});
    QPointer<TmdiZIP> self(this);
    if (!problems.isEmpty()) {
        // With 23 problems the dialog lists the first 20 and a last line "... (3)".
        QStringList shown = problems.mid(0, kMaxProblemsShown);
        if (problems.size() > kMaxProblemsShown)
            shown << QStringLiteral("... (%1)").arg(problems.size() - kMaxProblemsShown);
        ShowMessageDialog(Message(0, {shown.join(QLatin1Char('\n'))}), MsgDlgType::Error, mbOK);
        if (!self)
            return false;
    }
    for (const Notice &notice : notices) {
        ShowMessageDialog(notice.text, MsgDlgType(notice.type), mbOK);
        if (!self)
            return false;
    }
    Q_EMIT operationFinished();
    return self;
}

// A signal that arrives when no operation runs is dropped. Step message 0 shows the bare name;
// otherwise the name is put into that message.
void TmdiZIP::onStep(int step, int total, const QString &name)
{
    if (m_status && m_busy)
        m_status->setStep(this, step, total, m_stepMessage ? Message(m_stepMessage, {name}) : name);
}

void TmdiZIP::onProgress(int percent)
{
    if (m_status && m_busy)
        m_status->setZipProgress(this, percent);
}

void TmdiZIP::m7StopClick()
{
    // A stop while nothing runs is not kept for the next operation.
    if (!m_busy)
        return;
    // The flag tells the completion, as in finishAdd, that the user stopped; stop() tells the job,
    // which looks for it between files.
    StopRequested = true;
    m_worker->stop();
}

// Turns a status into a line for the user: the Hungarian text is the default that TranslateKey may
// replace, looked up for example as "mdiZIP.Error.DiskFull", and the status's own message follows
// in brackets. A status without error gives an empty string.
QString TmdiZIP::problemText(const OlkStatus &status)
{
    QString key;
    QString text;
    switch (status.error) {
    case OlkError::None:
        return {};
    case OlkError::NotFound:
        key = QStringLiteral("NotFound");
        text = QStringLiteral("Az állomány nem található.");
        break;
    case OlkError::NotZip:
        key = QStringLiteral("NotZip");
        text = QStringLiteral("Az állomány nem archív állomány.");
        break;
    case OlkError::Damaged:
        key = QStringLiteral("Damaged");
        text = QStringLiteral("Az archív állomány sérült.");
        break;
    case OlkError::Unreadable:
        key = QStringLiteral("Unreadable");
        text = QStringLiteral("Az állomány nem olvasható.");
        break;
    case OlkError::WriteFailed:
        key = QStringLiteral("WriteFailed");
        text = QStringLiteral("Az állomány nem írható.");
        break;
    case OlkError::DiskFull:
        key = QStringLiteral("DiskFull");
        text = QStringLiteral("Megtelt a lemez.");
        break;
    case OlkError::PasswordNeeded:
        key = QStringLiteral("PasswordNeeded");
        text = QStringLiteral("Az állomány jelszóval védett.");
        break;
    case OlkError::WrongPassword:
        key = QStringLiteral("WrongPassword");
        text = QStringLiteral("Hibás jelszó!");
        break;
    case OlkError::Unsupported:
        key = QStringLiteral("Unsupported");
        text = QStringLiteral("Nem támogatott tömörítési vagy titkosítási eljárás.");
        break;
    case OlkError::Refused:
        key = QStringLiteral("Refused");
        text = QStringLiteral("A bejegyzés a célkönyvtáron kívülre mutat, kihagyva.");
        break;
    case OlkError::Oversized:
        key = QStringLiteral("Oversized");
        text = QStringLiteral("A bejegyzés több adatot tartalmaz, mint amennyit megad; kihagyva.");
        break;
    case OlkError::Overlapping:
        key = QStringLiteral("Overlapping");
        text = QStringLiteral(
            "Az archív állomány bejegyzései átfedik egymást; az állomány nem nyitható meg.");
        break;
    case OlkError::NoRoom:
        key = QStringLiteral("NoRoom");
        text = QStringLiteral(
            "Nincs elég szabad hely a célkönyvtárban; a kitömörítés nem kezdődött el.");
        break;
    case OlkError::Cancelled:
        key = QStringLiteral("Cancelled");
        text = QStringLiteral("A művelet megszakítva.");
        break;
    default:
        key = QStringLiteral("Failed");
        text = QStringLiteral("A művelet nem sikerült.");
        break;
    }
    text = TranslateKey(QStringLiteral("mdiZIP.Error.") + key, text);
    return status.message.isEmpty()
               ? text
               : text + QStringLiteral(" (") + status.message + QLatin1Char(')');
}

// The quit is queued, so the completion or dialog code that called it can return before the main
// window begins to close.
void TmdiZIP::quitAfterCommandLine()
{
    if (QuibMain)
        QMetaObject::invokeMethod(QuibMain, &TQuibMain::doQuit, Qt::QueuedConnection);
    else
        QCoreApplication::quit();
}

// Makes the library let go of the file before it is deleted, comparing through sameFile so that a
// different spelling of the path still matches. An empty name does nothing.
void TmdiZIP::removeArchiveFile(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    // Only while idle: the library may still hold the archive open.
    if (!m_worker->isBusy() && sameFile(m_worker->archive().heldArchive()) == sameFile(fileName))
        m_worker->archive().discard();
    QFile::remove(fileName);
}

void TmdiZIP::setArchiveCaption()
{
    if (ArchiveMethod == OlkArchive::BinaryJoin)
        setWindowTitle(
            kCaption + QStringLiteral(" - ") +
            MessageTable::instance().format(446, {ArchiveName, QString::number(AddedFileCount)}));
    else
        setWindowTitle(kCaption + QStringLiteral(" - ") + ArchiveName);
    if (QuibMain)
        QuibMain->RefreshWindowList();
}

// --- new archive --------------------------------------------------------------

void TmdiZIP::NewArchive(const QString &Name)
{
    // Settles the name, method and password of the next archive and no more: the file itself is
    // written when addNames runs its job.
    TempPath = QDir::tempPath();
    IsTemporary = true;
    if (Name.isEmpty()) {
        // A folder of the window's own: nobody else can guess or plant the name.
        if (!m_tempDir)
            m_tempDir =
                std::make_unique<QTemporaryDir>(TempPath + QStringLiteral("/quib-zip-XXXXXX"));
        if (!m_tempDir->isValid()) {
            ShowMessageDialog(Message(0, {m_tempDir->errorString()}), MsgDlgType::Error, mbOK);
            // Dropping the failed folder lets the next call try again with a new one.
            m_tempDir.reset();
            return;
        }
        ArchiveName = m_tempDir->filePath(kCaption + QStringLiteral(".qbz"));
        // m_tempDir is kept between calls and the name is fixed, so the window's previous
        // temporary archive would otherwise get the new files added to it.
        removeArchiveFile(ArchiveName);
    } else {
        IsTemporary = false;
        ArchiveName = QFileInfo(Name + QStringLiteral(".qbz")).absoluteFilePath();
    }

    TZIPOptions *options = optionsDialog();
    QPointer<TmdiZIP> self(this);
    options->fname->setText(ArchiveName);
    options->exec();
    if (!self)
        return;
    AddedFileCount = 0;
    const QString chosen = options->fname->text().trimmed();
    const QString chosenPath =
        chosen.isEmpty() ? ArchiveName : QFileInfo(chosen).absoluteFilePath();
    // The archive stays temporary only while the user keeps the proposed path. A path of the
    // user's own must not be deleted with the window.
    IsTemporary = IsTemporary && chosenPath == ArchiveName;
    ArchiveName = chosenPath;
    // The index of the combo box is the method number itself, so its entries must stay in the
    // order of the OlkArchive values; no selection gives -1, which becomes 0.
    ArchiveMethod = qBound(0, options->cbMethod->currentIndex(), int(OlkArchive::BinaryJoin));
    ArchivePassword =
        options->cbCrypt->isChecked() ? options->psw1->text().left(kMaxPassword) : QString();
    // The password lives on in this window only.
    options->psw1->clear();
    options->psw2->clear();
}

// --- listing ------------------------------------------------------------------

void TmdiZIP::OpenArchive(const QString &Archive, bool DeleteOld, const QString &DestDir,
                          bool SelectedOnly, bool WithPaths)
{
    // With a target folder the rows already in the list are extracted from Archive; without one
    // the archive is listed and becomes the window's own.
    if (!DestDir.isEmpty()) {
        extractArchive(Archive, DestDir, SelectedOnly, WithPaths, {});
        return;
    }
    if (!beginOperation(0, false, 0))
        return;
    listArchive(Archive, DeleteOld, false, [this] { endOperation(); });
}

void TmdiZIP::listArchive(const QString &archive, bool deleteOld, bool keepTemporary, Then then)
{
    // The caller must have called beginOperation, and the function it passes as the last argument
    // has to lead to endOperation, or the window stays busy.
    lvFiles->clear();
    const QString path = QFileInfo(archive).absoluteFilePath();
    auto result = std::make_shared<ListResult>();
    m_worker->start(
        [result, path](OlkArchive &library) {
            library.Olk_SetArchivFile(
                [result](const OlkEntry &entry) { result->entries.push_back(entry); });
            const OlkResult<int> counted = library.Olk_CountJoinedFiles(path, true);
            // The callback holds the result; left in place it would keep it alive and append the
            // entries of a later count to it.
            library.Olk_SetArchivFile(nullptr);
            result->status = counted;
        },
        [this, result, path, deleteOld, keepTemporary, then] {
            applyListing(*result, path, deleteOld, keepTemporary);
            if (then)
                then();
        });
}

void TmdiZIP::applyListing(const ListResult &result, const QString &archive, bool deleteOld,
                           bool keepTemporary)
{
    if (!result.status) {
        // The window keeps its archive; a file that does not open is not taken for one.
        if (result.status.error != OlkError::Cancelled)
            m_problems << problemText(result.status);
        return;
    }
    fillList(result.entries);
    // The old temporary file is removed while ArchiveName still names it. The sameFile test keeps
    // the file that was just listed, as when the window lists its own archive again.
    if (IsTemporary && deleteOld && !ArchiveName.isEmpty() &&
        sameFile(ArchiveName) != sameFile(archive) && QFileInfo::exists(ArchiveName))
        removeArchiveFile(ArchiveName);
    ArchiveName = archive;
    // An archive the user opens belongs to the user; the listing after an add passes true, so a
    // temporary archive stays temporary.
    if (!keepTemporary)
        IsTemporary = false;
    setArchiveCaption();
}

void TmdiZIP::fillList(const std::vector<OlkEntry> &entries)
{
    lvFiles->clear();
    const bool icons = optionChecked(&TOptions::cbShowZIPIcon);
    QList<QTreeWidgetItem *> items;
    items.reserve(qsizetype(entries.size()));
    for (const OlkEntry &entry : entries) {
        auto *item = new ZipListItem(ArchiveList::rowTexts(entry));
        item->setData(ArchiveList::ColName, NumberRole, entry.number);
        item->setData(ArchiveList::ColName, EncryptedRole, entry.encrypted);
        for (int column : {ArchiveList::ColSize, ArchiveList::ColRatio, ArchiveList::ColPacked,
                           ArchiveList::ColAttr})
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        if (icons)
            item->setIcon(ArchiveList::ColName, extensionIcon(entry.name));
        items.append(item);
    }
    // Adding all rows in one call spares the view an update per row; sorting comes after, when the
    // items have a tree to ask for the sort column.
    lvFiles->addTopLevelItems(items);
    // A new listing keeps the order the user chose.
    if (SortColumn >= 0)
        lvFiles->sortByColumn(SortColumn,
                              SortDirection > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TmdiZIP::lvFilesColumnClick(int column)
{
    if (column < 0 || column >= ArchiveList::ColumnCount)
        return;
    // A second click on the same column turns 1 into -1 and sorts descending; another column
    // starts at 1, ascending.
    SortDirection = column == SortColumn ? -SortDirection : 1;
    SortColumn = column;
    lvFiles->header()->setSortIndicatorShown(true);
    lvFiles->sortByColumn(column, SortDirection > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// --- adding -------------------------------------------------------------------

void TmdiZIP::AddFiles(bool FromCommandLine, const QStringList &commandLineNames)
{
    if (m_busy)
        return;
    QStringList names = commandLineNames;
    if (!FromCommandLine) {
        QPointer<TmdiZIP> self(this);
        names.clear();
        if (QuibMain && QuibMain->Documents && QuibMain->Documents->openDialog)
            names = QuibMain->Documents->openDialog(kAllFilesFilter);
        if (!self)
            return;
        // Whoever waits for operationFinished gets it although nothing was added, so a cancelled
        // dialog does not leave them waiting.
        if (names.isEmpty()) {
            Q_EMIT operationFinished();
            return;
        }
    }
    addNames(names, FromCommandLine);
}

void TmdiZIP::fdDrop(const QStringList &files)
{
    if (m_busy || files.isEmpty())
        return;
    // Dropped files take the same path as chosen ones; false keeps the first from being used as
    // the name of the archive.
    addNames(files, false);
}

// Collects the files of a folder and its subfolders. Folders leave no item of their own, so an
// empty one adds nothing. base is handed down unchanged: everything below /data/docs keeps the
// base /data.
void TmdiZIP::AddDirectory(const QString &Folder, QList<AddItem> &list, const QString &base)
{
    // Special files (sockets, pipes, devices) are not files to pack; a pipe
    // would even block the reader.
    const QFileInfoList entries = QDir(Folder).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : entries) {
        if (info.isDir()) {
            // Links to folders are not followed, since one that points to a parent would lead the
            // recursion round in circles.
            if (!info.isSymLink())
                AddDirectory(info.absoluteFilePath(), list, base);
            continue;
        }
        list.append({info.absoluteFilePath(), base});
    }
}

void TmdiZIP::addNames(const QStringList &names, bool fromCommandLine)
{
    QPointer<TmdiZIP> self(this);
    const bool quit = fromCommandLine && optionChecked(&TOptions::cbCloseAfterZIP);
    bool makeNew = true;
    if (!ArchiveName.isEmpty()) {
        // Yes starts a new archive, No adds to the present one, and abort or closing the dialog
        // ends here. With no archive yet the question is not asked and a new one is made.
        const int answer = ShowMessageDialog(MessageTable::instance().text(129),
                                             MsgDlgType::Confirmation, mbYes | mbNo | mbAbort);
        if (!self)
            return;
        if (answer != mrYes && answer != mrNo) {
            Q_EMIT operationFinished();
            if (quit)
                quitAfterCommandLine();
            return;
        }
        makeNew = answer == mrYes;
    }
    if (makeNew) {
        NewArchive(fromCommandLine && !names.isEmpty() ? names.first() : QString());
        if (!self)
            return;
    }
    // ArchiveName can still be empty when NewArchive could not make its folder. If another
    // operation is running, that one emits operationFinished itself, so it is not emitted here.
    if (ArchiveName.isEmpty() ||
        !beginOperation(445, optionChecked(&TOptions::cbShowZIPStatus), 0)) {
        if (!m_busy)
            Q_EMIT operationFinished();
        return;
    }

    // Taken before the job can create the file; finishAdd needs it to know whether a stopped
    // archive may be removed.
    const bool existedBefore = QFileInfo::exists(ArchiveName);
    const QString archive = ArchiveName;
    const QString password = ArchivePassword;
    const int method = ArchiveMethod;
    // The job uses this copy and the ones above in place of the window's members, which can change
    // while it runs.
    ArchiveWorker *worker = m_worker;
    auto result = std::make_shared<AddResult>();
    m_worker->start(
        [=](OlkArchive &library) {
            const QString archiveFile = sameFile(archive);
            QList<AddItem> AddList;
            for (qsizetype i = 0; i < names.size(); ++i) {
                const QFileInfo info(names.at(i));
                if (!info.exists()) {
                    // After "/zip" the first name names the archive; it need not exist.
                    if (!(fromCommandLine && i == 0))
                        result->missing << names.at(i);
                    continue;
                }
                // In both cases base is the folder that holds the named item: /data/docs and
                // /data/a.txt both get /data.
                if (info.isDir())
                    AddDirectory(info.absoluteFilePath(), AddList, info.absolutePath());
                else
                    AddList.append({info.absoluteFilePath(), info.absolutePath()});
            }
            // The archive is never packed into itself.
            AddList.removeIf(
                [&](const AddItem &item) { return sameFile(item.file) == archiveFile; });
            // Joining goes in list order, so the files are sorted by path without regard to case:
            // part1, PART2, part3. Paths that differ only in case keep the order they were given
            // in.
            if (method == OlkArchive::BinaryJoin)
                std::stable_sort(AddList.begin(), AddList.end(),
                                 [](const AddItem &a, const AddItem &b) {
                                     return a.file.toLower() < b.file.toLower();
                                 });
            worker->setFileTotal(int(AddList.size()));
            for (const AddItem &item : std::as_const(AddList)) {
                if (worker->stopRequested())
                    break;
                const OlkStatus added =
                    library.Olk_JoinFiles({item.file}, archive, password, method, item.base);
                if (added)
                    continue;
                // A file that is gone or cannot be read is noted and the next one is tried; any
                // other error, such as a full disk, ends the loop.
                if (added.error == OlkError::NotFound || added.error == OlkError::Unreadable) {
                    result->skipped << added;
                    continue;
                }
                result->status = added;
                break;
            }
            // A stopped or failed add leaves the archive as it was (joined
            // files keep what was complete when the stop came).
            if (!result->status || worker->stopRequested()) {
                library.discard();
                return;
            }
            // The commit comes once, after the last file; its own failure replaces the good status
            // so that the completion reports it.
            if (const OlkStatus written = library.commit(); !written)
                result->status = written;
        },
        [=, this] {
            AddedFileCount += int(names.size());
            for (const QString &name : result->missing)
                m_problems << problemText(
                    {OlkError::NotFound,
                     QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath())});
            for (const OlkStatus &skipped : result->skipped)
                m_problems << problemText(skipped);
            if (!result->status && result->status.error != OlkError::Cancelled)
                m_problems << problemText(result->status);
            lvFiles->setEnabled(true);
            lvFiles->unsetCursor();
            // Joined files are not listed, so only the caption changes. A stopped temporary
            // archive is not listed either, because finishAdd closes its window.
            if (ArchiveMethod == OlkArchive::BinaryJoin) {
                setArchiveCaption();
            } else if (!(IsTemporary && StopRequested) && QFileInfo::exists(ArchiveName)) {
                listArchive(ArchiveName, false, true,
                            [=, this] { finishAdd(fromCommandLine, existedBefore); });
                // finishAdd runs at the end of the listing; going on would call it a second time.
                return;
            }
            finishAdd(fromCommandLine, existedBefore);
        });
}

void TmdiZIP::finishAdd(bool fromCommandLine, bool existedBefore)
{
    // A stopped "/zip" removes the archive it was making, never one that was
    // there before.
    if (StopRequested && fromCommandLine && !existedBefore)
        IsTemporary = true;
    // Worked out before endOperation, which resets StopRequested. IsTemporary also makes the
    // destructor delete the file once the window is closed.
    const bool closeWindow = IsTemporary && StopRequested;
    const bool quit = fromCommandLine && optionChecked(&TOptions::cbCloseAfterZIP);
    QPointer<TmdiZIP> self(this);
    // endOperation returns false when the window was destroyed under a message, and then nothing
    // of it may be closed.
    if (endOperation() && closeWindow) {
        if (QMdiSubWindow *sub = subWindow())
            sub->close();
        else
            close();
    }
    if (quit)
        quitAfterCommandLine();
}

// --- extracting ---------------------------------------------------------------

bool TmdiZIP::askPassword(QString *password)
{
    QPointer<TmdiZIP> self(this);
    // Not a child of this window: the window may go while the dialog is open.
    QPointer<QInputDialog> dialog = new QInputDialog(QuibMain ? QuibMain : window());
    dialog->setObjectName(QStringLiteral("ZIPPassword"));
    dialog->setWindowTitle(kCaption);
    dialog->setLabelText(TranslateKey(QStringLiteral("mdiZIP.Password"),
                                      QStringLiteral("Az archív állomány jelszava:")));
    dialog->setTextEchoMode(QLineEdit::Password);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    QString text;
    // The dialog's parent may have been destroyed while it was open and have taken the dialog
    // along, so it is read and deleted only if it still exists.
    if (dialog) {
        text = dialog->textValue();
        delete dialog.data();
    }
    if (!self || !accepted)
        return false;
    *password = text.left(kMaxPassword);
    return true;
}

void TmdiZIP::ExtractFiles(bool FromCommandLine)
{
    if (m_busy)
        return;
    const bool quit = FromCommandLine && optionChecked(&TOptions::cbCloseAfterZIP);
    // Captures only quit and not the window, so it can run after the window is gone.
    auto done = [quit] {
        if (quit)
            quitAfterCommandLine();
    };
    // Joined files are not an archive, and an empty window has nothing to give.
    if (ArchiveMethod == OlkArchive::BinaryJoin || ArchiveName.isEmpty() ||
        lvFiles->topLevelItemCount() == 0) {
        done();
        return;
    }
    QPointer<TmdiZIP> self(this);
    const bool chosen = ExecutePathDialog(TempPath);
    if (!self)
        return;
    if (!chosen) {
        done();
        return;
    }
    const QString target = GetDialogPath(true);
    bool selectedOnly = false;
    if (!lvFiles->selectedItems().isEmpty()) {
        selectedOnly = ShowMessageDialog(MessageTable::instance().text(132),
                                         MsgDlgType::Confirmation, mbYes | mbNo) == mrYes;
        if (!self)
            return;
    }
    const bool withPaths = ShowMessageDialog(MessageTable::instance().text(133),
                                             MsgDlgType::Confirmation, mbYes | mbNo) == mrYes;
    if (!self)
        return;
    // False means that no job was started and done has not been run, so it is run here; otherwise
    // it is left to the completion.
    if (!extractArchive(ArchiveName, target, selectedOnly, withPaths, done) && self)
        done();
}

bool TmdiZIP::extractArchive(const QString &archive, const QString &destDir, bool selectedOnly,
                             bool withPaths, Then then)
{
    if (m_busy)
        return false;
    struct Pick
    {
        int number;
        QString name;
    };
    // The rows as the user sees them; each row carries its entry's number, so
    // a sorted list extracts the entries that were selected.
    QList<Pick> picks;
    bool encrypted = false;
    for (int row = 0; row < lvFiles->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = lvFiles->topLevelItem(row);
        if (selectedOnly && !item->isSelected())
            continue;
        picks.append({entryNumber(item), item->text(ArchiveList::ColName)});
        encrypted = encrypted || item->data(ArchiveList::ColName, EncryptedRole).toBool();
    }
    if (picks.isEmpty())
        return false;
    // The window's password from NewArchive is used first; the user is asked only if a picked
    // entry is encrypted and none is known. A password typed here serves this extraction only.
    QString password = ArchivePassword;
    if (encrypted && password.isEmpty() && !askPassword(&password))
        return false;
    // Tested again because another operation can start while the password dialog is open.
    if (!beginOperation(444, true, int(picks.size())))
        return false;

    const QString path = QFileInfo(archive).absoluteFilePath();
    ArchiveWorker *worker = m_worker;
    auto result = std::make_shared<ExtractResult>();
    m_worker->start(
        [=](OlkArchive &library) {
            // Nothing is written unless everything fits.
            QList<int> numbers;
            for (const Pick &pick : picks)
                numbers.append(pick.number);
            if (const OlkStatus room = library.checkRoom(path, numbers, destDir); !room) {
                result->status = room;
                return;
            }
            const int total = int(picks.size());
            for (int i = 0; i < total; ++i) {
                if (worker->stopRequested())
                    break;
                worker->reportStep(i + 1, total, picks.at(i).name);
                const OlkStatus extracted = library.Olk_GetJoinedFile(path, picks.at(i).number,
                                                                      destDir, withPaths, password);
                if (extracted)
                    continue;
                // These errors concern one entry, so the others still come out: with entry 2 of 5
                // refused, 1, 3, 4 and 5 are extracted. Any other error ends the loop.
                if (extracted.error == OlkError::Refused ||
                    extracted.error == OlkError::Oversized) {
                    result->refused << extracted;
                    continue;
                }
                result->status = extracted;
                break;
            }
        },
        [=, this] {
            for (const OlkStatus &refused : result->refused)
                m_problems << problemText(refused);
            if (!result->status && result->status.error != OlkError::Cancelled)
                m_problems << problemText(result->status);
            if (endOperation() && then)
                then();
        });
    return true;
}

// --- saving -------------------------------------------------------------------

bool TmdiZIP::saveCommand(bool saveAs)
{
    if (m_busy || ArchiveName.isEmpty())
        return false;
    // A named archive is on disk already; only save as copies it.
    if (!saveAs && !IsTemporary)
        return true;
    if (!QuibMain || !QuibMain->Documents || !QuibMain->Documents->saveDialog)
        return false;
    QPointer<TmdiZIP> self(this);
    QString chosen = QuibMain->Documents->saveDialog(ArchiveName, kArchiveFilter, true);
    if (!self || chosen.isEmpty())
        return false;
    // "backup" becomes "backup.qbz", while "backup.zip" keeps the suffix the user typed.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".qbz");
    // The copy runs on after this returns; its outcome reaches the user through a message and not
    // through the return value.
    SaveArchiveAs(chosen);
    return true;
}

void TmdiZIP::SaveArchiveAs(const QString &NewName)
{
    if (ArchiveName.isEmpty() || NewName.isEmpty() || !beginOperation(0, false, 0))
        return;
    const QString source = ArchiveName;
    const QString target = QFileInfo(NewName).absoluteFilePath();
    const int method = ArchiveMethod;
    struct SaveResult
    {
        OlkStatus status;
        bool sameTarget = false;
        std::vector<OlkEntry> entries;
    };
    auto result = std::make_shared<SaveResult>();
    m_worker->start(
        [=](OlkArchive &library) {
            // Found out before the copy, while the target's earlier state can still be seen: a
            // target that does not exist yet cannot be the source.
            result->sameTarget = QFileInfo::exists(target) && sameFile(source) == sameFile(target);
            if (OlkStatus copied = library.Olk_CopyFile(source, target); !copied) {
                result->status = copied;
                return;
            }
            // The copy is checked before anything relies on it: as long as
            // the original, and an archive with as many entries.
            if (QFileInfo(source).size() != QFileInfo(target).size()) {
                result->status = {OlkError::WriteFailed,
                                  QStringLiteral("%1: a másolat hiányos").arg(target)};
                return;
            }
            // Joined files have no entries to count, so the equal size is the whole check for
            // them.
            if (method == OlkArchive::BinaryJoin)
                return;
            // Counted before the callback is set, so only the copy's entries are collected for the
            // list.
            const OlkResult<int> original = library.Olk_CountJoinedFiles(source, false);
            library.Olk_SetArchivFile(
                [result](const OlkEntry &entry) { result->entries.push_back(entry); });
            const OlkResult<int> copy = library.Olk_CountJoinedFiles(target, true);
            library.Olk_SetArchivFile(nullptr);
            if (!copy)
                result->status = copy;
            else if (!original)
                result->status = original;
            else if (original.value != copy.value)
                result->status = {OlkError::Damaged,
                                  QStringLiteral("%1: a másolatban %3 helyett %2 bejegyzés van")
                                      .arg(target)
                                      .arg(copy.value)
                                      .arg(original.value)};
        },
        [=, this] {
            if (!result->status) {
                // Nothing was saved: the window keeps its archive, temporary or not.
                m_notices.append(
                    {MessageTable::instance().format(
                         135, {QString(QLatin1Char(' ') + problemText(result->status))}),
                     int(MsgDlgType::Error)});
                endOperation();
                return;
            }
            if (method != OlkArchive::BinaryJoin)
                fillList(result->entries);
            // The temporary source goes only after the copy passed its checks, and not when both
            // paths name one file, which would delete what was just saved.
            if (IsTemporary && !result->sameTarget)
                removeArchiveFile(source);
            ArchiveName = target;
            // From here on the destructor leaves the file alone.
            IsTemporary = false;
            setArchiveCaption();
            if (optionChecked(&TOptions::cbSaveMsg))
                m_notices.append({Message(1, {NewName}), int(MsgDlgType::Information)});
            endOperation();
        });
}
