/*
 * Ties the editor's menu commands to their handlers by action name. The formatting and indent
 * commands look up the active child at each trigger, so they act on the editor in front at that
 * moment and do nothing when there is none. The colour converter window is made here as well, and
 * the document dispatcher gets a function that opens editor windows inside the main window.
 */
#include "editorcommands.h"

#include "dechexconvert.h"
#include "mdieditor.h"
#include "richtextcommands.h"

#include "frame/documentdispatcher.h"
#include "frame/quibmain.h"

#include <QAction>

namespace {

// Null when no child is active or when the active one is not an editor.
TmdiEditor *activeEditor(TQuibMain *main)
{
    return qobject_cast<TmdiEditor *>(main->activeChild());
}

void doDecHexConvert()
{
    if (!DecHexConvert)
        return;
    DecHexConvert->show();
    // An open converter may lie behind other windows, where show() alone changes nothing.
    DecHexConvert->raise();
    DecHexConvert->activateWindow();
}

} // namespace

void RegisterEditorCommands(TQuibMain *main)
{
    // A name for which connectCommand gives no action is passed over. main is the context object,
    // so the connections end with it.
    auto on = [main](const char *name, auto handler) {
        if (QAction *action = main->connectCommand(QString::fromLatin1(name)))
            QObject::connect(action, &QAction::triggered, main, handler);
    };
    auto onEditor = [main, on](const char *name, auto command) {
        on(name, [main, command] {
            if (TmdiEditor *editor = activeEditor(main))
                command(editor);
        });
    };
    using namespace RichTextCommands;
    onEditor("m2Bold", &doBold);
    onEditor("m2Italic", &doItalic);
    onEditor("m2Underlined", &doUnderlined);
    onEditor("m2LeftAlign", [](TmdiEditor *e) { doAlign(e, Qt::AlignLeft); });
    onEditor("m2CenterAlign", [](TmdiEditor *e) { doAlign(e, Qt::AlignHCenter); });
    onEditor("m2RightAlign", [](TmdiEditor *e) { doAlign(e, Qt::AlignRight); });
    onEditor("m2FontColor", &doFontColor);
    // The indents work in plain text too, so they are enabled for every
    // editor, not only for rich text.
    for (const char *name : {"m2IncIndent", "m2DecIndent"}) {
        if (QAction *action = main->menuAction(QString::fromLatin1(name)))
            action->setProperty("quibTag", int(MdiChild::Editor));
    }
    onEditor("m2IncIndent", [](TmdiEditor *e) { changeIndent(e, 1); });
    onEditor("m2DecIndent", [](TmdiEditor *e) { changeIndent(e, -1); });

    if (!DecHexConvert)
        new TDecHexConvert(main);
    on("m2DecHexConvert", &doDecHexConvert);

    if (main->Documents)
        main->Documents->newEditor = [main](bool rtf) { return NewEditorWindowIn(main, rtf); };
}
