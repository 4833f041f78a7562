#include "dbtestenv.h"
#include "quibtest.h"

#include "platform/dbconfig.h"
#include "platform/dbengine.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

class TestDbSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }
    void init()
    {
        QuibTest::resetSandbox();
        DbEngine::instance().resetConfig();
        DbEngine::instance().setLoginHandler({});
    }
    void cleanup() { m_env.dropDatabases(); }

    void privateFolderLivesWithSession();
    void sessionNamesAreUnique();
    void databaseNamesAreUniquePerSession();
    void twoSessionsShareAnAlias_data() { DbTestEnv::addBackendRows(); }
    void twoSessionsShareAnAlias();
    void closingSessionClosesItsDatabases_data() { DbTestEnv::addBackendRows(); }
    void closingSessionClosesItsDatabases();
    void transactionsThroughTheLayer_data() { DbTestEnv::addBackendRows(); }
    void transactionsThroughTheLayer();
    void typedBeginCounts_data() { DbTestEnv::addBackendRows(); }
    void typedBeginCounts();
    void failedStatementInTransaction_data() { DbTestEnv::addBackendRows(); }
    void failedStatementInTransaction();
    void loginQuestionWhenServerAsks_data() { DbTestEnv::addBackendRows(); }
    void loginQuestionWhenServerAsks();
    void loginQuestionCancelled();
    void wrongPasswordAskedOnce();
    void noLoginQuestionWhenPromptOff();
    void standardDriverUsesFolder();
    void unknownAliasFails();
    void defaultSession();

private:
    DbTestEnv m_env;
};

void TestDbSession::privateFolderLivesWithSession()
{
    QString folder;
    {
        DbSession session;
        QVERIFY(session.sessionName().startsWith(QStringLiteral("quibsess")));
        QVERIFY(session.privateDir().isEmpty());
        QVERIFY2(session.open(), qPrintable(session.errorString()));
        folder = session.privateDir();
        const QFileInfo info(folder);
        QVERIFY(info.isDir());
        QCOMPARE(info.permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        QFile scratch(folder + QStringLiteral("/NET/PDOXUSRS.NET"));
        QVERIFY(QDir(folder).mkpath(QStringLiteral("NET")));
        QVERIFY(scratch.open(QIODevice::WriteOnly));
        scratch.close();
        session.close();
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!session.isOpen());

        // Reopening gives a new folder that the destructor removes.
        QVERIFY(session.open());
        folder = session.privateDir();
        QVERIFY(QFileInfo(folder).isDir());
    }
    QVERIFY(!QFileInfo::exists(folder));
}

void TestDbSession::sessionNamesAreUnique()
{
    DbSession first(QStringLiteral("quibsess42"));
    DbSession second(QStringLiteral("QUIBSESS42"));
    QVERIFY(first.open());
    QVERIFY(!second.open());
    QVERIFY(!second.errorString().isEmpty());
    DbSession automatic;
    QVERIFY(automatic.sessionName() != first.sessionName());
    QCOMPARE(DbEngine::instance().findSession(QStringLiteral("quibsess42")), &first);
}

void TestDbSession::databaseNamesAreUniquePerSession()
{
    DbSession session;
    DbDatabase *a = session.createDatabase(QStringLiteral("Shop"));
    QVERIFY(a);
    QVERIFY(!session.createDatabase(QStringLiteral("shop")));
    DbDatabase *b = session.createDatabase();
    QVERIFY(b);
    QVERIFY(a->connectionName() != b->connectionName());
    QCOMPARE(session.findDatabase(QStringLiteral("SHOP")), a);
    QCOMPARE(session.databases().size(), 2);
}

void TestDbSession::twoSessionsShareAnAlias()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    const DbTestEnv::Target target = m_env.fresh(backend);
    QVERIFY2(!target.driver.isEmpty(), qPrintable(m_env.error()));
    QVERIFY(DbEngine::instance().config().addAlias(QStringLiteral("Shared"), target.driver,
                                                   target.params));
    const QString password = DbConfig::paramValue(target.params, QStringLiteral("PASSWORD"));
    if (!password.isEmpty())
        DbEngine::instance().setLoginHandler([password](const QString &, QString *, QString *pw) {
            *pw = password;
            return true;
        });

    auto first = std::make_unique<DbSession>();
    DbSession second;
    DbDatabase *a = first->openDatabase(QStringLiteral("Shared"));
    QVERIFY2(a, qPrintable(first->errorString()));
    DbDatabase *b = second.openDatabase(QStringLiteral("Shared"));
    QVERIFY2(b, qPrintable(second.errorString()));
    QCOMPARE(a->databaseName(), QStringLiteral("Shared"));
    QCOMPARE(b->databaseName(), QStringLiteral("Shared"));
    QVERIFY(a->connectionName() != b->connectionName());
    // Asking the same session again gives its own open connection.
    QCOMPARE(first->openDatabase(QStringLiteral("Shared")), a);

    QUIB_EXEC(a->connection(), QStringLiteral("CREATE TABLE shared_t (v integer)"));
    QUIB_EXEC(b->connection(), QStringLiteral("INSERT INTO shared_t VALUES (1)"));

    first.reset();
    QVERIFY(b->isOpen());
    QUIB_EXEC(b->connection(), QStringLiteral("INSERT INTO shared_t VALUES (2)"));
    QSqlQuery q(b->connection());
    QVERIFY2(q.exec(QStringLiteral("SELECT count(*) FROM shared_t")) && q.next(),
             qPrintable(q.lastError().text()));
    QCOMPARE(q.value(0).toInt(), 2);

    // A new session opens the alias again while the other one is still in use.
    DbSession third;
    DbDatabase *c = third.openDatabase(QStringLiteral("Shared"));
    QVERIFY2(c, qPrintable(third.errorString()));
    third.close();
    QVERIFY(b->isOpen());
    QUIB_EXEC(b->connection(), QStringLiteral("SELECT v FROM shared_t"));
}

void TestDbSession::closingSessionClosesItsDatabases()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    const DbTestEnv::Target target = m_env.fresh(backend);
    QVERIFY2(!target.driver.isEmpty(), qPrintable(m_env.error()));
    DbSession session;
    DbDatabase *db = DbTestEnv::connect(session, target);
    QVERIFY(db);
    const QString connectionName = db->connectionName();
    QSignalSpy closed(db, &DbDatabase::closed);
    QSignalSpy closing(&session, &DbSession::closing);
    session.close();
    QCOMPARE(closing.size(), 1);
    QCOMPARE(closed.size(), 1);
    QVERIFY(session.databases().isEmpty());
    QVERIFY(!QSqlDatabase::contains(connectionName));
}

void TestDbSession::transactionsThroughTheLayer()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    const DbTestEnv::Target target = m_env.fresh(backend);
    QVERIFY2(!target.driver.isEmpty(), qPrintable(m_env.error()));
    DbSession session;
    DbDatabase *db = DbTestEnv::connect(session, target);
    QVERIFY(db);
    QUIB_EXEC(db->connection(), QStringLiteral("CREATE TABLE t (v integer)"));
    auto count = [db] {
        QSqlQuery q(db->connection());
        return q.exec(QStringLiteral("SELECT count(*) FROM t")) && q.next() ? q.value(0).toInt()
                                                                            : -1;
    };

    QVERIFY(!db->inTransaction());
    QVERIFY2(db->startTransaction(), qPrintable(db->errorString()));
    QVERIFY(db->inTransaction());
    QVERIFY(!db->startTransaction()); // one at a time
    QUIB_EXEC(db->connection(), QStringLiteral("INSERT INTO t VALUES (1)"));
    QVERIFY(db->rollback());
    QVERIFY(!db->inTransaction());
    QCOMPARE(count(), 0);

    QVERIFY(db->startTransaction());
    QUIB_EXEC(db->connection(), QStringLiteral("INSERT INTO t VALUES (1)"));
    QVERIFY(db->commit());
    QVERIFY(!db->inTransaction());
    QCOMPARE(count(), 1);
}

void TestDbSession::typedBeginCounts()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    const DbTestEnv::Target target = m_env.fresh(backend);
    QVERIFY2(!target.driver.isEmpty(), qPrintable(m_env.error()));
    DbSession session;
    DbDatabase *db = DbTestEnv::connect(session, target);
    QVERIFY(db);
    QUIB_EXEC(db->connection(), QStringLiteral("CREATE TABLE t (v integer)"));

    QUIB_EXEC(db->connection(), QStringLiteral("BEGIN"));
    QVERIFY(db->inTransaction());
    QUIB_EXEC(db->connection(), QStringLiteral("INSERT INTO t VALUES (5)"));
    // The window's commit ends what the user began in SQL.
    QVERIFY2(db->commit(), qPrintable(db->errorString()));
    QVERIFY(!db->inTransaction());

    QUIB_EXEC(db->connection(), QStringLiteral("begin transaction"));
    QVERIFY(db->inTransaction());
    QUIB_EXEC(db->connection(), QStringLiteral("ROLLBACK"));
    QVERIFY(!db->inTransaction());

    // And a transaction the window started ends with a typed COMMIT.
    QVERIFY(db->startTransaction());
    QUIB_EXEC(db->connection(), QStringLiteral("COMMIT"));
    QVERIFY(!db->inTransaction());
}

void TestDbSession::failedStatementInTransaction()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    const DbTestEnv::Target target = m_env.fresh(backend);
    QVERIFY2(!target.driver.isEmpty(), qPrintable(m_env.error()));
    DbSession session;
    DbDatabase *db = DbTestEnv::connect(session, target);
    QVERIFY(db);
    QVERIFY(db->startTransaction());
    QSqlQuery bad(db->connection());
    QVERIFY(!bad.exec(QStringLiteral("SELECT * FROM no_such_table")));
    // Still a transaction to end, on both servers.
    QVERIFY(db->inTransaction());
    QVERIFY(db->rollback());
    QVERIFY(!db->inTransaction());
}

void TestDbSession::loginQuestionWhenServerAsks()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    const DbTestEnv::Target target = m_env.fresh(backend);
    QVERIFY2(!target.driver.isEmpty(), qPrintable(m_env.error()));

    QStringList params = DbConfig::withoutPasswords(target.params);
    const bool postgres = backend == DbTestEnv::postgres();
    if (postgres) {
        QVERIFY2(m_env.pg().createRole(QStringLiteral("clerk"), QStringLiteral("pa'ss")),
                 qPrintable(m_env.pg().errorString()));
        params.removeIf([](const QString &p) { return p.startsWith(QLatin1String("USER NAME=")); });
        params << QStringLiteral("USER NAME=clerk");
    }
    int asked = 0;
    QString askedFor;
    QString askedUser;
    DbEngine::instance().setLoginHandler(
        [&](const QString &database, QString *user, QString *password) {
            ++asked;
            askedFor = database;
            askedUser = *user;
            *password = QStringLiteral("pa'ss");
            return true;
        });
    DbSession session;
    DbDatabase *db = session.createDatabase(QStringLiteral("Books"));
    db->setDriverName(target.driver);
    db->setParams(params);
    QVERIFY2(db->open(), qPrintable(db->errorString()));
    if (postgres) {
        QCOMPARE(asked, 1);
        QCOMPARE(askedFor, QStringLiteral("Books"));
        QCOMPARE(askedUser, QStringLiteral("clerk"));
        QSqlQuery q(db->connection());
        QVERIFY(q.exec(QStringLiteral("SELECT current_user")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("clerk"));
    } else {
        QCOMPARE(asked, 0);
    }
}

void TestDbSession::loginQuestionCancelled()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::postgres());
    QVERIFY2(!target.driver.isEmpty(), qPrintable(m_env.error()));
    int asked = 0;
    DbSession session;
    DbDatabase *db = session.createDatabase();
    db->setDriverName(target.driver);
    db->setParams(DbConfig::withoutPasswords(target.params));
    db->setLoginHandler([&](const QString &, QString *, QString *) {
        ++asked;
        return false;
    });
    QVERIFY(!db->open());
    QCOMPARE(asked, 1);
    QVERIFY(!db->errorString().isEmpty());
    QVERIFY(!db->isOpen());
}

void TestDbSession::wrongPasswordAskedOnce()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::postgres());
    QVERIFY2(!target.driver.isEmpty(), qPrintable(m_env.error()));
    int asked = 0;
    DbSession session;
    DbDatabase *db = session.createDatabase();
    db->setDriverName(target.driver);
    db->setParams(DbConfig::withoutPasswords(target.params));
    db->setLoginHandler([&](const QString &, QString *, QString *password) {
        ++asked;
        *password = QStringLiteral("not the password");
        return true;
    });
    QVERIFY(!db->open());
    QCOMPARE(asked, 1);
    QVERIFY(!db->errorString().isEmpty());
}

void TestDbSession::noLoginQuestionWhenPromptOff()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::postgres());
    QVERIFY2(!target.driver.isEmpty(), qPrintable(m_env.error()));
    int asked = 0;
    DbEngine::instance().setLoginHandler([&](const QString &, QString *, QString *) {
        ++asked;
        return false;
    });
    DbSession session;
    DbDatabase *db = session.createDatabase();
    db->setDriverName(target.driver);
    db->setParams(DbConfig::withoutPasswords(target.params));
    db->setLoginPrompt(false);
    QVERIFY(!db->open());
    QCOMPARE(asked, 0);
}

void TestDbSession::standardDriverUsesFolder()
{
    QTemporaryDir folder;
    DbSession session;
    DbDatabase *db = session.createDatabase(QStringLiteral("News"));
    db->setDriverName(QStringLiteral("STANDARD"));
    db->setParams({QStringLiteral("PATH=") + folder.path(), QStringLiteral("ENABLE BCD=FALSE"),
                   QStringLiteral("DEFAULT DRIVER=PARADOX")});
    QVERIFY2(db->open(), qPrintable(db->errorString()));
    QCOMPARE(db->qtDriverName(), QStringLiteral("QSQLITE"));
    QUIB_EXEC(db->connection(), QStringLiteral("CREATE TABLE hed (id integer)"));
    QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("quib.db"))));

    DbDatabase *missing = session.createDatabase();
    missing->setDriverName(QStringLiteral("STANDARD"));
    missing->setParams({QStringLiteral("PATH=") + folder.filePath(QStringLiteral("no/such/dir"))});
    QVERIFY(!missing->open());

    DbDatabase *empty = session.createDatabase();
    empty->setDriverName(QStringLiteral("STANDARD"));
    QVERIFY(!empty->open());
    QVERIFY(!empty->errorString().isEmpty());
}

void TestDbSession::unknownAliasFails()
{
    DbSession session;
    QVERIFY(!session.openDatabase(QStringLiteral("NoSuchAlias")));
    QVERIFY(!session.errorString().isEmpty());
    QVERIFY(session.databases().isEmpty());
}

void TestDbSession::defaultSession()
{
    DbSession *session = DbEngine::instance().defaultSession();
    QVERIFY(session);
    QCOMPARE(DbEngine::instance().defaultSession(), session);
    QCOMPARE(session->sessionName(), QStringLiteral("Default"));
    QVERIFY(DbEngine::instance().sessions().contains(session));
    QVERIFY(session->open());
    QVERIFY(QFileInfo(session->privateDir()).isDir());
}

QUIB_TEST_MAIN(TestDbSession)
#include "tst_dbsession.moc"
