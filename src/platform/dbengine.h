#pragma once

#include "dbconfig.h"
#include "dbdatabase.h"

#include <QList>
#include <QString>
#include <memory>

class DbSession;

// The database engine of the program: its configuration (drivers and
// aliases), the default session and the list of live sessions. Used from the
// window thread only.
class DbEngine
{
public:
    static DbEngine &instance();

    // The configuration, read from its file on first use.
    DbConfig &config();
    // Reads the configuration file again (another program may have changed it).
    bool reloadConfig();
    // Forgets the configuration so that the next use reads the file from the
    // config folder as it is then (tests that move the folder).
    void resetConfig();

    // The session used when a caller names none; created on first use.
    DbSession *defaultSession();
    QList<DbSession *> sessions() const { return m_sessions; }
    DbSession *findSession(const QString &name) const;
    // "prefix" followed by the lowest number no live session uses.
    QString uniqueSessionName(const QString &prefix) const;

    // Asked by every connection whose server wants a password it was not
    // given; the window layer sets it at start-up.
    void setLoginHandler(DbLoginHandler handler) { m_loginHandler = std::move(handler); }
    DbLoginHandler loginHandler() const { return m_loginHandler; }

private:
    friend class DbSession;
    DbEngine() = default;
    void registerSession(DbSession *session);
    void unregisterSession(DbSession *session);

    std::unique_ptr<DbConfig> m_config;
    QList<DbSession *> m_sessions;
    DbSession *m_defaultSession = nullptr;
    DbLoginHandler m_loginHandler;
};
