// The database tests' shared PostgreSQL cluster for one test run. CTest runs
// "quib_pgfixture start <folder>" before the first test that needs it and
// "quib_pgfixture stop <folder>" after the last (a fixture), so a run starts
// one cluster instead of one per test. The cluster is known by the test
// runner that starts the set-up, the tests and the clean-up, so two runs in
// one build folder keep apart, and a watchdog stops it should the runner die
// before the clean-up.
#include "pgserver.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool start = argc == 3 && std::strcmp(argv[1], "start") == 0;
    const bool stop = argc == 3 && std::strcmp(argv[1], "stop") == 0;
    if (!start && !stop) {
        std::fprintf(stderr, "usage: %s start|stop <state folder>\n", argv[0]);
        return 2;
    }
    const QString stateFile = PgTestServer::runStateFile(
        QDir(QFile::decodeName(argv[2])).absolutePath(), qint64(::getppid()));
    if (stop) {
        QString error;
        if (!PgTestServer::stopForRun(stateFile, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    // Without the server binaries every database test skips its PostgreSQL rows.
    const QString missing = PgTestServer::missingReason();
    if (!missing.isEmpty()) {
        std::printf("%s\n", qPrintable(missing));
        return 0;
    }
    PgTestServer server;
    if (!server.startForRun(stateFile, qint64(::getppid()))) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
        return 1;
    }
    std::printf("PostgreSQL for the tests of this run on %s:%d\n", qPrintable(server.host()),
                server.port());
    return 0;
}
