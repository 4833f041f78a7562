/*
 * Runs a private dbus-daemon and answers unit listing, loading, start, stop and property calls on
 * it from maps that a test fills in. FakeSystemdBus::start() registers the row types, launches the
 * daemon and keeps its address; only then can fake() open its two connections and take systemd's
 * name. Calls arrive in FakeSystemd::handleMessage(), which reads and changes the units, logs
 * starts and stops, and announces the end of a job with a JobRemoved signal.
 */
#pragma once

// A stand-in for systemd's manager on a private message bus, for tests of
// everything that talks to the service control manager: a dbus-daemon of
// the test's own in a temporary folder, and an object answering the calls
// the services code makes under systemd's name.

#include "platform/servicemanager.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

// One row of systemd's unit listing: (ssssssouso).
struct UnitRow
{
    // Types and order follow the signature: six strings, an object path, an unsigned number, a
    // string and another object path.
    QString name, description, loadState, activeState, subState, following;
    QDBusObjectPath path;
    uint jobId = 0;
    QString jobType;
    QDBusObjectPath jobPath;
};
Q_DECLARE_METATYPE(UnitRow)

inline QDBusArgument &operator<<(QDBusArgument &arg, const UnitRow &r)
{
    // The structure makes the ten fields one value; without it they would go out as separate
    // values and no longer match the signature.
    arg.beginStructure();
    arg << r.name << r.description << r.loadState << r.activeState << r.subState << r.following
        << r.path << r.jobId << r.jobType << r.jobPath;
    arg.endStructure();
    return arg;
}

// Must read the fields in the order in which they are written above. qDBusRegisterMetaType() needs
// both operators, even for a type that is only sent.
inline const QDBusArgument &operator>>(const QDBusArgument &arg, UnitRow &r)
{
    arg.beginStructure();
    arg >> r.name >> r.description >> r.loadState >> r.activeState >> r.subState >> r.following >>
        r.path >> r.jobId >> r.jobType >> r.jobPath;
    arg.endStructure();
    return arg;
}

// One row of the unit file listing: (ss).
struct UnitFileRow
{
    // The path is a whole file path, since LoadUnit looks for "/" and the unit name at its end;
    // the state "masked" changes what LoadUnit reports.
    QString path, state;
};
Q_DECLARE_METATYPE(UnitFileRow)

inline QDBusArgument &operator<<(QDBusArgument &arg, const UnitFileRow &r)
{
    arg.beginStructure();
    arg << r.path << r.state;
    arg.endStructure();
    return arg;
}

inline const QDBusArgument &operator>>(const QDBusArgument &arg, UnitFileRow &r)
{
    arg.beginStructure();
    arg >> r.path >> r.state;
    arg.endStructure();
    return arg;
}

// A stand-in for systemd's manager object and its unit objects, answering
// the calls the services panel makes.
class FakeSystemd : public QDBusVirtualObject
{
public:
    // A unit's state as a test sets it up. Starting, stopping and loading change it, so a later
    // listing shows the effect of earlier calls.
    struct Unit
    {
        QString description;
        QString loadState = QStringLiteral("loaded");
        QString activeState;
        QString subState;
        bool loaded = true; // listed by the unit listing
        // The service side of the unit, as a failed job leaves it: its
        // result and its main process's exit (code 1: exited with status).
        QString result = QStringLiteral("success");
        int execMainCode = 0;
        int execMainStatus = 0;
    };
    // One StartUnit or StopUnit call, recorded before callErrors is consulted, so refused calls
    // are in the list too.
    struct Call
    {
        QString method;
        QString unit;
        QString mode;
        bool interactive = false;
    };

    explicit FakeSystemd(const QDBusConnection &bus) : m_bus(bus) {}

    // Keyed by full unit name, such as "cups.service"; the listing comes out in the map's sorted
    // order.
    QMap<QString, Unit> units;
    QList<UnitFileRow> unitFiles;
    // Per unit: the error a start or stop call answers with (name, message).
    QMap<QString, QPair<QString, QString>> callErrors;
    // Per unit: the job result other than "done".
    QMap<QString, QString> jobResults;
    QList<Call> calls;
    // Counts ListUnitsByPatterns calls only, so a test can tell whether the units were listed
    // again.
    int listCalls = 0;
    // When false, no JobRemoved signal is sent, though the unit's state still changes and the call
    // gets its reply.
    bool reportJobEnd = true;
    // When true, the signal goes out before the reply, so the caller hears of the job's end before
    // it knows the job's path.
    bool jobEndsBeforeReply = false;

    // Each character other than a letter or digit becomes "_" and its hexadecimal code:
    // "cups.service" ends up as "cups_2eservice", since "." is 2e. Paths are never decoded; GetAll
    // escapes the known names and compares.
    static QString unitPath(const QString &name)
    {
        QString escaped;
        for (const QChar c : name) {
            if (c.isLetterOrNumber())
                escaped += c;
            else
                escaped += QStringLiteral("_%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        }
        return QStringLiteral("/org/freedesktop/systemd1/unit/") + escaped;
    }

    QString introspect(const QString &) const override { return QString(); }

    // Returns true once a reply has been sent. On false, QtDBus answers the caller with an error,
    // which is what unknown methods and paths get.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        const QVariantList args = message.arguments();
        if (message.path() == QLatin1String("/org/freedesktop/systemd1")) {
            if (member == QLatin1String("Subscribe")) {
                connection.send(message.createReply());
            } else if (member == QLatin1String("ListUnitsByPatterns")) {
                // The patterns in the call are not looked at: every unit marked as loaded is
                // returned, so filtering is left to the caller.
                ++listCalls;
                QList<UnitRow> rows;
                for (auto it = units.cbegin(); it != units.cend(); ++it) {
                    if (!it->loaded)
                        continue;
                    UnitRow row;
                    row.name = it.key();
                    row.description = it->description;
                    row.loadState = it->loadState;
                    row.activeState = it->activeState;
                    row.subState = it->subState;
                    row.path = QDBusObjectPath(unitPath(it.key()));
                    // "/" with job id 0 means that no job is pending. The path cannot be left
                    // empty, because D-Bus has no empty object path.
                    row.jobPath = QDBusObjectPath(QStringLiteral("/"));
                    rows.append(row);
                }
                connection.send(message.createReply(QVariant::fromValue(rows)));
            } else if (member == QLatin1String("ListUnitFilesByPatterns")) {
                connection.send(message.createReply(QVariant::fromValue(unitFiles)));
            } else if (member == QLatin1String("LoadUnit")) {
                const QString name = args.value(0).toString();
                if (!units.contains(name)) {
                    // systemd loads an installed unit on demand, and a stub
                    // for any other valid name.
                    const auto file = std::find_if(
                        unitFiles.cbegin(), unitFiles.cend(), [&name](const UnitFileRow &f) {
                            // The slash keeps "ssh.service" from matching a file named
                            // "openssh.service".
                            return f.path.endsWith(QLatin1Char('/') + name);
                        });
                    const bool installed = file != unitFiles.cend();
                    Unit unit;
                    unit.loadState = !installed ? QStringLiteral("not-found")
                                     : file->state == QLatin1String("masked")
                                         ? QStringLiteral("masked")
                                         : QStringLiteral("loaded");
                    unit.activeState = QStringLiteral("inactive");
                    unit.subState = QStringLiteral("dead");
                    // A stub for a name without a unit file stays out of the listing, but it is
                    // still put into the map so that GetAll on the returned path finds it.
                    unit.loaded = installed;
                    units.insert(name, unit);
                }
                connection.send(
                    message.createReply(QVariant::fromValue(QDBusObjectPath(unitPath(name)))));
            } else if (member == QLatin1String("StartUnit") ||
                       member == QLatin1String("StopUnit")) {
                const QString name = args.value(0).toString();
                calls.append({member, name, args.value(1).toString(),
                              message.isInteractiveAuthorizationAllowed()});
                // A refused call creates no job, changes no unit and sends no signal.
                if (callErrors.contains(name)) {
                    const auto error = callErrors.value(name);
                    connection.send(message.createErrorReply(error.first, error.second));
                    return true;
                }
                const bool start = member == QLatin1String("StartUnit");
                const QString result = jobResults.value(name, QStringLiteral("done"));
                // Only "done" and "failed" touch the unit. Another result, such as "canceled",
                // leaves its state alone and just travels in the signal. For a name not in the
                // map, units[name] adds a unit with default values.
                if (result == QLatin1String("done")) {
                    units[name].activeState =
                        start ? QStringLiteral("active") : QStringLiteral("inactive");
                    units[name].subState =
                        start ? QStringLiteral("running") : QStringLiteral("dead");
                    units[name].loaded = true;
                } else if (result == QLatin1String("failed")) {
                    // Only the two states change here; the Result and exit values that GetAll
                    // reports stay as the test set them.
                    units[name].activeState = QStringLiteral("failed");
                    units[name].subState = QStringLiteral("failed");
                    units[name].loaded = true;
                }
                const uint id = ++m_lastJob;
                const QString job = QStringLiteral("/org/freedesktop/systemd1/job/%1").arg(id);
                // Captures copies of the job's details, because the timer may run this after
                // handleMessage() has returned.
                const auto jobEnd = [this, id, job, name, result] {
                    QDBusMessage signal = QDBusMessage::createSignal(
                        QStringLiteral("/org/freedesktop/systemd1"),
                        QStringLiteral("org.freedesktop.systemd1.Manager"),
                        QStringLiteral("JobRemoved"));
                    // The arguments are the job's number, its path, the unit name and the result;
                    // the path equals the one in the reply, which lets a caller match the two.
                    signal << id << QVariant::fromValue(QDBusObjectPath(job)) << name << result;
                    m_bus.send(signal);
                };
                if (reportJobEnd && jobEndsBeforeReply)
                    jobEnd();
                connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(job))));
                // Normally the job ends after its reply.
                if (reportJobEnd && !jobEndsBeforeReply)
                    QTimer::singleShot(0, this, jobEnd);
            } else {
                return false;
            }
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            member == QLatin1String("GetAll")) {
            // Asking for the Service interface gives the result and exit values; any other
            // interface name gives the unit's general properties.
            const QString interface = args.value(0).toString();
            const bool service = interface == QLatin1String("org.freedesktop.systemd1.Service");
            for (auto it = units.cbegin(); it != units.cend(); ++it) {
                if (unitPath(it.key()) != message.path())
                    continue;
                QVariantMap properties;
                if (service) {
                    properties.insert(QStringLiteral("Result"), it->result);
                    properties.insert(QStringLiteral("ExecMainCode"), qint32(it->execMainCode));
                    properties.insert(QStringLiteral("ExecMainStatus"), qint32(it->execMainStatus));
                } else {
                    properties.insert(QStringLiteral("Id"), it.key());
                    properties.insert(QStringLiteral("Description"), it->description);
                    properties.insert(QStringLiteral("LoadState"), it->loadState);
                    properties.insert(QStringLiteral("ActiveState"), it->activeState);
                    properties.insert(QStringLiteral("SubState"), it->subState);
                }
                connection.send(message.createReply(properties));
                return true;
            }
        }
        return false;
    }

private:
    QDBusConnection m_bus;
    uint m_lastJob = 0;
};

// The lists need registering as well as their rows, because the listing replies carry whole lists.
// Repeated calls do no harm.
inline void registerFakeSystemdTypes()
{
    qRegisterMetaType<QList<ServiceStatus>>();
    qRegisterMetaType<ServiceOutcome>();
    qRegisterMetaType<ServiceOperation>();
    qDBusRegisterMetaType<UnitRow>();
    qDBusRegisterMetaType<QList<UnitRow>>();
    qDBusRegisterMetaType<UnitFileRow>();
    qDBusRegisterMetaType<QList<UnitFileRow>>();
}

// A private bus daemon; fake() gives a fresh pair of connections: one
// serving a FakeSystemd under systemd's name, one for the code under test.
class FakeSystemdBus
{
public:
    FakeSystemdBus() = default;
    FakeSystemdBus(const FakeSystemdBus &) = delete;
    FakeSystemdBus &operator=(const FakeSystemdBus &) = delete;
    // Ends the daemon before the temporary folder with its socket and configuration is deleted.
    ~FakeSystemdBus() { stop(); }

    static bool available()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
    }

    // Starts the daemon; false (with errorString()) when it does not come up.
    bool start()
    {
        registerFakeSystemdTypes();
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !m_dir.isValid())
            return fail(QStringLiteral("dbus-daemon is not installed"));
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return fail(file.errorString());
        // With unix:dir the daemon picks the socket's name itself, so its address is known only
        // from its output. The policy lets any connection own any name, which the fake needs to
        // take systemd's.
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir=" +
                   QFile::encodeName(m_dir.path()) +
                   "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                   "<allow own=\"*\"/></policy></busconfig>\n");
        // Closing writes out the buffered text before the daemon reads the file.
        file.close();
        // Without forking, the daemon stays the child process that stop() can end; its address is
        // printed on standard output.
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + config,
                                QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return fail(m_daemon.errorString());
        // Output may arrive in pieces, so this waits for a whole line, up to five seconds for each
        // piece. If the daemon exits early, the wait fails and its error output becomes the
        // reason.
        while (!m_daemon.canReadLine()) {
            if (!m_daemon.waitForReadyRead(5000))
                return fail(QString::fromLocal8Bit(m_daemon.readAllStandardError()));
        }
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        return !m_address.isEmpty() || fail(QStringLiteral("no bus address"));
    }

    void stop()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
    }

    QString address() const { return m_address; }
    QString errorString() const { return m_error; }
    // A socket path where no bus listens.
    QString deadAddress() const
    {
        return QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-such-socket"));
    }

    // Belongs to one test's use of the daemon and must be destroyed before the daemon is stopped
    // or another fake is asked for.
    struct Bus
    {
        QString clientName;
        QString fakeName;
        // QDBusConnection has no default constructor, so both start out unconnected until fake()
        // assigns them.
        QDBusConnection client{QString()};
        QDBusConnection serving{QString()};
        std::unique_ptr<FakeSystemd> fake;

        ~Bus()
        {
            // The body runs before the members go, so the object is unregistered while the fake
            // still exists.
            serving.unregisterService(ServiceManager::systemdServiceName());
            serving.unregisterObject(QStringLiteral("/org/freedesktop/systemd1"),
                                     QDBusConnection::UnregisterTree);
            // A connection closes only when its last handle is gone, so these are dropped before
            // disconnecting by name. The fake holds one more handle to the serving side until it
            // is destroyed.
            client = QDBusConnection(QString());
            serving = QDBusConnection(QString());
            QDBusConnection::disconnectFromBus(fakeName);
            QDBusConnection::disconnectFromBus(clientName);
        }
    };

    std::unique_ptr<Bus> fake()
    {
        auto bus = std::make_unique<Bus>();
        // QtDBus returns the existing connection for a name already in use, so each pair gets a
        // number of its own: "fake1" and "client1", then "fake2" and "client2".
        const int n = ++m_connections;
        bus->fakeName = QStringLiteral("fake%1").arg(n);
        bus->clientName = QStringLiteral("client%1").arg(n);
        bus->serving = QDBusConnection::connectToBus(m_address, bus->fakeName);
        bus->client = QDBusConnection::connectToBus(m_address, bus->clientName);
        bus->fake = std::make_unique<FakeSystemd>(bus->serving);
        if (!bus->serving.isConnected() || !bus->client.isConnected())
            return nullptr;
        // SubPath also routes calls for the unit paths below this one to the fake. The object is
        // registered before the name is taken, so whoever sees the name finds it ready.
        bus->serving.registerVirtualObject(QStringLiteral("/org/freedesktop/systemd1"),
                                           bus->fake.get(), QDBusConnection::SubPath);
        // Fails while another connection owns the name, so one daemon can serve only one fake at a
        // time; the caller gets null.
        if (!bus->serving.registerService(ServiceManager::systemdServiceName()))
            return nullptr;
        return bus;
    }

    // Replaces a unit of the same name; what is not passed keeps its default, so the unit is
    // loaded and its result is "success".
    static void addUnit(FakeSystemd &fake, const QString &name, const QString &description,
                        const QString &active, const QString &sub)
    {
        FakeSystemd::Unit unit;
        unit.description = description;
        unit.activeState = active;
        unit.subState = sub;
        fake.units.insert(name, unit);
    }

private:
    // Returns false so that start() can record the reason and give up in one statement.
    bool fail(const QString &error)
    {
        m_error = error;
        return false;
    }

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    int m_connections = 0;
};
