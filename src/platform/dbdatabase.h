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

// What the login question names.
struct DbLoginRequest
{
    // What the user knows the database by (DbDatabase::title()); the whole
    // file name of a local database.
    QString database;
    // The server: its host and port; empty for a database in a local file.
    QString server;
    // A local file: there is no user name or password to give.
    bool local = false;
    // Asked before connecting at all (a connection that a file names), not
    // because the server wanted a password.
    bool beforeConnecting = false;
};

// Asked when the server wants a password that the connection does not have,
// and before a connection that must be confirmed. Fills in the user name
// (given as the one tried) and the password and returns true, or returns
// false to give up.
using DbLoginHandler =
    std::function<bool(const DbLoginRequest &request, QString *userName, QString *password)>;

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
// An SQLite file keeps its journal mode: a database browser does not change
// a file it only opens (WAL would need write access to the file's folder for
// every reader, and other programs would find the file changed). With a
// rollback journal a result still being read holds the file's read lock
// until it rests (DbCursor::rest(): a grid's result when nobody reads it, and
// at once when a write of this thread waits for the lock); other writers
// wait up to a busy timeout of five seconds. The program's own databases
// (setProgramDatabase()) run in WAL mode, so readers and writers never wait
// for each other.
//
// A PostgreSQL connection keeps read connections beside it (same server,
// database and user) on which DbCursor reads results outside a transaction;
// session settings (SET, RESET, DISCARD) run through the layer are repeated
// on them.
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
    // The database is a file of the program's own (the news database), not a
    // user's: an SQLite file is switched to WAL mode when it opens.
    void setProgramDatabase(bool on) { m_programDatabase = on; }
    bool isProgramDatabase() const { return m_programDatabase; }
    // Whether a login question may be asked (the default).
    bool loginPrompt() const { return m_loginPrompt; }
    void setLoginPrompt(bool on) { m_loginPrompt = on; }
    // Overrides the engine's login handler for this connection.
    void setLoginHandler(DbLoginHandler handler) { m_loginHandler = std::move(handler); }
    // The connection is made only after the login question, whatever the
    // server wants: a connection that a file names (opening a file is no
    // consent to connecting where it points). Only the password typed there
    // is used, never one the parameters carry, and connect options that
    // would lead elsewhere than the server and database the question names
    // are dropped.
    void setConfirmBeforeConnecting(bool on) { m_confirmFirst = on; }
    // The last open() ended because the login question was cancelled.
    bool wasCancelled() const { return m_cancelled; }
    // The server a driver's parameters name ("host:port"); empty for a
    // database in a local file.
    static QString serverFor(const QString &driver, const QStringList &params);
    // Whether a driver keeps its database in a local file (SQLite, the
    // local tables).
    static bool isLocalDriver(const QString &driver);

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

    // Whether the server has dropped the connection (a restart, a closed
    // session): asked of the client library after a failure; a connection
    // that looks fine is tried with a statement that changes nothing.
    bool connectionLost();
    // Connects again as the connection was made (the same server, user and
    // password), after the server dropped it. Results read through the old
    // connection are gone; a transaction that was open is lost with it.
    // False with errorString().
    bool reconnect();
    // A local database file that cannot be written (the file or its folder
    // is read-only): true with the reason in *why.
    bool isReadOnlyFile(QString *why = nullptr) const;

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
    // reconnect() made the connection again: what read rows through the old
    // one reads them again.
    void reconnected();
    // A transaction began or ended (through the layer or a statement run by it).
    void transactionStateChanged(bool inTransaction);

private:
    friend class DbSession;
    DbDatabase(DbSession *session, const QString &databaseName, const QString &connectionName);

    bool configure(QSqlDatabase &db, const QString &driver, const QStringList &params);
    DbLoginRequest loginRequest(bool beforeConnecting) const;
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
    bool m_programDatabase = false;
    bool m_confirmFirst = false;
    // open() succeeded and close() has not run since (Qt's driver tells a
    // connection the server dropped as closed).
    bool m_opened = false;
    bool m_cancelled = false;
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
