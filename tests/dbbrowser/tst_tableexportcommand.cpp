/*
 * Runs RunTableExport() from start to finish with nobody at the keyboard and checks the row count
 * it returns, the file it leaves and the messages it shows. The call blocks in modal dialogs, so a
 * timer clicks the export dialog from inside that dialog's event loop, while a replaced
 * TableExportFileDialog hands back a prepared path. A test therefore sets m_format and m_chosen
 * before the call and reads m_proposed, m_filter and m_dialogShown after it. The database is new
 * for each test, but the output directory is shared and keeps earlier files.
 */
#include "dbtestenv.h"
#include "messageanswers.h"
#include "quibtest.h"

#include "dbbrowser/davidarexport.h"
#include "dbbrowser/tableexportcommand.h"
#include "platform/dbmetadata.h"
#include "platform/lazyquerymodel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

// The export command as a user runs it from a database window: the dialog,
// the save dialog's proposal, the file and the closing message.
class TestTableExportCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void tableExportWritesAndReports_data();
    void tableExportWritesAndReports();
    void queryNamedAfterPage();
    void returningStatementNotRunAgain();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void fullDiskToldWithItsReason();

private:
    TableExportSource source(const QString &sql, const QString &table) const;

    DbTestEnv m_env;
    std::unique_ptr<DbSession> m_session;
    DbDatabase *m_db = nullptr;
    QTemporaryDir m_dir;
    // How the next export dialog is answered: a format, or -1 to cancel.
    int m_format = 0;
    bool m_dialogShown = false;
    // The save dialog's answer, and what it was offered.
    QString m_chosen;
    QString m_proposed;
    int m_filter = -1;
    QTimer m_answer;
};

void TestTableExportCommand::initTestCase()
{
    // SQLite only: no PostgreSQL cluster is started.
    new TDAVidarExport(qApp->activeWindow());
    // Ticks also arrive when no export dialog is open or a message box is on top; the cast then
    // gives null and nothing is clicked.
    connect(&m_answer, &QTimer::timeout, this, [this] {
        auto *dialog = qobject_cast<TDAVidarExport *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        m_dialogShown = true;
        if (m_format < 0) {
            dialog->Button1->click();
            return;
        }
        // The button ids are the format numbers of the tests: 0 gives .csv, 2 .html and 3 .sql.
        // fejlec is ticked on each run, so no test depends on the state an earlier one left.
        dialog->forma->button(m_format)->click();
        dialog->fejlec->setChecked(true);
        dialog->OKBtn->click();
    });
    m_answer.setInterval(5);
    // Returning m_chosen whatever was proposed lets a test save under another name; an empty
    // string counts as a cancelled save dialog.
    TableExportFileDialog = [this](const QString &proposed, int filter) {
        m_proposed = proposed;
        m_filter = filter;
        return m_chosen;
    };
}

// The accented names in vevok show the encoding of the exported file, and ures stays empty. The
// recorded answers are reset here because the members outlive a single test.
void TestTableExportCommand::init()
{
    m_session = std::make_unique<DbSession>();
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::sqlite());
    m_db = DbTestEnv::connect(*m_session, target);
    QVERIFY(m_db);
    QUIB_EXEC(m_db->connection(),
              QStringLiteral("CREATE TABLE vevok (id integer, nev varchar(20))"));
    QUIB_EXEC(m_db->connection(), QStringLiteral("CREATE TABLE ures (id integer)"));
    QUIB_EXEC(m_db->connection(),
              QStringLiteral("INSERT INTO vevok VALUES (1, 'Éva'), (2, 'Ödön'), (3, 'Zoli')"));
    m_dialogShown = false;
    m_proposed.clear();
    m_filter = -1;
    m_answer.start();
}

void TestTableExportCommand::cleanup()
{
    // The timer stops first so that no tick acts between tests. m_db was obtained through the
    // session and must not be used after the reset until init() sets it again.
    m_answer.stop();
    m_session.reset();
}

// An empty table name describes a query page: tableName stays empty while the fields still come
// from vevok, so such a query has to return that table's columns.
TableExportSource TestTableExportCommand::source(const QString &sql, const QString &table) const
{
    TableExportSource out;
    out.connection = m_db->connection();
    out.sql = sql;
    out.fields = m_db->metadata().fields(table.isEmpty() ? QStringLiteral("vevok") : table);
    out.tableName = table;
    out.databaseName = QStringLiteral("BOLT");
    out.pageCaption = QStringLiteral("Lekérdezés 1");
    return out;
}

void TestTableExportCommand::tableExportWritesAndReports_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("rows");
    // Accented letters are expected as single bytes, Ö as D6 and É as C9, not as UTF-8 pairs. The
    // literal is split after D6 because the d that follows would be read as another hex digit.
    QTest::newRow("CSV, rows in the grid's order")
        << 0 << QStringLiteral("vevok") << QStringLiteral("vevok.csv") << 4
        << QByteArray("# FieldNames=\r\n# \"id\",\"nev\"\r\n3,\"Zoli\"\r\n2,\"\xD6"
                      "d\xF6n\"\r\n1,\"\xC9va\"\r\n")
        << qint64(3);
    QTest::newRow("SQL statements of an empty table")
        << 3 << QStringLiteral("ures") << QStringLiteral("ures.sql") << 7 << QByteArray()
        << qint64(0);
}

// The rows come from the statement the window shows, with its values bound;
// the file is named after the table, its filter chosen by the format; the
// table's message closes the command.
void TestTableExportCommand::tableExportWritesAndReports()
{
    QFETCH(int, format);
    QFETCH(QString, table);
    QFETCH(QString, proposed);
    QFETCH(int, filter);
    QFETCH(QByteArray, file);
    QFETCH(qint64, rows);
    m_format = format;
    m_chosen = m_dir.filePath(proposed);
    MessageAnswers answers;
    answers.press(QStringLiteral("OK"));
    QWidget window;
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE id > ? ORDER BY id DESC").arg(table);
    TableExportSource from = source(sql, table);
    // The condition becomes id > 0, which keeps ids 1 to 3, and the descending order then gives 3,
    // 2, 1.
    from.params = {0};
    QCOMPARE(RunTableExport(&window, from), rows);
    QVERIFY(m_dialogShown);
    QCOMPARE(m_proposed, proposed);
    QCOMPARE(m_filter, filter);
    if (!file.isEmpty())
        QCOMPARE(QuibTest::readFile(m_chosen), file);
    else
        QVERIFY(QFile::exists(m_chosen));
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().text, QStringLiteral("A tábla exportálva"));
    QVERIFY(window.isEnabled());
}

// Without a table name the proposal and the HTML title follow the page caption. The file is saved
// as page.html, unlike the proposal, so the title cannot have come from the file name.
void TestTableExportCommand::queryNamedAfterPage()
{
    m_format = 2;
    m_chosen = m_dir.filePath(QStringLiteral("page.html"));
    MessageAnswers answers;
    answers.press(QStringLiteral("OK"));
    QWidget window;
    QCOMPARE(RunTableExport(&window, source(QStringLiteral("SELECT * FROM vevok"), QString())),
             qint64(3));
    QCOMPARE(m_proposed, QStringLiteral("Lekérdezés 1.html"));
    QCOMPARE(m_filter, 1);
    QVERIFY(QuibTest::readFile(m_chosen).contains(
        "<title>BOLT:Lek\xE9rdez\xE9s 1 exportja</title>"));
    QCOMPARE(answers.last().text, QStringLiteral("A lekérdezés exportálva"));
}

// The rows of an INSERT ... RETURNING come from what the window holds: the
// export must not insert them a second time.
void TestTableExportCommand::returningStatementNotRunAgain()
{
    // Running the statement here inserts rows 4 and 5 once. heldRows only points to this model, so
    // it has to outlive the RunTableExport() call.
    LazyQueryModel held;
    const QString insert =
        QStringLiteral("INSERT INTO vevok VALUES (4, 'Dani'), (5, 'Emma') RETURNING id, nev");
    QVERIFY2(held.setQuery(m_db->connection(), insert), qPrintable(held.errorString()));
    m_format = 0;
    m_chosen = m_dir.filePath(QStringLiteral("returning.csv"));
    MessageAnswers answers;
    answers.press(QStringLiteral("OK"));
    QWidget window;
    TableExportSource from = source(insert, QString());
    from.heldRows = &held;
    QCOMPARE(RunTableExport(&window, from), qint64(2));
    QCOMPARE(QuibTest::readFile(m_chosen),
             QByteArray("# FieldNames=\r\n# \"id\",\"nev\"\r\n4,\"Dani\"\r\n5,\"Emma\"\r\n"));
    // Three rows from init() plus two make 5; a second run of the INSERT would have made 7.
    QCOMPARE(DbTestEnv::rowTexts(m_db->connection(), QStringLiteral("SELECT count(*) FROM vevok")),
             QStringList(QStringLiteral("5")));
}

void TestTableExportCommand::cancelWritesNothing_data()
{
    QTest::addColumn<bool>("inDialog");
    QTest::newRow("export dialog") << true;
    QTest::newRow("save dialog") << false;
}

// Cancelling either dialog ends the command without a file or a message.
void TestTableExportCommand::cancelWritesNothing()
{
    QFETCH(bool, inDialog);
    // -1 makes the timer cancel the export dialog; 0 lets it through, and the empty m_chosen then
    // cancels at the save dialog.
    m_format = inDialog ? -1 : 0;
    m_chosen = QString();
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
    MessageAnswers answers;
    QWidget window;
    QCOMPARE(RunTableExport(&window,
                            source(QStringLiteral("SELECT * FROM vevok"), QStringLiteral("vevok"))),
             qint64(-1));
    QVERIFY(m_dialogShown);
    // A proposal is recorded only when the save dialog is reached, so this shows at which dialog
    // the command stopped.
    QCOMPARE(m_proposed.isEmpty(), inDialog);
    QCOMPARE(answers.count(), 0);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
}

// A file that cannot grow (a full disk; here a size limit on the process)
// is told with the system's own reason; the old file stays as it was and
// nothing says the rows went out.
void TestTableExportCommand::fullDiskToldWithItsReason()
{
    // Adds ids 10 to 20000, 19991 rows of at least 20 bytes each in the CSV, so the file would
    // need roughly 400 KB and must meet the 64 KiB limit. The insert comes first because the limit
    // holds for every file the process writes, the database included.
    QUIB_EXEC(m_db->connection(),
              QStringLiteral("INSERT INTO vevok WITH RECURSIVE c(x) AS (SELECT 10 UNION ALL "
                             "SELECT x + 1 FROM c WHERE x < 20000) SELECT x, "
                             "'hosszú név ' || x FROM c"));
    m_format = 0;
    m_chosen = m_dir.filePath(QStringLiteral("full.csv"));
    QuibTest::writeFile(m_chosen, "régi tartalom");
    MessageAnswers answers;
    answers.press(QStringLiteral("OK"));
    QWidget window;
    // Writes past 64 KiB fail as they would on a full disk.
    struct rlimit before
    {
    };
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // The hard limit stays as it is, so the old soft limit can be put back without special rights.
    small.rlim_cur = 64 * 1024;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    // The result is checked only after limit and signal handler are restored, because a failing
    // QCOMPARE returns at once and would leave them changed for later tests.
    const qint64 written = RunTableExport(
        &window, source(QStringLiteral("SELECT * FROM vevok"), QStringLiteral("vevok")));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    QCOMPARE(written, qint64(-1));
    QCOMPARE(answers.count(), 1);
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    QVERIFY2(answers.last().text.startsWith(QStringLiteral("Az exportálás nem sikerült")) &&
                 answers.last().text.contains(reason),
             qPrintable(answers.last().text));
    QVERIFY(!answers.last().text.contains(QStringLiteral("Ismeretlen")));
    QVERIFY(!answers.last().text.contains(QStringLiteral("Unknown")));
    QCOMPARE(QuibTest::readFile(m_chosen), QByteArray("régi tartalom"));
    // full.csv itself has no dot in front and does not match; a hit would be a leftover file named
    // around it.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".full.csv").size(),
             0);
    QVERIFY(window.isEnabled());
}

QUIB_TEST_MAIN(TestTableExportCommand)
#include "tst_tableexportcommand.moc"
