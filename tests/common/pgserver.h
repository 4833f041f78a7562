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
// Under CTest the database tests share one cluster per test run (a fixture:
// quib_pgfixture starts it before the first of them and stops it after the
// last). start() then attaches to that cluster instead of making one, and the
// object only drops the databases it made when it goes away. Roles belong to
// the whole cluster, so a test names its roles apart from other tests'.
//
// Needs only QtCore and QtSql, so a benchmark may compile this file directly.
class PgTestServer
{
public:
    enum class Cluster {
        // The test run's shared cluster when there is one, else one of its own.
        SharedWhenRunning,
        // Always one of its own, for a test that stops or reconfigures it.
        Own,
    };

    explicit PgTestServer(Cluster cluster = Cluster::SharedWhenRunning);
    ~PgTestServer();
    PgTestServer(const PgTestServer &) = delete;
    PgTestServer &operator=(const PgTestServer &) = delete;

    // The folder holding initdb and pg_ctl (newest version under
    // /usr/lib/postgresql/*/bin, else the one holding initdb on PATH); empty
    // when PostgreSQL is not installed.
    static QString binDir();
    // Why a test must skip: empty when the server binaries are present.
    static QString missingReason();

    // Creates and starts the cluster, or attaches to the test run's; false
    // with errorString() on failure.
    bool start();
    void stop();
    bool isRunning() const { return m_running; }
    // Whether start() attached to the test run's shared cluster.
    bool isShared() const { return m_shared; }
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
    // Creates a login role that must give a password over TCP; a role of
    // that name left by an earlier case gets the new password.
    bool createRole(const QString &role, const QString &password);

    // Connection parameters in the engine's "NAME=value" form, password included.
    QStringList connectionParams(const QString &database) const;

    // For the test run's set-up: the file through which the run's tests find
    // the shared cluster, in folder, for the test runner runnerPid (the
    // process that starts the set-up, the tests and the clean-up alike).
    static QString runStateFile(const QString &folder, qint64 runnerPid);
    // Starts a cluster that outlives this process, writes how to reach it
    // into stateFile, and leaves a watchdog that stops it when runnerPid ends.
    bool startForRun(const QString &stateFile, qint64 runnerPid);
    // Stops the cluster that stateFile names and removes its folder and the
    // file; true when there was none.
    static bool stopForRun(const QString &stateFile, QString *error);

private:
    bool runAsServerUser(const QString &program, const QStringList &args, QString *output,
                         int timeoutMs = 60000);
    bool attachToRun();
    bool startOwn(qint64 watchedPid);
    bool startOnce();
    void startWatchdog(qint64 watchedPid);

    Cluster m_cluster;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_binDir;
    QString m_dataDir;
    QString m_sharedSocketDir;
    QString m_runStateFile;
    QString m_password;
    QString m_error;
    QStringList m_databases;
    int m_port = 0;
    qint64 m_watchdogPid = 0;
    bool m_running = false;
    bool m_shared = false;
    int m_databaseCounter = 0;
};
