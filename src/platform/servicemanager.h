#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QDBusMessage;

// States of a service as the services panel shows them; the numbers are the
// panel's state numbers and the image index is the number minus one.
enum class ServiceState {
    Stopped = 1,
    StartPending = 2,
    StopPending = 3,
    Running = 4,
    ContinuePending = 5,
    PausePending = 6,
    Paused = 7,
    NotFound = 8, // no state reported
};

// Image index of a state (0 .. 7).
int serviceImageIndex(ServiceState state);
// The state of a unit from systemd's ActiveState and SubState.
ServiceState serviceStateFor(const QString &activeState, const QString &subState);
// Which commands the panel offers for a service showing image index image.
bool serviceCanStart(int image);
bool serviceCanStop(int image);

struct ServiceStatus
{
    QString name;        // unit name, "ssh.service"
    QString displayName; // description; the unit name when systemd has not loaded it
    ServiceState state = ServiceState::NotFound;
};

enum class ServiceOperation { Start, Stop };

// What a start or stop came to. Each failure with a message of its own has
// its message number (serviceMessageNumber); any other failure is Failed and
// comes with systemd's own word for it (serviceFailureText).
enum class ServiceOutcome {
    Success,
    Pending,                  // accepted, but its end was not reported in time: nothing shown
    NotFound,                 // the service cannot be reached or does not exist: nothing shown
    AccessDenied,             // 332
    NoSuchService,            // 333
    ProgramMissing,           // 334: the unit's program (ExecStart) is not there
    AlreadyRunning,           // 335
    JobConflict,              // 336: refused, another job conflicts with it
    DependencyDeleted,        // 337
    DependencyFailed,         // 338
    Disabled,                 // 339
    LogonFailed,              // 340: the unit's user or credentials failed
    Masked,                   // 341
    NoResources,              // 342
    RequestTimeout,           // 343
    DependentServicesRunning, // 344
    CannotAcceptControl,      // 346
    NotActive,                // 347
    Failed,                   // any other failure: message 0 with systemd's reason
};

// The message-table number of an outcome, 0 when it has none of its own.
int serviceMessageNumber(ServiceOutcome outcome);

// The text that follows "Hiba:" (message 0) for an outcome: the text of its
// own message, systemd's reason for a plain failure, empty when nothing is
// shown. messageText gives a message-table text by number.
QString serviceFailureText(ServiceOutcome outcome, const QString &reason,
                           const std::function<QString(int)> &messageText);

// The service control manager: systemd's manager object on the system bus.
// Every call is asynchronous; without a system bus, or without systemd on it,
// the list is empty and every operation ends with NotFound (no message).
// Start and stop may ask the user to authorise (polkit).
class ServiceManager : public QObject
{
    Q_OBJECT

public:
    explicit ServiceManager(QObject *parent = nullptr);
    // Tests hand over a bus of their own and the name their stand-in owns.
    ServiceManager(const QDBusConnection &bus, const QString &serviceName,
                   QObject *parent = nullptr);
    ~ServiceManager() override;

    static QString systemdServiceName() { return QStringLiteral("org.freedesktop.systemd1"); }

    bool isBusConnected() const { return m_bus.isConnected(); }

    // Lists every service unit: loaded ones with their state, installed but
    // unloaded ones as stopped; sorted by unit name. Ends with enumerated().
    void enumerateServices();
    bool isEnumerating() const { return m_enumeration != nullptr; }

    // Ends with operationFinished(). Several operations may run at once.
    void startService(const QString &name);
    void stopService(const QString &name);

    // How long a queued start or stop job is awaited before the operation is
    // reported as done without an outcome of its own.
    void setJobTimeout(int ms) { m_jobTimeoutMs = ms; }

Q_SIGNALS:
    void enumerated(const QList<ServiceStatus> &services);
    // reason: systemd's word for a failure (a job or unit result, an error
    // message); empty on success.
    void operationFinished(const QString &name, ServiceOperation operation, ServiceOutcome outcome,
                           const QString &reason);

private Q_SLOTS:
    void onJobRemoved(uint id, const QDBusObjectPath &job, const QString &unit,
                      const QString &result);

private:
    struct Operation;
    struct Enumeration;

    QDBusMessage managerCall(const QString &method) const;
    void beginOperation(const QString &name, ServiceOperation operation);
    void checkState(Operation *op, const QDBusMessage &reply);
    void sendJob(Operation *op);
    void jobQueued(Operation *op, const QDBusMessage &reply);
    void jobEnded(Operation *op, const QString &result);
    void failedUnitRead(Operation *op, const QDBusMessage &reply);
    void finish(Operation *op, ServiceOutcome outcome, const QString &reason = QString());
    void enumerationPartDone();
    void subscribeOnce();

    QDBusConnection m_bus;
    QString m_service;
    bool m_subscribed = false;
    int m_jobTimeoutMs = 120000;
    QList<Operation *> m_operations;
    // Jobs that ended before their queueing reply was handled.
    QHash<QString, QString> m_endedJobs;
    Enumeration *m_enumeration = nullptr;
};

// One watched service of the panel.
struct WatchedService
{
    QString caption;     // display name
    QString serviceName; // unit name
    int image = serviceImageIndex(ServiceState::NotFound);
};

// The watch list in the registry, "Software\Quib\Services": "Count" (an
// integer value), then "SCaption"<i> and "SID"<i>.
QList<WatchedService> loadServiceList();
bool saveServiceList(const QList<WatchedService> &services);

// One entry of the service picker.
struct ServicePickerEntry
{
    QString displayName;
    QString serviceName;
    bool checked = false;
};

// Picker entries for the enumerated services, in enumeration order; an entry
// is checked when a watched service has its name.
QList<ServicePickerEntry> servicePickerEntries(const QList<ServiceStatus> &services,
                                               const QList<WatchedService> &watched);
// The new watch list: the checked entries in picker order.
QList<WatchedService> watchListFromPicker(const QList<ServicePickerEntry> &entries);

// The services panel without its widgets: the watched services, their state
// images, and the poll that runs every two seconds while the panel is open.
class ServiceWatchList : public QObject
{
    Q_OBJECT

public:
    static constexpr int PollInterval = 2000;

    explicit ServiceWatchList(ServiceManager *manager, QObject *parent = nullptr);

    const QList<WatchedService> &items() const { return m_items; }
    void setItems(const QList<WatchedService> &items);
    void removeAt(int index);

    void load();
    bool save() const;

    // The poll runs exactly while the panel is open.
    void setPanelOpen(bool open);
    bool isPolling() const { return m_timer.isActive(); }
    // Stops the poll (the picker is open) and starts it again with one poll
    // at once.
    void stopPolling();
    void startPolling();

    // One poll; skipped while the previous one has not been answered.
    void poll();

    // Every watched item not found, then the state of each enumerated
    // service given to the items with exactly its name.
    static void applyStates(QList<WatchedService> &items, const QList<ServiceStatus> &services);

Q_SIGNALS:
    void itemsChanged();

private:
    void enumerated(const QList<ServiceStatus> &services);

    QPointer<ServiceManager> m_manager;
    QList<WatchedService> m_items;
    QTimer m_timer;
    bool m_waiting = false;
};
