/*
 * Runs PostgreSQL clusters for tests by driving initdb, pg_ctl and psql as child processes.
 * start() either attaches to the run's cluster through a state file or builds one with startOwn(),
 * which prepares a folder, tries ports through startOnce() and leaves a detached watchdog.
 * startForRun() takes the same path, then writes the state file and gives up ownership, so that
 * stopForRun() can end the cluster from a later process. Running objects sit in one process-wide
 * list, which stop() and the exit handler share. exec() works only while m_running is set, and the
 * database and role helpers go through it.
 */
#include "pgserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QVersionNumber>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Names both the system account that runs the server and the cluster's superuser. userName() and
// the watchdog script spell the same name out again, so the three must change together.
const char serverUser[] = "postgres";

// Servers still running; the exit handler stops what a test forgot.
std::vector<PgTestServer *> &runningServers()
{
    // Built on the first call, which comes before the exit handler is registered. Static objects
    // and exit handlers are undone in reverse order, so the list still exists when the handler
    // runs.
    static std::vector<PgTestServer *> servers;
    return servers;
}

// Keeps the handler registered once per process, however many servers start.
std::once_flag exitHandlerOnce;

void stopAllAtExit()
{
    // A copy, because stop() erases the server from the shared list and would invalidate the
    // iterators of a loop over it.
    const std::vector<PgTestServer *> servers = runningServers();
    for (PgTestServer *server : servers)
        server->stop();
}

bool runningAsRoot()
{
    // The effective user counts, as it decides whether chown and runuser will work.
    return ::geteuid() == 0;
}

bool executable(const QString &path)
{
    // The isFile() test matters because folders usually carry the execute bit too.
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

int freePort()
{
    // Listening on port 0 lets the system pick a free port. The probe closes on return, which
    // frees the port for the server; 0 means that none was found.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

QString randomPassword()
{
    // Letters and digits only, so the password can stand unescaped in the password file and in a
    // "key=value" line. The array holds 57 characters and a closing NUL: sizeof gives 58, and
    // bounded(57) draws an index from 0 to 56.
    static const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < 24; ++i)
        out += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))]);
    return out;
}

// Hands a path to the server user, so initdb and the server may write there.
bool giveToServerUser(const QString &path)
{
    // Without root the server runs as the current user, who already owns what this process
    // creates.
    if (!runningAsRoot())
        return true;
    const passwd *pw = ::getpwnam(serverUser);
    if (!pw)
        return false;
    // Changes this one path, not what lies below it, so startOwn() hands over the folder, the
    // socket folder and the password file one by one.
    return ::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) == 0;
}

// The test run's state file: "key=value" lines.
QHash<QString, QString> readState(const QString &path)
{
    // A file that can't be opened gives an empty result, which callers take to mean that the run
    // has no cluster.
    QHash<QString, QString> state;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return state;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Splits at the first '=', so a value may contain more of them: "port=5433" has it at 4
        // and gives "port" and "5433". Lines with no '=' or nothing before it are skipped.
        const qsizetype at = line.indexOf(QLatin1Char('='));
        if (at > 0)
            state.insert(line.left(at), line.mid(at + 1));
    }
    return state;
}

// Where the test runner's fixture said the shared cluster's state lives.
const char stateFolderVariable[] = "QUIB_TEST_PGSERVER";

} // namespace

PgTestServer::PgTestServer(Cluster cluster) : m_cluster(cluster) {}

PgTestServer::~PgTestServer()
{
    stop();
}

QString PgTestServer::binDir()
{
    QString best;
    QVersionNumber bestVersion;
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    const QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &version : versions) {
        const QString bin = root.filePath(version + QStringLiteral("/bin"));
        if (!executable(bin + QStringLiteral("/initdb")) ||
            !executable(bin + QStringLiteral("/pg_ctl")))
            continue;
        // Compared as version numbers, because as text "9.6" would sort above "16".
        const QVersionNumber number = QVersionNumber::fromString(version);
        if (best.isEmpty() || number > bestVersion) {
            best = bin;
            bestVersion = number;
        }
    }
    if (!best.isEmpty())
        return best;
    // Reached only when no versioned folder holds both programs. pg_ctl must lie beside the initdb
    // found, so that the two come from one installation.
    const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    if (!initdb.isEmpty()) {
        const QString dir = QFileInfo(initdb).absolutePath();
        if (executable(dir + QStringLiteral("/pg_ctl")))
            return dir;
    }
    return {};
}

QString PgTestServer::missingReason()
{
    if (binDir().isEmpty())
        return QStringLiteral("PostgreSQL server binaries (initdb, pg_ctl) not found under "
                              "/usr/lib/postgresql/*/bin; install the postgresql package");
    return {};
}

QString PgTestServer::socketDir() const
{
    // An attached object has no m_dir, so the folder comes from the state file. Otherwise it is
    // derived from m_dir, and is empty before a cluster folder exists.
    if (m_shared)
        return m_sharedSocketDir;
    return m_dir ? m_dir->path() + QStringLiteral("/sock") : QString();
}

QString PgTestServer::psqlPath() const
{
    // Falls back to PATH because binDir() checks for initdb and pg_ctl but not for psql.
    const QString bundled = m_binDir + QStringLiteral("/psql");
    if (executable(bundled))
        return bundled;
    return QStandardPaths::findExecutable(QStringLiteral("psql"));
}

bool PgTestServer::runAsServerUser(const QString &program, const QStringList &args, QString *output,
                                   int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The child should not start in the caller's current folder, which the server user may be
    // unable to enter. stopForRun() has no m_dir, hence the general temporary folder.
    process.setWorkingDirectory(m_dir ? m_dir->path() : QDir::tempPath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps the tools' messages in one language whatever the tester's locale is.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    if (runningAsRoot()) {
        // The "--" ends runuser's own options, so "-D" and the like reach the program.
        QStringList wrapped{QStringLiteral("-u"), QString::fromLatin1(serverUser),
                            QStringLiteral("--"), program};
        wrapped += args;
        process.start(QStringLiteral("runuser"), wrapped);
    } else {
        process.start(program, args);
    }
    // Starting gets up to 10 seconds of its own, on top of timeoutMs. A child that overruns is
    // killed when process is destroyed on return.
    const bool done = process.waitForStarted(10000) && process.waitForFinished(timeoutMs);
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    if (!done || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // A program that ended explains itself in its merged output; one that never started or
        // timed out leaves only Qt's error text.
        m_error = QFileInfo(program).fileName() + QStringLiteral(" failed: ") +
                  (done ? text.trimmed() : process.errorString());
        return false;
    }
    return true;
}

bool PgTestServer::start()
{
    // A second call changes nothing, so callers may start without asking isRunning() first.
    if (m_running)
        return true;
    m_error.clear();
    // Failing to attach is no error: control falls through to a private cluster, watched through
    // this process's own id.
    if (m_cluster == Cluster::SharedWhenRunning && attachToRun())
        return true;
    return startOwn(QCoreApplication::applicationPid());
}

// The test run's cluster, when the runner started one for this process's
// test (the test runner is this process's parent).
bool PgTestServer::attachToRun()
{
    // The variable is unset when a test is run by hand, which leads quietly to a private cluster.
    // A set variable without a state file is reported below instead.
    const QString folder = qEnvironmentVariable(stateFolderVariable);
    if (folder.isEmpty())
        return false;
    const QString stateFile = runStateFile(folder, qint64(::getppid()));
    const QHash<QString, QString> state = readState(stateFile);
    if (state.isEmpty()) {
        qInfo("no shared PostgreSQL cluster at %s: the test starts one of its own",
              qPrintable(stateFile));
        return false;
    }
    // These keys must match those written by startForRun(). m_dir is not set here because the
    // folder belongs to the run, so destroying this object must not delete it.
    m_port = state.value(QStringLiteral("port")).toInt();
    m_password = state.value(QStringLiteral("password"));
    m_binDir = state.value(QStringLiteral("bin"));
    m_dataDir = state.value(QStringLiteral("data"));
    m_sharedSocketDir = state.value(QStringLiteral("socket"));
    m_shared = true;
    m_running = true;
    // Attached objects are registered too, so that at exit the databases they made are dropped
    // from the shared cluster.
    runningServers().push_back(this);
    std::call_once(exitHandlerOnce, [] { std::atexit(stopAllAtExit); });
    return true;
}

// Builds a cluster from nothing. The watchdog stops it when watchedPid ends: this process for
// start(), the test runner for startForRun().
bool PgTestServer::startOwn(qint64 watchedPid)
{
    m_binDir = binDir();
    if (m_binDir.isEmpty()) {
        m_error = missingReason();
        return false;
    }
    // PostgreSQL refuses to run as root, so another account has to exist.
    if (runningAsRoot() && !::getpwnam(serverUser)) {
        m_error = QStringLiteral("running as root needs the postgres user to own the cluster");
        return false;
    }

    // Replacing m_dir also deletes the folder that an earlier failed start may have left.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quibpg-XXXXXX"));
    if (!m_dir->isValid() || !giveToServerUser(m_dir->path())) {
        m_error = QStringLiteral("cannot prepare the cluster folder");
        m_dir.reset();
        return false;
    }
    QDir(m_dir->path()).mkdir(QStringLiteral("sock"));
    giveToServerUser(socketDir());
    m_dataDir = m_dir->path() + QStringLiteral("/data");

    m_password = randomPassword();
    const QString pwFile = m_dir->path() + QStringLiteral("/pw");
    {
        // The inner block closes the file, and so flushes it, before initdb reads it.
        QFile file(pwFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(m_password.toUtf8() + '\n') <= 0) {
            m_error = QStringLiteral("cannot write the password file");
            return false;
        }
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    giveToServerUser(pwFile);

    // Socket connections are trusted and TCP ones need the password. exec() relies on this: it
    // connects through the socket and passes no password.
    const bool initialised = runAsServerUser(
        m_binDir + QStringLiteral("/initdb"),
        {QStringLiteral("-D"), m_dataDir, QStringLiteral("-U"), QString::fromLatin1(serverUser),
         QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
         QStringLiteral("--pwfile=") + pwFile, QStringLiteral("-E"), QStringLiteral("UTF8"),
         QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
        nullptr, 120000);
    // initdb needs the file only while it runs, so it goes before the result is looked at.
    QFile::remove(pwFile);
    if (!initialised)
        return false;

    // Appending is enough, since PostgreSQL takes the last value when a setting occurs twice.
    QFile conf(m_dataDir + QStringLiteral("/postgresql.conf"));
    if (!conf.open(QIODevice::Append | QIODevice::Text)) {
        m_error = QStringLiteral("cannot extend postgresql.conf");
        return false;
    }
    conf.write("\nlisten_addresses = '127.0.0.1'\n");
    conf.write("unix_socket_directories = '" + QFile::encodeName(socketDir()) + "'\n");
    // Gives up crash safety for speed, which suits a cluster that is deleted after use.
    conf.write("fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n");
    // Every database test of a run may share the cluster, each with a few
    // connections of its windows, read connections and counters.
    conf.write("max_connections = 300\n");
    conf.close();

    // Each attempt probes for a new port. After five failures m_error holds the last attempt's
    // message.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (startOnce()) {
            m_running = true;
            runningServers().push_back(this);
            std::call_once(exitHandlerOnce, [] { std::atexit(stopAllAtExit); });
            startWatchdog(watchedPid);
            return true;
        }
        // Another process may have taken the port between the probe and the start.
    }
    return false;
}

QString PgTestServer::runStateFile(const QString &folder, qint64 runnerPid)
{
    // For folder "/tmp/b" and runner 4321 this gives "/tmp/b/run-4321.state". Set-up, tests and
    // clean-up each build the path from their parent's id, so they must share one direct parent.
    return folder + QStringLiteral("/run-%1.state").arg(runnerPid);
}

bool PgTestServer::startForRun(const QString &stateFile, qint64 runnerPid)
{
    m_error.clear();
    if (m_running) {
        m_error = QStringLiteral("the server is already running");
        return false;
    }
    // Must be set before startOwn(), which passes it to the watchdog as the file to delete.
    m_runStateFile = stateFile;
    if (!startOwn(runnerPid))
        return false;
    // attachToRun() reads port, password, socket, bin and data; stopForRun() reads bin, data, dir
    // and watchdog. A renamed key has to change there too.
    const QString text = QStringLiteral("port=%1\npassword=%2\nsocket=%3\nbin=%4\ndata=%5\n"
                                        "dir=%6\nwatchdog=%7\n")
                             .arg(m_port)
                             .arg(m_password, socketDir(), m_binDir, m_dataDir, m_dir->path())
                             .arg(m_watchdogPid);
    QDir().mkpath(QFileInfo(stateFile).absolutePath());
    // The permissions given to open() apply only when it creates the file, so an old one must go
    // first.
    QFile::remove(stateFile);
    QFile file(stateFile);
    // The file carries the superuser's password.
    if (!file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(text.toUtf8()) < 0 || !file.flush()) {
        m_error = QStringLiteral("cannot write %1").arg(stateFile);
        // m_running is still true here, so this really stops the cluster and its watchdog.
        stop();
        return false;
    }
    // From now on the cluster belongs to the run: the clean-up or the
    // watchdog stops it.
    m_running = false;
    // Off the list and no longer running, the object leaves the cluster alone both in its
    // destructor and at exit.
    auto &servers = runningServers();
    servers.erase(std::remove(servers.begin(), servers.end(), this), servers.end());
    // Must come before the reset, which would otherwise delete the folder under the running
    // server.
    m_dir->setAutoRemove(false);
    m_dir.reset();
    m_watchdogPid = 0;
    return true;
}

bool PgTestServer::stopForRun(const QString &stateFile, QString *error)
{
    const QHash<QString, QString> state = readState(stateFile);
    // Nothing to stop counts as success, as when the set-up found no server binaries and wrote no
    // file.
    if (state.isEmpty())
        return true;
    // Serves only to reach runAsServerUser(). Its m_running stays false, so its destructor stops
    // nothing.
    PgTestServer server(Cluster::Own);
    server.m_binDir = state.value(QStringLiteral("bin"));
    const QString dir = state.value(QStringLiteral("dir"));
    // A missing or unreadable value becomes 0. The test below matters because kill() with 0 would
    // signal this process's whole group.
    const qint64 watchdog = state.value(QStringLiteral("watchdog")).toLongLong();
    if (watchdog > 0)
        ::kill(pid_t(watchdog), SIGTERM);
    // An immediate stop skips the orderly shutdown, which is fine for data about to be deleted.
    // "-w" waits for the server to end before its folder is removed.
    const bool stopped = server.runAsServerUser(
        server.m_binDir + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), state.value(QStringLiteral("data")), QStringLiteral("-m"),
         QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
        nullptr, 30000);
    if (!stopped && error)
        *error = server.errorString();
    // Folder and state file go whatever pg_ctl reported; the return value still carries a failure.
    QDir(dir).removeRecursively();
    QFile::remove(stateFile);
    return stopped;
}

bool PgTestServer::startOnce()
{
    m_port = freePort();
    if (m_port == 0) {
        m_error = QStringLiteral("no free port on 127.0.0.1");
        return false;
    }
    // "-w" returns once the server accepts connections, or after the 60 seconds of "-t". The 90
    // second limit is longer so that pg_ctl can report its own timeout.
    return runAsServerUser(m_binDir + QStringLiteral("/pg_ctl"),
                           {QStringLiteral("-D"), m_dataDir, QStringLiteral("-l"),
                            m_dir->path() + QStringLiteral("/server.log"), QStringLiteral("-w"),
                            QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                            QStringLiteral("-p %1").arg(m_port), QStringLiteral("start")},
                           nullptr, 90000);
}

// Stops the cluster and removes its folder (and the test run's state file)
// should the watched process die before its destructors, exit handlers or
// clean-up run (a crash, a kill by the test runner, an interrupted run).
void PgTestServer::startWatchdog(qint64 watchedPid)
{
    // Polls /proc once a second until the watched process is gone, then stops the server before
    // deleting its folder. The state file is removed only if $6 is not empty, which is the case
    // for startForRun().
    static const char script[] =
        "exec </dev/null >/dev/null 2>&1; "
        "pid=$1; while [ -d /proc/$pid ]; do sleep 1; done; "
        "if [ \"$4\" = 1 ]; then runuser -u postgres -- \"$2\" -D \"$3\" -m immediate stop; "
        "else \"$2\" -D \"$3\" -m immediate stop; fi; rm -rf \"$5\"; "
        "if [ -n \"$6\" ]; then rm -f \"$6\"; fi";
    // The order fixes the script's parameters. After "-c" and the script, the next word becomes
    // $0, so the watched id is $1, pg_ctl $2, the data folder $3, the root flag $4, the cluster
    // folder $5 and the state file $6.
    const QStringList args{QStringLiteral("-c"),
                           QString::fromLatin1(script),
                           QStringLiteral("quib-pg-watchdog"),
                           QString::number(watchedPid),
                           m_binDir + QStringLiteral("/pg_ctl"),
                           m_dataDir,
                           runningAsRoot() ? QStringLiteral("1") : QStringLiteral("0"),
                           m_dir->path(),
                           m_runStateFile};
    // Not tied to this process's output: a test runner waits for the
    // set-up's output to end, and the watchdog outlives the set-up.
    QProcess watchdog;
    watchdog.setStandardInputFile(QProcess::nullDevice());
    watchdog.setStandardOutputFile(QProcess::nullDevice());
    watchdog.setStandardErrorFile(QProcess::nullDevice());
    // A session of its own keeps the watchdog out of reach of a Ctrl+C in the terminal, which
    // would otherwise end it along with the tests.
    const QString setsid = QStandardPaths::findExecutable(QStringLiteral("setsid"));
    if (!setsid.isEmpty()) {
        watchdog.setProgram(setsid);
        watchdog.setArguments(QStringList{QStringLiteral("sh")} + args);
    } else {
        watchdog.setProgram(QStringLiteral("sh"));
        watchdog.setArguments(args);
    }
    // Only a positive id is ever signalled, so 0 stands for no watchdog.
    qint64 pid = 0;
    watchdog.startDetached(&pid);
    m_watchdogPid = pid;
}

void PgTestServer::stop()
{
    // Lets the destructor, the exit handler and a test all call this; only the first call after a
    // start acts.
    if (!m_running)
        return;
    m_running = false;
    auto &servers = runningServers();
    servers.erase(std::remove(servers.begin(), servers.end(), this), servers.end());
    if (m_shared) {
        // The run's cluster stays for the other tests; only what this one made goes.
        if (!m_databases.isEmpty()) {
            // Set again for a moment, because exec() refuses to run while it is false.
            m_running = true;
            // One psql call drops them all, one statement at a time, as DROP DATABASE can't run
            // inside a transaction. FORCE ends connections that a test left open.
            QString drops;
            for (const QString &name : std::as_const(m_databases))
                drops += QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE);\n").arg(name);
            exec(QStringLiteral("postgres"), drops);
            m_running = false;
            m_databases.clear();
        }
        // Cleared only after the drops, since exec() finds the shared socket through socketDir(),
        // which depends on it.
        m_shared = false;
        return;
    }
    runAsServerUser(m_binDir + QStringLiteral("/pg_ctl"),
                    {QStringLiteral("-D"), m_dataDir, QStringLiteral("-m"),
                     QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
                    nullptr, 30000);
    // Deletes the folder, so it has to follow the waiting stop above.
    m_dir.reset();
    m_databases.clear();
    // The cluster is gone, so its watchdog has nothing left to do.
    if (m_watchdogPid > 0)
        ::kill(pid_t(m_watchdogPid), SIGTERM);
    m_watchdogPid = 0;
}

bool PgTestServer::exec(const QString &database, const QString &sql)
{
    if (!m_running) {
        m_error = QStringLiteral("the server is not running");
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // "-X" ignores the user's psqlrc, and ON_ERROR_STOP turns a failed statement into a non-zero
    // exit code; by default psql would carry on and report success.
    process.start(psqlPath(),
                  {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                   QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), socketDir(),
                   QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-U"), userName(),
                   QStringLiteral("-d"), database, QStringLiteral("-f"), QStringLiteral("-")});
    if (!process.waitForStarted(10000)) {
        m_error = QStringLiteral("psql: ") + process.errorString();
        return false;
    }
    process.write(sql.toUtf8());
    // psql reads statements until its input ends, so without this it would wait for more until the
    // timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        m_error = QStringLiteral("psql: ") + QString::fromLocal8Bit(process.readAll()).trimmed();
        return false;
    }
    return true;
}

// A first database may be called "quibtest_4321_1_k3f9z": prefix, process id, counter, and a
// random number below 2^30 in base 36, at most six characters. The name goes unquoted into SQL,
// where PostgreSQL folds it to lower case, so the prefix should be lower case for the returned
// name to match.
QString PgTestServer::createDatabase(const QString &prefix)
{
    // Tests of one run share a cluster: the process id keeps them apart, the
    // random tail keeps a database left by a crashed test from clashing.
    const QString name = QStringLiteral("%1_%2_%3_%4")
                             .arg(prefix)
                             .arg(QCoreApplication::applicationPid())
                             .arg(++m_databaseCounter)
                             .arg(QRandomGenerator::global()->bounded(1u << 30), 0, 36);
    if (!exec(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1;").arg(name)))
        return {};
    // Remembered only after success, so that stop() can drop it from a shared cluster.
    m_databases << name;
    return name;
}

bool PgTestServer::dropDatabase(const QString &name)
{
    // Forgotten first, so stop() won't drop it again. IF EXISTS makes dropping an absent database
    // succeed.
    m_databases.removeAll(name);
    return exec(QStringLiteral("postgres"),
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE);").arg(name));
}

bool PgTestServer::createRole(const QString &role, const QString &password)
{
    // Doubles single quotes for the SQL literal: it's becomes it''s.
    QString literal = password;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    // CREATE ROLE has no IF NOT EXISTS, so the block catches the duplicate and sets the new
    // password instead. Passing both values to one arg() call keeps a "%1" inside the password
    // from being replaced.
    return exec(QStringLiteral("postgres"),
                QStringLiteral("DO $quib$ BEGIN CREATE ROLE %1 LOGIN PASSWORD '%2'; "
                               "EXCEPTION WHEN duplicate_object THEN "
                               "ALTER ROLE %1 LOGIN PASSWORD '%2'; END $quib$;")
                    .arg(role, literal));
}

QStringList PgTestServer::connectionParams(const QString &database) const
{
    // These connect over TCP, where the cluster demands the password, unlike exec() with its
    // trusted socket.
    return {QStringLiteral("SERVER NAME=") + host(), QStringLiteral("PORT=%1").arg(m_port),
            QStringLiteral("DATABASE NAME=") + database, QStringLiteral("USER NAME=") + userName(),
            QStringLiteral("PASSWORD=") + m_password};
}
