/*
 * Carries a Unix signal from its handler into the Qt event loop. The handler sets a flag and
 * writes the signal number to one end of a socket pair; a notifier on the other end reads it and
 * emits terminateRequested. terminationRequested() reads the flag alone, so it answers even while
 * the event loop is blocked.
 */
#include "signalwatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t terminationSignalled = 0;

void onSignal(int sig)
{
    terminationSignalled = 1;
    const char c = char(sig);
    // Only async-signal-safe work here: one byte to the watcher.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[0], &c, 1);
}
} // namespace

SignalWatcher::SignalWatcher(QObject *parent) : QObject(parent)
{
    // The pair is made once and stays open for the process, so a later watcher reuses it.
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char c = 0;
        if (::read(signalPipe[1], &c, 1) == 1)
            Q_EMIT terminateRequested(int(c));
    });
    struct sigaction sa
    {
    };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

bool SignalWatcher::terminationRequested()
{
    return terminationSignalled != 0;
}

SignalWatcher::~SignalWatcher()
{
    struct sigaction sa
    {
    };
    sa.sa_handler = SIG_DFL;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}
