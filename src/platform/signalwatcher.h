#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the window thread, so
// the program closes as its exit command does instead of dying mid-save.
class SignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

    // Whether a signal to end has come (also before terminateRequested()
    // could be delivered): long work that keeps the window thread busy
    // stops early on it, so the program ends without waiting for it.
    static bool terminationRequested();

Q_SIGNALS:
    void terminateRequested(int signal);

private:
    QSocketNotifier *m_notifier = nullptr;
};
