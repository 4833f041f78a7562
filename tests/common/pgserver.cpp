#include "pgserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

const char serverUser[] = "postgres";

// Servers still running; the exit handler stops what a test forgot.
std::vector<PgTestServer *> &runningServers()
{
    static std::vector<PgTestServer *> servers;
    return servers;
}

std::once_flag exitHandlerOnce;

void stopAllAtExit()
{
    const std::vector<PgTestServer *> servers = runningServers();
    for (PgTestServer *server : servers)
        server->stop();
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

bool executable(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

QString randomPassword()
{
    static const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < 24; ++i)
        out += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))]);
    return out;
}

// Hands a path to the server user, so initdb and the server may write there.
bool giveToServerUser(const QString &path)
{
    if (!runningAsRoot())
        return true;
    const passwd *pw = ::getpwnam(serverUser);
    if (!pw)
        return false;
    return ::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) == 0;
}

} // namespace

PgTestServer::PgTestServer() = default;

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
        const QVersionNumber number = QVersionNumber::fromString(version);
        if (best.isEmpty() || number > bestVersion) {
            best = bin;
            bestVersion = number;
        }
    }
    if (!best.isEmpty())
        return best;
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
    return m_dir ? m_dir->path() + QStringLiteral("/sock") : QString();
}

QString PgTestServer::psqlPath() const
{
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
    process.setWorkingDirectory(m_dir->path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    if (runningAsRoot()) {
        QStringList wrapped{QStringLiteral("-u"), QString::fromLatin1(serverUser),
                            QStringLiteral("--"), program};
        wrapped += args;
        process.start(QStringLiteral("runuser"), wrapped);
    } else {
        process.start(program, args);
    }
    const bool done = process.waitForStarted(10000) && process.waitForFinished(timeoutMs);
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    if (!done || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QFileInfo(program).fileName() + QStringLiteral(" failed: ") +
                  (done ? text.trimmed() : process.errorString());
        return false;
    }
    return true;
}

bool PgTestServer::start()
{
    if (m_running)
        return true;
    m_error.clear();
    m_binDir = binDir();
    if (m_binDir.isEmpty()) {
        m_error = missingReason();
        return false;
    }
    if (runningAsRoot() && !::getpwnam(serverUser)) {
        m_error = QStringLiteral("running as root needs the postgres user to own the cluster");
        return false;
    }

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
        QFile file(pwFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(m_password.toUtf8() + '\n') <= 0) {
            m_error = QStringLiteral("cannot write the password file");
            return false;
        }
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    giveToServerUser(pwFile);

    const bool initialised = runAsServerUser(
        m_binDir + QStringLiteral("/initdb"),
        {QStringLiteral("-D"), m_dataDir, QStringLiteral("-U"), QString::fromLatin1(serverUser),
         QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
         QStringLiteral("--pwfile=") + pwFile, QStringLiteral("-E"), QStringLiteral("UTF8"),
         QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
        nullptr, 120000);
    QFile::remove(pwFile);
    if (!initialised)
        return false;

    QFile conf(m_dataDir + QStringLiteral("/postgresql.conf"));
    if (!conf.open(QIODevice::Append | QIODevice::Text)) {
        m_error = QStringLiteral("cannot extend postgresql.conf");
        return false;
    }
    conf.write("\nlisten_addresses = '127.0.0.1'\n");
    conf.write("unix_socket_directories = '" + QFile::encodeName(socketDir()) + "'\n");
    conf.write("fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n");
    conf.write("max_connections = 60\n");
    conf.close();

    for (int attempt = 0; attempt < 5; ++attempt) {
        if (startOnce()) {
            m_running = true;
            runningServers().push_back(this);
            std::call_once(exitHandlerOnce, [] { std::atexit(stopAllAtExit); });
            startWatchdog();
            return true;
        }
        // Another process may have taken the port between the probe and the start.
    }
    return false;
}

bool PgTestServer::startOnce()
{
    m_port = freePort();
    if (m_port == 0) {
        m_error = QStringLiteral("no free port on 127.0.0.1");
        return false;
    }
    return runAsServerUser(m_binDir + QStringLiteral("/pg_ctl"),
                           {QStringLiteral("-D"), m_dataDir, QStringLiteral("-l"),
                            m_dir->path() + QStringLiteral("/server.log"), QStringLiteral("-w"),
                            QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                            QStringLiteral("-p %1").arg(m_port), QStringLiteral("start")},
                           nullptr, 90000);
}

// Stops the cluster and removes its folder should this process die before
// its destructors or exit handlers run (a crash, a kill by the test runner).
void PgTestServer::startWatchdog()
{
    static const char script[] =
        "pid=$1; while [ -d /proc/$pid ]; do sleep 1; done; "
        "if [ \"$4\" = 1 ]; then runuser -u postgres -- \"$2\" -D \"$3\" -m immediate stop; "
        "else \"$2\" -D \"$3\" -m immediate stop; fi >/dev/null 2>&1; rm -rf \"$5\"";
    const QStringList args{QStringLiteral("-c"),
                           QString::fromLatin1(script),
                           QStringLiteral("quib-pg-watchdog"),
                           QString::number(QCoreApplication::applicationPid()),
                           m_binDir + QStringLiteral("/pg_ctl"),
                           m_dataDir,
                           runningAsRoot() ? QStringLiteral("1") : QStringLiteral("0"),
                           m_dir->path()};
    const QString setsid = QStandardPaths::findExecutable(QStringLiteral("setsid"));
    qint64 pid = 0;
    if (!setsid.isEmpty())
        QProcess::startDetached(setsid, QStringList{QStringLiteral("sh")} + args, QString(), &pid);
    else
        QProcess::startDetached(QStringLiteral("sh"), args, QString(), &pid);
    m_watchdogPid = pid;
}

void PgTestServer::stop()
{
    if (!m_running)
        return;
    m_running = false;
    auto &servers = runningServers();
    servers.erase(std::remove(servers.begin(), servers.end(), this), servers.end());
    runAsServerUser(m_binDir + QStringLiteral("/pg_ctl"),
                    {QStringLiteral("-D"), m_dataDir, QStringLiteral("-m"),
                     QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
                    nullptr, 30000);
    m_dir.reset();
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
    process.closeWriteChannel();
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        m_error = QStringLiteral("psql: ") + QString::fromLocal8Bit(process.readAll()).trimmed();
        return false;
    }
    return true;
}

QString PgTestServer::createDatabase(const QString &prefix)
{
    const QString name = QStringLiteral("%1_%2_%3")
                             .arg(prefix)
                             .arg(QCoreApplication::applicationPid())
                             .arg(++m_databaseCounter);
    if (!exec(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1;").arg(name)))
        return {};
    return name;
}

bool PgTestServer::dropDatabase(const QString &name)
{
    return exec(QStringLiteral("postgres"),
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE);").arg(name));
}

bool PgTestServer::createRole(const QString &role, const QString &password)
{
    QString literal = password;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    return exec(QStringLiteral("postgres"),
                QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2';").arg(role, literal));
}

QStringList PgTestServer::connectionParams(const QString &database) const
{
    return {QStringLiteral("SERVER NAME=") + host(), QStringLiteral("PORT=%1").arg(m_port),
            QStringLiteral("DATABASE NAME=") + database, QStringLiteral("USER NAME=") + userName(),
            QStringLiteral("PASSWORD=") + m_password};
}
