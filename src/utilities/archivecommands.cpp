/*
 * Connects the main window's commands, the document dispatch and the command line to archive
 * windows. Extract, add and stop act on the active archive window, while opened files and command
 * line switches each get a new one.
 */
#include "archivecommands.h"

#include "mdizip.h"
#include "zipoptions.h"

#include "frame/documentdispatcher.h"
#include "frame/quibmain.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>

namespace {

// Null without a main window and also when the active child is of another kind, so the commands
// then do nothing.
TmdiZIP *activeArchiveWindow()
{
    return QuibMain ? qobject_cast<TmdiZIP *>(QuibMain->activeChild()) : nullptr;
}

} // namespace

TmdiZIP *NewArchiveWindow()
{
    auto *window = new TmdiZIP;
    if (QuibMain)
        QuibMain->addChild(window);
    else
        window->show();
    return window;
}

void RegisterArchiveCommands(TQuibMain *main)
{
    if (!ZIPOptions)
        new TZIPOptions(main);

    // Commands for which connectCommand gives no action are skipped. With main as the context
    // object, the connections end when it is destroyed.
    auto on = [main](const char *name, auto slot) {
        if (QAction *action = main->connectCommand(QString::fromLatin1(name)))
            QObject::connect(action, &QAction::triggered, main, slot);
    };
    on("m7NewWindow", [] { NewArchiveWindow(); });
    on("m7unZip", [] {
        if (TmdiZIP *window = activeArchiveWindow())
            window->ExtractFiles(false);
    });
    on("m7zipAddFile", [] {
        if (TmdiZIP *window = activeArchiveWindow())
            window->AddFiles(false);
    });
    on("m7Stop", [] {
        if (TmdiZIP *window = activeArchiveWindow())
            window->m7StopClick();
    });

    if (main->Documents)
        main->Documents->openArchive = [](const QString &file) {
            NewArchiveWindow()->OpenArchive(file, false, QString(), true, false);
            return true;
        };
}

bool HandleArchiveCommandLine(const QStringList &arguments)
{
    if (!QuibMain || QuibMain->ParamsHandled || arguments.size() < 2)
        return false;
    const QString command = arguments.first().toLower();
    if (command == QLatin1String("/zip")) {
        // Set before events are processed, so a call made during that processing returns false
        // instead of taking the switches again.
        QuibMain->ParamsHandled = true;
        // Processing events may destroy the window; the QPointer then turns null and the work is
        // skipped.
        const QPointer<TmdiZIP> window = NewArchiveWindow();
        QCoreApplication::processEvents();
        if (window)
            window->AddFiles(true, arguments.mid(1));
        return true;
    }
    // With more than one name the switch is not taken, and ParamsHandled stays unset.
    if (command == QLatin1String("/unzip") && arguments.size() == 2) {
        QuibMain->ParamsHandled = true;
        const QPointer<TmdiZIP> window = NewArchiveWindow();
        QCoreApplication::processEvents();
        if (!window)
            return true;
        // Extraction waits for the listing it works from.
        TmdiZIP *target = window;
        // Connected before OpenArchive so the end of the listing cannot be missed. Single shot,
        // because later finished operations must not start the extraction again.
        QObject::connect(
            target, &TmdiZIP::operationFinished, target, [target] { target->ExtractFiles(true); },
            Qt::SingleShotConnection);
        window->OpenArchive(arguments.at(1), false, QString(), true, false);
        return true;
    }
    return false;
}
