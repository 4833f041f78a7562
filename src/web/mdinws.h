#pragma once

#include "newsdatabase.h"
#include "newssearch.h"

#include "frame/mdichild.h"

#include <QStringList>
#include <QVariantList>

#include <memory>

class DbSession;
class LazyQueryModel;
class NewsOutlineModel;
class QCheckBox;
class QComboBox;
class QHeaderView;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

// The news window: reads news articles offline from the news tables of its
// own engine session. Left, the search with its result list, the result as a
// thread tree, the last search statement and the outline list of a group's
// threads; right, the article shown (sender, date, subject, group, body) and
// its replies. Articles get into the tables by importing saved ".nws" files.
class TmdiNWS : public MdiChild
{
    Q_OBJECT

public:
    explicit TmdiNWS(QWidget *parent = nullptr);
    ~TmdiNWS() override;

    // The news database of the settings ("NwsType", "NEWSDB", "NwsAlias").
    static NewsDatabase::Settings settingsFromOptions();
    // Opens the window's session and the news database; false with the
    // engine's error, after which the window is of no use.
    bool openDatabase(const NewsDatabase::Settings &settings, QString *error);

    int childKind() const override { return NewsReader; }
    int formTag() const override { return 7; }
    void applyArticleFont(const QString &family, int pointSize) override;

    // Shows the article MessageHistory[historyIndex] (the thread starts for
    // the empty entry 0).
    void OpenMessage(int historyIndex);
    void doSearch();
    void doInitTree();
    void doBack();
    void doParent();
    void doKonvert2DB();

    // Navigation from the lists: each shows an article and remembers it.
    void DBGrid1DblClick();
    void dbgResultDblClick();
    void tvDblClick();
    void listaDblClick();
    // The outline tab became active or another group was chosen.
    void PageControl1Change();
    // A click on the outline list's open/close image.
    void listaMouseUp(int x);

    NewsDatabase &news() { return m_news; }
    DbSession *session() const { return m_session.get(); }
    // What the article view shows of a NEWS field of the current article.
    QVariant articleValue(const QString &field) const;
    // The article query's statement (kept while the query is closed).
    QString articleStatement() const { return m_qStatement.sql; }
    bool isArticleOpen() const { return m_qOpen; }
    // The statement the search runs (bound values aside); empty before one.
    const NewsSearchStatement &lastSearch() const { return m_search; }
    bool isBusy() const { return m_busy; }

    QStringList MessageHistory;
    QStringList ThreadIds;
    bool ListBusy = false;

    QSplitter *splitter = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *tsSearch = nullptr;
    QWidget *tsTree = nullptr;
    QWidget *tsSQL = nullptr;
    QWidget *tsList = nullptr;
    QLineEdit *edFrom = nullptr;
    QLineEdit *edSubject = nullptr;
    QLineEdit *edBody = nullptr;
    QComboBox *cbLog = nullptr;
    QCheckBox *kbnb = nullptr;
    QTableView *dbgResult = nullptr;
    QTreeWidget *tv = nullptr;
    QPlainTextEdit *sqlmemo = nullptr;
    QComboBox *cbGroups = nullptr;
    QHeaderView *hc = nullptr;
    QListView *lista = nullptr;

    QLabel *dbFrom = nullptr;
    QLabel *dbDate = nullptr;
    QLabel *dbTime = nullptr;
    QLabel *dbSubject = nullptr;
    QLabel *dbNewsgroup = nullptr;
    QPlainTextEdit *DBMemo1 = nullptr;
    QTableView *DBGrid1 = nullptr;

    QWidget *pnlLoad = nullptr;
    QLabel *lLoadGroup = nullptr;
    QLabel *lLoadSubject = nullptr;
    QLabel *lLoadDate = nullptr;
    QLabel *lLoadFile = nullptr;
    QProgressBar *pb = nullptr;

    LazyQueryModel *q = nullptr;
    LazyQueryModel *q2 = nullptr;
    LazyQueryModel *qs = nullptr;
    LazyQueryModel *qBod = nullptr;
    NewsOutlineModel *listModel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    QWidget *createSearchPage();
    QWidget *createListPage();
    QWidget *createArticlePanel();
    QWidget *createLoadPanel();
    void applySettingsFont();

    // The article query q: its statement, kept apart so an import can set
    // it back.
    struct Statement
    {
        QString sql;
        QVariantList params;
    };
    bool openArticle(const Statement &statement);
    void closeArticle();
    void showArticle();
    void showBody(const QString &messageId);
    void loadReplies();
    void showHistoryEntry(const QString &messageId);
    void fillGroups();
    void fillOutline();
    // Lets queued window messages run now and then during long work; false
    // once the window is closing.
    bool breathe(bool force = false);
    void engineError(const QString &error);
    void setCaption(const QString &caption);
    bool beginWork();
    void endWork();

    int m_handle;
    std::unique_ptr<DbSession> m_session;
    NewsDatabase m_news;
    Statement m_qStatement;
    bool m_qOpen = false;
    NewsSearchStatement m_search;
    bool m_busy = false;
    bool m_closing = false;
    qint64 m_lastBreath = 0;
};

// A new news window in the main window, its database opened as the
// settings say; nullptr (after the engine's error box) when it cannot open.
TmdiNWS *NewNewsWindow();
