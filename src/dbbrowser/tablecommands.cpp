/*
 * Connects two menu actions to their work at start-up, one opening a new synchronisation window
 * and the other exporting what the active database window shows.
 */
#include "tablecommands.h"

#include "davidarexport.h"
#include "dbbrowsercommands.h"
#include "mdidavidar.h"
#include "mditablesync.h"
#include "tableexportcommand.h"

#include "frame/quibmain.h"

#include <QAction>

TmdiTableSync *doTableSync()
{
    auto *window = new TmdiTableSync;
    if (QuibMain)
        QuibMain->addChild(window);
    else
        window->show();
    return window;
}

void doTableExport()
{
    // No active window, or one whose exportSource() declines, ends the command silently before any
    // dialog opens.
    TmdiDAVidar *window = activeDatabaseWindow();
    TableExportSource source;
    if (!window || !window->exportSource(&source))
        return;
    RunTableExport(window, source);
}

void RegisterTableCommands(TQuibMain *main)
{
    // The export dialog lives for the whole run and keeps its options.
    new TDAVidarExport(main);
    // A command that yields no action is skipped, so the other still connects.
    if (QAction *action = main->connectCommand(QStringLiteral("m6TableSync")))
        QObject::connect(action, &QAction::triggered, main, [] { doTableSync(); });
    if (QAction *action = main->connectCommand(QStringLiteral("m6TableExport")))
        QObject::connect(action, &QAction::triggered, main, &doTableExport);
}
