/*
 * Tests the alias configuration: which aliases DbConfig accepts, what it writes to its file and
 * what comes back when another object loads it. Parameters travel as lists of "NAME=value"
 * strings, and a password among them must reach neither the alias nor the file. Each test starts
 * from a reset sandbox and a reset DbEngine, so the file it reads is one it wrote itself. The last
 * test goes the whole way, from a saved alias through DbEngine and DbSession to an open
 * connection.
 */
#include "dbtestenv.h"
#include "quibtest.h"

#include "platform/appdirs.h"
#include "platform/dbconfig.h"
#include "platform/dbengine.h"

#include <QFile>
#include <QFileInfo>

class TestDbConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests; when it fails, Qt Test runs none of them.
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }
    void init()
    {
        QuibTest::resetSandbox();
        // The engine is one instance for the whole process, so without the reset a configuration
        // read in one test would still be in force in the next.
        DbEngine::instance().resetConfig();
    }
    // Qt Test calls this after each test, a failed one too, so databases made by a test do not
    // pile up.
    void cleanup() { m_env.dropDatabases(); }

    void driversAreStandardAndQtDrivers();
    void defaultParamsPerDriver();
    void aliasesKeepOrderAcrossSave();
    void changeAndDelete();
    void refusesBadAliases_data();
    void refusesBadAliases();
    void savedFileHoldsNoPassword_data();
    void savedFileHoldsNoPassword();
    void passwordTypedIntoFileIsDropped();
    void fileIsOwnerOnly();
    void savedAliasConnects_data() { DbTestEnv::addBackendRows(); }
    void savedAliasConnects();

private:
    // Gives an empty text when the file cannot be opened, and an empty text contains no password
    // either. The callers therefore verify save() before they look for something that must be
    // absent.
    static QString fileText(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    DbTestEnv m_env;
};

void TestDbConfig::driversAreStandardAndQtDrivers()
{
    DbConfig config;
    const QStringList drivers = config.driverNames();
    QCOMPARE(drivers.value(0), QStringLiteral("STANDARD"));
    QVERIFY(drivers.contains(QStringLiteral("QSQLITE")));
    QVERIFY(drivers.contains(QStringLiteral("QPSQL")));
    // STANDARD is no Qt driver name; its aliases are opened through Qt's SQLite driver.
    QCOMPARE(DbConfig::qtDriverFor(QStringLiteral("STANDARD")), QStringLiteral("QSQLITE"));
}

void TestDbConfig::defaultParamsPerDriver()
{
    DbConfig config;
    const QStringList pg = config.defaultDriverParams(QStringLiteral("QPSQL"));
    QCOMPARE(DbConfig::paramValue(pg, QStringLiteral("PORT")), QStringLiteral("5432"));
    QVERIFY(DbConfig::hasParam(pg, QStringLiteral("SERVER NAME")));
    QVERIFY(DbConfig::hasParam(pg, QStringLiteral("DATABASE NAME")));
    QVERIFY(DbConfig::hasParam(pg, QStringLiteral("USER NAME")));
    // The defaults name no PASSWORD because an alias does not keep one; it is given when
    // connecting.
    QVERIFY(!DbConfig::hasParam(pg, QStringLiteral("PASSWORD")));
    const QStringList standard = config.defaultDriverParams(QStringLiteral("STANDARD"));
    QVERIFY(DbConfig::hasParam(standard, QStringLiteral("PATH")));
    QVERIFY(DbConfig::hasParam(config.defaultDriverParams(QStringLiteral("QSQLITE")),
                               QStringLiteral("DATABASE NAME")));
}

void TestDbConfig::aliasesKeepOrderAcrossSave()
{
    const QString path = AppDirs::configDir() + QStringLiteral("/dbengine.cfg");
    QCOMPARE(DbConfig::defaultFileName(), path);
    DbConfig config;
    // Nothing has been saved in this test yet: loading has to succeed without an earlier save.
    QVERIFY(config.load());
    // Zeta is added before Alpha on purpose: a store that sorts its names would return them the
    // other way round and fail the comparison below.
    QVERIFY(config.addAlias(QStringLiteral("Zeta"), QStringLiteral("QPSQL"),
                            {QStringLiteral("SERVER NAME=db.example"), QStringLiteral("PORT=5433"),
                             QStringLiteral("DATABASE NAME=shop")}));
    QVERIFY(config.addAlias(
        QStringLiteral("Alpha"), QStringLiteral("STANDARD"),
        {QStringLiteral("PATH=/data/tables"), QStringLiteral("DEFAULT DRIVER=PARADOX")}));
    QVERIFY2(config.save(), qPrintable(config.errorString()));

    DbConfig reread;
    QVERIFY(reread.load());
    QCOMPARE(reread.aliasNames(), (QStringList{QStringLiteral("Zeta"), QStringLiteral("Alpha")}));
    // Aliases are found whatever the case of the name, while aliasNames() keeps the spelling they
    // were added with.
    QCOMPARE(reread.aliasDriver(QStringLiteral("zeta")), QStringLiteral("QPSQL"));
    QCOMPARE(reread.aliasParams(QStringLiteral("Zeta")),
             (QStringList{QStringLiteral("SERVER NAME=db.example"), QStringLiteral("PORT=5433"),
                          QStringLiteral("DATABASE NAME=shop")}));
    QCOMPARE(reread.aliasParams(QStringLiteral("Alpha")),
             (QStringList{QStringLiteral("PATH=/data/tables"),
                          QStringLiteral("DEFAULT DRIVER=PARADOX")}));
}

void TestDbConfig::changeAndDelete()
{
    DbConfig config;
    QVERIFY(config.addAlias(QStringLiteral("One"), QStringLiteral("QSQLITE"),
                            {QStringLiteral("DATABASE NAME=/tmp/a.db")}));
    QVERIFY(config.addAlias(QStringLiteral("Two"), QStringLiteral("QSQLITE"),
                            {QStringLiteral("DATABASE NAME=/tmp/b.db")}));
    // The new list takes the place of the old parameters, and the name is again matched without
    // regard to case.
    QVERIFY(config.modifyAlias(QStringLiteral("one"), {QStringLiteral("DATABASE NAME=/tmp/c.db")}));
    QVERIFY(config.deleteAlias(QStringLiteral("Two")));
    // Deleting or changing an alias that does not exist returns false and adds nothing, as the
    // list read back below shows.
    QVERIFY(!config.deleteAlias(QStringLiteral("Two")));
    QVERIFY(!config.modifyAlias(QStringLiteral("Three"), {}));
    QVERIFY(config.save());

    DbConfig reread;
    QVERIFY(reread.load());
    QCOMPARE(reread.aliasNames(), QStringList{QStringLiteral("One")});
    QCOMPARE(reread.aliasParams(QStringLiteral("One")),
             QStringList{QStringLiteral("DATABASE NAME=/tmp/c.db")});
}

void TestDbConfig::refusesBadAliases_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("driver");
    // refusesBadAliases() adds "Existing" first, so this name differs from a taken one only in
    // case.
    QTest::newRow("taken, other case") << "EXISTING"
                                       << "QSQLITE";
    // Blanks alone count as no name.
    QTest::newRow("empty name") << "  "
                                << "QSQLITE";
    // The file puts the name in a heading such as [Shop]. A ']' would end that heading early, and
    // the line break of the next row would split it in two.
    QTest::newRow("bracket in name") << "a]b"
                                     << "QSQLITE";
    QTest::newRow("line break in name") << "a\nb"
                                        << "QSQLITE";
    QTest::newRow("unknown driver") << "Fresh"
                                    << "NOSUCHDRIVER";
    QTest::newRow("no driver") << "Fresh"
                               << "";
}

void TestDbConfig::refusesBadAliases()
{
    QFETCH(QString, name);
    QFETCH(QString, driver);
    DbConfig config;
    QVERIFY(config.addAlias(QStringLiteral("Existing"), QStringLiteral("QSQLITE"), {}));
    QVERIFY(!config.addAlias(name, driver, {}));
    QVERIFY(!config.errorString().isEmpty());
    // A refused alias leaves the list as it was.
    QCOMPARE(config.aliasNames(), QStringList{QStringLiteral("Existing")});
}

void TestDbConfig::savedFileHoldsNoPassword_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("password line")
        << QStringList{"USER NAME=anna", "PASSWORD=s3cr3t"} << QStringList{"USER NAME=anna"};
    // The parameter name is compared without regard to case and without the blanks around '='.
    QTest::newRow("password line, other case and blanks")
        << QStringList{"Password = s3cr3t", "PORT=5432"} << QStringList{"PORT=5432"};
    QTest::newRow("pwd line") << QStringList{"PWD=s3cr3t"} << QStringList{};
    // Only the password entry goes; the options on both sides of it stay, in their order.
    QTest::newRow("password in connect options")
        << QStringList{"CONNECT OPTIONS=sslmode=require;password=s3cr3t;connect_timeout=5"}
        << QStringList{"CONNECT OPTIONS=sslmode=require;connect_timeout=5"};
    // The quoted value has a blank inside. Cut at the first blank, the entry would leave "cr3t'"
    // behind, so the end has to be looked for after the closing quote.
    QTest::newRow("quoted password in conninfo")
        << QStringList{"CONNECT OPTIONS=host=h password='s3 cr3t' port=5"}
        << QStringList{"CONNECT OPTIONS=host=h port=5"};
    // Braces protect the semicolon within the value, so the entry ends after '}' and not at the
    // first ';'. The password sits in the value of DATABASE NAME here, so that parameter is
    // searched as well.
    QTest::newRow("pwd in odbc string")
        << QStringList{"DATABASE NAME=DRIVER={PostgreSQL};SERVER=x;UID=anna;PWD={s3;cr3t};"}
        << QStringList{"DATABASE NAME=DRIVER={PostgreSQL};SERVER=x;UID=anna;"};
}

void TestDbConfig::savedFileHoldsNoPassword()
{
    QFETCH(QStringList, params);
    QFETCH(QStringList, kept);
    DbConfig config;
    QVERIFY(config.addAlias(QStringLiteral("Shop"), QStringLiteral("QPSQL"), params));
    // The password is already gone from the alias in memory, before anything is saved.
    QCOMPARE(config.aliasParams(QStringLiteral("Shop")), kept);
    QVERIFY(config.save());
    const QString text = fileText(config.fileName());
    QVERIFY(text.contains(QStringLiteral("[Shop]")));
    // The two halves are looked for separately because some rows split the password with a blank
    // or a semicolon; a search for the whole word would miss a half left behind.
    QVERIFY2(!text.contains(QStringLiteral("s3")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("cr3t")));
    for (const QString &line : kept)
        QVERIFY2(text.contains(line), qPrintable(text));

    // Changing the alias with a password in the grid does not bring it back.
    QVERIFY(config.modifyAlias(QStringLiteral("Shop"), params));
    QVERIFY(config.save());
    QVERIFY(!fileText(config.fileName()).contains(QStringLiteral("s3")));
}

void TestDbConfig::passwordTypedIntoFileIsDropped()
{
    DbConfig config;
    // Nothing has been saved in this test, so the directory may have to be made before the file
    // can be opened.
    QVERIFY(AppDirs::ensureDir(AppDirs::configDir()));
    QFile file(config.fileName());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Hand]\nDRIVER=QPSQL\nUSER NAME=anna\nPASSWORD=s3cr3t\n");
    // Closing flushes the text to disk; load() opens the file by itself and could otherwise find
    // it empty.
    file.close();
    QVERIFY(config.load());
    QCOMPARE(config.aliasParams(QStringLiteral("Hand")),
             QStringList{QStringLiteral("USER NAME=anna")});
    // Loading dropped the password from the alias, so writing the aliases back replaces the typed
    // line too.
    QVERIFY(config.save());
    QVERIFY(!fileText(config.fileName()).contains(QStringLiteral("s3cr3t")));
}

void TestDbConfig::fileIsOwnerOnly()
{
    DbConfig config;
    QVERIFY(config.addAlias(QStringLiteral("A"), QStringLiteral("QSQLITE"), {}));
    QVERIFY(config.save());
    // The mask keeps just the read and write bits of group and others, and none of them may be
    // set. Owner and execute bits are not looked at.
    QCOMPARE(QFileInfo(config.fileName()).permissions() &
                 (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                  QFileDevice::WriteOther),
             QFileDevice::Permissions());
}

void TestDbConfig::savedAliasConnects()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    const DbTestEnv::Target target = m_env.fresh(backend);
    QVERIFY2(!target.driver.isEmpty(), qPrintable(m_env.error()));
    const QString password = DbConfig::paramValue(target.params, QStringLiteral("PASSWORD"));

    {
        DbConfig config;
        QVERIFY(config.addAlias(QStringLiteral("Target"), target.driver, target.params));
        QVERIFY(config.save());
        // QString::contains() is true for an empty text, so the check makes sense only for a
        // backend that has a password.
        if (!password.isEmpty())
            QVERIFY(!fileText(config.fileName()).contains(password));
    }
    // A fresh engine reads the alias from the file; the password comes with the
    // connection, as the connect dialog gives it.
    DbEngine::instance().resetConfig();
    DbSession session;
    DbDatabase *db = session.createDatabase(QStringLiteral("Target"));
    QVERIFY(db);
    db->setAliasName(QStringLiteral("Target"));
    // Only the password is given here; server, database and the rest have to come from the alias.
    if (!password.isEmpty())
        db->setParams({QStringLiteral("PASSWORD=") + password});
    QVERIFY2(db->open(), qPrintable(db->errorString()));
    QCOMPARE(db->effectiveDriver(), target.driver);
    // Declared after the session and so destroyed before it: the query lets go of the connection
    // first.
    QSqlQuery q(db->connection());
    QVERIFY(q.exec(QStringLiteral("SELECT 40 + 2")) && q.next());
    QCOMPARE(q.value(0).toInt(), 42);
}

QUIB_TEST_MAIN(TestDbConfig)
#include "tst_dbconfig.moc"
