/*
 * Polls the connection state on a timer and signals transitions. Each tick() runs test(), which
 * asks an injected source if one is set, else the interfaces and then Qt's network information
 * service, whose definite answer outweighs theirs. Both routes go through OnlineFromInterfaces(),
 * so each test also refreshes the local address. Setters that change the timing go through
 * restartTimer().
 */
#include "inetdetector.h"

#include <QHostAddress>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QTimer>

#include <limits>

namespace {

// The system's network information service, loaded on first use (loading
// talks to the service once; every later question is answered from its
// cache). Null when no backend that knows reachability can be loaded.
QNetworkInformation *networkInformation()
{
    // Set before the attempt, so a failed load is not repeated at every tick.
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
            QNetworkInformation::loadDefaultBackend();
    }
    QNetworkInformation *info = QNetworkInformation::instance();
    // The fallback backend may load without knowing reachability, so the feature is checked again.
    if (info && info->supports(QNetworkInformation::Feature::Reachability))
        return info;
    return nullptr;
}

bool isUsableAddress(const QString &text)
{
    QHostAddress address;
    // Text that does not parse as an address counts as unusable.
    if (!address.setAddress(text))
        return false;
    return !address.isNull() && !address.isLoopback() && !address.isLinkLocal();
}

} // namespace

bool OnlineFromInterfaces(const QList<NetInterfaceState> &interfaces, QString *localAddress)
{
    QString last;
    for (const NetInterfaceState &iface : interfaces) {
        if (!iface.up || !iface.running || iface.loopback)
            continue;
        for (const QString &address : iface.addresses) {
            // No early exit: the last usable address across all interfaces wins.
            if (isUsableAddress(address))
                last = address;
        }
    }
    if (localAddress)
        *localAddress = last;
    return !last.isEmpty();
}

QList<NetInterfaceState> SystemNetInterfaces()
{
    QList<NetInterfaceState> states;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        NetInterfaceState state;
        state.name = iface.name();
        const QNetworkInterface::InterfaceFlags flags = iface.flags();
        state.up = flags.testFlag(QNetworkInterface::IsUp);
        state.running = flags.testFlag(QNetworkInterface::IsRunning);
        state.loopback = flags.testFlag(QNetworkInterface::IsLoopBack) ||
                         iface.type() == QNetworkInterface::Loopback;
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            state.addresses.append(entry.ip().toString());
        states.append(state);
    }
    return states;
}

TINetDetector::TINetDetector(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("INetDetector"));
    m_timer->setObjectName(QStringLiteral("timer"));
    connect(m_timer, &QTimer::timeout, this, &TINetDetector::tick);
    // The detector starts enabled with an interval of 1000 ms, so polling begins here and the
    // first test comes one interval later.
    restartTimer();
}

TINetDetector::~TINetDetector()
{
    m_enabled = false;
    m_timer->stop();
}

void TINetDetector::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    restartTimer();
}

void TINetDetector::setDispatchInterval(uint milliseconds)
{
    if (milliseconds == m_interval)
        return;
    m_interval = milliseconds;
    restartTimer();
}

void TINetDetector::setInterfaceSource(InterfaceSource source)
{
    m_source = std::move(source);
}

bool TINetDetector::isTimerActive() const
{
    return m_timer->isActive();
}

int TINetDetector::remainingTime() const
{
    return m_timer->remainingTime();
}

void TINetDetector::restartTimer()
{
    m_timer->stop();
    // The timer is started with an int: 3000000000 would not fit and is capped at 2147483647.
    if (m_enabled && m_interval != 0)
        m_timer->start(int(qMin<uint>(m_interval, uint(std::numeric_limits<int>::max()))));
}

bool TINetDetector::test()
{
    if (m_source)
        return OnlineFromInterfaces(m_source(), &m_localAddress);

    // Run even when the service will decide, because it also fills m_localAddress.
    const bool fromInterfaces = OnlineFromInterfaces(SystemNetInterfaces(), &m_localAddress);
    if (QNetworkInformation *info = networkInformation()) {
        const QNetworkInformation::Reachability reach = info->reachability();
        // A known state short of Online, such as Local or Site, counts as offline; Unknown leaves
        // the decision to the interfaces.
        if (reach != QNetworkInformation::Reachability::Unknown)
            return reach == QNetworkInformation::Reachability::Online;
    }
    return fromInterfaces;
}

void TINetDetector::tick()
{
    // m_online starts false, so a first test that finds no connection emits nothing. The new state
    // is stored before the signal, so handlers that read online() see it.
    const bool old = m_online;
    m_online = test();
    if (m_online != old)
        Q_EMIT changed(m_online);
}
