#pragma once

class DbGrid;
class DbMemoPanel;
class DbRowModel;
class DbSearchBar;
class DbTablePanel;
class DrawnComboBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QWidget;
class TPanelOC;
class TQueryBuilderPage;
class TmdiDAVidar;

// The controls of a database window, built and laid out in it. Only the
// window and its parts see them; other windows use the window's public
// interface. The buttons call the window's commands; the parts (pages, runs)
// connect the controls they serve themselves.
struct DAVidarForm
{
    // tableRows: the model the table panel filters and orders.
    DAVidarForm(TmdiDAVidar *window, DbRowModel *tableRows);

    // The header: connection, table list, column list.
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
    QComboBox *cbProcik = nullptr;
    QToolButton *s13 = nullptr;
    QToolButton *s22 = nullptr;

    // The pages: running SQL, building it, the log.
    QTabWidget *pagek = nullptr;
    QWidget *ts1 = nullptr;
    TQueryBuilderPage *ts2 = nullptr;
    QWidget *ts3 = nullptr;

    // The SQL tree and the editor.
    TPanelOC *pocSQLTree = nullptr;
    QWidget *Splitter5 = nullptr;
    QTreeWidget *sqlk = nullptr;
    QPlainTextEdit *sqltext = nullptr;
    TPanelOC *ocEditor = nullptr;
    QToolButton *bAddSQLPage = nullptr;
    QToolButton *bDelSQLPage = nullptr;
    QToolButton *bEditSQLPage = nullptr;
    QToolButton *SpeedButton6 = nullptr;
    QToolButton *SpeedButton7 = nullptr;
    QToolButton *SpeedButton8 = nullptr;
    QSplitter *memspl = nullptr;
    DbMemoPanel *pnldbm = nullptr;

    // The grid under its caption, with its search, index and filter bar.
    QLabel *dbgCaption = nullptr;
    QToolButton *btnLesz = nullptr;
    QStackedWidget *dbgPanel = nullptr;
    QLabel *dbgWait = nullptr;
    DbGrid *dbg = nullptr;
    TPanelOC *PanelOC1 = nullptr;
    DbTablePanel *tblPanel = nullptr;
    DbSearchBar *searchBar = nullptr;

    // The log page.
    QPlainTextEdit *debm = nullptr;
    QToolButton *sqld = nullptr;

    // The layout menu: tabs, tree and navigator placement.
    QMenu *pcPopUp = nullptr;

private:
    QWidget *createHeader(TmdiDAVidar *window);
    QWidget *createSqlPage(TmdiDAVidar *window, DbRowModel *tableRows);
    QWidget *createLogPage(TmdiDAVidar *window);
    void createLayoutMenu(TmdiDAVidar *window);
};
