/*
 * Attaches the system tools to the main window and gives the rest of the program access to them.
 * RegisterSystemCommands comes first: it creates the holder object, the CPU meter, the services
 * panel and the command for the information window, which itself is made on demand. All state sits
 * in one holder that is a child of the main window, so the accessors return null before
 * registering and after the window is gone.
 */
#include "systemcommands.h"

#include "cpumeter.h"
#include "services.h"
#include "systeminformation.h"

#include "frame/options.h"
#include "frame/quibmain.h"
#include "platform/systeminfo.h"
#include "shared/paneloc.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

// What the registered main window holds of the system tools; goes with it.
class SystemTools : public QObject
{
public:
    explicit SystemTools(TQuibMain *main) : QObject(main), main(main) {}

    TQuibMain *main;
    QPointer<TCpuMeter> meter;
    QPointer<TServices> services;
    QPointer<TSystemInformation> information;
    std::unique_ptr<SystemInfoSampler> traySampler;
    QPointer<TOptions> connectedOptions;
};

// Turns null by itself when the main window deletes its child, so a later window can be registered
// afresh.
QPointer<SystemTools> tools;

QString freshSummary(SystemInfoSampler &sampler)
{
    // The tray always gets fresh drive lines.
    sampler.setTickCounter(0);
    sampler.tick();
    return sampler.systemSummary();
}

std::unique_ptr<SystemInfoSampler> makeTraySampler()
{
    auto sampler = std::make_unique<SystemInfoSampler>();
    sampler->setTexts(TSystemInformation::translatedTexts());
    sampler->initDriveLabels();
    return sampler;
}

} // namespace

void RegisterSystemCommands(TQuibMain *main)
{
    // Registering the same window twice would add a second meter and services panel, so the repeat
    // does nothing.
    if (!main || (tools && tools->main == main))
        return;
    tools = new SystemTools(main);
    main->systemSummary = &SystemSummaryText;

    // The CPU meter strip goes above everything else in the window.
    if (QWidget *central = main->menuPanel ? main->menuPanel->parentWidget() : nullptr) {
        auto *meter = new TCpuMeter(central);
        meter->hide();
        if (auto *column = qobject_cast<QBoxLayout *>(central->layout()))
            column->insertWidget(0, meter);
        tools->meter = meter;
    }

    if (main->pnlServ) {
        auto *services = new TServices(nullptr, main->pnlServ);
        // Loaded before attaching, because attaching to an open panel starts polling at once.
        services->LoadServiceList();
        services->attachToPanel(main->pnlServ);
        tools->services = services;
        // The watch list is written when the program ends.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, services,
                         [services] { services->SaveServiceList(); });
    }

    if (QAction *action = main->connectCommand(QStringLiteral("m4SystemInformation"))) {
        QObject::connect(action, &QAction::triggered, tools.data(), [] {
            if (TSystemInformation *window = SystemInformationWindow())
                window->showWindow();
        });
    }

    // The settings dialog is made after the main window: apply once it is there.
    ApplySystemSettings();
    // With tools as context, the delayed call is dropped if the window goes first.
    if (!Options)
        QTimer::singleShot(0, tools.data(), [] { ApplySystemSettings(); });
}

void ApplySystemSettings()
{
    if (!tools || !Options)
        return;
    // Each OK of the dialog comes back here; remembering the connected dialog keeps the connection
    // from being made again each time.
    if (tools->connectedOptions != Options) {
        tools->connectedOptions = Options;
        QObject::connect(Options, &QDialog::accepted, tools.data(), [] { ApplySystemSettings(); });
    }
    if (tools->meter)
        tools->meter->ApplySettings();
}

QString SystemSummaryText()
{
    // Works without a registered window too, with a sampler that lives for this call only.
    if (!tools) {
        SystemInfoSampler sampler;
        sampler.setTexts(TSystemInformation::translatedTexts());
        sampler.initDriveLabels();
        return freshSummary(sampler);
    }
    if (!tools->traySampler)
        tools->traySampler = makeTraySampler();
    return freshSummary(*tools->traySampler);
}

TCpuMeter *SystemCpuMeter()
{
    return tools ? tools->meter.data() : nullptr;
}

TServices *SystemServicesPanel()
{
    return tools ? tools->services.data() : nullptr;
}

TSystemInformation *SystemInformationWindow()
{
    if (!tools)
        return nullptr;
    // The QPointer is null on first use and also after the window was deleted, so either way a new
    // one is made.
    if (!tools->information)
        tools->information = new TSystemInformation(tools->main);
    return tools->information.data();
}
