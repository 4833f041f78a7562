/*
 * Exercises the DAVidar database window inside a real DbBrowserFrame, against throwaway databases
 * on SQLite and PostgreSQL. Qt Test calls init and cleanup round each test function and data row,
 * so a row starts with a new frame and a reset configuration, and its databases are dropped after
 * the frame is gone. A typical test makes a target with fresh(), fills it with exec() over a
 * separate connection, opens a window on it and then compares captions, lists, logs and message
 * boxes. Modal dialogs and message boxes would block a test, so their answers are registered
 * before the call that raises them.
 */
#include "dbbrowser/davidarsessions.h"
#include "dbbrowsertest.h"
#include "frame/messagetable.h"
#include "messageanswers.h"
#include "platform/dbsession.h"
#include "quibtest.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolButton>

using namespace DbBrowserTest;

class TestMdiDAVidar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test. If the check fails here, Qt Test runs none of the test
    // functions, so the error text is the only clue to what went wrong.
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }
    void init();
    void cleanup();

    // Qt Test pairs a function with the _data function of the same name. The tests paired with
    // addBackendRows run once per row and read its backend column with QFETCH.
    void privateSession_data() { DbTestEnv::addBackendRows(); }
    void privateSession();
    void borrowedWindow_data() { DbTestEnv::addBackendRows(); }
    void borrowedWindow();
    void newSessionChoiceGivesPrivateSession();
    void noTo49KeepsEveryWindow_data() { DbTestEnv::addBackendRows(); }
    void noTo49KeepsEveryWindow();
    void closingRemovesTemporaryFolders();
    void closeQuestionCommitsOnlyOnYes_data();
    void closeQuestionCommitsOnlyOnYes();
    void tableFilterPage();
    void failedConnectionShowsReason();
    void plainCancelIsNoError();
    void gridNeverShowsPassword();
    void reconnectByDriverUsesNewLogin();
    void connectThroughAlias();
    void temporaryConnectionTitle_data() { DbTestEnv::addBackendRows(); }
    void temporaryConnectionTitle();
    void engineErrorsInHungarian_data();
    void engineErrorsInHungarian();

    void borrowerFollowsItsOwner_data() { DbTestEnv::addBackendRows(); }
    void borrowerFollowsItsOwner();
    void rightClickReloadsTheTableList();
    void arrowKeysChooseNoTableUntilEnter();
    void goneTableIsToldWithoutColumnList();
    void layoutMenuAndEditorPanelBeforeConnecting();

private:
    // A target with an empty driver means no database could be made. That is only logged here and
    // the target is returned all the same, so the failure surfaces in the caller's next step on
    // it.
    DbTestEnv::Target fresh(const QString &backend)
    {
        const DbTestEnv::Target target = m_env.fresh(backend);
        if (target.driver.isEmpty())
            qWarning() << "no database:" << m_env.error();
        return target;
    }
    // Runs statements on target through a connection of its own.
    bool exec(const DbTestEnv::Target &target, const QStringList &statements);
    // Number of rows in table as a new connection sees it, or -1 when connecting or the query
    // fails, so that a failure can't pass for an empty table.
    int count(const DbTestEnv::Target &target, const QString &table);

    // Members are destroyed in reverse order, so the frame declared after the environment goes
    // before it, the same order cleanup() keeps.
    DbTestEnv m_env;
    std::unique_ptr<DbBrowserFrame> m_frame;
};

void TestMdiDAVidar::init()
{
    QuibTest::resetSandbox();
    // The engine is one shared instance that outlives the frame. Without the reset, an alias added
    // by connectThroughAlias would still be there in later tests.
    DbEngine::instance().resetConfig();
    m_frame = std::make_unique<DbBrowserFrame>();
}

void TestMdiDAVidar::cleanup()
{
    // The frame with its windows goes first, because PostgreSQL refuses to drop a database while
    // other sessions are connected to it.
    m_frame.reset();
    m_env.dropDatabases();
}

bool TestMdiDAVidar::exec(const DbTestEnv::Target &target, const QStringList &statements)
{
    return DbTestEnv::execAll(target, statements);
}

int TestMdiDAVidar::count(const DbTestEnv::Target &target, const QString &table)
{
    // A session apart from the window under test sees committed rows only.
    // closeQuestionCommitsOnlyOnYes relies on this to tell a commit from a rollback.
    DbSession session;
    DbDatabase *db = DbTestEnv::connect(session, target);
    if (!db)
        return -1;
    // Declared after the session, so the query is destroyed before the connection it uses. The
    // table name is joined into the SQL as it stands and has to be a plain identifier.
    QSqlQuery query(db->connection());
    if (!query.exec(QStringLiteral("select count(*) from ") + table) || !query.next())
        return -1;
    return query.value(0).toInt();
}

void TestMdiDAVidar::privateSession()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    const DbTestEnv::Target target = fresh(backend);
    QVERIFY(exec(target, {"create table szamla (id integer)", "create table ugyfel (id integer)"}));

    // Declared outside the block because the window is used long after the dialog record is gone.
    TmdiDAVidar *window = nullptr;
    {
        // Lives only while the window is being made, so seen() holds nothing but dialogs raised by
        // that step.
        ModalAnswers modals;
        window = doDBNewWindow();
        // No other window: nobody is asked which session to use.
        QVERIFY(modals.seen().isEmpty());
    }
    QVERIFY(window->ownsSession());
    // The window's handle makes the session name: handle 7 gives "quibsess7". Windows with
    // different handles therefore get different session names, which
    // newSessionChoiceGivesPrivateSession checks.
    QCOMPARE(window->session()->sessionName(),
             QStringLiteral("quibsess") + QString::number(window->handle()));
    QCOMPARE(window->windowTitle(), QStringLiteral("DAVidar"));
    QVERIFY(!control<DrawnComboBox>(window, "cbtables")->isEnabled());
    QVERIFY(!control<QTabWidget>(window, "pagek")->isEnabled());
    // Kind 4: the database commands are usable, the editor's are not.
    QVERIFY(m_frame->main.menuAction("m6SQLRun")->isEnabled());
    QVERIFY(m_frame->main.menuAction("m6mdiNWSQLPage")->isEnabled());
    QVERIFY(m_frame->main.menuAction("m6TableInfo")->isEnabled());

    QVERIFY(connectWindow(window, target));
    QCOMPARE(window->windowTitle(), QStringLiteral("DAVidar - ") + window->databaseTitle());
    // The database name inside the session starts with the driver and is separate from
    // databaseTitle(), the text meant for the caption.
    QVERIFY(window->database()->databaseName().startsWith(target.driver));
    QVERIFY(control<QToolButton>(window, "btnConnect")->isChecked());
    QVERIFY(control<DrawnComboBox>(window, "cbtables")->isEnabled());
    // Collected in list order and compared as a sequence, so szamla has to stand before ugyfel;
    // the right names in another order would fail.
    QStringList tables;
    for (int i = 0; i < control<DrawnComboBox>(window, "cbtables")->count(); ++i)
        tables << control<DrawnComboBox>(window, "cbtables")->itemText(i);
    QCOMPARE(tables, (QStringList{"szamla", "ugyfel"}));
    // Connecting leaves exactly one SQL page, with its default caption and file name.
    QCOMPARE(window->pages().size(), 1);
    QCOMPARE(window->pages().first()->Caption, QStringLiteral("SQL 1."));
    QCOMPARE(window->pages().first()->FileName, QStringLiteral("Névtelen.sql"));

    // Disconnecting empties nothing but the connection.
    control<QToolButton>(window, "btnConnect")->click();
    // Clicking the same button that shows the connection ends it, and both the button and the
    // table list have to follow.
    QVERIFY(!window->isConnected());
    QVERIFY(!control<QToolButton>(window, "btnConnect")->isChecked());
    QVERIFY(!control<DrawnComboBox>(window, "cbtables")->isEnabled());
}

void TestMdiDAVidar::borrowedWindow()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    const DbTestEnv::Target target = fresh(backend);
    QVERIFY(exec(target, {"create table szamla (id integer)"}));
    TmdiDAVidar *owner = connectedWindow(target);
    QVERIFY(owner);

    ModalAnswers modals;
    QStringList offered;
    // Notes what the session dialog offers and borrows, or not.
    auto choose = [&offered](bool borrow) {
        // The returned handler runs later, when the dialog is up and choose() has long returned.
        // It therefore holds its own copy of borrow, while offered still refers to the test's
        // local list.
        return [&offered, borrow](QWidget *w) {
            auto *dialog = qobject_cast<TDAVidarSessions *>(w);
            for (int i = 0; i < dialog->cbWindows->count(); ++i)
                offered << dialog->cbWindows->itemText(i);
            (borrow ? dialog->btnOK : dialog->btnNew)->click();
        };
    };
    modals.on("DAVidarSessions", choose(true));
    // The owner is already open, so this call raises the session dialog. btnOK takes the one
    // session offered.
    TmdiDAVidar *copy = doDBNewWindow();
    QVERIFY(modals.unexpected().isEmpty());
    QCOMPARE(offered, QStringList{owner->databaseTitle()});
    QCOMPARE(copy->sessionOwner(), owner);
    // The very same database object, not a second connection to the same place; work done in one
    // window is on the connection of the other.
    QCOMPARE(copy->database(), owner->database());
    QCOMPARE(copy->windowTitle(),
             QStringLiteral("DAVidar - ") + owner->databaseTitle() + QStringLiteral("(másolat)"));
    // Checked but disabled: the borrowing window shows that it is connected, yet can't end a
    // connection that belongs to the owner.
    QVERIFY(control<QToolButton>(copy, "btnConnect")->isChecked());
    QVERIFY(!control<QToolButton>(copy, "btnConnect")->isEnabled());
    QCOMPARE(control<DrawnComboBox>(copy, "cbtables")->count(), 1);
    // Temporary folders come with an owned session, so a borrowing window has none. Compare
    // closingRemovesTemporaryFolders, where an owner has two.
    QVERIFY(copy->temporaryFolders().isEmpty());
    QCOMPARE(owner->borrowers(), QList<TmdiDAVidar *>{copy});

    // A third window is offered only the owner, not the borrowing one.
    offered.clear();
    // The handler appends to offered, which is why the list was cleared first. This time btnNew is
    // clicked, so the third window owns its session although one could be borrowed.
    modals.on("DAVidarSessions", choose(false));
    TmdiDAVidar *third = doDBNewWindow();
    QCOMPARE(offered, QStringList{owner->databaseTitle()});
    QVERIFY(third->ownsSession());
}

void TestMdiDAVidar::newSessionChoiceGivesPrivateSession()
{
    // Never connected in this test, so the session dialog below also shows that an owner is
    // offered before it has a database.
    TmdiDAVidar *first = doDBNewWindow();
    ModalAnswers modals;
    modals.on("DAVidarSessions",
              [](QWidget *w) { qobject_cast<TDAVidarSessions *>(w)->btnNew->click(); });
    TmdiDAVidar *second = doDBNewWindow();
    QCOMPARE(modals.seen(), QStringList{"DAVidarSessions"});
    QVERIFY(second->ownsSession());
    QVERIFY(second->session() != first->session());
    QVERIFY(second->session()->sessionName() != first->session()->sessionName());
}

void TestMdiDAVidar::noTo49KeepsEveryWindow()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    const DbTestEnv::Target target = fresh(backend);
    TmdiDAVidar *owner = connectedWindow(target);
    QVERIFY(owner);
    ModalAnswers modals;
    modals.on("DAVidarSessions",
              [](QWidget *w) { qobject_cast<TDAVidarSessions *>(w)->btnOK->click(); });
    // A QPointer turns null when its window is deleted, so the checks after closing can ask
    // whether the window still exists without touching freed memory.
    QPointer<TmdiDAVidar> copy = doDBNewWindow();
    QCOMPARE(copy->sessionOwner(), owner);
    // The plain owner pointer dangles once the owner is closed; from then on only this guard may
    // be looked at.
    QPointer<TmdiDAVidar> guardOwner = owner;

    MessageAnswers boxes;
    boxes.press("No");
    // "No" calls off the whole close: closeWindow reports false, both windows stay in the frame
    // and the connection stays open.
    QVERIFY(!closeWindow(owner));
    QCOMPARE(boxes.count(), 1);
    QVERIFY(
        boxes.last().text.startsWith(QStringLiteral("Az adott session-t több ablak is használja")));
    QVERIFY(guardOwner && copy);
    QCOMPARE(m_frame->main.childWindows().size(), 2);
    QVERIFY(owner->isConnected());

    // A borrowing window closes alone without a question.
    boxes.clear();
    // Closing the borrower must leave the shared connection alone, since the owner still works on
    // it.
    QVERIFY(closeWindow(copy));
    QVERIFY(!copy);
    QCOMPARE(boxes.count(), 0);
    QVERIFY(owner->isConnected());

    // Yes closes the borrowing windows with the owner.
    modals.on("DAVidarSessions",
              [](QWidget *w) { qobject_cast<TDAVidarSessions *>(w)->btnOK->click(); });
    copy = doDBNewWindow();
    QCOMPARE(copy->sessionOwner(), owner);
    // The borrower opened just above makes the question come up again. With "Yes", a single close
    // of the owner takes both windows away.
    boxes.press("Yes");
    QVERIFY(closeWindow(owner));
    QVERIFY(!guardOwner);
    QVERIFY(!copy);
    QVERIFY(m_frame->main.childWindows().isEmpty());
}

void TestMdiDAVidar::closingRemovesTemporaryFolders()
{
    // The window is never connected here: its folders exist from the moment it is made, not from
    // the first connection.
    TmdiDAVidar *window = doDBNewWindow();
    const QStringList folders = window->temporaryFolders();
    // The private folder and the network folder inside it.
    QCOMPARE(folders.size(), 2);
    // The parent of the second folder has to be the first one, as with /tmp/a/net inside /tmp/a.
    // Entry order matters, and the log check below also uses the first entry as the private
    // folder.
    QCOMPARE(QFileInfo(folders.at(1)).absolutePath(), QFileInfo(folders.at(0)).absoluteFilePath());
    for (const QString &folder : folders) {
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        // Private to the user.
        QVERIFY(!(QFile::permissions(folder) & (QFileDevice::ReadOther | QFileDevice::ReadGroup)));
    }
    // Taken as a copy before closing, as the folder list was, because the window can't be asked
    // afterwards.
    const QString log = window->logText();
    QVERIFY(log.contains(QStringLiteral("Ideiglenes könyvtár: ") + folders.first()));
    QVERIFY(log.contains(QStringLiteral("Session (quibsess")));
    QVERIFY(closeWindow(window));
    for (const QString &folder : folders)
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
}

// The rows column is what another connection finds in the table after closing: 1 when the insert
// was committed, 0 when it was rolled back.
void TestMdiDAVidar::closeQuestionCommitsOnlyOnYes_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("rows");
    for (const QString &backend : {DbTestEnv::sqlite(), DbTestEnv::postgres()}) {
        QTest::addRow("%s yes", qPrintable(backend)) << backend << "Yes" << 1;
        QTest::addRow("%s no", qPrintable(backend)) << backend << "No" << 0;
        // Closing the question with its title bar button has to count as "No", so nothing is
        // committed without an explicit "Yes".
        QTest::addRow("%s title bar", qPrintable(backend))
            << backend << MessageAnswers::titleBarClose() << 0;
    }
}

void TestMdiDAVidar::closeQuestionCommitsOnlyOnYes()
{
    QFETCH(QString, backend);
    QFETCH(QString, answer);
    QFETCH(int, rows);
    QUIB_NEED_BACKEND(m_env, backend);
    const DbTestEnv::Target target = fresh(backend);
    QVERIFY(exec(target, {"create table t (id integer)"}));
    TmdiDAVidar *window = connectedWindow(target);
    QVERIFY(window);
    MessageAnswers boxes;
    // The "begin" run from the editor opens a transaction by hand, so the insert run after it
    // stays uncommitted until the window is closed. Without it the row could be committed at once
    // and all three answers would give 1.
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("begin");
    window->RunSQL(QString(), true);
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("insert into t values (1)");
    window->RunSQL(QString(), true);
    QCOMPARE(boxes.count(), 0);
    QVERIFY(window->database()->inTransaction());

    boxes.press(answer);
    // The window closes whichever answer is given; the answer decides only what becomes of the
    // transaction.
    QVERIFY(closeWindow(window));
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.last().text.startsWith(
        QStringLiteral("Az adatbázisban ideiglenesen tárolt tranzakciók vannak!")));
    // Counted after closing and through a new connection, so only a committed row shows up.
    QCOMPARE(count(target, "t"), rows);
}

void TestMdiDAVidar::tableFilterPage()
{
    const DbTestEnv::Target target = fresh(DbTestEnv::sqlite());
    QVERIFY(exec(target, {"create table szamla (id integer)", "create table szallito (id integer)",
                          "create table ugyfel (id integer)"}));
    TmdiDAVidar *window = connectedWindow(target);
    QVERIFY(window);
    QCOMPARE(control<DrawnComboBox>(window, "cbtables")->count(), 3);
    // s21 turns the stack to page 0, where the filter is typed; btnSave applies it and turns back
    // to page 1.
    control<QToolButton>(window, "s21")->click();
    QCOMPARE(control<QStackedWidget>(window, "nb")->currentIndex(), 0);
    QTest::keyClicks(control<QLineEdit>(window, "tablesFilter"), "sza*");
    control<QToolButton>(window, "btnSave")->click();
    QCOMPARE(control<QStackedWidget>(window, "nb")->currentIndex(), 1);
    QCOMPARE(window->tableFilter(), QStringLiteral("sza*"));
    // "sza*" matches szamla and szallito but not ugyfel, which leaves 2 of the 3 tables.
    QCOMPARE(control<DrawnComboBox>(window, "cbtables")->count(), 2);
    // Escape leaves the filter as it was.
    window->doFilterTablelist();
    QCOMPARE(control<QLineEdit>(window, "tablesFilter")->text(), QStringLiteral("sza*"));
    // No table matches "x*", so a count still at 2 after Escape proves that the typed text was
    // dropped and not applied.
    control<QLineEdit>(window, "tablesFilter")->setText("x*");
    QTest::keyClick(control<QLineEdit>(window, "tablesFilter"), Qt::Key_Escape);
    QCOMPARE(control<QStackedWidget>(window, "nb")->currentIndex(), 1);
    QCOMPARE(window->tableFilter(), QStringLiteral("sza*"));
    QCOMPARE(control<DrawnComboBox>(window, "cbtables")->count(), 2);
}

void TestMdiDAVidar::failedConnectionShowsReason()
{
    TmdiDAVidar *window = doDBNewWindow();
    DbTestEnv::Target missing;
    missing.driver = "QSQLITE";
    // SQLite creates a missing database file but not the folders above it, so opening this path is
    // bound to fail.
    missing.params = {"DATABASE NAME=" + QDir::temp().filePath("no/such/folder/x.db")};
    ModalAnswers modals;
    MessageAnswers boxes;
    // Two boxes are expected in order: first the one for the failed attempt, then the report with
    // the reason. An answer is queued for both.
    boxes.press("OK").press("OK");
    modals.on("DAVidarConnect", [&](QWidget *w) {
        // connectTo() returns a dialog handler, which is called here on the open dialog to fill it
        // in and try the connection.
        connectTo(missing)(w);
        // The failure keeps the dialog open; leaving it now ends the attempt.
        qobject_cast<QDialog *>(w)->reject();
    });
    window->btnConnectClick();
    QVERIFY(!window->isConnected());
    QCOMPARE(boxes.count(), 2);
    QVERIFY(boxes.shown()[0].text.startsWith(QStringLiteral("Sikertelen kapcsolódás!")));
    const QString report = boxes.shown()[1].text;
    QVERIFY2(report.startsWith(QStringLiteral("Hiba történt a kapcsolódáskor!")),
             qPrintable(report));
    // The reason follows the message.
    QVERIFY2(report.size() > MessageTable::instance().text(74).size() + 4, qPrintable(report));
    // Takes the last line of the report, the reason, and looks for it in the first box, so both
    // give the same cause. With no line break lastIndexOf returns -1, and the whole report is
    // compared.
    QVERIFY(boxes.shown()[0].text.contains(report.mid(report.lastIndexOf('\n') + 1)));
}

void TestMdiDAVidar::plainCancelIsNoError()
{
    TmdiDAVidar *window = doDBNewWindow();
    ModalAnswers modals;
    MessageAnswers boxes;
    // Leaves the dialog without trying to connect. failedConnectionShowsReason leaves it the same
    // way after an attempt and gets boxes; here there must be none.
    modals.on("DAVidarConnect", [](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    window->btnConnectClick();
    QCOMPARE(modals.seen(), QStringList{"DAVidarConnect"});
    QCOMPARE(boxes.count(), 0);
    QVERIFY(!control<QToolButton>(window, "btnConnect")->isChecked());
}

void TestMdiDAVidar::gridNeverShowsPassword()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    const DbTestEnv::Target target = fresh(DbTestEnv::postgres());
    TmdiDAVidar *window = connectedWindow(target);
    QVERIFY(window);
    const QString password = m_env.pg().password();
    // The connection itself keeps no password once open.
    QVERIFY(!window->database()->params().join('\n').contains(password));
    control<QToolButton>(window, "btnConnect")->click(); // disconnect
    QVERIFY(!window->isConnected());
    ModalAnswers modals;
    QStringList grid;
    QString typed;
    // The grid and the password field are read while the dialog is open and kept in locals, so the
    // checks can run after it is closed.
    modals.on("DAVidarConnect", [&](QWidget *w) {
        auto *dialog = qobject_cast<TDAVidarConnect *>(w);
        grid = dialog->gridLines();
        typed = dialog->edPassword->text();
        dialog->reject();
    });
    window->btnConnectClick();
    // These two checks show that the grid was really filled for this server; otherwise the missing
    // password would prove nothing.
    QVERIFY(!grid.isEmpty());
    QVERIFY(grid.join('\n').contains("SERVER NAME"));
    // Looks for the password's value first and then for the key itself in any letter case, so not
    // even an empty PASSWORD line may be shown.
    QVERIFY2(!grid.join('\n').contains(password), qPrintable(grid.join('\n')));
    QVERIFY(!grid.join('\n').contains("PASSWORD", Qt::CaseInsensitive));
    QVERIFY(typed.isEmpty());
}

void TestMdiDAVidar::reconnectByDriverUsesNewLogin()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    const DbTestEnv::Target target = fresh(DbTestEnv::postgres());
    QVERIFY(m_env.pg().createRole("clerk", "clerkpass"));
    TmdiDAVidar *window = connectedWindow(target);
    QVERIFY(window);
    // Asks the server who is logged in, rather than trusting the stored parameters. It fetches the
    // connection anew on each call because the window reconnects in between, and gives an empty
    // string when the query fails.
    auto currentUser = [&] {
        QSqlQuery query(window->database()->connection());
        return query.exec("select current_user") && query.next() ? query.value(0).toString()
                                                                 : QString();
    };
    QCOMPARE(currentUser(), m_env.pg().userName());
    control<QToolButton>(window, "btnConnect")->click();
    QVERIFY(!window->isConnected());

    // The grid still names the first user; the login typed now wins.
    ModalAnswers modals;
    // Only the two login fields are changed. The parameters in the grid stay as the first
    // connection left them.
    modals.on("DAVidarConnect", [&](QWidget *w) {
        auto *dialog = qobject_cast<TDAVidarConnect *>(w);
        dialog->edUserName->setText("clerk");
        dialog->edPassword->setText("clerkpass");
        dialog->btnConnect->click();
    });
    window->btnConnectClick();
    QVERIFY(window->isConnected());
    QCOMPARE(currentUser(), QStringLiteral("clerk"));
    QCOMPARE(DbConfig::paramValue(window->database()->params(), "USER NAME"),
             QStringLiteral("clerk"));
    // The new login has to replace the old entry: a second USER NAME line, in whatever letter
    // case, would make this 2.
    QCOMPARE(window->database()->params().filter("USER NAME", Qt::CaseInsensitive).size(), 1);
}

void TestMdiDAVidar::connectThroughAlias()
{
    const DbTestEnv::Target target = fresh(DbTestEnv::sqlite());
    QVERIFY(exec(target, {"create table t (id integer)"}));
    // A reference to the engine's shared configuration, so the alias is there for the dialog
    // opened later in this test.
    DbConfig &config = DbEngine::instance().config();
    QVERIFY(config.addAlias("raktar", "QSQLITE", target.params));
    QVERIFY(config.save());

    TmdiDAVidar *window = doDBNewWindow();
    ModalAnswers modals;
    QStringList tree;
    modals.on("DAVidarConnect", [&](QWidget *w) {
        auto *dialog = qobject_cast<TDAVidarConnect *>(w);
        const QTreeWidgetItem *driver = dialog->tv->topLevelItem(0);
        // The tree has three levels: driver, alias, then the alias's parameters. Here that is
        // QSQLITE, raktar and the first parameter of the target.
        tree << driver->text(0) << driver->child(0)->text(0) << driver->child(0)->child(0)->text(0);
        // Double-clicking an alias fills in its name and driver and locks the driver box, because
        // the alias already settles the driver. A failing QCOMPARE in here returns from the
        // handler only, not from the test.
        dialog->tvDblClick(driver->child(0));
        QCOMPARE(dialog->cbAlias->currentText(), QStringLiteral("raktar"));
        QVERIFY(!dialog->cbDriver->isEnabled());
        QCOMPARE(dialog->cbDriver->currentText(), QStringLiteral("QSQLITE"));
        dialog->btnConnect->click();
    });
    window->btnConnectClick();
    QCOMPARE(tree, (QStringList{"QSQLITE", "raktar", target.params.first()}));
    QVERIFY(window->isConnected());
    // A connection through an alias takes the alias as its title, while temporaryConnectionTitle
    // expects the database's own name.
    QCOMPARE(window->databaseTitle(), QStringLiteral("raktar"));
    QCOMPARE(window->windowTitle(), QStringLiteral("DAVidar - raktar"));
    QCOMPARE(control<DrawnComboBox>(window, "cbtables")->count(), 1);
}

void TestMdiDAVidar::temporaryConnectionTitle()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    const DbTestEnv::Target target = fresh(backend);
    QVERIFY(exec(target, {"create table szamla (id integer)"}));
    // The database's own name: the file's name without its folder, or the
    // server's database.
    const QString expected =
        backend == DbTestEnv::sqlite() ? QFileInfo(target.name).fileName() : target.name;
    TmdiDAVidar *window = connectedWindow(target);
    QVERIFY(window);
    QCOMPARE(window->databaseTitle(), expected);
    QCOMPARE(window->windowTitle(), QStringLiteral("DAVidar - ") + expected);
    // The session still knows the connection by its own name.
    QVERIFY(window->database()->databaseName().startsWith(target.driver));

    control<DrawnComboBox>(window, "cbtables")->setCurrentIndex(0);
    // Called directly because moving the list's index alone doesn't choose a table, as
    // arrowKeysChooseNoTableUntilEnter shows for the keys.
    window->cbtablesChange();
    QCOMPARE(window->windowTitle(),
             QStringLiteral("DAVidar - ") + expected + QStringLiteral(":szamla"));

    // A window borrowing the session shows the same name.
    ModalAnswers modals;
    modals.on("DAVidarSessions",
              [](QWidget *w) { qobject_cast<TDAVidarSessions *>(w)->btnOK->click(); });
    TmdiDAVidar *copy = doDBNewWindow();
    QVERIFY(modals.unexpected().isEmpty());
    // The owner's caption ends in ":szamla" by now, but the copy's doesn't: the borrower shares
    // the connection, not the chosen table.
    QCOMPARE(copy->windowTitle(),
             QStringLiteral("DAVidar - ") + expected + QStringLiteral("(másolat)"));
}

void TestMdiDAVidar::engineErrorsInHungarian_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("status");
    for (const QString &backend : {DbTestEnv::sqlite(), DbTestEnv::postgres()}) {
        // The return type is written out because QTestData can't be copied; the row has to come
        // back by reference for the << chain to fill it.
        auto row = [&backend](const char *what) -> QTestData & {
            return QTest::addRow("%s %s", qPrintable(backend), what);
        };
        // An empty status means that the status line isn't checked for this row.
        row("edit a dropped table") << backend << "edit"
                                    << "Hiba: A tábla nem található: varos" << QString();
        row("columns of a dropped table") << backend << "columns"
                                          << "Hiba: A tábla nem található: varos" << QString();
        // Two placeholders but one value. The box puts the reason after a heading and a blank
        // line, while the status line has the same reason after "Hiba: ".
        row("too few values")
            << backend << "values"
            << "Hiba a script futtatásakor! \n\nAz SQL utasítás 2 paramétert vár, de 1 érték van "
               "megadva"
            << "Hiba: Az SQL utasítás 2 paramétert vár, de 1 érték van megadva";
    }
}

void TestMdiDAVidar::engineErrorsInHungarian()
{
    QFETCH(QString, backend);
    QFETCH(QString, action);
    QFETCH(QString, box);
    QFETCH(QString, status);
    QUIB_NEED_BACKEND(m_env, backend);
    const DbTestEnv::Target target = fresh(backend);
    QVERIFY(exec(target, {"create table varos (id integer, nev varchar(20))"}));
    // Options are set before the window is made and connected.
    setOption(&TOptions::cbShowColumns, true);
    setOption(&TOptions::cbThread, false);
    TmdiDAVidar *window = connectedWindow(target);
    QVERIFY(window);
    control<QToolButton>(window, "sqld")->setChecked(true);
    QCOMPARE(control<DrawnComboBox>(window, "cbtables")->findText("varos"), 0);
    // Selects varos without calling cbtablesChange(), so the window has not yet opened the table
    // when it is dropped.
    control<DrawnComboBox>(window, "cbtables")->setCurrentIndex(0);
    // Another user drops the table the list still shows.
    QVERIFY(exec(target, {"drop table varos"}));

    MessageAnswers boxes;
    boxes.press("OK");
    // Three ways to reach an engine error: the edit button, choosing the table, and a query that
    // gets too few values. The last has nothing to do with the dropped table.
    if (action == QLatin1String("edit"))
        control<QToolButton>(window, "s4")->click();
    else if (action == QLatin1String("columns"))
        window->cbtablesChange();
    else
        window->RunSQL(QStringLiteral("select 1 where 1 = ? or 2 = ?"), false, {1});
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, box);
    if (!status.isEmpty())
        QCOMPARE(m_frame->main.statusText(), status);
    // For the table actions, the log has its own prefix followed by the box text without "Hiba: ".
    // Cutting those 6 characters leaves "A tábla nem található: varos", expected right after
    // "megnyitásakor:".
    if (action != QLatin1String("values"))
        QVERIFY2(window->logText().contains(QStringLiteral("Hiba a tábla (varos) megnyitásakor:") +
                                            box.mid(QStringLiteral("Hiba: ").size())),
                 qPrintable(window->logText()));
    QVERIFY(!window->tableOpen());
}

// A window borrowing a session works on whatever its owner is connected to:
// disabled while the owner is not connected, and with the owner's new
// database (caption and tables) when it connects elsewhere.
void TestMdiDAVidar::borrowerFollowsItsOwner()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    // Two databases with different tables, so that a table list left over from the first can't
    // pass for the second.
    const DbTestEnv::Target first = fresh(backend);
    const DbTestEnv::Target second = fresh(backend);
    QVERIFY(exec(first, {"create table szamla (id integer)"}));
    QVERIFY(exec(second, {"create table ugyfel (id integer)", "create table varos (id integer)"}));
    TmdiDAVidar *owner = connectedWindow(first);
    QVERIFY(owner);
    // Built directly with the Borrow choice, so no session dialog comes up. The frame then has to
    // be told of the window by addChild().
    auto *copy = new TmdiDAVidar(TmdiDAVidar::SessionChoice::Borrow, owner);
    m_frame->main.addChild(copy);
    QVERIFY(copy->isConnected());
    for (const char *name : {"s3", "s4", "cbtables", "pagek"})
        QVERIFY2(control(copy, name)->isEnabled(), name);

    // Only the owner is touched from here on; every change in the copy has to come from its owner.
    control<QToolButton>(owner, "btnConnect")->click();
    QVERIFY(!owner->isConnected());
    QVERIFY(!copy->isConnected());
    for (const char *name : {"s3", "s4", "s22", "cbtables", "pagek", "systabl"})
        QVERIFY2(!control(copy, name)->isEnabled(), name);

    QVERIFY(connectWindow(owner, second));
    QVERIFY(copy->isConnected());
    QVERIFY(control(copy, "cbtables")->isEnabled());
    QCOMPARE(copy->windowTitle(),
             QStringLiteral("DAVidar - ") + owner->databaseTitle() + QStringLiteral("(másolat)"));
    QCOMPARE(copy->tableNames(), (QStringList{"ugyfel", "varos"}));
}

// A table made by a script appears after a right click on the table list.
void TestMdiDAVidar::rightClickReloadsTheTableList()
{
    const DbTestEnv::Target target = fresh(DbTestEnv::sqlite());
    QVERIFY(exec(target, {"create table szamla (id integer)"}));
    TmdiDAVidar *window = connectedWindow(target);
    QVERIFY(window);
    auto *tables = control<DrawnComboBox>(window, "cbtables");
    tables->setCurrentIndex(0);
    // Runs on the window's own connection. The list is not reread by itself, so the next check
    // still finds only szamla.
    window->RunSQL(QStringLiteral("create table ugyfel (id integer)"), false);
    QCOMPARE(window->tableNames(), QStringList{"szamla"});
    // sendEvent delivers the event before it returns, so the reloaded list can be checked on the
    // next line without waiting.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                            tables->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(tables, &click);
    QCOMPARE(window->tableNames(), (QStringList{"szamla", "ugyfel"}));
    // The chosen table stays chosen; no menu stands over the list.
    QCOMPARE(tables->currentText(), QStringLiteral("szamla"));
    QVERIFY(!QApplication::activePopupWidget());
}

// Moving through the closed table list with the arrow keys changes neither
// the caption nor the column list until the user stays on a table (Enter).
void TestMdiDAVidar::arrowKeysChooseNoTableUntilEnter()
{
    const DbTestEnv::Target target = fresh(DbTestEnv::sqlite());
    QVERIFY(exec(target, {"create table alma (a integer)", "create table korte (k integer)",
                          "create table szilva (s integer)"}));
    // With the column list switched on, an empty cbcols after the arrow keys means that no table
    // was chosen, not that columns are off.
    setOption(&TOptions::cbShowColumns, true);
    TmdiDAVidar *window = connectedWindow(target);
    QVERIFY(window);
    const QString before = window->windowTitle();
    auto *tables = control<DrawnComboBox>(window, "cbtables");
    auto *columns = control<DrawnComboBox>(window, "cbcols");
    tables->setFocus();
    // The list starts with nothing chosen: the first Down lands on alma, the second on korte.
    QTest::keyClick(tables, Qt::Key_Down);
    QTest::keyClick(tables, Qt::Key_Down);
    QCOMPARE(tables->currentText(), QStringLiteral("korte"));
    QCOMPARE(window->windowTitle(), before);
    QCOMPARE(columns->count(), 0);
    QTest::keyClick(tables, Qt::Key_Return);
    QCOMPARE(window->windowTitle(), before + QStringLiteral(":korte"));
    // An entry of the column list holds more than the name; the part before the first '|' is the
    // column's name.
    QCOMPARE(columns->itemText(0).section(QLatin1Char('|'), 0, 0), QStringLiteral("k"));
    // A table command takes the table moved to, and chooses it.
    QTest::keyClick(tables, Qt::Key_Down);
    QCOMPARE(window->windowTitle(), before + QStringLiteral(":korte"));
    // The list already stands on szilva while korte is still the chosen table. The command has to
    // take up the pending move first, or it would work on korte.
    window->s4Click();
    QCOMPARE(window->tableName(), QStringLiteral("szilva"));
    QCOMPARE(window->windowTitle(), before + QStringLiteral(":szilva"));
}

// A table gone since the list was read is told as it is chosen, also while
// the column list is off.
void TestMdiDAVidar::goneTableIsToldWithoutColumnList()
{
    const DbTestEnv::Target target = fresh(DbTestEnv::sqlite());
    QVERIFY(exec(target, {"create table szamla (id integer)", "create table ugyfel (id integer)"}));
    setOption(&TOptions::cbShowColumns, false);
    TmdiDAVidar *window = connectedWindow(target);
    QVERIFY(window);
    QVERIFY(exec(target, {"drop table ugyfel"}));
    const QString before = window->windowTitle();
    auto *tables = control<DrawnComboBox>(window, "cbtables");
    // Looked up by name rather than by position; the list was read before the drop, so ugyfel is
    // still found in it.
    tables->setCurrentIndex(tables->findText(QStringLiteral("ugyfel")));
    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK"));
    window->cbtablesChange();
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.startsWith(QStringLiteral("Hiba: ")), qPrintable(boxes.last().text));
    QVERIFY(window->logText().contains(QStringLiteral("Hiba a tábla (ugyfel) megnyitásakor:")));
    // A choice that fails must leave the caption without ":ugyfel".
    QCOMPARE(window->windowTitle(), before);
}

// The layout menu is there before a connection (the page tabs wait for one),
// and the editor's controls fold into "Vezérlők".
void TestMdiDAVidar::layoutMenuAndEditorPanelBeforeConnecting()
{
    TmdiDAVidar *window = doDBNewWindow();
    QVERIFY(window);
    auto *pages = control<QTabWidget>(window, "pagek");
    QVERIFY(!pages->isEnabled());
    auto *menu = control<QMenu>(window, "pcPopUp");
    // Sent to the tab widget although it is disabled, since the layout menu has to open without a
    // connection.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20),
                            pages->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(pages, &click);
    QTRY_VERIFY(menu->isVisible());
    menu->close();
    // Triggers the action itself rather than a click on the menu, which has been closed so that no
    // popup is left standing.
    control<QAction>(window, "mnTabsTop")->trigger();
    QCOMPARE(pages->tabPosition(), QTabWidget::North);

    auto *controls = control<TPanelOC>(window, "ocEditor");
    QCOMPARE(controls->captionBesideMark(), QStringLiteral("Vezérlők"));
    QVERIFY(!controls->opened());
    // isVisible() is true only when the widget and all its parents are shown. It is therefore
    // false while the panel is folded and turns true through Open() alone.
    QVERIFY(!control(window, "bAddSQLPage")->isVisible());
    controls->Open();
    QVERIFY(control(window, "bAddSQLPage")->isVisible());
    QVERIFY(control(window, "SpeedButton8")->isVisible());
}

// The Q_OBJECT class is defined in this .cpp, so its generated meta-object code has to be included
// here, after the class.
QUIB_TEST_MAIN(TestMdiDAVidar)
#include "tst_mdidavidar.moc"
