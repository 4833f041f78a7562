/*
 * Runs the service code against a fake systemd on a D-Bus daemon that the test class starts
 * itself, then checks the watch list, the picker and the saved list. A bus test takes a fake from
 * the shared bus, fills it with units, hands its client connection to a manager and reads the
 * answer from a signal through a spy. States pass through one chain: systemd's state strings
 * become a service state, that becomes an image index from 0 to 7, and the index decides which
 * buttons apply. Outcomes become message numbers in the same way, with 0 for those that have no
 * message of their own. The saved list lives in the registry sandbox, which is reset before each
 * test.
 */
#include "platform/registry.h"
#include "platform/servicemanager.h"
#include "quibtest.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "fakesystemd.h"

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending. The static helpers are not slots, so they are never
// run as tests.
class TestServices : public QObject
{
    Q_OBJECT

private:
    // Started once for the whole class and shared by the bus tests. Checks such as the number of
    // recorded calls count on a fake that begins without calls left over from another test.
    FakeSystemdBus m_bus;

    // Gives the tests one loaded service for each kind of state: running, stopped, failed,
    // starting and stopping. The other entries are there to be filtered out or to exist only as
    // unit files. The expected lists in the tests depend on this exact set, so a unit added here
    // also has to be added to the enumeration test.
    static void addStandardUnits(FakeSystemd &fake)
    {
        FakeSystemdBus::addUnit(fake, "ssh.service", "OpenBSD Secure Shell server", "active",
                                "running");
        FakeSystemdBus::addUnit(fake, "cups.service", "CUPS Scheduler", "inactive", "dead");
        FakeSystemdBus::addUnit(fake, "cron.service",
                                "Regular background program processing daemon", "failed", "failed");
        FakeSystemdBus::addUnit(fake, "slow.service", "Slow starter", "activating", "start");
        FakeSystemdBus::addUnit(fake, "going.service", "Going away", "deactivating",
                                "stop-sigterm");
        FakeSystemdBus::addUnit(fake, "tmp.mount", "Temporary Directory", "active", "mounted");
        // Referenced by another unit but not installed.
        FakeSystemd::Unit missing;
        // The load state is what sets this unit apart from cups.service, which is inactive and
        // dead too but has to appear in the service list.
        missing.loadState = QStringLiteral("not-found");
        missing.activeState = QStringLiteral("inactive");
        missing.subState = QStringLiteral("dead");
        fake.units.insert(QStringLiteral("ghost.service"), missing);
        // Here ssh.service is both loaded and installed and must still be listed once. The rsync
        // and masked services have no loaded unit, so they can be found only through this list.
        // The alias, the template with its @ and the mount must not add a service.
        fake.unitFiles = {
            {"/lib/systemd/system/ssh.service", "enabled"},
            {"/lib/systemd/system/sshd.service", "alias"},
            {"/lib/systemd/system/rsync.service", "disabled"},
            {"/lib/systemd/system/getty@.service", "enabled"},
            {"/etc/systemd/system/masked.service", "masked"},
            {"/lib/systemd/system/tmp.mount", "static"},
        };
    }

    // Turns the asynchronous enumeration into a plain call. A timeout gives an empty list, so a
    // caller that expects services fails on its own comparison.
    static QList<ServiceStatus> enumerate(ServiceManager &manager)
    {
        // QSignalSpy::wait() counts only signals that arrive after it is entered. The manager
        // therefore has to emit from the event loop, even when it knows the answer at once; a
        // signal sent from inside enumerateServices() would leave the wait to time out.
        QSignalSpy spy(&manager, &ServiceManager::enumerated);
        manager.enumerateServices();
        if (!spy.wait(5000))
            return {};
        return spy.at(0).at(0).value<QList<ServiceStatus>>();
    }

    // Sends one start or stop and waits for its end. The signal carries the unit name as argument
    // 0, the outcome as argument 2 and the reason as argument 3. Pending is returned when no
    // signal comes within five seconds, but it is also an outcome the manager itself can report.
    static ServiceOutcome run(ServiceManager &manager, ServiceOperation operation,
                              const QString &name, QString *reason = nullptr)
    {
        // The same rule as in enumerate() holds here: operations refused without a bus call must
        // also report their end from the event loop, not from within startService() or
        // stopService().
        QSignalSpy spy(&manager, &ServiceManager::operationFinished);
        if (operation == ServiceOperation::Start)
            manager.startService(name);
        else
            manager.stopService(name);
        if (!spy.wait(5000))
            return ServiceOutcome::Pending;
        // A failing QCOMPARE leaves its function with a plain return, which does not compile in a
        // function that returns a value. The lambda gives it a void function to leave. A mismatch
        // is still recorded as a failure, but run() carries on.
        [&] { QCOMPARE(spy.at(0).at(0).toString(), name); }();
        if (reason)
            *reason = spy.at(0).at(3).toString();
        return spy.at(0).at(2).value<ServiceOutcome>();
    }

private Q_SLOTS:
    // A skip or a failure here keeps the other tests from running, including those that need no
    // bus, such as the picker and registry tests.
    void initTestCase()
    {
        if (!FakeSystemdBus::available())
            QSKIP("dbus-daemon is not installed");
        QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
    }

    void cleanupTestCase() { m_bus.stop(); }

    // Runs before each test and each data row. The registry tests need it: one of them begins by
    // expecting that no service list is stored.
    void init() { QuibTest::resetSandbox(); }

    // Image 3 is running, 0 stopped, 1 starting, 2 stopping and 7 unknown. A oneshot service that
    // has exited still counts as running because systemd calls it active, and a failed one counts
    // as stopped so that it can be started again.
    void statesMapOntoImages_data()
    {
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<int>("image");
        QTest::newRow("running") << "active"
                                 << "running" << 3;
        QTest::newRow("oneshot done") << "active"
                                      << "exited" << 3;
        QTest::newRow("reloading") << "reloading"
                                   << "reload" << 3;
        QTest::newRow("stopped") << "inactive"
                                 << "dead" << 0;
        QTest::newRow("failed") << "failed"
                                << "failed" << 0;
        QTest::newRow("starting") << "activating"
                                  << "start" << 1;
        // A service waiting for its automatic restart is not running at that moment, but it counts
        // as starting, not as stopped.
        QTest::newRow("restarting") << "activating"
                                    << "auto-restart" << 1;
        QTest::newRow("stopping") << "deactivating"
                                  << "stop-sigterm" << 2;
        QTest::newRow("cleaning") << "maintenance"
                                  << "cleaning" << 2;
        QTest::newRow("unknown") << ""
                                 << "" << 7;
    }

    void statesMapOntoImages()
    {
        QFETCH(QString, active);
        QFETCH(QString, sub);
        QFETCH(int, image);
        // Both mapping steps are checked together: activating with auto-restart first becomes a
        // state, and that state must give image 1.
        QCOMPARE(serviceImageIndex(serviceStateFor(active, sub)), image);
    }

    // The pending images 1, 2, 4 and 5 allow neither button, as does 7. Only the paused image 6
    // allows both. Images 4 to 6 do not occur in the systemd rows above, but the button rules
    // still have to cover them.
    void buttonsFollowState_data()
    {
        QTest::addColumn<int>("image");
        QTest::addColumn<bool>("start");
        QTest::addColumn<bool>("stop");
        QTest::newRow("stopped") << 0 << true << false;
        QTest::newRow("start pending") << 1 << false << false;
        QTest::newRow("stop pending") << 2 << false << false;
        QTest::newRow("running") << 3 << false << true;
        QTest::newRow("continue pending") << 4 << false << false;
        QTest::newRow("pause pending") << 5 << false << false;
        QTest::newRow("paused") << 6 << true << true;
        QTest::newRow("not found") << 7 << false << false;
    }

    void buttonsFollowState()
    {
        QFETCH(int, image);
        QFETCH(bool, start);
        QFETCH(bool, stop);
        QCOMPARE(serviceCanStart(image), start);
        QCOMPARE(serviceCanStop(image), stop);
    }

    // Checks filtering, order and state in one pass. The list must come sorted by unit name,
    // because the images and display names below are compared by position.
    void enumeratesServiceUnits()
    {
        auto bus = m_bus.fake();
        QVERIFY(bus);
        addStandardUnits(*bus->fake);
        ServiceManager manager(bus->client, ServiceManager::systemdServiceName());
        const QList<ServiceStatus> services = enumerate(manager);
        QStringList names, displayNames;
        QList<int> images;
        for (const ServiceStatus &s : services) {
            names.append(s.name);
            displayNames.append(s.displayName);
            images.append(serviceImageIndex(s.state));
        }
        // Units of other types, aliases, templates and units that are not
        // installed are left out; installed units systemd has not loaded are stopped.
        QCOMPARE(names,
                 (QStringList{"cron.service", "cups.service", "going.service", "masked.service",
                              "rsync.service", "slow.service", "ssh.service"}));
        // In the order of the names: cron has failed and cups is inactive, so both give 0; going
        // is deactivating and gives 2; masked and rsync are not loaded and give 0; slow is
        // activating and gives 1; ssh is running and gives 3.
        QCOMPARE(images, (QList<int>{0, 0, 2, 0, 0, 1, 3}));
        QCOMPARE(displayNames.at(1), QStringLiteral("CUPS Scheduler"));
        // A unit file brings no description with it, so a service that is not loaded shows its
        // unit name instead. Position 1 is a loaded unit and shows its description.
        QCOMPARE(displayNames.at(4), QStringLiteral("rsync.service"));
    }

    // Each item starts with an image that the poll has to change, so a poll that leaves an item
    // untouched cannot pass. A name that is not among the enumerated services gets 7, whatever
    // image it had before.
    void pollSetsWatchedImages()
    {
        auto bus = m_bus.fake();
        QVERIFY(bus);
        addStandardUnits(*bus->fake);
        ServiceManager manager(bus->client, ServiceManager::systemdServiceName());
        ServiceWatchList list(&manager);
        list.setItems({{"SSH", "ssh.service", 7},
                       {"Printing", "cups.service", 3},
                       {"Gone", "removed.service", 3},
                       // Names compare exactly.
                       {"Case", "SSH.service", 3}});
        QSignalSpy changed(&list, &ServiceWatchList::itemsChanged);
        list.poll();
        QVERIFY(changed.wait(5000));
        QList<int> images;
        for (const WatchedService &item : list.items())
            images.append(item.image);
        QCOMPARE(images, (QList<int>{3, 0, 7, 7}));
    }

    // Polling follows the panel, but stopPolling() and startPolling() also work by themselves:
    // here polling is started again while the panel is closed.
    void pollRunsOnlyWhilePanelIsOpen()
    {
        auto bus = m_bus.fake();
        QVERIFY(bus);
        addStandardUnits(*bus->fake);
        ServiceManager manager(bus->client, ServiceManager::systemdServiceName());
        ServiceWatchList list(&manager);
        QVERIFY(!list.isPolling());
        list.setPanelOpen(true);
        QVERIFY(list.isPolling());
        list.setPanelOpen(false);
        QVERIFY(!list.isPolling());

        // After the picker: the poll runs again with one poll at once.
        QSignalSpy changed(&list, &ServiceWatchList::itemsChanged);
        list.stopPolling();
        QVERIFY(!list.isPolling());
        list.startPolling();
        QVERIFY(list.isPolling());
        QVERIFY(changed.wait(5000));
        // The count covers the whole test. Opening and closing the panel above must not have left
        // a list call behind, and the restart must have sent exactly one by the time its result
        // arrives.
        QCOMPARE(bus->fake->listCalls, 1);
        list.setPanelOpen(false);
    }

    // Follows three operations to the fake and back. The fake records the calls in the order they
    // arrive, so the first entry is the start of cups and the second the stop of ssh.
    void startAndStopReachTheManager()
    {
        auto bus = m_bus.fake();
        QVERIFY(bus);
        addStandardUnits(*bus->fake);
        ServiceManager manager(bus->client, ServiceManager::systemdServiceName());

        QCOMPARE(run(manager, ServiceOperation::Start, "cups.service"), ServiceOutcome::Success);
        QCOMPARE(run(manager, ServiceOperation::Stop, "ssh.service"), ServiceOutcome::Success);
        // Installed but not loaded: systemd loads it to start it.
        QCOMPARE(run(manager, ServiceOperation::Start, "rsync.service"), ServiceOutcome::Success);

        // One call for each operation: the manager must not repeat a call.
        QCOMPARE(bus->fake->calls.size(), 3);
        const auto &start = bus->fake->calls.at(0);
        QCOMPARE(start.method, QStringLiteral("StartUnit"));
        QCOMPARE(start.unit, QStringLiteral("cups.service"));
        // In systemd, replace lets the new job take the place of a conflicting job that is already
        // queued.
        QCOMPARE(start.mode, QStringLiteral("replace"));
        QVERIFY(start.interactive);
        const auto &stop = bus->fake->calls.at(1);
        QCOMPARE(stop.method, QStringLiteral("StopUnit"));
        QCOMPARE(stop.unit, QStringLiteral("ssh.service"));
        QCOMPARE(stop.mode, QStringLiteral("replace"));
        QVERIFY(stop.interactive);

        // The second enumeration shows that the operations took effect. ssh has gone from 3 to 0,
        // and rsync, which was only a unit file before, is now loaded and running.
        QMap<QString, int> images;
        for (const ServiceStatus &s : enumerate(manager))
            images.insert(s.name, serviceImageIndex(s.state));
        QCOMPARE(images.value("cups.service"), 3);
        QCOMPARE(images.value("ssh.service"), 0);
        QCOMPARE(images.value("rsync.service"), 3);
    }

    // The rows follow an operation through its stages: refused before a call is sent, refused by
    // an error reply, ended by a job result, or failed with details held by the unit. Each row
    // sets up the stage where it ends and gives the message number expected from it.
    void outcomes_data()
    {
        QTest::addColumn<bool>("start");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("errorName");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QString>("jobResult");
        // How the service unit tells a failed job: its result and exit status.
        QTest::addColumn<QString>("unitResult");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<int>("message");
        // What follows "Hiba:" when the outcome has no message of its own.
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("sent");

        // Used for a column that does not apply. outcomes() passes only non-empty values to the
        // fake, so such a stage runs its normal course.
        const QString none;
        // In this row and the next four, the unit's state already answers the request, so no call
        // is sent. Running and starting share 335 on a start, stopped and failed share 347 on a
        // stop, and a service that is already stopping gives 346.
        QTest::newRow("start running")
            << true << "ssh.service" << none << none << none << none << 0 << 335 << none << false;
        QTest::newRow("start starting")
            << true << "slow.service" << none << none << none << none << 0 << 335 << none << false;
        QTest::newRow("stop stopped")
            << false << "cups.service" << none << none << none << none << 0 << 347 << none << false;
        QTest::newRow("stop failed")
            << false << "cron.service" << none << none << none << none << 0 << 347 << none << false;
        QTest::newRow("stop stopping") << false << "going.service" << none << none << none << none
                                       << 0 << 346 << none << false;
        // A unit that is not known is refused without a call. Its message number is 0 and its
        // reason is empty, so the user is shown nothing.
        QTest::newRow("start unknown unit")
            << true << "nope.service" << none << none << none << none << 0 << 0 << none << false;
        QTest::newRow("stop unknown unit")
            << false << "nope.service" << none << none << none << none << 0 << 0 << none << false;
        // Two different D-Bus errors both mean missing permission. They give 332 for a start as
        // well as for a stop.
        QTest::newRow("start denied")
            << true << "cups.service"
            << "org.freedesktop.DBus.Error.AccessDenied"
            << "Access denied" << none << none << 0 << 332 << none << true;
        QTest::newRow("stop needs authorisation")
            << false << "ssh.service"
            << "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"
            << "Interactive authentication required." << none << none << 0 << 332 << none << true;
        // A masked unit can be noticed in two places. Here systemd refuses the call; in the next
        // bus-free case, masked.service is known from its unit file and is refused before any
        // call. Both give 341.
        QTest::newRow("start masked")
            << true << "cups.service"
            << "org.freedesktop.systemd1.UnitMasked"
            << "Unit cups.service is masked." << none << none << 0 << 341 << none << true;
        QTest::newRow("start masked unit") << true << "masked.service" << none << none << none
                                           << none << 0 << 341 << none << false;
        // The missing unit named in the error is avahi.socket, not the service that was asked for.
        // The result is therefore 337 for a missing requirement, not the silent outcome for an
        // unknown service.
        QTest::newRow("start missing requirement")
            << true << "cups.service"
            << "org.freedesktop.systemd1.NoSuchUnit"
            << "Unit avahi.socket not found." << none << none << 0 << 337 << none << true;
        QTest::newRow("stop only by dependency")
            << false << "ssh.service"
            << "org.freedesktop.systemd1.OnlyByDependency"
            << "Operation refused, unit may not be stopped manually." << none << none << 0 << 333
            << none << true;
        // The error name alone does not decide the message. TransactionIsDestructive gives 336 for
        // a start, but 344 for a stop in the row further down, so the mapping has to look at the
        // operation too.
        QTest::newRow("start against a queued job")
            << true << "cups.service"
            << "org.freedesktop.systemd1.TransactionIsDestructive"
            << "Transaction for cups.service/start is destructive." << none << none << 0 << 336
            << none << true;
        QTest::newRow("start with conflicting jobs")
            << true << "cups.service"
            << "org.freedesktop.systemd1.TransactionJobsConflicting"
            << "Transaction contains conflicting jobs." << none << none << 0 << 336 << none << true;
        QTest::newRow("stop pulling down others")
            << false << "ssh.service"
            << "org.freedesktop.systemd1.TransactionIsDestructive"
            << "Transaction is destructive." << none << none << 0 << 344 << none << true;
        // From here to the cancelled start the call is accepted and the job ends badly. The job
        // results dependency and timeout are enough on their own; no unit details are set for
        // them.
        QTest::newRow("start dependency failed")
            << true << "cups.service" << none << none << "dependency" << none << 0 << 338 << none
            << true;
        QTest::newRow("start timeout") << true << "cups.service" << none << none << "timeout"
                                       << none << 0 << 343 << none << true;
        // The job result failed says too little, so the unit's result and exit status decide. With
        // exit-code, status 203 gives 334, 217 and 243 give 340, and 1 has no message of its own.
        QTest::newRow("start program missing") << true << "cups.service" << none << none << "failed"
                                               << "exit-code" << 203 << 334 << none << true;
        QTest::newRow("start unknown user") << true << "cups.service" << none << none << "failed"
                                            << "exit-code" << 217 << 340 << none << true;
        QTest::newRow("start bad credentials") << true << "cups.service" << none << none << "failed"
                                               << "exit-code" << 243 << 340 << none << true;
        QTest::newRow("start out of resources")
            << true << "cups.service" << none << none << "failed"
            << "resources" << 0 << 342 << none << true;
        // A timeout found in the unit gives the same 343 as a job that itself ends with timeout.
        QTest::newRow("start timed out in the unit")
            << true << "cups.service" << none << none << "failed"
            << "timeout" << 0 << 343 << none << true;
        // With no message of its own, the outcome carries a reason to show instead. Here and in
        // the next row it is the unit's result; for a cancelled job it is the job result, and for
        // an unknown D-Bus error it is the error text.
        QTest::newRow("start failing otherwise")
            << true << "cups.service" << none << none << "failed"
            << "exit-code" << 1 << 0 << "exit-code" << true;
        QTest::newRow("stop failing") << false << "ssh.service" << none << none << "failed"
                                      << "signal" << 0 << 0 << "signal" << true;
        QTest::newRow("start cancelled") << true << "cups.service" << none << none << "canceled"
                                         << none << 0 << 0 << "canceled" << true;
        QTest::newRow("unknown error")
            << true << "cups.service"
            << "org.example.Weird"
            << "Something odd" << none << none << 0 << 0 << "Something odd" << true;
    }

    // Sets up the fake from the row, runs the operation and checks three things: the message
    // number, the text that would be shown, and whether a call reached the bus.
    void outcomes()
    {
        QFETCH(bool, start);
        QFETCH(QString, unit);
        QFETCH(QString, errorName);
        QFETCH(QString, errorText);
        QFETCH(QString, jobResult);
        QFETCH(QString, unitResult);
        QFETCH(int, exitStatus);
        QFETCH(int, message);
        QFETCH(QString, reason);
        QFETCH(bool, sent);
        auto bus = m_bus.fake();
        QVERIFY(bus);
        addStandardUnits(*bus->fake);
        if (!errorName.isEmpty())
            bus->fake->callErrors.insert(unit, {errorName, errorText});
        if (!jobResult.isEmpty())
            bus->fake->jobResults.insert(unit, jobResult);
        if (!unitResult.isEmpty()) {
            // Taken by reference so that the unit inside the fake changes. The [] operator would
            // insert a blank unit for an unknown name, so rows with a unit result must name a unit
            // from addStandardUnits().
            FakeSystemd::Unit &u = bus->fake->units[unit];
            u.result = unitResult;
            // An exit status of 203 is stored with code 1. A result without an exit status, such
            // as resources, is stored with 0 in both fields.
            u.execMainCode = exitStatus ? 1 : 0;
            u.execMainStatus = exitStatus;
        }
        ServiceManager manager(bus->client, ServiceManager::systemdServiceName());
        QString gotReason;
        const ServiceOutcome outcome = run(
            manager, start ? ServiceOperation::Start : ServiceOperation::Stop, unit, &gotReason);
        QCOMPARE(serviceMessageNumber(outcome), message);
        // Turns 335 into #335, so the comparison shows which message number was looked up without
        // depending on the wording of the messages.
        const auto text = [](int number) { return QStringLiteral("#%1").arg(number); };
        const QString shown = serviceFailureText(outcome, gotReason, text);
        if (message)
            QCOMPARE(shown, text(message));
        else
            QCOMPARE(shown, reason); // empty: nothing is shown
        // Tells a refusal by the manager from one by systemd, which can carry the same message
        // number, as the two masked rows do.
        QCOMPARE(!bus->fake->calls.isEmpty(), sent);
    }

    // The end of the job arrives before the reply that says which job was created. The manager has
    // to keep such an early end until it can match it, or the result would be lost.
    void jobEndingBeforeItsReplyIsNotLost()
    {
        auto bus = m_bus.fake();
        QVERIFY(bus);
        addStandardUnits(*bus->fake);
        bus->fake->jobEndsBeforeReply = true;
        // A timeout result is used because it differs from both a success and the Pending of a job
        // whose end was never seen. Getting it back proves that the early result was the one used.
        bus->fake->jobResults.insert(QStringLiteral("cups.service"), QStringLiteral("timeout"));
        ServiceManager manager(bus->client, ServiceManager::systemdServiceName());
        QCOMPARE(run(manager, ServiceOperation::Start, "cups.service"),
                 ServiceOutcome::RequestTimeout);
    }

    // An accepted call alone is not a success. When the end of the job is never reported, the
    // manager gives up after its own timeout and reports Pending, which has no message.
    void jobWithoutReportedEndIsNotASuccess()
    {
        auto bus = m_bus.fake();
        QVERIFY(bus);
        addStandardUnits(*bus->fake);
        bus->fake->reportJobEnd = false;
        ServiceManager manager(bus->client, ServiceManager::systemdServiceName());
        // The manager has to give up before run() does, since the Pending expected here should
        // come from the manager.
        manager.setJobTimeout(50);
        const ServiceOutcome outcome = run(manager, ServiceOperation::Start, "cups.service");
        QCOMPARE(outcome, ServiceOutcome::Pending);
        QCOMPARE(serviceMessageNumber(outcome), 0);
    }

    // The button rule and the manager guard against the same case independently. The watch list
    // learns from its poll that the service runs, changing the image from 7 to 3, and the manager
    // checks the state again when it is asked to start.
    void startingRunningServiceReportsMessage335()
    {
        auto bus = m_bus.fake();
        QVERIFY(bus);
        addStandardUnits(*bus->fake);
        ServiceManager manager(bus->client, ServiceManager::systemdServiceName());
        ServiceWatchList list(&manager);
        list.setItems({{"OpenBSD Secure Shell server", "ssh.service", 7}});
        QSignalSpy changed(&list, &ServiceWatchList::itemsChanged);
        list.poll();
        QVERIFY(changed.wait(5000));
        // The panel offers only Stop for it; a start that still gets through
        // (a stale state) is answered as already running.
        QCOMPARE(list.items().at(0).image, 3);
        QVERIFY(!serviceCanStart(list.items().at(0).image));
        QCOMPARE(run(manager, ServiceOperation::Start, "ssh.service"),
                 ServiceOutcome::AlreadyRunning);
        QCOMPARE(serviceMessageNumber(ServiceOutcome::AlreadyRunning), 335);
    }

    // Without a connection each request must still be answered: an empty list for the enumeration,
    // NotFound for a start and image 7 for a watched item. An answer that never came would leave
    // the caller waiting.
    void withoutSystemBusEverythingIsNotFound()
    {
        QDBusConnection dead =
            QDBusConnection::connectToBus(m_bus.deadAddress(), QStringLiteral("dead"));
        QVERIFY(!dead.isConnected());
        ServiceManager manager(dead, ServiceManager::systemdServiceName());
        QVERIFY(!manager.isBusConnected());
        QSignalSpy spy(&manager, &ServiceManager::enumerated);
        manager.enumerateServices();
        QVERIFY(spy.wait(5000));
        QVERIFY(spy.at(0).at(0).value<QList<ServiceStatus>>().isEmpty());

        const ServiceOutcome outcome = run(manager, ServiceOperation::Start, "ssh.service");
        QCOMPARE(outcome, ServiceOutcome::NotFound);
        QCOMPARE(serviceMessageNumber(outcome), 0);

        ServiceWatchList list(&manager);
        // Starts as running, so the change to 7 shows that a failed enumeration also clears an old
        // state.
        list.setItems({{"SSH", "ssh.service", 3}});
        QSignalSpy changed(&list, &ServiceWatchList::itemsChanged);
        list.poll();
        QVERIFY(changed.wait(5000));
        QCOMPARE(list.items().at(0).image, 7);
        // Qt keeps bus connections under their names for the whole process, so the name is
        // released when the test is done.
        QDBusConnection::disconnectFromBus(QStringLiteral("dead"));
    }

    // The bus works here, but nobody owns the requested name, so the failure comes from the calls
    // and not from the connection. The results must be the same as without a bus.
    void withoutSystemdOnTheBusEverythingIsNotFound()
    {
        QDBusConnection client =
            QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("lonely"));
        QVERIFY(client.isConnected());
        ServiceManager manager(client, QStringLiteral("org.example.NobodyHere"));
        QSignalSpy spy(&manager, &ServiceManager::enumerated);
        manager.enumerateServices();
        QVERIFY(spy.wait(5000));
        QVERIFY(spy.at(0).at(0).value<QList<ServiceStatus>>().isEmpty());
        QCOMPARE(run(manager, ServiceOperation::Stop, "ssh.service"), ServiceOutcome::NotFound);
        QDBusConnection::disconnectFromBus(QStringLiteral("lonely"));
    }

    // Covers both directions of the picker. Entries come from the installed services, in their
    // order, and are ticked by unit name; x.service is watched but not installed, so it gets no
    // entry.
    void pickerChecksWatchedServices()
    {
        const QList<ServiceStatus> services = {
            {"a.service", "Alpha", ServiceState::Running},
            {"b.service", "Beta", ServiceState::Stopped},
            {"c.service", "Gamma", ServiceState::Stopped},
        };
        const QList<WatchedService> watched = {{"Gamma", "c.service", 0}, {"Old", "x.service", 7}};
        QList<ServicePickerEntry> entries = servicePickerEntries(services, watched);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).checked, false);
        QCOMPARE(entries.at(2).checked, true);
        entries[0].checked = true;
        // Only ticked entries return, in picker order, with the display name as caption. The image
        // is 7 even for c.service, which was watched with 0, because the new list has not been
        // polled yet.
        const QList<WatchedService> rebuilt = watchListFromPicker(entries);
        QCOMPARE(rebuilt.size(), 2);
        QCOMPARE(rebuilt.at(0).caption, QStringLiteral("Alpha"));
        QCOMPARE(rebuilt.at(0).serviceName, QStringLiteral("a.service"));
        QCOMPARE(rebuilt.at(1).serviceName, QStringLiteral("c.service"));
        QCOMPARE(rebuilt.at(1).image, 7);
    }

    // Checks the stored form as well as the loaded list, since the value names are what later runs
    // read. Numbering starts at 0, so the second item is in SID1 and SCaption1. Images are not
    // restored: 3 and 0 both come back as 7.
    void watchListRoundTrip()
    {
        QVERIFY(
            saveServiceList({{"Secure Shell", "ssh.service", 3}, {"Nyomtató", "cups.service", 0}}));
        {
            // The inner block ends this Registry object before the list is loaded again.
            Registry registry;
            QVERIFY(registry.openKey(QStringLiteral("Software\\Quib\\Services"), false));
            QCOMPARE(registry.valueType(QStringLiteral("Count")), Registry::ValueType::Integer);
            QCOMPARE(registry.readInteger(QStringLiteral("Count")).value_or(-1), 2);
            QCOMPARE(registry.readString(QStringLiteral("SID1")).value_or(QString()),
                     QStringLiteral("cups.service"));
            QCOMPARE(registry.readString(QStringLiteral("SCaption1")).value_or(QString()),
                     QStringLiteral("Nyomtató"));
        }
        const QList<WatchedService> loaded = loadServiceList();
        QCOMPARE(loaded.size(), 2);
        QCOMPARE(loaded.at(0).caption, QStringLiteral("Secure Shell"));
        QCOMPARE(loaded.at(0).serviceName, QStringLiteral("ssh.service"));
        QCOMPARE(loaded.at(1).caption, QStringLiteral("Nyomtató"));
        // Loaded items show "not found" until the first poll.
        QCOMPARE(loaded.at(0).image, 7);
        QCOMPARE(loaded.at(1).image, 7);
    }

    // Saving a shorter list must also remove the values of the longer one saved before it.
    void emptyListSavesCountZero()
    {
        QVERIFY(saveServiceList({{"Secure Shell", "ssh.service", 3}}));
        QVERIFY(saveServiceList({}));
        // The file is read directly because an empty result from loadServiceList() would not prove
        // that SCaption0 and SID0 are gone.
        QFile file(Registry::fileName(Registry::CurrentUser));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        const QByteArray section = "[HKEY_CURRENT_USER\\Software\\Quib\\Services]\n";
        const qsizetype at = content.indexOf(section);
        QVERIFY(at >= 0);
        QByteArray values = content.mid(at + section.size());
        // Cuts the text at the next section header, so that values from other keys are not taken
        // for values of this one. When this section is the last, the rest of the file is used.
        if (const qsizetype next = values.indexOf("\n["); next >= 0)
            values.truncate(next);
        QCOMPARE(values.trimmed(), QByteArray("\"Count\"=dword:00000000"));
        QVERIFY(loadServiceList().isEmpty());
    }

    // The stored count is only a claim. It says 1000000, but just the pair numbered 0 exists, so
    // one item must be loaded and no blank ones made up for the rest. A missing key gives an empty
    // list.
    void missingKeyOrDamagedCountLoadsWhatIsThere()
    {
        QVERIFY(loadServiceList().isEmpty());
        {
            Registry registry;
            QVERIFY(registry.openKey(QStringLiteral("Software\\Quib\\Services"), true));
            registry.writeInteger(QStringLiteral("Count"), 1000000);
            registry.writeString(QStringLiteral("SCaption0"), QStringLiteral("SSH"));
            registry.writeString(QStringLiteral("SID0"), QStringLiteral("ssh.service"));
        }
        const QList<WatchedService> loaded = loadServiceList();
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.at(0).serviceName, QStringLiteral("ssh.service"));
    }
};

// The class with Q_OBJECT is defined in a source file, not a header, so the moc output has to be
// included after it.
QUIB_TEST_MAIN(TestServices)
#include "tst_services.moc"
