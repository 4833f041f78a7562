/*
 * Wires the structure commands to their windows, and finds, creates and lists those windows. A
 * triggered command looks up the active structure window at that moment and calls the member
 * function it was registered with; with no such window nothing happens. Opening a document takes
 * the same lookup first and falls back to a new window. Everything hangs on the global main frame,
 * and the lookups cope with its being null.
 */
#include "structurecommands.h"

#include "mdistructure.h"
#include "table2structure.h"

#include "dbbrowser/mdidavidar.h"

#include "frame/documentdispatcher.h"
#include "frame/quibmain.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPointer>

TmdiStructure *ActiveStructureWindow()
{
    return QuibMain ? qobject_cast<TmdiStructure *>(QuibMain->activeChild()) : nullptr;
}

TmdiStructure *NewStructureWindow()
{
    // Created without a parent: the frame takes the window in through addChild, and without a
    // frame it is shown on its own.
    auto *window = new TmdiStructure;
    if (QuibMain)
        QuibMain->addChild(window);
    else
        window->show();
    return window;
}

QList<TmdiStructure *> StructureWindows()
{
    QList<TmdiStructure *> windows;
    if (!QuibMain)
        return windows;
    for (MdiChild *child : QuibMain->childWindows()) {
        if (auto *window = qobject_cast<TmdiStructure *>(child))
            windows.append(window);
    }
    return windows;
}

namespace {

// A structure file opens in the active structure window while it holds no
// table, else in a new one; a new window that the file could not fill goes
// again.
bool openStructure(const QString &file)
{
    // A guarded pointer, because processEvents and the load below can let the window be closed and
    // deleted; it then reads null.
    QPointer<TmdiStructure> window = ActiveStructureWindow();
    const bool created = !window || !window->model().tables.isEmpty();
    if (created)
        window = NewStructureWindow();
    QCoreApplication::processEvents();
    if (!window)
        return true;
    // A failed load closes the window just made for it, while an empty window that was already
    // there stays. The result is true even then.
    if (!window->LoadFromFile(file, false) && created && window) {
        if (QMdiSubWindow *sub = window->subWindow())
            sub->close();
        else
            window->close();
    }
    return true;
}

} // namespace

void RegisterStructureCommands(TQuibMain *main)
{
    // Takes a slot only where connectCommand returns an action for the name. With main as context,
    // the connection ends when main is destroyed.
    auto on = [main](const char *name, auto slot) {
        if (QAction *action = main->connectCommand(QString::fromLatin1(name)))
            QObject::connect(action, &QAction::triggered, main, slot);
    };
    on("m9NewWindow", [] { NewStructureWindow(); });
    // The commands act on the active structure window and do nothing in
    // another kind of window.
    auto onWindow = [&on](const char *name, void (TmdiStructure::*command)()) {
        // Captures the member pointer, not a window, so that the target is chosen at each trigger.
        on(name, [command] {
            if (TmdiStructure *window = ActiveStructureWindow())
                (window->*command)();
        });
    };
    onWindow("m9Merge", &TmdiStructure::m9MergeClick);
    onWindow("m9NewTable", &TmdiStructure::NewTable);
    onWindow("m9DelTable", &TmdiStructure::DelTable);
    onWindow("m9EditTable", &TmdiStructure::EditTable);
    onWindow("m9CopyTable", &TmdiStructure::CopyTable);
    onWindow("m9NewCols", &TmdiStructure::NewCols);
    onWindow("m9DelCols", &TmdiStructure::DelCols);
    onWindow("m9EditCols", &TmdiStructure::EditCols);
    onWindow("m9CopyCol", &TmdiStructure::CopyCol);
    onWindow("m9ReqCol", &TmdiStructure::ReqCol);
    onWindow("m9ColPKEY", &TmdiStructure::ColPKEY);
    onWindow("m9ColDown", &TmdiStructure::ColDown);
    onWindow("m9ColUp", &TmdiStructure::ColUp);
    onWindow("m9AddShadow", &TmdiStructure::AddShadow);
    onWindow("m9DelShadow", &TmdiStructure::DelShadow);
    onWindow("m9DelConstr", &TmdiStructure::DelConstr);
    onWindow("m9ChangeConstr", &TmdiStructure::ChangeConstr);
    onWindow("m9ChangeConstrStyle", &TmdiStructure::ChangeConstrStyle);
    onWindow("m9SQLCreate", &TmdiStructure::SQLCreate);
    // The database window's open table into a structure window.
    on("m6Table2mdiStructure", [main] {
        if (auto *window = qobject_cast<TmdiDAVidar *>(main->activeChild()))
            doTable2Structure(window);
    });
    if (main->Documents)
        main->Documents->openStructure = &openStructure;
}
