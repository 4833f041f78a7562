#pragma once

#include "platform/servicemanager.h"
#include "shared/paneloc.h"

#include <QIcon>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QToolButton;
class QTreeWidget;
class TdlgServices;

// The contents of the main window's services panel: the watched services
// with their state images (lvServ) and the buttons above them (pnlServC) to
// pick services, drop one, and start or stop the selected one. The states
// are polled every two seconds while the panel is open. Start and stop run
// asynchronously; their failures are reported by the message table.
class TServices : public QWidget
{
    Q_OBJECT

public:
    // Without a manager the panel talks to systemd on the system bus; with
    // no bus there every service shows as not found.
    explicit TServices(ServiceManager *manager = nullptr, QWidget *parent = nullptr);
    ~TServices() override;

    // Puts the contents into the collapsible panel and polls exactly while
    // it is open.
    void attachToPanel(TPanelOC *panel);
    TPanelOC *panel() const { return m_panel; }

    // The watch list of "Software\Quib\Services".
    void LoadServiceList();
    bool SaveServiceList();

    // Fills the picker with the enumerated services, checking the watched ones.
    void EnumWindowsServices(const QList<ServiceStatus> &services);

    void btnServiceAddClick();
    void btnServiceDeleteClick();
    void btnServiceStartClick();
    void btnServiceStopClick();
    void ServTimerTimer();
    // Enables Start and Stop for the selected item's state.
    void lvServSelectItem();
    // The poll follows the panel's state.
    void pnlServResize();

    ServiceWatchList &watchList() { return m_watch; }
    ServiceManager *manager() const { return m_manager; }
    TdlgServices *dlgServices() const { return m_picker; }
    // The service names of operations still on their way.
    QSet<QString> runningOperations() const { return m_running; }

    // ilServ: the picture of a state image index (0 stopped .. 7 not found).
    static QIcon stateImage(int index);

    QWidget *pnlServC = nullptr;
    QToolButton *btnServiceAdd = nullptr;
    QToolButton *btnServiceDelete = nullptr;
    QToolButton *btnServiceStop = nullptr;
    QToolButton *btnServiceStart = nullptr;
    QTreeWidget *lvServ = nullptr;

Q_SIGNALS:
    // A start or stop has been answered and its outcome (if any) shown.
    void operationHandled(const QString &serviceName, ServiceOutcome outcome);
    // The picker closed and the watch list was applied (or kept).
    void pickerClosed(bool accepted);

private:
    void itemsChanged();
    void runOperation(ServiceOperation operation);
    void operationFinished(const QString &name, ServiceOperation operation, ServiceOutcome outcome,
                           const QString &reason);
    void enumeratedForPicker(const QList<ServiceStatus> &services);
    void pickerFinished(int result);
    int selectedRow() const;

    QPointer<ServiceManager> m_manager;
    ServiceWatchList m_watch;
    TdlgServices *m_picker = nullptr;
    QPointer<TPanelOC> m_panel;
    QSet<QString> m_running;
    bool m_picking = false;
};
