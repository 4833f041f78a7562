/*
 * Holds the state the program shares about its databases: one engine object with the
 * configuration, the live sessions and the default session. The configuration and the default
 * session are made on first request, and sessions add and remove themselves through the two
 * private methods at the end.
 */
#include "dbengine.h"

#include "dbsession.h"

#include <QCoreApplication>

DbEngine &DbEngine::instance()
{
    // Never destroyed: sessions unregister from it until the very end of the process.
    static DbEngine *engine = new DbEngine;
    return *engine;
}

DbConfig &DbEngine::config()
{
    if (!m_config) {
        m_config = std::make_unique<DbConfig>();
        m_config->load();
    }
    return *m_config;
}

bool DbEngine::reloadConfig()
{
    return config().load();
}

void DbEngine::resetConfig()
{
    // References handed out by config() earlier dangle after this, so callers must fetch a new
    // one.
    m_config.reset();
}

DbSession *DbEngine::defaultSession()
{
    if (!m_defaultSession) {
        // Lives as long as the application object, so its folder goes with it.
        m_defaultSession = new DbSession(QStringLiteral("Default"), QCoreApplication::instance());
        QObject::connect(m_defaultSession, &QObject::destroyed, m_defaultSession,
                         [this] { m_defaultSession = nullptr; });
    }
    return m_defaultSession;
}

DbSession *DbEngine::findSession(const QString &name) const
{
    for (DbSession *session : m_sessions)
        if (session->sessionName().compare(name, Qt::CaseInsensitive) == 0)
            return session;
    return nullptr;
}

QString DbEngine::uniqueSessionName(const QString &prefix) const
{
    // The search ignores case and fills gaps: with "session1" and "Session3" live, the prefix
    // "Session" gives "Session2".
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!findSession(name))
            return name;
    }
}

void DbEngine::registerSession(DbSession *session)
{
    if (!m_sessions.contains(session))
        m_sessions.append(session);
}

void DbEngine::unregisterSession(DbSession *session)
{
    m_sessions.removeAll(session);
    if (m_defaultSession == session)
        m_defaultSession = nullptr;
}
