/*
 * Checks how the program decides whether the machine is online, first in OnlineFromInterfaces with
 * made-up interface lists, then in TINetDetector, which repeats that test on a timer and signals
 * changes. Most detector tests that need a known answer replace its source of interfaces and call
 * tick() to run one test at once instead of waiting. The last one keeps the real source and works
 * out the expected answer from the same system services.
 */
#include "quibtest.h"

#include "shared/inetdetector.h"

#include <QElapsedTimer>
#include <QNetworkInformation>
#include <QSignalSpy>

using Interfaces = QList<NetInterfaceState>;
Q_DECLARE_METATYPE(NetInterfaceState)

class TestINetDetector : public QObject
{
    Q_OBJECT

private:
    // Builds one made-up interface. The flags are independent, so a row can describe states such
    // as up without a carrier.
    static NetInterfaceState iface(const QString &name, bool up, bool running, bool loopback,
                                   const QStringList &addresses)
    {
        NetInterfaceState s;
        s.name = name;
        s.up = up;
        s.running = running;
        s.loopback = loopback;
        s.addresses = addresses;
        return s;
    }
    static NetInterfaceState lo() { return iface("lo", true, true, true, {"127.0.0.1", "::1"}); }
    static NetInterfaceState eth(const QStringList &addresses)
    {
        return iface("eth0", true, true, false, addresses);
    }

private Q_SLOTS:
    void onlineFromInterfaces_data();
    void onlineFromInterfaces();
    void systemInterfacesReportTheLoopback();
    void startsOfflineWithItsTimerRunning();
    void reportsEachChangeOnce();
    void timerRunsTheTest();
    void intervalZeroStopsAndRestarts();
    void sameValueDoesNotRestart();
    void systemSourceFollowsTheNetworkService();
};

void TestINetDetector::onlineFromInterfaces_data()
{
    QTest::addColumn<Interfaces>("interfaces");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("address");

    QTest::newRow("none") << Interfaces{} << false << "";
    QTest::newRow("only 127.0.0.1") << Interfaces{lo()} << false << "";
    // An address in the 127 range other than the usual one must not count as a connection either.
    QTest::newRow("loopback with other 127 address")
        << Interfaces{iface("lo", true, true, true, {"127.0.1.1"})} << false << "";
    QTest::newRow("Ethernet with IPv4")
        << Interfaces{lo(), eth({"192.168.1.20"})} << true << "192.168.1.20";
    // The link-local fe80::1 is passed over and the search goes on to 2001:db8::5. With link-local
    // addresses alone, as in the next row, the machine counts as offline.
    QTest::newRow("global IPv6 only")
        << Interfaces{lo(), eth({"fe80::1", "2001:db8::5"})} << true << "2001:db8::5";
    QTest::newRow("link-local only")
        << Interfaces{lo(), eth({"fe80::1", "169.254.3.4"})} << false << "";
    // The address is still listed on an interface that is down, so having an address is not enough
    // by itself.
    QTest::newRow("interface down")
        << Interfaces{iface("eth0", false, false, false, {"10.0.0.2"})} << false << "";
    // Up only says that the interface is switched on; it must also be running for its address to
    // count.
    QTest::newRow("up but no carrier")
        << Interfaces{iface("eth0", true, false, false, {"10.0.0.2"})} << false << "";
    QTest::newRow("up, no address") << Interfaces{lo(), eth({})} << false << "";
    QTest::newRow("last address wins")
        << Interfaces{eth({"10.0.0.2"}), iface("wlan0", true, true, false, {"192.168.0.7"})} << true
        << "192.168.0.7";
    QTest::newRow("garbage address ignored") << Interfaces{eth({"not an address"})} << false << "";
}

void TestINetDetector::onlineFromInterfaces()
{
    QFETCH(Interfaces, interfaces);
    QFETCH(bool, online);
    QFETCH(QString, address);
    // Starts with a leftover text so that the offline rows prove the address is cleared, not
    // merely left alone.
    QString found = QStringLiteral("stale");
    QCOMPARE(OnlineFromInterfaces(interfaces, &found), online);
    QCOMPARE(found, address);
}

void TestINetDetector::systemInterfacesReportTheLoopback()
{
    const Interfaces interfaces = SystemNetInterfaces();
    bool sawLoopback = false;
    for (const NetInterfaceState &s : interfaces) {
        if (s.addresses.contains(QStringLiteral("127.0.0.1"))) {
            QVERIFY(s.loopback);
            sawLoopback = true;
        }
    }
    if (!sawLoopback)
        QSKIP("this machine has no IPv4 loopback interface");
}

void TestINetDetector::startsOfflineWithItsTimerRunning()
{
    TINetDetector detector;
    QVERIFY(detector.enabled());
    QCOMPARE(detector.dispatchInterval(), 1000u);
    // The event loop has not run since the construction, so the timer cannot have fired yet and
    // this is the starting state.
    QVERIFY(!detector.online());
    QVERIFY(detector.isTimerActive());
    // online is read-only.
    QVERIFY(!detector.setProperty("online", true));
    QVERIFY(!detector.online());
}

void TestINetDetector::reportsEachChangeOnce()
{
    TINetDetector detector;
    Interfaces now{lo()};
    // The source captures the list by reference, so each new value given to it below is what the
    // next tick sees.
    detector.setInterfaceSource([&now] { return now; });
    QSignalSpy spy(&detector, &TINetDetector::changed);

    detector.tick();
    QCOMPARE(spy.count(), 0); // offline stays offline

    now = {lo(), eth({"192.168.1.20"})};
    detector.tick();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QVERIFY(detector.online());
    QCOMPARE(detector.localAddress(), QStringLiteral("192.168.1.20"));

    // The same interfaces again: still online, so the count stays at 1. Over the four ticks it
    // goes 0, 1, 1, 2.
    detector.tick();
    QCOMPARE(spy.count(), 1);

    now = {lo()};
    detector.tick();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    QVERIFY(!detector.online());
    // Going offline also clears the address, so a caller never reads one from a lost connection.
    QCOMPARE(detector.localAddress(), QString());
}

void TestINetDetector::timerRunsTheTest()
{
    TINetDetector detector;
    detector.setInterfaceSource([] { return Interfaces{eth({"10.1.2.3"})}; });
    QSignalSpy spy(&detector, &TINetDetector::changed);
    detector.setDispatchInterval(5);
    // Waiting here runs the event loop, which lets the timer fire. It may fire several times in
    // the meantime, but only the first one changes the state, so there is still one signal.
    QTRY_VERIFY(detector.online());
    QCOMPARE(spy.count(), 1);
}

void TestINetDetector::intervalZeroStopsAndRestarts()
{
    TINetDetector detector;
    // Zero means no testing at all here, unlike a plain QTimer, where a zero interval fires as
    // often as it can.
    detector.setDispatchInterval(0);
    QVERIFY(!detector.isTimerActive());
    detector.setDispatchInterval(1000);
    QVERIFY(detector.isTimerActive());

    detector.setEnabled(false);
    QVERIFY(!detector.isTimerActive());
    detector.setDispatchInterval(500); // stays stopped while disabled
    QVERIFY(!detector.isTimerActive());
    detector.setEnabled(true);
    QVERIFY(detector.isTimerActive());
}

void TestINetDetector::sameValueDoesNotRestart()
{
    TINetDetector detector;
    detector.setDispatchInterval(20);
    // Measured rather than assumed to be 20, as the value read back depends on the timer's
    // rounding.
    const int full = detector.remainingTime();
    // Let some of the interval pass without running the event loop, so the
    // timer cannot fire and only a restart could fill it up again.
    QElapsedTimer clock;
    clock.start();
    // Waits until at least 8 ms of the interval are used up: from 20 down to 12 or less. The 5000
    // ms limit keeps a timer that does not count down from hanging the test; the check after the
    // loop then fails.
    while (detector.remainingTime() > full - 8 && clock.elapsed() < 5000) {
    }
    const int before = detector.remainingTime();
    QVERIFY(before <= full - 8);

    detector.setEnabled(true);
    detector.setDispatchInterval(20);
    // Both setters were given the values already in force. A restart would have put the remaining
    // time back near the full interval, above the earlier reading.
    QVERIFY(detector.remainingTime() <= before);

    // A real change does restart it.
    detector.setEnabled(false);
    detector.setEnabled(true);
    QVERIFY(detector.remainingTime() > before);
}

void TestINetDetector::systemSourceFollowsTheNetworkService()
{
    TINetDetector detector;
    // Stops the timer so that the single tick below is the only test run, even though the detector
    // is disabled; tick() works regardless of the timer.
    detector.setEnabled(false);
    detector.tick();

    // The network service's answer when it knows one, the interfaces' otherwise.
    QString address;
    // The address is taken from the interfaces in either case; only the online answer can be
    // overruled below.
    bool expected = OnlineFromInterfaces(SystemNetInterfaces(), &address);
    QNetworkInformation *info = QNetworkInformation::instance();
    // The instance is null when no backend has been loaded, and a backend may lack reachability or
    // not know it yet. In each of these cases the answer from the interfaces stands.
    if (info && info->supports(QNetworkInformation::Feature::Reachability) &&
        info->reachability() != QNetworkInformation::Reachability::Unknown)
        expected = info->reachability() == QNetworkInformation::Reachability::Online;
    QCOMPARE(detector.online(), expected);
    QCOMPARE(detector.localAddress(), address);
}

QUIB_TEST_MAIN(TestINetDetector)
#include "tst_inetdetector.moc"
