/*
 * Runs one database window: it builds the form and the helpers for pages, SQL runs, schema
 * commands, the table list and session files, and passes the calls about these on to them. The
 * session and connection it handles itself, either its own or those of a window it borrows from. A
 * static list of windows lets an owner find its borrowers and carry connects, closes and
 * transaction changes to them. A new connection goes through setDatabase(), afterConnect() and
 * doAliasChange(), in that order, before the borrowers follow. Closing goes through queryClose()
 * and releaseSession(), whose work is done once.
 */
#include "mdidavidar.h"

#include "connectparams.h"
#include "davidarcommon.h"
#include "davidarconnect.h"
#include "davidarform.h"
#include "davidarsessionfiles.h"
#include "davidarsessions.h"
#include "dbgrid.h"
#include "dbgridprint.h"
#include "dbmemopanel.h"
#include "dbtablepanel.h"
#include "detailwindows.h"
#include "gridmemo.h"
#include "gridsql.h"
#include "mdidetail.h"
#include "querybuilderpage.h"
#include "schemacommands.h"
#include "sqlpagetree.h"
#include "sqlruncontroller.h"
#include "tablecomments.h"
#include "tableexportcommand.h"
#include "tablelistcommands.h"

#include "frame/fullimage.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "frame/translate.h"
#include "platform/dbdatabase.h"
#include "platform/dbmetadata.h"
#include "platform/dbpg.h"
#include "platform/dbrowmodel.h"
#include "platform/dbsession.h"
#include "platform/lazyquerymodel.h"
#include "platform/sqltext.h"
#include "shared/colorpanel.h"
#include "shared/drawnlist.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

using namespace DAVidar;

namespace {

// Every database window, in the order they were made.
QList<TmdiDAVidar *> &allWindows()
{
    // The list holds plain pointers and owns nothing: the constructor appends the window and the
    // destructor has to take it out again, or borrowers() would walk over a deleted one.
    static QList<TmdiDAVidar *> windows;
    return windows;
}

int nextHandle()
{
    // Counted up before it is returned, so the first window gets 1001. The number goes into the
    // session name (quibsess1001) and the first file name (1001.qbs), which is why no two windows
    // may share one.
    static int handle = 1000;
    return ++handle;
}

} // namespace

// --- creation ------------------------------------------------------------------

TmdiDAVidar::TmdiDAVidar(SessionChoice choice, TmdiDAVidar *owner, QWidget *parent)
    : MdiChild(parent), m_handle(nextHandle())
{
    setObjectName(QStringLiteral("mdiDAVidar"));
    setWindowTitle(Caption);
    setWindowIcon(fullimage(ImgDAVidar));
    resize(640, 470);
    // The form and the run controller are given the same row model, so the table that is opened is
    // the one the form was built with. The helpers keep this order because each is handed those
    // made before it: pages need the form, the run controller needs the pages, and the last three
    // need all of them.
    auto *tableRows = new DbRowModel(this);
    m_form = std::make_unique<DAVidarForm>(this, tableRows);
    m_pages = std::make_unique<SqlPageTree>(this, *m_form);
    m_run = std::make_unique<SqlRunController>(this, *m_form, *m_pages, tableRows);
    m_schema = std::make_unique<SchemaCommands>(this, *m_form, *m_pages, *m_run);
    m_tables = std::make_unique<TableListCommands>(this, *m_form, *m_pages, *m_run);
    m_files = std::make_unique<DAVidarSessionFiles>(this, *m_form, *m_pages, *m_run);
    m_form->cbtables->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_form->cbtables, &QWidget::customContextMenuRequested, m_tables.get(),
            &TableListCommands::reload);
    connect(m_tables.get(), &TableListCommands::tableChosenAs, this,
            [this](const QString &table) { setCaption(table); });
    m_form->ts2->setHost(m_schema->builderHost());
    m_form->tblPanel->log = [this](const QString &line) { log(line); };
    connect(m_pages.get(), &SqlPageTree::pageEntered, this, &TmdiDAVidar::pageEntered);
    connect(m_run.get(), &SqlRunController::gridAboutToChange, this,
            &TmdiDAVidar::dbtableBeforeClose);

    // The memo panel beside the editor follows what the grid shows.
    m_memo = new GridMemo(m_form->dbg, m_form->pnldbm, m_form->memspl, 3, 5, this);
    // These callbacks look at the window when they are called, not now, so the panel follows
    // tables and queries opened later. Editing in the editor is narrower than showing rows: it
    // needs an open table, not just a query, and the memo editor in front.
    m_memo->showsRows = [this] { return tableOpen() || queryOpen(); };
    m_memo->mayEditInEditor = [this] {
        return tableOpen() && m_form->pnldbm->shownEditor() == DbMemoPanel::MemoEditor;
    };
    m_memo->editorCaption = [this](const QString &field) {
        return Message(418, {databaseTitle(), tableName(), field});
    };

    // The printer also gets callbacks instead of values, so the title, the editor's text and the
    // page caption are those of the moment of printing. Without a selected page the caption is
    // empty.
    gpPrint = new DbGridPrint(
        this, {m_form->dbg, [this](TableExportSource *rows) { return exportSource(rows); },
               [this] { return windowTitle(); }, [this] { return m_pages->editorText(); },
               [this] { return selectedPage() ? selectedPage()->Caption : QString(); }});
    TranslateComponentTexts(this, true);

    // Before this window joins the list, so that it is not offered to itself.
    setupSession(choice, owner);
    allWindows().append(this);
    m_form->nb->setCurrentIndex(1);
    m_form->pagek->setCurrentWidget(m_form->ts1);

    m_pages->newPage(QStringLiteral("SQL 1."));

    m_files->setFileName(QString::number(m_handle) + QStringLiteral(".qbs"));
    doUpdateControls();
    // Only a borrowing window can have a connection at this point. Its connect button was checked
    // in setupSession(), which doAliasChange() needs before it will load the table list.
    if (FSessionOwner)
        doAliasChange();
}

TmdiDAVidar::~TmdiDAVidar()
{
    // Leaving the list comes first, so that nothing done while the session is released finds this
    // window there. After an accepted close releaseSession() returns at once; a window deleted
    // without queryClose() is released here.
    allWindows().removeAll(this);
    releaseSession();
    m_pages->clear();
    // The controls outlive the form that reads them (they go with the
    // widget): what they signal while they go reaches nothing here.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
    // Deleted by hand while m_form still exists, because the callbacks given to it read the form,
    // and members are destroyed only after this body ends.
    delete m_memo;
}

// --- the public interface's small answers ----------------------------------------

QStringList TmdiDAVidar::tableNames() const
{
    // Read from the combo box, so these are the names the list holds at the moment; the database
    // is not asked.
    QStringList tables;
    for (int i = 0; i < m_form->cbtables->count(); ++i)
        tables << m_form->cbtables->itemText(i);
    return tables;
}

QString TmdiDAVidar::chosenTable() const
{
    return m_form->cbtables->currentText();
}

QList<tsqls *> TmdiDAVidar::pages() const
{
    return m_pages->pages();
}

tsqls *TmdiDAVidar::selectedPage() const
{
    return m_pages->selectedPage();
}

tsqls *TmdiDAVidar::currentPage() const
{
    return m_pages->currentPage();
}

tsqls *TmdiDAVidar::pageAt(int position) const
{
    return m_pages->pageAt(position);
}

int TmdiDAVidar::pagePosition(const tsqls *page) const
{
    return m_pages->pagePosition(page);
}

QTreeWidgetItem *TmdiDAVidar::pageNode(const tsqls *page) const
{
    return m_pages->pageNode(page);
}

void TmdiDAVidar::selectPage(tsqls *page)
{
    m_pages->selectPage(page);
}

int TmdiDAVidar::pageImage(const tsqls *page) const
{
    return m_pages->pageImage(page);
}

bool TmdiDAVidar::isRunning() const
{
    return m_run->isRunning();
}

void TmdiDAVidar::cancelRun()
{
    m_run->cancel();
}

LazyQueryModel *TmdiDAVidar::query() const
{
    return m_run->query();
}

bool TmdiDAVidar::queryOpen() const
{
    return m_run->queryOpen();
}

QStringList TmdiDAVidar::querySql() const
{
    return m_run->querySql();
}

QString TmdiDAVidar::tableName() const
{
    return m_run->tableName();
}

bool TmdiDAVidar::tableOpen() const
{
    return m_run->tableOpen();
}

DbRowModel *TmdiDAVidar::table() const
{
    return m_run->table();
}

QStringList TmdiDAVidar::tableIndexFields() const
{
    return m_form->tblPanel->indexFields();
}

QString TmdiDAVidar::tableIndexName() const
{
    return tableOpen() && m_form->tblPanel ? m_form->tblPanel->indexName() : QString();
}

DbRowModel *TmdiDAVidar::liveQuery() const
{
    return m_run->liveQuery();
}

DbGrid *TmdiDAVidar::grid() const
{
    return m_form->dbg;
}

int TmdiDAVidar::currentRecord() const
{
    return m_form->dbg->currentSourceRow();
}

bool TmdiDAVidar::exportSource(TableExportSource *source) const
{
    return m_run->exportSource(source);
}

QString TmdiDAVidar::gridStatement(QVariantList *params) const
{
    // When there is nothing to export the result is an empty string and params keeps whatever the
    // caller had in it, so test the string before using the parameters.
    TableExportSource source;
    if (!exportSource(&source))
        return {};
    if (params)
        *params = source.params;
    return source.sql;
}

QString TmdiDAVidar::logText() const
{
    return m_form->debm->toPlainText();
}

// --- the table list ------------------------------------------------------------------

void TmdiDAVidar::RefreshTableNames(bool SystemTables)
{
    m_tables->refresh(SystemTables);
}

QString TmdiDAVidar::tableFilter() const
{
    return m_tables->filter();
}

void TmdiDAVidar::doFilterTablelist()
{
    m_tables->startFilter();
}

void TmdiDAVidar::btnSaveClick()
{
    m_tables->applyFilter();
}

void TmdiDAVidar::btnCancelClick()
{
    m_tables->cancelFilter();
}

void TmdiDAVidar::cbtablesChange()
{
    m_tables->tableChosen();
}

void TmdiDAVidar::s3Click()
{
    m_tables->showTable();
}

void TmdiDAVidar::s4Click()
{
    m_tables->openTable();
}

void TmdiDAVidar::s5Click()
{
    m_tables->showColumnValues();
}

void TmdiDAVidar::s3MouseDown()
{
    m_tables->showTableFromEditor();
}

void TmdiDAVidar::s4MouseDown()
{
    m_tables->openTableFromEditor();
}

void TmdiDAVidar::s5MouseDown()
{
    m_tables->showColumnValuesFromEditor();
}

void TmdiDAVidar::doInsertTableName()
{
    m_tables->insertTableName();
}

void TmdiDAVidar::doInsertColName()
{
    m_tables->insertColumnName();
}

// --- SQL pages ---------------------------------------------------------------------

void TmdiDAVidar::doAddPage()
{
    m_pages->askNewPage();
}

tsqls *TmdiDAVidar::NewSQLPage(const QString &Caption)
{
    return m_pages->newPage(Caption);
}

void TmdiDAVidar::doDelPage()
{
    m_pages->deleteSelected();
}

void TmdiDAVidar::doEditPage()
{
    m_pages->editSelected();
}

QString TmdiDAVidar::SaveSQLPage(int PageNode, bool Ask, bool SaveAs, bool OnlyIfFile)
{
    return m_pages->savePage(PageNode, Ask, SaveAs, OnlyIfFile);
}

tsqls *TmdiDAVidar::addPageFromFile(const QString &fileName)
{
    return m_pages->addPageFromFile(fileName);
}

bool TmdiDAVidar::putSqlOnNewPage(const QString &sql)
{
    // The page has to exist before the text is set. If none was made, the editor keeps its text
    // and the caller gets false.
    if (!m_pages->askNewPage())
        return false;
    m_pages->setEditorText(sql);
    return true;
}

void TmdiDAVidar::storeEditorText()
{
    m_pages->storeEditorText();
}

void TmdiDAVidar::focusEditor()
{
    m_form->sqltext->setFocus();
}

void TmdiDAVidar::SpeedButton6Click()
{
    m_pages->showOlderEntry();
}

void TmdiDAVidar::SpeedButton7Click()
{
    m_pages->showNewerEntry();
}

void TmdiDAVidar::pageEntered()
{
    // A page runs by itself only where it cannot change anything: it may come
    // from a file, and entering a page is no order to run it.
    const DbDatabase *db = database();
    // The dialect is worked out before isConnected() is asked, so a missing database has to be
    // allowed for here; Generic stands in until the last test turns the run down.
    if (option(&TOptions::cbAutoSelect, false) &&
        SqlPage::runsByItself(m_pages->editorText(), db ? db->dialect() : SqlDialect::Generic) &&
        isConnected())
        m_run->run(QString(), true, {}, SqlRunController::RunKind::PageEntered);
}

// --- running SQL -------------------------------------------------------------------

void TmdiDAVidar::RunSQL(const QString &Text, bool UseEditor, const QVariantList &Params)
{
    m_run->run(Text, UseEditor, Params, SqlRunController::RunKind::Asked);
}

void TmdiDAVidar::s11Click()
{
    // The page runs again for the switch, not at the user's F12: read-only.
    if (isConnected())
        m_run->run(QString(), true, {}, SqlRunController::RunKind::Rerun);
}

void TmdiDAVidar::doOrderBy(int column)
{
    m_run->orderBy(column);
}

void TmdiDAVidar::closeDatasets()
{
    m_run->closeDatasets();
}

// --- schema commands ------------------------------------------------------------------

void TmdiDAVidar::s6Click()
{
    m_tables->choosePending();
    m_schema->changeColumn();
}

void TmdiDAVidar::s7Click()
{
    m_tables->choosePending();
    m_schema->dropColumn();
}

void TmdiDAVidar::s8Click()
{
    m_tables->choosePending();
    m_schema->dropTable();
}

void TmdiDAVidar::doTableInfo()
{
    m_tables->choosePending();
    m_schema->showTableInfo();
}

bool TmdiDAVidar::GetColumnType(const QString &Text, ColumnTypeInfo *info)
{
    return m_schema->columnType(Text, info);
}

void TmdiDAVidar::doTableComment(QString *Caption)
{
    // The caption is replaced in place. A null pointer, or a window with no open table, leaves
    // everything as it was.
    if (Caption && tableOpen())
        *Caption = TableComments::withTableComment(database(), tableName(), *Caption);
}

void TmdiDAVidar::doColumnComments(DbGrid *Grid)
{
    TableComments::showColumnComments(database(), Grid);
}

void TmdiDAVidar::s13Click()
{
    m_schema->describeProcedure();
}

// --- detail windows, the cell button, the memo panel ----------------------------------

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
    m_tables->choosePending();
    return DetailWindows::detachTableEditor(this, FromCombo);
}

void TmdiDAVidar::doEditButton(DbGrid *grid)
{
    DetailWindows::editButton(this, grid);
}

void TmdiDAVidar::dbgColEnter()
{
    m_memo->columnEntered();
}

void TmdiDAVidar::btnMemoEditClick()
{
    m_memo->editInEditor(this);
}

// --- session files ----------------------------------------------------------------------

SessionFile::Window TmdiDAVidar::sessionBlock()
{
    return m_files->block();
}

void TmdiDAVidar::applySessionBlock(const SessionFile::Window &block)
{
    m_files->apply(block);
}

bool TmdiDAVidar::SaveSession(const QString &FileName)
{
    return m_files->save(FileName);
}

void TmdiDAVidar::setupSession(SessionChoice choice, TmdiDAVidar *owner)
{
    // Ask disregards the owner passed in and takes the user's choice, Private clears it, and any
    // other choice keeps it. If owner is null after this, by whichever way, the window opens a
    // session of its own.
    if (choice == SessionChoice::Ask) {
        owner = nullptr;
        QList<TmdiDAVidar *> owners;
        for (TmdiDAVidar *window : std::as_const(allWindows())) {
            // Windows that borrow, are closing or have been released are not offered: their
            // session belongs to another window or is about to go.
            if (window->ownsSession() && !window->isClosing() && !window->m_released)
                owners << window;
        }
        if (!owners.isEmpty() && DAVidarSessions)
            owner = DAVidarSessions->chooseOwner(owners);
    } else if (choice == SessionChoice::Private) {
        owner = nullptr;
    }
    if (owner) {
        // A borrower returns before m_ownSession is made, so that pointer stays null in it. The
        // button is left checked and disabled because connecting is the owner's business.
        FSessionOwner = owner;
        log(Message(392, {owner->session() ? owner->session()->sessionName() : QString()}));
        m_form->btnConnect->setChecked(true);
        m_form->btnConnect->setEnabled(false);
        return;
    }
    m_ownSession =
        std::make_unique<DbSession>(QStringLiteral("quibsess") + QString::number(m_handle));
    // The session object is kept when opening fails, so a non-null m_ownSession does not mean an
    // open one; temporaryFolders() tests both.
    if (!m_ownSession->open()) {
        const QString error = m_ownSession->errorString();
        log(Message(0, {error}));
        errorBox(Message(0, {error}));
        return;
    }
    log(Message(390, {m_ownSession->privateDir()}));
    log(Message(391, {m_ownSession->sessionName()}));
    log(Message(392, {m_ownSession->sessionName()}));
}

QStringList TmdiDAVidar::temporaryFolders() const
{
    if (!m_ownSession || !m_ownSession->isOpen())
        return {};
    return {m_ownSession->privateDir(), m_ownSession->netFileDir()};
}
bool TmdiDAVidar::eventFilter(QObject *watched, QEvent *event)
{
    // The controls' events start while the form is still being built.
    if (!m_form)
        return MdiChild::eventFilter(watched, event);
    if (watched == m_form->tablesFilter && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        btnCancelClick();
        return true;
    }
    // Leaving the editor stores its text, but the event is not consumed: it goes on to the base
    // class below, so the editor still handles its loss of focus.
    if (watched == m_form->sqltext && event->type() == QEvent::FocusOut)
        storeEditorText();
    // The right button has no clicked() signal of its own, so the press is caught here and runs
    // the variant that starts from the editor. Returning true keeps the press from the button
    // itself.
    if ((watched == m_form->s3 || watched == m_form->s4 || watched == m_form->s5) &&
        event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        if (watched == m_form->s3)
            s3MouseDown();
        else if (watched == m_form->s4)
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
    // The owner is asked at each call and the answer is not kept, here and in database(). A
    // borrower therefore sees a new or closed connection at once, without being handed a pointer.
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
    // Only windows that borrow directly from this one are found, and released ones are left out.
    // The result is a separate list, so callers may close windows while walking through it even
    // though closing changes allWindows().
    QList<TmdiDAVidar *> out;
    for (TmdiDAVidar *window : std::as_const(allWindows())) {
        if (window != this && window->FSessionOwner == this && !window->m_released)
            out << window;
    }
    return out;
}

void TmdiDAVidar::setDatabase(DbDatabase *database)
{
    // The old database's signals are cut off first, so that its closing later cannot shut the
    // results of the new one. The old database itself is neither closed nor deleted here.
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
    // The windows borrowing the connection show that it is gone.
    connect(m_db, &DbDatabase::closed, this, [this] {
        doUpdateControls();
        for (TmdiDAVidar *window : borrowers())
            window->doUpdateControls();
    });
    connect(m_db, &DbDatabase::transactionStateChanged, this, &TmdiDAVidar::showTransactionState);
    // m_db is a plain pointer and the database may be deleted from elsewhere, such as with its
    // session; without this it would be left dangling.
    connect(m_db, &QObject::destroyed, this, [this] { m_db = nullptr; });
}

void TmdiDAVidar::btnConnectClick()
{
    if (FSessionOwner)
        return;
    if (m_run->isRunning()) {
        errorBox(Message(18));
        return;
    }
    DbDatabase *db = m_db;
    // The same button connects and disconnects; which one it does depends on whether the database
    // is open, not on the button's look, which the click has already changed.
    if (!db || !db->isOpen()) {
        if (!DAVidarConnect || !m_ownSession)
            return;
        QString error;
        const TDAVidarConnect::Outcome outcome =
            DAVidarConnect->ShowConnect(m_ownSession.get(), &db, &error);
        // Done before the outcome is looked at, so the signals are wired by the time the window
        // fills its lists. An outcome that is neither Connected nor Failed falls through without a
        // message.
        setDatabase(db);
        if (outcome == TDAVidarConnect::Outcome::Connected) {
            // The button must be checked before doAliasChange(), which loads nothing while it is
            // unchecked. The borrowers come last because they read the connection through this
            // window.
            m_form->btnConnect->setChecked(isConnected());
            afterConnect();
            doAliasChange();
            borrowersFollow();
        } else if (outcome == TDAVidarConnect::Outcome::Failed) {
            errorBox(Message(74) + Break + error);
        }
    } else {
        // The edited record is written and a transaction left open is ended
        // as closing the window ends it, not dropped with the connection.
        closeDatasets();
        if (db->inTransaction()) {
            // Anything but yes rolls back, including a dialog that is dismissed.
            if (ask(50, mbYes | mbNo, {Break}) == mrYes)
                db->commit();
            else
                db->rollback();
        }
        db->close();
    }
    m_form->btnConnect->setChecked(isConnected());
    doUpdateControls();
    for (TmdiDAVidar *window : borrowers())
        window->doUpdateControls();
}

void TmdiDAVidar::borrowersFollow()
{
    // A borrowing window works on whatever this window is connected to: its
    // caption, table list and connection state follow.
    for (TmdiDAVidar *window : borrowers()) {
        window->afterConnect();
        window->doAliasChange();
    }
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
    // The button stands for the wish to be connected and isOpen() for the fact. With the button
    // unchecked only the controls are refreshed; with it checked but no open database the lists
    // are emptied and the not-connected text is reported.
    if (m_form->btnConnect->isChecked()) {
        DbDatabase *db = database();
        const QString name = databaseTitle();
        if (db && db->isOpen() && db->effectiveDriver() != QLatin1String("STANDARD")) {
            DAVidar::showStatus(Message(397));
            log(Message(397));
            // Lets the status line be painted before a slow listing. User input is held back, so
            // that a click cannot start another command while the lists are half filled.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            m_form->cbProcik->clear();
            if (DbSession *owner = session())
                m_form->cbProcik->addItems(owner->storedProcNames(db->databaseName()));
            DAVidar::showStatus(QString());
        }
        m_form->cbtables->clear();
        m_form->cbcols->clear();
        log(Message(398, {name}));
        DAVidar::showStatus(Message(399));
        log(Message(399));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QString error;
        if (db && db->isOpen()) {
            RefreshTableNames(m_form->systabl->isChecked());
            // RefreshTableNames() returns nothing, so whether the listing worked is read from the
            // metadata afterwards. An empty text counts as success, and only then does the
            // window's title change.
            error = db->metadata().errorString();
        } else {
            error = ownText("msgNotConnected", "Az adatbázis nincs megnyitva.");
        }
        DAVidar::showStatus(QString());
        if (error.isEmpty()) {
            setCaption();
            log(Message(401, {name}));
        } else {
            log(Message(402, {name, error}));
            log(error);
            ShowMessageDialog(Message(51, {QString(Break + error)}), MsgDlgType::Error, mbOK);
        }
    }
    doUpdateControls();
}

void TmdiDAVidar::setCaption(const QString &table)
{
    // Built up from the left: for a database titled Stock and a table orders it is Caption, then "
    // - Stock:orders". A borrowing window has Message(400) in parentheses between the two names.
    QString caption = Caption + QStringLiteral(" - ") + databaseTitle();
    if (FSessionOwner)
        caption += QLatin1Char('(') + Message(400) + QLatin1Char(')');
    if (!table.isEmpty())
        caption += QLatin1Char(':') + table;
    setWindowTitle(caption);
    if (QuibMain)
        QuibMain->RefreshWindowList();
}

void TmdiDAVidar::doUpdateControls()
{
    const bool c = isConnected();
    // Enabling follows the connection and visibility follows the options, each set on its own, so
    // an option can be changed without a connection. This is called after anything that may alter
    // either.
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_form->systabl, m_form->s3, m_form->s4, m_form->s21, m_form->s22, m_form->s5,
             m_form->cbtables, m_form->cbcols, m_form->pagek, m_form->si1, m_form->si2, m_form->s6,
             m_form->s7, m_form->s8, m_form->cbProcik, m_form->s13})
        control->setEnabled(c);
    const bool procedures = option(&TOptions::cbShowStoredProcs, false);
    m_form->cbProcik->setVisible(procedures);
    m_form->s13->setVisible(procedures);
    const bool columns = option(&TOptions::cbShowColumns, false);
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_form->s5, m_form->si2, m_form->cbcols, m_form->s6, m_form->s7})
        control->setVisible(columns);
    // The taller panel has room for the column controls; when the option hides them the height
    // drops from 52 to 28 pixels so that no empty strip is left.
    m_form->Panel1->setFixedHeight(columns ? 52 : 28);
    // Transactions are started and ended in the owner alone, since the borrowers work on the same
    // connection.
    m_form->s10->setEnabled(c && !FSessionOwner);
    m_form->s11->setEnabled(c && option(&TOptions::cbEditSelect, true));
    showTransactionState();
    if (FSessionOwner) {
        m_form->btnConnect->setChecked(true);
        m_form->btnConnect->setEnabled(false);
    } else {
        m_form->btnConnect->setChecked(c);
    }
}

// --- closing -----------------------------------------------------------------------

void TmdiDAVidar::dbtableBeforeClose()
{
    // Datasets are closed once more while the window is being released; by then m_released is set
    // and the detail windows are not told again.
    if (!m_released)
        DetailWindows::masterClosing(this, m_form->dbg);
}

bool TmdiDAVidar::queryClose()
{
    // False keeps the window open. The order below matters: failed edits are settled first, then
    // the windows that depend on this one are closed, then its own datasets, and the transaction
    // only after those, so that a record written on closing is still part of it.
    if (gpPrint && gpPrint->isPrinting())
        return false;
    if (m_released)
        return true;
    // A record whose write failed and that has not changed since would only
    // fail again: the user chooses between dropping it and keeping the window.
    for (DbRowModel *rows : m_run->rowModels()) {
        if (!rows->isEditFailedUnchanged())
            continue;
        if (ShowMessageDialog(ownText("msgDropFailedEdit",
                                      "A rekord módosításai nem írhatók ki:%1%2"
                                      "%1Elveti őket, és bezárja az ablakot?")
                                  .arg(Break, rows->errorString()),
                              MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
            return false;
        rows->cancel();
    }
    const QList<TmdiDAVidar *> dependents = borrowers();
    const QList<TmdiDetail *> details = DetailWindows::of(this);
    // Only a session's owner asks. A borrower closes its detail windows without a question, since
    // the session goes on without it.
    if ((!dependents.isEmpty() || !details.isEmpty()) && ownsSession() &&
        ask(49, mbYes | mbNo, {Break}) != mrYes)
        return false;
    // Details of details close first, so none of them is detached on the way.
    // (Reverse iterators, not std::views::reverse: clang up to 14 cannot
    // compile libstdc++ 12's <ranges>, and the fuzz build uses clang.)
    for (auto it = details.crbegin(); it != details.crend(); ++it) {
        TmdiDetail *detail = *it;
        if (QMdiSubWindow *sub = detail->subWindow())
            sub->close();
        else
            detail->close();
    }
    for (TmdiDAVidar *dependent : dependents) {
        // Closing may delete the window, so it is watched through a guarded pointer. Gone or
        // released means it agreed; still there and unreleased means it refused, and then this
        // window stays open too. Borrowers closed before that one stay closed.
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
    // A borrower leaves an open transaction alone, as it belongs to the connection it shares with
    // the owner.
    if (ownsSession() && m_db && m_db->isOpen()) {
        if (m_db->inTransaction()) {
            // Only a plain yes keeps the changes.
            if (ask(50, mbYes | mbNo, {Break}) == mrYes)
                m_db->commit();
            else
                m_db->rollback();
        }
    }
    releaseSession();
    return true;
}

void TmdiDAVidar::releaseSession()
{
    if (m_released)
        return;
    // Set before any of the work, so that a second call returns at once and the signals sent while
    // datasets close find the window already released. borrowers() of the owner leaves it out from
    // here on as well.
    m_released = true;
    cancelRun();
    m_run->dropFailedEdits();
    // A borrower closes only its own datasets; the connection and session stay open for the owner
    // and the other borrowers.
    if (!ownsSession()) {
        closeDatasets();
        return;
    }
    // Borrowers let go of their rows before the connection they read through is closed. Failed
    // edits are dropped first, so that closing does not try to write them again.
    for (TmdiDAVidar *window : borrowers()) {
        window->m_run->dropFailedEdits();
        window->closeDatasets();
    }
    closeDatasets();
    if (m_db && m_db->isOpen()) {
        log(Message(395, {databaseTitle()}));
        m_db->close();
    }
    if (m_ownSession && m_ownSession->isOpen()) {
        log(Message(396, {m_ownSession->sessionName()}));
        // The session takes its connections and its temporary folders with it.
        m_ownSession->close();
    }
    // Comes last, so that the handlers for aboutToClose and closed still work during the closing
    // above. If the database was deleted with the session, its destroyed signal has already
    // cleared m_db.
    setDatabase(nullptr);
}

// --- a lost connection --------------------------------------------------------------

bool TmdiDAVidar::tellLostConnection(const QString &error)
{
    // False means that the error is of another kind and nothing has been shown, so the caller
    // still has to tell it. True means the user has been told, whether or not the connection came
    // back.
    DbDatabase *db = database();
    if (!db || !db->connectionLost())
        return false;
    const QString lost = DbPg::lostConnectionText();
    // The lost-connection text is put in front only when the error does not contain it already, so
    // the user does not read it twice.
    const QString told = error.contains(lost) ? error : lost + QStringLiteral(": ") + error;
    log(told);
    DAVidar::showStatus(Message(0, {told}));
    if (ShowMessageDialog(
            ownText("msgReconnect", "%1%2Kapcsolódik újra az adatbázishoz?").arg(told, Break),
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

bool TmdiDAVidar::reconnectDatabase()
{
    // From a borrower the work is done for the owner and all its borrowers, since they share the
    // one connection that is replaced.
    TmdiDAVidar *owner = FSessionOwner ? FSessionOwner.data() : this;
    DbDatabase *db = database();
    if (!owner || !db)
        return false;
    // What a query read through the old connection is gone with it; a
    // table's rows are read again through the new one.
    owner->m_run->dropQueryResult();
    for (TmdiDAVidar *window : owner->borrowers())
        window->m_run->dropQueryResult();
    // Taken from the button before reconnecting, because it still shows the state last seen on the
    // old connection, while doUpdateControls() sets it from the new one.
    const bool transaction = m_form->s10->isChecked();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = db->reconnect();
    // Restored before the result is examined, so the error box does not appear under a wait
    // cursor.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        log(Message(402, {databaseTitle(), db->errorString()}));
        errorBox(Message(74) + Break + db->errorString());
        owner->doUpdateControls();
        return false;
    }
    QString done = ownText("msgReconnected", "Újra kapcsolódva: %1.").arg(databaseTitle());
    if (transaction)
        done += QLatin1Char(' ') + ownText("msgTransactionLost",
                                           "A nyitott tranzakció a kapcsolattal együtt elveszett.");
    log(done);
    DAVidar::showStatus(done);
    owner->doUpdateControls();
    for (TmdiDAVidar *window : owner->borrowers())
        window->doUpdateControls();
    return true;
}

// --- the log -------------------------------------------------------------------------

void TmdiDAVidar::log(const QString &line)
{
    // Lines that arrive while logging is switched off are dropped, not kept for later.
    if (m_form->sqld && m_form->sqld->isChecked() && m_form->debm)
        m_form->debm->appendPlainText(line);
}

void TmdiDAVidar::sqldClick()
{
    // Only switching the log on writes anything: a line with the time between two empty ones,
    // which sets the new stretch apart from what was logged earlier.
    if (!m_form->sqld->isChecked())
        return;
    m_form->debm->appendPlainText(QString());
    m_form->debm->appendPlainText(Message(407, {stamp()}));
    m_form->debm->appendPlainText(QString());
}

// --- tables ----------------------------------------------------------------------------

void TmdiDAVidar::s10Click()
{
    DbDatabase *db = database();
    // The click has already flipped the button, so where no transaction can be handled it is set
    // back to the real state before returning.
    if (FSessionOwner || !db || !db->isOpen()) {
        showTransactionState();
        return;
    }
    if (!db->inTransaction()) {
        if (!db->startTransaction())
            errorBox(Message(0, {db->errorString()}));
    } else if (m_form->dbg->finishEdit()) {
        int answer;
        // With borrowers the question has a third answer, because their changes are in the same
        // transaction. Abort neither commits nor rolls back: ok stays true and the transaction
        // remains open. This differs from closing, where anything but yes rolls back.
        if (borrowers().isEmpty())
            answer = ask(50, mbYes | mbNo, {Break});
        else
            answer = ask(70, mbYes | mbNo | mbAbort, {QStringLiteral("\n\r"), Break});
        bool ok = true;
        if (answer == mrYes)
            ok = db->commit();
        else if (answer == mrNo)
            ok = db->rollback();
        if (!ok)
            errorBox(Message(0, {db->errorString()}));
    }
    showTransactionState();
}

void TmdiDAVidar::showTransactionState()
{
    const DbDatabase *db = database();
    const bool open = db && db->isOpen() && db->inTransaction();
    m_form->s10->setChecked(open);
    // Left unset when no transaction is open, so the grids are given an invalid colour then. While
    // one is open the colour comes from the options, or is red if there are none.
    QColor color;
    if (open)
        color = Options ? Options->pnlTrans->color() : QColor(Qt::red);
    m_form->dbg->setFixedColor(color);
    for (TmdiDetail *detail : DetailWindows::of(this))
        detail->grid()->setFixedColor(color);
    // Only an owner passes the state on. Each borrower then colours its own grid and detail
    // windows and goes no further.
    if (!FSessionOwner) {
        for (TmdiDAVidar *window : borrowers())
            window->showTransactionState();
    }
}

void TmdiDAVidar::printDocument(QPrinter *printer)
{
    gpPrint->printDocument(printer);
}

// --- saving and session files ------------------------------------------------------------

bool TmdiDAVidar::saveCommand(bool saveAs)
{
    return m_files->saveCommand(saveAs);
}

void TmdiDAVidar::saveAllCommand(QHash<int, int> &answers)
{
    m_files->saveAllCommand(answers);
}

QString TmdiDAVidar::projectFileName() const
{
    return m_files->fileName();
}

void TmdiDAVidar::connectAsFileNames(const SessionFile::Connection &connection)
{
    // An alias connection needs an alias name and any other a database name. If the needed one is
    // empty the file asks for no connection, and the method returns without a message.
    const bool wanted =
        connection.alias ? !connection.aliasName.isEmpty() : !connection.databaseName.isEmpty();
    if (!wanted || !m_ownSession)
        return;
    QString driver;
    QString name = connection.databaseName;
    if (connection.alias) {
        name = connection.aliasName;
    } else {
        // The driver is worked out from the database name and the session's drivers. If none fits,
        // no database is created and the error branch at the end names the unknown one.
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
        // Adopted before it is opened, so that its signals reach this window from the start. After
        // a cancelled or failed open it stays as m_db, and btnConnectClick() hands it to
        // ShowConnect().
        setDatabase(db);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool ok = db->open();
        QApplication::restoreOverrideCursor();
        // The user's own connects later ask as theirs do.
        db->setConfirmBeforeConnecting(false);
        // Done whether or not the open succeeded, and only after it, since open() needs the
        // parameters read from the file.
        db->setParams(ConnectParams::emptied(db->params()));
        if (ok) {
            m_form->btnConnect->setChecked(true);
            afterConnect();
            doAliasChange();
            borrowersFollow();
        } else if (db->wasCancelled()) {
            DAVidar::showStatus(
                ownText("msgConnectCancelled",
                        "A munkamenet kapcsolata nem jött létre: a kapcsolódás megszakítva."));
        } else {
            errorBox(Message(74) + Break + db->errorString());
        }
    } else {
        errorBox(
            Message(74) + Break +
            (driver.isEmpty() && !connection.alias
                 ? ownText("msgUnknownDriver", "Ismeretlen driver: %1").arg(connection.databaseName)
                 : m_ownSession->errorString()));
    }
}

bool TmdiDAVidar::LoadSession(const QString &FileName)
{
    SessionFile::Content content;
    // The file is read in full before anything in the window changes, so a file that cannot be
    // read leaves it untouched. That is the only false: if the connection fails, the pages are
    // still restored and the result is true.
    if (!m_files->read(FileName, &content))
        return false;
    connectAsFileNames(content.connection);
    applySessionBlock(content.window);
    doUpdateControls();

    // The windows that borrowed the session, with their detail windows.
    for (const SessionFile::Window &block : std::as_const(content.borrowers)) {
        // Made after the connection attempt, because the constructor of a borrowing window loads
        // its table list through this one. Each gets its own block only once it has been built.
        auto *window = new TmdiDAVidar(SessionChoice::Borrow, this);
        if (QuibMain)
            QuibMain->addChild(window);
        window->applySessionBlock(block);
    }
    return true;
}
