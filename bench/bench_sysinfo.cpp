// Lists 2,000 extra processes with their threads the way the system
// information window does, beside `ps -eLf`, and times one poll of the
// services panel against a stand-in systemd with 500 units.
#include "platform/procinfo.h"
#include "platform/servicemanager.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct UnitRow
{
    QString name, description, loadState, activeState, subState, following;
    QDBusObjectPath path;
    uint jobId = 0;
    QString jobType;
    QDBusObjectPath jobPath;
};

struct UnitFileRow
{
    QString path, state;
};

} // namespace

Q_DECLARE_METATYPE(UnitRow)
Q_DECLARE_METATYPE(UnitFileRow)

QDBusArgument &operator<<(QDBusArgument &arg, const UnitRow &r)
{
    arg.beginStructure();
    arg << r.name << r.description << r.loadState << r.activeState << r.subState << r.following
        << r.path << r.jobId << r.jobType << r.jobPath;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, UnitRow &r)
{
    arg.beginStructure();
    arg >> r.name >> r.description >> r.loadState >> r.activeState >> r.subState >> r.following >>
        r.path >> r.jobId >> r.jobType >> r.jobPath;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const UnitFileRow &r)
{
    arg.beginStructure();
    arg << r.path << r.state;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, UnitFileRow &r)
{
    arg.beginStructure();
    arg >> r.path >> r.state;
    arg.endStructure();
    return arg;
}

namespace {

class FakeManager : public QDBusVirtualObject
{
public:
    QList<UnitRow> units;
    QList<UnitFileRow> files;

    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() == QLatin1String("ListUnitsByPatterns"))
            return connection.send(message.createReply(QVariant::fromValue(units)));
        if (message.member() == QLatin1String("ListUnitFilesByPatterns"))
            return connection.send(message.createReply(QVariant::fromValue(files)));
        return false;
    }
};

void print(const char *name, double value)
{
    std::printf("%s: %.3f\n", name, value);
    std::fflush(stdout);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void benchProcesses()
{
    constexpr int Children = 2000;
    std::vector<pid_t> children;
    children.reserve(Children);
    for (int i = 0; i < Children; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (;;)
                ::pause();
        }
        if (pid < 0)
            break;
        children.push_back(pid);
    }
    print("processes_started", double(children.size()));

    std::vector<double> ours;
    qint64 threads = 0;
    qint64 processes = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QList<ProcInfo::ProcessEntry> list = ProcInfo::listProcesses();
        threads = 0;
        for (const ProcInfo::ProcessEntry &p : list)
            threads += ProcInfo::listThreads(p.pid).size();
        ours.push_back(timer.nsecsElapsed() / 1e6);
        processes = list.size();
    }
    print("listed_processes", double(processes));
    print("listed_threads", double(threads));
    const double oursMs = median(ours);
    print("process_thread_list_ms", oursMs);

    const QString ps = QStandardPaths::findExecutable(QStringLiteral("ps"));
    if (!ps.isEmpty()) {
        std::vector<double> theirs;
        for (int run = 0; run < 5; ++run) {
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            QElapsedTimer timer;
            timer.start();
            process.start(ps, {QStringLiteral("-eLf")});
            process.waitForFinished(60000);
            theirs.push_back(timer.nsecsElapsed() / 1e6);
        }
        const double psMs = median(theirs);
        print("ps_eLf_ms", psMs);
        print("process_list_ratio_vs_ps", psMs > 0 ? oursMs / psMs : 0.0);
    }

    for (const pid_t pid : children)
        ::kill(pid, SIGKILL);
    for (const pid_t pid : children)
        ::waitpid(pid, nullptr, 0);
}

void benchServicePoll()
{
    const QString daemonPath = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemonPath.isEmpty()) {
        std::printf("services_poll_ms: skipped (no dbus-daemon)\n");
        return;
    }
    qDBusRegisterMetaType<UnitRow>();
    qDBusRegisterMetaType<QList<UnitRow>>();
    qDBusRegisterMetaType<UnitFileRow>();
    qDBusRegisterMetaType<QList<UnitFileRow>>();

    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir=" +
               QFile::encodeName(dir.path()) +
               "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    QProcess daemon;
    daemon.start(daemonPath, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                              QStringLiteral("--print-address=1")});
    while (!daemon.canReadLine() && daemon.waitForReadyRead(5000)) {
    }
    const QString address = QString::fromUtf8(daemon.readLine().trimmed());
    if (address.isEmpty()) {
        std::printf("services_poll_ms: skipped (dbus-daemon did not start: %s)\n",
                    daemon.readAllStandardError().constData());
        return;
    }

    {
        QDBusConnection serving = QDBusConnection::connectToBus(address, QStringLiteral("serving"));
        QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("client"));
        FakeManager fake;
        for (int i = 0; i < 500; ++i) {
            UnitRow row;
            row.name = QStringLiteral("unit%1.service").arg(i, 3, 10, QLatin1Char('0'));
            row.description = QStringLiteral("Benchmark unit %1").arg(i);
            row.loadState = QStringLiteral("loaded");
            row.activeState = i % 3 ? QStringLiteral("active") : QStringLiteral("inactive");
            row.subState = i % 3 ? QStringLiteral("running") : QStringLiteral("dead");
            row.path = QDBusObjectPath(QStringLiteral("/org/freedesktop/systemd1/unit/u%1").arg(i));
            row.jobPath = QDBusObjectPath(QStringLiteral("/"));
            fake.units.append(row);
            fake.files.append(
                {QStringLiteral("/lib/systemd/system/") + row.name, QStringLiteral("enabled")});
        }
        serving.registerVirtualObject(QStringLiteral("/org/freedesktop/systemd1"), &fake,
                                      QDBusConnection::SubPath);
        serving.registerService(ServiceManager::systemdServiceName());

        ServiceManager manager(client, ServiceManager::systemdServiceName());
        ServiceWatchList list(&manager);
        QList<WatchedService> watched;
        for (int i = 0; i < 500; i += 25)
            watched.append({QStringLiteral("Unit %1").arg(i),
                            QStringLiteral("unit%1.service").arg(i, 3, 10, QLatin1Char('0')), 7});
        list.setItems(watched);

        std::vector<double> times;
        for (int run = 0; run < 20; ++run) {
            QEventLoop loop;
            QObject::connect(&list, &ServiceWatchList::itemsChanged, &loop, &QEventLoop::quit);
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            QElapsedTimer timer;
            timer.start();
            list.poll();
            loop.exec();
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        print("services_poll_500_units_ms", median(times));
        serving.unregisterService(ServiceManager::systemdServiceName());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("serving"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    daemon.terminate();
    daemon.waitForFinished(5000);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (!args.contains(QStringLiteral("--services-only")))
        benchProcesses();
    if (!args.contains(QStringLiteral("--processes-only")))
        benchServicePoll();
    return 0;
}
