/*
 * Ties the main window's command names to actions on news windows. The active child is looked up
 * at each trigger, not at registration, so a command reaches the window that is active at that
 * moment.
 */
#include "newscommands.h"

#include "mdinws.h"
#include "newschoosegroup.h"

#include "frame/quibmain.h"

#include <QAction>

namespace {

TmdiNWS *activeNewsWindow()
{
    return QuibMain ? qobject_cast<TmdiNWS *>(QuibMain->activeChild()) : nullptr;
}

} // namespace

void RegisterNewsCommands(TQuibMain *main)
{
    // The constructor stores the dialog in NEWSChooseNewsGroup, and main, as its parent, deletes
    // it.
    if (!NEWSChooseNewsGroup)
        new TNEWSChooseNewsGroup(main);

    auto on = [main](const char *name, auto slot) {
        if (QAction *action = main->connectCommand(QString::fromLatin1(name)))
            QObject::connect(action, &QAction::triggered, main, slot);
    };
    auto onWindow = [&on](const char *name, void (TmdiNWS::*method)()) {
        // The method pointer is copied because the slot runs long after this function has
        // returned.
        on(name, [method] {
            if (TmdiNWS *window = activeNewsWindow())
                (window->*method)();
        });
    };
    on("m8NewWindow", [] { NewNewsWindow(); });
    onWindow("m8Search", &TmdiNWS::doSearch);
    onWindow("m8Search2Tree", &TmdiNWS::doInitTree);
    onWindow("m8PrevMsg", &TmdiNWS::doBack);
    onWindow("m8ParentMsg", &TmdiNWS::doParent);
    onWindow("m8mdiNWSDBKonvert", &TmdiNWS::doKonvert2DB);
    // "m8DBHTMLKonvert" has nothing to do: it stays disabled.
}
