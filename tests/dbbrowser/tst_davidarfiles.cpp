/*
 * Drives database windows inside a complete main frame while they save and load SQL pages and
 * sessions, checking both the bytes on disk and the windows made from them. init() gives each test
 * a new frame, a new folder and known options; the database environment is shared, and cleanup()
 * drops its databases. Dialogs are answered by code: answerSaves() stands in for the save dialog,
 * MessageAnswers for message boxes and ModalAnswers for the other dialogs. An answer has to be
 * queued before the call that opens its dialog, because that call returns only after the dialog is
 * closed.
 */
#include "dbbrowser/davidarlogin.h"
#include "dbbrowser/davidarsessions.h"
#include "dbbrowser/davidarsqlproperty.h"
#include "dbbrowser/dbgrid.h"
#include "dbbrowsertest.h"
#include "messageanswers.h"
#include "platform/codepage.h"
#include "platform/dbsession.h"
#include "platform/lazyquerymodel.h"
#include "quibtest.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

using namespace DbBrowserTest;
using QuibTest::readFile;

class TestDAVidarFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests; if the environment cannot start, none of them runs.
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }
    void init();
    void cleanup();

    void neverRunPageSavesTwoHeaderLines();
    void runPageSavesFiguresAndReloadsWithoutHashLines();
    void saveAsThenPlainSave();
    void saveAllWritesOnlyPagesWithFiles();
    void deletingPages();
    void statementKindImages();
    void pageProperties();
    void historyButtons();
    void insertNames();
    void sqlFilesOpenWhereAsked();
    void sqlFileWithoutDatabaseWindowMakesOne();
    void saveAsksBothHalves();
    void borrowedWindowIsNotSavedAlone();
    // Supplies the backend column that aliasSessionReloads() fetches.
    void aliasSessionReloads_data() { DbTestEnv::addBackendRows(); }
    void aliasSessionReloads();
    void temporarySessionAsksForPassword();
    void reloadedTableShowsItsColumns();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // The save dialog answers with the next name queued; counts its showings.
    void answerSaves(const QStringList &names)
    {
        // The new names replace the queue, so a name left over from an earlier step cannot answer
        // a later dialog.
        m_saveNames = names;
        // The function is stored in the current frame's Documents, so it has to be set again for
        // each new frame.
        m_frame->main.Documents->saveDialog = [this](const QString &proposed, int filter, bool) {
            // Keeps the proposed name and the filter number as one string, for example
            // "Névtelen.sql|7".
            m_saveProposals << QStringLiteral("%1|%2").arg(proposed).arg(filter);
            // Once the queue is empty, the dialog answers with an empty name.
            return m_saveNames.isEmpty() ? QString() : m_saveNames.takeFirst();
        };
    }
    // Files given in one call are opened as one batch, so an answer such as YesToAll can cover the
    // later ones.
    void openFiles(const QStringList &files)
    {
        m_frame->main.PendingFiles = files;
        m_frame->main.OpenPendingFiles();
    }
    // The cast leaves out child windows of other kinds. The order is that of childWindows(), and
    // the tests rely on the newest coming last.
    QList<TmdiDAVidar *> windows() const
    {
        QList<TmdiDAVidar *> out;
        for (MdiChild *child : m_frame->main.childWindows())
            if (auto *window = qobject_cast<TmdiDAVidar *>(child))
                out << window;
        return out;
    }

    // Lives as long as the test object, while the frame and the folder are replaced before each
    // test.
    DbTestEnv m_env;
    std::unique_ptr<DbBrowserFrame> m_frame;
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_saveNames;
    // Grows until a test clears it; tests clear it before a step that must not open the save
    // dialog.
    QStringList m_saveProposals;
};

void TestDAVidarFiles::init()
{
    // The sandbox and the database settings are reset before the frame is built, so the frame
    // cannot pick up what an earlier test left.
    QuibTest::resetSandbox();
    DbEngine::instance().resetConfig();
    m_frame = std::make_unique<DbBrowserFrame>();
    m_dir = std::make_unique<QTemporaryDir>();
    m_saveNames.clear();
    m_saveProposals.clear();
    // Needs the new frame, since it writes into that frame's Documents. With no names queued, an
    // unexpected save dialog gets an empty name.
    answerSaves({});
    // Sets these four options outright, so no test depends on their defaults. Tests that need
    // other values change them afterwards.
    setOption(&TOptions::cbSQLOpen, true);
    setOption(&TOptions::cbSaveMsg, false);
    setOption(&TOptions::cbAutoSelect, false);
    setOption(&TOptions::cbThread, false);
}

void TestDAVidarFiles::cleanup()
{
    // The windows hold open connections, and a server refuses to drop a database that is still in
    // use, so the frame has to go first.
    m_frame.reset();
    m_env.dropDatabases();
}

void TestDAVidarFiles::neverRunPageSavesTwoHeaderLines()
{
    TmdiDAVidar *window = doDBNewWindow();
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select *\nfrom t");
    // The name has no extension on purpose, so the file check below can show that .sql was added.
    answerSaves({path("first")});
    MessageAnswers boxes;
    m_frame->main.menuAction("m6SQLSave")->trigger();
    QCOMPARE(boxes.count(), 0);
    // A page without a file is proposed under a fixed name, together with the number of the filter
    // to select.
    QCOMPARE(m_saveProposals, QStringList{"Névtelen.sql|7"});
    // The kind's extension is added to a name given without one.
    QCOMPARE(readFile(path("first.sql")),
             QByteArray("# Run=0\r\n# Caption=SQL 1.\r\nselect *\r\nfrom t\r\n"));
    // After saving, the page is tied to the file: the flag, the full name with its extension and
    // the second column of the tree must agree.
    tsqls *page = window->selectedPage();
    QVERIFY(page->FromFile);
    QCOMPARE(page->FileName, path("first.sql"));
    QCOMPARE(window->pageNode(page)->text(1), path("first.sql"));

    // An empty page is never written and nothing is asked.
    window->NewSQLPage("empty");
    m_saveProposals.clear();
    m_frame->main.menuAction("m6SQLSave")->trigger();
    QVERIFY(m_saveProposals.isEmpty());
    QCOMPARE(boxes.count(), 0);
}

void TestDAVidarFiles::runPageSavesFiguresAndReloadsWithoutHashLines()
{
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::sqlite());
    TmdiDAVidar *window = connectedWindow(target);
    QVERIFY(window);
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select 1 as a");
    MessageAnswers boxes;
    // The run sets the page's Run flag and the dates that the longer header needs; a page never
    // run gets two header lines instead of five.
    window->RunSQL(QString(), true);
    QCOMPARE(boxes.count(), 0);
    QVERIFY(window->selectedPage()->Run);
    // A line of the page that begins with "#" is written but not read back.
    control<QPlainTextEdit>(window, "sqltext")
        ->setPlainText("select 1 as a\n#kept in the editor only");
    answerSaves({path("run.sql")});
    // Positions count from 1, so this is the first page. The returned string is the path written.
    QCOMPARE(window->SaveSQLPage(1, false, false, false), path("run.sql"));
    const QStringList lines = QString::fromLatin1(readFile(path("run.sql"))).split("\r\n");
    // Five header lines, two lines of text and the empty piece after the last line break make
    // eight.
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[0], QStringLiteral("# Run=1"));
    // The time of day changes from run to run, so the check stops after the date.
    QVERIFY(lines[1].startsWith(QStringLiteral("# BeginDate=") +
                                QDate::currentDate().toString("yyyy.MM.dd.")));
    QVERIFY(lines[2].startsWith(QStringLiteral("# EndDate=")));
    QCOMPARE(lines[3], QStringLiteral("# Rows=-1"));
    QCOMPARE(lines[4], QStringLiteral("# Caption=SQL 1."));
    QCOMPARE(lines[5], QStringLiteral("select 1 as a"));
    QCOMPARE(lines[6], QStringLiteral("#kept in the editor only"));
    QCOMPARE(lines[7], QString());

    // Yes sends the file to the active window, so the page count there goes from one to two and no
    // second window is needed.
    boxes.press("Yes");
    openFiles({path("run.sql")});
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text,
             QStringLiteral("Az SQL állományt az aktív session ablakában kívánja megnyitni?"));
    QCOMPARE(window->pages().size(), 2);
    tsqls *loaded = window->selectedPage();
    QCOMPARE(loaded, window->pages().last());
    // The caption comes from the header line, not from the file name run.sql.
    QCOMPARE(loaded->Caption, QStringLiteral("SQL 1."));
    QCOMPARE(loaded->SQL, QStringList{"select 1 as a"});
    QCOMPARE(loaded->FileName, path("run.sql"));
    QVERIFY(loaded->FromFile);
    // The file says Run=1, but that describes an earlier run: a page just loaded counts as not
    // run.
    QVERIFY(!loaded->Run);
    QCOMPARE(loaded->Rows, -1);
    QCOMPARE(control<QPlainTextEdit>(window, "sqltext")->toPlainText(),
             QStringLiteral("select 1 as a"));
}

void TestDAVidarFiles::saveAsThenPlainSave()
{
    TmdiDAVidar *window = doDBNewWindow();
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select 1");
    answerSaves({path("a.sql")});
    QCOMPARE(window->SaveSQLPage(1, false, false, false), path("a.sql"));
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select 2");
    answerSaves({path("b.sql")});
    // The third argument asks for a name even though the page already has one. Without it the page
    // would go back to a.sql.
    QCOMPARE(window->SaveSQLPage(1, false, true, false), path("b.sql"));
    QCOMPARE(window->selectedPage()->FileName, path("b.sql"));
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select 3");
    m_saveProposals.clear();
    // The one queued name is used up, so this path can only be the one the page remembers.
    QCOMPARE(window->SaveSQLPage(1, false, false, false), path("b.sql"));
    QVERIFY(m_saveProposals.isEmpty());
    QVERIFY(readFile(path("b.sql")).endsWith("select 3\r\n"));
    // The old file keeps its first text: after the save under a new name, later saves no longer
    // touch it.
    QVERIFY(readFile(path("a.sql")).endsWith("select 1\r\n"));

    // A page whose text needs more than the code page is written as UTF-8.
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select 'a → b', 'árvíztűrő'");
    QCOMPARE(window->SaveSQLPage(1, false, false, false), path("b.sql"));
    const QByteArray bytes = readFile(path("b.sql"));
    // These three bytes are the UTF-8 byte order mark, which sets the file apart from one in the
    // code page.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.contains(QStringLiteral("'a → b', 'árvíztűrő'").toUtf8()));

    // A failed write keeps the page as it was.
    answerSaves({path("no/such/folder/c.sql")});
    MessageAnswers boxes;
    boxes.press("OK");
    // A failed save returns an empty string after one message. The page may take the new name only
    // once the write has succeeded, as the last check shows.
    QCOMPARE(window->SaveSQLPage(1, false, true, false), QString());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(window->selectedPage()->FileName, path("b.sql"));
}

void TestDAVidarFiles::saveAllWritesOnlyPagesWithFiles()
{
    TmdiDAVidar *window = doDBNewWindow();
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select 1");
    answerSaves({path("one.sql")});
    QVERIFY(!window->SaveSQLPage(1, false, false, false).isEmpty());
    // Changed after the save, so the file shows whether the page is written again.
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select 11");
    tsqls *second = window->NewSQLPage("SQL 2.");
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select 2");
    tsqls *third = window->NewSQLPage("SQL 3.");
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select 3");
    answerSaves({path("three.sql")});
    // pagePosition() turns the page into the number that SaveSQLPage() expects.
    QVERIFY(!window->SaveSQLPage(window->pagePosition(third), false, false, false).isEmpty());
    // The page still remembers this name, but the file is gone. If the page were written, the file
    // would come back.
    QFile::remove(path("three.sql"));
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select 33");

    m_saveProposals.clear();
    MessageAnswers boxes;
    // Two questions come: one Yes covers the SQL pages and the No is for the session.
    boxes.press("Yes").press("No");
    m_frame->main.Documents->doSaveAll();
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.shown()[0].text, QStringLiteral("Kívánja menteni az SQL állományt?"));
    QCOMPARE(boxes.shown()[1].text, QStringLiteral("Kívánja menteni az Session-t?"));
    // The second page has no file, and saving everything must not ask for one.
    QVERIFY(m_saveProposals.isEmpty());
    QVERIFY(readFile(path("one.sql")).endsWith("select 11\r\n"));
    // A remembered name is not enough: a page whose file has disappeared is passed over.
    QVERIFY(!QFile::exists(path("three.sql")));
    QVERIFY(!second->FromFile);
    // The whole folder is listed, so a session file or a file for the second page would be noticed
    // too.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"one.sql"});
}

void TestDAVidarFiles::deletingPages()
{
    TmdiDAVidar *window = doDBNewWindow();
    MessageAnswers boxes;
    tsqls *first = window->selectedPage();
    // A window keeps at least one page, so deleting the only one does nothing and asks nothing.
    window->doDelPage();
    QCOMPARE(window->pages().size(), 1);
    QCOMPARE(boxes.count(), 0);

    window->NewSQLPage("SQL 2. lekérdezés");
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select 2");
    // No gives up the text, not the deletion: the page goes without being saved.
    boxes.press("No");
    window->doDelPage();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text,
             QStringLiteral("Kívánja menteni az SQL-lap [SQL 2. lekérdezés] tartalmát?"));
    QCOMPARE(window->pages(), QList<tsqls *>{first});
    // With the selected page gone, the selection must move to one that still exists.
    QCOMPARE(window->selectedPage(), first);

    // Yes saves it first; it goes either way.
    window->NewSQLPage("SQL 3.");
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select 3");
    // This page has no file yet, so saving it before deletion needs a name from the save dialog.
    answerSaves({path("third.sql")});
    boxes.press("Yes");
    m_frame->main.menuAction("m6DelSQLPage")->trigger();
    QCOMPARE(window->pages().size(), 1);
    QVERIFY(readFile(path("third.sql")).endsWith("select 3\r\n"));
}

void TestDAVidarFiles::statementKindImages()
{
    TmdiDAVidar *window = doDBNewWindow();
    tsqls *first = window->selectedPage();
    // An empty page has image 0.
    QCOMPARE(window->pageImage(first), 0);
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select * from t;");
    // Another page is chosen before the image is read, here and below; the test does not ask for
    // the image to change while text is still being typed.
    tsqls *second = window->NewSQLPage("b");
    // One select with a semicolon at its end already counts as a script.
    QCOMPARE(window->pageImage(first), int(SqlPage::ImgScript));
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("edit t");
    window->selectPage(first);
    QCOMPARE(window->pageImage(second), int(SqlPage::ImgEdit));
    window->selectPage(second);
    // A semicolon does not turn an edit statement into a script, unlike the select above, so the
    // kind of statement has to be looked at before the semicolon.
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("edit t;");
    window->selectPage(first);
    QCOMPARE(window->pageImage(second), int(SqlPage::ImgEdit));
    // Selecting the root selects the first page.
    control<QTreeWidget>(window, "sqlk")
        ->setCurrentItem(control<QTreeWidget>(window, "sqlk")->topLevelItem(0));
    QCOMPARE(window->selectedPage(), window->pageAt(1));
}

void TestDAVidarFiles::pageProperties()
{
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::sqlite());
    TmdiDAVidar *window = connectedWindow(target);
    QVERIFY(window);
    // Two different statements are run so that the history holds two entries, the count expected
    // from the dialog.
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select 1");
    window->RunSQL(QString(), true);
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select 2");
    window->RunSQL(QString(), true);
    ModalAnswers modals;
    QStringList seen;
    // The handler runs while doEditPage() waits for the dialog, so it has to close it or the call
    // would not return. What it sees is collected in seen and compared afterwards.
    modals.on("DAVidarSQLProperty", [&](QWidget *w) {
        auto *dialog = qobject_cast<TDAVidarSQLProperty *>(w);
        seen << dialog->megn->text() << dialog->filename->text() << dialog->lsorok->text()
             << QString::number(dialog->lbHistory->count());
        // Date and duration differ from run to run, so the first needs only to be filled and the
        // second to have the right form, such as 00:00:00.004.
        QVERIFY(!dialog->ldate->text().isEmpty());
        QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$")
                    .match(dialog->llong->text())
                    .hasMatch());
        dialog->megn->setText("Napi");
        dialog->btnOK->click();
    });
    window->doEditPage();
    // A page without a file shows the same name here that the save dialog would propose, and the
    // row count stays empty.
    QCOMPARE(seen, (QStringList{"SQL 1.", "Névtelen.sql", "", "2"}));
    QCOMPARE(window->selectedPage()->Caption, QStringLiteral("Napi"));
    // The new caption must reach the tree as well as the page.
    QCOMPARE(window->pageNode(window->selectedPage())->text(0), QStringLiteral("Napi"));

    // A double-clicked history entry goes into the editor.
    modals.on("DAVidarSQLProperty", [&](QWidget *w) {
        auto *dialog = qobject_cast<TDAVidarSQLProperty *>(w);
        // The newest statement is at the top, so row 1 is the older "select 1". The editor holds
        // "select 2" at this moment, which makes the change visible.
        dialog->lbHistory->setCurrentRow(1);
        // Emits the list's signal directly, so no mouse position has to be worked out.
        Q_EMIT dialog->lbHistory->itemDoubleClicked(dialog->lbHistory->item(1));
    });
    window->doEditPage();
    QCOMPARE(control<QPlainTextEdit>(window, "sqltext")->toPlainText(), QStringLiteral("select 1"));

    // A new page: the caption proposed by number; cancelling adds nothing.
    modals.on("DAVidarSQLProperty", [&](QWidget *w) {
        auto *dialog = qobject_cast<TDAVidarSQLProperty *>(w);
        seen = {dialog->megn->text()};
        dialog->btnCancel->click();
    });
    window->doAddPage();
    QCOMPARE(seen, QStringList{"SQL 2."});
    QCOMPARE(window->pages().size(), 1);
    // Confirms that no dialog came up for which no answer was prepared.
    QVERIFY(modals.unexpected().isEmpty());
}

void TestDAVidarFiles::historyButtons()
{
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::sqlite());
    TmdiDAVidar *window = connectedWindow(target);
    QVERIFY(window);
    for (const char *sql : {"select 1", "select 2"}) {
        control<QPlainTextEdit>(window, "sqltext")->setPlainText(sql);
        window->RunSQL(QString(), true);
    }
    // Typed but not run, so it is not yet part of what the runs put into the history.
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select 3");
    control<QToolButton>(window, "SpeedButton6")->click();
    QCOMPARE(control<QPlainTextEdit>(window, "sqltext")->toPlainText(), QStringLiteral("select 1"));
    // The unrun text comes back, so moving away from it with the button must have stored it. It
    // would otherwise be lost to the user.
    control<QToolButton>(window, "SpeedButton6")->click();
    QCOMPARE(control<QPlainTextEdit>(window, "sqltext")->toPlainText(), QStringLiteral("select 3"));
    // The other button reaches the statement that the two clicks before did not show, so the three
    // texts appear in the order 1, 3, 2.
    control<QToolButton>(window, "SpeedButton7")->click();
    QCOMPARE(control<QPlainTextEdit>(window, "sqltext")->toPlainText(), QStringLiteral("select 2"));
}

void TestDAVidarFiles::insertNames()
{
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::sqlite());
    {
        DbSession session;
        DbDatabase *db = DbTestEnv::connect(session, target);
        QVERIFY(db);
        QSqlQuery query(db->connection());
        QVERIFY(query.exec("create table szamla (osszeg integer, megjegyzes varchar(30))"));
    }
    // Set before the window is made, so the window starts out with the column row in place.
    setOption(&TOptions::cbShowColumns, true);
    TmdiDAVidar *window = connectedWindow(target);
    QVERIFY(window);
    // The panel is 52 high with the column row and 28 without it, as the end of the test shows.
    QCOMPARE(control<QWidget>(window, "Panel1")->height(), 52);
    QVERIFY(control<DrawnComboBox>(window, "cbcols")->isVisibleTo(window));
    control<DrawnComboBox>(window, "cbtables")->setCurrentIndex(0);
    // Called by the test after the index is set; it puts the table into the title and fills the
    // column list.
    window->cbtablesChange();
    QVERIFY(window->windowTitle().endsWith(":szamla"));
    QCOMPARE(control<DrawnComboBox>(window, "cbcols")->count(), 2);
    // An entry joins the column's name, type and size with bars, so varchar(30) gives String and
    // 30.
    QCOMPARE(control<DrawnComboBox>(window, "cbcols")->itemText(1),
             QStringLiteral("megjegyzes|String|30"));
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select  from ");
    QTextCursor cursor = control<QPlainTextEdit>(window, "sqltext")->textCursor();
    // "select " is seven characters long, so the cursor stands between the two spaces and the
    // column name lands there.
    cursor.setPosition(7);
    control<QPlainTextEdit>(window, "sqltext")->setTextCursor(cursor);
    control<DrawnComboBox>(window, "cbcols")->setCurrentIndex(1);
    control<QToolButton>(window, "si2")->click();
    cursor = control<QPlainTextEdit>(window, "sqltext")->textCursor();
    // The table name belongs after "from ", so the cursor is moved to the end before the other
    // button is clicked.
    cursor.movePosition(QTextCursor::End);
    control<QPlainTextEdit>(window, "sqltext")->setTextCursor(cursor);
    control<QToolButton>(window, "si1")->click();
    // The column button must insert the bare name, without the type and size that its list entry
    // shows.
    QCOMPARE(control<QPlainTextEdit>(window, "sqltext")->toPlainText(),
             QStringLiteral("select megjegyzes from szamla"));

    setOption(&TOptions::cbShowColumns, false);
    // Applies the changed option to a window that is already open.
    window->doUpdateControls();
    QCOMPARE(control<QWidget>(window, "Panel1")->height(), 28);
    QVERIFY(!control<DrawnComboBox>(window, "cbcols")->isVisibleTo(window));
    QVERIFY(!control<QToolButton>(window, "si2")->isVisibleTo(window));
}

void TestDAVidarFiles::sqlFilesOpenWhereAsked()
{
    // Each file carries its own name as its caption, so a page shows which file it came from.
    for (const char *name : {"a.sql", "b.sql", "c.sql"})
        QuibTest::writeFile(path(name), QByteArray("# Caption=") + name + "\r\nselect 1\r\n");
    TmdiDAVidar *window = doDBNewWindow();
    MessageAnswers boxes;
    // No turns down the active window, which leads to the session dialog; its New button then asks
    // for a separate window.
    boxes.press("No");
    ModalAnswers modals;
    modals.on("DAVidarSessions",
              [](QWidget *w) { qobject_cast<TDAVidarSessions *>(w)->btnNew->click(); });
    openFiles({path("a.sql")});
    QVERIFY(modals.unexpected().isEmpty());
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(windows().size(), 2);
    // The window that was turned down must not gain a page.
    QCOMPARE(window->pages().size(), 1);
    TmdiDAVidar *second = windows().last();
    // The new window has its own first page, and the loaded one is added and selected.
    QCOMPARE(second->pages().size(), 2);
    QCOMPARE(second->selectedPage()->Caption, QStringLiteral("a.sql"));

    // Yes to all: every further page of the batch into the active window.
    boxes.press("YesToAll");
    openFiles({path("b.sql"), path("c.sql")});
    // The count includes the No from the first step, so the batch asked once: the answer for b.sql
    // also covered c.sql.
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(windows().size(), 2);
    // Two pages were there and two files came in.
    QCOMPARE(second->pages().size(), 4);

    // With the setting off, a page file opens in the editor instead.
    setOption(&TOptions::cbSQLOpen, false);
    openFiles({path("a.sql")});
    // The count stays at four, so the file did not become a page.
    QCOMPARE(second->pages().size(), 4);
}

void TestDAVidarFiles::sqlFileWithoutDatabaseWindowMakesOne()
{
    // The file is in Windows-1250 and has no header lines. There ő is a single byte that is not
    // valid UTF-8 on its own, so reading it back tests the choice of encoding.
    QuibTest::writeFile(path("x.sql"), CodePage::toWin1250("select 'ő'\r\n"));
    MessageAnswers boxes;
    openFiles({path("x.sql")});
    // There is no active database window to offer, so nothing is asked.
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(windows().size(), 1);
    TmdiDAVidar *window = windows().first();
    QCOMPARE(window->pages().size(), 2);
    // With no caption line in the file, the full path serves as the caption.
    QCOMPARE(window->selectedPage()->Caption, path("x.sql"));
    // The line break at the end of the file does not turn into an empty line in the editor.
    QCOMPARE(control<QPlainTextEdit>(window, "sqltext")->toPlainText(),
             QStringLiteral("select 'ő'"));
}

void TestDAVidarFiles::saveAsksBothHalves()
{
    TmdiDAVidar *window = doDBNewWindow();
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select 1");
    // The names are used in order, first for the page and then for the session. The second has no
    // extension, so .qbs must be added.
    answerSaves({path("p.sql"), path("s")});
    MessageAnswers boxes;
    boxes.press("Yes").press("Yes");
    QVERIFY(m_frame->main.Documents->doSave());
    QCOMPARE(boxes.count(), 2);
    // A session without a file is proposed under its window's handle number, with the filter for
    // sessions.
    QCOMPARE(m_saveProposals,
             (QStringList{"Névtelen.sql|7", QString::number(window->handle()) + ".qbs|6"}));
    QVERIFY(QFile::exists(path("p.sql")));
    QVERIFY(QFile::exists(path("s.qbs")));
    // The window was never connected: the count of parameters is 0 and the line for the database
    // name is empty.
    QVERIFY(readFile(path("s.qbs")).startsWith("Temporary\r\n0\r\n\r\n"));
}

void TestDAVidarFiles::borrowedWindowIsNotSavedAlone()
{
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::sqlite());
    TmdiDAVidar *owner = connectedWindow(target);
    QVERIFY(owner);
    ModalAnswers modals;
    // OK takes over the session offered in the dialog, whereas the New button would start a
    // separate one.
    modals.on("DAVidarSessions",
              [](QWidget *w) { qobject_cast<TDAVidarSessions *>(w)->btnOK->click(); });
    // The new window shares the owner's connection instead of opening one, and is the active
    // window when the menu is used below.
    TmdiDAVidar *copy = doDBNewWindow();
    QCOMPARE(copy->sessionOwner(), owner);
    MessageAnswers boxes;
    boxes.press("OK");
    m_frame->main.menuAction("m6SessionSave")->trigger();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(
        boxes.last().text,
        QStringLiteral("Az adott session-t egy másik ablakból nyitotta. Kérem azt mentse el."));
    // The refusal comes before any file name is asked for.
    QVERIFY(m_saveProposals.isEmpty());
}

void TestDAVidarFiles::aliasSessionReloads()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    const DbTestEnv::Target target = m_env.fresh(backend);
    {
        DbSession session;
        DbDatabase *db = DbTestEnv::connect(session, target);
        QVERIFY(db);
        QSqlQuery query(db->connection());
        QVERIFY(query.exec("create table t (id integer)"));
        QVERIFY(query.exec("insert into t values (42)"));
    }
    // The alias keeps no password: PostgreSQL's comes from the login question.
    DbConfig &config = DbEngine::instance().config();
    QVERIFY(config.addAlias("raktar", target.driver, target.params));
    // The alias is saved as well as added, as the session file will refer to it by name and not
    // repeat its parameters.
    QVERIFY(config.save());
    TmdiDAVidar *window = doDBNewWindow();
    ModalAnswers modals;
    modals.on("DAVidarConnect", [&](QWidget *w) {
        auto *dialog = qobject_cast<TDAVidarConnect *>(w);
        dialog->cbAlias->setCurrentIndex(dialog->cbAlias->findText("raktar"));
        // Called after the index is set, so the dialog takes over the alias before the login is
        // typed. In the other order, the handler could act on the typed values.
        dialog->cbAliasChange();
        // SQLite needs no login, so the two boxes are filled for PostgreSQL alone.
        if (target.driver == "QPSQL") {
            dialog->edUserName->setText(m_env.pg().userName());
            dialog->edPassword->setText(m_env.pg().password());
        }
        dialog->btnConnect->click();
    });
    window->btnConnectClick();
    QVERIFY(window->isConnected());
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select id from t");
    window->RunSQL(QString(), true);
    window->NewSQLPage("Második lap");
    // If loading ran this page, the update would turn the stored 42 into 1, which the check near
    // the end would catch.
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("update t set id = 1;\nselect 2");
    // A window that borrows the session is saved with it.
    modals.on("DAVidarSessions",
              [](QWidget *w) { qobject_cast<TDAVidarSessions *>(w)->btnOK->click(); });
    TmdiDAVidar *copy = doDBNewWindow();
    control<QPlainTextEdit>(copy, "sqltext")->setPlainText("select 3");

    answerSaves({path("session.qbs")});
    window->subWindow()->setFocus();
    // The borrowing window was made last and is active. Saving from there is refused, so the owner
    // has to be brought to the front first.
    m_frame->main.mdi()->setActiveSubWindow(window->subWindow());
    MessageAnswers boxes;
    m_frame->main.menuAction("m6SessionSave")->trigger();
    QCOMPARE(boxes.count(), 0);
    const QByteArray bytes = readFile(path("session.qbs"));
    // An alias session stores the word Alias and the alias name, where a temporary one stores its
    // list of parameters.
    QVERIFY2(bytes.startsWith("Alias\r\nraktar\r\n\r\n"), bytes.left(60).constData());
    // The search for the password counts only for PostgreSQL; for another driver the second
    // condition makes the check pass.
    QVERIFY(!bytes.contains(m_env.pg().password().toUtf8()) || target.driver != "QPSQL");
    // The window shows its query: the block's query lines and its open flag.
    QVERIFY(bytes.contains("1\r\nselect id from t\r\n0\r\n1\r\n"));

    // A file's connection is made only after the login question, the alias's too.
    QString shownDatabase;
    modals.on("DAVidarLogin", [&](QWidget *w) {
        auto *dialog = qobject_cast<TDAVidarLogin *>(w);
        shownDatabase = dialog->lDatabase->text();
        if (target.driver == "QPSQL") {
            dialog->edUserName->setText(m_env.pg().userName());
            dialog->edPassword->setText(m_env.pg().password());
        }
        dialog->btnOK->click();
    });
    openFiles({path("session.qbs")});
    QCOMPARE(modals.pending(), 0);
    // For PostgreSQL the alias is shown with the server's database in brackets. SQLite shows the
    // database alone.
    QCOMPARE(shownDatabase, target.driver == "QPSQL"
                                ? QStringLiteral("raktar (%1)").arg(target.name)
                                : target.name);
    QVERIFY2(modals.unexpected().isEmpty(), qPrintable(modals.unexpected().join(',')));
    QCOMPARE(boxes.count(), 0);
    const QList<TmdiDAVidar *> all = windows();
    // The two windows that were saved are still open, so the loaded pair takes places 2 and 3, the
    // owner before the borrower.
    QCOMPARE(all.size(), 4);
    TmdiDAVidar *loaded = all[2];
    TmdiDAVidar *loadedCopy = all[3];
    QVERIFY(loaded->isConnected());
    QCOMPARE(loaded->databaseTitle(), QStringLiteral("raktar"));
    QCOMPARE(loaded->pages().size(), 2);
    QCOMPARE(loaded->pages()[0]->Caption, QStringLiteral("SQL 1."));
    QCOMPARE(loaded->pages()[1]->Caption, QStringLiteral("Második lap"));
    QCOMPARE(loaded->pages()[1]->SQL, (QStringList{"update t set id = 1;", "select 2"}));
    // The second page was selected when the session was saved, so the selection is restored along
    // with the pages.
    QCOMPARE(loaded->selectedPage(), loaded->pages()[1]);
    QCOMPARE(control<QPlainTextEdit>(loaded, "sqltext")->toPlainText(),
             QStringLiteral("update t set id = 1;\nselect 2"));
    // The query is shown again; the page's statements did not run.
    QVERIFY(loaded->queryOpen());
    // The value is read through the reopened query; 42 shows that the update on the second page
    // did not run.
    QCOMPARE(loaded->query()->value(0, 0).toInt(), 42);
    // The borrowed link must lead to the newly loaded owner, not to the window that was saved.
    QCOMPARE(loadedCopy->sessionOwner(), loaded);
    QCOMPARE(loadedCopy->selectedPage()->SQL, QStringList{"select 3"});
    QCOMPARE(loaded->projectFileName(), path("session.qbs"));
}

void TestDAVidarFiles::temporarySessionAsksForPassword()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::postgres());
    TmdiDAVidar *window = connectedWindow(target);
    QVERIFY(window);
    answerSaves({path("temp.qbs")});
    MessageAnswers boxes;
    m_frame->main.menuAction("m6SessionSave")->trigger();
    const QByteArray bytes = readFile(path("temp.qbs"));
    QVERIFY(!bytes.isEmpty());
    QVERIFY(!bytes.contains(m_env.pg().password().toUtf8()));
    // The parameter stays in the list with an empty value, so the file shows that a password
    // belongs here without giving it away.
    QVERIFY(bytes.contains("\r\nPASSWORD=\r\n"));
    const QStringList lines = QString::fromUtf8(bytes).split("\r\n");
    QCOMPARE(lines[0], QStringLiteral("Temporary"));
    // The line after the word Temporary tells how many parameter lines follow. They start at index
    // 2, so with a count of 5 they take 2 to 6 and the database name is at index 7.
    const int count = lines[1].toInt();
    QCOMPARE(lines[2 + count], window->database()->databaseName());

    ModalAnswers modals;
    QString askedFor;
    QString shownDatabase;
    modals.on("DAVidarLogin", [&](QWidget *w) {
        auto *dialog = qobject_cast<TDAVidarLogin *>(w);
        // Read before anything is typed: the user name comes from the file, so the password is the
        // one thing left to enter.
        askedFor = dialog->edUserName->text();
        shownDatabase = dialog->lDatabase->text();
        dialog->edPassword->setText(m_env.pg().password());
        dialog->btnOK->click();
    });
    openFiles({path("temp.qbs")});
    QCOMPARE(askedFor, m_env.pg().userName());
    // The server's database, not the session's name for the connection.
    QCOMPARE(shownDatabase, target.name);
    TmdiDAVidar *loaded = windows().last();
    // The saved window is still open, so this makes sure the checks below look at the loaded one.
    QVERIFY(loaded != window);
    QVERIFY(loaded->isConnected());
    QCOMPARE(loaded->databaseTitle(), window->databaseTitle());
}

void TestDAVidarFiles::reloadedTableShowsItsColumns()
{
    const DbTestEnv::Target target = m_env.freshWith(
        DbTestEnv::sqlite(), {"create table szamla (osszeg integer, megjegyzes varchar(30))",
                              "insert into szamla values (12, 'első')"});
    // An empty driver means that the database or its table could not be prepared.
    QVERIFY(!target.driver.isEmpty());
    setOption(&TOptions::cbShowColumns, true);
    TmdiDAVidar *window = connectedWindow(target);
    QVERIFY(window);
    // Looks the table up by name, so the test does not depend on its place in the list.
    control<DrawnComboBox>(window, "cbtables")
        ->setCurrentIndex(control<DrawnComboBox>(window, "cbtables")->findText("szamla"));
    window->cbtablesChange();
    control<QToolButton>(window, "s4")->click();
    // The table has to be open when the session is saved, since that state is what the file must
    // bring back.
    QVERIFY(window->tableOpen());
    answerSaves({path("tabla.qbs")});
    MessageAnswers boxes;
    m_frame->main.menuAction("m6SessionSave")->trigger();
    QCOMPARE(boxes.count(), 0);

    ModalAnswers modals;
    // Has to be registered before the file is opened. That no answer is left over afterwards shows
    // that the login question came for SQLite too.
    answerLogin(modals);
    openFiles({path("tabla.qbs")});
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(boxes.count(), 0);
    TmdiDAVidar *loaded = windows().last();
    QVERIFY(loaded != window);
    QVERIFY(loaded->tableOpen());
    QCOMPARE(control<DrawnComboBox>(loaded, "cbtables")->currentText(), QStringLiteral("szamla"));
    QStringList columns;
    for (int i = 0; i < control<DrawnComboBox>(loaded, "cbcols")->count(); ++i)
        columns << control<DrawnComboBox>(loaded, "cbcols")->itemText(i);
    // The test does not call cbtablesChange() on the loaded window, so loading itself must have
    // filled the column list for the restored table.
    QCOMPARE(columns, (QStringList{"osszeg|Integer|3", "megjegyzes|String|30"}));
    // The caption names the database file and the table, as a chosen table does.
    QCOMPARE(loaded->windowTitle(),
             QStringLiteral("DAVidar - ") + QFileInfo(target.name).fileName() + ":szamla");
    // Row 0, column 1 is the text inserted at the start, so the grid shows real data from the
    // reopened table and not just its name.
    QCOMPARE(loaded->grid()->model()->index(0, 1).data().toString(), QStringLiteral("első"));
}

QUIB_TEST_MAIN(TestDAVidarFiles)
#include "tst_davidarfiles.moc"
