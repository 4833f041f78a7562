/*
 * Shows the rows of one table in a window of its own, either whole or narrowed to the rows that
 * match the current record of a master grid. openTable() loads the table into the row model and
 * dresses the grid. linkTo() then ties the model to a column of the master grid, and from there
 * masterMoved() binds the master's value as a condition whenever it changes; unlink() takes that
 * condition away again. A shared list of the open detail windows lets them be found by parent, so
 * that nested details can be written to a session file as a tree.
 */
#include "mdidetail.h"

#include "dbgrid.h"
#include "dbmemopanel.h"
#include "dbsearchbar.h"
#include "dbtablepanel.h"
#include "detailwindows.h"
#include "gridmemo.h"
#include "mdidavidar.h"

#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/translate.h"
#include "platform/dbdatabase.h"
#include "platform/dbrowmodel.h"
#include "platform/lazyquerymodel.h"
#include "platform/sqltext.h"
#include "shared/messagedialog.h"
#include "shared/paneloc.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Takes a pointer to a member of the options form, so one helper can read any of its check boxes.
// The fallback counts only while the options form does not exist.
bool detailOption(QCheckBox *TOptions::*box, bool fallback)
{
    return Options ? (Options->*box)->isChecked() : fallback;
}

QToolButton *detailNavButton(QWidget *parent, const char *name, const QIcon &icon, const char *hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(icon);
    button->setAutoRaise(true);
    // A click must not take the keyboard focus, so the grid keeps it while the user walks through
    // the records.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(QString::fromUtf8(hint));
    return button;
}

// A record navigator's arrow, drawn dark so that the disabled state (which
// the style greys out) can be told apart; the theme's arrows are pale.
QIcon detailNavArrow(bool forward, bool toEnd)
{
    // Each size is drawn separately instead of being scaled, in units of a sixteenth of the side.
    // At 16 pixels the plain arrow runs from x = 5 to its tip at 12; with toEnd it runs from 4 to
    // 11 and the bar stands from 11.5 to 13.5. The backward arrow is the same drawing mirrored by
    // x' = size - x, so the plain tip at 12 lands on 4.
    QIcon icon;
    for (const int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x20, 0x3a, 0x6a));
        if (!forward)
            painter.setTransform(QTransform(-1, 0, 0, 1, size, 0));
        const qreal unit = size / 16.0;
        const qreal left = toEnd ? 4 * unit : 5 * unit;
        QPolygonF arrow;
        arrow << QPointF(left, 3 * unit) << QPointF(left + 7 * unit, 8 * unit)
              << QPointF(left, 13 * unit);
        painter.drawPolygon(arrow);
        if (toEnd)
            painter.drawRect(QRectF(left + 7.5 * unit, 3 * unit, 2 * unit, 10 * unit));
        // The painter has to let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The column of a result that carries name; -1 when there is none.
int masterColumnNamed(const QAbstractItemModel *model, const QString &name)
{
    // The grids show different kinds of model, so the name is looked up in the field list or the
    // query record where there is one, and in the header text otherwise. A null model falls
    // through both casts and the loop to -1.
    if (const auto *rows = qobject_cast<const DbRowModel *>(model)) {
        const QList<DbField> fields = rows->fields();
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).name == name)
                return i;
        return -1;
    }
    if (const auto *query = qobject_cast<const LazyQueryModel *>(model))
        return query->record().indexOf(name);
    for (int i = 0; model && i < model->columnCount(); ++i)
        if (model->headerData(i, Qt::Horizontal).toString() == name)
            return i;
    return -1;
}

// The one list behind all() and childDetails(). The constructor adds a window and the destructor
// removes it, so the list holds plain pointers without owning them.
QList<TmdiDetail *> &detailWindowList()
{
    static QList<TmdiDetail *> details;
    return details;
}

} // namespace

// The model is created before createControls(), because the grid's panel and the navigator are
// wired to it there. Texts are translated after that, when the controls exist.
TmdiDetail::TmdiDetail(TmdiDAVidar *masterWindow, TmdiDetail *parentDetail, QWidget *parent)
    : MdiChild(parent), FMasterWindow(masterWindow), FParentDetail(parentDetail)
{
    setObjectName(QStringLiteral("mdiDetail"));
    setWindowTitle(QStringLiteral("DAVidar - Gyermek-tábla"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(fullimage(ImgDAVidar));
    detailWindowList().append(this);
    // The callback holds a guarded pointer of its own, so it does nothing once the database window
    // is gone.
    if (masterWindow)
        FOnColumnComments = [masterWindow = QPointer<TmdiDAVidar>(masterWindow)](DbGrid *grid) {
            if (masterWindow)
                masterWindow->doColumnComments(grid);
        };
    tblDetail = new DbRowModel(this);
    tblDetail->setObjectName(QStringLiteral("tblDetail"));
    createControls();
    TranslateComponentTexts(this, false);
    resize(680, 380);
}

TmdiDetail::~TmdiDetail()
{
    // Leaving the list here keeps all() and childDetails() from handing out a pointer to a
    // destroyed window.
    detailWindowList().removeAll(this);
    // The table's reader goes before the connection it reads on.
    if (m_master)
        disconnect(m_masterMoved);
    disconnect(m_masterReset);
}

// Builds the folding panel with the navigator, filter and search bar, and below it the grid beside
// the memo panel. The grid has to come first, since the table panel, navigator, search bar and
// memo follower all take it.
void TmdiDetail::createControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PanelOC1 = new TPanelOC(this);
    PanelOC1->setObjectName(QStringLiteral("PanelOC1"));
    PanelOC1->setCaptionBesideMark(QStringLiteral("Navigálás, indexek, szűrés, keresés"));
    PanelOC1->setAlign(TPanelOC::alTop);
    PanelOC1->setSizeWhenClosed(16);
    PanelOC1->setSizeWhenOpened(50);
    // Tag 1 marks what the panel hides when it folds. The navigator, link button, table panel and
    // search bar get the same tag below; a control added to the panel without it would not be
    // covered.
    PanelOC1->setHideComponentsbyTag(1);
    auto *panelLayout = new QVBoxLayout(PanelOC1);
    panelLayout->setContentsMargins(14, 0, 0, 0);
    panelLayout->setSpacing(0);

    dbg = new DbGrid(this);
    dbg->setObjectName(QStringLiteral("dbg"));
    tblPanel = new DbTablePanel(dbg, tblDetail, PanelOC1);
    tblPanel->setProperty(TPanelOC::TagProperty, 1);
    tblPanel->setRefusedFilterMessage(125);
    // A detail's table is read again whenever its master moves.
    tblPanel->btnAutoRefresh->hide();
    tblPanel->tblFilter->setMinimumWidth(160);
    auto *topRow = new QHBoxLayout;
    topRow->setSpacing(2);
    DBNavigator1 = createNavigator(PanelOC1);
    DBNavigator1->setProperty(TPanelOC::TagProperty, 1);
    SpeedButton1 =
        detailNavButton(PanelOC1, "SpeedButton1", fullimage(ImgLink), "Szülőgyermek kapcsolat");
    SpeedButton1->setProperty(TPanelOC::TagProperty, 1);
    connect(SpeedButton1, &QToolButton::clicked, this, &TmdiDetail::doMasterDetail);
    topRow->addWidget(DBNavigator1);
    topRow->addWidget(SpeedButton1);
    topRow->addWidget(tblPanel, 1);
    searchBar = new DbSearchBar(PanelOC1);
    searchBar->setProperty(TPanelOC::TagProperty, 1);
    searchBar->setGrid(dbg);
    panelLayout->addLayout(topRow);
    panelLayout->addWidget(searchBar);
    layout->addWidget(PanelOC1);
    PanelOC1->Close();

    memspl = new QSplitter(Qt::Horizontal, this);
    memspl->setObjectName(QStringLiteral("memspl"));
    memspl->setChildrenCollapsible(false);
    // Adding the grid to the splitter moves it there from the window it was created in.
    memspl->addWidget(dbg);
    pnldbm = new DbMemoPanel(memspl);
    pnldbm->btnMemoEdit->setObjectName(QStringLiteral("SpeedButton2"));
    connect(pnldbm, &DbMemoPanel::editRequested, this, &TmdiDetail::btnMemoEditClick);
    memspl->addWidget(pnldbm);
    memspl->setStretchFactor(0, 3);
    memspl->setStretchFactor(1, 1);
    layout->addWidget(memspl, 1);

    // The memo's own menu: its font and its line breaks.
    pnldbm->dbm->setContextMenuPolicy(Qt::CustomContextMenu);
    dbmMenu = new QMenu(this);
    dbmMenu->setObjectName(QStringLiteral("pmMemo"));
    QAction *font = dbmMenu->addAction(QStringLiteral("Font beállítása"));
    font->setObjectName(QStringLiteral("mnuSetFont"));
    connect(font, &QAction::triggered, this, &TmdiDetail::mnuSetFontClick);
    mnuWordWrap = dbmMenu->addAction(QStringLiteral("Sortörés"));
    mnuWordWrap->setObjectName(QStringLiteral("mnuWordWrap"));
    mnuWordWrap->setCheckable(true);
    connect(mnuWordWrap, &QAction::triggered, this, &TmdiDetail::mnuWordWrapClick);
    connect(pnldbm->dbm, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { dbmMenu->exec(pnldbm->dbm->viewport()->mapToGlobal(at)); });

    // The memo panel follows the grid as in the database window.
    m_memo = new GridMemo(dbg, pnldbm, memspl, 2, 3, this);
    // A model without columns stands for "no table open" here, as in the navigator and in
    // doMasterDetail().
    m_memo->showsRows = [this] { return tblDetail->columnCount() > 0; };
    m_memo->editorCaption = [this](const QString &field) {
        return Message(
            422, {FMasterWindow ? FMasterWindow->databaseTitle() : QString(), m_tableName, field});
    };
    // The cell button asks the database window, which knows the detail windows.
    connect(dbg, &DbGrid::editButtonClicked, this, [this] {
        if (FMasterWindow)
            FMasterWindow->doEditButton(dbg);
    });
    connect(tblDetail, &QAbstractItemModel::modelReset, this, [this] {
        // After a reset the same row number may hold another record. Going through -1 first makes
        // the second call a change of row even when the number is the same as before.
        pnldbm->setCurrentRow(-1);
        pnldbm->setCurrentRow(dbg->currentSourceRow());
    });
}

// Builds the record buttons and connects them to the grid and the model. The movement buttons
// share one function, whose argument is 0 for first, 1 for prior, 2 for next and 3 for last.
QWidget *TmdiDetail::createNavigator(QWidget *parent)
{
    auto *navigator = new QWidget(parent);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    auto *row = new QHBoxLayout(navigator);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto go = [this](int where) {
        if (tblDetail->columnCount() == 0)
            return;
        // Moving keeps the current column. With no current cell, both column and row count as 0,
        // so "next" goes to row 1.
        const int column = qMax(0, dbg->currentIndex().column());
        const int current = qMax(0, dbg->currentSourceRow());
        qint64 row = 0;
        if (where == 1)
            row = qMax(0, current - 1);
        else if (where == 2)
            row = current + 1;
        else if (where == 3)
            row =
                tblDetail->isCountKnown() ? tblDetail->totalRows() - 1 : tblDetail->rowCount() - 1;
        // Rows are loaded in portions, so the target may not be there yet. With a known total of
        // 1000, "last" aims at row 999 and this loop fetches until that row is loaded; with an
        // unknown total it aims at the last row loaded so far.
        while (tblDetail->rowCount() <= row && tblDetail->canFetchMore({}))
            tblDetail->fetchMore({});
        // Keeps the target inside the loaded rows: "next" from row 9 of 10 asks for 10 and stays
        // on 9. An empty table gives -1, and nothing moves.
        row = qMin<qint64>(row, tblDetail->rowCount() - 1);
        if (row >= 0)
            dbg->goToSourceRow(int(row), column);
    };
    struct Nav
    {
        const char *name;
        QIcon icon;
        const char *hint;
        std::function<void()> action;
    };
    const QList<Nav> buttons = {
        {"nbFirst", detailNavArrow(false, true), "Első rekord", [go] { go(0); }},
        {"nbPrior", detailNavArrow(false, false), "Előző rekord", [go] { go(1); }},
        {"nbNext", detailNavArrow(true, false), "Következő rekord", [go] { go(2); }},
        {"nbLast", detailNavArrow(true, true), "Utolsó rekord", [go] { go(3); }},
        {"nbInsert", fullimage(ImgAdd), "Új rekord",
         [this] {
             // A pending edit has to be finished before a new record goes in; if that fails,
             // nothing is inserted. The new record takes the current row's place, or row 0 when
             // there is no current row.
             if (tblDetail->isEditable() && dbg->finishEdit()) {
                 const int row = qMax(0, dbg->currentSourceRow());
                 if (tblDetail->insertRows(row, 1))
                     dbg->goToSourceRow(row, 0);
             }
         }},
        {"nbDelete", fullimage(ImgRemove), "Rekord törlése",
         [this] {
             const int current = dbg->currentSourceRow();
             if (!tblDetail->isEditable() || current < 0)
                 return;
             if (ShowMessageDialog(QStringLiteral("Törli a rekordot?"), MsgDlgType::Confirmation,
                                   mbYes | mbNo) != mrYes)
                 return;
             if (!tblDetail->removeRows(current, 1))
                 ShowMessageDialog(Message(0, {tblDetail->errorString()}), MsgDlgType::Error, mbOK);
         }},
        {"nbPost", fullimage(ImgSave), "Módosítás mentése", [this] { dbg->finishEdit(); }},
        {"nbCancel", fullimage(ImgClear), "Módosítás elvetése", [this] { tblDetail->cancel(); }},
        {"nbRefresh", fullimage(ImgRefresh), "Frissítés",
         [this] {
             // Rows are read again only when the pending edit could be finished, so a refused edit
             // is not swept away by the refresh.
             if (dbg->finishEdit())
                 tblDetail->refresh();
         }},
    };
    for (const Nav &nav : buttons) {
        QToolButton *button = detailNavButton(navigator, nav.name, nav.icon, nav.hint);
        connect(button, &QToolButton::clicked, this, nav.action);
        row->addWidget(button);
        // Stored under the button's name, by which updateNavigator() finds it. The two name lists
        // must agree: a name without a button is passed over silently.
        m_navButtons.insert(QString::fromLatin1(nav.name), button);
    }
    // These signals cover what the button states depend on: the current cell, the edit state, the
    // row count and the rows themselves. The call after them sets the states for the table that is
    // not open yet.
    connect(dbg, &DbGrid::currentCellChanged, this, &TmdiDetail::updateNavigator);
    connect(tblDetail, &DbRowModel::editStateChanged, this, &TmdiDetail::updateNavigator);
    connect(tblDetail, &DbRowModel::rowCountKnown, this, &TmdiDetail::updateNavigator);
    connect(tblDetail, &QAbstractItemModel::modelReset, this, &TmdiDetail::updateNavigator);
    connect(tblDetail, &QAbstractItemModel::rowsInserted, this, &TmdiDetail::updateNavigator);
    connect(tblDetail, &QAbstractItemModel::rowsRemoved, this, &TmdiDetail::updateNavigator);
    updateNavigator();
    return navigator;
}

// Works out the state of each button afresh from the grid and the model, so it can be called at
// any time once both exist. Without an open table, all of them are disabled.
void TmdiDetail::updateNavigator()
{
    const bool open = tblDetail->columnCount() > 0;
    const int current = open ? dbg->currentSourceRow() : -1;
    const qint64 rows = tblDetail->isCountKnown() ? tblDetail->totalRows() : tblDetail->rowCount();
    // Row numbers start at 0, so on row 9 of 10 the test is 10 < 10 and "next" goes off, unless
    // more rows can still be fetched.
    const bool more = open && (current + 1 < rows || tblDetail->canFetchMore({}));
    const bool editable = open && tblDetail->isEditable();
    const bool editing = open && tblDetail->isEditing();
    const QList<std::pair<const char *, bool>> states = {
        {"nbFirst", current > 0}, {"nbPrior", current > 0}, {"nbNext", more},
        {"nbLast", more},         {"nbInsert", editable},   {"nbDelete", editable && current >= 0},
        {"nbPost", editing},      {"nbCancel", editing},    {"nbRefresh", open},
    };
    for (const auto &[name, enabled] : states)
        if (QToolButton *button = m_navButtons.value(QString::fromLatin1(name)))
            button->setEnabled(enabled);
}

bool TmdiDetail::queryClose()
{
    // A record being edited is written (or dropped after the question)
    // before the window goes, as the database window does with its table.
    dbg->finishEdit();
    // The details hanging on this window's rows lose their master, as those
    // of a database window's table do; nothing to tell while the database
    // window itself closes them all.
    if (FMasterWindow && !FMasterWindow->isClosing())
        DetailWindows::masterClosing(FMasterWindow, dbg);
    return true;
}

DbDatabase *TmdiDetail::database() const
{
    return tblDetail->database();
}

QStringList TmdiDetail::indexFields() const
{
    return tblPanel->indexFields();
}

// Opens the table and shows it from its first record. On failure it returns false and leaves the
// reason in m_error; the table name is stored before the checks, so it is set in that case too.
bool TmdiDetail::openTable(DbDatabase *db, const QString &table, const QStringList &indexFields)
{
    m_error.clear();
    m_tableName = table;
    if (!db || !db->isOpen()) {
        m_error = QStringLiteral("Az adatbázis nincs megnyitva");
        return false;
    }
    if (!tblDetail->setTable(db, table, QString(), indexFields)) {
        m_error = tblDetail->errorString();
        return false;
    }
    dbg->setAutoCommit(detailOption(&TOptions::cbAutoCommit, false));
    dbg->showResult(tblDetail);
    tblPanel->tableOpened();
    searchBar->reset();
    tblDetailAfterOpen();
    return true;
}

// Finishes the grid after a table was opened. The columns are set up before their comments and
// cell buttons are added, and the memo panel is brought up to date last, when the grid has its
// current cell.
void TmdiDetail::tblDetailAfterOpen()
{
    tblPanel->setupGridColumns();
    if (FOnColumnComments)
        FOnColumnComments(dbg);
    dbg->setButtonColumns(DetailWindows::buttonColumns(tblDetail));
    if (tblDetail->columnCount() > 0)
        dbg->goToSourceRow(0, 0);
    dbgColEnter();
}

// Ties this window to the master grid by a column name that is looked up in the master's result
// and also used in this table's condition. The check comes before unlink(), so a missing column
// leaves an existing link as it was. If the first binding fails, the new link is undone.
bool TmdiDetail::linkTo(DbGrid *master, const QString &linkColumn)
{
    m_error.clear();
    if (!master || masterColumnNamed(master->result(), linkColumn) < 0) {
        m_error = QStringLiteral("A szülő táblának nincs %1 oszlopa.").arg(linkColumn);
        return false;
    }
    unlink();
    // An open table stands on its first record until the user moves: the
    // detail shows that record's rows, and the master grid says which one.
    if (master->currentSourceRow() < 0 && master->result()->rowCount() > 0)
        master->goToSourceRow(0, masterColumnNamed(master->result(), linkColumn));
    m_master = master;
    m_linkColumn = linkColumn;
    // Connected after the master was put on its first record, so that move does not already call
    // masterMoved(); the direct call below does the first binding. The reset signal belongs to the
    // model the master grid shows at this moment.
    m_masterMoved = connect(master, &DbGrid::currentCellChanged, this, &TmdiDetail::masterMoved);
    if (QAbstractItemModel *model = master->result())
        m_masterReset =
            connect(model, &QAbstractItemModel::modelReset, this, &TmdiDetail::masterMoved);
    // Nothing is shown before the first value is bound.
    m_masterValue = QVariant(QStringLiteral("\x01"));
    masterMoved();
    if (!m_error.isEmpty()) {
        unlink();
        return false;
    }
    return true;
}

// Follows the master's current record by binding its value to the link column. It runs on a move
// in the master, on a reset of its model and once from linkTo(), which reads m_error afterwards to
// learn whether the binding worked.
void TmdiDetail::masterMoved()
{
    if (!m_master)
        return;
    QAbstractItemModel *model = m_master->result();
    const int column = masterColumnNamed(model, m_linkColumn);
    int current = m_master->currentSourceRow();
    // A grid that lost its current cell (its rows were read again) stands
    // on the first record, as the table does.
    if (current < 0 && model && model->rowCount() > 0)
        current = 0;
    QVariant value;
    if (model && column >= 0 && current >= 0)
        value = model->index(current, column).data(Qt::EditRole);
    // The master also signals when just its column changes, and neighbouring records may share a
    // value: going from one record with 7 to another with 7 reads nothing again. Nullness is
    // compared separately, because a null and an empty value can count as equal.
    if (value == m_masterValue && value.isNull() == m_masterValue.isNull())
        return;
    // A record being edited here is written (or dropped) before the rows change.
    dbg->finishEdit();
    m_masterValue = value;
    const DbDatabase *db = database();
    const SqlDialect dialect = db ? db->dialect() : SqlDialect::Generic;
    // The value travels as a bound parameter and the column name is quoted for the database's
    // dialect. For a column ID and the value 7, the condition is the quoted ID followed by " = ?",
    // with 7 bound. The key "master" is the one unlink() uses to remove it.
    if (!tblDetail->setBoundCondition(
            QStringLiteral("master"),
            SqlText::quoteIdentifier(m_linkColumn, dialect) + QStringLiteral(" = ?"), {value})) {
        m_error = tblDetail->errorString();
        return;
    }
    dbg->showResult(tblDetail);
    tblPanel->setupGridColumns();
    // Returns to the memo panel's column, so the same field stays in view for the new rows; column
    // 0 serves when the panel has none.
    if (tblDetail->rowCount() > 0)
        dbg->goToSourceRow(0, qMax(0, pnldbm->boundColumn()));
    dbgColEnter();
}

// Drops the link and shows the whole table again. It may be called without a link, as linkTo()
// does before making a new one.
void TmdiDetail::unlink()
{
    disconnect(m_masterMoved);
    disconnect(m_masterReset);
    // Read before the fields are cleared. The column name is asked too, because the pointer may
    // already be null when the master grid was destroyed while the link stood.
    const bool had = m_master != nullptr || !m_linkColumn.isEmpty();
    m_master.clear();
    m_linkColumn.clear();
    m_masterValue = QVariant();
    if (had && !tblDetail->boundCondition(QStringLiteral("master")).isEmpty()) {
        dbg->finishEdit();
        // An empty condition under the same key takes the restriction away.
        tblDetail->setBoundCondition(QStringLiteral("master"), QString(), {});
        dbg->showResult(tblDetail);
        tblPanel->setupGridColumns();
    }
}

void TmdiDetail::setDetachedCaption()
{
    // The name comes from the database window, and from the connection itself when that window is
    // gone or has no title to give.
    QString databaseName = FMasterWindow ? FMasterWindow->databaseTitle() : QString();
    if (databaseName.isEmpty() && database())
        databaseName = database()->databaseName();
    setWindowTitle(Message(416, {databaseName, m_tableName}));
}

void TmdiDetail::dbgColEnter()
{
    m_memo->columnEntered();
}

void TmdiDetail::btnMemoEditClick()
{
    m_memo->editInEditor(this);
}

void TmdiDetail::mnuSetFontClick()
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, pnldbm->dbm->font(), this);
    if (ok)
        pnldbm->dbm->setFont(chosen);
}

void TmdiDetail::mnuWordWrapClick()
{
    pnldbm->dbm->setLineWrapMode(mnuWordWrap->isChecked() ? QPlainTextEdit::WidgetWidth
                                                          : QPlainTextEdit::NoWrap);
}

// Opens a detail of this detail. The database window creates it, with this window as the parent,
// so nothing happens without that window or without an open table.
void TmdiDetail::doMasterDetail()
{
    if (FMasterWindow && tblDetail->columnCount() > 0)
        FMasterWindow->createDetailOf(this);
}

QList<TmdiDetail *> TmdiDetail::all()
{
    return detailWindowList();
}

// Finds the direct children by their parent pointer; their own children are left to the caller.
QList<TmdiDetail *> TmdiDetail::childDetails() const
{
    QList<TmdiDetail *> children;
    for (TmdiDetail *detail : std::as_const(detailWindowList()))
        if (detail->FParentDetail == this)
            children << detail;
    return children;
}

// Describes this window and, by recursion, the details under it. A detail with one child that has
// a child itself gives three blocks, each nested in the one before.
SessionFile::Detail TmdiDetail::sessionBlock() const
{
    SessionFile::Detail block;
    block.caption = windowTitle();
    block.tableName = m_tableName;
    block.hasMaster = hasMaster();
    block.linkColumn = m_linkColumn;
    for (const TmdiDetail *child : childDetails())
        block.children << child->sessionBlock();
    return block;
}
