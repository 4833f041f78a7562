#pragma once

#include "dbpg.h"
#include "sqltext.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

class DbSession;
class DbMetadata;

// Asked when the server wants a password that the connection does not have,
// with the connection's title(). Fills in the user name (given as the one
// tried) and the password and returns true, or returns false to give up.
using DbLoginHandler =
    std::function<bool(const QString &databaseTitle, QString *userName, QString *password)>;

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
//
// An SQLite file runs in WAL mode with a busy timeout of five seconds, so a
// result that is still being read never locks another connection or window
// out of the file. A PostgreSQL connection keeps read connections beside it
// (same server, database and user) on which DbCursor reads results outside a
// transaction; session settings (SET, RESET, DISCARD) run through the layer
// are repeated on them.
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
    // What the user knows the connection by: its alias; through a driver,
    // the database file's name or the server's database (titleFor()), as the
    // session's name for it (the driver's name and a number) means nothing
    // to the user; that name when the parameters name no database.
    QString title() const;
    // The database that a driver's parameters name: a file's name without
    // its folder (SQLite, the local tables' PATH), else the server's
    // database name; empty when they name none.
    static QString titleFor(const QString &driver, const QStringList &params);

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

    // Runs one statement whose result is not wanted, with params bound to its
    // "?" placeholders in order (see DbCursor); rowsAffected gets the rows it
    // changed (-1 when unknown). False with errorString(). Inside a
    // transaction a statement that fails is undone alone, through a savepoint
    // of its own: the rest of the transaction stays as it was, on every server.
    bool exec(const QString &sql, const QVariantList &params = {}, qint64 *rowsAffected = nullptr);

    // Starts a transaction; inside an open one it makes a savepoint instead,
    // which the matching commit() releases and rollback() rolls back to.
    bool startTransaction();
    // Ends the innermost level: releases the savepoint of a nested
    // startTransaction(), else commits the transaction.
    bool commit();
    // Undoes the innermost level: back to the savepoint of a nested
    // startTransaction(), else the whole transaction.
    bool rollback();
    // Whether a transaction is open, asked from the server's client library, so
    // a BEGIN typed as SQL counts too.
    bool inTransaction() const;
    // 0 outside a transaction, else 1 plus the savepoints nested
    // startTransaction() calls made and nothing has ended yet.
    int transactionDepth() const;
    // Named savepoints inside an open transaction (the name is quoted as an
    // identifier). A failed statement after savepoint() leaves the
    // transaction usable again once rollbackTo() the savepoint ran.
    bool savepoint(const QString &name);
    bool rollbackTo(const QString &name);
    bool release(const QString &name);

    // The layer's object of a Qt connection, when it made the connection and
    // the caller is on its thread; nullptr otherwise.
    static DbDatabase *fromConnection(const QSqlDatabase &db);
    // Told by the layer after every statement it ran on db: keeps the
    // transaction signal and the read connections' settings up to date.
    static void statementRan(const QSqlDatabase &db, const QString &statement, bool ok);

    // A read connection (PostgreSQL): an idle one of the pool or a new one,
    // with the session's settings; nullptr with *error when none can be made.
    DbPg::Connection takeReadConnection(QString *error);
    // Has the server plan statement on the read connection taken next,
    // without waiting for it: the catalog look-ups of the table it reads
    // then overlap the caller's own work on the session. Nothing happens
    // when no read connection is idle.
    void planAheadOnReadConnection(const QString &statement);
    // Back to the pool once its transaction is over (closed when the pool
    // holds enough or the database is closed).
    void giveBackReadConnection(DbPg::Connection conn);
    int idleReadConnections() const { return int(m_readPool.size()); }
    // The session settings that read connections repeat, in order.
    QStringList sessionSettings() const { return m_sessionSettings; }

Q_SIGNALS:
    void opened();
    void aboutToClose();
    void closed();
    // A transaction began or ended (through the layer or a statement run by it).
    void transactionStateChanged(bool inTransaction);

private:
    friend class DbSession;
    DbDatabase(DbSession *session, const QString &databaseName, const QString &connectionName);

    bool configure(QSqlDatabase &db, const QString &driver, const QStringList &params);
    bool serverWantsPassword(const QSqlDatabase &db) const;
    bool runTransactionCommand(const char *command);
    bool runControl(const QString &sql);
    void afterOpen();
    void noteTransactionState();
    void dropReadConnections();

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
    bool m_lastTransactionState = false;
    // Savepoints of nested startTransaction() calls, innermost last.
    QStringList m_levels;
    std::vector<DbPg::Connection> m_readPool;
    // Session settings to repeat on read connections, and how many of them
    // each read connection has had.
    QStringList m_sessionSettings;
    QHash<PGconn *, qsizetype> m_settingsApplied;
};
