/*
 * Binds named main-window actions to browser functions. Most of them go through onBrowser, which
 * looks up the active window when the command is triggered, not when it is registered, and does
 * nothing if that window is not a browser. Opening a new browser window works from any window and
 * takes an editor's file along if the user agrees.
 */
#include "browsercommands.h"

#include "iebookmark.h"
#include "mdiie.h"

#include "editor/mdieditor.h"
#include "editor/searchcommands.h"
#include "frame/documentdispatcher.h"
#include "frame/messagetable.h"
#include "frame/quibmain.h"
#include "shared/messagedialog.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace {

constexpr int OpenCurrentFileQuestion = 6;
constexpr int SaveFirstQuestion = 7;

TmdiIE *activeBrowser()
{
    return QuibMain ? qobject_cast<TmdiIE *>(QuibMain->activeChild()) : nullptr;
}

// The command's handler runs on the active browser window only.
template<typename Handler> auto onBrowser(Handler handler)
{
    return [handler] {
        if (TmdiIE *window = activeBrowser())
            handler(window);
    };
}

} // namespace

void doOpenExplorer()
{
    // The questions below run their own event loop, in which the editor can be closed. QPointer
    // then turns null instead of dangling.
    const QPointer<TmdiEditor> editor =
        QuibMain ? qobject_cast<TmdiEditor *>(QuibMain->activeChild()) : nullptr;
    if (!editor || ShowMessageDialog(MessageTable::instance().text(OpenCurrentFileQuestion),
                                     MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) {
        NewBrowserWindow();
        return;
    }
    if (editor->isDocumentModified() &&
        ShowMessageDialog(
            MessageTable::instance().format(SaveFirstQuestion, {QStringLiteral("\r\r")}),
            MsgDlgType::Confirmation, mbYes | mbNo) == mrYes &&
        QuibMain->Documents)
        QuibMain->Documents->doSave();
    // Checked again after the questions and the save. Declining the save does not stop here: the
    // browser then gets the file as it is on disk.
    if (!editor)
        return;
    // Read after the save, so a name that changed during it is the one used.
    const QString fileName = editor->listFileName();
    TmdiIE *window = NewBrowserWindow();
    window->url->setEditText(fileName);
    // The caption is the file's name: a name with "#" or "?" is a file too.
    if (QFileInfo(fileName).isAbsolute() && QFileInfo::exists(fileName))
        window->NavigateTo(QUrl::fromLocalFile(fileName));
    else
        window->NavigateTo(fileName);
}

void RegisterBrowserCommands(TQuibMain *main)
{
    if (!IEBookmark)
        new TIEBookmark(main); // the favourites' dialog, registers itself
    auto on = [main](const char *name, auto slot) {
        // A command without an action is skipped. With main as the context object, the connections
        // end when main is destroyed.
        if (QAction *action = main->connectCommand(QString::fromLatin1(name)))
            QObject::connect(action, &QAction::triggered, main, slot);
    };
    on("m1Explorer", &doOpenExplorer);
    on("m9GrafStart", onBrowser([](TmdiIE *w) { w->btnGoClick(); }));
    on("m9TextStart", onBrowser([](TmdiIE *w) { w->btnTEXTClick(); }));
    on("m9GoBack", onBrowser([](TmdiIE *w) { w->ButtonBackClick(); }));
    on("m9GoForward", onBrowser([](TmdiIE *w) { w->ButtonForwardClick(); }));
    on("m9Refresh", onBrowser([](TmdiIE *w) { w->ButtonRefreshClick(); }));
    on("m9Stop", onBrowser([](TmdiIE *w) { w->ButtonStopClick(); }));
    on("m9FindText", onBrowser([](TmdiIE *w) {
           w->showSourceTab();
           ShowSearchDialog();
       }));

    if (main->Documents)
        main->Documents->openInBrowser = [](const QUrl &address) {
            NewBrowserWindow()->NavigateTo(address);
            return true;
        };
}
