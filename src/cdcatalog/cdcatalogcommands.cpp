#include "cdcatalogcommands.h"

#include "durazedarchivedisc.h"
#include "mdidurazed.h"

#include "frame/quibmain.h"

#include <QAction>

namespace {

TmdiDURazed *activeCatalogueWindow()
{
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

    auto on = [main](const char *name, auto slot) {
        if (QAction *action = main->connectCommand(QString::fromLatin1(name)))
            QObject::connect(action, &QAction::triggered, main, slot);
    };
    on("m5CDNewWindow", [] { NewCatalogueWindow(); });
    on("m5CDArchiv", [] { CatalogueWindowForCommand()->doArchiveDisc(); });
    on("m5CDShow", [] { CatalogueWindowForCommand()->ShowArchive(); });
    on("m5CDExpand", [] { CatalogueWindowForCommand()->doExpandTree(); });
    on("m5CDCollapse", [] { CatalogueWindowForCommand()->doCollapseTree(); });
    on("m5CDStop", [] {
        if (TmdiDURazed *window = activeCatalogueWindow())
            window->doStop();
    });
    // "Keresés" (Ctrl+F2) stays disabled until the catalogue search is there.
}
