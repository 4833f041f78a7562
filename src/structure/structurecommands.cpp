#include "structurecommands.h"

#include "mdistructure.h"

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
    auto *window = new TmdiStructure;
    if (QuibMain)
        QuibMain->addChild(window);
    else
        window->show();
    return window;
}

namespace {

// A structure file opens in the active structure window while it holds no
// table, else in a new one; a new window that the file could not fill goes
// again.
bool openStructure(const QString &file)
{
    QPointer<TmdiStructure> window = ActiveStructureWindow();
    const bool created = !window || !window->model().tables.isEmpty();
    if (created)
        window = NewStructureWindow();
    QCoreApplication::processEvents();
    if (!window)
        return true;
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
    auto on = [main](const char *name, auto slot) {
        if (QAction *action = main->connectCommand(QString::fromLatin1(name)))
            QObject::connect(action, &QAction::triggered, main, slot);
    };
    on("m9NewWindow", [] { NewStructureWindow(); });
    on("m9Merge", [] {
        if (TmdiStructure *window = ActiveStructureWindow())
            window->m9MergeClick();
    });
    if (main->Documents)
        main->Documents->openStructure = &openStructure;
}
