#pragma once

#include "pgserver.h"

#include "platform/dbdatabase.h"
#include "platform/dbsession.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

// Database tests run every case on SQLite and on PostgreSQL. DbTestEnv uses
// the test run's throwaway PostgreSQL cluster (one of its own when the test
// runs by hand, see PgTestServer) and hands each test a fresh, empty database
// on the backend it asks for.
class DbTestEnv
{
public:
    static QString sqlite() { return QStringLiteral("SQLite"); }
    static QString postgres() { return QStringLiteral("PostgreSQL"); }

    // The "backend" column with one row per server.
    static void addBackendColumn() { QTest::addColumn<QString>("backend"); }
    static void addBackendRows()
    {
        addBackendColumn();
        QTest::newRow("SQLite") << sqlite();
        QTest::newRow("PostgreSQL") << postgres();
    }

    // Call from initTestCase. False (with a reason to fail on) only when the
    // binaries exist but the cluster would not start.
    bool start()
    {
        m_skipReason = PgTestServer::missingReason();
        if (!m_skipReason.isEmpty())
            return true;
        return m_pg.start();
    }
    QString error() const { return m_pg.errorString(); }
    QString skipReason() const { return m_skipReason; }
    PgTestServer &pg() { return m_pg; }

    struct Target
    {
        QString driver;     // engine driver
        QStringList params; // connection parameters, password included
        QString name;       // file or database name
    };

    // A fresh database; an empty driver with error() on failure.
    Target fresh(const QString &backend)
    {
        Target target;
        if (backend == sqlite()) {
            target.name = m_dir.filePath(QStringLiteral("test%1.sqlite").arg(++m_counter));
            target.driver = QStringLiteral("QSQLITE");
            target.params = {QStringLiteral("DATABASE NAME=") + target.name};
            return target;
        }
        target.name = m_pg.createDatabase();
        if (target.name.isEmpty())
            return target;
        m_databases << target.name;
        target.driver = QStringLiteral("QPSQL");
        target.params = m_pg.connectionParams(target.name);
        return target;
    }

    // A fresh database holding what statements make; an empty driver (with
    // the failing statement and its error logged) on failure.
    Target freshWith(const QString &backend, const QStringList &statements)
    {
        const Target target = fresh(backend);
        if (target.driver.isEmpty() || !execAll(target, statements))
            return {};
        return target;
    }

    // Opens a connection of the session on target; nullptr on failure.
    static DbDatabase *connect(DbSession &session, const Target &target)
    {
        DbDatabase *db = session.createDatabase();
        if (!db)
            return nullptr;
        db->setDriverName(target.driver);
        db->setParams(target.params);
        if (!db->open()) {
            qWarning() << "connect failed:" << db->errorString();
            return nullptr;
        }
        return db;
    }

    // Runs statements on target through a connection of its own; false, with
    // a warning naming the statement, at the first that fails.
    static bool execAll(const Target &target, const QStringList &statements)
    {
        DbSession session;
        DbDatabase *db = connect(session, target);
        if (!db)
            return false;
        for (const QString &statement : statements) {
            QSqlQuery query(db->connection());
            if (!query.exec(statement)) {
                qWarning() << statement << query.lastError().text();
                return false;
            }
        }
        return true;
    }

    // The rows of a query, one "a|b|NULL" text per row (the error text when
    // it fails), for comparing what landed in a table.
    static QStringList rowTexts(const QSqlDatabase &db, const QString &sql)
    {
        QStringList out;
        QSqlQuery query(db);
        if (!query.exec(sql))
            return {QStringLiteral("<error> ") + query.lastError().text()};
        while (query.next()) {
            QStringList cells;
            for (int i = 0; i < query.record().count(); ++i)
                cells << (query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // Drops the PostgreSQL databases made so far (call from cleanup()).
    void dropDatabases()
    {
        for (const QString &name : std::as_const(m_databases))
            m_pg.dropDatabase(name);
        m_databases.clear();
    }

private:
    PgTestServer m_pg;
    QTemporaryDir m_dir;
    QString m_skipReason;
    QStringList m_databases;
    int m_counter = 0;
};

// Skips a PostgreSQL row when the server binaries are missing.
#define QUIB_NEED_BACKEND(env, backend)                                                            \
    do {                                                                                           \
        if ((backend) == DbTestEnv::postgres() && !(env).skipReason().isEmpty())                   \
            QSKIP(qPrintable((env).skipReason()));                                                 \
    } while (false)

// Runs statements on a connection, failing the test on the first error.
#define QUIB_EXEC(db, sql)                                                                         \
    do {                                                                                           \
        QSqlQuery quibExecQuery(db);                                                               \
        QVERIFY2(quibExecQuery.exec(sql), qPrintable(quibExecQuery.lastError().text()));           \
    } while (false)
