/*
 * Drives the grid and the browser window around it by key presses, clicks and model calls, against
 * SQLite and PostgreSQL databases, and checks both what is shown and what is stored. A test goes
 * through openWith, which makes the database and remembers it in m_target, then editTable or
 * RunSQL, then the user's action. The result is read back through rows, on a second connection, so
 * a change counts as stored once it is committed. Message boxes come up inside the call that
 * causes them, so their answers are queued before that call. The main window and the options are
 * set up anew for each test and the databases dropped after it.
 */
#include "dbbrowser/dbgrid.h"
#include "dbbrowser/dbsearchbar.h"
#include "dbbrowser/dbtablepanel.h"
#include "dbbrowser/gridwindowmodel.h"
#include "dbbrowsertest.h"
#include "messageanswers.h"
#include "platform/dbdatabase.h"
#include "platform/dbrowmodel.h"
#include "platform/dbsession.h"
#include "platform/lazyquerymodel.h"
#include "quibtest.h"
#include "shared/colorpanel.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QToolButton>

using namespace DbBrowserTest;

// QtTest runs init, the test and cleanup for each data row, so a test with three rows for each of
// two backends gets six fresh windows and databases. A QVERIFY or QCOMPARE that fails returns from
// the function it stands in; cleanup still runs after that.
class TestDbGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. When it fails, QtTest runs none of the tests, so a missing
    // environment gives one error with its reason instead of a failure for each test.
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }
    void init();
    void cleanup();

    // QtTest pairs a slot with the one of the same name plus _data. The backend column fetched by
    // QFETCH comes from addBackendRows here; tests that vary more than the backend build their own
    // rows further down. Slots without a _data partner run once.
    void tableBrowsesThroughRowModel_data() { DbTestEnv::addBackendRows(); }
    void tableBrowsesThroughRowModel();
    void editedRowIsSaved_data();
    void editedRowIsSaved();
    void downAfterPostGoesToNextRow_data() { DbTestEnv::addBackendRows(); }
    void downAfterPostGoesToNextRow();
    void keylessTableIsReadOnly_data() { DbTestEnv::addBackendRows(); }
    void keylessTableIsReadOnly();
    void tableNameWithBlankOpens_data() { DbTestEnv::addBackendRows(); }
    void tableNameWithBlankOpens();
    void failedWriteIsReported_data() { DbTestEnv::addBackendRows(); }
    void failedWriteIsReported();
    void recordThatCannotBeWrittenStopsTheRun_data() { DbTestEnv::addBackendRows(); }
    void recordThatCannotBeWrittenStopsTheRun();
    void filterKeepsColumnWidths_data() { DbTestEnv::addBackendRows(); }
    void filterKeepsColumnWidths();
    void badFilterKeepsOldFilter_data();
    void badFilterKeepsOldFilter();
    void orderByPositionOnJoin_data() { DbTestEnv::addBackendRows(); }
    void orderByPositionOnJoin();
    void orderByInTableMode_data() { DbTestEnv::addBackendRows(); }
    void orderByInTableMode();
    void hideColumn();
    void numbersKeepTheirDigits_data() { DbTestEnv::addBackendRows(); }
    void numbersKeepTheirDigits();
    void editableQuery_data() { DbTestEnv::addBackendRows(); }
    void editableQuery();
    void transactionMode_data();
    void transactionMode();
    void disconnectAsksForTheTransaction_data();
    void disconnectAsksForTheTransaction();
    void rightClickWritesStatement_data();
    void rightClickWritesStatement();
    void searchDoneByTheServer_data() { DbTestEnv::addBackendRows(); }
    void searchDoneByTheServer();
    void longSearchCanBeStopped();
    void readOnlyFileOpensReadOnly();

private:
    // Gives nullptr when the database could not be made, so callers check the pointer before
    // anything else. The statements run before the window connects, which lets the window find the
    // tables in place.
    TmdiDAVidar *openWith(const QString &backend, const QStringList &statements);
    // Opens table in the window as the edit button does.
    static bool editTable(TmdiDAVidar *window, const QString &table)
    {
        const int index = control<DrawnComboBox>(window, "cbtables")->findText(table);
        // A name that is not in the list ends here. Without this check index -1 would clear the
        // selection and s4Click would run with no table chosen.
        if (index < 0)
            return false;
        control<DrawnComboBox>(window, "cbtables")->setCurrentIndex(index);
        window->s4Click();
        // The click itself reports nothing, so success is read from the state of the window
        // afterwards.
        return window->tableOpen();
    }
    // The cell editor the grid shows; nullptr when none is open.
    static QLineEdit *openEditor(DbGrid *grid)
    {
        // An editor that was closed can still be a child of the viewport until its deferred
        // deletion, so being found is not enough: a hidden one is passed over. The tests rely on
        // this when they wait for the editor to go.
        for (QLineEdit *editor : grid->viewport()->findChildren<QLineEdit *>()) {
            if (editor->isVisible())
                return editor;
        }
        return nullptr;
    }
    // Types text into a cell as a user does: F2, the text, Return.
    static bool typeInto(DbGrid *grid, const QModelIndex &cell, const char *text)
    {
        // The grid needs the focus and a current cell before F2, since the key opens the editor on
        // the current cell.
        grid->setFocus();
        grid->setCurrentIndex(cell);
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit *editor = openEditor(grid);
        if (!editor)
            return false;
        // The editor opens with the old value in it. Selecting it makes the typed text replace it:
        // "new" typed over "one" gives "new", not a mixture of the two.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // True means that the keys were sent, not that the model has the value. Callers wait with
        // QTRY_VERIFY for isEditing() and for the editor to close before they go on.
        return true;
    }
    // What the database holds, read on a connection of its own.
    QStringList rows(const QString &sql);

    DbTestEnv m_env;
    // Owns the main window. A test may reset it early to check what happens at shutdown; the reset
    // in cleanup then finds a null pointer and does nothing.
    std::unique_ptr<DbBrowserFrame> m_frame;
    // The database that rows() connects to. It is set by openWith, or by hand in a test that
    // connects its window another way, and has to be set before rows() is called.
    DbTestEnv::Target m_target;
};

// The sandbox and the configuration are reset before the window is built, so the window starts
// from the defaults and not from what the previous test left. Auto commit starts switched off,
// which is why leaving an edited record asks a question unless a test switches it on.
void TestDbGrid::init()
{
    QuibTest::resetSandbox();
    DbEngine::instance().resetConfig();
    m_frame = std::make_unique<DbBrowserFrame>();
    setOption(&TOptions::cbThread, false);
    setOption(&TOptions::cbAutoCommit, false);
}

void TestDbGrid::cleanup()
{
    // The window goes first, while its database still exists. PostgreSQL refuses to drop a
    // database that still has connections, so the order of these two lines matters.
    m_frame.reset();
    m_env.dropDatabases();
}

TmdiDAVidar *TestDbGrid::openWith(const QString &backend, const QStringList &statements)
{
    // The target is kept even when it came back without a driver, so the test has to stop on the
    // nullptr before it uses rows().
    m_target = m_env.freshWith(backend, statements);
    return m_target.driver.isEmpty() ? nullptr : connectedWindow(m_target);
}

QStringList TestDbGrid::rows(const QString &sql)
{
    // A session of its own, closed again on return. It does not share the window's transaction, so
    // uncommitted changes of the window are not seen here, and a statement such as the delete in
    // failedWriteIsReported acts like another user.
    DbSession session;
    DbDatabase *db = DbTestEnv::connect(session, m_target);
    // A marker text instead of an empty list: an empty list is a valid expected result in one of
    // the tests, and a failed connection would pass there unnoticed.
    if (!db)
        return {QStringLiteral("<no connection>")};
    return DbTestEnv::rowTexts(db->connection(), sql);
}

void TestDbGrid::tableBrowsesThroughRowModel()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    // Both forms fill t with ids 1 to 5000 and names "r" plus the id. SQLite counts up with a
    // recursive query, PostgreSQL with generate_series. Source row k, counted from 0, therefore
    // holds the name r(k + 1), which the checks below build on.
    const QString series =
        backend == DbTestEnv::sqlite()
            ? QStringLiteral("with recursive s(n) as (select 1 union all select n + 1 from s "
                             "where n < 5000) insert into t select n, 'r' || n from s")
            : QStringLiteral("insert into t select n, 'r' || n from generate_series(1, 5000) n");
    TmdiDAVidar *window =
        openWith(backend, {"create table t (id integer primary key, name varchar(20))", series});
    QVERIFY(window);
    MessageAnswers boxes;
    DbGrid *grid = window->grid();
    // The view holds a window of the rows, not all of them.
    grid->window()->setWindowSize(1000);
    // The window size was set beforehand, so it already holds for the first rows the table shows.
    QVERIFY(editTable(window, "t"));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(grid->result(), window->table());
    QCOMPARE(control<QLabel>(window, "dbgCaption")->text(), QStringLiteral("Tábla mód: t"));
    DbRowModel *model = window->table();
    QVERIFY(model->isEditable());
    // The grid holds a bounded cache, not the table.
    QTRY_VERIFY(model->isCountKnown());
    QCOMPARE(model->totalRows(), qint64(5000));
    // Two different counts: the model knows about 5000 rows, while the view is handed 1000 of
    // them. Row numbers of the view are therefore not row numbers of the table, and toSource
    // translates from one to the other.
    QCOMPARE(grid->model()->rowCount(), 1000);
    auto *rowBar = grid->findChild<QScrollBar *>(QStringLiteral("rowBar"));
    QVERIFY(rowBar && rowBar->isVisible());
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    // Ctrl+End has to reach the last row of the table, not the last of the 1000 rows in the view.
    // The last source row is 4999 and its name r5000.
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    const auto currentName = [grid] {
        return grid->currentIndex().siblingAtColumn(1).data().toString();
    };
    QCOMPARE(grid->window()->toSource(grid->currentIndex().row()), 4999);
    QCOMPARE(currentName(), QStringLiteral("r5000"));
    QVERIFY(model->cachedRows() <= model->cacheLimit());
    QCOMPARE(rowBar->value(), rowBar->maximum());
    // The bar spans the table and not the window: with 1000 rows its maximum could not come near
    // 4900. It stays somewhat under 5000 because a page of rows is visible at the end.
    QVERIFY(rowBar->maximum() > 4900);
    // Rows far from where the window stood are edited where they are.
    QVERIFY(grid->model()->setData(grid->currentIndex().siblingAtColumn(1), "last"));
    // The answer is queued before the key press, because Up leaves the edited record and the
    // question is asked within that key press.
    boxes.press("Yes");
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, QStringLiteral("Menti a rekord módosításait?"));
    QCOMPARE(rows("select name from t where id = 5000"), QStringList{"last"});
    // Counts the rows that got the new name. A mix-up between view rows and source rows would
    // write to another row or to more than one.
    QCOMPARE(rows("select count(*) from t where name = 'last'"), QStringList{"1"});
    // Paging up through the window's start moves the window back.
    for (int page = 0; page < 120; ++page)
        QTest::keyClick(grid, Qt::Key_PageUp);
    // To show source row 4999 within 1000 rows the window had to start at 4000 or later (4999 -
    // 999). An offset below 4000 proves that paging moved it.
    QVERIFY(grid->window()->offset() < 4000);
    // Ties the shown name to the translated row number: at source row 2500, for example, the name
    // has to be r2501. A window that moved without its cursor would break this.
    QCOMPARE(currentName(),
             QStringLiteral("r%1").arg(grid->window()->toSource(grid->currentIndex().row()) + 1));
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(grid->window()->offset(), 0);
    QCOMPARE(currentName(), QStringLiteral("r1"));
    // The own scroll bar moves the cursor along into a far part.
    rowBar->setValue(3500);
    QCOMPARE(currentName(), QStringLiteral("r3501"));
    // The row scrolled to is also the top row of the viewport, not merely somewhere in view.
    QCOMPARE(grid->rowAt(0), grid->currentIndex().row());
}

// An empty answer stands for no question expected. The stored column holds the row as rows() gives
// it, its fields joined by "|": "1|new" when the edit was written, "1|one" when it was refused.
void TestDbGrid::editedRowIsSaved_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("autoCommit");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("stored");
    for (const QString &backend : {DbTestEnv::sqlite(), DbTestEnv::postgres()}) {
        QTest::addRow("%s yes", qPrintable(backend)) << backend << false << "Yes"
                                                     << "1|new";
        QTest::addRow("%s no", qPrintable(backend)) << backend << false << "No"
                                                    << "1|one";
        QTest::addRow("%s auto commit", qPrintable(backend))
            << backend << true << QString() << "1|new";
    }
}

void TestDbGrid::editedRowIsSaved()
{
    QFETCH(QString, backend);
    QFETCH(bool, autoCommit);
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window =
        openWith(backend, {"create table t (id integer primary key, name "
                           "varchar(20))",
                           "insert into t values (1, 'one')", "insert into t values (2, 'two')"});
    QVERIFY(window);
    // Set before the table is opened, so the grid works by it from the first edit on.
    setOption(&TOptions::cbAutoCommit, autoCommit);
    QVERIFY(editTable(window, "t"));
    DbGrid *grid = window->grid();
    QVERIFY(typeInto(grid, grid->model()->index(0, 1), "new"));
    // The delegate commits on its next turn.
    QTRY_VERIFY(window->table()->isEditing());
    QTRY_VERIFY(!openEditor(grid));
    // Nothing is written before the record is left.
    QCOMPARE(rows("select id, name from t where id = 1"), QStringList{"1|one"});

    MessageAnswers boxes;
    if (!answer.isEmpty())
        boxes.press(answer);
    // Moving to another record is what triggers the write, with the question before it unless auto
    // commit is on.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(boxes.count(), autoCommit ? 0 : 1);
    if (!autoCommit)
        QCOMPARE(boxes.last().text, QStringLiteral("Menti a rekord módosításait?"));
    QVERIFY(boxes.unexpected().isEmpty());
    // Whatever the answer, the edit is over: Yes has written it and No has dropped it.
    QVERIFY(!window->table()->isEditing());
    QCOMPARE(rows("select id, name from t where id = 1"), QStringList{stored});
    // The part after the first "|" of the expected row, so "1|new" gives "new". After No the cell
    // has to show "one" again, not the text that was typed.
    QCOMPARE(grid->model()->index(0, 1).data().toString(), stored.section('|', 1));
    // The other row is untouched.
    QCOMPARE(rows("select id, name from t where id = 2"), QStringList{"2|two"});
}

// A sorted table: the edited row would sort elsewhere now, yet Down goes to
// the row shown after it, and the row stays where it was until the rows are
// read again.
void TestDbGrid::downAfterPostGoesToNextRow()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window = openWith(
        backend, {"create table t (id integer primary key, name varchar(20))",
                  "insert into t values (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd'), (5, 'e')"});
    QVERIFY(window);
    setOption(&TOptions::cbAutoCommit, true);
    QVERIFY(editTable(window, "t"));
    DbRowModel *model = window->table();
    // Sorts by name, which at first gives the same order as the ids: a to e for 1 to 5. Changing
    // "a" to "zzz" puts row 1 behind "e" in that order, so a grid that sorted again at once would
    // lead Down somewhere else.
    QVERIFY2(model->setOrderBy({QStringLiteral("name")}), qPrintable(model->errorString()));
    DbGrid *grid = window->grid();
    QVERIFY(typeInto(grid, grid->model()->index(0, 1), "zzz"));
    QTRY_VERIFY(model->isEditing());
    QTRY_VERIFY(!openEditor(grid));
    QTest::keyClick(grid, Qt::Key_Down);
    QVERIFY(!model->isEditing());
    QCOMPARE(rows("select name from t where id = 1"), QStringList{"zzz"});
    const auto shown = [grid](int row) -> QString {
        return grid->model()->index(row, 0).data().toString() + QLatin1Char('|') +
               grid->model()->index(row, 1).data().toString();
    };
    // Row 1 with "2|b" is the neighbour as it was shown. Had the rows been sorted again during the
    // write, "2|b" would stand at row 0 and row 1 would be "3|c".
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(shown(grid->currentIndex().row()), QStringLiteral("2|b"));
    QCOMPARE(shown(0), QStringLiteral("1|zzz"));
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(shown(grid->currentIndex().row()), QStringLiteral("3|c"));
    // Reading again applies the order to the new values: b, c, d, e, zzz. The edited record moves
    // from row 0 to row 4. The first comparison waits for the rows to arrive, the second can then
    // look at once.
    QVERIFY(model->refresh());
    QTRY_COMPARE(shown(0), QStringLiteral("2|b"));
    QCOMPARE(shown(4), QStringLiteral("1|zzz"));
}

void TestDbGrid::keylessTableIsReadOnly()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    // Duplicate rows: an edit keyed on the values would change both. An
    // SQLite table always has a key or a rowid; its view has neither.
    const QStringList statements =
        backend == DbTestEnv::sqlite()
            ? QStringList{"create table base (id integer, name text)",
                          "insert into base values (1, 'a')", "insert into base values (1, 'a')",
                          "create view t as select id, name from base"}
            : QStringList{"create table t (id integer, name text)", "insert into t values (1, 'a')",
                          "insert into t values (1, 'a')"};
    TmdiDAVidar *window = openWith(backend, statements);
    QVERIFY(window);
    MessageAnswers boxes;
    QVERIFY(editTable(window, "t"));
    DbRowModel *model = window->table();
    // Being read-only is a property of the model: the cell lacks the editable flag and setData
    // refuses by itself, so a caller that goes round the cell editor is stopped as well.
    QVERIFY(!model->isEditable());
    const QModelIndex cell = model->index(0, 1);
    QVERIFY(!(model->flags(cell) & Qt::ItemIsEditable));
    DbGrid *grid = window->grid();
    grid->setFocus();
    grid->setCurrentIndex(cell);
    QTest::keyClick(grid, Qt::Key_F2);
    QVERIFY(!openEditor(grid));
    QVERIFY(!model->setData(cell, "b"));
    QTest::keyClick(grid, Qt::Key_Insert);
    // Insert must not add an empty record either, so the two rows stay two.
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(boxes.count(), 0);
    // SQLite is asked about the base table, where a write through the view would have ended up.
    // Two times "a" shows that neither of the twin rows changed.
    QCOMPARE(rows(backend == DbTestEnv::sqlite() ? "select name from base" : "select name from t"),
             (QStringList{"a", "a"}));
}

void TestDbGrid::tableNameWithBlankOpens()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    // Both the table and a column have a blank in their name, so every statement about them needs
    // double quotes, the opening select as well as the update further down. The header and the
    // caption show the names without the quotes.
    TmdiDAVidar *window = openWith(backend, {"create table \"my table\" (id integer primary key, "
                                             "\"a b\" varchar(10))",
                                             "insert into \"my table\" values (3, 'x')"});
    QVERIFY(window);
    MessageAnswers boxes;
    QVERIFY(editTable(window, "my table"));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(control<QLabel>(window, "dbgCaption")->text(), QStringLiteral("Tábla mód: my table"));
    QCOMPARE(window->grid()->model()->rowCount(), 1);
    QCOMPARE(window->grid()->model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("a b"));
    // And it can be edited.
    QVERIFY(window->grid()->model()->setData(window->grid()->model()->index(0, 1), "y"));
    setOption(&TOptions::cbAutoCommit, true);
    window->grid()->setAutoCommit(true);
    // finishEdit writes the pending record without moving the cursor. With auto commit on it does
    // so without a question, and no answer is queued here.
    QVERIFY(window->grid()->finishEdit());
    QCOMPARE(rows("select \"a b\" from \"my table\""), QStringList{"y"});
}

void TestDbGrid::failedWriteIsReported()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window =
        openWith(backend, {"create table t (id integer primary key, name "
                           "varchar(20) not null)",
                           "insert into t values (1, 'one')", "insert into t values (2, 'two')"});
    QVERIFY(window);
    QVERIFY(editTable(window, "t"));
    DbGrid *grid = window->grid();
    grid->setAutoCommit(true);
    // Another user removes the row while it is being edited.
    QVERIFY(grid->model()->setData(grid->model()->index(0, 1), "new"));
    QCOMPARE(rows("delete from t where id = 1"), QStringList{});
    MessageAnswers boxes;
    boxes.press("OK");
    // The update finds no row with id 1 any more. That has to count as a failure and be told,
    // because SQL itself reports an update of zero rows as a success.
    QVERIFY(!grid->finishEdit());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text,
             QStringLiteral("Hiba: A rekord már nincs a táblában: valaki törölte, vagy "
                            "megváltoztatta a kulcsát."));
    // The edit stays for the user to change or drop.
    QVERIFY(window->table()->isEditing());
    // The failed write must not bring the deleted row back as a new one.
    QCOMPARE(rows("select id, name from t"), QStringList{"2|two"});

    // Closing the window asks whether to drop it, instead of writing it
    // again to the same failure; No keeps the window.
    boxes.clear();
    boxes.press("No");
    // A QPointer turns null when its object is deleted, so it can be checked even if the window
    // was destroyed against expectation, where the plain pointer would dangle.
    QPointer<TmdiDAVidar> guard = window;
    QVERIFY(!closeWindow(window));
    QVERIFY(guard);
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.startsWith(QStringLiteral("A rekord módosításai nem írhatók ki:")),
             qPrintable(boxes.last().text));
    QVERIFY(window->table()->isEditing());
    // The main window going away tells nothing more.
    boxes.clear();
    // Destroys the main window with the edit still pending. There is nobody left to ask then, so
    // no box may appear; the edit is dropped and the table stays as it was.
    m_frame.reset();
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(rows("select id, name from t"), QStringList{"2|two"});
}

void TestDbGrid::recordThatCannotBeWrittenStopsTheRun()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window =
        openWith(backend, {"create table t (id integer primary key, name varchar(20) not null, "
                           "note varchar(20))",
                           "insert into t values (1, 'one', null)"});
    QVERIFY(window);
    QVERIFY(editTable(window, "t"));
    DbGrid *grid = window->grid();
    grid->setAutoCommit(true);
    // A new record without its required name.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 2));
    // The new record takes the place of the current row, so from here on row 0 is the new record
    // and no longer the one with id 1. Its name, column 1, is left out on purpose: the column is
    // declared not null, so the insert fails.
    QTest::keyClick(grid, Qt::Key_Insert);
    QVERIFY(grid->model()->setData(grid->model()->index(0, 0), 7));
    QVERIFY(grid->model()->setData(grid->model()->index(0, 2), "fontos"));
    {
        // The write fails once, told once; the run waits and the typed record stays.
        MessageAnswers boxes;
        // Two boxes are expected, one for the run and one for s4Click; the third answer is a
        // spare. The counts after each step show that a failure is told once and not repeated. The
        // block ends this MessageAnswers before the next one is made.
        boxes.press({"OK", "OK", "OK"});
        window->RunSQL(QStringLiteral("select 1"), false);
        QCOMPARE(boxes.count(), 1);
        // The run was given up: the table is still open, with the typed values in it. Opening the
        // result of "select 1" would have thrown the record away.
        QVERIFY(window->tableOpen());
        QVERIFY(window->table()->isEditing());
        QCOMPARE(control<QLabel>(window, "dbgCaption")->text(), QStringLiteral("Tábla mód: t"));
        QCOMPARE(grid->model()->index(0, 2).data(Qt::EditRole).toString(), "fontos");
        // Opening a table waits alike.
        window->s4Click();
        QCOMPARE(boxes.count(), 2);
        QVERIFY(window->table()->isEditing());
        QCOMPARE(grid->model()->index(0, 2).data(Qt::EditRole).toString(), "fontos");
    }
    // Once the record can be written, the run writes it and goes ahead.
    QVERIFY(grid->model()->setData(grid->model()->index(0, 1), "seven"));
    MessageAnswers boxes;
    window->RunSQL(QStringLiteral("select name from t order by id"), false);
    QCOMPARE(boxes.count(), 0);
    QVERIFY(!window->tableOpen());
    QCOMPARE(rows("select id, name, note from t order by id"),
             (QStringList{"1|one|NULL", "7|seven|fontos"}));
    // The new record was written before the query ran, so the query's result already contains it:
    // "one" and "seven".
    QCOMPARE(window->grid()->model()->rowCount(), 2);
}

// The rows read again under a filter keep the columns as they were laid
// out, also a column the user widened.
void TestDbGrid::filterKeepsColumnWidths()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window = openWith(
        backend, {"create table t (id integer primary key, n integer, body varchar(200))",
                  "insert into t values (1, 10, '<p>Árvíztűrő tükörfúrógép a főoldalon</p>')",
                  "insert into t values (2, 20, '<p>Második bekezdés, hosszabb szöveggel</p>')"});
    QVERIFY(window);
    QVERIFY(editTable(window, "t"));
    DbGrid *grid = window->grid();
    grid->resize(900, 300);
    // Stands for the user dragging a column. The other two columns keep the widths the grid gave
    // them.
    grid->horizontalHeader()->resizeSection(1, 150);
    const int id = grid->columnWidth(0);
    const int body = grid->columnWidth(2);
    // Makes sure that the columns were laid out by their contents. If they all had one default
    // width, the comparisons after the filter could not tell keeping from resetting.
    QVERIFY(body > id);
    control<DbTablePanel>(window, "tblPanel")->tblFilter->setText("n >= 20");
    QTest::keyClick(control<DbTablePanel>(window, "tblPanel")->tblFilter, Qt::Key_Return);
    // The filter leaves the record with n = 20 alone. Widths fitted again to this single row could
    // differ from those fitted to both.
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->columnWidth(0), id);
    QCOMPARE(grid->columnWidth(1), 150);
    QCOMPARE(grid->columnWidth(2), body);
}

// Each filter is wrong in its own way. "1 = 1) or (1 = 1" would become valid if it were simply put
// between parentheses, as "(1 = 1) or (1 = 1)". An open comment would swallow whatever follows the
// filter in the statement. The second statement would empty the table if it ran.
void TestDbGrid::badFilterKeepsOldFilter_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("filter");
    for (const QString &backend : {DbTestEnv::sqlite(), DbTestEnv::postgres()}) {
        QTest::addRow("%s unknown column", qPrintable(backend)) << backend << "nosuch > 1";
        QTest::addRow("%s second statement", qPrintable(backend))
            << backend << "1 = 1; delete from t";
        QTest::addRow("%s closes the parentheses", qPrintable(backend))
            << backend << "1 = 1) or (1 = 1";
        QTest::addRow("%s comment", qPrintable(backend)) << backend << "1 = 1 /* open";
    }
}

void TestDbGrid::badFilterKeepsOldFilter()
{
    QFETCH(QString, backend);
    QFETCH(QString, filter);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window =
        openWith(backend, {"create table t (id integer primary key, n integer)",
                           "insert into t values (1, 10)", "insert into t values (2, 20)",
                           "insert into t values (3, 30)"});
    QVERIFY(window);
    QVERIFY(editTable(window, "t"));
    QVERIFY(control<DbTablePanel>(window, "tblPanel")->isEnabled());
    MessageAnswers boxes;
    // A valid filter comes first, so there is something to fall back to: n >= 20 leaves 2 of the 3
    // rows. That differs from 3, no filter, and from 0, a lost result, so the count tells the
    // three cases apart.
    control<DbTablePanel>(window, "tblPanel")->tblFilter->setText("n >= 20");
    QTest::keyClick(control<DbTablePanel>(window, "tblPanel")->tblFilter, Qt::Key_Return);
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(window->grid()->model()->rowCount(), 2);

    boxes.press("OK");
    control<DbTablePanel>(window, "tblPanel")->tblFilter->setText(filter);
    control<DbTablePanel>(window, "tblPanel")->SpeedButton9->click();
    QCOMPARE(boxes.count(), 1);
    // The server's reason comes with the message, on lines of its own.
    const QStringList told = boxes.last().text.split(u'\n');
    QCOMPARE(told.first(), QStringLiteral("Hiba történt a szükítés érvényesítésekor!"));
    // The first line is the fixed text and the third has to carry the reason. The size is checked
    // first, since at(2) on a shorter list would abort the test run.
    QVERIFY2(told.size() >= 3 && !told.at(2).trimmed().isEmpty(), qPrintable(boxes.last().text));
    if (filter.startsWith(QStringLiteral("nosuch")))
        QVERIFY2(boxes.last().text.contains(QStringLiteral("nosuch")),
                 qPrintable(boxes.last().text));
    // The rejected text must not stay behind in the model, where the next refresh would use it
    // again.
    QCOMPARE(window->table()->filter(), QStringLiteral("n >= 20"));
    QCOMPARE(window->grid()->model()->rowCount(), 2);
    // Read on the other connection: the three records are still there, also after the filter with
    // the delete in it.
    QCOMPARE(rows("select count(*) from t"), QStringList{"3"});

    // An empty filter shows every row again.
    control<DbTablePanel>(window, "tblPanel")->tblFilter->clear();
    control<DbTablePanel>(window, "tblPanel")->SpeedButton9->click();
    QCOMPARE(window->grid()->model()->rowCount(), 3);
    QVERIFY(window->table()->filter().isEmpty());
}

void TestDbGrid::orderByPositionOnJoin()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window =
        openWith(backend, {"create table a (id integer primary key, name varchar(10))",
                           "create table b (id integer primary key, a_id integer)",
                           "insert into a values (1, 'x')", "insert into a values (2, 'y')",
                           "insert into b values (30, 1)", "insert into b values (10, 2)",
                           "insert into b values (20, 1)"});
    QVERIFY(window);
    MessageAnswers boxes;
    control<QPlainTextEdit>(window, "sqltext")
        ->setPlainText("select a.id, b.id, a.name from a join b on b.a_id = a.id order by a.id");
    // An empty statement with true runs what stands in the editor; elsewhere in these tests the
    // statement is given directly, with false.
    window->RunSQL(QString(), true);
    QVERIFY(window->queryOpen());
    QAbstractItemModel *model = window->grid()->model();
    QCOMPARE(model->rowCount(), 3);
    // The second "id" column, b's.
    window->grid()->setTitleColumn(1);
    window->grid()->mnOrderBy->trigger();
    QCOMPARE(boxes.count(), 0);
    QVERIFY(window->queryOpen());
    // Fetched again after the run instead of using the pointer from before it.
    model = window->grid()->model();
    QCOMPARE(model->rowCount(), 3);
    QStringList shown;
    for (int row = 0; row < 3; ++row)
        shown << model->index(row, 0).data().toString() + "/" +
                     model->index(row, 1).data().toString();
    // By b.id the rows are 10, 20, 30, and the a.id beside them 2, 1, 1. The order written in the
    // query, by a.id, would have put the two rows with 1 first.
    QCOMPARE(shown, (QStringList{"2/10", "1/20", "1/30"}));
    // Again by another column: the order is put around the first query.
    window->grid()->setTitleColumn(2);
    window->grid()->mnOrderBy->trigger();
    // The names are x, x, y, so the last row shows y. The new order replaces the one by position 2
    // instead of being added around it.
    QCOMPARE(window->grid()->model()->index(2, 2).data().toString(), QStringLiteral("y"));
    QVERIFY(!window->querySql().join(' ').contains("order by 2"));

    // Several columns in the query's own order: refused.
    control<QPlainTextEdit>(window, "sqltext")
        ->setPlainText("select a.id, b.id from a join b on b.a_id = a.id "
                       "order by a.id, b.id");
    window->RunSQL(QString(), true);
    boxes.press("OK");
    window->grid()->setTitleColumn(1);
    window->grid()->mnOrderBy->trigger();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text,
             QStringLiteral("A lekérdezésen több oszlopos sorrendezés van deklarálva!"));
    // The refused order leaves the result alone. By a.id, then b.id, the first row is 1/20; had
    // the click taken effect, b.id would start with 10.
    QCOMPARE(window->grid()->model()->index(0, 1).data().toInt(), 20);
}

// The values are picked to show lost digits: 1234567.125 has ten digits, where a six digit format
// would give 1.23457e+06, and 9000000000 does not fit in 32 bits. The fractions .125 and .0625 are
// exact in binary, so the texts can be compared without a tolerance.
void TestDbGrid::numbersKeepTheirDigits()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window =
        openWith(backend, {"create table t (id integer primary key, x double precision, "
                           "big bigint)",
                           "insert into t values (1, 1234567.125, 9000000000)"});
    QVERIFY(window);
    setOption(&TOptions::cbAutoCommit, true);
    QVERIFY(editTable(window, "t"));
    DbGrid *grid = window->grid();
    auto *delegate = qobject_cast<QStyledItemDelegate *>(grid->itemDelegate());
    QVERIFY(delegate);
    // Asks the delegate for the text, since the formatting happens there and not in the model,
    // whose data() gives the plain number. The grid's locale is passed along as the view does when
    // it paints.
    const auto shown = [&](int column) {
        return delegate->displayText(grid->model()->index(0, column).data(), grid->locale());
    };
    QCOMPARE(shown(1), QStringLiteral("1234567.125"));
    QCOMPARE(shown(2), QStringLiteral("9000000000"));
    // Typed as a user types them, a decimal comma too.
    grid->setFocus();
    // A failing check in here returns from the lambda, not from the test: the test is marked as
    // failed but goes on to the next line. The editor has to open with the same text as the cell,
    // so that an edit without changes keeps the value.
    const auto type = [&](int column, const QString &typed) {
        grid->setCurrentIndex(grid->model()->index(0, column));
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit *editor = openEditor(grid);
        QVERIFY(editor);
        QCOMPARE(editor->text(), shown(column));
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!openEditor(grid));
    };
    type(1, "7654321,0625");
    type(2, "9000000001");
    // Both cells belong to one record and are written together. The comma of "7654321,0625"
    // arrives in the database as a decimal point.
    QVERIFY(grid->finishEdit());
    QCOMPARE(rows("select x, big from t"), QStringList{"7654321.0625|9000000001"});
}

// The button s11 chooses between two results for the same statement: query(), which is read-only,
// and liveQuery(), which can be edited. The test goes through both, then orders the editable one,
// then runs a statement that cannot be edited.
void TestDbGrid::editableQuery()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window =
        openWith(backend, {"create table t (id integer primary key, name varchar(10))",
                           "create table u (id integer primary key, t_id integer)",
                           "insert into t values (1, 'a')", "insert into t values (2, 'b')",
                           "insert into t values (3, 'c')", "insert into u values (1, 1)"});
    QVERIFY(window);
    MessageAnswers boxes;
    DbGrid *grid = window->grid();
    const QString select = "select * from t where id > 1 order by name desc";
    QVERIFY(control<QToolButton>(window, "s11")->isEnabled());

    // Up: the query's rows are read-only.
    control<QPlainTextEdit>(window, "sqltext")->setPlainText(select);
    window->RunSQL(QString(), true);
    QVERIFY(window->queryOpen());
    QCOMPARE(grid->result(), window->query());
    QVERIFY(!(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable));

    // Down: the page runs again, its rows editable where they are.
    control<QToolButton>(window, "s11")->click();
    QVERIFY(control<QToolButton>(window, "s11")->isChecked());
    QVERIFY(window->queryOpen());
    QCOMPARE(grid->result(), window->liveQuery());
    QCOMPARE(control<QLabel>(window, "dbgCaption")->text(),
             QStringLiteral("Lekérdezés mód: SQL 1."));
    // Of ids 2 and 3, ordered by name downwards, c comes before b. The filter and the order of the
    // statement therefore also hold for the editable result.
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("c"));
    QCOMPARE(grid->model()->index(1, 1).data().toString(), QStringLiteral("b"));
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(1, 1));
    QVERIFY(grid->model()->setData(grid->currentIndex(), "bb"));
    boxes.press("Yes");
    // Up leaves the second row, and the question is asked as for a table. The update must reach id
    // 2 though it stands at row 1 of the result; ids 1 and 3 stay unchanged.
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, QStringLiteral("Menti a rekord módosításait?"));
    QCOMPARE(rows("select id, name from t order by id"), (QStringList{"1|a", "2|bb", "3|c"}));
    // Ordered by a clicked column, the rows stay editable.
    grid->setTitleColumn(0);
    grid->mnOrderBy->trigger();
    QCOMPARE(grid->result(), window->liveQuery());
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("bb"));
    QVERIFY(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable);

    // A join cannot be edited: it runs read-only as ever.
    control<QPlainTextEdit>(window, "sqltext")
        ->setPlainText("select * from t join u on u.t_id = t.id");
    // The button is not clicked again in between: the statement itself decides that this run falls
    // back to query(). The join gives one row, as a single record of u points to t.
    window->RunSQL(QString(), true);
    QCOMPARE(grid->result(), window->query());
    QCOMPARE(grid->model()->rowCount(), 1);
    QVERIFY(!(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(boxes.unexpected().isEmpty());
}

void TestDbGrid::orderByInTableMode()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window =
        openWith(backend, {"create table t (id integer primary key, n integer)",
                           "insert into t values (1, 30)", "insert into t values (2, 10)",
                           "insert into t values (3, 20)"});
    QVERIFY(window);
    // The colour of the ordering column is checked below, so index colouring is switched on before
    // the table opens.
    setOption(&TOptions::cbIndexColor, true);
    QVERIFY(editTable(window, "t"));
    window->grid()->setTitleColumn(1);
    window->grid()->mnOrderBy->trigger();
    QAbstractItemModel *model = window->grid()->model();
    // Ordered by n the values are 10, 20, 30, which belong to the ids 2, 3, 1.
    QCOMPARE(model->index(0, 0).data().toInt(), 2);
    QCOMPARE(model->index(1, 0).data().toInt(), 3);
    QCOMPARE(model->index(2, 0).data().toInt(), 1);
    // The ordering column is marked, clicked and index coloured.
    QCOMPARE(window->grid()->titleColumn(), 1);
    QVERIFY(window->grid()->marks().indexColumns.contains(1));
    QCOMPARE(window->grid()->columnColor(1), QColor(0xDF, 0xFF, 0xDF));
    // Still editable in the new order.
    QVERIFY(window->table()->isEditable());
}

// Runs on SQLite alone and with an empty table, as hiding a column needs neither the server nor
// rows.
void TestDbGrid::hideColumn()
{
    TmdiDAVidar *window =
        openWith(DbTestEnv::sqlite(), {"create table t (id integer primary key, a text, b text)"});
    QVERIFY(window);
    QVERIFY(editTable(window, "t"));
    window->grid()->setTitleColumn(1);
    window->grid()->mnHideColumn->trigger();
    QVERIFY(window->grid()->isColumnHidden(1));
    QVERIFY(!window->grid()->isColumnHidden(2));
    // A table opened again shows all its columns.
    QVERIFY(editTable(window, "t"));
    QVERIFY(!window->grid()->isColumnHidden(1));
    // A title column of -1 means that none is chosen, so a menu command cannot act on the column
    // picked before the table was opened again.
    QCOMPARE(window->grid()->titleColumn(), -1);
}

// A borrowed session is used by two windows, and the question then has a third answer, Abort,
// which leaves the transaction running. In that row stored is what other connections see
// meanwhile, and stillOpen is true.
void TestDbGrid::transactionMode_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("borrowed");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("stillOpen");
    for (const QString &backend : {DbTestEnv::sqlite(), DbTestEnv::postgres()}) {
        QTest::addRow("%s yes", qPrintable(backend)) << backend << false << "Yes"
                                                     << "new" << false;
        QTest::addRow("%s no", qPrintable(backend)) << backend << false << "No"
                                                    << "one" << false;
        QTest::addRow("%s borrowed yes", qPrintable(backend)) << backend << true << "Yes"
                                                              << "new" << false;
        QTest::addRow("%s borrowed abort", qPrintable(backend)) << backend << true << "Abort"
                                                                << "one" << true;
    }
}

void TestDbGrid::transactionMode()
{
    QFETCH(QString, backend);
    QFETCH(bool, borrowed);
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    QFETCH(bool, stillOpen);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window = openWith(backend, {"create table t (id integer primary key, "
                                             "name varchar(10))",
                                             "insert into t values (1, 'one')"});
    QVERIFY(window);
    std::unique_ptr<TmdiDAVidar> borrower;
    if (borrowed) {
        // The second window works on the session of the first. Its s10 button is disabled but
        // still follows the state, so the transaction is ended from the window that owns the
        // session.
        borrower = std::make_unique<TmdiDAVidar>(TmdiDAVidar::SessionChoice::Borrow, window);
        QVERIFY(!control<QToolButton>(borrower.get(), "s10")->isEnabled());
    }
    // Any colour unlike the usual ones will do: it shows that the grid takes the colour from the
    // options. Outside a transaction fixedColor() is an invalid colour, which is what the check
    // after the click uses.
    const QColor transactionColor(0x12, 0x34, 0x56);
    Options->pnlTrans->setColor(transactionColor);
    // Records are written without a question, so the question about the transaction is the one box
    // in this test. Auto commit here concerns the record, not the transaction, which stays open
    // after the write.
    setOption(&TOptions::cbAutoCommit, true);
    QVERIFY(editTable(window, "t"));
    QVERIFY(control<QToolButton>(window, "s10")->isEnabled());
    control<QToolButton>(window, "s10")->click();
    QVERIFY(control<QToolButton>(window, "s10")->isChecked());
    QVERIFY(window->database()->inTransaction());
    QCOMPARE(window->grid()->fixedColor(), transactionColor);
    if (borrower) {
        QVERIFY(control<QToolButton>(borrower.get(), "s10")->isChecked());
        QCOMPARE(borrower->grid()->fixedColor(), transactionColor);
    }
    QVERIFY(window->grid()->model()->setData(window->grid()->model()->index(0, 1), "new"));
    QVERIFY(window->grid()->finishEdit());
    QCOMPARE(window->grid()->model()->index(0, 1).data().toString(), QStringLiteral("new"));

    MessageAnswers boxes;
    boxes.press(answer);
    // The second click asks to leave the transaction. Yes keeps the changes and No undoes them;
    // the button springs back in both cases but stays down after Abort.
    control<QToolButton>(window, "s10")->click();
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.unexpected().isEmpty());
    if (borrowed) {
        QVERIFY(boxes.last().text.contains("(Az adott session-t több ablak is használja!)"));
        QCOMPARE(boxes.last().names, (QStringList{"Yes", "No", "Abort"}));
    } else {
        QVERIFY(boxes.last().text.startsWith("Az adatbázisban ideiglenesen tárolt tranzakciók"));
        QCOMPARE(boxes.last().names, (QStringList{"Yes", "No"}));
    }
    QCOMPARE(window->database()->inTransaction(), stillOpen);
    QCOMPARE(control<QToolButton>(window, "s10")->isChecked(), stillOpen);
    QCOMPARE(window->grid()->fixedColor().isValid(), stillOpen);
    if (borrower)
        QCOMPARE(control<QToolButton>(borrower.get(), "s10")->isChecked(), stillOpen);
    if (stillOpen) {
        // Another connection does not see the change yet.
        QCOMPARE(rows("select name from t"), QStringList{"one"});
        // Ends the transaction that Abort left open, this time by undoing it, so that this row
        // also finishes outside a transaction.
        boxes.press("No");
        control<QToolButton>(window, "s10")->click();
        QVERIFY(!window->database()->inTransaction());
        stored = "one";
    }
    QCOMPARE(rows("select name from t"), QStringList{stored});
    // The grid has to follow the outcome. After an undo the cell that showed "new" goes back to
    // "one", so the rows were read again and not just left on the screen.
    QCOMPARE(window->grid()->model()->index(0, 1).data().toString(), stored);
    // The borrowing window goes before the main window is destroyed in cleanup, since its session
    // belongs to a window there.
    borrower.reset();
}

void TestDbGrid::disconnectAsksForTheTransaction_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("stored");
    for (const QString &backend : {DbTestEnv::sqlite(), DbTestEnv::postgres()}) {
        QTest::addRow("%s yes", qPrintable(backend)) << backend << "Yes"
                                                     << "new";
        QTest::addRow("%s no", qPrintable(backend)) << backend << "No"
                                                    << "one";
    }
}

// Disconnecting ends the transaction as closing the window does: the user
// says whether the changes stay, they are not dropped unasked.
void TestDbGrid::disconnectAsksForTheTransaction()
{
    QFETCH(QString, backend);
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window = openWith(backend, {"create table t (id integer primary key, "
                                             "name varchar(10))",
                                             "insert into t values (1, 'one')"});
    QVERIFY(window);
    setOption(&TOptions::cbAutoCommit, true);
    QVERIFY(editTable(window, "t"));
    control<QToolButton>(window, "s10")->click();
    QVERIFY(window->database()->inTransaction());
    // The record is still being edited when the button is pressed.
    QVERIFY(window->grid()->model()->setData(window->grid()->model()->index(0, 1), "new"));
    MessageAnswers boxes;
    boxes.press(answer);
    control<QToolButton>(window, "btnConnect")->click();
    // One box in all: auto commit writes the record silently, and the transaction asks once.
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.last().text.startsWith("Az adatbázisban ideiglenesen tárolt tranzakciók"));
    QVERIFY(!window->isConnected());
    QCOMPARE(rows("select name from t"), QStringList{stored});
}

// The names show when quotes are needed: "my t" and "a b" get them because of the blank, id does
// not. The statement for s4 is an edit command and takes the name without quotes. selectCols lists
// the columns instead of the star, and oneRow puts them on one line.
void TestDbGrid::rightClickWritesStatement_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("selectCols");
    QTest::addColumn<bool>("oneRow");
    QTest::addColumn<QString>("statement");
    QTest::newRow("s3") << "s3" << false << false << "SELECT * FROM \"my t\"";
    QTest::newRow("s3 columns") << "s3" << true << false
                                << "SELECT\n  id ,\n  \"a b\"\nFROM\n  \"my t\"";
    QTest::newRow("s3 one row") << "s3" << true << true << "SELECT id , \"a b\" FROM \"my t\"";
    QTest::newRow("s4") << "s4" << false << false << "edit my t;";
    QTest::newRow("s5") << "s5" << false << false << "select distinct \"a b\" from \"my t\"";
}

void TestDbGrid::rightClickWritesStatement()
{
    QFETCH(QString, button);
    QFETCH(bool, selectCols);
    QFETCH(bool, oneRow);
    QFETCH(QString, statement);
    TmdiDAVidar *window = openWith(DbTestEnv::sqlite(),
                                   {"create table \"my t\" (id integer primary key, \"a b\" text)",
                                    "insert into \"my t\" values (1, 'v')"});
    QVERIFY(window);
    setOption(&TOptions::cbSelectCols, selectCols);
    setOption(&TOptions::cbSelectColsRow, oneRow);
    setOption(&TOptions::cbShowColumns, true);
    control<DrawnComboBox>(window, "cbtables")
        ->setCurrentIndex(control<DrawnComboBox>(window, "cbtables")->findText("my t"));
    // Called by hand after the table is chosen, and before a column is picked. Index 1 of cbcols
    // is then "a b", the column that the s5 statement selects.
    window->cbtablesChange();
    control<DrawnComboBox>(window, "cbcols")->setCurrentIndex(1);
    MessageAnswers boxes;
    auto *tool = window->findChild<QToolButton *>(button);
    QVERIFY(tool);
    // The right button writes the statement into the editor and runs it in one go, so the text and
    // the result are both checked after this single click.
    QTest::mouseClick(tool, Qt::RightButton);
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(control<QPlainTextEdit>(window, "sqltext")->toPlainText(), statement);
    // And it ran as the current page.
    if (button == "s4") {
        QVERIFY(window->tableOpen());
    } else {
        QVERIFY(window->queryOpen());
        QCOMPARE(window->grid()->model()->rowCount(), 1);
    }
}

// Enter in the search field finds the row on the server: the window does
// not read the result to find it, also not a query's result of many rows,
// and what it holds stays as much as it was.
void TestDbGrid::searchDoneByTheServer()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    const QString fill =
        backend == DbTestEnv::sqlite()
            ? QStringLiteral("insert into t with recursive c(x) as (select 1 union all select "
                             "x + 1 from c where x < 100000) select x, 'n' || x from c")
            : QStringLiteral("insert into t select x, 'n' || x from generate_series(1, 100000) "
                             "as x");
    TmdiDAVidar *window =
        openWith(backend, {"create table t (id integer primary key, name varchar(20))", fill});
    QVERIFY(window);
    DbSearchBar *search = control<DbSearchBar>(window, "pnlSearch");
    MessageAnswers boxes;
    // On a busy machine a search may show its progress: it is let run.
    ModalAnswers progress;
    progress.allow(QStringLiteral("searchProgress"));

    // A query's result.
    window->RunSQL(QStringLiteral("select name, id from t order by id desc"), false);
    QVERIFY(window->queryOpen());
    // How many rows the window has read so far. Fewer than 100000 means that the match further
    // down is not simply found among the rows at hand.
    const int held = window->query()->rowCount();
    QVERIFY(held < 100000);
    // Column 0 is the name in this query, while in the table below it is column 1: the cursor is
    // placed on the name column before each search.
    window->grid()->goToSourceRow(0, 0);
    search->edSearch->setText(QStringLiteral("N7"));
    QVERIFY(search->edSearchKeyPress());
    // n79999 is the first from the top beginning with "n7" (ignoring case).
    QCOMPARE(window->grid()->currentSourceRow(), 100000 - 79999);
    QCOMPARE(window->query()->value(window->grid()->currentSourceRow(), 0).toString(),
             QStringLiteral("n79999"));
    // Nothing to find: nothing more is read.
    const int before = window->query()->rowCount();
    search->edSearch->setText(QStringLiteral("x"));
    boxes.press("OK");
    // No name contains an x. The search says so in a box and the cursor stays on the last match.
    QVERIFY(!search->edSearchKeyPress());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(window->query()->rowCount(), before);
    QCOMPARE(window->grid()->currentSourceRow(), 100000 - 79999);

    // A table: from a match to the next, round to the first after the last.
    QVERIFY(editTable(window, "t"));
    DbRowModel *table = window->table();
    window->grid()->goToSourceRow(0, 1);
    search->edSearch->setText(QStringLiteral("n9999"));
    QVERIFY(search->edSearchKeyPress());
    // The table runs upwards by id, so n9999 is at row 9998. The next match is n99990 at row
    // 99989, as the search goes by the beginning of the name.
    QCOMPARE(window->grid()->currentSourceRow(), 9998);
    QVERIFY(search->edSearchKeyPress());
    QCOMPARE(window->grid()->currentSourceRow(), 99989);
    // Eleven names begin with n9999: n9999 itself and n99990 to n99999. From n99990 nine steps
    // reach n99999, and the tenth goes round to n9999 at row 9998. Going round shows no box, so
    // the count stays at 1.
    for (int i = 0; i < 10; ++i)
        QVERIFY(search->edSearchKeyPress());
    QCOMPARE(window->grid()->currentSourceRow(), 9998);
    QVERIFY(table->cachedRows() <= table->cacheLimit());
    QCOMPARE(boxes.count(), 1);
}

// A search that takes long shows its progress and stops at the user's word,
// on the server too.
void TestDbGrid::longSearchCanBeStopped()
{
    // Needs PostgreSQL, as the slow query is made with pg_sleep and the check at the end reads
    // pg_stat_activity.
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    TmdiDAVidar *window = openWith(DbTestEnv::postgres(), {});
    QVERIFY(window);
    // Each row costs a millisecond, so reading 200000 of them takes at least 200 seconds. The
    // searched text occurs in none of them, and without the stop the search would have to go
    // through to the end.
    window->RunSQL(QStringLiteral("select x, pg_sleep(0.001) from generate_series(1, 200000) as x"),
                   false);
    QVERIFY(window->queryOpen());
    window->grid()->goToSourceRow(0, 0);
    ModalAnswers modals;
    bool shown = false;
    modals.on(QStringLiteral("searchProgress"), [&](QWidget *w) {
        // Recorded outside the handler, because a search that never showed its dialog would
        // otherwise pass without the checks in here being run.
        shown = true;
        auto *progress = qobject_cast<QProgressDialog *>(w);
        QVERIFY(progress);
        auto *stop = progress->findChild<QPushButton *>();
        QVERIFY(stop);
        QCOMPARE(stop->text(), QStringLiteral("Leállítás"));
        stop->click();
    });
    control<DbSearchBar>(window, "pnlSearch")->edSearch->setText(QStringLiteral("nincs ilyen"));
    QElapsedTimer clock;
    clock.start();
    MessageAnswers boxes;
    QVERIFY(!control<DbSearchBar>(window, "pnlSearch")->edSearchKeyPress());
    QVERIFY(shown);
    // 30 seconds is far below the 200 the full search would need and leaves room for a slow
    // machine.
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    // A stopped search is not a failed one: the status line tells about it, and no box claims that
    // the text was not found.
    QCOMPARE(boxes.count(), 0);
    QVERIFY2(m_frame->main.statusText().startsWith(QStringLiteral("A keresés leállítva")),
             qPrintable(m_frame->main.statusText()));
    // The server stopped too.
    QTRY_COMPARE_WITH_TIMEOUT(
        rows("select count(*) from pg_stat_activity where state = 'active' and query like "
             "'WITH quib_r%'"),
        QStringList{"0"}, 20000);
}

// A database file that cannot be written opens its tables read-only and
// says why, instead of failing at the first write.
void TestDbGrid::readOnlyFileOpensReadOnly()
{
    const DbTestEnv::Target target = m_env.freshWith(
        DbTestEnv::sqlite(), {"create table t (id integer primary key, name varchar(20))",
                              "insert into t values (1, 'one')"});
    QVERIFY(!target.driver.isEmpty());
    // The window is connected without openWith, so the target for rows() is set here. It is the
    // copy without the read-only option.
    m_target = target;
    DbTestEnv::Target readOnly = target;
    // An option of Qt's SQLite driver: it opens the file for reading alone, whatever the
    // permissions of the file are, and the test need not change them.
    readOnly.params << QStringLiteral("CONNECT OPTIONS=QSQLITE_OPEN_READONLY");
    TmdiDAVidar *window = connectedWindow(readOnly);
    QVERIFY(window);
    MessageAnswers boxes;
    QVERIFY(editTable(window, "t"));
    QCOMPARE(boxes.count(), 0);
    // The table has a primary key and would be editable otherwise, so the reason lies in the
    // connection and not in the table.
    QVERIFY(!window->table()->isEditable());
    QVERIFY2(m_frame->main.statusText().startsWith(
                 QStringLiteral("A tábla csak olvasható: az adatbázis-állomány csak olvasható")),
             qPrintable(m_frame->main.statusText()));
    DbGrid *grid = window->grid();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTest::keyClick(grid, Qt::Key_F2);
    QVERIFY(!openEditor(grid));
    QCOMPARE(rows("select name from t"), QStringList{"one"});
}

// The class with Q_OBJECT is declared in a source file and not in a header, so the code that moc
// makes for it is included at the end, where the class is already known.
QUIB_TEST_MAIN(TestDbGrid)
#include "tst_dbgrid.moc"
