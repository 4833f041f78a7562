/*
 * Checks sessions and their databases from opening to closing: names, private folders,
 * transactions, SQLite journal modes, login questions and lost connections. Tests that need a
 * database take a target from m_env or name a file or folder themselves, open it through a
 * DbSession, and judge the result by SQL, signals or the file on disk. DbEngine is shared by the
 * whole program, so its configuration and login handler are reset before each test. The sessions
 * that tests construct are local objects and are gone before the databases are dropped.
 */
#include "dbtestenv.h"
#include "quibtest.h"

#include "platform/dbconfig.h"
#include "platform/dbcursor.h"
#include "platform/dbengine.h"
#include "platform/dbrowmodel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>

#include <unistd.h>

class TestDbSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }
    // A handler may refer to local variables of the test that set it, as in
    // loginQuestionWhenServerAsks(), and an alias such as Shared names a database that has been
    // dropped since. Both must be gone before another test opens a connection.
    void init()
    {
        QuibTest::resetSandbox();
        DbEngine::instance().resetConfig();
        DbEngine::instance().setLoginHandler({});
    }
    // Qt Test calls this after a failed test too, so a check that returns early leaves no database
    // behind for the next one.
    void cleanup() { m_env.dropDatabases(); }

    void privateFolderLivesWithSession();
    void sessionNamesAreUnique();
    void databaseNamesAreUniquePerSession();
    void titles_data();
    void titles();
    void sqliteNeedsItsFile_data();
    void sqliteNeedsItsFile();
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
    void nestedTransactionIsSavepoint_data() { DbTestEnv::addBackendRows(); }
    void nestedTransactionIsSavepoint();
    void failureInsideSavepoint_data() { DbTestEnv::addBackendRows(); }
    void failureInsideSavepoint();
    void transactionSignal_data() { DbTestEnv::addBackendRows(); }
    void transactionSignal();
    void halfReadSqliteResultLocksNobodyOut_data();
    void halfReadSqliteResultLocksNobodyOut();
    void sqliteFileKeepsItsJournalMode_data();
    void sqliteFileKeepsItsJournalMode();
    void programDatabaseRunsInWal();
    void copyBetweenTablesOfOneFile();
    void loginQuestionWhenServerAsks_data() { DbTestEnv::addBackendRows(); }
    void loginQuestionWhenServerAsks();
    void loginQuestionCancelled();
    void wrongPasswordAskedOnce();
    void noLoginQuestionWhenPromptOff();
    void standardDriverUsesFolder();
    void unknownAliasFails();
    void defaultSession();
    void confirmedConnectionAsksFirst();
    void confirmedLocalFileAsksFirst();
    void reconnectAfterServerDroppedConnection();
    void readOnlyFile();
    void leftOverFoldersRemoved();

private:
    // A connection of the session to a fresh database; nullptr on failure.
    DbDatabase *connectFresh(DbSession &session, const QString &backend)
    {
        // An empty driver name is how fresh() reports a failure; callers then print m_env.error().
        const DbTestEnv::Target target = m_env.fresh(backend);
        return target.driver.isEmpty() ? nullptr : DbTestEnv::connect(session, target);
    }

    DbTestEnv m_env;
};

// Follows the folder through open, close, reopen and destruction. The inner block ends the session
// while the path lives on in folder, so the last check can look for what the destructor removed.
void TestDbSession::privateFolderLivesWithSession()
{
    QString folder;
    {
        DbSession session;
        QVERIFY(session.sessionName().startsWith(QStringLiteral("quibsess")));
        // The folder is made by open(); until then the path is empty.
        QVERIFY(session.privateDir().isEmpty());
        QVERIFY2(session.open(), qPrintable(session.errorString()));
        folder = session.privateDir();
        const QFileInfo info(folder);
        QVERIFY(info.isDir());
        // Masked with the group and other bits, the permissions must leave nothing, whatever the
        // owner's bits are. Mode 0700 passes, while 0750 would leave ReadGroup and ExeGroup.
        QCOMPARE(info.permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        // The network folder inside it, just as private.
        QCOMPARE(session.netFileDir(), folder + QStringLiteral("/NET"));
        const QFileInfo net(session.netFileDir());
        QVERIFY(net.isDir());
        QCOMPARE(net.permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        // A file left in NET shows that close() removes the folder with its contents; removing
        // only empty directories would fail here.
        QFile scratch(folder + QStringLiteral("/NET/PDOXUSRS.NET"));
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
    // Session names are compared without regard to case. The clash is reported by open(), not by
    // the constructor, and the session opened first keeps the name, as findSession() confirms
    // below.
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
    // Shop and shop count as one name, so this gives nullptr and adds no entry. Shop and the
    // unnamed database make up the 2 counted at the end.
    QVERIFY(!session.createDatabase(QStringLiteral("shop")));
    DbDatabase *b = session.createDatabase();
    QVERIFY(b);
    // Qt keeps its connections in one list for the whole program, and adding one under a name
    // already in use replaces the older connection. The names must therefore differ even within a
    // session.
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
    // The alias is stored in the engine's configuration, where both sessions look it up by name.
    QVERIFY(DbEngine::instance().config().addAlias(QStringLiteral("Shared"), target.driver,
                                                   target.params));
    const QString password = DbConfig::paramValue(target.params, QStringLiteral("PASSWORD"));
    // Where the target has a password, the handler supplies it in case opening the alias asks for
    // one. A target without a password leaves the engine with no handler.
    if (!password.isEmpty())
        DbEngine::instance().setLoginHandler(
            [password](const DbLoginRequest &, QString *, QString *pw) {
                *pw = password;
                return true;
            });

    // Held by a pointer so that this session can be ended in the middle of the test while the
    // second goes on.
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

    // The table is made over one connection and filled over the other, which shows that both reach
    // the same database.
    QUIB_EXEC(a->connection(), QStringLiteral("CREATE TABLE shared_t (v integer)"));
    QUIB_EXEC(b->connection(), QStringLiteral("INSERT INTO shared_t VALUES (1)"));

    // Ending the first session must close its own connection and leave b alone. The insert that
    // follows adds the second row, hence the count of 2.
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
    // Taken before the close, since db is no longer in the session's list afterwards and is not
    // touched again.
    const QString connectionName = db->connectionName();
    QSignalSpy closed(db, &DbDatabase::closed);
    QSignalSpy closing(&session, &DbSession::closing);
    session.close();
    QCOMPARE(closing.size(), 1);
    QCOMPARE(closed.size(), 1);
    QVERIFY(session.databases().isEmpty());
    // The connection must be gone from Qt's own list as well, not just closed, or its name would
    // stay taken.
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
    // A failed query gives -1, so it cannot pass for the empty table expected after the rollback.
    auto count = [db] {
        QSqlQuery q(db->connection());
        return q.exec(QStringLiteral("SELECT count(*) FROM t")) && q.next() ? q.value(0).toInt()
                                                                            : -1;
    };

    QVERIFY(!db->inTransaction());
    QVERIFY2(db->startTransaction(), qPrintable(db->errorString()));
    QVERIFY(db->inTransaction());
    QCOMPARE(db->transactionDepth(), 1);
    QUIB_EXEC(db->connection(), QStringLiteral("INSERT INTO t VALUES (1)"));
    QVERIFY(db->rollback());
    QVERIFY(!db->inTransaction());
    QCOMPARE(db->transactionDepth(), 0);
    QCOMPARE(count(), 0);

    // The same insert again, this time kept. A count of 1 and not 2 also shows that the row rolled
    // back above did not come back.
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

    // BEGIN is run on the Qt connection without startTransaction(), so inTransaction() cannot rest
    // on a tally of the layer's own calls alone.
    QUIB_EXEC(db->connection(), QStringLiteral("BEGIN"));
    QVERIFY(db->inTransaction());
    QUIB_EXEC(db->connection(), QStringLiteral("INSERT INTO t VALUES (5)"));
    // The window's commit ends what the user began in SQL.
    QVERIFY2(db->commit(), qPrintable(db->errorString()));
    QVERIFY(!db->inTransaction());

    // The longer form in lower case has to be noticed too, and so does an end typed as SQL instead
    // of asked for through rollback().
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
    // Run as a plain Qt query, so the layer does not stand between the failure and the
    // transaction. PostgreSQL then refuses further work until a rollback, and the layer must still
    // see a transaction there for rollback() to end.
    QSqlQuery bad(db->connection());
    QVERIFY(!bad.exec(QStringLiteral("SELECT * FROM no_such_table")));
    // Still a transaction to end, on both servers.
    QVERIFY(db->inTransaction());
    QVERIFY(db->rollback());
    QVERIFY(!db->inTransaction());
}

void TestDbSession::nestedTransactionIsSavepoint()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    DbSession session;
    DbDatabase *db = connectFresh(session, backend);
    QVERIFY2(db, qPrintable(m_env.error()));
    QVERIFY(db->exec(QStringLiteral("CREATE TABLE t (v integer)")));
    // Sorted by value, so the order of storage does not matter. A failed query gives an empty
    // list, which differs from the {1, 3} expected below.
    auto values = [db] {
        QList<int> out;
        QSqlQuery q(db->connection());
        if (q.exec(QStringLiteral("SELECT v FROM t ORDER BY v")))
            while (q.next())
                out << q.value(0).toInt();
        return out;
    };

    QVERIFY(db->startTransaction());
    QVERIFY(db->exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    // A transaction started inside the open one is a savepoint of it.
    QVERIFY2(db->startTransaction(), qPrintable(db->errorString()));
    // The depth counts the transaction itself and the savepoint within it, 1 + 1. Each commit or
    // rollback takes off one level, and only the one at depth 1 ends the transaction.
    QCOMPARE(db->transactionDepth(), 2);
    QVERIFY(db->exec(QStringLiteral("INSERT INTO t VALUES (2)")));
    QVERIFY(db->rollback()); // back to the savepoint only
    QCOMPARE(db->transactionDepth(), 1);
    QVERIFY(db->inTransaction());
    QVERIFY(db->startTransaction());
    QVERIFY(db->exec(QStringLiteral("INSERT INTO t VALUES (3)")));
    QVERIFY(db->commit()); // releases the savepoint
    QCOMPARE(db->transactionDepth(), 1);
    // 2 went with the savepoint that was rolled back, while 3 passed to the outer transaction when
    // its savepoint was released. The list is compared again after the commit that makes it final.
    QCOMPARE(values(), (QList<int>{1, 3}));
    QVERIFY(db->commit());
    QVERIFY(!db->inTransaction());
    QCOMPARE(values(), (QList<int>{1, 3}));

    // Named savepoints; one needs an open transaction.
    QVERIFY(!db->savepoint(QStringLiteral("nowhere")));
    QVERIFY(db->startTransaction());
    // The name contains a space, which SQL accepts only in a quoted identifier, so the layer
    // cannot paste it into the statement as it stands.
    QVERIFY(db->savepoint(QStringLiteral("before delete")));
    QVERIFY(db->exec(QStringLiteral("DELETE FROM t")));
    QVERIFY(db->rollbackTo(QStringLiteral("before delete")));
    // Rolling back to a savepoint undoes what came after it but keeps the savepoint itself, which
    // is why it can still be released here.
    QVERIFY(db->release(QStringLiteral("before delete")));
    QVERIFY(db->inTransaction());
    QVERIFY(db->commit());
    QCOMPARE(values(), (QList<int>{1, 3}));
}

// A statement that fails inside a savepoint leaves the rest of the
// transaction intact once the savepoint is rolled back to.
void TestDbSession::failureInsideSavepoint()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    DbSession session;
    DbDatabase *db = connectFresh(session, backend);
    QVERIFY2(db, qPrintable(m_env.error()));
    QVERIFY(db->exec(QStringLiteral("CREATE TABLE t (v integer PRIMARY KEY)")));
    QVERIFY(db->startTransaction());
    QVERIFY(db->exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    QVERIFY(db->savepoint(QStringLiteral("step")));
    // Through Qt directly, without the layer's own guard around the statement.
    QSqlQuery bad(db->connection());
    // Key 1 is taken, so the insert fails. On PostgreSQL the transaction now refuses other work
    // until it is rolled back to step, which lies after the first insert and so keeps row 1.
    QVERIFY(!bad.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    QVERIFY2(db->rollbackTo(QStringLiteral("step")), qPrintable(db->errorString()));
    QVERIFY(db->exec(QStringLiteral("INSERT INTO t VALUES (2)")));
    // The layer's own statements need no savepoint of the caller's.
    QVERIFY(!db->exec(QStringLiteral("INSERT INTO t VALUES (2)")));
    QVERIFY2(db->exec(QStringLiteral("INSERT INTO t VALUES (3)")), qPrintable(db->errorString()));
    QVERIFY2(db->commit(), qPrintable(db->errorString()));
    QSqlQuery q(db->connection());
    QVERIFY(q.exec(QStringLiteral("SELECT count(*), sum(v) FROM t")) && q.next());
    // Rows 1, 2 and 3 are left: three of them, with the sum 1 + 2 + 3 = 6.
    QCOMPARE(q.value(0).toInt(), 3);
    QCOMPARE(q.value(1).toInt(), 6);
}

void TestDbSession::transactionSignal()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    DbSession session;
    DbDatabase *db = connectFresh(session, backend);
    QVERIFY2(db, qPrintable(m_env.error()));
    QSignalSpy changed(db, &DbDatabase::transactionStateChanged);
    QVERIFY(db->startTransaction());
    QVERIFY(db->startTransaction());
    QVERIFY(db->commit());
    // Two starts and one commit, but a single signal: the savepoint opened and released inside the
    // transaction does not change whether one is open.
    QCOMPARE(changed.size(), 1);
    QVERIFY(db->commit());
    QCOMPARE(changed.size(), 2);
    // The signal carries the new state as its argument, so the second one says that no transaction
    // is open any more.
    QCOMPARE(changed.at(1).at(0).toBool(), false);
    // A transaction typed as SQL and run through the layer counts too.
    QVERIFY(db->exec(QStringLiteral("BEGIN")));
    QCOMPARE(changed.size(), 3);
    QVERIFY(db->exec(QStringLiteral("ROLLBACK")));
    QCOMPARE(changed.size(), 4);
}

namespace {

// Makes an SQLite file as another program would, in a journal mode of its
// choosing, outside the layer.
bool makeSqliteFile(const QString &file, const QString &mode, const QStringList &statements)
{
    // Kept outside the inner block, which is there for removeDatabase(): Qt wants no QSqlDatabase
    // or QSqlQuery of a connection alive when the connection is removed, and both end with that
    // block.
    bool ok = true;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other program"));
        db.setDatabaseName(file);
        ok = db.open();
        QSqlQuery query(db);
        // The mode is set before any table is made. WAL is recorded in the file and holds for
        // whoever opens it next; delete is the ordinary rollback journal.
        ok = ok && query.exec(QStringLiteral("PRAGMA journal_mode=") + mode);
        // After a failure the remaining statements are skipped, because ok is tested before each
        // one, and the function returns false.
        for (const QString &statement : statements)
            ok = ok && query.exec(statement);
        // The statement is given up first, so that none is still active when the file is closed.
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other program"));
    return ok;
}

// The journal mode a file is in, as another program opening it finds it.
QString journalModeOf(const QString &file)
{
    QString mode;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other program"));
        db.setDatabaseName(file);
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next())
            mode = query.value(0).toString().toLower();
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other program"));
    return mode;
}

} // namespace

void TestDbSession::halfReadSqliteResultLocksNobodyOut_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("rollback journal") << QStringLiteral("delete");
    QTest::newRow("WAL") << QStringLiteral("wal");
}

// A result read halfway keeps its SQLite statement open. In a file with a
// rollback journal its read lock would hold another connection's write off
// (another window's) until the busy timeout: the result rests for the write
// instead, and then goes on after the rows it handed out. In WAL mode the
// write goes through beside it, and the reader goes on in its own snapshot.
void TestDbSession::halfReadSqliteResultLocksNobodyOut()
{
    QFETCH(QString, mode);
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::sqlite());
    // One recursive statement fills the table with 1 to 1000, so a row's value tells its place and
    // the numbers below can be worked out from it.
    QVERIFY(makeSqliteFile(
        target.name, mode,
        {QStringLiteral("CREATE TABLE t (v integer)"),
         QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE "
                        "x < 1000) INSERT INTO t SELECT x FROM c")}));
    DbSession reader;
    DbSession writer;
    DbDatabase *a = DbTestEnv::connect(reader, target);
    QVERIFY(a);
    DbDatabase *b = DbTestEnv::connect(writer, target);
    QVERIFY(b);

    DbCursor halfRead(a->connection());
    QVERIFY(halfRead.exec(QStringLiteral("SELECT v FROM t")));
    std::vector<QVariant> cells;
    // Values 1 to 10 are handed out and the SELECT stays unfinished, which is the state that the
    // two writes below have to get past.
    QCOMPARE(halfRead.fetch(10, cells), 10);
    const bool wal = mode == QStringLiteral("wal");
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(b->exec(QStringLiteral("INSERT INTO t VALUES (?)"), {1001}),
             qPrintable(b->errorString()));
    // One row is added after the end of the result and one is removed from among those already
    // read, so a reader's view before the change can be told from the one after it.
    QVERIFY2(b->exec(QStringLiteral("DELETE FROM t WHERE v = ?"), {1}),
             qPrintable(b->errorString()));
    // Not after waiting for the busy timeout.
    QVERIFY(clock.elapsed() < 2000);
    // With a rollback journal the cursor has to let go of its lock for the writer, so it must be
    // resting. In WAL mode it has no need to.
    QCOMPARE(halfRead.isResting(), !wal);
    cells.clear();
    // In WAL mode the snapshot still holds 1 to 1000, and after ten rows 11 to 1000 are left,
    // which is 990. Otherwise the table now holds 2 to 1001; going on after ten rows passes over 2
    // to 11 and leaves 12 to 1001, again 990.
    QCOMPARE(halfRead.fetch(2000, cells), 990);
    // In its snapshot, or on after the ten rows of the changed table.
    QCOMPARE(cells.front().toInt(), wal ? 11 : 12);
    QCOMPARE(cells.back().toInt(), wal ? 1000 : 1001);
    QCOMPARE(journalModeOf(target.name), mode);
}

void TestDbSession::sqliteFileKeepsItsJournalMode_data()
{
    QTest::addColumn<QString>("mode");
    // The file itself records only whether it is in WAL mode.
    QTest::newRow("rollback journal") << QStringLiteral("delete");
    QTest::newRow("WAL") << QStringLiteral("wal");
}

// A user's file is opened, its rows read and edited in the grid's model, and
// closed: it is left in the journal mode it had, with no WAL beside a file
// that had none.
void TestDbSession::sqliteFileKeepsItsJournalMode()
{
    QFETCH(QString, mode);
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::sqlite());
    // Ids run from 1 to 700 and each name is n followed by the id, so the expected text of a row
    // follows from its number.
    QVERIFY(makeSqliteFile(
        target.name, mode,
        {QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY, name varchar(20))"),
         QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE "
                        "x < 700) INSERT INTO t SELECT x, 'n' || x FROM c")}));
    QCOMPARE(journalModeOf(target.name), mode);
    {
        // The session ends with this block, so no connection of the layer is open when the file's
        // mode is read again.
        DbSession session;
        DbDatabase *db = DbTestEnv::connect(session, target);
        QVERIFY(db);
        DbRowModel model;
        // With 64 rows to a block, row 300 lies well past the first one, so reading it makes the
        // model fetch from the middle of the table.
        model.setBlockSize(64);
        QVERIFY2(model.setTable(db, QStringLiteral("t")), qPrintable(model.errorString()));
        // The count may become known only after setTable() has returned, so the check is repeated
        // while events are processed.
        QTRY_VERIFY(model.isCountKnown());
        // Model rows count from 0 and ids from 1, so row 300 is id 301.
        QCOMPARE(model.data(model.index(300, 1)).toString(), QStringLiteral("n301"));
        QVERIFY(model.setData(model.index(300, 1), QStringLiteral("changed")));
        QVERIFY2(model.post(), qPrintable(model.errorString()));
        // The new row goes in at the top and gets id 5000, which does not clash with 1 to 700.
        // Once it is posted the count rises from 700 to 701.
        QVERIFY(model.insertRows(0, 1));
        QVERIFY(model.setData(model.index(0, 0), 5000));
        QVERIFY2(model.post(), qPrintable(model.errorString()));
        QTRY_COMPARE(model.rowCount(), 701);
        // The model lets go of the table before the database under it is closed.
        model.clear();
        db->close();
    }
    QCOMPARE(journalModeOf(target.name), mode);
    // SQLite keeps its write-ahead log beside the database under the same name with -wal added. A
    // file in rollback mode must not have gained one.
    if (mode != QStringLiteral("wal"))
        QVERIFY(!QFileInfo::exists(target.name + QStringLiteral("-wal")));
}

// The program's own databases (the news database) run in WAL mode.
void TestDbSession::programDatabaseRunsInWal()
{
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::sqlite());
    DbSession session;
    // Set up by hand because the mark for a program database is put on before open(). The file is
    // new, so its WAL mode comes from that mark and not from whoever made the file, unlike in the
    // test before.
    DbDatabase *db = session.createDatabase();
    db->setDriverName(target.driver);
    db->setParams(target.params);
    db->setProgramDatabase(true);
    QVERIFY2(db->open(), qPrintable(db->errorString()));
    QVERIFY(db->exec(QStringLiteral("CREATE TABLE t (v integer)")));
    // Closed first, so that the mode is read from the file by a connection that knows nothing of
    // the mark.
    db->close();
    QCOMPARE(journalModeOf(target.name), QStringLiteral("wal"));
}

void TestDbSession::copyBetweenTablesOfOneFile()
{
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::sqlite());
    // Two sessions on one file give two connections: one keeps a result open on src while the
    // other writes to dst.
    DbSession source;
    DbSession destination;
    DbDatabase *from = DbTestEnv::connect(source, target);
    DbDatabase *to = DbTestEnv::connect(destination, target);
    QVERIFY(from && to);
    QVERIFY(from->exec(QStringLiteral("CREATE TABLE src (id integer, name varchar(20))")));
    QVERIFY(from->exec(QStringLiteral("CREATE TABLE dst (id integer, name varchar(20))")));
    QVERIFY(from->exec(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                                      "FROM c WHERE x < 600) INSERT INTO src SELECT x, 'n' || x "
                                      "FROM c")));
    // Row by row while the source is being read, as the table synchronisation copies.
    DbCursor rows(from->connection());
    // A block of 100 rows and calls for 50 leave most of the source unread when the first inserts
    // run. At no more than 50 rows a call, 600 rows take at least 12 rounds.
    rows.setBlockSize(100);
    QVERIFY(rows.exec(QStringLiteral("SELECT id, name FROM src ORDER BY id")));
    int copied = 0;
    std::vector<QVariant> cells;
    while (!rows.atEnd()) {
        // Emptied for each round, so that row r of this fetch starts at index r * 2.
        cells.clear();
        const qint64 got = rows.fetch(50, cells);
        // A negative count means that the read failed. Without this check a failure would look
        // like a round with no rows, and the loop might go on.
        QVERIFY(got >= 0);
        for (qint64 r = 0; r < got; ++r) {
            // The cells of all rows lie one after another, two to a row: row 3 has its id at index
            // 6 and its name at index 7.
            QVERIFY2(to->exec(QStringLiteral("INSERT INTO dst VALUES (?, ?)"),
                              {cells[size_t(r * 2)], cells[size_t(r * 2 + 1)]}),
                     qPrintable(to->errorString()));
            ++copied;
        }
    }
    QCOMPARE(copied, 600);
    QSqlQuery q(from->connection());
    QVERIFY(q.exec(QStringLiteral("SELECT count(*), max(name) FROM dst")) && q.next());
    QCOMPARE(q.value(0).toInt(), 600);
    // Names are compared as text, so the greatest is n99 and not n600: the character 9 sorts after
    // the 5 or 6 that the longer names begin with.
    QCOMPARE(q.value(1).toString(), QStringLiteral("n99"));
}

void TestDbSession::loginQuestionWhenServerAsks()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    const DbTestEnv::Target target = m_env.fresh(backend);
    QVERIFY2(!target.driver.isEmpty(), qPrintable(m_env.error()));

    // Without the password in the parameters, a server that wants one has to be answered through
    // the handler.
    QStringList params = DbConfig::withoutPasswords(target.params);
    const bool postgres = backend == DbTestEnv::postgres();
    if (postgres) {
        // Roles belong to the whole server, which other tests share: a name of this test's own.
        QVERIFY2(m_env.pg().createRole(QStringLiteral("session_clerk"), QStringLiteral("pa'ss")),
                 qPrintable(m_env.pg().errorString()));
        // The target's own user is taken out first, so that the list does not name two.
        params.removeIf([](const QString &p) { return p.startsWith(QLatin1String("USER NAME=")); });
        params << QStringLiteral("USER NAME=session_clerk");
    }
    int asked = 0;
    QString askedFor;
    QString askedUser;
    DbEngine::instance().setLoginHandler(
        [&](const DbLoginRequest &request, QString *user, QString *password) {
            ++asked;
            askedFor = request.database;
            // The user name comes in already filled from the parameters, and the handler may leave
            // it as it is. Only the password is written here.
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
        // The question names the server's database, which the user knows.
        QCOMPARE(askedFor, target.name);
        QCOMPARE(askedUser, QStringLiteral("session_clerk"));
        // The server itself says which role is logged in, so this does not depend on what the
        // layer believes.
        QSqlQuery q(db->connection());
        QVERIFY(q.exec(QStringLiteral("SELECT current_user")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("session_clerk"));
    } else {
        // An SQLite file has no login, so the handler must not be called although one is set.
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
    // Set on this database instead of on the engine. Returning false cancels: open() fails with a
    // message, and the question is not put a second time.
    db->setLoginHandler([&](const DbLoginRequest &, QString *, QString *) {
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
    // The handler answers, but with a password the server refuses. The login is reported as failed
    // after that one question instead of being asked again.
    db->setLoginHandler([&](const DbLoginRequest &, QString *, QString *password) {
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
    DbEngine::instance().setLoginHandler([&](const DbLoginRequest &, QString *, QString *) {
        ++asked;
        return false;
    });
    DbSession session;
    DbDatabase *db = session.createDatabase();
    db->setDriverName(target.driver);
    db->setParams(DbConfig::withoutPasswords(target.params));
    // A handler is in place, yet with the prompt off the missing password must make open() fail
    // without calling it, so asked stays 0.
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
    // For this driver PATH names a folder, and the tables go into one SQLite file in it, quib.db.
    // The other two parameters do not keep it from opening.
    db->setParams({QStringLiteral("PATH=") + folder.path(), QStringLiteral("ENABLE BCD=FALSE"),
                   QStringLiteral("DEFAULT DRIVER=PARADOX")});
    QVERIFY2(db->open(), qPrintable(db->errorString()));
    QCOMPARE(db->qtDriverName(), QStringLiteral("QSQLITE"));
    QUIB_EXEC(db->connection(), QStringLiteral("CREATE TABLE hed (id integer)"));
    QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("quib.db"))));

    DbDatabase *missing = session.createDatabase();
    missing->setDriverName(QStringLiteral("STANDARD"));
    // A folder that does not exist makes open() fail; it is not created on the way.
    missing->setParams({QStringLiteral("PATH=") + folder.filePath(QStringLiteral("no/such/dir"))});
    QVERIFY(!missing->open());

    DbDatabase *empty = session.createDatabase();
    empty->setDriverName(QStringLiteral("STANDARD"));
    // No parameters were set, so there is no PATH to work with, and the failure has to come with a
    // message.
    QVERIFY(!empty->open());
    QVERIFY(!empty->errorString().isEmpty());
}

void TestDbSession::unknownAliasFails()
{
    DbSession session;
    QVERIFY(!session.openDatabase(QStringLiteral("NoSuchAlias")));
    QVERIFY(!session.errorString().isEmpty());
    // A failed attempt must leave no half-made database in the session's list.
    QVERIFY(session.databases().isEmpty());
}

void TestDbSession::defaultSession()
{
    // Asking again must give the same object, which the engine also lists among its sessions. It
    // can be opened like a session made by hand and gets a private folder of its own.
    DbSession *session = DbEngine::instance().defaultSession();
    QVERIFY(session);
    QCOMPARE(DbEngine::instance().defaultSession(), session);
    QCOMPARE(session->sessionName(), QStringLiteral("Default"));
    QVERIFY(DbEngine::instance().sessions().contains(session));
    QVERIFY(session->open());
    QVERIFY(QFileInfo(session->privateDir()).isDir());
}

// The title is worked out from the driver name and the parameters alone, so these rows need
// neither a file nor a server.
void TestDbSession::titles_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("title");
    QTest::newRow("SQLite file") << "QSQLITE"
                                 << QStringList{"DATABASE NAME=/home/anna/adatok/raktar.db"}
                                 << "raktar.db";
    QTest::newRow("SQLite in memory")
        << "QSQLITE" << QStringList{"DATABASE NAME=:memory:"} << ":memory:";
    // The path ends in a slash, and the title is still the last folder's name, not the empty text
    // after the slash.
    QTest::newRow("local tables folder")
        << "STANDARD" << QStringList{"PATH=/home/anna/tablak/"} << "tablak";
    // The key is in lower case and the value has blanks around it: the key is found regardless of
    // case and the blanks are dropped.
    QTest::newRow("server database")
        << "QPSQL"
        << QStringList{"SERVER NAME=db.example", "database name= konyveles ", "PASSWORD="}
        << "konyveles";
    // The server's name is not used in place of the missing one; the title stays empty.
    QTest::newRow("no database named")
        << "QPSQL" << QStringList{"SERVER NAME=db.example"} << QString();
    // For local tables only PATH counts, so a DATABASE NAME by itself gives no title.
    QTest::newRow("local tables without a path")
        << "STANDARD" << QStringList{"DATABASE NAME=/tmp/x.db"} << QString();
}

void TestDbSession::titles()
{
    QFETCH(QString, driver);
    QFETCH(QStringList, params);
    QFETCH(QString, title);
    QCOMPARE(DbDatabase::titleFor(driver, params), title);
}

void TestDbSession::sqliteNeedsItsFile_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<bool>("opens");
    // An empty name, one of blanks only and a missing parameter are all treated as no file.
    QTest::newRow("no name") << QStringList{"DATABASE NAME="} << false;
    QTest::newRow("blanks") << QStringList{"DATABASE NAME=  "} << false;
    QTest::newRow("no parameter") << QStringList{"CONNECT OPTIONS="} << false;
    QTest::newRow("in memory, asked for") << QStringList{"DATABASE NAME=:memory:"} << true;
    // The %1 is replaced by the sandbox folder when the test runs.
    QTest::newRow("file") << QStringList{"DATABASE NAME=%1/web.db"} << true;
}

// A connection without a file would write into a temporary database that
// vanishes with it; the user names the file (or :memory: on purpose).
void TestDbSession::sqliteNeedsItsFile()
{
    QFETCH(QStringList, params);
    QFETCH(bool, opens);
    for (QString &param : params)
        param.replace(QStringLiteral("%1"), QuibTest::sandbox());
    DbSession session;
    DbDatabase *db = session.createDatabase();
    db->setDriverName(QStringLiteral("QSQLITE"));
    db->setParams(params);
    QCOMPARE(db->open(), opens);
    QCOMPARE(db->isOpen(), opens);
    // The message is compared word for word, so a change to its text needs a change here. When the
    // database does open, a statement is run to show that the connection works.
    if (!opens)
        QCOMPARE(db->errorString(),
                 QStringLiteral("Az SQLite adatbázis állománya (DATABASE NAME) nincs megadva"));
    else
        QVERIFY(db->exec(QStringLiteral("create table t (v integer)")));
}

// A connection that a file names is made only after the login question,
// which names the server and the database; only the password typed there is
// used, and connect options cannot lead elsewhere.
void TestDbSession::confirmedConnectionAsksFirst()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::postgres());
    QVERIFY2(!target.driver.isEmpty(), qPrintable(m_env.error()));
    // The file carries the right password and options that point elsewhere.
    QStringList params = target.params;
    // If these options were followed, the connection would go to port 1 and not to the target's
    // port. The query for the server's port at the end shows which one was reached.
    params << QStringLiteral("CONNECT OPTIONS=port=1;connect_timeout=5");
    QList<DbLoginRequest> asked;
    // The handler holds typed and answer by reference, so each round below changes its reply
    // without setting it again.
    QString typed;
    bool answer = false;
    DbSession session;
    DbDatabase *db = session.createDatabase();
    db->setDriverName(target.driver);
    db->setParams(params);
    db->setConfirmBeforeConnecting(true);
    db->setLoginHandler([&](const DbLoginRequest &request, QString *, QString *password) {
        asked << request;
        *password = typed;
        return answer;
    });
    // First round: the question is refused. wasCancelled() tells this apart from a connection that
    // was tried and failed.
    QVERIFY(!db->open());
    QVERIFY(db->wasCancelled());
    QVERIFY(!db->isOpen());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].server, QStringLiteral("127.0.0.1:%1").arg(m_env.pg().port()));
    QCOMPARE(asked[0].database, target.name);
    QVERIFY(asked[0].beforeConnecting);
    QVERIFY(!asked[0].local);

    // Not the file's password: the question comes again without one typed.
    asked.clear();
    answer = true;
    typed.clear();
    QVERIFY(!db->open());
    // One question comes before connecting and at least one more after the attempt with no
    // password has failed. Had the password from the parameters been used, the first would have
    // been enough.
    QVERIFY(asked.size() >= 2);
    QVERIFY(!db->isOpen());

    asked.clear();
    // Third round: the right password is typed, so the question before connecting is the only one.
    typed = m_env.pg().password();
    QVERIFY2(db->open(), qPrintable(db->errorString()));
    QCOMPARE(asked.size(), 1);
    QSqlQuery q(db->connection());
    QVERIFY(q.exec(QStringLiteral("SELECT inet_server_port()")) && q.next());
    QCOMPARE(q.value(0).toInt(), m_env.pg().port());
}

void TestDbSession::confirmedLocalFileAsksFirst()
{
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::sqlite());
    int asked = 0;
    DbLoginRequest seen;
    DbSession session;
    DbDatabase *db = session.createDatabase();
    db->setDriverName(target.driver);
    db->setParams(target.params);
    db->setConfirmBeforeConnecting(true);
    db->setLoginHandler([&](const DbLoginRequest &request, QString *, QString *) {
        ++asked;
        seen = request;
        // The counter is raised before it is compared, so the first question is refused (1 > 1 is
        // false) and the second accepted (2 > 1).
        return asked > 1;
    });
    QVERIFY(!db->open());
    QVERIFY(db->wasCancelled());
    // SQLite creates a missing file when it opens and writes to one, so its absence shows that the
    // refusal came before anything was made.
    QVERIFY(!QFileInfo::exists(target.name));
    QVERIFY(db->open());
    QCOMPARE(asked, 2);
    QVERIFY(seen.local);
    // A local file has no server to name, and the question gives the whole path as the database.
    QVERIFY(seen.server.isEmpty());
    QCOMPARE(seen.database, target.name);
}

// After the server dropped the connection, the error says so, the layer
// knows it, and the connection is made again as it was.
void TestDbSession::reconnectAfterServerDroppedConnection()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::postgres());
    QVERIFY2(!target.driver.isEmpty(), qPrintable(m_env.error()));
    DbSession session;
    DbDatabase *db = session.createDatabase();
    db->setDriverName(target.driver);
    db->setParams(target.params);
    QVERIFY2(db->open(), qPrintable(db->errorString()));
    // The password stays with the open connection only.
    db->setParams(DbConfig::withoutPasswords(target.params));
    QVERIFY(db->exec(QStringLiteral("CREATE TABLE t (id integer)")));
    QVERIFY(!db->connectionLost());
    // Ends every other connection to this database. The condition on pg_backend_pid() spares the
    // connection that runs the query, so the query must not be sent through db itself.
    QVERIFY(m_env.pg().exec(target.name,
                            QStringLiteral("SELECT pg_terminate_backend(pid) FROM "
                                           "pg_stat_activity WHERE datname = current_database() "
                                           "AND pid <> pg_backend_pid()")));
    // The layer finds out about the drop when it next uses the connection: connectionLost() was
    // still false above and is true after this failure.
    QVERIFY(!db->exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    QVERIFY2(db->errorString().startsWith(
                 QStringLiteral("Megszakadt a kapcsolat az adatbázis-kiszolgálóval")),
             qPrintable(db->errorString()));
    QVERIFY(db->connectionLost());
    QSignalSpy reconnected(db, &DbDatabase::reconnected);
    // The parameters no longer hold the password, so the connection has to be made again with what
    // was kept from the first login.
    QVERIFY2(db->reconnect(), qPrintable(db->errorString()));
    QCOMPARE(reconnected.size(), 1);
    QVERIFY(!db->connectionLost());
    QVERIFY2(db->exec(QStringLiteral("INSERT INTO t VALUES (1)")), qPrintable(db->errorString()));
    DbCursor cursor(db->connection());
    QVERIFY2(cursor.exec(QStringLiteral("SELECT count(*) FROM t")),
             qPrintable(cursor.errorString()));
    std::vector<QVariant> cells;
    QCOMPARE(cursor.fetch(1, cells), 1);
    // One row: the insert that failed on the dropped connection stored nothing, and reconnect()
    // did not repeat it. The table was created outside a transaction, so it outlived the
    // connection.
    QCOMPARE(cells.front().toInt(), 1);
}

void TestDbSession::readOnlyFile()
{
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::sqlite());
    // The table is made first so that the file exists; SQLite does not create one when it is
    // opened read-only.
    QVERIFY(DbTestEnv::execAll(target, {QStringLiteral("CREATE TABLE t (id integer)")}));
    DbSession session;
    DbDatabase *writable = DbTestEnv::connect(session, target);
    QVERIFY(writable);
    QString why;
    QVERIFY(!writable->isReadOnlyFile(&why));
    QVERIFY(why.isEmpty());
    DbTestEnv::Target readOnly = target;
    // The same file is opened a second time with an option that forbids writing, while the first
    // connection can still write. The answer therefore belongs to the connection and not just to
    // the file.
    readOnly.params << QStringLiteral("CONNECT OPTIONS=QSQLITE_OPEN_READONLY");
    DbDatabase *db = DbTestEnv::connect(session, readOnly);
    QVERIFY(db);
    QVERIFY(db->isReadOnlyFile(&why));
    QVERIFY2(why.startsWith(QStringLiteral("az adatbázis-állomány csak olvasható")),
             qPrintable(why));
    // A folder that cannot be written: the journal a write needs has no place.
    if (::geteuid() == 0)
        QSKIP("root writes into read-only folders");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ro.sqlite"));
    QVERIFY(QFile::copy(target.name, file));
    // The folder can be read and entered but not written to. The file's own permissions are left
    // alone, so the reason given must be the folder.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    DbTestEnv::Target inFolder = target;
    inFolder.params = {QStringLiteral("DATABASE NAME=") + file};
    DbDatabase *folder = DbTestEnv::connect(session, inFolder);
    QVERIFY(folder);
    QVERIFY(folder->isReadOnlyFile(&why));
    QVERIFY2(why.contains(QStringLiteral("mappája nem írható")), qPrintable(why));
    session.removeDatabase(folder);
    // Write permission is given back, because QTemporaryDir cannot delete the file from a folder
    // it may not write to. The connection to the file is removed before that.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A killed program's session folders go at the next start; a live one's stay.
void TestDbSession::leftOverFoldersRemoved()
{
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    QVERIFY(gone.waitForFinished());
    // QProcess gives 0 as the id when its process is no longer running, and the lock then carries
    // 999999.
    const qint64 deadPid = gone.processId() > 0 ? gone.processId() : 999999;
    auto makeFolder = [](const QString &tag) {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quib-") + tag +
                          QStringLiteral("-XXXXXX"));
        // Otherwise the folder would be deleted as soon as the lambda returns and its local
        // QTemporaryDir is destroyed.
        dir.setAutoRemove(false);
        QDir().mkdir(dir.filePath(QStringLiteral("NET")));
        return dir.path();
    };
    const QString dead = makeFolder(QStringLiteral("killed"));
    // A lock as QLockFile writes it, of a process that is gone.
    QuibTest::writeFile(dead + QStringLiteral("/quib.lock"),
                        QByteArray::number(deadPid) + "\n" +
                            QCoreApplication::applicationName().toUtf8() + "\n" +
                            QSysInfo::machineHostName().toUtf8() + "\n");
    QuibTest::writeFile(dead + QStringLiteral("/NET/PDOXUSRS.NET"), "x");
    DbSession live;
    QVERIFY(live.open());
    // The name fits the pattern but there is no lock inside, so nothing tells whether its owner
    // has gone. Such a folder must be left in place, and the test deletes it itself at the end.
    const QString unrelated = makeFolder(QStringLiteral("nolock"));
    // Another test's program starting meanwhile may be the one removing it.
    DbSession::removeLeftOverFolders();
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(QFileInfo::exists(live.privateDir()));
    QVERIFY(QFileInfo::exists(live.netFileDir()));
    QVERIFY(QFileInfo::exists(unrelated));
    QDir(unrelated).removeRecursively();
}

QUIB_TEST_MAIN(TestDbSession)
#include "tst_dbsession.moc"
