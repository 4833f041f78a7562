#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;

// What the detector needs to know of one network interface.
struct NetInterfaceState
{
    QString name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    QStringList addresses; // textual IPv4/IPv6 addresses
};

// True when an interface that is up, running and not a loopback has an
// address that is neither a loopback nor a link-local one (a link-local
// address alone means no network was configured). *localAddress, when given,
// gets the last such address, or is emptied when there is none.
bool OnlineFromInterfaces(const QList<NetInterfaceState> &interfaces,
                          QString *localAddress = nullptr);

// The computer's interfaces as the system reports them (no name look-up).
QList<NetInterfaceState> SystemNetInterfaces();

// Decides once per interval whether the computer is online and reports each
// change. The answer comes from the system's network information service when
// one is available and knows the state, else from the network interfaces;
// neither blocks the window thread.
class TINetDetector : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled)
    Q_PROPERTY(uint dispatchInterval READ dispatchInterval WRITE setDispatchInterval)
    Q_PROPERTY(bool online READ online NOTIFY changed)

public:
    using InterfaceSource = std::function<QList<NetInterfaceState>()>;

    explicit TINetDetector(QObject *parent = nullptr);
    ~TINetDetector() override;

    bool enabled() const { return m_enabled; }
    // Restarts the timer when the value changes.
    void setEnabled(bool enabled);
    uint dispatchInterval() const { return m_interval; }
    // Restarts the timer when the value changes; 0 stops it.
    void setDispatchInterval(uint milliseconds);

    // The last result; false until the first test.
    bool online() const { return m_online; }
    // The address the last interface test found (empty when none).
    QString localAddress() const { return m_localAddress; }

    // Replaces both the network information service and the system's
    // interfaces: from now on every test asks source.
    void setInterfaceSource(InterfaceSource source);

    bool isTimerActive() const;
    int remainingTime() const;

    // One test, as every timer tick runs it.
    void tick();

Q_SIGNALS:
    // Fired when a test gives a state other than the one before it.
    void changed(bool online);

private:
    void restartTimer();
    bool test();

    QTimer *m_timer = nullptr;
    bool m_enabled = true;
    uint m_interval = 1000;
    bool m_online = false;
    QString m_localAddress;
    InterfaceSource m_source;
};
