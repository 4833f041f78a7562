// The local command port under load: senders on another thread connect,
// send "FILEOPEN:" with a file and close at once, as the program's own
// second start does; the port takes and answers every request on the window
// thread. A timer on that thread measures the longest time it was kept from
// running. It prints how many requests were sent and answered, and how long
// the program took to quit after the last answer. Then the look-up of a
// sender's owner with many other connections open on the machine.
//
// bench_commandport [senders, default 1000] [other connections, default 5000]

#include "benchcommon.h"

#include "frame/commandserver.h"
#include "frame/documentdispatcher.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "platform/appdirs.h"
#include "platform/peercredentials.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int senders = args.size() > 1 ? args.at(1).toInt() : 1000;
    const int others = args.size() > 2 ? args.at(2).toInt() : 5000;

    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    AppDirs::seedDataDir(); // as a first start does, so no box asks for missing files
    TQuibMain main;
    TOptions options(&main);
    int opened = 0;
    main.Documents->newEditor = nullptr;
    main.Documents->addToQuickList = [&opened](const QString &) { ++opened; };
    main.show();
    CommandServer server;
    QString error;
    if (!server.listen(0, &error)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(error));
        return 1;
    }
    const QString document = home.filePath(QStringLiteral("document.txt"));
    {
        QFile file(document);
        if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
            return 1;
    }
    const QByteArray request = "FILEOPEN:" + QFile::encodeName(document) + "%";

    // The window thread's pulse: how late each 1 ms tick comes.
    // A pause is how long the window thread did not come back to its event
    // loop; part of it may be time the machine gave to other processes, so
    // the thread's own processor time in the longest one is given too.
    QElapsedTimer pulse;
    qint64 pulseCpu = 0;
    qint64 worstGapNs = 0;
    qint64 worstGapCpuNs = 0;
    qint64 worstCpuNs = 0;
    int pausesOver50ms = 0;
    int handled = 0;
    QTimer ticker;
    ticker.setInterval(1);
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        const qint64 cpu = threadCpuNs();
        if (pulse.isValid()) {
            const qint64 gap = pulse.nsecsElapsed();
            pausesOver50ms += gap > 50000000 ? 1 : 0;
            if (gap > worstGapNs) {
                worstGapNs = gap;
                worstGapCpuNs = cpu - pulseCpu;
            }
            worstCpuNs = std::max(worstCpuNs, cpu - pulseCpu);
        }
        pulse.start();
        pulseCpu = cpu;
    });

    int accepted = 0;
    QElapsedTimer clock;
    qint64 lastHandledNs = 0;
    QObject::connect(&server, &CommandServer::requestHandled, &server, [&](qint64, bool ok) {
        ++handled;
        accepted += ok ? 1 : 0;
        lastHandledNs = clock.nsecsElapsed();
        if (handled == senders)
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });

    const quint16 port = server.serverPort();
    int failed = 0;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        for (int i = 0; i < senders; ++i) {
            const int fd = connectTo(port);
            if (fd < 0 || ::send(fd, request.constData(), size_t(request.size()), 0) !=
                              ssize_t(request.size()))
                ++failed;
            if (fd >= 0)
                ::close(fd);
        }
    }));
    // The window settles first (its first paint is no business of the port's).
    ticker.start();
    QTimer::singleShot(500, &app, [&] {
        worstGapNs = 0;
        worstGapCpuNs = 0;
        worstCpuNs = 0;
        pausesOver50ms = 0;
        pulse.start();
        clock.start();
        thread->start();
    });
    // The run quits once the last request is answered; only a request that
    // never comes, or a quit that does not end the run, lets this fire.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    app.exec();
    const qint64 endedNs = clock.nsecsElapsed();
    thread->wait();
    ticker.stop();

    print("senders", senders);
    print("senders_failed", failed);
    print("requests_sent", senders - failed);
    print("requests_answered", handled);
    print("requests_accepted", accepted);
    print("quit_after_last_answer_s", double(endedNs - lastHandledNs) / 1e9);
    print("files_opened", opened);
    print("all_answered_s", double(lastHandledNs) / 1e9);
    print("window_longest_pause_ms", double(worstGapNs) / 1e6);
    print("window_longest_pause_own_cpu_ms", double(worstGapCpuNs) / 1e6);
    print("window_longest_busy_stretch_cpu_ms", double(worstCpuNs) / 1e6);
    print("window_pauses_over_50ms", pausesOver50ms);

    // The owner look-up with many other connections open on the machine.
    QTcpServer crowd;
    crowd.setListenBacklogSize(4096);
    crowd.listen(QHostAddress::LocalHost, 0);
    std::vector<int> crowdFds;
    std::vector<QTcpSocket *> crowdAccepted;
    for (int i = 0; i < others; ++i) {
        const int fd = connectTo(crowd.serverPort());
        if (fd < 0)
            break;
        crowdFds.push_back(fd);
        if (i % 64 == 63) {
            while (crowd.waitForNewConnection(0)) {
                while (QTcpSocket *socket = crowd.nextPendingConnection())
                    crowdAccepted.push_back(socket);
            }
        }
    }
    QTcpServer target;
    target.listen(QHostAddress::LocalHost, 0);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, target.serverPort());
    client.waitForConnected(5000);
    target.waitForNewConnection(5000);
    QTcpSocket *peer = target.nextPendingConnection();
    std::vector<double> lookups;
    for (int i = 0; peer && i < 200; ++i) {
        QElapsedTimer timer;
        timer.start();
        const PeerCredentials::Owner owner = PeerCredentials::peerOwner(*peer);
        lookups.push_back(double(timer.nsecsElapsed()) / 1e3);
        if (owner.kind != PeerCredentials::Owner::Held)
            std::fprintf(stderr, "look-up did not find the peer\n");
    }
    std::sort(lookups.begin(), lookups.end());
    print("other_connections", double(crowdFds.size()));
    print("owner_lookup_median_us", lookups.empty() ? -1 : lookups[lookups.size() / 2]);
    print("owner_lookup_max_us", lookups.empty() ? -1 : lookups.back());
    for (const int fd : crowdFds)
        ::close(fd);
    return 0;
}
