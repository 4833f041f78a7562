#pragma once

#include "catalogfile.h"
#include "cataloguesearch.h"
#include "cataloguewalk.h"

#include "frame/mdichild.h"

#include <QIcon>
#include <QStringList>

class CatalogueTreeModel;
class DiscGauge;
class DiscScanner;
class FoundListModel;
class QAbstractItemView;
class QLabel;
class QModelIndex;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTreeView;
class ScanListModel;

// The disc catalogue window "DURazed". Three pages, switched by the tabs at
// the bottom: the folder tree of the catalogues loaded (or, later, of a
// search's hits), the list of found files, and the two lists of the last
// disc scan with the catalogue they were saved to. A double click on a
// folder or file of the tree asks for its disc and opens it from the CD-ROM
// drive, with the desktop's program or inside this program.
class TmdiDURazed : public MdiChild
{
    Q_OBJECT

public:
    explicit TmdiDURazed(QWidget *parent = nullptr);
    ~TmdiDURazed() override;

    int childKind() const override { return CdCatalog; }
    int formTag() const override { return 2; }

    // The pictures of the tree, by the node kinds' numbers.
    enum Image {
        ImgCatalogue = 0,
        ImgFolder = 1,
        ImgFile = 2,
        ImgSelected = 3,
        ImgSize = 4,
        ImgDate = 5
    };

    // --- commands ---
    // Asks for catalogue files in the catalogue folder and loads them.
    void ShowArchive();
    // Loads the catalogue files into the tree, one top-level node each; a
    // file without its markers is named in message 43 and skipped. False when
    // it did not run (another operation runs) or was stopped.
    bool LoadCatalogues(const QStringList &files);
    // Asks for catalogue files and what to find in them, and searches.
    void SearchArchives();
    // Searches the catalogue files: the hits go to the found-files list and,
    // with the tree setting, into the tree under their catalogue and folders
    // (folders without hits are left out). False when it did not run
    // (another operation runs) or was stopped.
    bool runSearch(const QStringList &files, const CatalogueSearch::Criteria &criteria);
    // The archive dialog on this window, with the given drive chosen (else
    // the first CD-ROM drive).
    void doArchiveDisc(QChar drive = QChar());
    void doExpandTree();
    void doCollapseTree();
    // The stop command: the running load, scan or search ends at its next step.
    void doStop() { StopRequested = true; }
    void doPageChange(int index);
    // A click on a column header of one of the three lists.
    void sortListview(QAbstractItemView *list, int column);
    // A double click on a tree node.
    void doRunItem(const QModelIndex &node);
    // Shows (hide false) or hides the controls tagged with tag.
    void ShowControlsByTag(int tag, bool hide);
    // "DURazed - Keresés: fragment", while a search shows its hits.
    void showSearchCaption(const QString &fragment);

    // Another load, scan or search runs in this window.
    bool isBusy() const { return m_busy; }
    bool StopRequested = false;
    int SortColumn = -1;
    int SortDirection = 1;
    // The catalogue files of the last load.
    QStringList CatalogueFiles;

    // --- what the archive dialog does with the window ---
    // A scan begins: the scanned page shows, its lists are emptied, the
    // description and date shown and "unknown.CDQ" as the catalogue.
    void beginScan(const QString &description, const QString &date);
    // Shows the records the scanner found since the last call.
    void takeScanned(const DiscScanner &scanner);
    // A stopped scan: its lists go, the catalogue reads "ismeretlen.CDQ".
    void discardScan();
    // The lists, the description, date and catalogue emptied.
    void clearScan();
    void showScannedLists(bool shown);
    bool scannedListsShown() const;
    // Writes the scan, in scan order, as a catalogue file (replacing one
    // that is there); false with *error (the file and the system's reason)
    // when it could not be written, the old file and the labels unchanged.
    bool WriteCatalogue(const QString &fileName, const QString &description, const QString &date,
                        QString *error);
    const ScanListModel *scannedDirs() const { return m_scannedDirs; }
    const ScanListModel *scannedFiles() const { return m_scannedFiles; }

    // The tree's picture of a node kind (the selected picture for the
    // selected state).
    QIcon treeIcon(int image) const;

private:
    void createControls();
    QTreeView *createScannedList(const char *name, ScanListModel *model);
    void applyTreeImages();
    void makeNodeIcons();
    // The start of a load or a search: the listener waits, the tree is
    // hidden and emptied, the window busy.
    void beginTreeWork();
    // Lets the window show that; false when it was closed meanwhile.
    bool breatheBeforeTreeWork(const QStringList &files);
    bool loadOne(const QString &fileName, int index, int count);
    struct SearchCounts;
    bool searchOne(const QString &fileName, SearchAhead::Catalogue catalogue,
                   const CatalogueWalk::Options &options, SearchCounts &counts);
    void showSearchCounts(const SearchCounts &counts);
    void finishLoad();
    // The node's folders and name below its catalogue node, top first.
    static QStringList nodeParts(const QModelIndex &node);
    void runFolder(const QString &path);
    void runFile(const QString &path);

    QStackedWidget *nb = nullptr;
    QTabBar *ts = nullptr;
    QWidget *pnlSearch = nullptr;
    QWidget *pbpan = nullptr;
    QWidget *prpan = nullptr;
    DiscGauge *pb1 = nullptr;
    DiscGauge *pb2 = nullptr;
    QLabel *f1 = nullptr;
    QLabel *f2 = nullptr;
    QLabel *d1 = nullptr;
    QLabel *d2 = nullptr;
    QTreeView *FoundTreeView = nullptr;
    QTreeView *FoundFileList = nullptr;
    CatalogueTreeModel *m_tree = nullptr;
    FoundListModel *m_found = nullptr;
    QWidget *ScannedInfoPanel = nullptr;
    QLabel *cdname = nullptr;
    QLabel *cddate = nullptr;
    QLabel *cdfile = nullptr;
    QSplitter *Elvalaszto = nullptr;
    QTreeView *ScannedDirList = nullptr;
    QTreeView *ScannedFileList = nullptr;
    ScanListModel *m_scannedDirs = nullptr;
    ScanListModel *m_scannedFiles = nullptr;
    QList<QIcon> ImageList1;
    QList<QIcon> m_nodeIcons; // the tree's pictures, by node kind

    bool m_busy = false;
    bool m_treeImages = true;
    // The scanner's records already shown.
    qsizetype m_takenFolders = 0;
    qsizetype m_takenFiles = 0;
};
