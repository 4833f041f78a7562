/*
 * Binds the main window's search actions to small handlers that open or drive one shared instance
 * of each tool. RegisterSearchCommands makes the tools first and then connects the actions by
 * name. The handlers here test the tool's pointer on each run, so a command whose tool does not
 * exist does nothing.
 */
#include "searchcommands.h"

#include "editorekezethtml.h"
#include "editorreplace.h"
#include "editorreplaceall.h"
#include "editorreplacenext.h"
#include "editorsearch.h"
#include "mdieditor.h"
#include "searchtarget.h"

#include "frame/quibmain.h"

#include <QAction>
#include <QPushButton>

namespace {

void showTool(QWidget *w)
{
    // show() alone can leave a tool that is already open behind other windows, so it is raised and
    // activated too.
    w->show();
    w->raise();
    w->activateWindow();
}

void doSearch()
{
    if (EditorSearch && ActiveSearchText())
        showTool(EditorSearch);
}

void doSearchNext()
{
    if (EditorSearch && EditorSearch->kovetkezo->isEnabled())
        EditorSearch->kovetkezoClick();
}

void doReplace()
{
    if (EditorReplace)
        showTool(EditorReplace);
}

void doQuickReplace()
{
    // exec() blocks in an event loop of its own, so a dialog already on screen must not be entered
    // a second time.
    if (EditorReplaceAll && ActiveSearchEditor() && !EditorReplaceAll->isVisible())
        EditorReplaceAll->exec();
}

void doEkezet()
{
    if (EditorEkezetHTML)
        showTool(EditorEkezetHTML);
}

} // namespace

void ShowSearchDialog()
{
    doSearch();
}

void RegisterSearchCommands(TQuibMain *main)
{
    if (!EditorSearch)
        EditorSearch = new TEditorSearch(main);
    if (!EditorReplace)
        EditorReplace = new TEditorReplace(main);
    if (!EditorReplaceNext)
        EditorReplaceNext = new TEditorReplaceNext(main);
    if (!EditorReplaceAll)
        EditorReplaceAll = new TEditorReplaceAll(main);
    if (!EditorEkezetHTML)
        EditorEkezetHTML = new TEditorEkezetHTML(main);

    auto on = [main](const char *name, void (*handler)()) {
        // A name for which connectCommand gives null is skipped. With main as context object the
        // connection ends when main is destroyed.
        if (QAction *action = main->connectCommand(QString::fromLatin1(name)))
            QObject::connect(action, &QAction::triggered, main, handler);
    };
    on("m2Search", &doSearch);
    on("m2SearchNext", &doSearchNext);
    on("m2Replace", &doReplace);
    on("m2QuickReplace", &doQuickReplace);
    on("m2Ekezet", &doEkezet);
    on("m2OEM", &doOEMConvert);
}
