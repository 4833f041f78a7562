#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QTemporaryDir;

// A throwaway PostgreSQL cluster for tests and benchmarks: initdb into a
// temporary folder, a server on 127.0.0.1 at a free port with its socket in
// the same folder, run as the postgres user when the process runs as root.
// The cluster is stopped and its folder removed when the object goes away, at
// process exit, and by a watchdog when the process dies without cleaning up.
//
// Needs only QtCore and QtSql, so a benchmark may compile this file directly.
class PgTestServer
{
public:
    PgTestServer();
    ~PgTestServer();
    PgTestServer(const PgTestServer &) = delete;
    PgTestServer &operator=(const PgTestServer &) = delete;

    // The folder holding initdb and pg_ctl (newest version under
    // /usr/lib/postgresql/*/bin, else the one holding initdb on PATH); empty
    // when PostgreSQL is not installed.
    static QString binDir();
    // Why a test must skip: empty when the server binaries are present.
    static QString missingReason();

    // Creates and starts the cluster; false with errorString() on failure.
    bool start();
    void stop();
    bool isRunning() const { return m_running; }
    QString errorString() const { return m_error; }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString userName() const { return QStringLiteral("postgres"); }
    // The superuser's password (connections over TCP must give it).
    QString password() const { return m_password; }
    QString socketDir() const;
    QString psqlPath() const;

    // Creates an empty database with a fresh name and returns the name; empty
    // with errorString() on failure.
    QString createDatabase(const QString &prefix = QStringLiteral("quibtest"));
    bool dropDatabase(const QString &name);
    // Runs statements as the superuser in the database (one call may hold several).
    bool exec(const QString &database, const QString &sql);
    // Creates a login role that must give a password over TCP.
    bool createRole(const QString &role, const QString &password);

    // Connection parameters in the engine's "NAME=value" form, password included.
    QStringList connectionParams(const QString &database) const;

private:
    bool runAsServerUser(const QString &program, const QStringList &args, QString *output,
                         int timeoutMs = 60000);
    bool startOnce();
    void startWatchdog();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_binDir;
    QString m_dataDir;
    QString m_password;
    QString m_error;
    int m_port = 0;
    qint64 m_watchdogPid = 0;
    bool m_running = false;
    int m_databaseCounter = 0;
};
