/*
 * Builds all the widgets of a database window and wires them up: a header with the connect button
 * and two stacked pages, then tabs for running SQL, building SQL and the SQL log, and last the
 * layout menu. The widgets are kept in members that the lambdas here use later. Commands go to
 * methods of TmdiDAVidar, while pure layout matters such as folding, dragging and moving panels
 * are settled here. Many lambdas hold this object's pointer, so it has to live as long as the
 * window can send signals. The menu is made last because it hooks widgets the pages create.
 */
#include "davidarform.h"

#include "dbgrid.h"
#include "dbimages.h"
#include "dbmemopanel.h"
#include "dbsearchbar.h"
#include "dbtablepanel.h"
#include "mdidavidar.h"
#include "querybuilderpage.h"

#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "shared/drawnlist.h"
#include "shared/paneloc.h"
#include "shared/statuspanels.h"

#include <QActionGroup>
#include <QComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

QToolButton *tool(QWidget *parent, const char *name, int image, const char *hint,
                  bool checkable = false)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(fullimage(image));
    button->setAutoRaise(true);
    button->setCheckable(checkable);
    button->setToolTip(QString::fromUtf8(hint));
    // A click leaves the keyboard focus where it was, so the SQL editor keeps it while a button
    // beside it is used.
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
        // The base class fills option->text from the model, so it has to run before the text is
        // measured and cut. Only the drawn text changes; the model, and with it the cell's editor,
        // keeps the full name.
        QStyledItemDelegate::initStyleOption(option, index);
        const QString full = option->text;
        if (option->fontMetrics.horizontalAdvance(full) <= option->rect.width() - 6)
            return;
        // Takes the last of the three separators. In "C:\sql\a.sql" they are at 6, 1 and -1, so
        // cut is 6 and "a.sql" remains. With no separator cut is -1 and mid(0) returns the whole
        // text.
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
    // moved gets the pointer's horizontal step in pixels, positive to the right. It is called
    // without a check, so it must not be an empty function.
    EditorSplitterBar(QWidget *parent, std::function<void(int)> moved)
        : QWidget(parent), m_moved(std::move(moved))
    {
        setFixedWidth(5);
        setCursor(Qt::SplitHCursor);
    }

protected:
    // Global coordinates, because the bar itself shifts when the tree's width changes and
    // positions relative to it would jump.
    void mousePressEvent(QMouseEvent *event) override { m_last = event->globalPosition().x(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        const int x = int(event->globalPosition().x());
        // Each call passes the step since the previous event, not since the press: a press at 500
        // followed by moves to 512 and 509 gives 12 and then -3.
        m_moved(x - m_last);
        m_last = x;
    }

private:
    std::function<void(int)> m_moved;
    int m_last = 0;
};

} // namespace

DAVidarForm::DAVidarForm(TmdiDAVidar *window, DbRowModel *tableRows)
{
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createHeader(window));

    pagek = new QTabWidget(window);
    pagek->setObjectName(QStringLiteral("pagek"));
    // Has to agree with the action createLayoutMenu() ticks at the start, which is the one for
    // West.
    pagek->setTabPosition(QTabWidget::West);
    pagek->setDocumentMode(true);
    ts1 = createSqlPage(window, tableRows);
    pagek->addTab(ts1, QStringLiteral("SQL Futtatása"));
    ts2 = new TQueryBuilderPage(pagek);
    pagek->addTab(ts2, QStringLiteral("SQL készítése"));
    ts3 = createLogPage(window);
    pagek->addTab(ts3, QStringLiteral("SQL napló állomány"));
    layout->addWidget(pagek, 1);
    createLayoutMenu(window);
}

QWidget *DAVidarForm::createHeader(TmdiDAVidar *window)
{
    Panel1 = new QWidget(window);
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
    QObject::connect(btnConnect, &QToolButton::clicked, window, [this, window] {
        // The click has already flipped the checkable button, so it is first put back to the real
        // state. If the user then gives up connecting, the button still tells the truth.
        // setChecked() emits no clicked, so this does not call itself again.
        btnConnect->setChecked(window->isConnected());
        window->btnConnectClick();
    });
    row->addWidget(btnConnect, 0, Qt::AlignTop);

    // The pages are numbered by the order of the addWidget() calls: the filter is 0, the tables
    // are 1. Swapping the two calls would swap what those numbers show.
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
    // The window sees the events of this edit before the edit does, as it also does for s3, s4, s5
    // and the SQL editor.
    tablesFilter->installEventFilter(window);
    filterLabel->setBuddy(tablesFilter);
    btnSave = tool(filterPage, "btnSave", ImgSave, "A szűrés érvényesítése");
    btnSave->setText(QStringLiteral("&Mentés"));
    btnSave->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QObject::connect(btnSave, &QToolButton::clicked, window, &TmdiDAVidar::btnSaveClick);
    btnCancel = tool(filterPage, "btnCancel", ImgClear, "Vissza a szűrés módosítása nélkül");
    btnCancel->setText(QStringLiteral("Még&sem"));
    btnCancel->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QObject::connect(btnCancel, &QToolButton::clicked, window, &TmdiDAVidar::btnCancelClick);
    // Enter in the filter does the same as the save button.
    QObject::connect(tablesFilter, &QLineEdit::returnPressed, window, &TmdiDAVidar::btnSaveClick);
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
    // Wired to toggled, so doAliasChange() runs also when code changes the button's state. The
    // checkable s10 and s11 use clicked and answer to the user alone.
    QObject::connect(systabl, &QToolButton::toggled, window, &TmdiDAVidar::doAliasChange);
    s21 = tool(tablePage, "s21", ImgFind, "Táblák szűrése (F10)");
    QObject::connect(s21, &QToolButton::clicked, window, &TmdiDAVidar::doFilterTablelist);
    cbtables = new DrawnComboBox(tablePage);
    cbtables->setObjectName(QStringLiteral("cbtables"));
    cbtables->setMinimumWidth(160);
    const QIcon tableImage = window->style()->standardIcon(QStyle::SP_FileDialogListView);
    // The icon is copied into the lambda, while the text is read from the combo box at each paint,
    // so refilling the list needs no new painter.
    cbtables->setPainter(
        18, [this, tableImage](QPainter *painter, const QRect &rect, int row, bool selected) {
            DrawnList::paintImageText(painter, rect, tableImage, cbtables->itemText(row), selected);
        });
    cbtables->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbtables->setToolTip(QStringLiteral("Az adatbázis táblái"));
    s3 = tool(tablePage, "s3", ImgTree, "A tábla megjelenítése");
    QObject::connect(s3, &QToolButton::clicked, window, &TmdiDAVidar::s3Click);
    s4 = tool(tablePage, "s4", ImgEditText, "A tábla megnyitása");
    QObject::connect(s4, &QToolButton::clicked, window, &TmdiDAVidar::s4Click);
    s10 = tool(tablePage, "s10", ImgLock, "Tranzakció mód", true);
    QObject::connect(s10, &QToolButton::clicked, window, &TmdiDAVidar::s10Click);
    s11 = tool(tablePage, "s11", ImgProperties, "Szerkeszthető lekérdezés", true);
    QObject::connect(s11, &QToolButton::clicked, window, &TmdiDAVidar::s11Click);
    s3->installEventFilter(window);
    s4->installEventFilter(window);
    si1 = tool(tablePage, "si1", ImgPaste, "A tábla nevének beszúrása az SQL-be");
    QObject::connect(si1, &QToolButton::clicked, window, &TmdiDAVidar::doInsertTableName);
    tableRow->addWidget(systabl);
    tableRow->addWidget(s21);
    tableRow->addWidget(cbtables, 1);
    tableRow->addWidget(s3);
    tableRow->addWidget(s4);
    s22 = tool(tablePage, "s22", ImgNewWindow, "A tábla megnyitása külön ablakban");
    QObject::connect(s22, &QToolButton::clicked, window,
                     [window] { window->DetachTableEditor(true); });
    tableRow->addWidget(s22);
    tableRow->addWidget(s10);
    tableRow->addWidget(s11);
    tableRow->addWidget(si1);
    s8 = tool(tablePage, "s8", ImgDelete, "Tábla törlése");
    QObject::connect(s8, &QToolButton::clicked, window, &TmdiDAVidar::s8Click);
    tableRow->addWidget(s8);
    cbProcik = new QComboBox(tablePage);
    cbProcik->setObjectName(QStringLiteral("cbProcik"));
    cbProcik->setMinimumWidth(120);
    cbProcik->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbProcik->setToolTip(QStringLiteral("Az adatbázis tárolt eljárásai"));
    s13 = tool(tablePage, "s13", ImgRun, "Tárolt eljárás futtatása");
    QObject::connect(s13, &QToolButton::clicked, window, &TmdiDAVidar::s13Click);
    tableRow->addWidget(cbProcik);
    tableRow->addWidget(s13);
    rows->addLayout(tableRow);
    auto *columnRow = new QHBoxLayout;
    columnRow->setSpacing(2);
    // Leaves the width of systabl and s21 with their gaps, so that the column box starts under the
    // table box. With buttons 24 wide this is 2 * (24 + 2) = 52 pixels. A button added before
    // cbtables in the row above needs its share here too.
    columnRow->addSpacing(2 * (s21->sizeHint().width() + 2));
    cbcols = new DrawnComboBox(tablePage);
    cbcols->setObjectName(QStringLiteral("cbcols"));
    cbcols->setMinimumWidth(240);
    // "name|type|size": the name in bold, the type in navy, the size in maroon.
    const QIcon columnImage = window->style()->standardIcon(QStyle::SP_FileIcon);
    // The name starts 20 pixels in, clear of the 16 pixel icon, the type at 100 and the size at
    // 160. Item texts keep the bars, so code that wants the bare column name has to split them.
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
    QObject::connect(s5, &QToolButton::clicked, window, &TmdiDAVidar::s5Click);
    s5->installEventFilter(window);
    si2 = tool(tablePage, "si2", ImgPaste, "Az oszlop nevének beszúrása az SQL-be");
    QObject::connect(si2, &QToolButton::clicked, window, &TmdiDAVidar::doInsertColName);
    columnRow->addWidget(cbcols, 1);
    columnRow->addWidget(s5);
    columnRow->addWidget(si2);
    s6 = tool(tablePage, "s6", ImgEditor, "Az oszlop nevének, típusának megváltoztatása");
    QObject::connect(s6, &QToolButton::clicked, window, &TmdiDAVidar::s6Click);
    s7 = tool(tablePage, "s7", ImgRemove, "Oszlop törlése");
    QObject::connect(s7, &QToolButton::clicked, window, &TmdiDAVidar::s7Click);
    columnRow->addWidget(s6);
    columnRow->addWidget(s7);
    columnRow->addSpacing(s3->sizeHint().width() + 2);
    rows->addLayout(columnRow);
    nb->addWidget(tablePage);
    row->addWidget(nb, 1);

    auto *filterKey = new QShortcut(QKeySequence(Qt::Key_F10), window);
    // The key works only while the focus is inside this window, so several database windows can
    // each have their own F10 without the shortcuts becoming ambiguous. The two insert shortcuts
    // below are limited in the same way.
    filterKey->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(filterKey, &QShortcut::activated, window, [this, window] {
        // The shortcut calls the method directly and not through the button, so a disabled s21 has
        // to be respected by hand.
        if (s21->isEnabled())
            window->doFilterTablelist();
    });
    auto *tableNameKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_1), window);
    tableNameKey->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(tableNameKey, &QShortcut::activated, window, &TmdiDAVidar::doInsertTableName);
    auto *columnNameKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_2), window);
    columnNameKey->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(columnNameKey, &QShortcut::activated, window, &TmdiDAVidar::doInsertColName);
    return Panel1;
}

// Stacks two halves in a splitter: the SQL tree, its drag bar and the editor with the memo panel
// above, the grid with its caption and search bar below. The order inside both layouts matters
// beyond this method, because createLayoutMenu() takes the tree, the bar and PanelOC1 out and puts
// them back by index. tableRows is only handed on to the table panel.
QWidget *DAVidarForm::createSqlPage(TmdiDAVidar *window, DbRowModel *tableRows)
{
    auto *page = new QWidget(window);
    page->setObjectName(QStringLiteral("ts1"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Vertical, page);
    split->setObjectName(QStringLiteral("Splitter1"));
    // Neither half can be dragged down to nothing, so the editor and the grid both stay reachable.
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
    // Goes with the TagProperty of 1 set on the tree below: the panel hides what carries this
    // number. ocEditor and PanelOC1 pair their contents with the same number.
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
    // The order by the first column is fixed: sorting is on, but the user cannot click a header to
    // change it. Items added later are sorted in, so their place does not tell when they were
    // added.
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
    // Without the editable flag the edit triggers above do nothing on the root, so it cannot be
    // renamed; leaving out the drag flag keeps it in place as well.
    root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    root->setExpanded(true);
    treeLayout->addWidget(sqlk);
    topRow->addWidget(pocSQLTree);
    // Starts folded. The tree is already inside by now, so closing the panel can hide it.
    pocSQLTree->Close();

    Splitter5 = new EditorSplitterBar(top, [this](int delta) {
        // The tree's splitter moves only while the tree is open.
        if (!pocSQLTree->opened())
            return;
        const bool treeLeft = pocSQLTree->align() == TPanelOC::alLeft;
        // On the left, dragging right widens the tree; on the right, it narrows it. From 230 a
        // step of 20 gives 250 or 210. The result stays between 60 and 600: 70 with a step of -30
        // would be 40 and becomes 60.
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
    // The editor's controls: pages, history, run; in a panel that folds away.
    ocEditor = new TPanelOC(editorColumn);
    ocEditor->setObjectName(QStringLiteral("ocEditor"));
    ocEditor->setCaptionBesideMark(QStringLiteral("Vezérlők"));
    ocEditor->setAlign(TPanelOC::alTop);
    ocEditor->setSizeWhenClosed(16);
    ocEditor->setSizeWhenOpened(28);
    ocEditor->setHideComponentsbyTag(1);
    // One tagged container holds all the buttons, so the panel folds them away together and a new
    // button needs no tag of its own.
    auto *controls = new QWidget(ocEditor);
    controls->setObjectName(QStringLiteral("pnlEditorButtons"));
    controls->setProperty(TPanelOC::TagProperty, 1);
    auto *ocLayout = new QHBoxLayout(ocEditor);
    ocLayout->setContentsMargins(14, 0, 0, 0);
    ocLayout->addWidget(controls);
    auto *buttons = new QHBoxLayout(controls);
    buttons->setContentsMargins(2, 1, 2, 1);
    buttons->setSpacing(1);
    bAddSQLPage = tool(editorColumn, "bAddSQLPage", ImgDocumentNew, "Új SQL lap");
    QObject::connect(bAddSQLPage, &QToolButton::clicked, window, &TmdiDAVidar::doAddPage);
    bDelSQLPage = tool(editorColumn, "bDelSQLPage", ImgDelete, "Az SQL lap törlése");
    QObject::connect(bDelSQLPage, &QToolButton::clicked, window, &TmdiDAVidar::doDelPage);
    bEditSQLPage = tool(editorColumn, "bEditSQLPage", ImgProperties, "Az SQL lap tulajdonságai");
    QObject::connect(bEditSQLPage, &QToolButton::clicked, window, &TmdiDAVidar::doEditPage);
    SpeedButton6 = tool(editorColumn, "SpeedButton6", ImgPrevious, "Előző lekérdezés");
    QObject::connect(SpeedButton6, &QToolButton::clicked, window, &TmdiDAVidar::SpeedButton6Click);
    SpeedButton7 = tool(editorColumn, "SpeedButton7", ImgNext, "Kiövetkező lekérdezés");
    QObject::connect(SpeedButton7, &QToolButton::clicked, window, &TmdiDAVidar::SpeedButton7Click);
    SpeedButton8 = tool(editorColumn, "SpeedButton8", ImgRun, "SQL futtatása (F12)");
    QObject::connect(SpeedButton8, &QToolButton::clicked, window, [window] {
        // Prefers the main menu's action, so the button and the menu take the same path. Without a
        // main window, without the action or with it disabled, the query is started directly on
        // this window.
        if (QAction *run = QuibMain ? QuibMain->menuAction(QStringLiteral("m6SQLRun")) : nullptr;
            run && run->isEnabled())
            run->trigger();
        else
            window->RunSQL(QString(), true);
    });
    for (QToolButton *b : {bAddSQLPage, bDelSQLPage, bEditSQLPage})
        buttons->addWidget(b);
    buttons->addSpacing(8);
    buttons->addWidget(SpeedButton6);
    buttons->addWidget(SpeedButton7);
    buttons->addSpacing(8);
    buttons->addWidget(SpeedButton8);
    buttons->addStretch(1);
    editorLayout->addWidget(ocEditor);
    ocEditor->Close();
    sqltext = new QPlainTextEdit(editorColumn);
    sqltext->setObjectName(QStringLiteral("sqltext"));
    sqltext->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monospace"));
    // The hint makes Qt pick another typewriter font where no family of that name is installed.
    mono.setStyleHint(QFont::TypeWriter);
    sqltext->setFont(mono);
    sqltext->installEventFilter(window);
    sqltext->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        sqltext, &QWidget::customContextMenuRequested, window, [this, window](const QPoint &at) {
            // The standard menu is made anew for each click and belongs to the caller. exec()
            // returns only once it is closed, so deleting it afterwards is in time and takes the
            // two added actions and their connections along.
            QMenu *menu = sqltext->createStandardContextMenu();
            menu->addSeparator();
            QAction *font = menu->addAction(QStringLiteral("&Betűtípus..."));
            font->setObjectName(QStringLiteral("mnuSetFont"));
            QObject::connect(font, &QAction::triggered, window, [this, window] {
                bool ok = false;
                const QFont chosen = QFontDialog::getFont(&ok, sqltext->font(), window);
                // One font for the SQL editor and the memo panel's text.
                if (ok) {
                    sqltext->setFont(chosen);
                    // pnldbm does not exist yet when this handler is connected; the member is read
                    // at the click, by which time createSqlPage() has set it. Capturing its value
                    // here would keep a null pointer.
                    pnldbm->dbm->setFont(chosen);
                }
            });
            QAction *wrap = menu->addAction(QStringLiteral("&Sortörés"));
            wrap->setObjectName(QStringLiteral("mnuWordWrap"));
            wrap->setCheckable(true);
            // Set before toggled is connected, so showing the current state does not set the wrap
            // mode again.
            wrap->setChecked(sqltext->lineWrapMode() != QPlainTextEdit::NoWrap);
            QObject::connect(wrap, &QAction::toggled, window, [this](bool on) {
                sqltext->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            });
            menu->exec(sqltext->viewport()->mapToGlobal(at));
            delete menu;
        });
    QObject::connect(sqltext, &QPlainTextEdit::cursorPositionChanged, window, [this] {
        // Only the editor with the focus reports its position, as the status bar is shared:
        // otherwise a text set by code in another window would overwrite it. Without a main window
        // there is no status bar to write to.
        if (!QuibMain || !sqltext->hasFocus())
            return;
        const QTextCursor cursor = sqltext->textCursor();
        // Qt counts lines and columns from zero, so the very start of the text is shown as 1 and
        // 1.
        QuibMain->Status->setPanelText(
            0, Message(409, {cursor.blockNumber() + 1, cursor.positionInBlock() + 1}));
    });
    editorLayout->addWidget(sqltext, 1);
    memspl = new QSplitter(Qt::Horizontal, top);
    memspl->setObjectName(QStringLiteral("memspl"));
    memspl->setChildrenCollapsible(false);
    memspl->addWidget(editorColumn);
    pnldbm = new DbMemoPanel(memspl);
    memspl->addWidget(pnldbm);
    // Extra width is shared 3 to 2 between the editor and the memo panel.
    memspl->setStretchFactor(0, 3);
    memspl->setStretchFactor(1, 2);
    QObject::connect(pnldbm, &DbMemoPanel::editRequested, window, &TmdiDAVidar::btnMemoEditClick);
    topRow->addWidget(memspl, 1);

    // Bottom: the grid under its caption.
    auto *bottom = new QWidget(split);
    bottom->setObjectName(QStringLiteral("pnlGrid"));
    auto *gridLayout = new QVBoxLayout(bottom);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    dbgCaption = new QLabel(Message(410), bottom);
    dbgCaption->setObjectName(QStringLiteral("dbgCaption"));
    // A caption containing "<" or other markup is shown letter for letter and is not taken for
    // HTML.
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
    QObject::connect(btnLesz, &QToolButton::clicked, window,
                     [window] { window->DetachTableEditor(false); });
    captionRow->addWidget(btnLesz);
    gridLayout->addLayout(captionRow);
    // Two pages in one place: the grid at index 0 and the waiting message at index 1, so one can
    // stand in for the other without the layout moving.
    dbgPanel = new QStackedWidget(bottom);
    dbgPanel->setObjectName(QStringLiteral("dbgPanel"));
    dbg = new DbGrid(dbgPanel);
    dbg->setObjectName(QStringLiteral("dbg"));
    // The grid hands its error text to the window, which looks for a lost connection, and gets the
    // window's answer back as the handler's result.
    dbg->errorHandler = [window](const QString &error) {
        return window->tellLostConnection(error);
    };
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
    // Both bars work on dbg, so the grid has to be made before them.
    tblPanel = new DbTablePanel(dbg, tableRows, PanelOC1);
    tblPanel->setProperty(TPanelOC::TagProperty, 1);
    searchBar = new DbSearchBar(PanelOC1);
    searchBar->setProperty(TPanelOC::TagProperty, 1);
    searchBar->setGrid(dbg);
    searchLayout->addWidget(tblPanel);
    searchLayout->addWidget(searchBar);
    // Index 1 puts the bar between the caption row at 0 and the grid, which moves on to 2. The
    // navigator menu uses the same index to bring the bar back to the top.
    gridLayout->insertWidget(1, PanelOC1);
    PanelOC1->Close();
    QObject::connect(dbg, &DbGrid::editButtonClicked, window,
                     [this, window] { window->doEditButton(dbg); });
    QObject::connect(dbg, &DbGrid::orderByRequested, window, &TmdiDAVidar::doOrderBy);

    split->addWidget(top);
    split->addWidget(bottom);
    // Extra height is shared 2 to 3 in favour of the grid.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    return page;
}

QWidget *DAVidarForm::createLogPage(TmdiDAVidar *window)
{
    auto *page = new QWidget(window);
    page->setObjectName(QStringLiteral("ts3"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    sqld = new QToolButton(page);
    sqld->setObjectName(QStringLiteral("sqld"));
    sqld->setText(QStringLiteral("SQL napló állomány készítése"));
    sqld->setIcon(fullimage(ImgScript));
    sqld->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sqld->setCheckable(true);
    // The button starts pressed, but sqldClick() does not run for it, as setChecked() emits no
    // clicked. The window's own idea of logging has to start as on to match.
    sqld->setChecked(true);
    QObject::connect(sqld, &QToolButton::clicked, window, &TmdiDAVidar::sqldClick);
    layout->addWidget(sqld, 0, Qt::AlignLeft);
    debm = new QPlainTextEdit(page);
    debm->setObjectName(QStringLiteral("debm"));
    debm->setReadOnly(true);
    debm->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(debm, 1);
    return page;
}

// Offers three choices of place, for the tabs, the SQL tree and the search bar. Each submenu has
// an exclusive action group, so one tick replaces the other. The ticks set here describe the
// layout as the other methods built it: tabs and tree on the left, bar above the grid. They act on
// triggered, which setChecked() does not emit, so code that only ticks an action moves nothing.
void DAVidarForm::createLayoutMenu(TmdiDAVidar *window)
{
    pcPopUp = new QMenu(window);
    pcPopUp->setObjectName(QStringLiteral("pcPopUp"));
    QMenu *tabs = pcPopUp->addMenu(QStringLiteral("Fülek"));
    tabs->setObjectName(QStringLiteral("mnTabs"));
    auto *tabGroup = new QActionGroup(window);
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
        // Copied out because the table is local to this method, while the lambda is called long
        // after it has returned.
        const QTabWidget::TabPosition position = item.position;
        QObject::connect(action, &QAction::triggered, window,
                         [this, position] { pagek->setTabPosition(position); });
    }
    QMenu *tree = pcPopUp->addMenu(QStringLiteral("SQL-fa"));
    tree->setObjectName(QStringLiteral("mnSQLTree"));
    auto *treeGroup = new QActionGroup(window);
    for (const bool left : {true, false}) {
        QAction *action =
            tree->addAction(left ? QStringLiteral("Baloldalt") : QStringLiteral("Jobb oldalt"));
        action->setObjectName(left ? QStringLiteral("mnTreeLeft") : QStringLiteral("mnTreeRight"));
        action->setCheckable(true);
        action->setChecked(left);
        treeGroup->addAction(action);
        QObject::connect(action, &QAction::triggered, window, [this, left] {
            // The row is looked up through the tree's parent, since createSqlPage() keeps no
            // pointer to it. If the tree were ever placed in another kind of layout, the cast
            // would give null and the choice would do nothing.
            auto *row = qobject_cast<QHBoxLayout *>(pocSQLTree->parentWidget()->layout());
            if (!row)
                return;
            pocSQLTree->setAlign(left ? TPanelOC::alLeft : TPanelOC::alRight);
            // Both are taken out first, which leaves the editor splitter alone, so the indexes
            // below are certain. Left: the tree goes to 0 and the bar to 1, before the editor.
            // Right: the tree goes to 1, the end, and the bar then to 2 - 1 = 1, pushing the tree
            // to 2. Either way the bar stays between the tree and the editor.
            row->removeWidget(pocSQLTree);
            row->removeWidget(Splitter5);
            row->insertWidget(left ? 0 : row->count(), pocSQLTree);
            row->insertWidget(left ? 1 : row->count() - 1, Splitter5);
        });
    }
    QMenu *navigator = pcPopUp->addMenu(QStringLiteral("Navigátor sor"));
    navigator->setObjectName(QStringLiteral("mnNavigator"));
    auto *navigatorGroup = new QActionGroup(window);
    for (const bool above : {true, false}) {
        QAction *action =
            navigator->addAction(above ? QStringLiteral("Felül") : QStringLiteral("Alul"));
        action->setObjectName(above ? QStringLiteral("mnNavigatorTop")
                                    : QStringLiteral("mnNavigatorBottom"));
        action->setCheckable(true);
        action->setChecked(above);
        navigatorGroup->addAction(action);
        QObject::connect(action, &QAction::triggered, window, [this, above] {
            auto *column = qobject_cast<QVBoxLayout *>(PanelOC1->parentWidget()->layout());
            if (!column)
                return;
            PanelOC1->setAlign(above ? TPanelOC::alTop : TPanelOC::alBottom);
            column->removeWidget(PanelOC1);
            // With the bar removed, the caption row and the grid remain. Index 1 puts it back
            // between them; count() is 2 and puts it under the grid.
            column->insertWidget(above ? 1 : column->count(), PanelOC1);
        });
    }
    // The menu is offered wherever nothing else offers one: also on the
    // controls that wait for a connection, which pass the click on.
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(window, &QWidget::customContextMenuRequested, window,
                     [this, window](const QPoint &at) { pcPopUp->popup(window->mapToGlobal(at)); });
    pagek->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        pagek->tabBar(), &QWidget::customContextMenuRequested, window,
        [this](const QPoint &at) { pcPopUp->popup(pagek->tabBar()->mapToGlobal(at)); });
}
