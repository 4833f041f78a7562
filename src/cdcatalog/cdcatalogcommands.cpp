/*
 * Connects the main window's catalogue commands to catalogue windows. Registration first sets up
 * the shared dialogs, the drive box and the file type, then ties each named action to a small
 * handler. Handlers pick their window when triggered, so a command acts on whichever child is
 * active then.
 */
#include "cdcatalogcommands.h"

#include "drivebox.h"
#include "durazedarchivedisc.h"
#include "durazedsearch.h"
#include "durazedui.h"
#include "mdidurazed.h"

#include "frame/quibmain.h"
#include "shared/filedialogs.h"

#include <QAction>

namespace {

TmdiDURazed *activeCatalogueWindow()
{
    // Null covers no main window, no active child and a child of another class alike.
    return QuibMain ? qobject_cast<TmdiDURazed *>(QuibMain->activeChild()) : nullptr;
}

} // namespace

TmdiDURazed *NewCatalogueWindow()
{
    auto *window = new TmdiDURazed;
    if (QuibMain)
        QuibMain->addChild(window);
    else
        window->show();
    return window;
}

TmdiDURazed *CatalogueWindowForCommand()
{
    if (TmdiDURazed *window = activeCatalogueWindow())
        return window;
    return NewCatalogueWindow();
}

void RegisterCdCatalogCommands(TQuibMain *main)
{
    TDURazedArchiveDisc::instance();
    TDURazedSearch::instance();
    DriveBox::install(main);
    // Catalogue files show as what they are in the file dialogs.
    FileDialogs::registerFileType(QStringLiteral("cdq"),
                                  DURazedUi::text("mdiDURazed", "FileType", "DURazed állomány"),
                                  QStringLiteral("media-optical"));

    // A name without an action is skipped. With main as the context object, the connections end
    // when it is destroyed.
    auto on = [main](const char *name, auto slot) {
        if (QAction *action = main->connectCommand(QString::fromLatin1(name)))
            QObject::connect(action, &QAction::triggered, main, slot);
    };
    on("m5CDNewWindow", [] { NewCatalogueWindow(); });
    on("m5CDArchiv", [] { CatalogueWindowForCommand()->doArchiveDisc(); });
    on("m5CDShow", [] { CatalogueWindowForCommand()->ShowArchive(); });
    on("m5CDSearch", [] { CatalogueWindowForCommand()->SearchArchives(); });
    on("m5CDExpand", [] { CatalogueWindowForCommand()->doExpandTree(); });
    on("m5CDCollapse", [] { CatalogueWindowForCommand()->doCollapseTree(); });
    // Stop never opens a window: without an active catalogue window it does nothing.
    on("m5CDStop", [] {
        if (TmdiDURazed *window = activeCatalogueWindow())
            window->doStop();
    });
}
