#pragma once

#include "conditions.h"
#include "shared/drawnlist.h"
#include "sessionfile.h"
#include "sqlpage.h"

#include "frame/mdichild.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <memory>

class DbDatabase;
class DbGrid;
class DbGridPrint;
class DbMemoPanel;
class DbSearchBar;
class QSplitter;
class TmdiDetail;
class DbRowModel;
class DbSession;
class DbTablePanel;
class LazyQueryModel;
class QAbstractItemModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class SqlWorker;
struct TableExportSource;
class TDAVidarThreadInfo;
class TQueryBuilderPage;
class TPanelOC;

// The database browser window ("DAVidar"). It works inside one engine session
// and one connection: a private session with temporary folders of its own,
// or the session and connection of another database window that it borrows.
// It keeps SQL pages in a tree, shows the selected one in its editor, runs
// SQL on its own thread or on a worker thread and shows the result in its
// grid, keeps an SQL log and saves its pages and its session.
class TmdiDAVidar : public MdiChild
{
    Q_OBJECT

public:
    enum class SessionChoice {
        // Offer the sessions of the other windows (when there are any).
        Ask,
        // A private session without asking.
        Private,
        // The session of the given owner, without asking.
        Borrow,
    };

    explicit TmdiDAVidar(SessionChoice choice = SessionChoice::Ask, TmdiDAVidar *owner = nullptr,
                         QWidget *parent = nullptr);
    ~TmdiDAVidar() override;

    int childKind() const override { return DbBrowser; }
    int formTag() const override { return 3; }
    bool queryClose() override;
    bool saveCommand(bool saveAs) override;
    void saveAllCommand(QHash<int, int> &answers) override;
    QString projectFileName() const override { return FSessionFile; }
    // The main menu's print command: the query's text or the grid.
    void printDocument(QPrinter *printer) override;

    // --- session and connection ---
    DbSession *session() const;
    DbDatabase *database() const;
    TmdiDAVidar *sessionOwner() const { return FSessionOwner; }
    bool ownsSession() const { return !FSessionOwner; }
    // The connection's database name; empty before a connection.
    QString databaseTitle() const;
    bool isConnected() const;
    // The windows borrowing this window's session, in window order.
    QList<TmdiDAVidar *> borrowers() const;
    // The number that stands for the window's handle in its session's name and
    // its session file's default name.
    int handle() const { return m_handle; }
    // The temporary folders of a private session (empty for a borrowed one).
    QStringList temporaryFolders() const;

    void btnConnectClick();
    void doAliasChange();
    void doUpdateControls();
    void RefreshTableNames(bool SystemTables);
    void doFilterTablelist();
    void btnSaveClick();
    void btnCancelClick();
    QString tableFilter() const { return FTableFilter; }

    // --- SQL pages ---
    void doAddPage();
    tsqls *NewSQLPage(const QString &Caption);
    void doDelPage();
    void doEditPage();
    // Saves the page at tree position PageNode (1 the first page); the file
    // written, or empty when nothing was written.
    QString SaveSQLPage(int PageNode, bool Ask, bool SaveAs, bool OnlyIfFile);
    // A page read from a page file, added and selected (the file dispatch).
    tsqls *addPageFromFile(const QString &fileName);
    // The editor's text into the page it shows.
    void storeEditorText();
    void SpeedButton6Click(); // older history entry
    void SpeedButton7Click(); // newer history entry
    void doInsertTableName();
    void doInsertColName();
    void sqldClick();

    QList<tsqls *> pages() const;
    // The page of the selected tree node (nullptr when none is selected).
    tsqls *selectedPage() const;
    // What the grid shows, for the table export: the open table, else the
    // query's result; false when neither is open.
    bool exportSource(TableExportSource *source) const;
    tsqls *currentPage() const { return FCurrentPage; }
    // The page at tree position (1 the first page); nullptr when none.
    tsqls *pageAt(int position) const;
    int pagePosition(const tsqls *page) const;
    QTreeWidgetItem *pageNode(const tsqls *page) const;
    void selectPage(tsqls *page);
    int pageImage(const tsqls *page) const;

    // --- running SQL ---
    // The one road for running SQL in this window: the editor's text
    // (useEditor) or a statement handed in by another command. Values for a
    // handed-in statement go bound to its "?" placeholders, never into its
    // text; with values the text must be exactly one statement.
    void RunSQL(const QString &Text, bool UseEditor, const QVariantList &Params = {});
    bool isRunning() const { return FRunning != 0; }
    // The query's result (also while the grid shows nothing).
    LazyQueryModel *query() const { return q; }
    bool queryOpen() const { return m_queryOpen; }
    QStringList querySql() const { return m_querySql; }
    // Table mode: the table shown for browsing.
    QString tableName() const { return m_tableName; }
    bool tableOpen() const { return m_tableOpen; }
    // The table's rows (also while the grid shows nothing).
    DbRowModel *table() const { return dbtable; }
    // The index the open table is ordered by (empty: none chosen).
    QString tableIndexName() const;
    void cancelRun();

    // --- tables ---
    void cbtablesChange();
    void s3Click();
    void s4Click();
    void s5Click();
    // The schema commands: change a column's name, type or length, drop a
    // column, drop a table. Each runs in one transaction on this window's
    // connection; a failure leaves the table as it was.
    void s6Click();
    void s7Click();
    void s8Click();
    // Fills the table information dialog for the chosen table.
    void doTableInfo();
    // GetColumnType: whether "table.column" names a column, and its type.
    bool GetColumnType(const QString &Text, ColumnTypeInfo *info);
    // Describes the procedure chosen in cbProcik: its parameters with their
    // direction and type (the procedure is not run).
    void s13Click();
    // The right-button variants: the statement goes into the editor and runs
    // as the current page.
    void s3MouseDown();
    void s4MouseDown();
    void s5MouseDown();
    // Transaction mode of the window's own session.
    void s10Click();
    // Editable query: while s11 is down, a page that selects the rows of one
    // table as they are shows them editable; the page runs again.
    void s11Click();
    // The rows of such a query (also while the grid shows nothing).
    DbRowModel *liveQuery() const { return qLive; }
    // Orders the grid by one of its columns (the clicked one).
    void doOrderBy(int column);

    // --- detail windows, the cell button, the memo panel ---
    // m6MasterDetail: a detail window of the table or query shown.
    void CreateMasterDetailWindow();
    // A detail window of parent's table (nullptr: of this window's grid).
    TmdiDetail *createDetailOf(TmdiDetail *parent);
    // btnLesz (FromCombo false) and s22 (true): a table in a window of its own.
    TmdiDetail *DetachTableEditor(bool FromCombo);
    // The cell button of grid (this window's or one of its detail windows').
    void doEditButton(DbGrid *grid);
    // The memo panel follows the current column.
    void dbgColEnter();
    void btnMemoEditClick();
    // s10 and the grid's fixed colour as the session's transaction stands,
    // here, in the windows borrowing the session and in their detail windows.
    void showTransactionState();

    // --- a lost connection ---
    // After a failure: when the server has dropped the connection, tells so
    // (with error) and offers to connect again. True when it was a lost
    // connection, told here.
    bool tellLostConnection(const QString &error);
    // Connects again as before, after the server dropped the connection:
    // the table's rows are read again (a record being edited stays to be
    // written), query results are gone. False when it failed (told).
    bool reconnectDatabase();

    // --- session files ---
    bool SaveSession(const QString &FileName);
    bool LoadSession(const QString &FileName);
    SessionFile::Window sessionBlock();
    void applySessionBlock(const SessionFile::Window &block);

    // --- the SQL log ---
    void log(const QString &line);

    QString FSessionFile;

    QWidget *Panel1 = nullptr;
    QToolButton *btnConnect = nullptr;
    QStackedWidget *nb = nullptr;
    QLineEdit *tablesFilter = nullptr;
    QToolButton *btnSave = nullptr;
    QToolButton *btnCancel = nullptr;
    QToolButton *systabl = nullptr;
    QToolButton *s21 = nullptr;
    DrawnComboBox *cbtables = nullptr;
    QToolButton *s3 = nullptr;
    QToolButton *s4 = nullptr;
    QToolButton *s10 = nullptr;
    QToolButton *s11 = nullptr;
    QToolButton *si1 = nullptr;
    DrawnComboBox *cbcols = nullptr;
    QToolButton *s5 = nullptr;
    QToolButton *si2 = nullptr;
    QToolButton *s6 = nullptr;
    QToolButton *s7 = nullptr;
    QToolButton *s8 = nullptr;
    TQueryBuilderPage *ts2 = nullptr;
    QComboBox *cbProcik = nullptr;
    QToolButton *s13 = nullptr;
    QToolButton *s22 = nullptr;
    QToolButton *btnLesz = nullptr;
    TPanelOC *PanelOC1 = nullptr;
    DbSearchBar *searchBar = nullptr;
    QSplitter *memspl = nullptr;
    DbMemoPanel *pnldbm = nullptr;
    QTabWidget *pagek = nullptr;
    QWidget *ts1 = nullptr;
    QWidget *ts3 = nullptr;
    TPanelOC *pocSQLTree = nullptr;
    QWidget *Splitter5 = nullptr;
    QTreeWidget *sqlk = nullptr;
    QPlainTextEdit *sqltext = nullptr;
    QToolButton *bAddSQLPage = nullptr;
    QToolButton *bDelSQLPage = nullptr;
    QToolButton *bEditSQLPage = nullptr;
    QToolButton *SpeedButton6 = nullptr;
    QToolButton *SpeedButton7 = nullptr;
    QToolButton *SpeedButton8 = nullptr;
    QLabel *dbgCaption = nullptr;
    QStackedWidget *dbgPanel = nullptr;
    QLabel *dbgWait = nullptr;
    DbGrid *dbg = nullptr;
    DbTablePanel *tblPanel = nullptr;
    QPlainTextEdit *debm = nullptr;
    QToolButton *sqld = nullptr;
    QMenu *pcPopUp = nullptr;
    // The grid's printing ("gp"), its commands and its progress.
    DbGridPrint *gpPrint = nullptr;

Q_SIGNALS:
    // A run of this window ended (on either road, also when it failed).
    void runFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    QWidget *createHeader();
    QWidget *createSqlPage();
    QWidget *createLogPage();
    void createLayoutMenu();
    void setupSession(SessionChoice choice, TmdiDAVidar *owner);
    void setDatabase(DbDatabase *database);
    void afterConnect();
    void setCaption(const QString &table = QString());
    void closeDatasets();
    void closeQuery();
    void closeTable();
    void showGrid(QAbstractItemModel *model, const QString &caption);
    void releaseSession();
    // Drops the records whose write failed and that have not changed since.
    void dropFailedEdits();
    // The grid is about to show something else: its detail windows are told.
    void dbtableBeforeClose();

    QTreeWidgetItem *makeTreeNode(tsqls *page, int image);
    void addTreePage(tsqls *page);
    bool hasPage(const tsqls *page) const;
    void removePage(tsqls *page);
    void clearPages();
    void sqlkChange(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void sqlkEdited(QTreeWidgetItem *item, int column);
    void showPageText(tsqls *page);
    void setPageImage(tsqls *page);
    bool autoRunAllowed(const QString &text) const;
    QString editorText() const;
    bool writePageFile(tsqls *page, const QString &fileName);

    // Who a run is for. Only the user's own run (F12, the run button, a
    // command's statement) may change the database. A run again of what ran
    // before (ordering a result, the editable query switched) runs read-only.
    // So does a run the user did not ask for (a page entered, a session
    // file's query): what could change the database does not run, and the
    // status line says why, with no error box.
    enum class RunKind { Asked, Rerun, PageEntered, FromFile };
    void runSql(const QString &Text, bool UseEditor, const QVariantList &Params, RunKind kind);
    // The window thread's road; false when the run failed.
    bool runOnWindowThread(const QStringList &lines, bool fromEditor, const QVariantList &params,
                           RunKind kind = RunKind::Asked);
    void reportUnaskedRunError(const QString &error, RunKind kind);
    void startWorker(RunKind kind);
    // The query result read through a connection the server dropped.
    void dropQueryResult();
    void workerFinished();
    void applyWorkerOutcome(bool ok, bool isSelect, qint64 rows, const QDateTime &started,
                            const QDateTime &finished, const QString &error);
    void reportRunError(const QString &error);
    void openTable(const QString &table);
    // Runs statements of a schema command on a temporary page, in one
    // transaction; false when one failed (reported like a failed run).
    bool runSchemaStatements(const QString &caption, const QStringList &statements);
    void createBuilderPage();

    bool saveSessionWithDialog();

    int m_handle;
    QPointer<TmdiDAVidar> FSessionOwner;
    std::unique_ptr<DbSession> m_ownSession;
    DbDatabase *m_db = nullptr;
    bool FIsOracle = false;
    QString FTableFilter;

    QList<tsqls *> FPages;
    // The tree node of every page.
    QHash<const tsqls *, QTreeWidgetItem *> m_nodes;
    tsqls *FCurrentPage = nullptr;
    // The page whose text the editor shows.
    tsqls *m_shownPage = nullptr;
    bool m_changingPage = false;

    LazyQueryModel *q = nullptr;
    QStringList m_querySql;
    // The values bound to the query's placeholders (a command's statement).
    QVariantList m_queryParams;
    // The last query the grid ordered, and what it ordered.
    QString m_unorderedQuery;
    QString m_orderedQuery;
    bool m_queryOpen = false;
    DbRowModel *dbtable = nullptr;
    DbRowModel *qLive = nullptr;
    bool liveRequested(const QString &runText) const;
    bool runTableQuery(const QString &runText, tsqls *page);
    QString m_tableName;
    bool m_tableOpen = false;

    int FRunning = 0;
    SqlWorker *FQueryThread = nullptr;
    QPointer<TDAVidarThreadInfo> m_threadInfo;
    tsqls *m_workerPage = nullptr;
    RunKind m_workerKind = RunKind::Asked;
    bool m_released = false;
};
