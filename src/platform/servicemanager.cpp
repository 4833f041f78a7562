/*
 * Lists, starts and stops systemd services over D-Bus and keeps a list of watched ones.
 * ServiceManager works asynchronously: a request runs through a chain of reply handlers, with an
 * Operation or Enumeration carrying its state from one to the next, and ends in a signal. A start
 * or stop loads the unit, checks its state, queues a job and waits for JobRemoved or a timer.
 * ServiceWatchList polls the enumeration, puts the states on its items and stores them through
 * Registry. The free functions translate between systemd's words, outcomes, image indexes and
 * message numbers.
 */
#include "servicemanager.h"

#include "registry.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMap>

#include <algorithm>

namespace {

const QString ManagerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString UnitInterface = QStringLiteral("org.freedesktop.systemd1.Unit");
const QString ServiceInterface = QStringLiteral("org.freedesktop.systemd1.Service");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString ServiceSuffix = QStringLiteral(".service");
// Relative to the current user's root, which a Registry made without arguments uses.
const QString ServicesKey = QStringLiteral("Software\\Quib\\Services");

// Calls that may wait for the user to authorise them get time to do so.
constexpr int AuthorisingCallTimeout = 5 * 60 * 1000;

bool isServiceName(const QString &name)
{
    // Templates ("getty@.service") cannot run without an instance name.
    return name.endsWith(ServiceSuffix) && !name.endsWith(QStringLiteral("@.service"));
}

// Turns the error reply to StartUnit or StopUnit into an outcome. Several names mean different
// things for a start and a stop, hence the operation; the unit's name serves only to tell a
// missing unit from a missing requirement. A name not listed ends as Failed, for which jobQueued()
// hands on systemd's own message.
ServiceOutcome outcomeForError(const QDBusMessage &reply, const QString &unit,
                               ServiceOperation operation)
{
    const QString name = reply.errorName();
    const bool start = operation == ServiceOperation::Start;
    // Covers refusals by the bus and by the authorisation service, including a password prompt
    // that the user dismissed.
    if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied") ||
        name == QLatin1String("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired") ||
        name == QLatin1String("org.freedesktop.PolicyKit1.Error.NotAuthorized") ||
        name == QLatin1String("org.freedesktop.PolicyKit1.Error.Cancelled"))
        return ServiceOutcome::AccessDenied;
    // NoReply is also what QtDBus itself reports when AuthorisingCallTimeout runs out.
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
        name == QLatin1String("org.freedesktop.DBus.Error.TimedOut"))
        return ServiceOutcome::RequestTimeout;
    // When a.service requires a missing b.service, the message names b.service and not a.service,
    // so a start gives DependencyDeleted.
    if (name == QLatin1String("org.freedesktop.systemd1.NoSuchUnit")) {
        // Starting pulls in what the unit requires; a missing requirement is
        // reported under the name of that other unit.
        if (start && !reply.errorMessage().contains(unit))
            return ServiceOutcome::DependencyDeleted;
        return ServiceOutcome::NotFound;
    }
    if (name == QLatin1String("org.freedesktop.systemd1.UnitMasked"))
        return start ? ServiceOutcome::Masked : ServiceOutcome::Failed;
    if (name == QLatin1String("org.freedesktop.systemd1.LoadFailed") ||
        name == QLatin1String("org.freedesktop.systemd1.BadUnitSetting"))
        return start ? ServiceOutcome::Disabled : ServiceOutcome::Failed;
    if (name == QLatin1String("org.freedesktop.systemd1.OnlyByDependency"))
        return start ? ServiceOutcome::Disabled : ServiceOutcome::NoSuchService;
    // A start that would undo a job already queued, or that needs jobs
    // contradicting each other, is refused for the conflict.
    if (name == QLatin1String("org.freedesktop.systemd1.TransactionIsDestructive") ||
        name == QLatin1String("org.freedesktop.systemd1.TransactionJobsConflicting"))
        return start ? ServiceOutcome::JobConflict : ServiceOutcome::DependentServicesRunning;
    if (name == QLatin1String("org.freedesktop.systemd1.TransactionOrderIsCyclic"))
        return start ? ServiceOutcome::DependencyFailed : ServiceOutcome::DependentServicesRunning;
    // The bus or systemd is gone, or does not answer as expected. This becomes NotFound, for which
    // serviceFailureText() gives no text.
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
        return ServiceOutcome::NotFound;
    return ServiceOutcome::Failed;
}

// Translates the result word that JobRemoved carries. jobEnded() sends "failed" here only when it
// has no unit path to ask for details.
ServiceOutcome outcomeForJobResult(const QString &result, ServiceOperation operation)
{
    const bool start = operation == ServiceOperation::Start;
    // A skipped job had nothing to do for the unit, which counts as done.
    if (result == QLatin1String("done") || result == QLatin1String("skipped"))
        return ServiceOutcome::Success;
    if (result == QLatin1String("timeout"))
        return ServiceOutcome::RequestTimeout;
    if (result == QLatin1String("dependency"))
        return start ? ServiceOutcome::DependencyFailed : ServiceOutcome::Failed;
    if (result == QLatin1String("unsupported") || result == QLatin1String("invalid"))
        return start ? ServiceOutcome::Disabled : ServiceOutcome::NoSuchService;
    return ServiceOutcome::Failed; // failed, canceled, collected ...
}

// A failed start as the service unit tells it: its main process's exit
// status (203 the program could not be run, 217 its user, 243 its
// credentials) and its result.
ServiceOutcome outcomeForFailedService(const QVariantMap &service, ServiceOperation operation)
{
    // The exit statuses below tell why a program could not be started, so they say nothing about a
    // stop.
    if (operation != ServiceOperation::Start)
        return ServiceOutcome::Failed;
    constexpr int Exited = 1; // CLD_EXITED: ExecMainStatus is an exit status
    const QString result = service.value(QStringLiteral("Result")).toString();
    // For a process killed by a signal ExecMainStatus holds the signal's number, so the code has
    // to be checked before the status is read as an exit status.
    if (service.value(QStringLiteral("ExecMainCode")).toInt() == Exited) {
        switch (service.value(QStringLiteral("ExecMainStatus")).toInt()) {
        case 203:
            return ServiceOutcome::ProgramMissing;
        case 217:
        case 243:
            return ServiceOutcome::LogonFailed;
        // Leaves only the switch; Result still gets its turn. A program that ends with status 1
        // and Result "exit-code" comes out as Failed.
        default:
            break;
        }
    }
    if (result == QLatin1String("resources"))
        return ServiceOutcome::NoResources;
    if (result == QLatin1String("timeout"))
        return ServiceOutcome::RequestTimeout;
    return ServiceOutcome::Failed;
}

} // namespace

int serviceImageIndex(ServiceState state)
{
    // The order of the enumerators in ServiceState fixes the images: a value of 3 gives image 2.
    // Both tests below go through this function too, so they stay in step with it.
    return int(state) - 1;
}

// The unit's active state decides; the sub-state is looked at only when that word is unknown. A
// failed service counts as stopped, so it can be started again.
ServiceState serviceStateFor(const QString &activeState, const QString &subState)
{
    if (activeState == QLatin1String("active") || activeState == QLatin1String("reloading") ||
        activeState == QLatin1String("refreshing"))
        return ServiceState::Running;
    if (activeState == QLatin1String("inactive") || activeState == QLatin1String("failed"))
        return ServiceState::Stopped;
    if (activeState == QLatin1String("activating"))
        return ServiceState::StartPending;
    // Cleaning up after a stop ("maintenance") also means: on the way down.
    if (activeState == QLatin1String("deactivating") || activeState == QLatin1String("maintenance"))
        return ServiceState::StopPending;
    // A state this code does not know: go by the service's own state.
    if (subState == QLatin1String("running") || subState == QLatin1String("exited"))
        return ServiceState::Running;
    if (subState == QLatin1String("dead") || subState == QLatin1String("failed"))
        return ServiceState::Stopped;
    // Neither word is known, so no state is claimed for the service.
    return ServiceState::NotFound;
}

bool serviceCanStart(int image)
{
    // Takes an image because that is what a WatchedService keeps. The pending states and NotFound
    // permit neither start nor stop. serviceStateFor() itself never yields Paused.
    return image == serviceImageIndex(ServiceState::Stopped) ||
           image == serviceImageIndex(ServiceState::Paused);
}

bool serviceCanStop(int image)
{
    return image == serviceImageIndex(ServiceState::Running) ||
           image == serviceImageIndex(ServiceState::Paused);
}

// Gives the number under which the caller's messageText finds the text, or 0 for an outcome
// without one. The switch has no default label, so a compiler can warn when an enumerator is added
// and not placed here.
int serviceMessageNumber(ServiceOutcome outcome)
{
    switch (outcome) {
    case ServiceOutcome::AccessDenied:
        return 332;
    case ServiceOutcome::NoSuchService:
        return 333;
    case ServiceOutcome::ProgramMissing:
        return 334;
    case ServiceOutcome::AlreadyRunning:
        return 335;
    case ServiceOutcome::JobConflict:
        return 336;
    case ServiceOutcome::DependencyDeleted:
        return 337;
    case ServiceOutcome::DependencyFailed:
        return 338;
    case ServiceOutcome::Disabled:
        return 339;
    case ServiceOutcome::LogonFailed:
        return 340;
    case ServiceOutcome::Masked:
        return 341;
    case ServiceOutcome::NoResources:
        return 342;
    case ServiceOutcome::RequestTimeout:
        return 343;
    case ServiceOutcome::DependentServicesRunning:
        return 344;
    case ServiceOutcome::CannotAcceptControl:
        return 346;
    case ServiceOutcome::NotActive:
        return 347;
    case ServiceOutcome::Success:
    case ServiceOutcome::Pending:
    case ServiceOutcome::NotFound:
    case ServiceOutcome::Failed:
        break;
    }
    return 0;
}

QString serviceFailureText(ServiceOutcome outcome, const QString &reason,
                           const std::function<QString(int)> &messageText)
{
    // A numbered message wins over the reason, so systemd's own words appear only for Failed.
    if (const int number = serviceMessageNumber(outcome))
        return messageText(number);
    // Success, Pending and NotFound have no number and stay silent; an empty string tells the
    // caller to show nothing.
    if (outcome != ServiceOutcome::Failed)
        return QString();
    // A failure always says something, even when systemd gave no word for it.
    return reason.isEmpty() ? QStringLiteral("failed") : reason;
}

// One start or stop on its way, owned by m_operations from beginOperation() until finish() deletes
// it. The handlers hold bare pointers to it, so at each moment just one reply may be due for it.
// The end of the job and the job timer compete, and whichever comes first puts the other out of
// action.
struct ServiceManager::Operation
{
    QString name;
    ServiceOperation operation = ServiceOperation::Start;
    // True from sending the job request until its reply; while any operation has it set,
    // onJobRemoved() keeps the results of jobs it cannot place.
    bool awaitingJobReply = false;
    // Set by the LoadUnit reply and read again after a failed job to ask the unit for the reason.
    QString unitPath;
    // Empty until systemd has answered with the job's path.
    QString jobPath;
    QTimer *jobTimer = nullptr;
};

// Collects the two halves of a listing. It exists only while replies are due, so a non-null
// m_enumeration also means that a listing is running.
struct ServiceManager::Enumeration
{
    // Replies still due; the one that brings it to zero builds the result.
    int pending = 0;
    QList<ServiceStatus> loaded;
    QStringList unitFiles;
};

ServiceManager::ServiceManager(QObject *parent)
    : ServiceManager(QDBusConnection::systemBus(), systemdServiceName(), parent)
{}

ServiceManager::ServiceManager(const QDBusConnection &bus, const QString &serviceName,
                               QObject *parent)
    : QObject(parent), m_bus(bus), m_service(serviceName)
{}

ServiceManager::~ServiceManager()
{
    // Operations still running end without a signal. Their handlers cannot run afterwards, since
    // the connections made with this object as receiver go with it.
    qDeleteAll(m_operations);
    delete m_enumeration;
}

QDBusMessage ServiceManager::managerCall(const QString &method) const
{
    return QDBusMessage::createMethodCall(m_service, ManagerPath, ManagerInterface, method);
}

void ServiceManager::subscribeOnce()
{
    // Without a connection the flag stays clear, so a later operation tries again.
    if (m_subscribed || !m_bus.isConnected())
        return;
    m_subscribed = true;
    m_bus.connect(m_service, ManagerPath, ManagerInterface, QStringLiteral("JobRemoved"), this,
                  SLOT(onJobRemoved(uint, QDBusObjectPath, QString, QString)));
    // systemd sends its signals only while a client has subscribed; the
    // subscription ends with our connection. An error (already subscribed
    // through a shared connection) changes nothing.
    m_bus.asyncCall(managerCall(QStringLiteral("Subscribe")));
}

void ServiceManager::enumerateServices()
{
    if (m_enumeration)
        return; // the answer on its way serves this request too
    m_enumeration = new Enumeration;
    // Even without a bus the listing ends with a signal, carrying an empty list. The zero timer
    // delivers it after this call has returned, as a real answer would come.
    if (!m_bus.isConnected()) {
        m_enumeration->pending = 1;
        QTimer::singleShot(0, this, &ServiceManager::enumerationPartDone);
        return;
    }
    // Set before either call goes out. Both handlers count down whatever their reply was, so an
    // error cannot leave the listing open.
    m_enumeration->pending = 2;
    // The arguments are states and name patterns; the empty first list means units in any state.
    const QVariantList arguments = {QVariant::fromValue(QStringList()),
                                    QVariant::fromValue(QStringList{QStringLiteral("*.service")})};

    QDBusMessage units = managerCall(QStringLiteral("ListUnitsByPatterns"));
    units.setArguments(arguments);
    auto *unitsWatcher = new QDBusPendingCallWatcher(m_bus.asyncCall(units), this);
    connect(unitsWatcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *watcher) {
                watcher->deleteLater();
                const QDBusMessage reply = watcher->reply();
                // An error or a reply of another layout adds nothing, because the reads below rely
                // on exactly these field types.
                if (m_enumeration && reply.type() == QDBusMessage::ReplyMessage &&
                    reply.signature() == QLatin1String("a(ssssssouso)")) {
                    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
                    list.beginArray();
                    while (!list.atEnd()) {
                        // The ten fields must be read in the order of the signature: six strings,
                        // the unit's path, the job's number, its type and its path.
                        QString name, description, loadState, activeState, subState, following,
                            jobType;
                        QDBusObjectPath unitPath, jobPath;
                        uint jobId = 0;
                        list.beginStructure();
                        list >> name >> description >> loadState >> activeState >> subState >>
                            following >> unitPath >> jobId >> jobType >> jobPath;
                        list.endStructure();
                        // Units only referenced by others but not installed.
                        if (!isServiceName(name) || loadState == QLatin1String("not-found"))
                            continue;
                        ServiceStatus status;
                        status.name = name;
                        status.displayName = description.isEmpty() ? name : description;
                        status.state = serviceStateFor(activeState, subState);
                        m_enumeration->loaded.append(status);
                    }
                    list.endArray();
                }
                // Runs after an error too; without it the listing would never end, and later
                // requests would wait on it.
                enumerationPartDone();
            });

    QDBusMessage files = managerCall(QStringLiteral("ListUnitFilesByPatterns"));
    files.setArguments(arguments);
    auto *filesWatcher = new QDBusPendingCallWatcher(m_bus.asyncCall(files), this);
    connect(filesWatcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *watcher) {
                watcher->deleteLater();
                const QDBusMessage reply = watcher->reply();
                if (m_enumeration && reply.type() == QDBusMessage::ReplyMessage &&
                    reply.signature() == QLatin1String("a(ss)")) {
                    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
                    list.beginArray();
                    while (!list.atEnd()) {
                        QString path, state;
                        list.beginStructure();
                        list >> path >> state;
                        list.endStructure();
                        // "/a/b/cron.service" becomes "cron.service". Without a slash the index is
                        // -1 and the whole string stays.
                        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
                        // An alias names a unit listed under its own name.
                        if (isServiceName(name) && state != QLatin1String("alias"))
                            m_enumeration->unitFiles.append(name);
                    }
                    list.endArray();
                }
                enumerationPartDone();
            });
}

void ServiceManager::enumerationPartDone()
{
    // The first of two replies brings the count from 2 to 1 and leaves; the second goes on.
    if (!m_enumeration || --m_enumeration->pending > 0)
        return;
    // The map removes duplicates and puts the result in order of unit name.
    QMap<QString, ServiceStatus> byName;
    for (const ServiceStatus &status : std::as_const(m_enumeration->loaded))
        byName.insert(status.name, status);
    // Installed services systemd has not loaded are not running.
    for (const QString &name : std::as_const(m_enumeration->unitFiles)) {
        // A loaded unit keeps its entry, which has the real state and the description. For a mere
        // unit file the name has to serve as display name too.
        if (!byName.contains(name))
            byName.insert(name, ServiceStatus{name, name, ServiceState::Stopped});
    }
    // Cleared before the signal, so that a slot can ask for the next listing at once.
    delete m_enumeration;
    m_enumeration = nullptr;
    Q_EMIT enumerated(byName.values());
}

void ServiceManager::startService(const QString &name)
{
    beginOperation(name, ServiceOperation::Start);
}

void ServiceManager::stopService(const QString &name)
{
    beginOperation(name, ServiceOperation::Stop);
}

void ServiceManager::beginOperation(const QString &name, ServiceOperation operation)
{
    auto *op = new Operation;
    op->name = name;
    op->operation = operation;
    // Being in this list is what makes an operation live: finish() ignores one that is not.
    m_operations.append(op);
    if (!m_bus.isConnected()) {
        // Delayed to the event loop, so operationFinished never arrives while startService() or
        // stopService() is still running.
        QTimer::singleShot(0, this, [this, op] { finish(op, ServiceOutcome::NotFound); });
        return;
    }
    // Must come before the job is requested, or the JobRemoved signal of a very short job would be
    // missed.
    subscribeOnce();

    // The unit's state decides first: systemd accepts a start of a running
    // unit (and a stop of a stopped one) without complaint, the panel does not.
    QDBusMessage load = managerCall(QStringLiteral("LoadUnit"));
    // LoadUnit also answers for units not in memory, and gives a path even for a unit that does
    // not exist; checkState() finds that out from LoadState.
    load.setArguments({name});
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(load), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, op](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const QDBusMessage reply = w->reply();
                if (reply.type() != QDBusMessage::ReplyMessage ||
                    reply.signature() != QLatin1String("o")) {
                    finish(op, ServiceOutcome::NotFound); // cannot be opened: nothing shown
                    return;
                }
                const QString path = reply.arguments().at(0).value<QDBusObjectPath>().path();
                op->unitPath = path;
                QDBusMessage get = QDBusMessage::createMethodCall(
                    m_service, path, PropertiesInterface, QStringLiteral("GetAll"));
                // LoadState and ActiveState belong to the general unit interface. The service's
                // own properties are asked for only after a failure.
                get.setArguments({UnitInterface});
                auto *next = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
                connect(next, &QDBusPendingCallWatcher::finished, this,
                        [this, op](QDBusPendingCallWatcher *w2) {
                            w2->deleteLater();
                            checkState(op, w2->reply());
                        });
            });
}

// Settles a request that the unit's present state already answers, and passes the others on to
// sendJob(). The state may still change before the job is queued; systemd's reply then decides.
void ServiceManager::checkState(Operation *op, const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        finish(op, ServiceOutcome::NotFound);
        return;
    }
    const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().at(0));
    const QString loadState = properties.value(QStringLiteral("LoadState")).toString();
    const QString activeState = properties.value(QStringLiteral("ActiveState")).toString();
    if (loadState == QLatin1String("not-found")) {
        finish(op, ServiceOutcome::NotFound);
        return;
    }
    if (op->operation == ServiceOperation::Start) {
        if (loadState == QLatin1String("masked")) {
            finish(op, ServiceOutcome::Masked);
            return;
        }
        // A unit on its way down is not refused: its start goes to systemd, which can queue it.
        if (activeState == QLatin1String("active") || activeState == QLatin1String("reloading") ||
            activeState == QLatin1String("refreshing") ||
            activeState == QLatin1String("activating")) {
            finish(op, ServiceOutcome::AlreadyRunning);
            return;
        }
    } else {
        // A stop goes on for a unit that is active, reloading or refreshing. One already stopped,
        // or in the middle of a change, is answered here without a job.
        if (activeState == QLatin1String("inactive") || activeState == QLatin1String("failed")) {
            finish(op, ServiceOutcome::NotActive);
            return;
        }
        if (activeState == QLatin1String("activating") ||
            activeState == QLatin1String("deactivating") ||
            activeState == QLatin1String("maintenance")) {
            finish(op, ServiceOutcome::CannotAcceptControl);
            return;
        }
    }
    sendJob(op);
}

void ServiceManager::sendJob(Operation *op)
{
    QDBusMessage call =
        managerCall(op->operation == ServiceOperation::Start ? QStringLiteral("StartUnit")
                                                             : QStringLiteral("StopUnit"));
    // "replace" lets this job take the place of a conflicting one already queued for the unit.
    call.setArguments({op->name, QStringLiteral("replace")});
    // Permits a password prompt while the call waits, which is why it gets five minutes in place
    // of the usual D-Bus limit.
    call.setInteractiveAuthorizationAllowed(true);
    // Set before the call goes out, so that a job ending ahead of the reply is remembered from the
    // start.
    op->awaitingJobReply = true;
    auto *watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(call, AuthorisingCallTimeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, op](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                jobQueued(op, w->reply());
            });
}

void ServiceManager::jobQueued(Operation *op, const QDBusMessage &reply)
{
    op->awaitingJobReply = false;
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Some errors come without a message; their name is then the best reason there is.
        const QString reason =
            reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        finish(op, outcomeForError(reply, op->name, op->operation), reason);
        return;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("o")) {
        finish(op, ServiceOutcome::Failed);
        return;
    }
    op->jobPath = reply.arguments().at(0).value<QDBusObjectPath>().path();
    // The signal may have overtaken this reply; the job is then over and no timer is needed.
    const auto ended = m_endedJobs.constFind(op->jobPath);
    if (ended != m_endedJobs.cend()) {
        // A copy, because finish() can clear m_endedJobs and the iterator would then point to
        // nothing.
        const QString result = *ended;
        jobEnded(op, result);
        return;
    }
    // Should the end of the job never be reported, the operation still ends;
    // the poll shows where the service got to.
    op->jobTimer = new QTimer(this);
    op->jobTimer->setSingleShot(true);
    connect(op->jobTimer, &QTimer::timeout, this,
            [this, op] { finish(op, ServiceOutcome::Pending); });
    op->jobTimer->start(m_jobTimeoutMs);
}

void ServiceManager::onJobRemoved(uint id, const QDBusObjectPath &job, const QString &unit,
                                  const QString &result)
{
    Q_UNUSED(id)
    Q_UNUSED(unit)
    for (Operation *op : std::as_const(m_operations)) {
        // systemd announces the jobs of all its clients, so the path has to match. An operation
        // without a path has no job yet.
        if (!op->jobPath.isEmpty() && op->jobPath == job.path()) {
            jobEnded(op, result);
            // jobEnded() may have removed op from the list being walked, so the loop must not go
            // on.
            return;
        }
    }
    // The job may end before the reply that names it has been handled; keep
    // its result while a reply is outstanding.
    const bool replyOutstanding =
        std::any_of(m_operations.cbegin(), m_operations.cend(),
                    [](const Operation *op) { return op->awaitingJobReply; });
    // Only a job whose reply is still due can be asked for later; the rest are dropped, so the map
    // does not grow with other clients' jobs.
    if (replyOutstanding)
        m_endedJobs.insert(job.path(), result);
}

void ServiceManager::jobEnded(Operation *op, const QString &result)
{
    // The timer goes first, or it could finish the operation while the unit's properties are still
    // being read.
    delete op->jobTimer;
    op->jobTimer = nullptr;
    // The job only says "failed"; the service unit knows why.
    if (result != QLatin1String("failed") || op->unitPath.isEmpty()) {
        const ServiceOutcome outcome = outcomeForJobResult(result, op->operation);
        // The word, such as "canceled", goes along as the reason; it is shown only when the
        // outcome has no message of its own.
        finish(op, outcome, outcome == ServiceOutcome::Success ? QString() : result);
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(m_service, op->unitPath, PropertiesInterface,
                                                      QStringLiteral("GetAll"));
    get.setArguments({ServiceInterface});
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, op](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                failedUnitRead(op, w->reply());
            });
}

void ServiceManager::failedUnitRead(Operation *op, const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // The job did fail, so failing to read the details still ends as Failed and not as
        // NotFound.
        finish(op, ServiceOutcome::Failed, QStringLiteral("failed"));
        return;
    }
    const QVariantMap service = qdbus_cast<QVariantMap>(reply.arguments().at(0));
    // A program that ended with status 1 has "exit-code" here, which becomes the reason. "success"
    // after a failed job explains nothing, so the plain word "failed" replaces it.
    const QString result = service.value(QStringLiteral("Result")).toString();
    // The unit's result ("exit-code", "signal" ...) says more than the job's.
    const QString reason =
        result.isEmpty() || result == QLatin1String("success") ? QStringLiteral("failed") : result;
    finish(op, outcomeForFailedService(service, op->operation), reason);
}

void ServiceManager::finish(Operation *op, ServiceOutcome outcome, const QString &reason)
{
    // Compares pointers only, so an operation no longer in the list is left alone and the signal
    // is sent once for each.
    if (!m_operations.removeOne(op))
        return;
    // Copied before the delete, since the signal needs them. The signal comes last, when the lists
    // are in order again and a slot may begin another operation.
    const QString name = op->name;
    const ServiceOperation operation = op->operation;
    delete op->jobTimer;
    delete op;
    // Kept results serve only replies that are still due; when there are none they can go.
    if (std::none_of(m_operations.cbegin(), m_operations.cend(),
                     [](const Operation *o) { return o->awaitingJobReply; }))
        m_endedJobs.clear();
    Q_EMIT operationFinished(name, operation, outcome, reason);
}

// ---------------------------------------------------------------------------

QList<WatchedService> loadServiceList()
{
    QList<WatchedService> services;
    Registry registry;
    // Nothing saved yet gives an empty list, and reading does not create the key.
    if (!registry.openKey(ServicesKey, false))
        return services;
    // The count may be stored as a number or as text, " 3 " included. Text that is no number gives
    // 0, and a count of 0 or less reads no rows.
    int count = 0;
    if (const auto number = registry.readInteger(QStringLiteral("Count")))
        count = *number;
    else if (const auto text = registry.readString(QStringLiteral("Count")))
        count = text->trimmed().toInt();
    for (int i = 0; i < count; ++i) {
        const QString captionName = QStringLiteral("SCaption") + QString::number(i);
        const QString idName = QStringLiteral("SID") + QString::number(i);
        // A damaged count must not conjure up rows without values.
        if (!registry.valueExists(captionName) && !registry.valueExists(idName))
            break;
        WatchedService service;
        // One of the two values is enough for a row; the other is then empty.
        service.caption = registry.readString(captionName).value_or(QString());
        service.serviceName = registry.readString(idName).value_or(QString());
        services.append(service);
    }
    return services;
}

bool saveServiceList(const QList<WatchedService> &services)
{
    Registry registry;
    // Takes the old rows away first. Without this, going from five rows to three would leave SID3,
    // SID4 and their captions behind.
    registry.deleteKey(ServicesKey);
    if (!registry.openKey(ServicesKey, true))
        return false;
    bool ok = registry.writeInteger(QStringLiteral("Count"), qint32(services.size()));
    for (qsizetype i = 0; i < services.size(); ++i) {
        // The write stands before "&& ok", so the remaining rows are still written after one has
        // failed, while the failure is kept.
        ok = registry.writeString(QStringLiteral("SID") + QString::number(i),
                                  services.at(i).serviceName) &&
             ok;
        ok = registry.writeString(QStringLiteral("SCaption") + QString::number(i),
                                  services.at(i).caption) &&
             ok;
    }
    registry.closeKey();
    // closeKey() has already written the file; flush() then still reports a failure of that write.
    return registry.flush() && ok;
}

QList<ServicePickerEntry> servicePickerEntries(const QList<ServiceStatus> &services,
                                               const QList<WatchedService> &watched)
{
    QList<ServicePickerEntry> entries;
    entries.reserve(services.size());
    for (const ServiceStatus &service : services) {
        ServicePickerEntry entry;
        entry.displayName = service.displayName;
        entry.serviceName = service.name;
        // Unit names are compared with their case. The entries keep the order of services,
        // whatever the order of the watch list.
        entry.checked =
            std::any_of(watched.cbegin(), watched.cend(), [&service](const WatchedService &w) {
                return w.serviceName == service.name;
            });
        entries.append(entry);
    }
    return entries;
}

QList<WatchedService> watchListFromPicker(const QList<ServicePickerEntry> &entries)
{
    QList<WatchedService> watched;
    for (const ServicePickerEntry &entry : entries) {
        // The display name becomes the caption. The image starts as NotFound, and the next
        // applyStates() puts in the real one.
        if (entry.checked)
            watched.append(WatchedService{entry.displayName, entry.serviceName,
                                          serviceImageIndex(ServiceState::NotFound)});
    }
    return watched;
}

// ---------------------------------------------------------------------------

ServiceWatchList::ServiceWatchList(ServiceManager *manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{
    // Only sets the interval; nothing is polled until setPanelOpen() or startPolling() starts the
    // timer.
    m_timer.setInterval(PollInterval);
    connect(&m_timer, &QTimer::timeout, this, &ServiceWatchList::poll);
    if (manager)
        connect(manager, &ServiceManager::enumerated, this, &ServiceWatchList::enumerated);
}

void ServiceWatchList::setItems(const QList<WatchedService> &items)
{
    m_items = items;
    Q_EMIT itemsChanged();
}

void ServiceWatchList::removeAt(int index)
{
    // An index outside the list, such as -1 for no selection, changes nothing and sends no signal.
    if (index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    Q_EMIT itemsChanged();
}

void ServiceWatchList::load()
{
    setItems(loadServiceList());
}

bool ServiceWatchList::save() const
{
    return saveServiceList(m_items);
}

void ServiceWatchList::setPanelOpen(bool open)
{
    // The first poll comes one interval later, unlike in startPolling(), which asks at once.
    if (open)
        m_timer.start();
    else
        m_timer.stop();
}

void ServiceWatchList::stopPolling()
{
    // An answer already on its way still arrives and updates the items.
    m_timer.stop();
}

void ServiceWatchList::startPolling()
{
    m_timer.start();
    poll();
}

void ServiceWatchList::poll()
{
    // One request at a time: ticks that come before the answer are skipped. enumerated() clears
    // the flag, also after a failed listing, because that ends with the signal as well.
    if (!m_manager || m_waiting)
        return;
    m_waiting = true;
    m_manager->enumerateServices();
}

void ServiceWatchList::applyStates(QList<WatchedService> &items,
                                   const QList<ServiceStatus> &services)
{
    // Each item starts from NotFound, so a service that has left the list does not keep its old
    // image.
    for (WatchedService &item : items)
        item.image = serviceImageIndex(ServiceState::NotFound);
    for (const ServiceStatus &service : services) {
        // No early exit after a match, so a service that is watched twice gets its image in both
        // rows.
        for (WatchedService &item : items) {
            if (item.serviceName == service.name)
                item.image = serviceImageIndex(service.state);
        }
    }
}

void ServiceWatchList::enumerated(const QList<ServiceStatus> &services)
{
    // Also runs for a listing that somebody else asked the manager for. When the bus was out of
    // reach the list is empty, and all items show NotFound.
    m_waiting = false;
    applyStates(m_items, services);
    Q_EMIT itemsChanged();
}
