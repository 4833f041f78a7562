/*
 * Binds named menu commands to slots that open a hex file or bring up the dialogs built here at
 * registration, which the slots reach through global pointers and skip while those are null.
 */
#include "utilitiescommands.h"

#include "utilities/calculator.h"
#include "utilities/filecrypt.h"
#include "utilities/game1.h"
#include "utilities/mdihex.h"

#include "frame/documentdispatcher.h"
#include "frame/quibmain.h"
#include "shared/filedialogs.h"

#include <QAction>
#include <QFileDialog>

void OpenHEXFile(TQuibMain *main)
{
    QFileDialog od2(main, DocumentDispatcher::dialogTitle(QStringLiteral("od2")));
    FileDialogs::prepare(&od2);
    od2.setObjectName(QStringLiteral("od2"));
    od2.setFileMode(QFileDialog::ExistingFile);
    od2.setNameFilter(QStringLiteral("Minden állomány (*)"));
    // Cancelling opens nothing; the empty check also guards first(), which must not be called on
    // an empty list.
    if (od2.exec() != QDialog::Accepted || od2.selectedFiles().isEmpty())
        return;
    TmdiHEX::OpenHEXFile(od2.selectedFiles().first());
}

void RegisterUtilitiesCommands(TQuibMain *main)
{
    new TFileCrypt(main);
    new TCalculator(main);
    new TfrmGame1(main);

    // A name for which connectCommand returns null is skipped. With main as context object, Qt
    // drops the connection when main is destroyed, so no slot uses a dangling capture.
    auto on = [main](const char *name, auto slot) {
        if (QAction *action = main->connectCommand(QString::fromLatin1(name)))
            QObject::connect(action, &QAction::triggered, main, slot);
    };
    on("m1OpenHEX", [main] { OpenHEXFile(main); });
    on("m1Secret", [] {
        if (FileCrypt)
            FileCrypt->exec();
    });
    on("m2Calculator", [] {
        if (!Calculator)
            return;
        Calculator->show();
        Calculator->raise();
        Calculator->activateWindow();
    });
    auto playGame = [](TileGame::Mode mode) {
        if (!frmGame1)
            return;
        // Set before NewGame() or show(), so either one runs with the chosen mode; only an already
        // visible window is told here to start over.
        frmGame1->GameMode = mode;
        if (frmGame1->isVisible())
            frmGame1->NewGame();
        else
            frmGame1->show();
        frmGame1->raise();
        frmGame1->activateWindow();
    };
    on("mnuGame1", [playGame] { playGame(TileGame::Mode::Kirako); });
    on("mnuGame2", [playGame] { playGame(TileGame::Mode::Tizenhat); });
}
