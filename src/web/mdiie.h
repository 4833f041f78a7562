#pragma once

#include "pagesource.h"
#include "urlparams.h"

#include "frame/mdichild.h"

#include <QUrl>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class FavouritesTree;
class QAction;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWebEngineNewWindowRequest;
class QWebEngineView;
class SplitterBar;
class TPanelOC;

// The browser window: web pages and local files in a web view, with an
// address box that keeps this window's history and the user's favourites in
// a panel beside the page; the page source as the server sends it on the
// second tab, and the address parameter editor on the third.
class TmdiIE : public MdiChild
{
    Q_OBJECT

public:
    explicit TmdiIE(QWidget *parent = nullptr);
    ~TmdiIE() override;

    int childKind() const override { return WebBrowser; }
    int formTag() const override { return 9; }
    // The find dialog searches the page source.
    QTextEdit *searchText() override { return memSource; }

    // Opens an address in the view: typed text (a web address, a local path
    // or a "file:" address) or a ready address. Other tools call it on a new
    // browser window.
    void NavigateTo(const QString &address);
    void NavigateTo(const QUrl &url);
    // What an address typed into the address box stands for.
    static QUrl addressUrl(const QString &text);

    // Opens the address of the address box; a new address goes to the top
    // of the history.
    void btnGoClick();
    // Fetches the page source of the address box.
    void btnTEXTClick();
    void ButtonBackClick();
    void ButtonForwardClick();
    void ButtonRefreshClick();
    void ButtonStopClick();
    void cbProxyClick();

    // The source tab and the find dialog on it.
    void showSourceTab();

    // Puts text at the top of the history unless an item is exactly text.
    void addToHistory(const QString &text);
    QStringList history() const;

    // The caption while a page loads: the share loaded as "(n%)", or
    // "Quib - " and the location name while the total is unknown.
    static QString ProgressCaption(int progress, int progressMax, const QString &locationName);
    // The title of the page, or its address while it has none.
    QString locationName() const;
    // The view told how far the page is: the progress bar and the caption.
    void progressChange(int progress, int progressMax);

    // Whether a page may open a new window: never while this window closes;
    // the timed question asks when the settings say so, and always for a
    // window the page opens without the user's click.
    bool newWindowAllowed(bool userInitiated);
    // Gives a window made for this one's page its history and source options.
    void copyStateTo(TmdiIE *target) const;

    // --- the address parameter editor ---
    void Button4Click(); // "Címsorból &importál"
    void Button5Click(); // "Címsorba &exportál"
    void Button1Click(); // "&Módosít"
    void Button2Click(); // "&Töröl"
    void Button3Click(); // "&Hozzáad"
    void Button6Click(); // "Paramétercsoport mentése"
    void lvParsClick();
    void lbParsClick();
    void lbParsDblClick();
    QList<UrlParams::Param> params() const;
    // The stored address of a parameter group; empty when there is none.
    QString groupAddress(const QString &name) const;

    // --- favourites ---
    // Reads the favourites folder into the tree and the popup menu; the
    // whole tree is expanded when the panel opens.
    void LoadFavourites(bool expandAll);
    // Moves node, just added to its parent, to its place among its siblings.
    void PlaceFavouriteNode(QTreeWidgetItem *node, bool isFolder);
    void RebuildFavouritesMenu();
    // Another window reloads its favourites when it becomes active; this
    // one rebuilds its menu.
    void ReloadAllFavourites();
    // The node's folder, or (withNode) the node's own file or folder.
    QString FavouriteFilePath(const QTreeWidgetItem *node, bool withNode,
                              bool trailingSeparator) const;
    // Opens a favourite of the popup menu.
    void FavouriteMenuClick(const QAction *item);
    // Writes the tree as an HTML page to fileName and opens it; false (after
    // the error box) when the file could not be written.
    bool ExportFavouritesHtml(const QString &fileName);
    void DoAddBookmark();
    void DoEditBookmark();
    void DoDelBookmark();
    void SpeedButton1Click(); // the export, after its save dialog
    // A drag of the selected node over pos (viewport coordinates) of the
    // tree: a collapsed folder opens when the mouse is on its expand button.
    bool tvFavDragOver(QTreeWidgetItem *dragged, const QPoint &pos);
    // The dragged node dropped at pos: its file or folder moves into the
    // folder there.
    void tvFavDragDrop(QTreeWidgetItem *dragged, const QPoint &pos);
    void tvFavClick(QTreeWidgetItem *node);
    void tvFavDblClick(QTreeWidgetItem *node);
    // Enter in the search box: the next node whose text holds the search.
    void bkmSearchKeyPress();
    void ocFavoriteBeforeOpen();
    void ocFavoriteContextPopup(const QPoint &pos);
    bool Splitter2CanResize(int *newSize) const;

    // What a node of the tree stands for.
    static bool isFavourite(const QTreeWidgetItem *node);
    static QString favouriteUrl(const QTreeWidgetItem *node);
    QTreeWidgetItem *favouritesRoot() const;
    QString favoritesFolder() const { return FavoritesFolder; }
    bool favouritesChanged() const { return FavouritesChanged; }

    // Becoming the active window: favourites that another window changed
    // are read again.
    void FormActivate();

    QWebEngineView *view() const { return WebBrowser1; }
    bool closingBrowser() const { return ClosingBrowser; }

    QTabWidget *PageControl1 = nullptr;
    QWidget *tsIE = nullptr;
    QWidget *tsSource = nullptr;
    QWidget *TabSheet1 = nullptr;

    TPanelOC *PanelOC1 = nullptr;
    QProgressBar *pb = nullptr;
    QToolButton *ButtonBack = nullptr;
    QToolButton *ButtonForward = nullptr;
    QToolButton *ButtonRefresh = nullptr;
    QToolButton *ButtonStop = nullptr;
    QComboBox *url = nullptr;
    QToolButton *btnGo = nullptr;
    QToolButton *btnTEXT = nullptr;
    QCheckBox *cbProxy = nullptr;
    QLineEdit *edProxy = nullptr;
    QLineEdit *edPort = nullptr;
    QLineEdit *TimeOut = nullptr;
    QCheckBox *ShowStrukt = nullptr;
    QCheckBox *cbHeader = nullptr;
    QComboBox *cbStat = nullptr;
    // The page tab's row below the top panel: the view, and the place of the
    // favourites beside it.
    QHBoxLayout *pageRow = nullptr;
    QWebEngineView *WebBrowser1 = nullptr;
    TPanelOC *ocFavorite = nullptr;
    SplitterBar *Splitter2 = nullptr;
    QToolButton *AddBookmark = nullptr;
    QToolButton *DelBookmark = nullptr;
    QToolButton *EditBookmark = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QLineEdit *bkmSearch = nullptr;
    FavouritesTree *tvFav = nullptr;
    QMenu *pmFav = nullptr;

    QSplitter *Splitter1 = nullptr;
    QListWidget *lbStatus = nullptr;
    QTextEdit *memSource = nullptr;
    PageSource *NMHTTP1 = nullptr;

    QLineEdit *edURL = nullptr;
    QTreeWidget *lvPars = nullptr;
    QLineEdit *edParName = nullptr;
    QLineEdit *edParVal = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QPushButton *Button5 = nullptr;
    QLineEdit *edParCsop = nullptr;
    QPushButton *Button6 = nullptr;
    QListWidget *lbPars = nullptr;

Q_SIGNALS:
    // The page source (and its restructuring, when asked for) is shown.
    void sourceShown();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *createPageTab();
    QWidget *createTopPanel(QWidget *parent);
    QWidget *createSourceTab();
    QWidget *createEditorTab();
    QWidget *createFavouritesPanel(QWidget *parent);
    QTreeWidgetItem *addFavouriteNode(QTreeWidgetItem *parent, const QString &text,
                                      const QString &fileName, const QString &url, bool folder);
    void AddFavouriteMenuItems(QMenu *menu, const QTreeWidgetItem *node);
    // Renames the node's file or folder; false when that failed.
    bool renameFavourite(QTreeWidgetItem *node, const QString &name);
    void tvFavEdited(QTreeWidgetItem *node, int column);
    void favouriteFailed(int message);
    void connectView();

    void WebBrowser1NewWindow2(QWebEngineNewWindowRequest &request);
    void WebBrowser1WindowClosing();
    void documentComplete();
    // Closes the window once no question of it is open.
    void closeWindow();

    void NMHTTP1Failure(int message);
    void NMHTTP1Status(const QString &text);
    void NMHTTP1Success(const QString &text);
    void restructureSource();

    // Fills the editor from address; false (after the error box) when a
    // piece could not be decoded.
    bool importAddress(const QString &address);
    QString builtAddress() const;

    QString FavoritesFolder;
    bool FavouritesChanged = false;
    // The tree is being filled: its changes are not the user's.
    bool m_fillingFavourites = false;
    bool m_activationWatched = false;
    bool ClosingBrowser = false;
    int m_questionsOpen = 0;
    bool m_closePending = false;
    // Counts the source texts shown, so a late restructuring of an older
    // one is dropped.
    int m_sourceGeneration = 0;
};

// A new, empty browser window in the main window.
TmdiIE *NewBrowserWindow();
