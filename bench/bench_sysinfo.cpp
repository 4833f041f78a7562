// Lists 2,000 extra processes with their threads the way the system
// information window does, beside `ps -eLf`, and times one poll of the
// services panel against a stand-in systemd with 500 units.
#include "benchcommon.h"

#include "platform/procinfo.h"
#include "platform/servicemanager.h"

// The systemd stand-in the service tests use.
#include "../tests/common/fakesystemd.h"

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

// Times two parts of the system information code. benchProcesses forks idle children, lists
// processes and threads through ProcInfo and sets the median beside that of ps; it kills and reaps
// its children before benchServicePoll polls a ServiceWatchList against a fake systemd on a
// private bus. main returns 0 even when a part is skipped, so the printed lines are the only
// result. The median they share sorts its own copy and takes the upper middle value for an even
// count: 20 polls give the eleventh smallest.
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
            // The child stays here until it is killed. pause returns once a signal handler has
            // run, hence the loop; a child that fell through would go on forking and run the
            // benchmark itself.
            for (;;)
                ::pause();
        }
        // When the system refuses more processes, the run goes on with the children it has, and
        // processes_started shows how many that is.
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
        // Starts again in each run, so that the printed figure is the last run's count and not the
        // sum of five.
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
            // Discarding the output keeps the reading of a pipe out of the time; starting ps is
            // still part of it.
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

    // All children are signalled before the first wait, so they can end side by side. Without the
    // waitpid calls they would remain as zombies in the process list for as long as this process
    // runs.
    for (const pid_t pid : children)
        ::kill(pid, SIGKILL);
    for (const pid_t pid : children)
        ::waitpid(pid, nullptr, 0);
}

void benchServicePoll()
{
    FakeSystemdBus bus;
    if (!FakeSystemdBus::available()) {
        std::printf("services_poll_ms: skipped (no dbus-daemon)\n");
        return;
    }
    if (!bus.start()) {
        std::printf("services_poll_ms: skipped (dbus-daemon did not start: %s)\n",
                    qPrintable(bus.errorString()));
        return;
    }
    auto fake = bus.fake();
    if (!fake) {
        std::printf("services_poll_ms: skipped (no connection to the private bus)\n");
        return;
    }
    for (int i = 0; i < 500; ++i) {
        const QString name = QStringLiteral("unit%1.service").arg(i, 3, 10, QLatin1Char('0'));
        // i % 3 is 0 for units 0, 3, 6 and so on up to 498, so 167 units are inactive and dead,
        // and 333 are active and running.
        FakeSystemdBus::addUnit(*fake->fake, name, QStringLiteral("Benchmark unit %1").arg(i),
                                i % 3 ? QStringLiteral("active") : QStringLiteral("inactive"),
                                i % 3 ? QStringLiteral("running") : QStringLiteral("dead"));
        fake->fake->unitFiles.append(
            {QStringLiteral("/lib/systemd/system/") + name, QStringLiteral("enabled")});
    }

    ServiceManager manager(fake->client, ServiceManager::systemdServiceName());
    ServiceWatchList list(&manager);
    QList<WatchedService> watched;
    // Watches units 0, 25, 50 up to 475, which is 20 of the 500. The three-digit padding has to
    // match the names registered above, as in unit025.service.
    for (int i = 0; i < 500; i += 25)
        watched.append({QStringLiteral("Unit %1").arg(i),
                        QStringLiteral("unit%1.service").arg(i, 3, 10, QLatin1Char('0')), 7});
    list.setItems(watched);

    std::vector<double> times;
    for (int run = 0; run < 20; ++run) {
        // A new loop for each run: its connection to itemsChanged goes away with it, so
        // connections do not pile up over the 20 runs.
        QEventLoop loop;
        QObject::connect(&list, &ServiceWatchList::itemsChanged, &loop, &QEventLoop::quit);
        // Ends the wait if no itemsChanged arrives; such a run enters the median as about 10,000
        // ms. With the loop as context, a timer left over from a finished run cannot fire into a
        // later one.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        list.poll();
        loop.exec();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    print("services_poll_500_units_ms", median(times));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Each option switches off the other part, so giving both runs neither.
    if (!args.contains(QStringLiteral("--services-only")))
        benchProcesses();
    if (!args.contains(QStringLiteral("--processes-only")))
        benchServicePoll();
    return 0;
}
