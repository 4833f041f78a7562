#pragma once

#include "htmlformat.h"

#include <QObject>
#include <QPointer>

class MdiChild;
class TAdminHTMLTags;
class TEditorFormat;
class TEditorHTMLStructure;
class TQuibMain;
class TmdiEditor;

// The HTML commands of the main menu: restructuring (Ctrl+K), indentation
// (Ctrl+L), the structure window, the tag editor and its save, RTF to HTML,
// and the caret handler that fills the status bar and the structure window.
class HtmlCommands : public QObject
{
    Q_OBJECT

public:
    explicit HtmlCommands(TQuibMain *main);
    ~HtmlCommands() override;
    // The one instance made by RegisterHtmlCommands (null before).
    static HtmlCommands *instance();

    // The plain-text editor the commands act on; null when there is none.
    TmdiEditor *target() const;

    void doRestructure();
    // Restructures editor; false when the options dialog was cancelled.
    bool restructureEditor(TmdiEditor *editor);
    void doBehuzas();
    void doHTMLAdmin();
    // Offers to save a changed tag list (message 5); false when writing failed.
    bool doHTMLsave();
    void doHTMLmdiStructure();
    void doRTFHTML();
    // The caret of editor moved.
    void reSelectionChange(TmdiEditor *editor);
    // The open-after-load hook: HTML files only.
    void restructureAfterOpen(MdiChild *child);
    static bool isHtmlFile(const QString &fileName);

    TEditorFormat *EditorFormat = nullptr;
    TAdminHTMLTags *AdminHTMLTags = nullptr;
    TEditorHTMLStructure *EditorHTMLStructure = nullptr;
    bool EditorBusy = false;
    bool AskRestructureOptions = true;

private:
    // Lets the window breathe; false when editor has gone meanwhile.
    bool breathe(const QPointer<TmdiEditor> &editor);
    // A build's check: breathes every BreathMs; false when editor has gone.
    HtmlFormat::KeepGoing breather(const QPointer<TmdiEditor> &editor);
    // Runs work on a thread of its own while the window breathes; false when
    // editor went meanwhile. tick (may be empty) runs on the window's thread
    // at every look at the work.
    bool runAside(const std::function<void()> &work, const QPointer<TmdiEditor> &editor,
                  const std::function<void()> &tick = {});
    // Shows fresh, made of revision of source, in editor as one undo step;
    // false when there is none or the editor's text changed meanwhile.
    bool swapIn(TmdiEditor *editor, const QTextDocument *source, int revision,
                std::unique_ptr<QTextDocument> fresh, const QList<int> &indents);
    // Serves events, user input aside, until the view has laid the text out
    // down to position; false when editor went meanwhile.
    bool waitForLayout(const QPointer<TmdiEditor> &editor, int position);
    // Gives doc's lines indents, keeping every character's format.
    void indentEditor(TmdiEditor *editor, QTextDocument *doc, int revision,
                      const QList<int> &indents, const QPointer<TmdiEditor> &guard);
    void describeItem(const QString &itemText, bool closing);
    void goToLine(int line);

    static constexpr int BreathMs = 25;
    static constexpr int LayoutWaitMs = 120'000;
    TQuibMain *m_main;
};

// Connects the HTML commands of the main menu and creates their dialogs.
void RegisterHtmlCommands(TQuibMain *main);
