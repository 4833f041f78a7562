#include "dbbrowser/davidarlogin.h"
#include "dbbrowser/sessionfile.h"
#include "dbbrowsertest.h"
#include "messageanswers.h"
#include "platform/dbconfig.h"
#include "platform/dbsession.h"
#include "platform/lazyquerymodel.h"
#include "quibtest.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace DbBrowserTest;

// Opening a file is no order to change a database: a session or page file's
// query runs only where it cannot write, a connection a file names is made
// only after the login question, and only the user's own run may write.
class TestOpenedFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }
    void init();
    void cleanup();

    void sessionQueryNeverWrites_data();
    void sessionQueryNeverWrites();
    void fileConnectionAsksFirst();
    void savedSessionKeepsTheRule();
    void pageRunsByItselfOnlyReadOnly_data();
    void pageRunsByItselfOnlyReadOnly();
    void hugeSessionLoadsInSeconds();
    void terminationEndsLongLoad();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    void openFiles(const QStringList &files)
    {
        m_frame->main.PendingFiles = files;
        m_frame->main.OpenPendingFiles();
    }
    TmdiDAVidar *lastWindow() const
    {
        TmdiDAVidar *last = nullptr;
        for (MdiChild *child : m_frame->main.childWindows())
            if (auto *window = qobject_cast<TmdiDAVidar *>(child))
                last = window;
        return last;
    }
    // A fresh database with a table x of three rows and a function evil()
    // that empties it (PostgreSQL).
    bool freshTarget(const QString &backend);
    int rowsOfX() const
    {
        DbSession session;
        DbDatabase *db = DbTestEnv::connect(session, m_target);
        const QStringList rows =
            db ? DbTestEnv::rowTexts(db->connection(), QStringLiteral("select count(*) from x"))
               : QStringList();
        return rows.size() == 1 ? rows.first().toInt() : -1;
    }
    // A session file of one window on m_target whose query is shown again.
    QString sessionFile(const QString &name, const QString &query, const QStringList &params);
    // Answers the login question: types the password, or cancels.
    void answerLogin(ModalAnswers &modals, bool ok)
    {
        modals.on(QStringLiteral("DAVidarLogin"), [this, ok](QWidget *w) {
            auto *dialog = qobject_cast<TDAVidarLogin *>(w);
            QVERIFY(dialog);
            m_loginServer = dialog->lServer->text();
            m_loginDatabase = dialog->lDatabase->text();
            m_loginNote = dialog->lNote->isVisibleTo(dialog);
            if (!ok) {
                dialog->btnCancel->click();
                return;
            }
            dialog->edPassword->setText(m_env.pg().password());
            dialog->btnOK->click();
        });
    }
    QString status() const { return m_frame->main.statusText(); }
    // A session file of one window with count pages, "SQL 1." ..., the one
    // in the middle selected.
    static void writeManyPages(const QString &file, int count)
    {
        SessionFile::Content content;
        content.window.pages.reserve(count);
        for (int i = 0; i < count; ++i) {
            SessionFile::Page page;
            page.caption = QStringLiteral("SQL %1.").arg(i + 1);
            page.sql = {QStringLiteral("select %1").arg(i)};
            page.selected = i == count / 2;
            content.window.pages << page;
        }
        QuibTest::writeFile(file, SessionFile::write(content));
    }

    DbTestEnv m_env;
    DbTestEnv::Target m_target;
    std::unique_ptr<DbBrowserFrame> m_frame;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_loginServer;
    QString m_loginDatabase;
    bool m_loginNote = false;
};

void TestOpenedFiles::init()
{
    QuibTest::resetSandbox();
    DbEngine::instance().resetConfig();
    m_frame = std::make_unique<DbBrowserFrame>();
    m_dir = std::make_unique<QTemporaryDir>();
    setOption(&TOptions::cbSQLOpen, true);
    setOption(&TOptions::cbSaveMsg, false);
    setOption(&TOptions::cbAutoSelect, false);
    setOption(&TOptions::cbThread, false);
    m_loginServer.clear();
    m_loginDatabase.clear();
    m_loginNote = false;
}

void TestOpenedFiles::cleanup()
{
    m_frame.reset();
    m_env.dropDatabases();
}

bool TestOpenedFiles::freshTarget(const QString &backend)
{
    QStringList statements = {QStringLiteral("create table x (id integer primary key)"),
                              QStringLiteral("insert into x values (1), (2), (3)")};
    if (backend == DbTestEnv::postgres())
        statements << QStringLiteral("create function evil() returns integer as $$ begin "
                                     "delete from x; return 1; end $$ language plpgsql");
    m_target = m_env.freshWith(backend, statements);
    return !m_target.driver.isEmpty();
}

QString TestOpenedFiles::sessionFile(const QString &name, const QString &query,
                                     const QStringList &params)
{
    SessionFile::Content content;
    content.window.querySql = SqlPage::textLines(query);
    content.window.queryOpen = true;
    SessionFile::Page page;
    page.caption = QStringLiteral("SQL 1.");
    page.sql = content.window.querySql;
    page.selected = true;
    content.window.pages << page;
    // The program never writes a password into a session file; a file from
    // elsewhere may hold one.
    QByteArray bytes = "Temporary\r\n" + QByteArray::number(params.size()) + "\r\n";
    for (const QString &param : params)
        bytes += param.toUtf8() + "\r\n";
    bytes += m_target.driver.toUtf8() + "7\r\n";
    const QByteArray noConnection = "Temporary\r\n0\r\n\r\n";
    const QByteArray written = SessionFile::write(content);
    if (!written.startsWith(noConnection))
        return {};
    bytes += written.mid(noConnection.size());
    const QString file = path(name);
    QuibTest::writeFile(file, bytes);
    return file;
}

void TestOpenedFiles::sessionQueryNeverWrites_data()
{
    DbTestEnv::addBackendColumn();
    QTest::addColumn<QString>("query");
    QTest::newRow("PostgreSQL data-modifying WITH")
        << DbTestEnv::postgres() << "WITH d AS (DELETE FROM x RETURNING *) SELECT * FROM d";
    QTest::newRow("PostgreSQL writing function") << DbTestEnv::postgres() << "select evil()";
    QTest::newRow("PostgreSQL writing function in a condition")
        << DbTestEnv::postgres() << "select * from x where evil() = 1";
    QTest::newRow("PostgreSQL script") << DbTestEnv::postgres() << "select 1;\ndelete from x";
    QTest::newRow("SQLite script") << DbTestEnv::sqlite() << "select 1;\ndelete from x";
}

// The session file's query is shown again only where it cannot write: the
// table keeps its rows, the window says why the query did not run, and no
// box comes up. The user's own run of the same text still works.
void TestOpenedFiles::sessionQueryNeverWrites()
{
    QFETCH(QString, backend);
    QFETCH(QString, query);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(freshTarget(backend), qPrintable(m_env.error()));
    const QString file = sessionFile(QStringLiteral("hostile.qbs"), query,
                                     DbConfig::withoutPasswords(m_target.params));
    ModalAnswers modals;
    answerLogin(modals, true);
    MessageAnswers boxes;
    openFiles({file});
    QVERIFY2(modals.unexpected().isEmpty(), qPrintable(modals.unexpected().join(',')));
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(boxes.count(), 0);
    TmdiDAVidar *window = lastWindow();
    QVERIFY(window);
    QVERIFY(window->isConnected());
    QCOMPARE(rowsOfX(), 3);
    QVERIFY(!window->queryOpen());
    QVERIFY2(status().startsWith(QStringLiteral("A munkamenet lekérdezése nem futott le: ")),
             qPrintable(status()));
    // The page keeps the text; F12 is the user's own run.
    QCOMPARE(control<QPlainTextEdit>(window, "sqltext")->toPlainText(), query);
    boxes.press("OK");
    window->RunSQL(QString(), true);
    QCOMPARE(rowsOfX(), 0);
}

// A temporary connection that carries a password in the file still asks,
// naming the server and the database; Cancel connects nothing.
void TestOpenedFiles::fileConnectionAsksFirst()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    QVERIFY2(freshTarget(DbTestEnv::postgres()), qPrintable(m_env.error()));
    // The password in the parameters and again in the connect options.
    QStringList params = m_target.params;
    params << QStringLiteral("CONNECT OPTIONS=password=") + m_env.pg().password();
    const QString file = sessionFile(QStringLiteral("with-password.qbs"),
                                     QStringLiteral("select count(*) from x"), params);
    QVERIFY(QuibTest::readFile(file).contains(m_env.pg().password().toUtf8()));
    {
        ModalAnswers modals;
        answerLogin(modals, false);
        MessageAnswers boxes;
        openFiles({file});
        QCOMPARE(modals.pending(), 0);
        QCOMPARE(boxes.count(), 0);
        TmdiDAVidar *window = lastWindow();
        QVERIFY(window);
        QVERIFY(!window->isConnected());
        QVERIFY(!window->queryOpen());
        QVERIFY2(status().contains(QStringLiteral("megszakítva")), qPrintable(status()));
    }
    QCOMPARE(m_loginServer, QStringLiteral("127.0.0.1:%1").arg(m_env.pg().port()));
    QCOMPARE(m_loginDatabase, m_target.name);
    QVERIFY(m_loginNote);

    ModalAnswers modals;
    answerLogin(modals, true);
    MessageAnswers boxes;
    openFiles({file});
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(boxes.count(), 0);
    TmdiDAVidar *window = lastWindow();
    QVERIFY(window->isConnected());
    // A query that reads runs again.
    QVERIFY(window->queryOpen());
    QCOMPARE(window->query()->value(0, 0).toInt(), 3);
}

// The user's own session, saved after the user ran a query that writes,
// keeps it as the query to show again; reopening it still writes nothing.
void TestOpenedFiles::savedSessionKeepsTheRule()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    QVERIFY2(freshTarget(DbTestEnv::postgres()), qPrintable(m_env.error()));
    TmdiDAVidar *window = connectedWindow(m_target);
    QVERIFY(window);
    control<QPlainTextEdit>(window, "sqltext")
        ->setPlainText(QStringLiteral("WITH d AS (DELETE FROM x RETURNING *) SELECT * FROM d"));
    window->RunSQL(QString(), true);
    QVERIFY(window->queryOpen());
    QCOMPARE(rowsOfX(), 0);
    QVERIFY(DbTestEnv::execAll(m_target, {QStringLiteral("insert into x values (1), (2), (3)")}));
    QVERIFY(window->SaveSession(path("own.qbs")));

    ModalAnswers modals;
    answerLogin(modals, true);
    MessageAnswers boxes;
    openFiles({path("own.qbs")});
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(boxes.count(), 0);
    TmdiDAVidar *loaded = lastWindow();
    QVERIFY(loaded != window);
    QVERIFY(loaded->isConnected());
    QVERIFY(!loaded->queryOpen());
    QCOMPARE(rowsOfX(), 3);
}

void TestOpenedFiles::pageRunsByItselfOnlyReadOnly_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("thread");
    QTest::addColumn<QString>("text");
    QTest::newRow("PostgreSQL writing function")
        << DbTestEnv::postgres() << false << "select evil()";
    QTest::newRow("PostgreSQL writing function, worker")
        << DbTestEnv::postgres() << true << "select evil()";
    QTest::newRow("PostgreSQL writing function in a condition")
        << DbTestEnv::postgres() << false << "select * from x where evil() = 1";
}

// A page file whose text begins with "select" runs by itself when the
// setting asks for it, but only where it cannot change anything.
void TestOpenedFiles::pageRunsByItselfOnlyReadOnly()
{
    QFETCH(QString, backend);
    QFETCH(bool, thread);
    QFETCH(QString, text);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(freshTarget(backend), qPrintable(m_env.error()));
    TmdiDAVidar *window = connectedWindow(m_target);
    QVERIFY(window);
    setOption(&TOptions::cbAutoSelect, true);
    setOption(&TOptions::cbThread, thread);
    QuibTest::writeFile(path("page.sql"), "# Caption=Gonosz\r\n" + text.toUtf8() + "\r\n");
    MessageAnswers boxes;
    boxes.press("Yes");
    openFiles({path("page.sql")});
    QSignalSpy finished(window, &TmdiDAVidar::runFinished);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), 60000);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(window->selectedPage()->Caption, QStringLiteral("Gonosz"));
    QCOMPARE(rowsOfX(), 3);
    QVERIFY(!window->queryOpen());
    QVERIFY2(status().startsWith(QStringLiteral("Az SQL-lap nem futott le magától: Ez az "
                                                "utasítás módosíthatja az adatbázist")),
             qPrintable(status()));
    // The user's own run writes.
    boxes.press("OK");
    window->RunSQL(QString(), true);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), 60000);
    QCOMPARE(rowsOfX(), 0);
}

// A session file of a hundred thousand pages opens in seconds.
void TestOpenedFiles::hugeSessionLoadsInSeconds()
{
    constexpr int pages = 100000;
    writeManyPages(path("huge.qbs"), pages);
    MessageAnswers boxes;
    QElapsedTimer clock;
    clock.start();
    openFiles({path("huge.qbs")});
    const qint64 loaded = clock.elapsed();
    QCOMPARE(boxes.count(), 0);
    TmdiDAVidar *window = lastWindow();
    QVERIFY(window);
    QCOMPARE(window->pages().size(), pages);
    QCOMPARE(control<QTreeWidget>(window, "sqlk")->topLevelItem(0)->childCount(), pages);
    QCOMPARE(window->selectedPage()->Caption, QStringLiteral("SQL %1.").arg(pages / 2 + 1));
    QCOMPARE(control<QPlainTextEdit>(window, "sqltext")->toPlainText(),
             QStringLiteral("select %1").arg(pages / 2));
    QVERIFY2(loaded < 15000, qPrintable(QStringLiteral("%1 ms").arg(loaded)));
    // Closing goes as quickly.
    clock.restart();
    QVERIFY(closeWindow(window));
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
}

// A program told to end (SIGTERM) while it loads a long session file ends,
// without loading it to the end first.
void TestOpenedFiles::terminationEndsLongLoad()
{
    const QString binary = QStringLiteral(QUIB_BINARY_DIR "/quib");
    if (!QFileInfo::exists(binary))
        QSKIP("the program is not built");
    writeManyPages(path("long.qbs"), 300000);
    QProcess quib;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    quib.setProcessEnvironment(env);
    quib.start(binary, {path("long.qbs")});
    QVERIFY(quib.waitForStarted());
    // The file is being read once the program has grown by what it holds:
    // told to end then, if it gets that far on a busy machine. Either way it
    // must end at once.
    auto residentMegabytes = [&quib] {
        const QByteArray statm =
            QuibTest::readFile(QStringLiteral("/proc/%1/statm").arg(quib.processId()));
        return statm.split(' ').value(1).toLongLong() * 4096 / (1024 * 1024);
    };
    const bool reading = QTest::qWaitFor(
        [&] { return residentMegabytes() > 150 || quib.state() != QProcess::Running; }, 60000);
    if (!reading)
        qInfo("the program had not begun to read the file: told to end all the same");
    quib.terminate();
    const bool finished = quib.waitForFinished(15000);
    if (!finished)
        quib.kill();
    QVERIFY2(finished, "the program went on loading");
    QCOMPARE(quib.exitStatus(), QProcess::NormalExit);
}

QUIB_TEST_MAIN(TestOpenedFiles)
#include "tst_openedfiles.moc"
