#pragma once

#include "conditions.h"
#include "sessionfile.h"
#include "sqlpage.h"

#include "frame/mdichild.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <memory>

class DAVidarSessionFiles;
class DbDatabase;
class DbGrid;
class DbGridPrint;
class DbRowModel;
class DbSession;
class GridMemo;
class LazyQueryModel;
class QTreeWidgetItem;
class SchemaCommands;
class SqlPageTree;
class SqlRunController;
class TableListCommands;
class TmdiDetail;
struct DAVidarForm;
struct TableExportSource;

// The database browser window ("DAVidar"). It works inside one engine session
// and one connection: a private session with temporary folders of its own,
// or the session and connection of another database window that it borrows.
//
// The window is a form over parts that each keep one concern: its controls
// (DAVidarForm), its SQL pages (SqlPageTree), what its grid shows and how SQL
// runs (SqlRunController), its table list (TableListCommands), the schema
// commands (SchemaCommands) and its session files (DAVidarSessionFiles). Its controls are its own;
// other windows (detail windows, table synchronisation, grid printing, the structure designer) use
// the public interface below.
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
    QString projectFileName() const override;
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
    QString tableFilter() const;
    // The tables the table list offers, and the one chosen in it.
    QStringList tableNames() const;
    QString chosenTable() const;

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
    // SQL text on a new page, its caption asked for as the new page command
    // asks; false when the user cancelled.
    bool putSqlOnNewPage(const QString &sql);
    // The editor's text into the page it shows.
    void storeEditorText();
    // The keyboard goes to the SQL editor.
    void focusEditor();
    void SpeedButton6Click(); // older history entry
    void SpeedButton7Click(); // newer history entry
    void doInsertTableName();
    void doInsertColName();
    void sqldClick();

    QList<tsqls *> pages() const;
    // The page of the selected tree node (nullptr when none is selected).
    tsqls *selectedPage() const;
    tsqls *currentPage() const;
    // The page at tree position (1 the first page); nullptr when none.
    tsqls *pageAt(int position) const;
    int pagePosition(const tsqls *page) const;
    QTreeWidgetItem *pageNode(const tsqls *page) const;
    void selectPage(tsqls *page);
    int pageImage(const tsqls *page) const;

    // --- running SQL and what the grid shows ---
    // The one road for running SQL in this window: the editor's text
    // (useEditor) or a statement handed in by another command. Values for a
    // handed-in statement go bound to its "?" placeholders, never into its
    // text; with values the text must be exactly one statement.
    void RunSQL(const QString &Text, bool UseEditor, const QVariantList &Params = {});
    bool isRunning() const;
    void cancelRun();
    // The query's result (also while the grid shows nothing).
    LazyQueryModel *query() const;
    bool queryOpen() const;
    QStringList querySql() const;
    // Table mode: the table shown for browsing.
    QString tableName() const;
    bool tableOpen() const;
    // The table's rows (also while the grid shows nothing).
    DbRowModel *table() const;
    // The index order chosen for the open table (empty: none).
    QStringList tableIndexFields() const;
    // The name of the index the open table is ordered by (empty: none chosen).
    QString tableIndexName() const;
    // The rows of an editable query (also while the grid shows nothing).
    DbRowModel *liveQuery() const;
    // The grid: detail windows follow its current record.
    DbGrid *grid() const;
    // The current record's row in the grid's rows (-1: none).
    int currentRecord() const;
    // What the grid shows, for the table export: the open table, else the
    // query's result; false when neither is open.
    bool exportSource(TableExportSource *source) const;
    // The statement that reads exactly the grid's rows again, with its
    // bound values; empty when the rows cannot be read again.
    QString gridStatement(QVariantList *params) const;
    // Orders the grid by one of its columns (the clicked one).
    void doOrderBy(int column);

    // --- tables ---
    void cbtablesChange();
    void s3Click();
    void s4Click();
    void s5Click();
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

    // --- schema commands ---
    // Change a column's name, type or length, drop a column, drop a table.
    // Each runs in one transaction on this window's connection; a failure
    // leaves the table as it was.
    void s6Click();
    void s7Click();
    void s8Click();
    // Fills the table information dialog for the chosen table.
    void doTableInfo();
    // GetColumnType: whether "table.column" names a column, and its type.
    bool GetColumnType(const QString &Text, ColumnTypeInfo *info);
    // The server's comments (while "Oszlopmegjegyzések" is on): the open
    // table's after Caption, and the columns' in the titles of Grid (this
    // window's or a detail window's grid, each with its own table).
    void doTableComment(QString *Caption);
    void doColumnComments(DbGrid *Grid);
    // Describes the procedure chosen in cbProcik: its parameters with their
    // direction and type (the procedure is not run).
    void s13Click();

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
    // The log's text.
    QString logText() const;

Q_SIGNALS:
    // A run of this window ended (on either road, also when it failed).
    void runFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupSession(SessionChoice choice, TmdiDAVidar *owner);
    void setDatabase(DbDatabase *database);
    void afterConnect();
    // After this window connected: the borrowing windows follow it.
    void borrowersFollow();
    // The connection a session file names; the password is asked for.
    void connectAsFileNames(const SessionFile::Connection &connection);
    void setCaption(const QString &table = QString());
    void closeDatasets();
    void releaseSession();
    // The grid is about to show something else: its detail windows are told.
    void dbtableBeforeClose();
    // A page was entered: it runs by itself where it cannot change anything.
    void pageEntered();

    int m_handle;
    QPointer<TmdiDAVidar> FSessionOwner;
    std::unique_ptr<DbSession> m_ownSession;
    DbDatabase *m_db = nullptr;
    bool FIsOracle = false;
    bool m_released = false;

    // The parts, in the order they are made (and the reverse of their end).
    std::unique_ptr<DAVidarForm> m_form;
    std::unique_ptr<SqlPageTree> m_pages;
    std::unique_ptr<SqlRunController> m_run;
    std::unique_ptr<SchemaCommands> m_schema;
    std::unique_ptr<TableListCommands> m_tables;
    std::unique_ptr<DAVidarSessionFiles> m_files;
    GridMemo *m_memo = nullptr;
    // The grid's printing ("gp"), its commands and its progress.
    DbGridPrint *gpPrint = nullptr;
};
