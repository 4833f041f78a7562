#include "dbbrowser/davidarexport.h"
#include "dbbrowser/dbgrid.h"
#include "dbbrowser/tableexportcommand.h"
#include "dbbrowsertest.h"
#include "messageanswers.h"
#include "platform/dbrowmodel.h"
#include "platform/dbsession.h"
#include "platform/lazyquerymodel.h"
#include "quibtest.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace DbBrowserTest;

// The server ends the window's connections in the middle of its work (a
// restart, an administrator): every road that meets the dead connection says
// so in Hungarian, nothing crashes, and connecting again makes the window
// work as before, a record being edited included.
class TestLostConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }
    void init();
    void cleanup();

    void scrollingReadsOnAfterServerDrop();
    void postKeepsRecordAcrossReconnect();
    void runOnWindowThread();
    void runOnWorker();
    void openingTableTellsLostConnection();
    void declinedReconnectLeavesWindowUsable();
    void exportCutOffTellsNoRows();

private:
    TmdiDAVidar *openWindow();
    // Ends every connection to the test database but the one that ends them.
    bool endConnections()
    {
        return m_env.pg().exec(m_target.name,
                               QStringLiteral("SELECT pg_terminate_backend(pid) FROM "
                                              "pg_stat_activity WHERE datname = current_database() "
                                              "AND pid <> pg_backend_pid()"));
    }
    // The connections the server keeps for the test database, but the
    // one asking.
    int connections() const
    {
        DbSession session;
        DbDatabase *db = DbTestEnv::connect(session, m_target);
        const QStringList rows =
            db ? DbTestEnv::rowTexts(db->connection(),
                                     QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                                    "datname = current_database() AND pid <> "
                                                    "pg_backend_pid()"))
               : QStringList();
        return rows.size() == 1 ? rows.first().toInt() : -1;
    }
    QStringList rows(const QString &sql) const
    {
        DbSession session;
        DbDatabase *db = DbTestEnv::connect(session, m_target);
        return db ? DbTestEnv::rowTexts(db->connection(), sql) : QStringList{"<no connection>"};
    }
    static bool editTable(TmdiDAVidar *window, const QString &table)
    {
        control<DrawnComboBox>(window, "cbtables")
            ->setCurrentIndex(control<DrawnComboBox>(window, "cbtables")->findText(table));
        window->s4Click();
        return window->tableOpen();
    }
    static bool isLostConnectionQuestion(const MessageAnswers::Shown &shown)
    {
        return shown.text.startsWith(
                   QStringLiteral("Megszakadt a kapcsolat az adatbázis-kiszolgálóval")) &&
               shown.text.endsWith(QStringLiteral("Kapcsolódik újra az adatbázishoz?"));
    }
    QString status() const { return m_frame->main.statusText(); }

    DbTestEnv m_env;
    DbTestEnv::Target m_target;
    std::unique_ptr<DbBrowserFrame> m_frame;
};

void TestLostConnection::init()
{
    QuibTest::resetSandbox();
    DbEngine::instance().resetConfig();
    m_frame = std::make_unique<DbBrowserFrame>();
    setOption(&TOptions::cbThread, false);
    setOption(&TOptions::cbAutoCommit, true);
    setOption(&TOptions::cbAutoSelect, false);
}

void TestLostConnection::cleanup()
{
    m_frame.reset();
    m_env.dropDatabases();
}

TmdiDAVidar *TestLostConnection::openWindow()
{
    if (!PgTestServer::missingReason().isEmpty())
        return nullptr;
    m_target = m_env.freshWith(
        DbTestEnv::postgres(),
        {QStringLiteral("create table t (id integer primary key, name varchar(20))"),
         QStringLiteral("insert into t select x, 'n' || x from generate_series(1, 20000) as x")});
    return m_target.driver.isEmpty() ? nullptr : connectedWindow(m_target);
}

// A table's rows are read by key ranges, each block in a transaction of its
// own on a read connection: after the server ended every connection, the
// rows far down still show, read through a fresh one, without a question.
// The window's own connection is told lost when it is next used (a post).
void TestLostConnection::scrollingReadsOnAfterServerDrop()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    TmdiDAVidar *window = openWindow();
    QVERIFY(window);
    QVERIFY(editTable(window, QStringLiteral("t")));
    DbGrid *grid = window->grid();
    QTRY_VERIFY(window->table()->isCountKnown());
    QVERIFY(endConnections());
    MessageAnswers boxes;
    // Far down: rows that are not read yet.
    grid->goToSourceRow(15000, 0);
    QCOMPARE(window->table()->value(15000, 1).toString(), QStringLiteral("n15001"));
    QCOMPARE(grid->currentIndex().siblingAtColumn(1).data().toString(), QStringLiteral("n15001"));
    QCOMPARE(boxes.count(), 0);
    QVERIFY(window->isConnected());
}

void TestLostConnection::postKeepsRecordAcrossReconnect()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    TmdiDAVidar *window = openWindow();
    QVERIFY(window);
    QVERIFY(editTable(window, QStringLiteral("t")));
    DbGrid *grid = window->grid();
    QVERIFY(grid->model()->setData(grid->model()->index(0, 1), QStringLiteral("mentve")));
    QVERIFY(endConnections());
    MessageAnswers boxes;
    boxes.press("Yes");
    QVERIFY(!grid->finishEdit());
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(isLostConnectionQuestion(boxes.last()), qPrintable(boxes.last().text));
    // The typed record survived; written now through the new connection.
    QVERIFY(window->table()->isEditing());
    QVERIFY(grid->finishEdit());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(rows(QStringLiteral("select name from t where id = 1")), QStringList{"mentve"});
}

void TestLostConnection::runOnWindowThread()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    TmdiDAVidar *window = openWindow();
    QVERIFY(window);
    control<QPlainTextEdit>(window, "sqltext")
        ->setPlainText(QStringLiteral("select count(*) from t"));
    window->RunSQL(QString(), true);
    QVERIFY(window->queryOpen());
    QVERIFY(endConnections());
    MessageAnswers boxes;
    boxes.press("Yes");
    control<QPlainTextEdit>(window, "sqltext")
        ->setPlainText(QStringLiteral("insert into t values (0, 'nulla')"));
    window->RunSQL(QString(), true);
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(isLostConnectionQuestion(boxes.last()), qPrintable(boxes.last().text));
    QVERIFY(window->isConnected());
    QVERIFY2(status().startsWith(QStringLiteral("Újra kapcsolódva")), qPrintable(status()));
    // The run did not happen; run again, it does.
    QCOMPARE(rows(QStringLiteral("select count(*) from t where id = 0")), QStringList{"0"});
    window->RunSQL(QString(), true);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(rows(QStringLiteral("select count(*) from t where id = 0")), QStringList{"1"});
}

void TestLostConnection::runOnWorker()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    TmdiDAVidar *window = openWindow();
    QVERIFY(window);
    setOption(&TOptions::cbThread, true);
    QVERIFY(endConnections());
    MessageAnswers boxes;
    // The worker connects on its own: its run meets no dead connection.
    control<QPlainTextEdit>(window, "sqltext")
        ->setPlainText(QStringLiteral("select count(*) from t"));
    window->RunSQL(QString(), true);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), 60000);
    QCOMPARE(boxes.count(), 0);
    QVERIFY(window->queryOpen());
    QCOMPARE(window->query()->value(0, 0).toInt(), 20000);
    // The window's own connection is still the dead one: the next use of it
    // says so.
    boxes.press("Yes");
    window->RunSQL(QStringLiteral("insert into t values (0, 'nulla')"), false);
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(isLostConnectionQuestion(boxes.last()), qPrintable(boxes.last().text));
    window->RunSQL(QStringLiteral("insert into t values (0, 'nulla')"), false);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(rows(QStringLiteral("select name from t where id = 0")), QStringList{"nulla"});
}

// A table opened after the server went away is no missing table.
void TestLostConnection::openingTableTellsLostConnection()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    TmdiDAVidar *window = openWindow();
    QVERIFY(window);
    QVERIFY(endConnections());
    MessageAnswers boxes;
    boxes.press("Yes");
    QVERIFY(!editTable(window, QStringLiteral("t")));
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(isLostConnectionQuestion(boxes.last()), qPrintable(boxes.last().text));
    QVERIFY(!boxes.last().text.contains(QStringLiteral("nem található")));
    QVERIFY(editTable(window, QStringLiteral("t")));
    QCOMPARE(boxes.count(), 1);
}

void TestLostConnection::declinedReconnectLeavesWindowUsable()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    TmdiDAVidar *window = openWindow();
    QVERIFY(window);
    QVERIFY(endConnections());
    MessageAnswers boxes;
    boxes.press("No");
    window->RunSQL(QStringLiteral("insert into t values (0, 'nulla')"), false);
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(isLostConnectionQuestion(boxes.last()), qPrintable(boxes.last().text));
    QVERIFY2(status().startsWith(QStringLiteral("Hiba: Megszakadt a kapcsolat")),
             qPrintable(status()));
    // The window stands disconnected; connecting through the dialog works as ever.
    QVERIFY(!window->isConnected());
    QVERIFY(!control<QToolButton>(window, "btnConnect")->isChecked());
    QVERIFY(connectWindow(window, m_target));
    window->RunSQL(QStringLiteral("select 3"), false);
    QCOMPARE(window->query()->value(0, 0).toInt(), 3);
    QCOMPARE(boxes.count(), 1);
}

// An export the server's going away cuts off says so in Hungarian, never
// that the rows went out, and leaves no file.
void TestLostConnection::exportCutOffTellsNoRows()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    TmdiDAVidar *window = openWindow();
    QVERIFY(window);
    QVERIFY(DbTestEnv::execAll(m_target, {QStringLiteral("insert into t select x, 'n' || x from "
                                                         "generate_series(20001, 400000) as x")}));
    QVERIFY(editTable(window, QStringLiteral("t")));
    TableExportSource source;
    QVERIFY(window->exportSource(&source));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.csv"));
    TableExportFileDialog = [&file](const QString &, int) { return file; };
    ModalAnswers modals;
    modals.on(QStringLiteral("DAVidarExport"),
              [](QWidget *w) { qobject_cast<TDAVidarExport *>(w)->OKBtn->click(); });
    // The connections end once rows are on their way.
    bool ended = false;
    QTimer cut;
    cut.setInterval(5);
    connect(&cut, &QTimer::timeout, this, [&] {
        if (!ended && status().endsWith(QStringLiteral("sor exportálva"))) {
            ended = true;
            endConnections();
        }
    });
    cut.start();
    MessageAnswers boxes;
    boxes.press("OK");
    const qint64 written = RunTableExport(window, source);
    cut.stop();
    TableExportFileDialog = {};
    QVERIFY(ended);
    QCOMPARE(written, qint64(-1));
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.startsWith(QStringLiteral("Az exportálás nem sikerült")) &&
                 boxes.last().text.contains(QStringLiteral("Megszakadt a kapcsolat")),
             qPrintable(boxes.last().text));
    QVERIFY2(!status().contains(QStringLiteral("sor exportálva")), qPrintable(status()));
    QVERIFY(!QFile::exists(file));
}

QUIB_TEST_MAIN(TestLostConnection)
#include "tst_lostconnection.moc"
