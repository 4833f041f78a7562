#pragma once

#include "sqltext.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class DbSession;
class DbMetadata;

// Asked when the server wants a password that the connection does not have.
// Fills in the user name (given as the one tried) and the password and returns
// true, or returns false to give up.
using DbLoginHandler =
    std::function<bool(const QString &databaseName, QString *userName, QString *password)>;

// One database connection of a session: opened through an alias of the
// engine configuration or through a driver with a parameter list. Each object
// owns a Qt SQL connection with a name of its own, so two windows that connect
// to the same database never share or drop each other's connection.
//
// Parameters are "NAME=value" lines. Server drivers read SERVER NAME, PORT,
// DATABASE NAME, USER NAME (or USERNAME), PASSWORD and CONNECT OPTIONS (the Qt
// driver's connect options); QSQLITE reads DATABASE NAME; STANDARD reads PATH
// (a SQLite file, or a folder holding quib.db). Parameters given to the object
// take precedence over the alias's.
class DbDatabase : public QObject
{
    Q_OBJECT

public:
    ~DbDatabase() override;

    DbSession *session() const { return m_session; }
    // The name the session knows the connection by (the class library's DatabaseName).
    QString databaseName() const { return m_databaseName; }
    // The Qt SQL connection name, unique in the process.
    QString connectionName() const { return m_connectionName; }

    QString aliasName() const { return m_aliasName; }
    void setAliasName(const QString &alias) { m_aliasName = alias; }
    QString driverName() const { return m_driverName; }
    void setDriverName(const QString &driver) { m_driverName = driver; }
    QStringList params() const { return m_params; }
    void setParams(const QStringList &params) { m_params = params; }
    // Whether a login question may be asked (the default).
    bool loginPrompt() const { return m_loginPrompt; }
    void setLoginPrompt(bool on) { m_loginPrompt = on; }
    // Overrides the engine's login handler for this connection.
    void setLoginHandler(DbLoginHandler handler) { m_loginHandler = std::move(handler); }

    // The engine driver in use: the alias's driver, else driverName().
    QString effectiveDriver() const;
    // The parameters in use: the alias's, overridden by params().
    QStringList effectiveParams() const;
    QString qtDriverName() const;
    SqlDialect dialect() const;

    // Connects; false with errorString(). When the server asks for a password
    // that was not given and the login prompt is on, the login handler is
    // asked (up to three times).
    bool open();
    void close();
    bool isOpen() const;
    QString errorString() const { return m_error; }

    // The Qt SQL connection, for use on the thread that opened it.
    QSqlDatabase connection() const;
    DbMetadata metadata() const;

    bool startTransaction();
    bool commit();
    bool rollback();
    // Whether a transaction is open, asked from the server's client library, so
    // a BEGIN typed as SQL counts too.
    bool inTransaction() const;

Q_SIGNALS:
    void opened();
    void aboutToClose();
    void closed();

private:
    friend class DbSession;
    DbDatabase(DbSession *session, const QString &databaseName, const QString &connectionName);

    bool configure(QSqlDatabase &db, const QString &driver, const QStringList &params);
    bool serverWantsPassword(const QSqlDatabase &db) const;
    bool runTransactionCommand(const char *command);

    DbSession *m_session;
    QString m_databaseName;
    QString m_connectionName;
    QString m_aliasName;
    QString m_driverName;
    QStringList m_params;
    bool m_loginPrompt = true;
    DbLoginHandler m_loginHandler;
    QString m_error;
    // Drivers whose client library cannot be asked keep the state here.
    bool m_transactionFlag = false;
};
