#pragma once

#include "dbtestenv.h"

#include <memory>

// Base of the test classes whose every case works on a fresh database of its
// row's backend: the server starts once, each case gets a session of its own,
// and the case's databases are dropped after it.
class DbTestCase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }
    void init()
    {
        m_session = std::make_unique<DbSession>();
        m_db = nullptr;
    }
    void cleanup()
    {
        m_db = nullptr;
        m_session.reset();
        m_env.dropDatabases();
    }

protected:
    // A fresh, empty database on backend, connected into m_db.
    bool openEmpty(const QString &backend)
    {
        const DbTestEnv::Target target = m_env.fresh(backend);
        if (target.driver.isEmpty())
            return false;
        m_db = DbTestEnv::connect(*m_session, target);
        return m_db != nullptr;
    }
    QSqlDatabase sql() const { return m_db->connection(); }

    DbTestEnv m_env;
    std::unique_ptr<DbSession> m_session;
    DbDatabase *m_db = nullptr;
};
