/*
 * Runs the catalogue window: it loads catalogues into a tree, searches them into a tree and a
 * list, and shows and saves a disc scan. Loading and searching begin with beginTreeWork() and
 * breatheBeforeTreeWork(), then take the files one by one while events run in between. m_busy
 * keeps a second job from starting meanwhile, and StopRequested asks the running one to end.
 * Events may destroy the window, so a QPointer is tested before members are used again. The drive
 * listener is suspended during a job and has to be resumed on each way out.
 */
#include "mdidurazed.h"

#include "breather.h"
#include "cataloguehits.h"
#include "cataloguetree.h"
#include "cataloguetreemodel.h"
#include "cataloguewalk.h"
#include "discdrives.h"
#include "discgauge.h"
#include "discscan.h"
#include "durazedarchivedisc.h"
#include "durazedsearch.h"
#include "durazedsettings.h"
#include "durazedui.h"
#include "foundlistmodel.h"
#include "itemopener.h"
#include "scanlistmodel.h"

#include "frame/documentdispatcher.h"
#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "platform/savefile.h"
#include "shared/messagedialog.h"
#include "shared/paneloc.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QSaveFile>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

using DURazedUi::namedLabel;

QString text(const char *key, const char *builtIn)
{
    return DURazedUi::text("mdiDURazed", key, builtIn);
}

constexpr int CounterTag = 15; // the search bar's counters
const QSize kDesignSize(640, 440);
constexpr int kMinimumWidth = 565;
const QString kLineBreak = QStringLiteral("\n\r");
const QString kTwoBreaks = QStringLiteral("\n\r\n\r");

// The captions of a loaded catalogue's nodes: its tree's layout, and its
// files' sizes and dates.
class LoadedCatalogueTexts : public CatalogueNodeTexts
{
public:
    LoadedCatalogueTexts(QList<CatalogueTree::Node> nodes, QList<CatalogueFile::File> files)
        : m_nodes(std::move(nodes)), m_files(std::move(files))
    {}
    // The reference is the node's index in the layout, as loadOne() passed it to the builder.
    QString caption(int, qint32 ref) const override { return m_nodes.at(ref).text; }
    QString size(qint32 ref) const override { return file(ref).size; }
    QString time(qint32 ref) const override { return file(ref).time; }

private:
    // Goes from node to file by the node's file index, so it may be asked just for nodes that
    // stand for files.
    const CatalogueFile::File &file(qint32 ref) const { return m_files.at(m_nodes.at(ref).file); }

    // The texts own both lists, because the tree model asks for captions long after loadOne() has
    // returned.
    QList<CatalogueTree::Node> m_nodes;
    QList<CatalogueFile::File> m_files;
};

} // namespace

TmdiDURazed::TmdiDURazed(QWidget *parent) : MdiChild(parent)
{
    setObjectName(QStringLiteral("mdiDURazed"));
    setWindowTitle(QStringLiteral("DURazed"));
    setWindowIcon(fullimage(ImgDURazed));
    setMinimumWidth(kMinimumWidth);
    resize(kDesignSize);

    // The order is fixed: image numbers such as ImgCatalogue and ImgSelected index this list. An
    // icon the theme lacks still takes its place as an empty one, so the numbers after it do not
    // shift.
    for (const char *name : {"media-optical", "folder", "text-x-generic", "go-next",
                             "document-properties", "x-office-calendar"})
        ImageList1.append(QIcon::fromTheme(QString::fromLatin1(name)));
    // Has to come before createControls(), which hands m_nodeIcons to the tree model.
    makeNodeIcons();

    createControls();
    TranslateComponentTexts(this, true);
    doPageChange(0);
}

TmdiDURazed::~TmdiDURazed() = default;

// Builds the three pages in the order of the tabs below them: tree 0, found files 1, scanned disc
// 2. doPageChange() uses one index for both, so a page and its tab have to move together.
void TmdiDURazed::createControls()
{
    nb = new QStackedWidget(this);
    nb->setObjectName(QStringLiteral("nb"));

    // "TreeView": the search bar above the tree.
    auto *treePage = new QWidget(nb);
    treePage->setObjectName(QStringLiteral("TreeView"));
    auto *treeLayout = new QVBoxLayout(treePage);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(0);

    pnlSearch = new QWidget(treePage);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    auto *searchLayout = new QVBoxLayout(pnlSearch);
    searchLayout->setContentsMargins(4, 4, 4, 4);
    searchLayout->setSpacing(2);
    pbpan = new QWidget(pnlSearch);
    pbpan->setObjectName(QStringLiteral("pbpan"));
    auto *bars = new QVBoxLayout(pbpan);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(2);
    // Plain bars: the style's animated ones would be drawn many times a
    // second while a long load runs.
    for (DiscGauge **bar : {&pb1, &pb2}) {
        *bar = new DiscGauge(pbpan);
        (*bar)->setColors(palette().color(QPalette::Base), palette().color(QPalette::Highlight));
        (*bar)->setFixedHeight(10);
        bars->addWidget(*bar);
    }
    pb1->setObjectName(QStringLiteral("pb1"));
    pb2->setObjectName(QStringLiteral("pb2"));
    prpan = new QWidget(pnlSearch);
    prpan->setObjectName(QStringLiteral("prpan"));
    auto *counters = new QHBoxLayout(prpan);
    counters->setContentsMargins(0, 0, 0, 0);
    f2 = namedLabel(prpan, "f2", QStringLiteral("0"));
    f1 = namedLabel(prpan, "f1", QStringLiteral("találat"));
    d2 = namedLabel(prpan, "d2", QStringLiteral("0"));
    d1 = namedLabel(prpan, "d1", QStringLiteral("alkönyvtár/file megvizsgálva"));
    QFont bold = f2->font();
    bold.setBold(true);
    for (QLabel *label : {f2, d2})
        label->setFont(bold);
    for (QLabel *label : {f2, f1, d2, d1}) {
        // The tag is what ShowControlsByTag() looks for when a finished search hides the counters.
        label->setProperty(TPanelOC::TagProperty, CounterTag);
        counters->addWidget(label);
        if (label == f1)
            counters->addSpacing(16);
    }
    counters->addStretch(1);
    searchLayout->addWidget(pbpan);
    searchLayout->addWidget(prpan);
    prpan->hide();
    pnlSearch->hide();

    FoundTreeView = new QTreeView(treePage);
    FoundTreeView->setObjectName(QStringLiteral("FoundTreeView"));
    m_tree = new CatalogueTreeModel(this);
    m_tree->setIcons(m_nodeIcons);
    FoundTreeView->setModel(m_tree);
    FoundTreeView->setHeaderHidden(true);
    FoundTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FoundTreeView->setExpandsOnDoubleClick(true);
    // Lets the view measure one row and use its height for the rest, which matters with very many
    // nodes.
    FoundTreeView->setUniformRowHeights(true);
    connect(FoundTreeView, &QTreeView::doubleClicked, this,
            [this](const QModelIndex &node) { doRunItem(node); });
    // The bar keeps to its own height at the top, also while the tree is
    // hidden during a load.
    pnlSearch->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    treeLayout->addWidget(pnlSearch);
    treeLayout->addWidget(FoundTreeView, 1);
    treeLayout->addStretch(0);
    nb->addWidget(treePage);

    // "List": the found files.
    auto *listPage = new QWidget(nb);
    listPage->setObjectName(QStringLiteral("List"));
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    FoundFileList = new QTreeView(listPage);
    FoundFileList->setObjectName(QStringLiteral("FoundFileList"));
    m_found = new FoundListModel(this);
    m_found->setHeaders({QStringLiteral("CD"), QStringLiteral("Alkönyvtár"),
                         QStringLiteral("Állomány"), QStringLiteral("Méret"),
                         QStringLiteral("Dátum")});
    FoundFileList->setModel(m_found);
    FoundFileList->setRootIsDecorated(false);
    FoundFileList->setUniformRowHeights(true);
    FoundFileList->setAllColumnsShowFocus(true);
    FoundFileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FoundFileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int columnWidths[] = {150, 150, 120, 80, 130};
    for (int column = 0; column < 5; ++column)
        FoundFileList->setColumnWidth(column, columnWidths[column]);
    FoundFileList->header()->setSectionsClickable(true);
    connect(FoundFileList->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { sortListview(FoundFileList, column); });
    listLayout->addWidget(FoundFileList);
    nb->addWidget(listPage);

    // "scanned": what the last scan found and where it was saved.
    auto *scannedPage = new QWidget(nb);
    scannedPage->setObjectName(QStringLiteral("scanned"));
    auto *scannedLayout = new QVBoxLayout(scannedPage);
    scannedLayout->setContentsMargins(0, 0, 0, 0);
    scannedLayout->setSpacing(0);
    ScannedInfoPanel = new QWidget(scannedPage);
    ScannedInfoPanel->setObjectName(QStringLiteral("ScannedInfoPanel"));
    auto *info = new QGridLayout(ScannedInfoPanel);
    info->setContentsMargins(6, 4, 6, 4);
    info->setHorizontalSpacing(6);
    info->setVerticalSpacing(2);
    cdname = namedLabel(ScannedInfoPanel, "cdname", QString());
    cddate = namedLabel(ScannedInfoPanel, "cddate", QString());
    cdfile = namedLabel(ScannedInfoPanel, "cdfile", QString());
    const struct
    {
        const char *name;
        const char *caption;
        QLabel *value;
    } rows[] = {{"Label1", "Leírás:", cdname},
                {"Label2", "Dátum:", cddate},
                {"Label3", "Állomány:", cdfile}};
    int row = 0;
    for (const auto &r : rows) {
        QLabel *caption = namedLabel(ScannedInfoPanel, r.name, QString::fromUtf8(r.caption));
        QFont font = caption->font();
        font.setBold(true);
        caption->setFont(font);
        r.value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        info->addWidget(caption, row, 0);
        info->addWidget(r.value, row, 1);
        ++row;
    }
    info->setColumnStretch(1, 1);

    m_scannedDirs = new ScanListModel(ScanListModel::Folders, this);
    m_scannedDirs->setHeaders({QStringLiteral("Elérési útvonal"), QStringLiteral("Alkönyvtár")});
    m_scannedFiles = new ScanListModel(ScanListModel::Files, this);
    m_scannedFiles->setHeaders({QStringLiteral("Állomány"), QStringLiteral("Elérési útvonal"),
                                QStringLiteral("Méret"), QStringLiteral("Dátum")});
    // Made before the two lists, because createScannedList() takes it as their parent.
    Elvalaszto = new QSplitter(Qt::Vertical, scannedPage);
    Elvalaszto->setObjectName(QStringLiteral("Elvalaszto"));
    Elvalaszto->setChildrenCollapsible(false);
    ScannedDirList = createScannedList("ScannedDirList", m_scannedDirs);
    ScannedDirList->setColumnWidth(0, 280);
    ScannedFileList = createScannedList("ScannedFileList", m_scannedFiles);
    const int fileWidths[] = {170, 220, 90, 130};
    for (int column = 0; column < 4; ++column)
        ScannedFileList->setColumnWidth(column, fileWidths[column]);
    Elvalaszto->addWidget(ScannedDirList);
    Elvalaszto->addWidget(ScannedFileList);
    Elvalaszto->setStretchFactor(0, 1);
    Elvalaszto->setStretchFactor(1, 2);
    scannedLayout->addWidget(ScannedInfoPanel);
    scannedLayout->addWidget(Elvalaszto, 1);
    nb->addWidget(scannedPage);

    ts = new QTabBar(this);
    ts->setObjectName(QStringLiteral("ts"));
    ts->setShape(QTabBar::RoundedSouth);
    ts->setDrawBase(false);
    ts->setExpanding(false);
    ts->addTab(QStringLiteral("Fastruktúra"));
    ts->addTab(QStringLiteral("Lista a talált állományokról"));
    ts->addTab(QStringLiteral("Az archivált lemez állományai"));
    // Connected after the tabs are added: the first addTab() already changes the current tab, and
    // that signal would call doPageChange() in the middle of the construction.
    connect(ts, &QTabBar::currentChanged, this, &TmdiDURazed::doPageChange);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(nb, 1);
    layout->addWidget(ts);
}

// Makes one of the two scanned lists with the settings they share. The splitter must exist
// already, and the header's clicks carry the view along, so sortListview() knows which list to
// sort.
QTreeView *TmdiDURazed::createScannedList(const char *name, ScanListModel *model)
{
    auto *view = new QTreeView(Elvalaszto);
    view->setObjectName(QString::fromLatin1(name));
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->header()->setSectionsClickable(true);
    view->header()->setStretchLastSection(true);
    connect(view->header(), &QHeaderView::sectionClicked, this,
            [this, view](int column) { sortListview(view, column); });
    return view;
}

QIcon TmdiDURazed::treeIcon(int image) const
{
    // A number outside the list gives an empty icon.
    return m_nodeIcons.value(image);
}

void TmdiDURazed::makeNodeIcons()
{
    // Made once: a tree of a million nodes shares them.
    for (int image = 0; image < ImageList1.size(); ++image) {
        const QIcon icon = ImageList1.value(image);
        // The catalogue's picture stays the same when selected, and the selection picture needs no
        // second one.
        if (image == ImgCatalogue || image == ImgSelected) {
            m_nodeIcons.append(icon);
            continue;
        }
        // The selected node shows the selection picture.
        QIcon combined;
        for (const QSize &size : {QSize(16, 16), QSize(24, 24), QSize(32, 32)}) {
            combined.addPixmap(icon.pixmap(size), QIcon::Normal);
            combined.addPixmap(ImageList1.value(ImgSelected).pixmap(size), QIcon::Selected);
        }
        m_nodeIcons.append(combined);
    }
}

void TmdiDURazed::applyTreeImages()
{
    // Read once at the start of a job, so its catalogues are all built with the same setting even
    // if it is changed meanwhile.
    m_treeImages = DURazedSettings::ShowImg();
}

// --- loading -------------------------------------------------------------

void TmdiDURazed::ShowArchive()
{
    // Does nothing while another job runs, or when there is no main window with a file dialog to
    // ask.
    if (m_busy || !QuibMain || !QuibMain->Documents || !QuibMain->Documents->openDialogIn)
        return;
    const QStringList files = QuibMain->Documents->openDialogIn(DocumentDispatcher::CatalogueFilter,
                                                                DURazedSettings::Path(), true);
    if (!files.isEmpty())
        LoadCatalogues(files);
}

// Puts the window into its working state. Whoever calls this has to resume the drive listener and,
// while the window lives, clear m_busy and show the tree again.
void TmdiDURazed::beginTreeWork()
{
    m_busy = true;
    DiscDrives::SuspendCDListener();
    // Cleared before events run for the first time, so a stop given from then on is kept.
    StopRequested = false;
    doPageChange(0);
    FoundTreeView->hide();
    applyTreeImages();
    m_tree->clear();
    pb1->setValue(0);
    pb2->setValue(0);
}

// Lets the window paint its cleared state before the long work. False means that the window was
// destroyed meanwhile; the listener is then already resumed, and the caller has to return without
// touching a member.
bool TmdiDURazed::breatheBeforeTreeWork(const QStringList &files)
{
    const QPointer<TmdiDURazed> self(this);
    QCoreApplication::processEvents();
    if (!self) {
        DiscDrives::ResumeCDListener();
        return false;
    }
    CatalogueFiles = files;
    return true;
}

// Returns true when the files were gone through to the end; a file that could not be read does not
// change that. It returns false when another job is running, the load was stopped, or the window
// is closing or gone.
bool TmdiDURazed::LoadCatalogues(const QStringList &files)
{
    if (m_busy)
        return false;
    const QPointer<TmdiDURazed> self(this);
    beginTreeWork();
    pbpan->show();
    pnlSearch->show();
    if (!breatheBeforeTreeWork(files))
        return false;

    bool completed = true;
    for (qsizetype i = 0; i < files.size() && completed; ++i) {
        completed = loadOne(files.at(i), int(i), int(files.size()));
        if (!self) {
            DiscDrives::ResumeCDListener();
            return false;
        }
    }
    // A stopped load leaves nothing behind: the catalogues already added go as well. A stopped
    // search, by contrast, keeps what it found.
    if (!completed)
        m_tree->clear();
    finishLoad();
    DiscDrives::ResumeCDListener();
    m_busy = false;
    return completed;
}

// Reads one catalogue and adds it to the tree. False ends the whole load, for a stop or a closing
// window; an unreadable file gets a message and returns true, so the next one is still tried.
bool TmdiDURazed::loadOne(const QString &fileName, int index, int count)
{
    const QPointer<TmdiDURazed> self(this);
    Breather breather;
    // The bar shows the files already done: the second of four has index 1 and sets it to 25.
    pb1->setValue(index * 100 / std::max(1, count));
    QFile file(fileName);
    std::optional<CatalogueFile::Catalogue> catalogue;
    // A file that does not open leaves the catalogue empty, so it gets the same message as one
    // that cannot be parsed.
    if (file.open(QIODevice::ReadOnly))
        catalogue = CatalogueFile::read(file.readAll());
    file.close();
    breather.now();
    // self has to be tested first, since isClosing() is a call on the window.
    if (!self || isClosing())
        return false;
    if (!catalogue) {
        ShowMessageDialog(Message(43, {fileName}), MsgDlgType::Error, mbOK);
        // The message box runs an event loop, in which the window may have been closed.
        return self && !isClosing();
    }

    QList<CatalogueTree::Node> nodes = CatalogueTree::layout(*catalogue);
    // Built apart from the tree and added whole.
    CatalogueTreeModel::Builder tree(
        CatalogueWalk::caption(fileName, catalogue->description, catalogue->date), fileName,
        DURazedSettings::ShowSize(), m_treeImages);

    // Counted beforehand as the whole for the second bar, which moves with folders and not with
    // files.
    const auto folderNodes = std::count_if(nodes.cbegin(), nodes.cend(), [](const auto &node) {
        return node.kind == CatalogueTree::NodeKind::Folder;
    });
    qsizetype foldersDone = 0;
    // Starts at 1 because the builder already has node 0, the catalogue's own. Layout node 5 with
    // parent 2 is added under builder node 2 and becomes node 5 there.
    for (qsizetype i = 1; i < nodes.size(); ++i) {
        const CatalogueTree::Node &node = nodes.at(i);
        // The layout's nodes come parent first, so each keeps its number.
        if (node.kind == CatalogueTree::NodeKind::Folder) {
            tree.add(node.parent, CatalogueTreeModel::Folder, qint32(i));
            ++foldersDone;
            pb2->setValue(int(foldersDone * 100 / std::max<qsizetype>(1, folderNodes)));
        } else {
            tree.add(node.parent, CatalogueTreeModel::File, qint32(i));
        }
        if (breather.breathe()) {
            if (!self || isClosing())
                return false;
            if (StopRequested)
                return false;
        }
    }
    // The nodes are moved out here, after the loop's last use of them. Until this call the tree
    // model knows nothing of the catalogue, so leaving the loop early needs no undoing.
    m_tree->append(std::move(tree), std::make_shared<LoadedCatalogueTexts>(
                                        std::move(nodes), std::move(catalogue->files)));
    return !StopRequested;
}

void TmdiDURazed::finishLoad()
{
    pnlSearch->hide();
    FoundTreeView->show();
    FoundTreeView->unsetCursor();
}

void TmdiDURazed::doExpandTree()
{
    // Hidden while it expands, with the events run in between so that the hiding is seen before
    // the long call starts.
    FoundTreeView->hide();
    QCoreApplication::processEvents();
    FoundTreeView->expandAll();
    FoundTreeView->show();
}

void TmdiDURazed::doCollapseTree()
{
    FoundTreeView->collapseAll();
}

void TmdiDURazed::doPageChange(int index)
{
    // The nested call finds the tab already current and goes straight to the page, so it goes one
    // level deep.
    if (ts->currentIndex() != index)
        ts->setCurrentIndex(index); // comes back here through the tab bar
    nb->setCurrentIndex(index);
}

void TmdiDURazed::ShowControlsByTag(int tag, bool hide)
{
    for (QWidget *widget : findChildren<QWidget *>()) {
        // Widgets without the property give an invalid value; without that test they would count
        // as tag 0.
        const QVariant value = widget->property(TPanelOC::TagProperty);
        if (value.isValid() && value.toInt() == tag)
            widget->setVisible(!hide);
    }
}

void TmdiDURazed::showSearchCaption(const QString &fragment)
{
    setWindowTitle(QStringLiteral("DURazed - ") + Message(365) + QStringLiteral(": ") + fragment);
}

// --- searching -------------------------------------------------------------

struct TmdiDURazed::SearchCounts
{
    // The three switches are the settings as they were when the search began; the numbers below
    // run on over its catalogues.
    bool progress = false;
    bool found = false;
    bool read = false;
    qsizetype foldersRead = 0;
    qsizetype recordsRead = 0;
    qsizetype hits = 0;
    // Shared by the whole search, so the time spent on many small catalogues adds up to a breath.
    Breather breather;
};

void TmdiDURazed::SearchArchives()
{
    if (m_busy || !QuibMain || !QuibMain->Documents || !QuibMain->Documents->openDialogIn)
        return;
    // Both dialogs run event loops, so the window is tested after each. m_busy is not set yet
    // during them, which is why runSearch() tests it again.
    const QPointer<TmdiDURazed> self(this);
    const QStringList files = QuibMain->Documents->openDialogIn(DocumentDispatcher::CatalogueFilter,
                                                                DURazedSettings::Path(), true);
    if (!self || files.isEmpty())
        return;
    TDURazedSearch *dialog = TDURazedSearch::instance();
    if (dialog->exec() != QDialog::Accepted || !self)
        return;
    runSearch(files, dialog->criteria());
}

// Searches the files and shows the hits in the tree and the list as they come. It returns true
// after the last file, and false when another job is running, the search was stopped, or the
// window is closing or gone. Hits found before a stop stay.
bool TmdiDURazed::runSearch(const QStringList &files, const CatalogueSearch::Criteria &criteria)
{
    if (m_busy)
        return false;
    const QPointer<TmdiDURazed> self(this);
    showSearchCaption(criteria.fragment);
    beginTreeWork();

    SearchCounts counts;
    // Filled once, so the worker threads and a walk cut short by a stop follow the same settings.
    CatalogueWalk::Options options;
    options.tree = DURazedSettings::ShowTree();
    options.sizes = DURazedSettings::ShowSize();
    options.images = m_treeImages;
    counts.progress = DURazedSettings::ShowProgress();
    counts.found = DURazedSettings::ShowFoundNum();
    counts.read = DURazedSettings::ShowReadNum();
    // The panel appears if at least one of its parts does; the parts are then shown or hidden one
    // by one.
    pnlSearch->setVisible(counts.progress || counts.found || counts.read);
    pbpan->setVisible(counts.progress);
    prpan->setVisible(counts.found || counts.read);
    f1->setVisible(counts.found);
    f2->setVisible(counts.found);
    d1->setVisible(counts.read);
    d2->setVisible(counts.read);
    f2->setText(QStringLiteral("0"));
    d2->setText(QStringLiteral("0"));
    // Drops the rows of the search before, together with the catalogues they refer to.
    m_found->clear();
    m_found->setShowsSizes(options.sizes);
    if (!breatheBeforeTreeWork(files))
        return false;

    bool completed = true;
    // The catalogues are read, searched and walked on worker threads; the
    // window shows them one by one, in order.
    SearchAhead searching(files, criteria, options);
    for (qsizetype i = 0; i < files.size() && completed; ++i) {
        // With three files the bar goes 0, 33, 66. The loop is not entered for an empty list, so
        // there is no division by zero.
        if (counts.progress)
            pb1->setValue(int(i * 100 / files.size()));
        completed = searchOne(files.at(i), searching.take(i), options, counts);
        // The window is gone, so no member may be touched; the listener is not a member and is
        // still resumed.
        if (!self) {
            DiscDrives::ResumeCDListener();
            return false;
        }
    }
    // The counters were last shown at some breath, so the final numbers have to be written here.
    showSearchCounts(counts);
    if (completed) {
        QApplication::beep();
        // The next search sets the visibility of these labels anew, so hiding them here does not
        // last.
        ShowControlsByTag(CounterTag, true);
    }
    FoundTreeView->unsetCursor();
    FoundTreeView->show();
    DiscDrives::ResumeCDListener();
    if (completed)
        QApplication::beep();
    pnlSearch->hide();
    m_busy = false;
    if (completed && QuibMain)
        QuibMain->RefreshWindowList();
    return completed;
}

void TmdiDURazed::showSearchCounts(const SearchCounts &counts)
{
    if (counts.found)
        f2->setText(QString::number(counts.hits));
    // Reads as "12 / 3400": folders gone through, then records.
    if (counts.read)
        d2->setText(QString::number(counts.foldersRead) + QStringLiteral(" / ") +
                    QString::number(counts.recordsRead));
}

// Shows one searched catalogue step by step. False ends the search, for a stop or a closing
// window; a catalogue that could not be read gets a message and returns true, so the search goes
// on.
bool TmdiDURazed::searchOne(const QString &fileName, SearchAhead::Catalogue catalogue,
                            const CatalogueWalk::Options &options, SearchCounts &counts)
{
    const QPointer<TmdiDURazed> self(this);
    Breather &breather = counts.breather;
    // The window breathes now and then, not after every catalogue: a
    // repaint costs more than searching a small catalogue.
    breather.breathe();
    if (!self || isClosing())
        return false;
    if (!catalogue.searched) {
        ShowMessageDialog(Message(43, {fileName}), MsgDlgType::Error, mbOK);
        return self && !isClosing();
    }
    const CatalogueSearch::Searched &searched = *catalogue.searched;
    CatalogueWalk &walk = *catalogue.walk;

    // The rows of the steps shown so far go to the list.
    const qsizetype recordsBefore = counts.recordsRead;
    const qsizetype hitsBefore = counts.hits;
    // The catalogue gets its number with its first row, so one without hits never enters the list.
    int listed = -1; // the catalogue's number in the found-file list
    qsizetype rowsListed = 0;
    // rowsAfter is a running total, so steps may be skipped between calls. If 3 rows are listed
    // and this step's total is 7, rows 3 to 6 are appended; with an unchanged total just the
    // counters move.
    auto showSteps = [&](qsizetype step) {
        counts.recordsRead = recordsBefore + walk.recordsAfter[size_t(step)];
        counts.hits = hitsBefore + walk.rowsAfter[size_t(step)];
        const qsizetype rows = walk.rowsAfter[size_t(step)];
        if (rows == rowsListed)
            return;
        if (listed < 0)
            listed = m_found->addCatalogue(walk.hits);
        std::vector<FoundListModel::Row> added;
        added.reserve(size_t(rows - rowsListed));
        for (qsizetype r = rowsListed; r < rows; ++r)
            added.push_back({listed, walk.rows[size_t(r)]});
        m_found->append(added);
        rowsListed = rows;
    };

    // After every folder: the counters, and the stop command.
    showSteps(0);
    // Step 0 is the state before the first folder, so the folders counted start with step 1.
    for (qsizetype step = 1; step < walk.steps(); ++step) {
        ++counts.foldersRead;
        // Rows and counters are brought up to date just when the window breathes; the steps
        // between are caught up by the next showSteps().
        if (breather.breathe()) {
            if (!self || isClosing())
                return false;
            showSteps(step);
            // The smaller of the two keeps the bar at 100 where the walk has more steps than there
            // are folders.
            if (counts.progress)
                pb2->setValue(int(std::min(step, searched.folderCount()) * 100 /
                                  std::max<qsizetype>(1, searched.folderCount())));
            showSearchCounts(counts);
        }
        if (StopRequested) {
            // What was found so far stays as it is, open folders and all.
            showSteps(step);
            if (options.tree) {
                // The worker has walked the whole catalogue, so its tree may hold hits beyond the
                // stop. A second walk up to this step gives a tree that agrees with the list, and
                // its nodes refer to the hits of that same walk.
                CatalogueWalk cut = CatalogueWalk::walk(searched, fileName, options, step);
                m_tree->append(std::move(*cut.tree), cut.hits);
            }
            return false;
        }
    }
    // Lists the rows that came after the last breath.
    showSteps(walk.steps() - 1);
    // A catalogue without hits has no children below node 0 and is left out of the tree.
    if (walk.tree && walk.tree->childCount(0) > 0)
        m_tree->append(std::move(*walk.tree), walk.hits);
    return true;
}

// --- sorting ---------------------------------------------------------------

void TmdiDURazed::sortListview(QAbstractItemView *list, int column)
{
    // A second click on the same column turns the direction, and another column starts at 1. The
    // column and direction are kept for the window and not for each list.
    if (column == SortColumn)
        SortDirection = -SortDirection;
    else
        SortDirection = 1;
    SortColumn = column;

    // The cast relies on these three views having models derived from SortedListModel; another
    // view must not be let through without one.
    if (list == ScannedDirList || list == ScannedFileList || list == FoundFileList)
        static_cast<SortedListModel *>(list->model())->sortRows(column, SortDirection);
}

// --- opening a catalogued item ---------------------------------------------

QStringList TmdiDURazed::nodeParts(const QModelIndex &node)
{
    QStringList parts;
    // Climbs from the node and stops below the top one, which is the catalogue and no part of the
    // path.
    for (QModelIndex at = node; at.isValid() && at.parent().isValid(); at = at.parent()) {
        // A node may stand for several folders too deep for the tree.
        const QStringList pieces = at.data().toString().split(QLatin1Char('\\'));
        // Pieces go in backwards because each is put in front: for "c.txt" below "A\B" the list
        // grows from c.txt to B, c.txt and then A, B, c.txt.
        for (auto it = pieces.crbegin(); it != pieces.crend(); ++it)
            parts.prepend(*it);
    }
    return parts;
}

// Opens the folder or file a tree node stands for, from the disc in the drive. It checks the path,
// asks for the disc by its caption, and asks again until the item is found there or the user
// cancels.
void TmdiDURazed::doRunItem(const QModelIndex &node)
{
    // The node's kind is its own data: with the pictures switched off it is
    // the same folder or file.
    if (!node.isValid() || !node.parent().isValid())
        return;
    const int kind = node.data(CatalogueTreeModel::KindRole).toInt();
    if (kind != ImgFolder && kind != ImgFile)
        return;
    const bool folder = kind == ImgFolder;
    const QStringList parts = nodeParts(node);
    QModelIndex top = node;
    while (top.parent().isValid())
        top = top.parent();
    const QString disc = top.data().toString();

    // Refused before the disc is asked for, since no disc could make such a path usable.
    if (!ItemOpener::validParts(parts)) {
        const QString refused = text("BadPath", "Az elérési útvonal nem megengedett: %1")
                                    .arg(parts.join(QLatin1Char('\\')));
        ShowMessageDialog(Message(0, {refused}), MsgDlgType::Error, mbOK);
        return;
    }

    const QPointer<TmdiDURazed> self(this);
    if (ShowMessageDialog(Message(44, {QString(kLineBreak + disc)}), MsgDlgType::Confirmation,
                          mbOK | mbCancel) != mrOk)
        return;
    QString path;
    // The drive is looked up anew in each round, because the disc may have been changed while the
    // box was open.
    for (;;) {
        const std::optional<Volumes::Volume> drive =
            DiscDrives::CDDriveLetter().isNull() ? std::nullopt
                                                 : DiscDrives::volume(DiscDrives::CDDriveLetter());
        if (drive && drive->isMounted()) {
            const std::optional<QString> found = ItemOpener::itemPath(drive->mountRoot, parts);
            // The item has to be there and of the same kind. This is also how a wrong disc is
            // noticed: it lacks the item, and the question comes again.
            if (found && (folder ? QFileInfo(*found).isDir() : QFileInfo(*found).isFile())) {
                path = *found;
                break;
            }
        }
        if (ShowMessageDialog(Message(45, {kTwoBreaks, QString(kLineBreak + disc)}),
                              MsgDlgType::Error, mbOK | mbCancel) != mrOk)
            return;
    }
    // The boxes ran event loops. The loop above uses no members, but the calls below do need the
    // window.
    if (!self)
        return;
    if (folder)
        runFolder(path);
    else
        runFile(path);
}

// Yes gives the folder to the desktop, any other answer opens it inside this program.
void TmdiDURazed::runFolder(const QString &path)
{
    if (ShowMessageDialog(Message(46, {kTwoBreaks}), MsgDlgType::Confirmation, mbYes | mbNo) ==
        mrYes) {
        ItemOpener::open(path);
        return;
    }
    if (QuibMain && QuibMain->Documents)
        QuibMain->Documents->doOpen(path);
}

// Yes opens the file with the program named in the question; any other answer opens it inside this
// program. Declining the second question, about running a program, opens it nowhere.
void TmdiDURazed::runFile(const QString &path)
{
    const QString application = ItemOpener::applicationFor(path);
    if (ShowMessageDialog(Message(47, {kTwoBreaks, kTwoBreaks, application}),
                          MsgDlgType::Confirmation, mbYes | mbNo) == mrYes) {
        // A program or script would run: that takes a question of its own.
        if (ItemOpener::isProgram(path) &&
            ShowMessageDialog(text("RunProgram", "A(z) %1 program vagy parancsfájl: a rendszer "
                                                 "futtatná. Valóban megnyitja?")
                                  .arg(path),
                              MsgDlgType::Warning, mbYes | mbNo) != mrYes)
            return;
        ItemOpener::open(path);
        return;
    }
    if (!QuibMain)
        return;
    // Files still waiting in the list are dropped, so that just this one is opened.
    QuibMain->PendingFiles.clear();
    QuibMain->PendingFiles.append(path);
    QuibMain->OpenPendingFiles();
}

// --- the scan ------------------------------------------------------------------

void TmdiDURazed::doArchiveDisc(QChar drive)
{
    if (m_busy)
        return;
    TDURazedArchiveDisc *dialog = TDURazedArchiveDisc::instance();
    // Set for the whole run of the dialog, so no load, search or second scan can start in this
    // window meanwhile.
    m_busy = true;
    const QPointer<TmdiDURazed> self(this);
    DiscDrives::SuspendCDListener();
    dialog->run(this, drive);
    DiscDrives::ResumeCDListener();
    if (!self)
        return;
    m_busy = false;
    if (StopRequested) {
        // Cleared here because the start of a scan does not do it: a stop left standing would
        // discard the next one.
        StopRequested = false;
        discardScan();
    }
}

// Empties the scanned page for a new disc. The two counts have to go to 0 with the lists, or
// takeScanned() would pass over the new disc's first entries.
void TmdiDURazed::beginScan(const QString &description, const QString &date)
{
    doPageChange(2);
    m_scannedDirs->clear();
    m_scannedFiles->clear();
    m_takenFolders = 0;
    m_takenFiles = 0;
    cdname->setText(description);
    cddate->setText(date);
    cdfile->setText(QStringLiteral("unknown.CDQ"));
}

// Adds what the scanner found since the last call: with 100 folders taken and 130 there now, the
// new ones start at index 100. This needs the same scanner, with lists that just grow, until the
// next beginScan().
void TmdiDURazed::takeScanned(const DiscScanner &scanner)
{
    m_scannedDirs->append(scanner.folders, m_takenFolders);
    m_takenFolders = scanner.folders.size();
    m_scannedFiles->append(scanner.files, m_takenFiles);
    m_takenFiles = scanner.files.size();
}

void TmdiDURazed::discardScan()
{
    clearScan();
    // Has to follow clearScan(), which empties this label too.
    cdfile->setText(QStringLiteral("ismeretlen.CDQ"));
}

void TmdiDURazed::clearScan()
{
    m_scannedDirs->clear();
    m_scannedFiles->clear();
    m_takenFolders = 0;
    m_takenFiles = 0;
    cdname->clear();
    cddate->clear();
    cdfile->clear();
}

void TmdiDURazed::showScannedLists(bool shown)
{
    ScannedDirList->setVisible(shown);
    ScannedFileList->setVisible(shown);
}

bool TmdiDURazed::scannedListsShown() const
{
    // isVisible() would also be false while another page is in front; isHidden() tells whether the
    // list itself was hidden.
    return !ScannedFileList->isHidden();
}

// Writes the catalogue from the two scanned lists, not from the scanner, so it holds what
// takeScanned() has brought in. On failure it returns false and fills error, which must not be
// null.
bool TmdiDURazed::WriteCatalogue(const QString &fileName, const QString &description,
                                 const QString &date, QString *error)
{
    CatalogueFile::Catalogue catalogue;
    catalogue.description = description;
    catalogue.date = date;
    catalogue.folders = m_scannedDirs->folders();
    catalogue.files = m_scannedFiles->files();
    const QByteArray bytes = CatalogueFile::write(catalogue);
    QSaveFile file(fileName);
    // The order counts: commit comes after a complete write. Until then QSaveFile keeps the new
    // bytes apart, so a failed write leaves an existing catalogue as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !CommitSaveFile(file)) {
        // The labels keep naming the catalogue they named before.
        *error = fileName + QStringLiteral(": ") + SaveFileError(file);
        return false;
    }
    cdname->setText(description);
    cddate->setText(date);
    cdfile->setText(fileName);
    return true;
}
