/*
 * Drives the database browser's SQL window against SQLite and PostgreSQL and checks what a run
 * leaves behind: the open table or query, the page's figures and history, the status line, the log
 * and the message boxes. The tests open a window through openWith on a database prepared with
 * their own statements, then start SQL with run, or call RunSQL directly when the text is handed
 * in and not typed. With cbThread off the outcome is checked right after the call; with it on,
 * results are read after waitForRun. init builds the frame and fixes the options before a test,
 * and cleanup removes frame and databases.
 */
#include "dbbrowser/davidarthreadinfo.h"
#include "dbbrowser/dbgrid.h"
#include "dbbrowsertest.h"
#include "frame/messagetable.h"
#include "messageanswers.h"
#include "platform/dbsession.h"
#include "platform/lazyquerymodel.h"
#include "quibtest.h"
#include "shared/statuspanels.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QToolButton>

using namespace DbBrowserTest;

// Qt Test runs the private slots as tests, with init and cleanup around each data row, so a helper
// must stay out of that section or it would be run as a test too.
class TestRunSql : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failure here keeps Qt Test from running the tests at all, so they can rely on a started
    // environment.
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }
    void init();
    void cleanup();

    // A slot named like a test with _data added runs before it, and the test then runs once for
    // each row it adds. The tests paired this way read the row's backend with QFETCH.
    void editCommandOpensTable_data() { DbTestEnv::addBackendRows(); }
    void editCommandOpensTable();
    void rowCount_data();
    void rowCount();
    void pageFiguresAndHistory_data() { DbTestEnv::addBackendRows(); }
    void pageFiguresAndHistory();
    void commentLineIsNotSent_data() { DbTestEnv::addBackendRows(); }
    void commentLineIsNotSent();
    void insertSelectIsAStatement_data() { DbTestEnv::addBackendRows(); }
    void insertSelectIsAStatement();
    void rowReturningStatements_data();
    void rowReturningStatements();
    void scriptStopsAtFirstError_data() { DbTestEnv::addBackendRows(); }
    void scriptStopsAtFirstError();
    void errorSetsAndNextRunClearsFlag_data() { DbTestEnv::addBackendRows(); }
    void errorSetsAndNextRunClearsFlag();
    void statusLineKeepsTheErrorWithoutItsPointer();
    void handedInStatementKeepsNoHistory();
    void handedInValuesAreBound_data() { DbTestEnv::addBackendRows(); }
    void handedInValuesAreBound();
    void workerRefusesSecondRun_data() { DbTestEnv::addBackendRows(); }
    void workerRefusesSecondRun();
    void workerErrorEndsTheRun_data() { DbTestEnv::addBackendRows(); }
    void workerErrorEndsTheRun();
    void workerRunsScriptsToo_data() { DbTestEnv::addBackendRows(); }
    void workerRunsScriptsToo();
    void closingDuringLongRunCancelsIt_data() { DbTestEnv::addBackendRows(); }
    void closingDuringLongRunCancelsIt();
    void autoRunOnlyForOneQuery();

private:
    // Returns null when no database could be had for the backend, so callers check the window
    // before they use it.
    TmdiDAVidar *openWith(const QString &backend, const QStringList &statements);
    // Types the text into the editor of the selected page and starts it from there, replacing what
    // the page held. Tests of handed-in text bypass this and pass the statement to RunSQL with
    // false.
    static void run(TmdiDAVidar *window, const QString &sql)
    {
        control<QPlainTextEdit>(window, "sqltext")->setPlainText(sql);
        window->RunSQL(QString(), true);
    }
    // Returns true once no run is going on, false if one has not ended within 60 seconds. The
    // state is asked first because a run that is already over sends no further runFinished, and
    // the spy would then wait out the full minute.
    static bool waitForRun(TmdiDAVidar *window)
    {
        if (!window->isRunning())
            return true;
        QSignalSpy finished(window, &TmdiDAVidar::runFinished);
        return finished.wait(60000);
    }
    QString status() const { return m_frame->main.statusText(); }

    DbTestEnv m_env;
    std::unique_ptr<DbBrowserFrame> m_frame;
    // The database opened last, kept so that a test can make a second connection to it beside the
    // window's own.
    DbTestEnv::Target m_target;
};

void TestRunSql::init()
{
    QuibTest::resetSandbox();
    DbEngine::instance().resetConfig();
    m_frame = std::make_unique<DbBrowserFrame>();
    // Every test starts from the same four values and changes just what it is about. Without
    // cbThread a run is over when RunSQL returns, without cbRecCount the status carries no row
    // count, and without cbAutoSelect choosing a page runs nothing.
    setOption(&TOptions::cbThread, false);
    setOption(&TOptions::cbRecCount, false);
    setOption(&TOptions::cbSQLPage, true);
    setOption(&TOptions::cbAutoSelect, false);
}

void TestRunSql::cleanup()
{
    // The frame goes first, with whatever connections its windows hold: PostgreSQL refuses to drop
    // a database that still has sessions on it.
    m_frame.reset();
    m_env.dropDatabases();
}

TmdiDAVidar *TestRunSql::openWith(const QString &backend, const QStringList &statements)
{
    m_target = m_env.freshWith(backend, statements);
    return m_target.driver.isEmpty() ? nullptr : connectedWindow(m_target);
}

void TestRunSql::editCommandOpensTable()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window =
        openWith(backend, {"create table t (id integer)", "insert into t values (7)"});
    QVERIFY(window);
    MessageAnswers boxes;
    // Typed as T, while the checks below want t: the name is matched without regard to case and
    // then shown as the table list spells it.
    run(window, "edit T;");
    QCOMPARE(boxes.count(), 0);
    QVERIFY(window->tableOpen());
    QVERIFY(!window->queryOpen());
    QCOMPARE(window->tableName(), QStringLiteral("t"));
    QCOMPARE(control<DrawnComboBox>(window, "cbtables")->currentText(), QStringLiteral("t"));
    QCOMPARE(control<QLabel>(window, "dbgCaption")->text(), QStringLiteral("Tábla mód: t"));
    QCOMPARE(window->grid()->model()->rowCount(), 1);
    QCOMPARE(window->grid()->model()->index(0, 0).data().toInt(), 7);
    // The edit command is no run: the page has no history.
    QVERIFY(window->selectedPage()->History.isEmpty());

    // A table the list does not hold: nothing happens.
    run(window, "edit nosuch;");
    QCOMPARE(boxes.count(), 0);
    QVERIFY(window->tableOpen());

    // Without ";" it is SQL, which the server refuses.
    boxes.press("OK");
    run(window, "edit t");
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.last().text.startsWith(QStringLiteral("Hiba a script futtatásakor!")));
    // Even a refused statement takes the table out of the window, unlike the unknown name above,
    // which left it open.
    QVERIFY(!window->tableOpen());
}

void TestRunSql::rowCount_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("message");
    // The rows stand on both sides of the limit: 1000 is still given as a figure, 1001 becomes
    // "more than a thousand", and an empty result gets the plain message without a number.
    for (const QString &backend : {DbTestEnv::sqlite(), DbTestEnv::postgres()}) {
        QTest::addRow("%s 1000", qPrintable(backend))
            << backend << 1000 << "A leválogatás eredménye 1000 sor.";
        QTest::addRow("%s 1001", qPrintable(backend))
            << backend << 1001 << "A leválogatás eredménye több, mint ezer sor.";
        QTest::addRow("%s none", qPrintable(backend)) << backend << 0 << "A leválogatás elkészült";
    }
}

void TestRunSql::rowCount()
{
    QFETCH(QString, backend);
    QFETCH(int, rows);
    QFETCH(QString, message);
    QUIB_NEED_BACKEND(m_env, backend);
    // Both forms fill t with 1 to 1500, more than the limit needs. In the recursive one 1499 still
    // yields 1500, and 1500 fails the condition and ends it.
    const QString series =
        backend == DbTestEnv::sqlite()
            ? QStringLiteral("with recursive s(n) as (select 1 union all select n + 1 from s "
                             "where n < 1500) insert into t select n from s")
            : QStringLiteral("insert into t select generate_series(1, 1500)");
    TmdiDAVidar *window = openWith(backend, {"create table t (n integer)", series});
    QVERIFY(window);
    setOption(&TOptions::cbRecCount, true);
    // As the values run from 1 without gaps, the condition n <= rows selects exactly that many
    // rows.
    run(window, QStringLiteral("select n from t where n <= %1 order by n").arg(rows));
    QCOMPARE(status(), message);
    // The count stops at its limit; the result does not.
    LazyQueryModel *result = window->query();
    // The model loads its rows lazily, so rowCount is the full figure only after fetchAll. The
    // order makes the last row checkable: with 1001 rows, index 1000 holds 1001.
    QVERIFY(result->fetchAll());
    QCOMPARE(result->rowCount(), rows);
    if (rows > 0)
        QCOMPARE(result->value(rows - 1, 0).toInt(), rows);

    // Without counting: only that the selection is done.
    setOption(&TOptions::cbRecCount, false);
    run(window, "select n from t");
    QCOMPARE(status(), QStringLiteral("A leválogatás elkészült"));
}

void TestRunSql::pageFiguresAndHistory()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window = openWith(backend, {"create table t (id integer)"});
    QVERIFY(window);
    tsqls *page = window->selectedPage();
    const QDateTime before = QDateTime::currentDateTime();
    run(window, "insert into t values (1)");
    QVERIFY(page->Run);
    // For a statement Rows is the number of rows it changed; for the query further down it is -1,
    // as no count was asked for.
    QCOMPARE(page->Rows, 1);
    // The second of slack lets a begin time pass that has lost its milliseconds and so lies up to
    // 999 ms before the moment noted above.
    QVERIFY(page->BeginDate >= before.addMSecs(-1000));
    QVERIFY(page->EndDate >= page->BeginDate);
    QCOMPARE(status(), QStringLiteral("Módosítva: 1 sor"));
    QVERIFY(!window->queryOpen());
    QCOMPARE(control<QLabel>(window, "dbgCaption")->text(), MessageTable::instance().text(410));

    run(window, "select * from t");
    QCOMPARE(page->Rows, -1);
    QVERIFY(window->queryOpen());
    QCOMPARE(control<QLabel>(window, "dbgCaption")->text(),
             QStringLiteral("Lekérdezés mód: SQL 1."));
    run(window, "select * from t");
    // Three runs leave two entries: the newest comes first, and repeating the statement just run
    // adds nothing. Index 0 is that newest entry.
    QCOMPARE(page->History, (QStringList{"select * from t", "insert into t values (1)"}));
    QCOMPARE(page->HistoryIndex, 0);
    const QString log = window->logText();
    QVERIFY(log.contains(QStringLiteral("Query megnyitása: ")));
    QVERIFY(log.contains(QStringLiteral("Query futattása: ")));
    QVERIFY(log.contains(QStringLiteral("Query lefutott: ")));
}

void TestRunSql::commentLineIsNotSent()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window =
        openWith(backend, {"create table t (id integer)", "insert into t values (3)"});
    QVERIFY(window);
    MessageAnswers boxes;
    // Neither server takes # as a comment sign, so the line has to be dropped before sending. The
    // checks below find it gone from the query's text and from the history alike.
    run(window, "# the numbers\nselect id from t");
    QCOMPARE(boxes.count(), 0);
    QVERIFY(window->queryOpen());
    QCOMPARE(window->querySql(), QStringList{"select id from t"});
    QCOMPARE(window->query()->value(0, 0).toInt(), 3);
    QCOMPARE(window->selectedPage()->History, QStringList{"select id from t"});
}

void TestRunSql::insertSelectIsAStatement()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window =
        openWith(backend, {"create table t (id integer)", "create table u (id integer)",
                           "insert into t values (1)", "insert into t values (2)"});
    QVERIFY(window);
    // The text contains a select but returns no rows, so it must count as a statement: no query
    // opens, and Rows tells the two rows copied from t.
    run(window, "insert into u select id from t");
    QVERIFY(!window->queryOpen());
    QCOMPARE(window->selectedPage()->Rows, 2);
    QCOMPARE(status(), QStringLiteral("Módosítva: 2 sor"));
}

void TestRunSql::rowReturningStatements_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("sql");
    for (const QString &backend : {DbTestEnv::sqlite(), DbTestEnv::postgres()}) {
        QTest::addRow("%s with", qPrintable(backend))
            << backend << "with q as (select 1 as a) select a from q";
        QTest::addRow("%s values", qPrintable(backend)) << backend << "values (1)";
        QTest::addRow("%s explain", qPrintable(backend)) << backend << "explain select 1";
    }
    QTest::addRow("SQLite pragma") << DbTestEnv::sqlite() << "pragma table_info(t)";
}

void TestRunSql::rowReturningStatements()
{
    QFETCH(QString, backend);
    QFETCH(QString, sql);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window = openWith(backend, {"create table t (id integer)"});
    QVERIFY(window);
    MessageAnswers boxes;
    run(window, sql);
    QCOMPARE(boxes.count(), 0);
    QVERIFY(window->queryOpen());
    // One loaded row is enough here, so there is no need for fetchAll.
    QVERIFY(window->query()->rowCount() > 0);
    QCOMPARE(window->grid()->result(), window->query());
}

void TestRunSql::scriptStopsAtFirstError()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window = openWith(backend, {"create table t (id integer)"});
    QVERIFY(window);
    MessageAnswers boxes;
    // A script whose last statement is a query leaves that query open, and its two rows show that
    // both inserts ran before it.
    run(window,
        "insert into t values (1);\ninsert into t values (2);\nselect id from t order by id");
    QCOMPARE(boxes.count(), 0);
    QVERIFY(window->queryOpen());
    QVERIFY(window->query()->fetchAll());
    QCOMPARE(window->query()->rowCount(), 2);

    boxes.press("OK");
    run(window, "insert into t values (3);\ninsert into nosuch values (4);\n"
                "insert into t values (5)");
    QCOMPARE(boxes.count(), 1);
    // Statements are counted from 1, so the insert into nosuch is number 2. The message has to say
    // so in the window's language, without the English word.
    QVERIFY2(boxes.last().text.contains(QStringLiteral("2. utasítás: ")),
             qPrintable(boxes.last().text));
    QVERIFY2(!boxes.last().text.contains(QStringLiteral("Statement")),
             qPrintable(boxes.last().text));
    QVERIFY(!window->selectedPage()->Run);
    run(window, "select id from t order by id");
    QVERIFY(window->query()->fetchAll());
    // The first statement ran, the third did not.
    QCOMPARE(window->query()->rowCount(), 3);
    // Rows 1 and 2 come from the first script and 3 from the second, so the failure did not undo
    // the statement before it. A 5 would mean that the script had gone on.
    QCOMPARE(window->query()->value(2, 0).toInt(), 3);
}

// The server's caret under the statement points at nothing once the error
// is one line; the dialog keeps it under its line.
void TestRunSql::statusLineKeepsTheErrorWithoutItsPointer()
{
    // PostgreSQL is needed for this one: its error text quotes the line at fault and puts a caret
    // on the line below.
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    TmdiDAVidar *window = openWith(DbTestEnv::postgres(), {"create table t (id integer)"});
    QVERIFY(window);
    MessageAnswers boxes;
    boxes.press("OK");
    run(window, "select nincs from t");
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.contains(QStringLiteral("^")), qPrintable(boxes.last().text));
    QVERIFY2(status().startsWith(QStringLiteral("Hiba: ")), qPrintable(status()));
    QVERIFY2(status().contains(QStringLiteral("LINE 1: select nincs from t")),
             qPrintable(status()));
    QVERIFY2(!status().contains(QLatin1Char('^')), qPrintable(status()));
}

void TestRunSql::errorSetsAndNextRunClearsFlag()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window = openWith(backend, {"create table t (id integer)"});
    QVERIFY(window);
    MessageAnswers boxes;
    boxes.press("OK");
    run(window, "select * from nosuch");
    // The flag and the page's Run describe the latest run only: the failure sets 1 and false, and
    // the good run below turns them to 0 and true.
    QCOMPARE(m_frame->main.SQLErrorFlag, 1);
    QVERIFY(!window->selectedPage()->Run);
    QVERIFY(status().startsWith(QStringLiteral("Hiba: ")));
    QVERIFY(window->logText().contains(QStringLiteral("Hiba a script futtatásakor: ")));
    QCOMPARE(boxes.count(), 1);
    run(window, "select * from t");
    QCOMPARE(m_frame->main.SQLErrorFlag, 0);
    QVERIFY(window->selectedPage()->Run);
    QVERIFY(!window->isRunning());
}

void TestRunSql::handedInStatementKeepsNoHistory()
{
    // The blank in the name makes quoting necessary: the statement built from the chosen table
    // must carry the quotes, or the server would not read it as one name.
    TmdiDAVidar *window = openWith(DbTestEnv::sqlite(), {"create table \"my table\" (id integer)"});
    QVERIFY(window);
    control<DrawnComboBox>(window, "cbtables")
        ->setCurrentIndex(control<DrawnComboBox>(window, "cbtables")->findText("my table"));
    control<QToolButton>(window, "s3")->click();
    QVERIFY(window->queryOpen());
    QCOMPARE(window->querySql(), QStringList{"select * from \"my table\""});
    // The statement did not come from the page's editor, so the page keeps neither a history entry
    // nor the mark of a run, although its query is open.
    QVERIFY(window->selectedPage()->History.isEmpty());
    QVERIFY(!window->selectedPage()->Run);
}

void TestRunSql::handedInValuesAreBound()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window = openWith(backend, {"create table t (name varchar(80))"});
    QVERIFY(window);
    MessageAnswers boxes;
    // Pasted into the statement, this value would close the literal and add a delete. Bound, it is
    // plain data, and the select below must find it unchanged in exactly one row.
    const QString hostile = QStringLiteral("x'); delete from t; --");
    window->RunSQL("insert into t values (?)", false, {QStringLiteral("first")});
    window->RunSQL("insert into t values (?)", false, {hostile});
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(status(), QStringLiteral("Módosítva: 1 sor"));
    window->RunSQL("select name from t where name = ?", false, {hostile});
    QVERIFY(window->queryOpen());
    QVERIFY(window->query()->fetchAll());
    QCOMPARE(window->query()->rowCount(), 1);
    QCOMPARE(window->query()->value(0, 0).toString(), hostile);
    QCOMPARE(window->querySql(), QStringList{"select name from t where name = ?"});

    // With values the text is one statement; a second one is refused whole.
    boxes.press("OK");
    window->RunSQL("insert into t values (?); delete from t", false, {QStringLiteral("third")});
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(m_frame->main.SQLErrorFlag, 1);
    window->RunSQL("select count(*) from t", false);
    // The two rows are the values inserted first: "third" was not added, and the delete after it
    // did not run either.
    QCOMPARE(window->query()->value(0, 0).toInt(), 2);
}

void TestRunSql::workerRefusesSecondRun()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window =
        openWith(backend, {"create table t (id integer)", "insert into t values (5)"});
    QVERIFY(window);
    setOption(&TOptions::cbThread, true);
    // Another connection holds the table until the checks are done, so the
    // run lasts exactly as long as they need.
    DbSession lockSession;
    // The lock needs a session of its own, since the window's connection would not be held up by a
    // lock it owns itself.
    DbDatabase *locker = DbTestEnv::connect(lockSession, m_target);
    QVERIFY(locker);
    QSqlQuery lock(locker->connection());
    // The two locks differ in reach. SQLite's holds up other writers, PostgreSQL's even readers,
    // which is why the script below starts with an update: it changes no value but has to wait on
    // both. An SQLite writer waits only as long as its busy timeout, so nothing slow belongs
    // between here and the commit.
    if (backend == DbTestEnv::sqlite()) {
        QVERIFY(lock.exec("begin immediate"));
    } else {
        QVERIFY(lock.exec("begin"));
        QVERIFY(lock.exec("lock table t in access exclusive mode"));
    }
    run(window, "update t set id = id;\nselect id from t");
    QVERIFY(window->isRunning());
    QVERIFY(window->findChild<TDAVidarThreadInfo *>());
    // While the worker runs, the waiting label takes the place of the grid.
    QCOMPARE(control<QStackedWidget>(window, "dbgPanel")->currentWidget(),
             control<QLabel>(window, "dbgWait"));
    QCOMPARE(control<QLabel>(window, "dbgWait")->text(),
             QStringLiteral("Lekérdezés fut... Kérem várjon!"));

    MessageAnswers boxes;
    // One answer for each of the two attempts below, the typed statement and the button. Both must
    // be refused with the same text and leave the first run going.
    boxes.press("OK").press("OK");
    run(window, "select 1");
    control<DrawnComboBox>(window, "cbtables")
        ->setCurrentIndex(control<DrawnComboBox>(window, "cbtables")->findText("t"));
    control<QToolButton>(window, "s3")->click();
    QCOMPARE(boxes.count(), 2);
    for (const MessageAnswers::Shown &box : boxes.shown())
        QCOMPARE(box.text, QStringLiteral("Már fut egy lekérdezés az adott ablakban!"));
    QVERIFY(window->isRunning());

    // Releases the lock, so the waiting update can go on and the select after it can finish the
    // script.
    QVERIFY(lock.exec("commit"));
    QVERIFY(waitForRun(window));
    QVERIFY(!window->isRunning());
    // The worker's object must be gone from the window's children by the time runFinished has been
    // waited for, since its presence marks a run under way.
    QVERIFY(!window->findChild<TDAVidarThreadInfo *>());
    QCOMPARE(control<QStackedWidget>(window, "dbgPanel")->currentWidget(), window->grid());
    QCOMPARE(status(), QStringLiteral("A leválogatás elkészült"));
    QVERIFY(window->selectedPage()->Run);
    // The worker keeps no history.
    QVERIFY(window->selectedPage()->History.isEmpty());

    // Finished: a table shows on the window thread at once.
    control<QToolButton>(window, "s3")->click();
    QVERIFY(!window->isRunning());
    QVERIFY(window->queryOpen());
    QCOMPARE(window->query()->value(0, 0).toInt(), 5);
}

void TestRunSql::workerErrorEndsTheRun()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window = openWith(backend, {"create table t (id integer)"});
    QVERIFY(window);
    setOption(&TOptions::cbThread, true);
    MessageAnswers boxes;
    run(window, "select * from nosuch");
    QVERIFY(waitForRun(window));
    // No box and no flag on this road, only the status and the log.
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(m_frame->main.SQLErrorFlag, 0);
    QVERIFY(status().startsWith(QStringLiteral("Hiba: ")));
    QVERIFY(window->logText().contains(QStringLiteral("Hiba a script futtatásakor!")));
    QVERIFY(!window->isRunning());
    QVERIFY(!window->selectedPage()->Run);
    // The grid has to come back after a failure too, or the window would go on showing the waiting
    // label.
    QCOMPARE(control<QStackedWidget>(window, "dbgPanel")->currentWidget(), window->grid());
    QVERIFY(!window->findChild<TDAVidarThreadInfo *>());
    // And the next run goes.
    run(window, "insert into t values (1)");
    QVERIFY(waitForRun(window));
    QCOMPARE(status(), QStringLiteral("Módosítva: 1 sor"));
}

void TestRunSql::workerRunsScriptsToo()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window = openWith(backend, {"create table t (id integer)"});
    QVERIFY(window);
    setOption(&TOptions::cbThread, true);
    run(window, "insert into t values (1);\ninsert into t values (2);\nselect id from t");
    QVERIFY(waitForRun(window));
    QVERIFY(window->queryOpen());
    QVERIFY(window->query()->fetchAll());
    QCOMPARE(window->query()->rowCount(), 2);

    // The first error stops the script and names its statement.
    MessageAnswers boxes;
    run(window, "insert into t values (3);\ninsert into nosuch values (4);\n"
                "insert into t values (5)");
    QVERIFY(waitForRun(window));
    QCOMPARE(boxes.count(), 0);
    QVERIFY2(status().startsWith(QStringLiteral("Hiba: 2. utasítás: ")), qPrintable(status()));
    // The statement is named once, though the engine's text names it too.
    QCOMPARE(status().count(QStringLiteral("utasítás: ")), 1);
    // One line, whatever the server's text holds.
    QVERIFY(!status().contains(u'\n'));
    QVERIFY(!window->selectedPage()->Run);
    // Back to running on the window's thread, so the result can be read right after the call.
    setOption(&TOptions::cbThread, false);
    run(window, "select id from t order by id");
    QVERIFY(window->query()->fetchAll());
    // 1 and 2 come from the first script and 3 from the second; the 5 after the failing statement
    // is missing.
    QCOMPARE(window->query()->rowCount(), 3);
    QCOMPARE(window->query()->value(2, 0).toInt(), 3);
}

void TestRunSql::closingDuringLongRunCancelsIt()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window = openWith(backend, {"create table t (id integer)"});
    QVERIFY(window);
    setOption(&TOptions::cbThread, true);
    // Neither query ends within the test: SQLite counts up to nine billion, PostgreSQL sleeps for
    // an hour. The window can therefore close in time only if the run is cancelled.
    const QString endless = backend == DbTestEnv::sqlite()
                                ? QStringLiteral("with recursive c(x) as (select 1 union all "
                                                 "select x + 1 from c where x < 9000000000) "
                                                 "select count(*) from c")
                                : QStringLiteral("select pg_sleep(3600)");
    run(window, endless);
    QVERIFY(window->isRunning());
    DbSession session;
    DbDatabase *db = nullptr;
    // Statements the server runs now for the window (a cursor's FETCH, whose
    // text does not name the query).
    auto running = [&] {
        // The count leaves out this session by its pid and the server's background processes by
        // their type. A failed query gives -1, which matches neither of the awaited values 1 and
        // 0. As db is captured by reference, it must be set before the first call.
        QSqlQuery query(db->connection());
        return query.exec("select count(*) from pg_stat_activity where datname = "
                          "current_database() and state = 'active' and pid <> pg_backend_pid() "
                          "and backend_type = 'client backend'") &&
                       query.next()
                   ? query.value(0).toInt()
                   : -1;
    };
    if (backend == DbTestEnv::postgres()) {
        db = DbTestEnv::connect(session, m_target);
        QVERIFY(db);
        // Closing starts only once the server is really at work on the query; before that, the
        // test might cancel a run that had not reached it.
        QTRY_COMPARE_WITH_TIMEOUT(running(), 1, 20000);
    }
    // Turns null when the window is deleted, which shows below that closing destroyed it and did
    // not merely hide it.
    QPointer<TmdiDAVidar> guard = window;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(closeWindow(window));
    QVERIFY(!guard);
    // The bound is generous for a cancel yet far below the length of either query; on failure the
    // elapsed milliseconds are printed.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    // What the worker had posted before it ended goes nowhere.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The window being gone does not prove that the server stopped, so its activity is asked again
    // until no statement is left.
    if (backend == DbTestEnv::postgres())
        QTRY_COMPARE_WITH_TIMEOUT(running(), 0, 20000);
}

void TestRunSql::autoRunOnlyForOneQuery()
{
    TmdiDAVidar *window =
        openWith(DbTestEnv::sqlite(), {"create table t (id integer)", "insert into t values (1)"});
    QVERIFY(window);
    setOption(&TOptions::cbAutoSelect, true);
    tsqls *first = window->selectedPage();
    // The new page becomes the selected one, so the text set next belongs to it.
    tsqls *query = window->NewSQLPage("q");
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select * from t");
    tsqls *script = window->NewSQLPage("s");
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select 1; delete from t");
    // Returns to the empty first page, so that each selection below is a real change of page.
    window->selectPage(first);

    window->selectPage(script);
    // Two statements are not run on selection, which matters here because the second would empty
    // the table.
    QVERIFY(!window->queryOpen());
    window->selectPage(query);
    // A page holding a single query runs as soon as it is selected.
    QVERIFY(window->queryOpen());
    window->selectPage(script);
    QVERIFY(!script->Run);
    control<QPlainTextEdit>(window, "sqltext")->setPlainText("select count(*) from t");
    window->RunSQL(QString(), true);
    // The row is still there, so neither of the two visits to the script page ran its delete.
    QCOMPARE(window->query()->value(0, 0).toInt(), 1);
}

QUIB_TEST_MAIN(TestRunSql)
#include "tst_runsql.moc"
