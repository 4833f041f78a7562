/*
 * Drives the database window through its real buttons, menu action and builder page, then compares
 * both what the window shows and what the database holds. Each test starts with openWindow, which
 * makes a fresh database with a small emp table, stores it in m_target and returns a connected
 * window; exec, rows and columns work on that same target, so they have to come after it. Dialogs
 * and message boxes open inside the click that causes them, so their answers are registered before
 * the click. Tests that fetch a backend run once for each row of their data function, the others
 * on SQLite.
 */
#include "dbbrowser/davidaraltertable.h"
#include "dbbrowser/querybuilderpage.h"
#include "dbbrowser/tsdlg.h"
#include "dbbrowsertest.h"
#include "frame/messagetable.h"
#include "messageanswers.h"
#include "platform/dbsession.h"
#include "quibtest.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

using namespace DbBrowserTest;

// The database window's column and table commands, its table information
// and its query builder page, driven as a user does.
class TestSchemaCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }
    void init();
    void cleanup();

    void lengthChangeKeepsValues_data() { DbTestEnv::addBackendRows(); }
    void lengthChangeKeepsValues();
    void failingChangeLeavesTable_data() { DbTestEnv::addBackendRows(); }
    void failingChangeLeavesTable();
    void dropColumnAsksFirst();
    void dropTableAsks67();
    void tableInformation_data() { DbTestEnv::addBackendRows(); }
    void tableInformation();
    void tableInformationNeedsATable();
    void builderPageWritesTheEditor();

private:
    TmdiDAVidar *openWindow(const QString &backend);
    void chooseTable(TmdiDAVidar *window, const QString &table);
    void chooseColumn(TmdiDAVidar *window, const QString &column);
    bool exec(const QStringList &statements);
    QStringList rows(const QString &sql);
    QStringList columns(const QString &table);

    DbTestEnv m_env;
    // Set by openWindow and read by exec, rows and columns, so these reach the database of the
    // window opened last.
    DbTestEnv::Target m_target;
    // Owns the frame the windows are opened in; init builds a new one for each test function and
    // data row, and cleanup destroys it.
    std::unique_ptr<DbBrowserFrame> m_frame;
};

void TestSchemaCommands::init()
{
    // The resets come before the frame is built, so that it is constructed on clean settings and
    // not on what the previous test left behind.
    QuibTest::resetSandbox();
    DbEngine::instance().resetConfig();
    m_frame = std::make_unique<DbBrowserFrame>();
    // The column list shows the columns of the chosen table.
    setOption(&TOptions::cbShowColumns, true);
}

void TestSchemaCommands::cleanup()
{
    // The frame goes first, and its connections with it: PostgreSQL refuses to drop a database
    // that still has a session open.
    m_frame.reset();
    m_env.dropDatabases();
}

TmdiDAVidar *TestSchemaCommands::openWindow(const QString &backend)
{
    m_target = m_env.fresh(backend);
    // An empty driver name means no database could be made. The null pointer returned here and
    // after a failed statement stops the test at its QVERIFY(window).
    if (m_target.driver.isEmpty())
        return nullptr;
    // The table is created before the window connects, so the window's table list already holds
    // emp. The second row has a quote in its name (stored as it's) and a NULL in sal, values that
    // a careless copy of the column would spoil.
    if (!exec({QStringLiteral("create table emp (id integer primary key, name varchar(10) not "
                              "null, sal integer)"),
               QStringLiteral("insert into emp values (1, 'alpha', 10), (2, 'it''s', NULL)")}))
        return nullptr;
    return connectedWindow(m_target);
}

bool TestSchemaCommands::exec(const QStringList &statements)
{
    return DbTestEnv::execAll(m_target, statements);
}

QStringList TestSchemaCommands::rows(const QString &sql)
{
    // The query goes through a session made here and not through the window's database object, so
    // the result does not depend on what the window remembers of the table.
    DbSession session;
    DbDatabase *db = DbTestEnv::connect(session, m_target);
    // Without a connection the list is empty, which fails a comparison with expected rows.
    if (!db)
        return {};
    return DbTestEnv::rowTexts(db->connection(), sql);
}

QStringList TestSchemaCommands::columns(const QString &table)
{
    DbSession session;
    DbDatabase *db = DbTestEnv::connect(session, m_target);
    QStringList out;
    // Entries have the form name|String|40, so comparing two lists catches a changed type, length
    // or order as well as a missing column.
    for (const DbField &field : db->metadata().fields(table))
        out << field.listItem(QStringLiteral("?"));
    return out;
}

void TestSchemaCommands::chooseTable(TmdiDAVidar *window, const QString &table)
{
    // findText gives -1 for a table that is not listed. A failed QVERIFY leaves only this helper;
    // the calling test is marked as failed but runs on.
    const int index = control<DrawnComboBox>(window, "cbtables")->findText(table);
    QVERIFY(index >= 0);
    control<DrawnComboBox>(window, "cbtables")->setCurrentIndex(index);
    // The handler is called by hand and not left to the index change. The column list depends on
    // the table chosen here, so chooseColumn has to be called after chooseTable.
    window->cbtablesChange();
}

void TestSchemaCommands::chooseColumn(TmdiDAVidar *window, const QString &column)
{
    // The entries carry type and length after the name, so a search for the bare name would not
    // match. The part before the first bar is compared instead: name|String|10 is found as name.
    for (int i = 0; i < control<DrawnComboBox>(window, "cbcols")->count(); ++i) {
        if (control<DrawnComboBox>(window, "cbcols")->itemText(i).section(QLatin1Char('|'), 0, 0) ==
            column) {
            control<DrawnComboBox>(window, "cbcols")->setCurrentIndex(i);
            return;
        }
    }
    QFAIL("no such column");
}

void TestSchemaCommands::lengthChangeKeepsValues()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window = openWindow(backend);
    QVERIFY(window);
    chooseTable(window, QStringLiteral("emp"));
    chooseColumn(window, QStringLiteral("name"));
    // Counted before the click, because the change works on a temporary page that has to be gone
    // again at the end.
    const int pages = window->pages().size();
    QStringList shown;
    ModalAnswers answers;
    // This handler runs while the click on s6 further down is still waiting for the modal dialog.
    // Pressing btnOK in it closes the dialog and lets that click go on with the change.
    answers.on(QStringLiteral("DAVidarAlterTable"), [&](QWidget *widget) {
        auto *dialog = static_cast<TDAVidarAlterTable *>(widget);
        // The dialog has to open with the column chosen in the window, which shows that the choice
        // was passed on.
        QCOMPARE(dialog->mname->text(), QStringLiteral("name"));
        dialog->utip->setText(QStringLiteral("varchar"));
        dialog->ulength->setText(QStringLiteral("40"));
        dialog->copyvalues->setChecked(true);
        dialog->delcol->setChecked(false);
        dialog->btnOK->click();
    });
    // Collects the texts the editor takes during the change. Empty texts are skipped, so clearing
    // the editor between two statements does not add to the count checked below.
    QObject::connect(control<QPlainTextEdit>(window, "sqltext"), &QPlainTextEdit::textChanged,
                     window, [&] {
                         if (!control<QPlainTextEdit>(window, "sqltext")->toPlainText().isEmpty())
                             shown << control<QPlainTextEdit>(window, "sqltext")->toPlainText();
                     });
    control<QToolButton>(window, "s6")->click();
    // No other dialog may have opened. The size checked next is the number of statements in the
    // whole change, so adding or removing a step of the change alters it.
    QCOMPARE(answers.unexpected(), QStringList());
    // Each statement was shown in the editor of the temporary page.
    QCOMPARE(shown.size(), 6);
    // The parking column first ("name" is quoted where it is a keyword).
    QVERIFY2(shown.first().startsWith(QLatin1String("alter table emp ADD ")) &&
                 shown.first().contains(QLatin1String("name_ALTER_")) &&
                 shown.first().endsWith(QLatin1String(" varchar(40)")),
             qPrintable(shown.first()));
    QCOMPARE(window->pages().size(), pages);
    // The table was created as id, name, sal. The column is dropped and added again under its
    // name, which puts it at the end, hence last() and not the second entry.
    QCOMPARE(columns(QStringLiteral("emp")).last(), QStringLiteral("name|String|40"));
    // Sorted by id, since a server may return rows in another order after they have been updated.
    QCOMPARE(rows(QStringLiteral("select id, name from emp order by id")),
             QStringList({QStringLiteral("1|alpha"), QStringLiteral("2|it's")}));
    // The table is chosen again and its columns re-read.
    QCOMPARE(control<DrawnComboBox>(window, "cbtables")->currentText(), QStringLiteral("emp"));
    QVERIFY(control<DrawnComboBox>(window, "cbcols")->findText(QStringLiteral("name|String|40")) >=
            0);
}

// The same change as above, made to fail halfway: what was done before the refused step must be
// undone, so that columns and values are as they were.
void TestSchemaCommands::failingChangeLeavesTable()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window = openWindow(backend);
    QVERIFY(window);
    // A view on the column: the server refuses to drop it, in the middle of the change.
    QVERIFY(exec({QStringLiteral("create view v as select name from emp")}));
    // Read after the view is made and before the change. A parking column left behind would make
    // the later list longer, and a half-done change would show in the type or length.
    const QStringList before = columns(QStringLiteral("emp"));
    chooseTable(window, QStringLiteral("emp"));
    chooseColumn(window, QStringLiteral("name"));
    ModalAnswers answers;
    answers.on(QStringLiteral("DAVidarAlterTable"), [](QWidget *widget) {
        auto *dialog = static_cast<TDAVidarAlterTable *>(widget);
        dialog->utip->setText(QStringLiteral("varchar"));
        dialog->ulength->setText(QStringLiteral("40"));
        dialog->copyvalues->setChecked(true);
        dialog->btnOK->click();
    });
    // The alter dialog is answered by ModalAnswers, the error message by this object; the two work
    // side by side during one click.
    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK"));
    control<QToolButton>(window, "s6")->click();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(QuibMain->SQLErrorFlag, 1);
    // Both SQLite and PostgreSQL can roll back schema changes, but only if the transaction is
    // really ended. One left open would also swallow the user's next statements.
    QVERIFY(!window->database()->inTransaction());
    QCOMPARE(columns(QStringLiteral("emp")), before);
    QCOMPARE(rows(QStringLiteral("select id, name from emp order by id")),
             QStringList({QStringLiteral("1|alpha"), QStringLiteral("2|it's")}));
}

// Answers the same question first with No and then with Yes. The column is not chosen again in
// between, so a refusal has to keep the choice.
void TestSchemaCommands::dropColumnAsksFirst()
{
    TmdiDAVidar *window = openWindow(DbTestEnv::sqlite());
    QVERIFY(window);
    chooseTable(window, QStringLiteral("emp"));
    chooseColumn(window, QStringLiteral("sal"));
    MessageAnswers boxes;
    boxes.press(QStringLiteral("No"));
    control<QToolButton>(window, "s7")->click();
    QCOMPARE(columns(QStringLiteral("emp")).size(), 3);
    boxes.press(QStringLiteral("Yes"));
    control<QToolButton>(window, "s7")->click();
    // The count runs over both clicks: one question each, and no further message after the drop.
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(columns(QStringLiteral("emp")).size(), 2);
    // The window's own list has to be read again too, going from three entries to two.
    QCOMPARE(control<DrawnComboBox>(window, "cbcols")->count(), 2);
}

void TestSchemaCommands::dropTableAsks67()
{
    TmdiDAVidar *window = openWindow(DbTestEnv::sqlite());
    QVERIFY(window);
    chooseTable(window, QStringLiteral("emp"));
    MessageAnswers boxes;
    boxes.press(QStringLiteral("No"));
    control<QToolButton>(window, "s8")->click();
    QCOMPARE(boxes.last().text, QStringLiteral("Valóban törölni kívánja a táblát?"));
    // After No the table has to be still listed, and still chosen, because the second click
    // follows without choosing it again.
    QVERIFY(control<DrawnComboBox>(window, "cbtables")->findText(QStringLiteral("emp")) >= 0);
    boxes.press(QStringLiteral("Yes"));
    control<QToolButton>(window, "s8")->click();
    QCOMPARE(control<DrawnComboBox>(window, "cbtables")->findText(QStringLiteral("emp")), -1);
    // Index -1 means that no table is chosen: the window must not slip to another entry after the
    // drop.
    QCOMPARE(control<DrawnComboBox>(window, "cbtables")->currentIndex(), -1);
    // The select fails on purpose. rowTexts hands back the error text as a row, and the wording
    // searched for is SQLite's, which ties this test to that backend.
    QVERIFY(rows(QStringLiteral("select count(*) from emp"))
                .first()
                .contains(QStringLiteral("no such table")));
}

void TestSchemaCommands::tableInformation()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window = openWindow(backend);
    QVERIFY(window);
    chooseTable(window, QStringLiteral("emp"));
    QAction *command = m_frame->main.menuAction("m6TableInfo");
    QVERIFY(command);
    command->trigger();
    // The command puts its window in the global tsdlg. It is not modal, so trigger() returns while
    // it is open and the test can look into it directly, without ModalAnswers.
    QVERIFY(tsdlg);
    QVERIFY(tsdlg->isVisible());
    QVERIFY(!tsdlg->isModal());
    QCOMPARE(tsdlg->windowTitle(), QStringLiteral("Táblastruktúra - ") + window->databaseTitle() +
                                       QStringLiteral(":emp"));
    // One item for each column of emp: id, name and sal.
    QCOMPARE(tsdlg->cols->topLevelItemCount(), 3);
    // Only the end is compared, because the name of the index behind a primary key differs from
    // server to server; PostgreSQL calls it emp_pkey.
    QVERIFY2(tsdlg->indtree->topLevelItem(0)->text(0).endsWith(QLatin1String(" (Primary,Unique)")),
             qPrintable(tsdlg->indtree->topLevelItem(0)->text(0)));
    // Inside the main window's screen area.
    QVERIFY(tsdlg->screen()->availableGeometry().contains(tsdlg->frameGeometry()));
    tsdlg->close();
}

void TestSchemaCommands::tableInformationNeedsATable()
{
    TmdiDAVidar *window = openWindow(DbTestEnv::sqlite());
    QVERIFY(window);
    // Takes the choice away while the window stays connected, so it is the missing table alone
    // that leads to the message.
    control<DrawnComboBox>(window, "cbtables")->setCurrentIndex(-1);
    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK"));
    m_frame->main.menuAction("m6TableInfo")->trigger();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text,
             QStringLiteral("Kérem nyissa meg a Session-t és válasszon ki egy táblát!"));
}

void TestSchemaCommands::builderPageWritesTheEditor()
{
    TmdiDAVidar *window = openWindow(DbTestEnv::sqlite());
    QVERIFY(window);
    TQueryBuilderPage *page = control<TQueryBuilderPage>(window, "ts2");
    QVERIFY(page);
    QCOMPARE(control<QTabWidget>(window, "pagek")
                 ->tabText(control<QTabWidget>(window, "pagek")->indexOf(page)),
             QStringLiteral("SQL készítése"));
    // The builder has to offer the same tables as the window's list; emp is the only one in this
    // database.
    QCOMPARE(page->builder()->tables()->texts(),
             control<DrawnComboBox>(window, "cbtables")->count() > 0
                 ? QStringList(QStringLiteral("emp"))
                 : QStringList());
    control<QTabWidget>(window, "pagek")->setCurrentWidget(page);
    // Ticks the first table through the model, as a click on its check box would. No column is
    // picked, so the statement below lists all three, each with the table's name before it.
    page->builder()->tables()->setData(page->builder()->tables()->index(0), Qt::Checked,
                                       Qt::CheckStateRole);
    // One press has to do three things: write the statement into the editor, switch from the
    // builder page to ts1, and run the statement so that a query is open.
    page->btnPrepareAndRun->click();
    QCOMPARE(control<QTabWidget>(window, "pagek")->currentWidget(),
             control<QWidget>(window, "ts1"));
    QCOMPARE(control<QPlainTextEdit>(window, "sqltext")->toPlainText(),
             QStringLiteral("select emp.id, emp.name, emp.sal from emp"));
    QVERIFY(window->queryOpen());
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included here, after the definition.
QUIB_TEST_MAIN(TestSchemaCommands)
#include "tst_schemacommands.moc"
