#include "mdidavidar.h"

#include "columnchange.h"
#include "connectparams.h"
#include "davidaraltertable.h"
#include "davidarconnect.h"
#include "davidarsessions.h"
#include "davidarsqlproperty.h"
#include "davidarstoredparameters.h"
#include "davidarthreadinfo.h"
#include "dbgrid.h"
#include "dbgridprint.h"
#include "dbimages.h"
#include "dbmemopanel.h"
#include "dbsearchbar.h"
#include "dbtablepanel.h"
#include "detailwindows.h"
#include "gridsql.h"
#include "mdidetail.h"
#include "querybuilderpage.h"
#include "tableexportcommand.h"
#include "tableinfo.h"
#include "tsdlg.h"

#include "frame/documentdispatcher.h"
#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "platform/dbdatabase.h"
#include "platform/dbmetadata.h"
#include "platform/dbpg.h"
#include "platform/dbrowmodel.h"
#include "platform/dbscript.h"
#include "platform/dbsession.h"
#include "platform/lazyquerymodel.h"
#include "platform/signalwatcher.h"
#include "platform/sqltext.h"
#include "platform/sqlworker.h"
#include "shared/colorpanel.h"
#include "shared/messagedialog.h"
#include "shared/paneloc.h"
#include "shared/statuspanels.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QShortcut>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <ranges>

namespace {

const QString kBreak = QStringLiteral("\n\r\n\r");
const QString kCaption = QStringLiteral("DAVidar");
constexpr int kPageRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSessionFilter = 6;
constexpr int kSqlFilter = 7;
constexpr int kCountLimit = 1000;

// Every database window, in the order they were made.
QList<TmdiDAVidar *> &allWindows()
{
    static QList<TmdiDAVidar *> windows;
    return windows;
}

int nextHandle()
{
    static int handle = 1000;
    return ++handle;
}

QString message(int id, const QVariantList &args = {})
{
    return MessageTable::instance().format(id, args);
}

QString text(const char *key, const char *builtIn)
{
    return TranslateText(QStringLiteral("mdiDAVidar.") + QLatin1String(key),
                         QString::fromUtf8(builtIn));
}

bool option(QCheckBox *TOptions::*box, bool fallback)
{
    return Options ? (Options->*box)->isChecked() : fallback;
}

int ask(int id, MsgDlgButtons buttons, const QVariantList &args = {})
{
    return ShowMessageDialog(message(id, args), MsgDlgType::Confirmation, buttons);
}

void errorBox(const QString &text)
{
    ShowMessageDialog(text, MsgDlgType::Error, mbOK);
}

void setStatus(const QString &text)
{
    if (!QuibMain)
        return;
    // The status line has room for one line; server errors often bring more.
    // A server's caret line points under the line above it, which on one
    // line it no longer does.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineBreak);
    lines.removeIf([](const QString &line) { return line.trimmed() == QLatin1String("^"); });
    QuibMain->setStatusText(lines.join(QLatin1Char(' ')));
}

// The server's error text of a failed run, after the number of the statement
// that failed when the text held several.
QString statementError(int count, int failed, QString error)
{
    if (count < 2 || failed < 1)
        return error;
    // The engine's own prefix gives way to the window's.
    const QString engines = QStringLiteral("%1. utasítás: ").arg(failed);
    if (error.startsWith(engines))
        error.remove(0, engines.size());
    return text("msgStatementFailed", "%1. utasítás: %2").arg(failed).arg(error);
}

QString stamp()
{
    return SqlPage::dateTimeText(QDateTime::currentDateTime());
}

// A file name chosen without an extension gets the kind's own.
QString withDefaultSuffix(const QString &fileName, const QString &suffix)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + QLatin1Char('.') + suffix;
}

QString chooseSaveFile(const QString &proposed, int filter, const QString &suffix)
{
    if (!QuibMain || !QuibMain->Documents || !QuibMain->Documents->saveDialog)
        return {};
    return withDefaultSuffix(QuibMain->Documents->saveDialog(proposed, filter, true), suffix);
}

void addToQuickList(const QString &fileName)
{
    if (QuibMain && QuibMain->Documents && QuibMain->Documents->addToQuickList)
        QuibMain->Documents->addToQuickList(fileName);
}

QToolButton *tool(QWidget *parent, const char *name, int image, const char *hint,
                  bool checkable = false)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(fullimage(image));
    button->setAutoRaise(true);
    button->setCheckable(checkable);
    button->setToolTip(QString::fromUtf8(hint));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The file column of the SQL tree: the whole name when it fits, else the
// name after its last folder separator.
class FileNameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString full = option->text;
        if (option->fontMetrics.horizontalAdvance(full) <= option->rect.width() - 6)
            return;
        const qsizetype cut =
            qMax(full.lastIndexOf(QLatin1Char('\\')),
                 qMax(full.lastIndexOf(QLatin1Char(':')), full.lastIndexOf(QLatin1Char('/'))));
        option->text = full.mid(cut + 1);
    }
};

// The bar between the SQL tree and the editor: dragging it widens or narrows
// the tree while the tree is open.
class EditorSplitterBar : public QWidget
{
public:
    EditorSplitterBar(QWidget *parent, std::function<void(int)> moved)
        : QWidget(parent), m_moved(std::move(moved))
    {
        setFixedWidth(5);
        setCursor(Qt::SplitHCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { m_last = event->globalPosition().x(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        const int x = int(event->globalPosition().x());
        m_moved(x - m_last);
        m_last = x;
    }

private:
    std::function<void(int)> m_moved;
    int m_last = 0;
};

} // namespace

// --- creation ------------------------------------------------------------------

TmdiDAVidar::TmdiDAVidar(SessionChoice choice, TmdiDAVidar *owner, QWidget *parent)
    : MdiChild(parent), m_handle(nextHandle())
{
    setObjectName(QStringLiteral("mdiDAVidar"));
    setWindowTitle(kCaption);
    setWindowIcon(fullimage(ImgDAVidar));
    resize(640, 470);
    q = new LazyQueryModel(this);
    dbtable = new DbRowModel(this);
    qLive = new DbRowModel(this);
    createControls();
    gpPrint = new DbGridPrint(
        this, {dbg, [this](TableExportSource *rows) { return exportSource(rows); },
               [this] { return windowTitle(); }, [this] { return sqltext->toPlainText(); },
               [this] { return selectedPage() ? selectedPage()->Caption : QString(); }});
    TranslateComponentTexts(this, true);
    FTableFilter.clear();

    // Before this window joins the list, so that it is not offered to itself.
    setupSession(choice, owner);
    allWindows().append(this);
    nb->setCurrentIndex(1);
    pagek->setCurrentWidget(ts1);

    auto *first = new tsqls;
    first->Caption = QStringLiteral("SQL 1.");
    FPages << first;
    addTreePage(first);
    selectPage(first);

    FSessionFile = QString::number(m_handle) + QStringLiteral(".qbs");
    doUpdateControls();
    if (FSessionOwner)
        doAliasChange();
}

TmdiDAVidar::~TmdiDAVidar()
{
    allWindows().removeAll(this);
    releaseSession();
    clearPages();
}

void TmdiDAVidar::setupSession(SessionChoice choice, TmdiDAVidar *owner)
{
    if (choice == SessionChoice::Ask) {
        owner = nullptr;
        QList<TmdiDAVidar *> owners;
        for (TmdiDAVidar *window : std::as_const(allWindows())) {
            if (window->ownsSession() && !window->isClosing() && !window->m_released)
                owners << window;
        }
        if (!owners.isEmpty() && DAVidarSessions)
            owner = DAVidarSessions->chooseOwner(owners);
    } else if (choice == SessionChoice::Private) {
        owner = nullptr;
    }
    if (owner) {
        FSessionOwner = owner;
        log(message(392, {owner->session() ? owner->session()->sessionName() : QString()}));
        btnConnect->setChecked(true);
        btnConnect->setEnabled(false);
        return;
    }
    FRunning = 0;
    m_ownSession =
        std::make_unique<DbSession>(QStringLiteral("quibsess") + QString::number(m_handle));
    if (!m_ownSession->open()) {
        const QString error = m_ownSession->errorString();
        log(message(0, {error}));
        errorBox(message(0, {error}));
        return;
    }
    log(message(390, {m_ownSession->privateDir()}));
    log(message(391, {m_ownSession->sessionName()}));
    log(message(392, {m_ownSession->sessionName()}));
}

QStringList TmdiDAVidar::temporaryFolders() const
{
    if (!m_ownSession || !m_ownSession->isOpen())
        return {};
    return {m_ownSession->privateDir(), m_ownSession->netFileDir()};
}

void TmdiDAVidar::createControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createHeader());

    pagek = new QTabWidget(this);
    pagek->setObjectName(QStringLiteral("pagek"));
    pagek->setTabPosition(QTabWidget::West);
    pagek->setDocumentMode(true);
    ts1 = createSqlPage();
    pagek->addTab(ts1, QStringLiteral("SQL Futtatása"));
    createBuilderPage();
    pagek->addTab(ts2, QStringLiteral("SQL készítése"));
    ts3 = createLogPage();
    pagek->addTab(ts3, QStringLiteral("SQL napló állomány"));
    layout->addWidget(pagek, 1);
    createLayoutMenu();
}

QWidget *TmdiDAVidar::createHeader()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);

    btnConnect = new QToolButton(Panel1);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    btnConnect->setText(QStringLiteral("&Kapcsolódás"));
    btnConnect->setIcon(fullimage(ImgLink));
    btnConnect->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnConnect->setCheckable(true);
    btnConnect->setAutoRaise(true);
    btnConnect->setToolTip(QStringLiteral("Kapcsolódás az adatbázishoz, vagy a kapcsolat bontása"));
    // The button reflects the connection; a click asks for the change.
    connect(btnConnect, &QToolButton::clicked, this, [this] {
        btnConnect->setChecked(isConnected());
        btnConnectClick();
    });
    row->addWidget(btnConnect, 0, Qt::AlignTop);

    nb = new QStackedWidget(Panel1);
    nb->setObjectName(QStringLiteral("nb"));

    // Page 0: the table-list filter.
    auto *filterPage = new QWidget(nb);
    filterPage->setObjectName(QStringLiteral("Tabla"));
    auto *filterRow = new QHBoxLayout(filterPage);
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->setSpacing(2);
    auto *filterLabel = new QLabel(QStringLiteral("Táblák szűrése:"), filterPage);
    filterLabel->setObjectName(QStringLiteral("Label2"));
    tablesFilter = new QLineEdit(filterPage);
    tablesFilter->setObjectName(QStringLiteral("tablesFilter"));
    tablesFilter->setToolTip(
        QStringLiteral("Például: SZAML*  (* tetszőleges karakterek, ? egy karakter)"));
    tablesFilter->installEventFilter(this);
    filterLabel->setBuddy(tablesFilter);
    btnSave = tool(filterPage, "btnSave", ImgSave, "A szűrés érvényesítése");
    btnSave->setText(QStringLiteral("&Mentés"));
    btnSave->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(btnSave, &QToolButton::clicked, this, &TmdiDAVidar::btnSaveClick);
    btnCancel = tool(filterPage, "btnCancel", ImgClear, "Vissza a szűrés módosítása nélkül");
    btnCancel->setText(QStringLiteral("Még&sem"));
    btnCancel->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(btnCancel, &QToolButton::clicked, this, &TmdiDAVidar::btnCancelClick);
    connect(tablesFilter, &QLineEdit::returnPressed, this, &TmdiDAVidar::btnSaveClick);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(tablesFilter, 1);
    filterRow->addWidget(btnSave);
    filterRow->addWidget(btnCancel);
    nb->addWidget(filterPage);

    // Page 1: the tables and their columns.
    auto *tablePage = new QWidget(nb);
    tablePage->setObjectName(QStringLiteral("Tablafilter"));
    auto *rows = new QVBoxLayout(tablePage);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    auto *tableRow = new QHBoxLayout;
    tableRow->setSpacing(2);
    systabl = tool(tablePage, "systabl", ImgOptions, "Rendszertáblák megjelenítése", true);
    connect(systabl, &QToolButton::toggled, this, &TmdiDAVidar::doAliasChange);
    s21 = tool(tablePage, "s21", ImgFind, "Táblák szűrése (F10)");
    connect(s21, &QToolButton::clicked, this, &TmdiDAVidar::doFilterTablelist);
    cbtables = new DrawnComboBox(tablePage);
    cbtables->setObjectName(QStringLiteral("cbtables"));
    cbtables->setMinimumWidth(160);
    const QIcon tableImage = style()->standardIcon(QStyle::SP_FileDialogListView);
    cbtables->setPainter(
        18, [this, tableImage](QPainter *painter, const QRect &rect, int row, bool selected) {
            DrawnList::paintImageText(painter, rect, tableImage, cbtables->itemText(row), selected);
        });
    cbtables->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbtables->setToolTip(QStringLiteral("Az adatbázis táblái"));
    connect(cbtables, &QComboBox::activated, this, &TmdiDAVidar::cbtablesChange);
    s3 = tool(tablePage, "s3", ImgTree, "A tábla megjelenítése");
    connect(s3, &QToolButton::clicked, this, &TmdiDAVidar::s3Click);
    s4 = tool(tablePage, "s4", ImgEditText, "A tábla megnyitása");
    connect(s4, &QToolButton::clicked, this, &TmdiDAVidar::s4Click);
    s10 = tool(tablePage, "s10", ImgLock, "Tranzakció mód", true);
    connect(s10, &QToolButton::clicked, this, &TmdiDAVidar::s10Click);
    s11 = tool(tablePage, "s11", ImgProperties, "Szerkeszthető lekérdezés", true);
    connect(s11, &QToolButton::clicked, this, &TmdiDAVidar::s11Click);
    s3->installEventFilter(this);
    s4->installEventFilter(this);
    si1 = tool(tablePage, "si1", ImgPaste, "A tábla nevének beszúrása az SQL-be");
    connect(si1, &QToolButton::clicked, this, &TmdiDAVidar::doInsertTableName);
    tableRow->addWidget(systabl);
    tableRow->addWidget(s21);
    tableRow->addWidget(cbtables, 1);
    tableRow->addWidget(s3);
    tableRow->addWidget(s4);
    s22 = tool(tablePage, "s22", ImgNewWindow, "A tábla megnyitása külön ablakban");
    connect(s22, &QToolButton::clicked, this, [this] { DetachTableEditor(true); });
    tableRow->addWidget(s22);
    tableRow->addWidget(s10);
    tableRow->addWidget(s11);
    tableRow->addWidget(si1);
    s8 = tool(tablePage, "s8", ImgDelete, "Tábla törlése");
    connect(s8, &QToolButton::clicked, this, &TmdiDAVidar::s8Click);
    tableRow->addWidget(s8);
    cbProcik = new QComboBox(tablePage);
    cbProcik->setObjectName(QStringLiteral("cbProcik"));
    cbProcik->setMinimumWidth(120);
    cbProcik->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbProcik->setToolTip(QStringLiteral("Az adatbázis tárolt eljárásai"));
    s13 = tool(tablePage, "s13", ImgRun, "Tárolt eljárás futtatása");
    connect(s13, &QToolButton::clicked, this, &TmdiDAVidar::s13Click);
    tableRow->addWidget(cbProcik);
    tableRow->addWidget(s13);
    rows->addLayout(tableRow);
    auto *columnRow = new QHBoxLayout;
    columnRow->setSpacing(2);
    columnRow->addSpacing(2 * (s21->sizeHint().width() + 2));
    cbcols = new DrawnComboBox(tablePage);
    cbcols->setObjectName(QStringLiteral("cbcols"));
    cbcols->setMinimumWidth(240);
    // "name|type|size": the name in bold, the type in navy, the size in maroon.
    const QIcon columnImage = style()->standardIcon(QStyle::SP_FileIcon);
    cbcols->setPainter(
        18, [this, columnImage](QPainter *painter, const QRect &rect, int row, bool selected) {
            DrawnList::fillItem(painter, rect, selected);
            columnImage.paint(painter, QRect(rect.left(), rect.top() + 1, 16, 16));
            DrawnList::paintFieldText(painter, rect, rect.left() + 20, rect.left() + 100,
                                      rect.left() + 160, cbcols->itemText(row));
        });
    cbcols->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbcols->setToolTip(QStringLiteral("A kiválasztott tábla oszlopai"));
    s5 = tool(tablePage, "s5", ImgSearch, "Az oszlop értékei");
    connect(s5, &QToolButton::clicked, this, &TmdiDAVidar::s5Click);
    s5->installEventFilter(this);
    si2 = tool(tablePage, "si2", ImgPaste, "Az oszlop nevének beszúrása az SQL-be");
    connect(si2, &QToolButton::clicked, this, &TmdiDAVidar::doInsertColName);
    columnRow->addWidget(cbcols, 1);
    columnRow->addWidget(s5);
    columnRow->addWidget(si2);
    s6 = tool(tablePage, "s6", ImgEditor, "Az oszlop nevének, típusának megváltoztatása");
    connect(s6, &QToolButton::clicked, this, &TmdiDAVidar::s6Click);
    s7 = tool(tablePage, "s7", ImgRemove, "Oszlop törlése");
    connect(s7, &QToolButton::clicked, this, &TmdiDAVidar::s7Click);
    columnRow->addWidget(s6);
    columnRow->addWidget(s7);
    columnRow->addSpacing(s3->sizeHint().width() + 2);
    rows->addLayout(columnRow);
    nb->addWidget(tablePage);
    row->addWidget(nb, 1);

    auto *filterKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    filterKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(filterKey, &QShortcut::activated, this, [this] {
        if (s21->isEnabled())
            doFilterTablelist();
    });
    auto *tableNameKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_1), this);
    tableNameKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(tableNameKey, &QShortcut::activated, this, &TmdiDAVidar::doInsertTableName);
    auto *columnNameKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_2), this);
    columnNameKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(columnNameKey, &QShortcut::activated, this, &TmdiDAVidar::doInsertColName);
    return Panel1;
}

QWidget *TmdiDAVidar::createSqlPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("ts1"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Vertical, page);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->setChildrenCollapsible(false);
    layout->addWidget(split);

    // Top: the SQL tree and the editor.
    auto *top = new QWidget(split);
    top->setObjectName(QStringLiteral("pnlSQL"));
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(0);

    pocSQLTree = new TPanelOC(top);
    pocSQLTree->setObjectName(QStringLiteral("pocSQLTree"));
    pocSQLTree->setCaptionBesideMark(QStringLiteral("SQL-fa"));
    pocSQLTree->setSizeWhenClosed(18);
    pocSQLTree->setSizeWhenOpened(230);
    pocSQLTree->setHideComponentsbyTag(1);
    pocSQLTree->setAlign(TPanelOC::alLeft);
    auto *treeLayout = new QVBoxLayout(pocSQLTree);
    treeLayout->setSpacing(0);
    sqlk = new QTreeWidget(pocSQLTree);
    sqlk->setObjectName(QStringLiteral("sqlk"));
    sqlk->setProperty(TPanelOC::TagProperty, 1);
    sqlk->setColumnCount(2);
    sqlk->setHeaderLabels({QStringLiteral("Állomány"), QStringLiteral("Útvonal")});
    sqlk->header()->setObjectName(QStringLiteral("hc"));
    sqlk->header()->setSectionsClickable(false);
    sqlk->header()->setStretchLastSection(true);
    sqlk->header()->resizeSection(0, 120);
    sqlk->setIconSize(QSize(12, 12));
    sqlk->setSortingEnabled(true);
    sqlk->sortByColumn(0, Qt::AscendingOrder);
    sqlk->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    sqlk->setItemDelegateForColumn(1, new FileNameDelegate(sqlk));
    auto *root = new QTreeWidgetItem(sqlk, {QStringLiteral("SQL-lapok")});
    root->setIcon(0, DbImages::sqlImage(SqlPage::ImgNew));
    root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    root->setExpanded(true);
    connect(sqlk, &QTreeWidget::currentItemChanged, this, &TmdiDAVidar::sqlkChange);
    connect(sqlk, &QTreeWidget::itemChanged, this, &TmdiDAVidar::sqlkEdited);
    treeLayout->addWidget(sqlk);
    topRow->addWidget(pocSQLTree);
    pocSQLTree->Close();

    Splitter5 = new EditorSplitterBar(top, [this](int delta) {
        // The tree's splitter moves only while the tree is open.
        if (!pocSQLTree->opened())
            return;
        const bool treeLeft = pocSQLTree->align() == TPanelOC::alLeft;
        pocSQLTree->setSizeWhenOpened(
            qBound(60, pocSQLTree->sizeWhenOpened() + (treeLeft ? delta : -delta), 600));
    });
    Splitter5->setObjectName(QStringLiteral("Splitter5"));
    topRow->addWidget(Splitter5);

    auto *editorColumn = new QWidget(top);
    editorColumn->setObjectName(QStringLiteral("pnlEditor"));
    auto *editorLayout = new QVBoxLayout(editorColumn);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(0);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(2, 1, 2, 1);
    buttons->setSpacing(1);
    bAddSQLPage = tool(editorColumn, "bAddSQLPage", ImgDocumentNew, "Új SQL lap");
    connect(bAddSQLPage, &QToolButton::clicked, this, &TmdiDAVidar::doAddPage);
    bDelSQLPage = tool(editorColumn, "bDelSQLPage", ImgDelete, "Az SQL lap törlése");
    connect(bDelSQLPage, &QToolButton::clicked, this, &TmdiDAVidar::doDelPage);
    bEditSQLPage = tool(editorColumn, "bEditSQLPage", ImgProperties, "Az SQL lap tulajdonságai");
    connect(bEditSQLPage, &QToolButton::clicked, this, &TmdiDAVidar::doEditPage);
    SpeedButton6 = tool(editorColumn, "SpeedButton6", ImgPrevious, "Előző lekérdezés");
    connect(SpeedButton6, &QToolButton::clicked, this, &TmdiDAVidar::SpeedButton6Click);
    SpeedButton7 = tool(editorColumn, "SpeedButton7", ImgNext, "Kiövetkező lekérdezés");
    connect(SpeedButton7, &QToolButton::clicked, this, &TmdiDAVidar::SpeedButton7Click);
    SpeedButton8 = tool(editorColumn, "SpeedButton8", ImgRun, "SQL futtatása (F12)");
    connect(SpeedButton8, &QToolButton::clicked, this, [this] {
        if (QAction *run = QuibMain ? QuibMain->menuAction(QStringLiteral("m6SQLRun")) : nullptr;
            run && run->isEnabled())
            run->trigger();
        else
            RunSQL(QString(), true);
    });
    for (QToolButton *b : {bAddSQLPage, bDelSQLPage, bEditSQLPage})
        buttons->addWidget(b);
    buttons->addSpacing(8);
    buttons->addWidget(SpeedButton6);
    buttons->addWidget(SpeedButton7);
    buttons->addSpacing(8);
    buttons->addWidget(SpeedButton8);
    buttons->addStretch(1);
    editorLayout->addLayout(buttons);
    sqltext = new QPlainTextEdit(editorColumn);
    sqltext->setObjectName(QStringLiteral("sqltext"));
    sqltext->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    sqltext->setFont(mono);
    sqltext->installEventFilter(this);
    sqltext->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sqltext, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu *menu = sqltext->createStandardContextMenu();
        menu->addSeparator();
        QAction *font = menu->addAction(QStringLiteral("&Betűtípus..."));
        font->setObjectName(QStringLiteral("mnuSetFont"));
        connect(font, &QAction::triggered, this, [this] {
            bool ok = false;
            const QFont chosen = QFontDialog::getFont(&ok, sqltext->font(), this);
            if (ok)
                sqltext->setFont(chosen);
        });
        QAction *wrap = menu->addAction(QStringLiteral("&Sortörés"));
        wrap->setObjectName(QStringLiteral("mnuWordWrap"));
        wrap->setCheckable(true);
        wrap->setChecked(sqltext->lineWrapMode() != QPlainTextEdit::NoWrap);
        connect(wrap, &QAction::toggled, this, [this](bool on) {
            sqltext->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        });
        menu->exec(sqltext->viewport()->mapToGlobal(at));
        delete menu;
    });
    connect(sqltext, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!QuibMain || !sqltext->hasFocus())
            return;
        const QTextCursor cursor = sqltext->textCursor();
        QuibMain->Status->setPanelText(
            0, message(409, {cursor.blockNumber() + 1, cursor.positionInBlock() + 1}));
    });
    editorLayout->addWidget(sqltext, 1);
    memspl = new QSplitter(Qt::Horizontal, top);
    memspl->setObjectName(QStringLiteral("memspl"));
    memspl->setChildrenCollapsible(false);
    memspl->addWidget(editorColumn);
    pnldbm = new DbMemoPanel(memspl);
    memspl->addWidget(pnldbm);
    memspl->setStretchFactor(0, 3);
    memspl->setStretchFactor(1, 2);
    connect(pnldbm, &DbMemoPanel::editRequested, this, &TmdiDAVidar::btnMemoEditClick);
    topRow->addWidget(memspl, 1);

    // Bottom: the grid under its caption.
    auto *bottom = new QWidget(split);
    bottom->setObjectName(QStringLiteral("pnlGrid"));
    auto *gridLayout = new QVBoxLayout(bottom);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    dbgCaption = new QLabel(message(410), bottom);
    dbgCaption->setObjectName(QStringLiteral("dbgCaption"));
    dbgCaption->setTextFormat(Qt::PlainText);
    dbgCaption->setFrameShape(QFrame::StyledPanel);
    dbgCaption->setMargin(2);
    QFont bold = dbgCaption->font();
    bold.setBold(true);
    dbgCaption->setFont(bold);
    auto *captionRow = new QHBoxLayout;
    captionRow->setSpacing(0);
    captionRow->addWidget(dbgCaption, 1);
    btnLesz = tool(bottom, "btnLesz", ImgNewWindow, "A szerkesztő ablak leszakítása");
    btnLesz->setEnabled(false);
    connect(btnLesz, &QToolButton::clicked, this, [this] { DetachTableEditor(false); });
    captionRow->addWidget(btnLesz);
    gridLayout->addLayout(captionRow);
    dbgPanel = new QStackedWidget(bottom);
    dbgPanel->setObjectName(QStringLiteral("dbgPanel"));
    dbg = new DbGrid(dbgPanel);
    dbg->setObjectName(QStringLiteral("dbg"));
    dbg->errorHandler = [this](const QString &error) { return tellLostConnection(error); };
    dbgPanel->addWidget(dbg);
    dbgWait = new QLabel(QStringLiteral("Lekérdezés fut... Kérem várjon!"), dbgPanel);
    dbgWait->setObjectName(QStringLiteral("dbgWait"));
    dbgWait->setAlignment(Qt::AlignCenter);
    dbgPanel->addWidget(dbgWait);
    gridLayout->addWidget(dbgPanel, 1);
    // The search, index and filter bar, closed until it is opened.
    PanelOC1 = new TPanelOC(bottom);
    PanelOC1->setObjectName(QStringLiteral("PanelOC1"));
    PanelOC1->setCaptionBesideMark(QStringLiteral("Keresés, indexek, szűrés"));
    PanelOC1->setAlign(TPanelOC::alTop);
    PanelOC1->setSizeWhenClosed(16);
    PanelOC1->setSizeWhenOpened(54);
    PanelOC1->setHideComponentsbyTag(1);
    auto *searchLayout = new QVBoxLayout(PanelOC1);
    searchLayout->setContentsMargins(14, 0, 0, 0);
    searchLayout->setSpacing(0);
    tblPanel = new DbTablePanel(dbg, dbtable, PanelOC1);
    tblPanel->setProperty(TPanelOC::TagProperty, 1);
    searchBar = new DbSearchBar(PanelOC1);
    searchBar->setProperty(TPanelOC::TagProperty, 1);
    searchBar->setGrid(dbg);
    // A query's result is searched on the server when the query can be read
    // again: one plain query, run read-only for it.
    searchBar->queryOfResult = [this](DbDatabase **db, QString *sql, QVariantList *params) {
        DbDatabase *own = database();
        if (!own || !m_queryOpen || dbg->result() != q)
            return false;
        const QStringList statements =
            SqlText::splitStatements(SqlPage::linesText(m_querySql), own->dialect());
        if (statements.size() != 1 || !SqlText::isCursorQuery(statements.first()))
            return false;
        *db = own;
        *sql = statements.first();
        *params = m_queryParams;
        return true;
    };
    searchLayout->addWidget(tblPanel);
    searchLayout->addWidget(searchBar);
    gridLayout->insertWidget(1, PanelOC1);
    PanelOC1->Close();
    connect(dbg, &DbGrid::currentCellChanged, this, [this](int row, int column) {
        pnldbm->setCurrentRow(row);
        if (row >= 0 && column != pnldbm->boundColumn())
            dbgColEnter();
    });
    connect(dbg, &DbGrid::editButtonClicked, this, [this] { doEditButton(dbg); });
    connect(dbg, &DbGrid::orderByRequested, this, &TmdiDAVidar::doOrderBy);

    split->addWidget(top);
    split->addWidget(bottom);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    return page;
}

QWidget *TmdiDAVidar::createLogPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("ts3"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    sqld = new QToolButton(page);
    sqld->setObjectName(QStringLiteral("sqld"));
    sqld->setText(QStringLiteral("SQL napló állomány készítése"));
    sqld->setIcon(fullimage(ImgScript));
    sqld->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sqld->setCheckable(true);
    sqld->setChecked(true);
    connect(sqld, &QToolButton::clicked, this, &TmdiDAVidar::sqldClick);
    layout->addWidget(sqld, 0, Qt::AlignLeft);
    debm = new QPlainTextEdit(page);
    debm->setObjectName(QStringLiteral("debm"));
    debm->setReadOnly(true);
    debm->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(debm, 1);
    return page;
}

void TmdiDAVidar::createLayoutMenu()
{
    pcPopUp = new QMenu(this);
    pcPopUp->setObjectName(QStringLiteral("pcPopUp"));
    QMenu *tabs = pcPopUp->addMenu(QStringLiteral("Fülek"));
    tabs->setObjectName(QStringLiteral("mnTabs"));
    auto *tabGroup = new QActionGroup(this);
    const struct
    {
        const char *name;
        const char *caption;
        QTabWidget::TabPosition position;
    } tabItems[] = {
        {"mnTabsLeft", "Baloldalt", QTabWidget::West},
        {"mnTabsRight", "Jobboldalt", QTabWidget::East},
        {"mnTabsTop", "Fölül", QTabWidget::North},
        {"mnTabsBottom", "Alul", QTabWidget::South},
    };
    for (const auto &item : tabItems) {
        QAction *action = tabs->addAction(QString::fromUtf8(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        action->setCheckable(true);
        action->setChecked(item.position == QTabWidget::West);
        tabGroup->addAction(action);
        const QTabWidget::TabPosition position = item.position;
        connect(action, &QAction::triggered, this,
                [this, position] { pagek->setTabPosition(position); });
    }
    QMenu *tree = pcPopUp->addMenu(QStringLiteral("SQL-fa"));
    tree->setObjectName(QStringLiteral("mnSQLTree"));
    auto *treeGroup = new QActionGroup(this);
    for (const bool left : {true, false}) {
        QAction *action =
            tree->addAction(left ? QStringLiteral("Baloldalt") : QStringLiteral("Jobb oldalt"));
        action->setObjectName(left ? QStringLiteral("mnTreeLeft") : QStringLiteral("mnTreeRight"));
        action->setCheckable(true);
        action->setChecked(left);
        treeGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, left] {
            auto *row = qobject_cast<QHBoxLayout *>(pocSQLTree->parentWidget()->layout());
            if (!row)
                return;
            pocSQLTree->setAlign(left ? TPanelOC::alLeft : TPanelOC::alRight);
            row->removeWidget(pocSQLTree);
            row->removeWidget(Splitter5);
            row->insertWidget(left ? 0 : row->count(), pocSQLTree);
            row->insertWidget(left ? 1 : row->count() - 1, Splitter5);
        });
    }
    QMenu *navigator = pcPopUp->addMenu(QStringLiteral("Navigátor sor"));
    navigator->setObjectName(QStringLiteral("mnNavigator"));
    auto *navigatorGroup = new QActionGroup(this);
    for (const bool above : {true, false}) {
        QAction *action =
            navigator->addAction(above ? QStringLiteral("Felül") : QStringLiteral("Alul"));
        action->setObjectName(above ? QStringLiteral("mnNavigatorTop")
                                    : QStringLiteral("mnNavigatorBottom"));
        action->setCheckable(true);
        action->setChecked(above);
        navigatorGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, above] {
            auto *column = qobject_cast<QVBoxLayout *>(PanelOC1->parentWidget()->layout());
            if (!column)
                return;
            PanelOC1->setAlign(above ? TPanelOC::alTop : TPanelOC::alBottom);
            column->removeWidget(PanelOC1);
            column->insertWidget(above ? 1 : column->count(), PanelOC1);
        });
    }
    pagek->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pagek->tabBar(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pcPopUp->popup(pagek->tabBar()->mapToGlobal(at)); });
}

bool TmdiDAVidar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tablesFilter && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        btnCancelClick();
        return true;
    }
    if (watched == sqltext && event->type() == QEvent::FocusOut)
        storeEditorText();
    if ((watched == s3 || watched == s4 || watched == s5) &&
        event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        if (watched == s3)
            s3MouseDown();
        else if (watched == s4)
            s4MouseDown();
        else
            s5MouseDown();
        return true;
    }
    return MdiChild::eventFilter(watched, event);
}

// --- session and connection ------------------------------------------------------

DbSession *TmdiDAVidar::session() const
{
    if (FSessionOwner)
        return FSessionOwner->session();
    return m_ownSession.get();
}

DbDatabase *TmdiDAVidar::database() const
{
    if (FSessionOwner)
        return FSessionOwner->database();
    return m_db;
}

QString TmdiDAVidar::databaseTitle() const
{
    const DbDatabase *db = database();
    return db ? db->title() : QString();
}

bool TmdiDAVidar::isConnected() const
{
    const DbDatabase *db = database();
    return db && db->isOpen();
}

QList<TmdiDAVidar *> TmdiDAVidar::borrowers() const
{
    QList<TmdiDAVidar *> out;
    for (TmdiDAVidar *window : std::as_const(allWindows())) {
        if (window != this && window->FSessionOwner == this && !window->m_released)
            out << window;
    }
    return out;
}

void TmdiDAVidar::setDatabase(DbDatabase *database)
{
    if (m_db)
        disconnect(m_db, nullptr, this, nullptr);
    m_db = database;
    if (!m_db)
        return;
    // Results read through the connection go with it, here and in the
    // windows that borrow it.
    connect(m_db, &DbDatabase::aboutToClose, this, [this] {
        closeDatasets();
        for (TmdiDAVidar *window : borrowers())
            window->closeDatasets();
    });
    connect(m_db, &DbDatabase::closed, this, &TmdiDAVidar::doUpdateControls);
    connect(m_db, &DbDatabase::transactionStateChanged, this, &TmdiDAVidar::showTransactionState);
    connect(m_db, &QObject::destroyed, this, [this] { m_db = nullptr; });
}

void TmdiDAVidar::btnConnectClick()
{
    if (FSessionOwner)
        return;
    if (FRunning) {
        errorBox(message(18));
        return;
    }
    DbDatabase *db = m_db;
    if (!db || !db->isOpen()) {
        if (!DAVidarConnect || !m_ownSession)
            return;
        QString error;
        const TDAVidarConnect::Outcome outcome =
            DAVidarConnect->ShowConnect(m_ownSession.get(), &db, &error);
        setDatabase(db);
        if (outcome == TDAVidarConnect::Outcome::Connected) {
            btnConnect->setChecked(isConnected());
            afterConnect();
            doAliasChange();
        } else if (outcome == TDAVidarConnect::Outcome::Failed) {
            errorBox(message(74) + kBreak + error);
        }
    } else {
        // The edited record is written and a transaction left open is ended
        // as closing the window ends it, not dropped with the connection.
        closeDatasets();
        if (db->inTransaction()) {
            if (ask(50, mbYes | mbNo, {kBreak}) == mrYes)
                db->commit();
            else
                db->rollback();
        }
        db->close();
    }
    btnConnect->setChecked(isConnected());
    doUpdateControls();
}

void TmdiDAVidar::afterConnect()
{
    doUpdateControls();
    const DbDatabase *db = database();
    FIsOracle =
        db && db->effectiveDriver().compare(QLatin1String("ORACLE"), Qt::CaseInsensitive) == 0;
}

void TmdiDAVidar::doAliasChange()
{
    if (btnConnect->isChecked()) {
        DbDatabase *db = database();
        const QString name = databaseTitle();
        if (db && db->isOpen() && db->effectiveDriver() != QLatin1String("STANDARD")) {
            setStatus(message(397));
            log(message(397));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            cbProcik->clear();
            if (DbSession *owner = session())
                cbProcik->addItems(owner->storedProcNames(db->databaseName()));
            setStatus(QString());
        }
        cbtables->clear();
        cbcols->clear();
        log(message(398, {name}));
        setStatus(message(399));
        log(message(399));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QString error;
        if (db && db->isOpen()) {
            RefreshTableNames(systabl->isChecked());
            error = db->metadata().errorString();
            // The query builder lists the same tables.
            QStringList names;
            for (int i = 0; i < cbtables->count(); ++i)
                names << cbtables->itemText(i);
            ts2->setDialect(db->dialect());
            ts2->setTableNames(names);
        } else {
            error = text("msgNotConnected", "Az adatbázis nincs megnyitva.");
        }
        setStatus(QString());
        if (error.isEmpty()) {
            setCaption();
            log(message(401, {name}));
        } else {
            log(message(402, {name, error}));
            log(error);
            ShowMessageDialog(message(51, {QString(kBreak + error)}), MsgDlgType::Error, mbOK);
        }
    }
    doUpdateControls();
}

void TmdiDAVidar::setCaption(const QString &table)
{
    QString caption = kCaption + QStringLiteral(" - ") + databaseTitle();
    if (FSessionOwner)
        caption += QLatin1Char('(') + message(400) + QLatin1Char(')');
    if (!table.isEmpty())
        caption += QLatin1Char(':') + table;
    setWindowTitle(caption);
    if (QuibMain)
        QuibMain->RefreshWindowList();
}

void TmdiDAVidar::RefreshTableNames(bool SystemTables)
{
    const QString chosen = cbtables->currentText();
    cbtables->clear();
    const DbDatabase *db = database();
    if (!db || !db->isOpen())
        return;
    const QStringList names = db->metadata().tableNames(FTableFilter, SystemTables);
    for (const QString &name : names)
        cbtables->addItem(fullimage(ImgTree), name);
    cbtables->setCurrentIndex(cbtables->findText(chosen, Qt::MatchFixedString));
}

void TmdiDAVidar::doUpdateControls()
{
    const bool c = isConnected();
    for (QWidget *control :
         std::initializer_list<QWidget *>{systabl, s3, s4, s21, s22, s5, cbtables, cbcols, pagek,
                                          si1, si2, s6, s7, s8, cbProcik, s13})
        control->setEnabled(c);
    const bool procedures = option(&TOptions::cbShowStoredProcs, false);
    cbProcik->setVisible(procedures);
    s13->setVisible(procedures);
    const bool columns = option(&TOptions::cbShowColumns, false);
    for (QWidget *control : std::initializer_list<QWidget *>{s5, si2, cbcols, s6, s7})
        control->setVisible(columns);
    Panel1->setFixedHeight(columns ? 52 : 28);
    s10->setEnabled(c && !FSessionOwner);
    s11->setEnabled(c && option(&TOptions::cbEditSelect, true));
    showTransactionState();
    if (FSessionOwner) {
        btnConnect->setChecked(true);
        btnConnect->setEnabled(false);
    } else {
        btnConnect->setChecked(c);
    }
}

void TmdiDAVidar::doFilterTablelist()
{
    tablesFilter->setText(FTableFilter);
    nb->setCurrentIndex(0);
    tablesFilter->setFocus();
    tablesFilter->selectAll();
}

void TmdiDAVidar::btnSaveClick()
{
    FTableFilter = tablesFilter->text();
    RefreshTableNames(systabl->isChecked());
    nb->setCurrentIndex(1);
}

void TmdiDAVidar::btnCancelClick()
{
    nb->setCurrentIndex(1);
}

// --- closing -----------------------------------------------------------------------

void TmdiDAVidar::dbtableBeforeClose()
{
    if (!m_released)
        DetailWindows::masterClosing(this, dbg);
}

void TmdiDAVidar::closeQuery()
{
    if (m_queryOpen)
        dbtableBeforeClose();
    if (dbg->result() == qLive) {
        // A record being edited is not lost silently with its query.
        if (!dbg->finishEdit())
            qLive->cancel();
        dbg->showResult(nullptr);
    }
    if (dbg->result() == q)
        dbg->showResult(nullptr);
    q->clear();
    qLive->clear();
    if (m_queryOpen)
        dbgCaption->setText(message(410));
    m_queryOpen = false;
    searchBar->reset();
    pnldbm->unbind();
}

void TmdiDAVidar::closeTable()
{
    if (m_tableOpen)
        dbtableBeforeClose();
    // A record being edited is not lost silently with its table; one that
    // cannot be written is dropped after its error, not tried again as the
    // grid lets it go.
    if (!dbg->finishEdit())
        dbtable->cancel();
    if (dbg->result() == dbtable)
        dbg->showResult(nullptr);
    dbtable->clear();
    tblPanel->tableClosed();
    if (m_tableOpen)
        dbgCaption->setText(message(410));
    m_tableOpen = false;
    btnLesz->setEnabled(false);
    dbg->setButtonColumns({});
    searchBar->reset();
    pnldbm->unbind();
}

void TmdiDAVidar::closeDatasets()
{
    if (m_queryOpen)
        log(message(394));
    closeQuery();
    if (m_tableOpen)
        log(message(386, {m_tableName}));
    closeTable();
}

void TmdiDAVidar::cancelRun()
{
    if (!FRunning)
        return;
    // The server stops the statement; destroying the worker then waits for
    // its thread, and the outcome never arrives.
    if (FQueryThread)
        FQueryThread->cancel();
    delete FQueryThread;
    FQueryThread = nullptr;
    delete m_threadInfo;
    FRunning = 0;
    m_workerPage = nullptr;
    if (dbgPanel)
        dbgPanel->setCurrentWidget(dbg);
}

bool TmdiDAVidar::queryClose()
{
    if (gpPrint && gpPrint->isPrinting())
        return false;
    if (m_released)
        return true;
    // A record whose write failed and that has not changed since would only
    // fail again: the user chooses between dropping it and keeping the window.
    for (DbRowModel *rows : {dbtable, qLive}) {
        if (!rows->isEditFailedUnchanged())
            continue;
        if (ShowMessageDialog(text("msgDropFailedEdit", "A rekord módosításai nem írhatók ki:%1%2"
                                                        "%1Elveti őket, és bezárja az ablakot?")
                                  .arg(kBreak, rows->errorString()),
                              MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
            return false;
        rows->cancel();
    }
    const QList<TmdiDAVidar *> dependents = borrowers();
    const QList<TmdiDetail *> details = DetailWindows::of(this);
    if ((!dependents.isEmpty() || !details.isEmpty()) && ownsSession() &&
        ask(49, mbYes | mbNo, {kBreak}) != mrYes)
        return false;
    // Details of details close first, so none of them is detached on the way.
    for (TmdiDetail *detail : details | std::views::reverse) {
        if (QMdiSubWindow *sub = detail->subWindow())
            sub->close();
        else
            detail->close();
    }
    for (TmdiDAVidar *dependent : dependents) {
        QPointer<TmdiDAVidar> guard = dependent;
        if (QMdiSubWindow *sub = dependent->subWindow())
            sub->close();
        else
            dependent->close();
        if (guard && !guard->m_released)
            return false;
    }
    cancelRun();
    closeDatasets();
    if (ownsSession() && m_db && m_db->isOpen()) {
        if (m_db->inTransaction()) {
            // Only a plain yes keeps the changes.
            if (ask(50, mbYes | mbNo, {kBreak}) == mrYes)
                m_db->commit();
            else
                m_db->rollback();
        }
    }
    releaseSession();
    return true;
}

void TmdiDAVidar::dropFailedEdits()
{
    // Their failure was told; the window going away does not try them again.
    for (DbRowModel *rows : {dbtable, qLive})
        if (rows->isEditFailedUnchanged())
            rows->cancel();
}

void TmdiDAVidar::releaseSession()
{
    if (m_released)
        return;
    m_released = true;
    cancelRun();
    dropFailedEdits();
    if (!ownsSession()) {
        closeDatasets();
        return;
    }
    for (TmdiDAVidar *window : borrowers()) {
        window->dropFailedEdits();
        window->closeDatasets();
    }
    closeDatasets();
    if (m_db && m_db->isOpen()) {
        log(message(395, {databaseTitle()}));
        m_db->close();
    }
    if (m_ownSession && m_ownSession->isOpen()) {
        log(message(396, {m_ownSession->sessionName()}));
        // The session takes its connections and its temporary folders with it.
        m_ownSession->close();
    }
    setDatabase(nullptr);
}

// --- a lost connection --------------------------------------------------------------

bool TmdiDAVidar::tellLostConnection(const QString &error)
{
    DbDatabase *db = database();
    if (!db || !db->connectionLost())
        return false;
    const QString lost = DbPg::lostConnectionText();
    const QString told = error.contains(lost) ? error : lost + QStringLiteral(": ") + error;
    log(told);
    setStatus(message(0, {told}));
    if (ShowMessageDialog(
            text("msgReconnect", "%1%2Kapcsolódik újra az adatbázishoz?").arg(told, kBreak),
            MsgDlgType::Confirmation, mbYes | mbNo) == mrYes) {
        reconnectDatabase();
        return true;
    }
    // Not connected again: the window shows it has no connection.
    TmdiDAVidar *owner = FSessionOwner ? FSessionOwner.data() : this;
    if (owner) {
        owner->doUpdateControls();
        for (TmdiDAVidar *window : owner->borrowers())
            window->doUpdateControls();
    }
    return true;
}

void TmdiDAVidar::dropQueryResult()
{
    if (dbg->result() == q)
        dbg->showResult(nullptr);
    q->clear();
    if (m_queryOpen && dbg->result() != qLive) {
        m_queryOpen = false;
        dbgCaption->setText(message(410));
        searchBar->reset();
        pnldbm->unbind();
    }
}

bool TmdiDAVidar::reconnectDatabase()
{
    TmdiDAVidar *owner = FSessionOwner ? FSessionOwner.data() : this;
    DbDatabase *db = database();
    if (!owner || !db)
        return false;
    // What a query read through the old connection is gone with it; a
    // table's rows are read again through the new one.
    owner->dropQueryResult();
    for (TmdiDAVidar *window : owner->borrowers())
        window->dropQueryResult();
    const bool transaction = s10->isChecked();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = db->reconnect();
    QApplication::restoreOverrideCursor();
    if (!ok) {
        log(message(402, {databaseTitle(), db->errorString()}));
        errorBox(message(74) + kBreak + db->errorString());
        owner->doUpdateControls();
        return false;
    }
    QString done = text("msgReconnected", "Újra kapcsolódva: %1.").arg(databaseTitle());
    if (transaction)
        done += QLatin1Char(' ') +
                text("msgTransactionLost", "A nyitott tranzakció a kapcsolattal együtt elveszett.");
    log(done);
    setStatus(done);
    owner->doUpdateControls();
    for (TmdiDAVidar *window : owner->borrowers())
        window->doUpdateControls();
    return true;
}

// --- the log -------------------------------------------------------------------------

QString TmdiDAVidar::tableIndexName() const
{
    return m_tableOpen && tblPanel ? tblPanel->indexName() : QString();
}

void TmdiDAVidar::log(const QString &line)
{
    if (sqld && sqld->isChecked() && debm)
        debm->appendPlainText(line);
}

void TmdiDAVidar::sqldClick()
{
    if (!sqld->isChecked())
        return;
    debm->appendPlainText(QString());
    debm->appendPlainText(message(407, {stamp()}));
    debm->appendPlainText(QString());
}

// --- SQL pages ---------------------------------------------------------------------

QList<tsqls *> TmdiDAVidar::pages() const
{
    return FPages;
}

QTreeWidgetItem *TmdiDAVidar::pageNode(const tsqls *page) const
{
    // Looked up, not searched: a session file may bring a hundred thousand pages.
    return m_nodes.value(page);
}

bool TmdiDAVidar::hasPage(const tsqls *page) const
{
    return page && m_nodes.contains(page);
}

tsqls *TmdiDAVidar::pageAt(int position) const
{
    QTreeWidgetItem *root = sqlk->topLevelItem(0);
    if (!root || position < 1 || position > root->childCount())
        return nullptr;
    return reinterpret_cast<tsqls *>(
        root->child(position - 1)->data(0, kPageRole).value<quintptr>());
}

int TmdiDAVidar::pagePosition(const tsqls *page) const
{
    QTreeWidgetItem *node = pageNode(page);
    return node ? node->parent()->indexOfChild(node) + 1 : 0;
}

tsqls *TmdiDAVidar::selectedPage() const
{
    QTreeWidgetItem *item = sqlk->currentItem();
    if (!item || !item->parent())
        return nullptr;
    return reinterpret_cast<tsqls *>(item->data(0, kPageRole).value<quintptr>());
}

int TmdiDAVidar::pageImage(const tsqls *page) const
{
    QTreeWidgetItem *node = pageNode(page);
    return node ? node->data(0, kImageRole).toInt() : -1;
}

QTreeWidgetItem *TmdiDAVidar::makeTreeNode(tsqls *page, int image)
{
    auto *node = new QTreeWidgetItem;
    node->setText(0, page->Caption);
    node->setText(1, page->FileName);
    node->setToolTip(1, page->FileName);
    node->setData(0, kPageRole, QVariant::fromValue(quintptr(page)));
    node->setData(0, kImageRole, image);
    node->setIcon(0, DbImages::sqlImage(image));
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    m_nodes.insert(page, node);
    return node;
}

void TmdiDAVidar::addTreePage(tsqls *page)
{
    QTreeWidgetItem *root = sqlk->topLevelItem(0);
    const QSignalBlocker blocker(sqlk);
    root->addChild(makeTreeNode(page, SqlPage::ImgNew));
    root->setExpanded(true);
}

void TmdiDAVidar::selectPage(tsqls *page)
{
    if (QTreeWidgetItem *node = pageNode(page))
        sqlk->setCurrentItem(node);
}

void TmdiDAVidar::setPageImage(tsqls *page)
{
    QTreeWidgetItem *node = pageNode(page);
    if (!node)
        return;
    const int image =
        SqlPage::statementImage(SqlPage::linesText(page->SQL), node->data(0, kImageRole).toInt());
    const QSignalBlocker blocker(sqlk);
    node->setData(0, kImageRole, image);
    node->setIcon(0, DbImages::sqlImage(image));
}

QString TmdiDAVidar::editorText() const
{
    return sqltext->toPlainText();
}

void TmdiDAVidar::storeEditorText()
{
    if (m_shownPage && hasPage(m_shownPage))
        m_shownPage->SQL = SqlPage::textLines(editorText());
}

void TmdiDAVidar::showPageText(tsqls *page)
{
    m_shownPage = page;
    sqltext->setPlainText(page ? SqlPage::linesText(page->SQL) : QString());
}

bool TmdiDAVidar::autoRunAllowed(const QString &textShown) const
{
    const DbDatabase *db = database();
    return SqlPage::runsByItself(textShown, db ? db->dialect() : SqlDialect::Generic);
}

void TmdiDAVidar::sqlkChange(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (m_changingPage)
        return;
    // Leaving a page keeps its text and shows its kind.
    if (previous && previous->parent() && m_shownPage) {
        storeEditorText();
        setPageImage(m_shownPage);
    }
    if (!current)
        return;
    if (!current->parent()) {
        // The root is no page: its first page is chosen instead.
        if (current->childCount() > 0) {
            m_changingPage = true;
            sqlk->setCurrentItem(current->child(0));
            m_changingPage = false;
            sqlkChange(current->child(0), nullptr);
        }
        return;
    }
    tsqls *page = reinterpret_cast<tsqls *>(current->data(0, kPageRole).value<quintptr>());
    if (!hasPage(page))
        return;
    FCurrentPage = page;
    showPageText(page);
    setPageImage(page);
    // A page runs by itself only where it cannot change anything: it may come
    // from a file, and entering a page is no order to run it.
    if (option(&TOptions::cbAutoSelect, false) && autoRunAllowed(editorText()) && isConnected())
        runSql(QString(), true, {}, RunKind::PageEntered);
}

void TmdiDAVidar::sqlkEdited(QTreeWidgetItem *item, int column)
{
    if (column != 0 || !item || !item->parent())
        return;
    tsqls *page = reinterpret_cast<tsqls *>(item->data(0, kPageRole).value<quintptr>());
    if (hasPage(page))
        page->Caption = item->text(0);
}

tsqls *TmdiDAVidar::NewSQLPage(const QString &Caption)
{
    storeEditorText();
    auto *page = new tsqls;
    page->Caption = Caption;
    FPages << page;
    addTreePage(page);
    selectPage(page);
    return page;
}

void TmdiDAVidar::doAddPage()
{
    if (!DAVidarSQLProperty)
        return;
    const std::optional<QString> caption = DAVidarSQLProperty->newPage(
        QStringLiteral("SQL ") + QString::number(FPages.size() + 1) + QLatin1Char('.'));
    if (caption)
        NewSQLPage(*caption);
}

tsqls *TmdiDAVidar::addPageFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        errorBox(message(0, {file.errorString()}));
        return nullptr;
    }
    const SqlPage::PageFileContent content = SqlPage::readPageFile(file.readAll());
    storeEditorText();
    auto *page = new tsqls;
    page->FileName = fileName;
    page->FromFile = true;
    page->Caption = content.hasCaption ? content.caption : fileName;
    page->SQL = content.sql;
    page->BeginDate = page->EndDate = QDateTime::currentDateTime();
    page->Rows = -1;
    FPages << page;
    addTreePage(page);
    selectPage(page);
    return page;
}

void TmdiDAVidar::removePage(tsqls *page)
{
    if (!hasPage(page))
        return;
    if (m_shownPage == page)
        m_shownPage = nullptr;
    if (FCurrentPage == page)
        FCurrentPage = nullptr;
    if (m_workerPage == page)
        m_workerPage = nullptr;
    FPages.removeOne(page);
    {
        const QSignalBlocker blocker(sqlk);
        delete m_nodes.take(page);
    }
    delete page;
}

void TmdiDAVidar::clearPages()
{
    // All at once: one by one, each removal would search the list.
    m_shownPage = nullptr;
    FCurrentPage = nullptr;
    m_workerPage = nullptr;
    {
        const QSignalBlocker blocker(sqlk);
        if (QTreeWidgetItem *root = sqlk->topLevelItem(0))
            qDeleteAll(root->takeChildren());
    }
    m_nodes.clear();
    qDeleteAll(FPages);
    FPages.clear();
}

void TmdiDAVidar::doDelPage()
{
    tsqls *page = selectedPage();
    if (!page || pagePosition(page) <= 1)
        return;
    storeEditorText();
    SaveSQLPage(pagePosition(page), true, false, false);
    removePage(page);
    // Another page takes the editor.
    QTreeWidgetItem *root = sqlk->topLevelItem(0);
    if (root && root->childCount() > 0) {
        QTreeWidgetItem *next = sqlk->currentItem();
        if (!next || !next->parent())
            next = root->child(0);
        sqlk->setCurrentItem(nullptr);
        sqlk->setCurrentItem(next);
    }
}

void TmdiDAVidar::doEditPage()
{
    tsqls *page = selectedPage();
    if (!page || !DAVidarSQLProperty)
        return;
    storeEditorText();
    std::optional<QString> chosen;
    const std::optional<QString> caption =
        DAVidarSQLProperty->editPage(*page, option(&TOptions::cbSQLPage, true), &chosen);
    if (!hasPage(page))
        return;
    if (caption) {
        page->Caption = *caption;
        if (QTreeWidgetItem *node = pageNode(page)) {
            const QSignalBlocker blocker(sqlk);
            node->setText(0, *caption);
        }
    }
    if (chosen)
        sqltext->setPlainText(*chosen);
}

void TmdiDAVidar::SpeedButton6Click()
{
    tsqls *page = selectedPage();
    if (!page)
        return;
    sqltext->setPlainText(SqlPage::olderHistoryEntry(*page, editorText()));
}

void TmdiDAVidar::SpeedButton7Click()
{
    tsqls *page = selectedPage();
    if (!page)
        return;
    sqltext->setPlainText(SqlPage::newerHistoryEntry(*page, editorText()));
}

void TmdiDAVidar::doInsertTableName()
{
    if (cbtables->currentText().isEmpty())
        return;
    sqltext->insertPlainText(cbtables->currentText());
    sqltext->setFocus();
}

void TmdiDAVidar::doInsertColName()
{
    const QString item = cbcols->currentText();
    if (item.isEmpty())
        return;
    sqltext->insertPlainText(item.section(QLatin1Char('|'), 0, 0));
    sqltext->setFocus();
}

bool TmdiDAVidar::writePageFile(tsqls *page, const QString &fileName)
{
    QSaveFile file(fileName);
    const QByteArray bytes = SqlPage::pageFileBytes(*page);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        errorBox(message(0, {QString(fileName + QStringLiteral(": ") + file.errorString())}));
        return false;
    }
    return true;
}

QString TmdiDAVidar::SaveSQLPage(int PageNode, bool Ask, bool SaveAs, bool OnlyIfFile)
{
    tsqls *page = pageAt(PageNode);
    if (!page)
        return {};
    if (page == selectedPage())
        storeEditorText();
    if (page->SQL.isEmpty())
        return {};
    if (Ask && ask(65, mbYes | mbNo, {page->Caption}) != mrYes)
        return {};
    QString target;
    const bool exists = QFileInfo(page->FileName).isFile();
    if (OnlyIfFile) {
        if (!page->FromFile || !exists)
            return {};
        target = page->FileName;
    } else {
        if (SaveAs)
            target = chooseSaveFile(page->FileName, kSqlFilter, QStringLiteral("sql"));
        if (target.isEmpty() && page->FromFile && exists)
            target = page->FileName;
        if (target.isEmpty())
            target = chooseSaveFile(page->FileName, kSqlFilter, QStringLiteral("sql"));
        if (target.isEmpty())
            return {};
    }
    addToQuickList(target);
    if (!writePageFile(page, target))
        return {};
    page->FromFile = true;
    page->FileName = target;
    if (QTreeWidgetItem *node = pageNode(page)) {
        const QSignalBlocker blocker(sqlk);
        node->setText(1, target);
        node->setToolTip(1, target);
    }
    if (option(&TOptions::cbSaveMsg, false))
        ShowMessageDialog(message(1, {target}), MsgDlgType::Information, mbOK);
    return target;
}

// --- running SQL ---------------------------------------------------------------------

void TmdiDAVidar::showGrid(QAbstractItemModel *model, const QString &caption)
{
    dbgPanel->setCurrentWidget(dbg);
    dbg->showResult(model);
    dbgCaption->setText(caption);
    dbgColEnter();
}

void TmdiDAVidar::RunSQL(const QString &Text, bool UseEditor, const QVariantList &Params)
{
    runSql(Text, UseEditor, Params, RunKind::Asked);
}

void TmdiDAVidar::runSql(const QString &Text, bool UseEditor, const QVariantList &Params,
                         RunKind kind)
{
    if (FRunning) {
        if (kind == RunKind::Asked)
            errorBox(message(18));
        return;
    }
    // The record being edited is written before anything runs over it; one
    // that cannot be written stays, its error told once, for the user to
    // change or drop.
    if (!dbg->finishEdit())
        return;
    // An editable query opens on the window's thread, where it is edited.
    if (UseEditor && !editorText().isEmpty() && option(&TOptions::cbThread, false) &&
        !liveRequested(
            SqlPage::linesText(SqlPage::withoutCommentLines(SqlPage::textLines(editorText()))))) {
        startWorker(kind);
        return;
    }
    QString runText = Text;
    QStringList lines;
    if (UseEditor) {
        runText = editorText();
        FCurrentPage = selectedPage();
        storeEditorText();
        lines = SqlPage::textLines(runText);
    } else {
        FCurrentPage = nullptr;
        lines = QStringList{Text};
    }
    if (runText.isEmpty())
        return;
    QString table;
    if (SqlPage::editCommand(runText, &table)) {
        const int index = cbtables->findText(table, Qt::MatchFixedString);
        if (index >= 0) {
            cbtables->setCurrentIndex(index);
            s4Click();
        }
        return;
    }
    runOnWindowThread(lines, UseEditor, UseEditor ? QVariantList() : Params, kind);
    Q_EMIT runFinished();
}

void TmdiDAVidar::reportRunError(const QString &error)
{
    setStatus(message(315));
    log(message(316, {error}));
    // A lost connection is told (and mended) there, the status line with it.
    if (!tellLostConnection(error)) {
        errorBox(message(19, {QString(kBreak + error)}));
        setStatus(message(0, {error}));
    }
    if (FCurrentPage && hasPage(FCurrentPage))
        FCurrentPage->Run = false;
    if (QuibMain)
        QuibMain->SQLErrorFlag = 1;
}

void TmdiDAVidar::reportUnaskedRunError(const QString &error, RunKind kind)
{
    // Nobody asked for the run: no box, the status line says why it did not run.
    const QString told =
        kind == RunKind::FromFile
            ? text("msgFileQueryNotRun", "A munkamenet lekérdezése nem futott le: %1").arg(error)
            : text("msgPageNotRun", "Az SQL-lap nem futott le magától: %1").arg(error);
    log(message(316, {error}));
    setStatus(told);
    if (kind == RunKind::PageEntered && FCurrentPage && hasPage(FCurrentPage))
        FCurrentPage->Run = false;
    if (QuibMain)
        QuibMain->SQLErrorFlag = 1;
}

bool TmdiDAVidar::runOnWindowThread(const QStringList &lines, bool fromEditor,
                                    const QVariantList &params, RunKind kind)
{
    const bool unasked = kind == RunKind::PageEntered || kind == RunKind::FromFile;
    tsqls *page = fromEditor ? FCurrentPage : nullptr;
    if (page && !hasPage(page))
        page = nullptr;
    if (m_queryOpen)
        log(QStringLiteral("Query bezárva"));
    closeQuery();
    closeTable();
    m_querySql = SqlPage::withoutCommentLines(lines);
    m_queryParams = params;
    if (QuibMain)
        QuibMain->SQLErrorFlag = 0;
    DbDatabase *db = database();
    const QString runText = SqlPage::linesText(m_querySql);
    const QStringList statements =
        SqlText::splitStatements(runText, db ? db->dialect() : SqlDialect::Generic);
    if (statements.isEmpty())
        return true;
    const bool rows = SqlText::isRowReturning(statements.last());
    if (rows) {
        showGrid(q, message(410));
        log(message(313, {stamp()}));
    } else {
        showGrid(nullptr, message(410));
        log(message(317, {stamp()}));
    }
    if (page)
        page->BeginDate = QDateTime::currentDateTime();
    if (!db || !db->isOpen()) {
        const QString error = text("msgNotConnected", "Az adatbázis nincs megnyitva.");
        if (unasked)
            reportUnaskedRunError(error, kind);
        else
            reportRunError(error);
        return false;
    }
    if (rows && params.isEmpty() && liveRequested(runText) && runTableQuery(runText, page))
        return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QSqlDatabase connection = db->connection();
    QString error;
    qint64 affected = -1;
    if (params.isEmpty()) {
        // A script runs statement by statement and stops at the first error.
        DbScript script(connection);
        // Only the user's own run may change the database.
        script.setReadOnly(kind != RunKind::Asked);
        if (script.run(runText)) {
            if (script.lastIsSelect())
                q->setSource(script.takeLastResult());
            affected = script.rowsAffected();
        } else {
            error = statementError(script.statementCount(), script.failedStatement(),
                                   script.serverError());
        }
    } else if (q->setQuery(connection, runText, params)) {
        affected = q->rowsAffected();
    } else {
        error = q->errorString();
    }
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty()) {
        q->clear();
        showGrid(nullptr, message(410));
        if (unasked)
            reportUnaskedRunError(error, kind);
        else
            reportRunError(error);
        return false;
    }
    if (page) {
        page->EndDate = QDateTime::currentDateTime();
        page->Run = true;
    }
    if (q->isSelect()) {
        m_queryOpen = true;
        const tsqls *shown = selectedPage();
        showGrid(q, message(413, {shown ? shown->Caption : QString()}));
        if (page)
            page->Rows = -1;
        if (option(&TOptions::cbRecCount, false) && q->rowCount() > 0) {
            // The count stops past the limit; the result itself is not cut.
            q->fetchUntil(kCountLimit + 1);
            const int count = q->rowCount();
            dbg->scrollToTop();
            setStatus(count <= kCountLimit ? message(308, {count}) : message(307));
        } else {
            setStatus(message(309));
        }
        log(message(314, {stamp()}));
    } else {
        showGrid(nullptr, message(410));
        if (page)
            page->Rows = qint32(affected);
        log(message(314, {stamp()}));
        setStatus(message(319, {affected}));
    }
    if (page && option(&TOptions::cbSQLPage, true))
        SqlPage::recordRun(*page, runText);
    return true;
}

bool TmdiDAVidar::liveRequested(const QString &runText) const
{
    const DbDatabase *db = database();
    return s11->isChecked() && s11->isEnabled() && db &&
           SqlText::statementCount(runText, db->dialect()) == 1 &&
           GridSql::tableQuery(runText, nullptr);
}

bool TmdiDAVidar::runTableQuery(const QString &runText, tsqls *page)
{
    GridSql::TableQuery table;
    if (!GridSql::tableQuery(runText, &table))
        return false;
    // What the table's rows cannot show (an error among them) runs as an
    // ordinary query: read-only, or with the server's own error.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened = qLive->setTable(database(), table.table, table.condition, table.orderBy);
    QApplication::restoreOverrideCursor();
    if (!opened)
        return false;
    if (page) {
        page->EndDate = QDateTime::currentDateTime();
        page->Run = true;
        page->Rows = -1;
    }
    m_queryOpen = true;
    dbg->setAutoCommit(option(&TOptions::cbAutoCommit, false));
    const tsqls *shown = selectedPage();
    showGrid(qLive, message(413, {shown ? shown->Caption : QString()}));
    if (option(&TOptions::cbRecCount, false) && qLive->rowCount() > 0) {
        while (qLive->rowCount() <= kCountLimit && qLive->canFetchMore())
            qLive->fetchMore();
        const int count = qLive->rowCount();
        dbg->scrollToTop();
        setStatus(count <= kCountLimit ? message(308, {count}) : message(307));
    } else {
        setStatus(message(309));
    }
    log(message(314, {stamp()}));
    if (page && option(&TOptions::cbSQLPage, true))
        SqlPage::recordRun(*page, runText);
    return true;
}

void TmdiDAVidar::s11Click()
{
    // The page runs again for the switch, not at the user's F12: read-only.
    if (isConnected())
        runSql(QString(), true, {}, RunKind::Rerun);
}

void TmdiDAVidar::startWorker(RunKind kind)
{
    DbDatabase *db = database();
    tsqls *page = selectedPage();
    storeEditorText();
    FCurrentPage = page;
    const QStringList lines = page ? page->SQL : SqlPage::textLines(editorText());
    if (m_queryOpen)
        log(QStringLiteral("Query bezárva"));
    closeQuery();
    closeTable();
    m_querySql = SqlPage::withoutCommentLines(lines);
    m_queryParams.clear();
    const QString runText = SqlPage::linesText(m_querySql);
    if (SqlText::statementCount(runText, db ? db->dialect() : SqlDialect::Generic) == 0)
        return;
    m_workerPage = page;
    m_workerKind = kind;

    if (!FQueryThread) {
        FQueryThread = new SqlWorker(this);
        connect(FQueryThread, &SqlWorker::finished, this, &TmdiDAVidar::workerFinished);
        connect(FQueryThread, &SqlWorker::progress, this, [this] {
            if (m_threadInfo)
                m_threadInfo->StepProgress();
        });
    }
    auto *info = new TDAVidarThreadInfo(this);
    info->Label2->setText(windowTitle());
    info->Label3->setText(page ? page->Caption : QString());
    info->show();
    m_threadInfo = info;
    showGrid(nullptr, message(410));
    dbgPanel->setCurrentWidget(dbgWait);
    FRunning = 1;
    if (!db || !db->isOpen()) {
        applyWorkerOutcome(false, false, -1, QDateTime::currentDateTime(),
                           QDateTime::currentDateTime(),
                           text("msgNotConnected", "Az adatbázis nincs megnyitva."));
        return;
    }
    if (!FQueryThread->start(db->connectionName(), runText, {}, kind != RunKind::Asked))
        applyWorkerOutcome(false, false, -1, QDateTime::currentDateTime(),
                           QDateTime::currentDateTime(), message(18));
}

void TmdiDAVidar::workerFinished()
{
    if (!FRunning || !FQueryThread)
        return;
    const SqlRunResult result = FQueryThread->result();
    if (result.ok && result.isSelect)
        q->setSource(FQueryThread->takeRows());
    applyWorkerOutcome(
        result.ok, result.isSelect, result.rowsAffected, result.started, result.finished,
        statementError(result.statementCount, result.failedStatement, result.errorString));
}

void TmdiDAVidar::applyWorkerOutcome(bool ok, bool isSelect, qint64 rows, const QDateTime &started,
                                     const QDateTime &finished, const QString &error)
{
    tsqls *page = m_workerPage && hasPage(m_workerPage) ? m_workerPage : nullptr;
    if (ok && isSelect) {
        m_queryOpen = true;
        const tsqls *shown = selectedPage();
        showGrid(q, message(413, {shown ? shown->Caption : QString()}));
        if (page) {
            page->BeginDate = started;
            page->EndDate = finished;
            page->Run = true;
            page->Rows = -1;
        }
        setStatus(QStringLiteral("A leválogatás elkészült"));
        log(QStringLiteral("Query megnyitása: ") + SqlPage::dateTimeText(started));
        log(QStringLiteral("Query lefutott: ") + SqlPage::dateTimeText(finished));
    } else if (ok) {
        showGrid(nullptr, message(410));
        if (page) {
            page->BeginDate = started;
            page->EndDate = finished;
            page->Run = true;
            page->Rows = qint32(rows);
        }
        log(QStringLiteral("Query futattása: ") + SqlPage::dateTimeText(started));
        log(QStringLiteral("Query lefutott: ") + SqlPage::dateTimeText(finished));
        setStatus(QStringLiteral("Módosítva: ") + QString::number(rows) + QStringLiteral(" sor"));
    } else {
        q->clear();
        setStatus(QStringLiteral("Hiba a script futtatásakor!"));
        log(QStringLiteral("Hiba a script futtatásakor!") + error);
        if (m_workerKind == RunKind::PageEntered)
            setStatus(text("msgPageNotRun", "Az SQL-lap nem futott le magától: %1").arg(error));
        else
            setStatus(QStringLiteral("Hiba: ") + error);
        if (page)
            page->Run = false;
    }
    delete m_threadInfo;
    FRunning = 0;
    m_workerPage = nullptr;
    dbgPanel->setCurrentWidget(dbg);
    Q_EMIT runFinished();
}

// --- tables ----------------------------------------------------------------------------

void TmdiDAVidar::cbtablesChange()
{
    const QString table = cbtables->currentText();
    DbDatabase *db = database();
    if (table.isEmpty() || !db || !db->isOpen())
        return;
    cbcols->clear();
    log(message(387, {table}));
    if (option(&TOptions::cbShowColumns, false)) {
        log(message(389, {table}));
        setStatus(message(404));
        log(message(404));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const DbMetadata metadata = db->metadata();
        const QList<DbField> fields = metadata.fields(table);
        setStatus(QString());
        if (fields.isEmpty() && !metadata.errorString().isEmpty()) {
            log(message(388, {table, metadata.errorString()}));
            if (!tellLostConnection(metadata.errorString()))
                errorBox(message(0, {metadata.errorString()}));
            return;
        }
        for (const DbField &field : fields)
            cbcols->addItem(field.listItem(message(368)));
    }
    setCaption(table);
    log(message(386, {table}));
}

void TmdiDAVidar::s3Click()
{
    const DbDatabase *db = database();
    if (!isConnected() || cbtables->currentText().isEmpty())
        return;
    RunSQL(QStringLiteral("select * from ") +
               SqlText::quoteQualifiedName(cbtables->currentText(), db->dialect()),
           false);
}

void TmdiDAVidar::s13Click()
{
    DbDatabase *db = database();
    if (!db || !db->isOpen())
        return;
    // The grid keeps what it shows: emptying it would drop the record being edited.
    const auto params = db->metadata().procedureParams(cbProcik->currentText());
    if (!params)
        return;
    if (!DAVidarStoredParameters)
        new TDAVidarStoredParameters(QuibMain ? static_cast<QWidget *>(QuibMain) : this);
    DAVidarStoredParameters->fill(*params);
    DAVidarStoredParameters->exec();
}

void TmdiDAVidar::s5Click()
{
    const DbDatabase *db = database();
    const QString column = cbcols->currentText().section(QLatin1Char('|'), 0, 0);
    if (!isConnected() || cbtables->currentText().isEmpty() || column.isEmpty())
        return;
    RunSQL(QStringLiteral("select distinct ") + SqlText::quoteIdentifier(column, db->dialect()) +
               QStringLiteral(" from ") +
               SqlText::quoteQualifiedName(cbtables->currentText(), db->dialect()),
           false);
}

void TmdiDAVidar::s4Click()
{
    if (!isConnected() || cbtables->currentText().isEmpty())
        return;
    if (FRunning) {
        errorBox(message(18));
        return;
    }
    openTable(cbtables->currentText());
}

void TmdiDAVidar::openTable(const QString &table)
{
    // As before a run: the edited record is written first or kept.
    if (!dbg->finishEdit())
        return;
    DbDatabase *db = database();
    if (m_tableOpen)
        log(message(386, {m_tableName}));
    closeTable();
    if (m_queryOpen)
        log(message(406));
    closeQuery();
    cbcols->clear();
    m_tableName = table;
    log(message(387, {table}));
    if (!db || !db->isOpen())
        return;
    if (!dbtable->setTable(db, table)) {
        const QString error = dbtable->errorString();
        log(message(388, {table, error}));
        if (!tellLostConnection(error))
            errorBox(message(0, {error}));
        return;
    }
    m_tableOpen = true;
    dbg->setAutoCommit(option(&TOptions::cbAutoCommit, false));
    showGrid(dbtable, message(411, {table}));
    // The rows could be changed, but not here: the grid says why it takes no edits.
    if (!dbtable->readOnlyReason().isEmpty()) {
        const QString why =
            text("msgReadOnlyTable", "A tábla csak olvasható: %1").arg(dbtable->readOnlyReason());
        log(why);
        setStatus(why);
    }
    tblPanel->tableOpened();
    btnLesz->setEnabled(true);
    dbg->setButtonColumns(DetailWindows::buttonColumns(dbtable));
    searchBar->reset();
    dbgColEnter();
}

void TmdiDAVidar::s3MouseDown()
{
    const QString table = cbtables->currentText();
    DbDatabase *db = database();
    if (!isConnected() || table.isEmpty())
        return;
    QStringList columns;
    if (option(&TOptions::cbSelectCols, false)) {
        for (const DbField &field : db->metadata().fields(table))
            columns << field.name;
    }
    sqltext->setPlainText(GridSql::selectStatement(
        table, columns, option(&TOptions::cbSelectColsRow, false), db->dialect()));
    RunSQL(QString(), true);
}

void TmdiDAVidar::s4MouseDown()
{
    if (!isConnected() || cbtables->currentText().isEmpty())
        return;
    // The edit command names the table as the list holds it.
    sqltext->setPlainText(QStringLiteral("edit ") + cbtables->currentText() + QLatin1Char(';'));
    RunSQL(QString(), true);
}

void TmdiDAVidar::s5MouseDown()
{
    const QString table = cbtables->currentText();
    const QString column = cbcols->currentText().section(QLatin1Char('|'), 0, 0);
    const DbDatabase *db = database();
    if (!isConnected() || table.isEmpty() || column.isEmpty())
        return;
    sqltext->setPlainText(
        QStringLiteral("select distinct ") + SqlText::quoteIdentifier(column, db->dialect()) +
        QStringLiteral(" from ") + SqlText::quoteQualifiedName(table, db->dialect()));
    RunSQL(QString(), true);
}

void TmdiDAVidar::doOrderBy(int column)
{
    if (m_tableOpen) {
        tblPanel->orderByColumn(column);
        return;
    }
    const DbDatabase *db = database();
    if (!m_queryOpen || column < 0 || !db)
        return;
    QString query = SqlPage::linesText(m_querySql).trimmed();
    if (dbg->result() == qLive) {
        // The editable rows are ordered where they are, and stay editable.
        if (GridSql::hasMultiColumnOrder(query)) {
            errorBox(message(72));
            return;
        }
        if (dbg->finishEdit() && !qLive->setOrderBy({qLive->record().fieldName(column)}))
            errorBox(message(0, {qLive->errorString()}));
        return;
    }
    // Ordering again orders the query the user wrote, not the last order.
    if (query == m_orderedQuery)
        query = m_unorderedQuery;
    if (SqlText::statementCount(query, db->dialect()) != 1 || !SqlText::isCursorQuery(query))
        return;
    if (GridSql::hasMultiColumnOrder(query)) {
        errorBox(message(72));
        return;
    }
    // The query stays as it was written; the order is put around it, by the
    // column's position, which names it even when a join repeats its name.
    m_unorderedQuery = query;
    m_orderedQuery = GridSql::orderedQuery(query, column + 1);
    // The query runs again to be ordered: only where it cannot write.
    runSql(m_orderedQuery, false, {}, RunKind::Rerun);
}

void TmdiDAVidar::s10Click()
{
    DbDatabase *db = database();
    if (FSessionOwner || !db || !db->isOpen()) {
        showTransactionState();
        return;
    }
    if (!db->inTransaction()) {
        if (!db->startTransaction())
            errorBox(message(0, {db->errorString()}));
    } else if (dbg->finishEdit()) {
        int answer;
        if (borrowers().isEmpty())
            answer = ask(50, mbYes | mbNo, {kBreak});
        else
            answer = ask(70, mbYes | mbNo | mbAbort, {QStringLiteral("\n\r"), kBreak});
        bool ok = true;
        if (answer == mrYes)
            ok = db->commit();
        else if (answer == mrNo)
            ok = db->rollback();
        if (!ok)
            errorBox(message(0, {db->errorString()}));
    }
    showTransactionState();
}

void TmdiDAVidar::showTransactionState()
{
    const DbDatabase *db = database();
    const bool open = db && db->isOpen() && db->inTransaction();
    s10->setChecked(open);
    QColor color;
    if (open)
        color = Options ? Options->pnlTrans->color() : QColor(Qt::red);
    dbg->setFixedColor(color);
    for (TmdiDetail *detail : DetailWindows::of(this))
        detail->dbg->setFixedColor(color);
    if (!FSessionOwner) {
        for (TmdiDAVidar *window : borrowers())
            window->showTransactionState();
    }
}

void TmdiDAVidar::printDocument(QPrinter *printer)
{
    gpPrint->printDocument(printer);
}

bool TmdiDAVidar::exportSource(TableExportSource *source) const
{
    DbDatabase *db = database();
    if (!db || !db->isOpen() || (!m_tableOpen && !m_queryOpen))
        return false;
    source->connection = db->connection();
    source->databaseName = databaseTitle();
    const tsqls *page = selectedPage();
    source->pageCaption = page ? page->Caption : QString();
    source->params.clear();
    if (m_tableOpen) {
        source->tableName = m_tableName;
        // The rows the grid shows, read again: its record filter, search
        // filter and order stay.
        source->sql = dbtable->readStatement(&source->params);
        source->fields = dbtable->fields();
        source->heldRows = nullptr;
        return true;
    }
    // A query is read again only when it was one plain query; the result
    // of a script or of anything that changes data comes from the rows the
    // grid holds.
    source->tableName.clear();
    const QString text = SqlPage::linesText(m_querySql);
    const QStringList statements = SqlText::splitStatements(text, db->dialect());
    source->sql = statements.size() == 1 && SqlText::isCursorQuery(statements.first())
                      ? statements.first()
                      : QString();
    source->params = m_queryParams;
    source->fields = q->fields();
    source->heldRows = q;
    return true;
}

// --- saving and session files ------------------------------------------------------------

bool TmdiDAVidar::saveSessionWithDialog()
{
    if (FSessionOwner) {
        errorBox(message(4));
        return false;
    }
    const QString name = chooseSaveFile(FSessionFile, kSessionFilter, QStringLiteral("qbs"));
    if (name.isEmpty())
        return false;
    if (!SaveSession(name))
        return false;
    addToQuickList(name);
    // The next save proposes it, and a project lists it.
    FSessionFile = name;
    return true;
}

bool TmdiDAVidar::saveCommand(bool saveAs)
{
    if (!QuibMain)
        return false;
    const bool sqlEnabled = QuibMain->SaveSQLEnabled;
    const bool sessionEnabled = QuibMain->SaveSessionEnabled;
    bool ok = true;
    if (saveAs) {
        if (ask(2, mbYes | mbNo) == mrYes)
            ok = !SaveSQLPage(pagePosition(selectedPage()), false, true, false).isEmpty();
        if (ask(3, mbYes | mbNo) == mrYes)
            ok = saveSessionWithDialog() && ok;
        return ok;
    }
    if (sqlEnabled && (!sessionEnabled || ask(2, mbYes | mbNo) == mrYes))
        ok = !SaveSQLPage(pagePosition(selectedPage()), false, false, false).isEmpty();
    if (sessionEnabled && (!sqlEnabled || ask(3, mbYes | mbNo) == mrYes))
        ok = saveSessionWithDialog() && ok;
    return ok;
}

void TmdiDAVidar::saveAllCommand(QHash<int, int> &answers)
{
    for (const int id : {2, 3}) {
        if (!answers.contains(id))
            answers.insert(id, ask(id, mbYes | mbNo));
    }
    if (answers.value(2) == mrYes) {
        for (int position = 1; position <= FPages.size(); ++position)
            SaveSQLPage(position, false, false, true);
    }
    // A borrowed session is saved with the window that owns it.
    if (answers.value(3) == mrYes && !FSessionOwner)
        saveSessionWithDialog();
}

SessionFile::Window TmdiDAVidar::sessionBlock()
{
    storeEditorText();
    SessionFile::Window block;
    block.tableName = m_tableName;
    block.querySql = m_querySql;
    block.tableOpen = m_tableOpen;
    block.queryOpen = m_queryOpen;
    const tsqls *selected = selectedPage();
    for (const tsqls *page : std::as_const(FPages)) {
        SessionFile::Page record;
        record.fileName = page->FileName;
        record.fromFile = page->FromFile;
        record.caption = page->Caption;
        record.sql = page->SQL;
        record.selected = page == selected;
        block.pages << record;
    }
    for (const TmdiDetail *detail : DetailWindows::of(this))
        if (!detail->parentDetail())
            block.details << detail->sessionBlock();
    return block;
}

bool TmdiDAVidar::SaveSession(const QString &FileName)
{
    SessionFile::Content content;
    if (const DbDatabase *db = database()) {
        content.connection.alias = !db->aliasName().isEmpty();
        content.connection.aliasName = db->aliasName();
        content.connection.params = db->params();
        content.connection.databaseName = db->databaseName();
    }
    content.window = sessionBlock();
    for (TmdiDAVidar *window : borrowers())
        content.borrowers << window->sessionBlock();
    const QByteArray bytes = SessionFile::write(content);
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        errorBox(message(0, {QString(FileName + QStringLiteral(": ") + file.errorString())}));
        return false;
    }
    if (option(&TOptions::cbSaveMsg, false))
        ShowMessageDialog(message(48, {FileName}), MsgDlgType::Information, mbOK);
    return true;
}

void TmdiDAVidar::applySessionBlock(const SessionFile::Window &block)
{
    const QSignalBlocker blocker(sqlk);
    clearPages();
    tsqls *selected = nullptr;
    // The nodes go into the tree together, sorted once.
    QList<QTreeWidgetItem *> nodes;
    nodes.reserve(block.pages.size());
    FPages.reserve(block.pages.size());
    for (const SessionFile::Page &record : block.pages) {
        // A program told to end (SIGTERM) ends even during a long load.
        if (SignalWatcher::terminationRequested())
            break;
        auto *page = new tsqls;
        if (!record.fileName.isEmpty())
            page->FileName = record.fileName;
        page->FromFile = record.fromFile;
        page->Caption = record.caption;
        page->SQL = record.sql;
        FPages << page;
        nodes << makeTreeNode(
            page, SqlPage::statementImage(SqlPage::linesText(page->SQL), SqlPage::ImgNew));
        if (record.selected && !selected)
            selected = page;
    }
    if (QTreeWidgetItem *root = sqlk->topLevelItem(0)) {
        const bool sorting = sqlk->isSortingEnabled();
        sqlk->setSortingEnabled(false);
        root->addChildren(nodes);
        sqlk->setSortingEnabled(sorting);
        root->setExpanded(true);
    }
    if (FPages.isEmpty()) {
        auto *page = new tsqls;
        page->Caption = QStringLiteral("SQL 1.");
        FPages << page;
        addTreePage(page);
    }
    if (!selected)
        selected = pageAt(1);
    m_shownPage = nullptr;
    FCurrentPage = selected;
    if (QTreeWidgetItem *node = pageNode(selected))
        sqlk->setCurrentItem(node);
    showPageText(selected);
    setPageImage(selected);

    m_tableName = block.tableName;
    m_querySql = block.querySql;
    if (!isConnected())
        return;
    if (block.tableOpen && !block.tableName.isEmpty()) {
        const int index = cbtables->findText(block.tableName, Qt::MatchFixedString);
        if (index >= 0)
            cbtables->setCurrentIndex(index);
        openTable(block.tableName);
        // The column list follows the open table, as when it is chosen.
        if (m_tableOpen && index >= 0)
            cbtablesChange();
    } else if (block.queryOpen) {
        // The file's query opens again only when it is one plain query, and
        // then only where it cannot write: a file must not change the database.
        const QString query = SessionFile::queryToReopen(block, database()->dialect());
        if (!query.isEmpty())
            runOnWindowThread(SqlPage::textLines(query), false, {}, RunKind::FromFile);
        else
            reportUnaskedRunError(
                text("msgOneQueryOnly", "csak egyetlen lekérdezés futhat újra magától."),
                RunKind::FromFile);
    }
    DetailWindows::restore(this, block.details);
}

bool TmdiDAVidar::LoadSession(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        errorBox(message(0, {QString(FileName + QStringLiteral(": ") + file.errorString())}));
        return false;
    }
    SessionFile::Content content;
    QString error;
    if (!SessionFile::read(file.readAll(), &content, &error)) {
        errorBox(message(0, {QString(FileName + QStringLiteral(": ") + error)}));
        return false;
    }
    FSessionFile = FileName;

    // The connection, as the file names it; the password is asked for.
    const SessionFile::Connection &connection = content.connection;
    const bool wanted =
        connection.alias ? !connection.aliasName.isEmpty() : !connection.databaseName.isEmpty();
    if (wanted && m_ownSession) {
        QString driver;
        QString name = connection.databaseName;
        if (connection.alias) {
            name = connection.aliasName;
        } else {
            driver = ConnectParams::driverOfDatabaseName(connection.databaseName,
                                                         m_ownSession->driverNames());
        }
        DbDatabase *db = nullptr;
        if (connection.alias || !driver.isEmpty())
            db = m_ownSession->createDatabase(name);
        if (db) {
            if (connection.alias) {
                db->setAliasName(connection.aliasName);
            } else {
                db->setDriverName(driver);
                db->setParams(connection.params);
            }
            db->setLoginPrompt(true);
            // Opening a file is no consent to connecting where it points: the
            // login question names the server and the database first, also
            // when the file carries a password (which is never used).
            db->setConfirmBeforeConnecting(true);
            setDatabase(db);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const bool ok = db->open();
            QApplication::restoreOverrideCursor();
            // The user's own connects later ask as theirs do.
            db->setConfirmBeforeConnecting(false);
            db->setParams(ConnectParams::emptied(db->params()));
            if (ok) {
                btnConnect->setChecked(true);
                afterConnect();
                doAliasChange();
            } else if (db->wasCancelled()) {
                setStatus(
                    text("msgConnectCancelled",
                         "A munkamenet kapcsolata nem jött létre: a kapcsolódás megszakítva."));
            } else {
                errorBox(message(74) + kBreak + db->errorString());
            }
        } else {
            errorBox(message(74) + kBreak +
                     (driver.isEmpty() && !connection.alias
                          ? text("msgUnknownDriver", "Ismeretlen driver: %1")
                                .arg(connection.databaseName)
                          : m_ownSession->errorString()));
        }
    }
    applySessionBlock(content.window);
    doUpdateControls();

    // The windows that borrowed the session, with their detail windows.
    for (const SessionFile::Window &block : std::as_const(content.borrowers)) {
        auto *window = new TmdiDAVidar(SessionChoice::Borrow, this);
        if (QuibMain)
            QuibMain->addChild(window);
        window->applySessionBlock(block);
    }
    return true;
}

// --- query builder and schema commands ----------------------------------------------

void TmdiDAVidar::createBuilderPage()
{
    ts2 = new TQueryBuilderPage(pagek);
    TQueryBuilderPage::Host host;
    host.fieldNames = [this](const QString &table) -> std::optional<QStringList> {
        DbDatabase *db = database();
        if (!db || !db->isOpen())
            return std::nullopt;
        log(message(387, {table}));
        const DbMetadata metadata = db->metadata();
        const QList<DbField> fields = metadata.fields(table);
        if (fields.isEmpty() && !metadata.errorString().isEmpty()) {
            log(message(388, {table, metadata.errorString()}));
            return std::nullopt;
        }
        log(message(389, {table}));
        QStringList names;
        for (const DbField &field : fields)
            names << field.name;
        return names;
    };
    host.columnType = [this](const QString &text, ColumnTypeInfo *info) {
        return GetColumnType(text, info);
    };
    host.pickerTables = [this]() -> QStringList {
        DbDatabase *db = database();
        if (!db || !db->isOpen())
            return {};
        return db->metadata().tableNames(QString(), systabl->isChecked());
    };
    host.columnEntries = [this](const QString &table) {
        QStringList entries;
        DbDatabase *db = database();
        if (!db || !db->isOpen())
            return entries;
        for (const DbField &field : db->metadata().fields(table))
            entries << field.listItem(message(368));
        return entries;
    };
    host.writeStatement = [this](const QStringList &lines) {
        sqltext->setPlainText(lines.join(QLatin1Char('\n')));
        storeEditorText();
        pagek->setCurrentWidget(ts1);
    };
    host.run = [this] { RunSQL(QString(), true); };
    ts2->setHost(host);
}

bool TmdiDAVidar::GetColumnType(const QString &Text, ColumnTypeInfo *info)
{
    if (info)
        *info = ColumnTypeInfo();
    DbDatabase *db = database();
    const qsizetype dot = Text.lastIndexOf(QLatin1Char('.'));
    if (!db || !db->isOpen() || dot <= 0)
        return false;
    const QString table = Text.left(dot);
    log(message(387, {table}));
    const bool found = ColumnTypeOf(table, db->metadata().fields(table), Text.mid(dot + 1), info);
    log(message(386, {table}));
    if (!found && info)
        *info = ColumnTypeInfo();
    return found;
}

bool TmdiDAVidar::runSchemaStatements(const QString &caption, const QStringList &statements)
{
    DbDatabase *db = database();
    if (!db || !db->isOpen())
        return false;
    if (FRunning) {
        errorBox(message(18));
        return false;
    }
    // A result still open on the table would hold it (PostgreSQL waits for
    // it), so both datasets close before the change.
    if (m_tableOpen)
        log(message(386, {m_tableName}));
    closeDatasets();
    tsqls *page = NewSQLPage(caption);
    QString error;
    ColumnChange::Transaction transaction;
    transaction.begin = [db, &error] {
        if (db->startTransaction())
            return true;
        error = db->errorString();
        return false;
    };
    transaction.commit = [db, &error] {
        if (db->commit())
            return true;
        error = db->errorString();
        return false;
    };
    transaction.rollback = [db] { db->rollback(); };
    QPointer<TmdiDAVidar> guard = this;
    const ColumnChange::Outcome outcome =
        ColumnChange::runAll(statements, transaction, [&](const QString &statement) {
            sqltext->setPlainText(statement);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (!guard)
                return false;
            log(statement);
            QSqlQuery query(db->connection());
            if (query.exec(statement))
                return true;
            error = query.lastError().text();
            return false;
        });
    if (!guard)
        return false;
    if (outcome.ok) {
        if (QuibMain)
            QuibMain->SQLErrorFlag = 0;
    } else {
        reportRunError(error);
    }
    // The temporary page goes without a question: its editor is emptied first.
    sqltext->clear();
    storeEditorText();
    removePage(page);
    if (QTreeWidgetItem *root = sqlk->topLevelItem(0); root && root->childCount() > 0) {
        sqlk->setCurrentItem(nullptr);
        sqlk->setCurrentItem(root->child(root->childCount() - 1));
    }
    return outcome.ok;
}

void TmdiDAVidar::s6Click()
{
    DbDatabase *db = database();
    const QString table = cbtables->currentText();
    if (!isConnected() || table.isEmpty() || cbcols->currentText().isEmpty())
        return;
    if (!DAVidarAlterTable)
        new TDAVidarAlterTable(QuibMain ? static_cast<QWidget *>(QuibMain) : window());
    ColumnChange::Request request;
    if (!DAVidarAlterTable->ask(table, ColumnChange::splitEntry(cbcols->currentText()), &request))
        return;
    if (ColumnChange::check(request) != ColumnChange::Problem::None)
        return;
    const int index = cbtables->currentIndex();
    cbtables->setCurrentIndex(-1);
    runSchemaStatements(ColumnChange::pageCaption(request),
                        ColumnChange::changeStatements(request, db->dialect()));
    cbtables->setCurrentIndex(index);
    cbtablesChange();
}

void TmdiDAVidar::s7Click()
{
    DbDatabase *db = database();
    const QString table = cbtables->currentText();
    const QString column = ColumnChange::splitEntry(cbcols->currentText()).name;
    if (!isConnected() || table.isEmpty() || column.isEmpty())
        return;
    // Dropping a column loses its data like dropping a table: ask first.
    const QString question = text("msgDropColumn", "Valóban törölni kívánja az oszlopot?") +
                             QStringLiteral(" (") + table + QLatin1Char('.') + column +
                             QLatin1Char(')');
    if (ShowMessageDialog(question, MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    const int index = cbtables->currentIndex();
    cbtables->setCurrentIndex(-1);
    runSchemaStatements(QStringLiteral("Drop column ") + column,
                        {ColumnChange::dropColumnStatement(table, column, db->dialect())});
    cbtables->setCurrentIndex(index);
    cbtablesChange();
}

void TmdiDAVidar::s8Click()
{
    DbDatabase *db = database();
    const QString table = cbtables->currentText();
    if (!isConnected() || table.isEmpty())
        return;
    if (ShowMessageDialog(message(67), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    cbtables->setCurrentIndex(-1);
    runSchemaStatements(QStringLiteral("Drop table ") + table,
                        {ColumnChange::dropTableStatement(table, db->dialect())});
    RefreshTableNames(systabl->isChecked());
    cbtables->setCurrentIndex(-1);
    cbcols->clear();
}

void TmdiDAVidar::doTableInfo()
{
    DbDatabase *db = database();
    const QString table = cbtables->currentText();
    if (!db || !db->isOpen() || table.isEmpty())
        return;
    if (!tsdlg)
        new Ttsdlg(QuibMain ? static_cast<QWidget *>(QuibMain) : window());
    log(message(387, {table}));
    const TableInfo::Contents contents = TableInfo::read(db->metadata(), table);
    tsdlg->fill(contents);
    if (!contents.tableFailed)
        log(message(389, {table}));
    if (!contents.error.isEmpty()) {
        if (contents.tableFailed)
            log(message(388, {table, contents.error}));
        else
            log(message(0, {contents.error}));
        errorBox(message(0, {contents.error}));
    }
    log(message(386, {table}));
}

// --- detail windows, the cell button, the memo panel --------------------------------------

void TmdiDAVidar::CreateMasterDetailWindow()
{
    DetailWindows::createMasterDetail(this, nullptr);
}

TmdiDetail *TmdiDAVidar::createDetailOf(TmdiDetail *parent)
{
    return DetailWindows::createMasterDetail(this, parent);
}

TmdiDetail *TmdiDAVidar::DetachTableEditor(bool FromCombo)
{
    return DetailWindows::detachTableEditor(this, FromCombo);
}

void TmdiDAVidar::doEditButton(DbGrid *grid)
{
    DetailWindows::editButton(this, grid);
}

void TmdiDAVidar::dbgColEnter()
{
    QAbstractItemModel *result = dbg->result();
    const QModelIndex current = dbg->currentIndex();
    if ((!m_tableOpen && !m_queryOpen) || !result || !current.isValid()) {
        pnldbm->unbind();
        return;
    }
    QList<DbField> fields;
    bool editable = false;
    if (const auto *rows = qobject_cast<const DbRowModel *>(result)) {
        fields = rows->fields();
        editable = rows->isEditable();
    } else if (const auto *query = qobject_cast<const LazyQueryModel *>(result)) {
        fields = query->fields();
    }
    const DbFieldType type =
        current.column() < fields.size() ? fields.at(current.column()).type : DbFieldType::Unknown;
    const bool wasHidden = pnldbm->isHidden();
    pnldbm->bind(result, current.column(), type, option(&TOptions::cbUnknownBLOB, true), editable);
    pnldbm->setCurrentRow(dbg->currentSourceRow());
    if (wasHidden && !pnldbm->isHidden()) {
        // The splitter stands at the SQL editor's right edge.
        const int total = memspl->width();
        memspl->setSizes({total * 3 / 5, total - total * 3 / 5});
    }
}

void TmdiDAVidar::btnMemoEditClick()
{
    if (!m_tableOpen || pnldbm->shownEditor() != DbMemoPanel::MemoEditor)
        return;
    const QList<DbField> fields = dbtable->fields();
    const int column = pnldbm->boundColumn();
    const QString field =
        column >= 0 && column < fields.size() ? fields.at(column).name : QString();
    pnldbm->editInEditorWindow(this, message(418, {databaseTitle(), m_tableName, field}));
}
