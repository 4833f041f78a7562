/*
 * Runs the HTML menu commands on the active plain-text editor and keeps the status bar and the
 * structure window in step with the caret. Slow text work goes through runAside to a thread, on
 * copies taken beforehand; the result becomes a new document on the window's thread and is swapped
 * in if the shown text is still the one it was made from. EditorBusy is the shared lock, raised
 * during a run and while the structure window is filled; restructuring, indenting and the caret
 * handler turn back when it is set. Events served meanwhile can take the editor away, hence the
 * QPointer guards.
 */
#include "htmlcommands.h"

#include "adminhtmltags.h"
#include "documentswap.h"
#include "editorformat.h"
#include "editorhtmlstructure.h"
#include "mdieditor.h"
#include "rtftohtml.h"

#include "frame/documentdispatcher.h"
#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "shared/statuspanels.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {
HtmlCommands *g_instance = nullptr;

} // namespace

HtmlCommands::HtmlCommands(TQuibMain *main) : QObject(main), m_main(main)
{
    g_instance = this;
    EditorFormat = new TEditorFormat(main);
    AdminHTMLTags = new TAdminHTMLTags(main);
    EditorHTMLStructure = new TEditorHTMLStructure(main);
    connect(EditorHTMLStructure, &TEditorHTMLStructure::describe, this,
            &HtmlCommands::describeItem);
    connect(EditorHTMLStructure, &TEditorHTMLStructure::goToLine, this, &HtmlCommands::goToLine);
    // Caret moves reach reSelectionChange through one notifier, whichever editor they come from;
    // it drops those of an inactive editor itself.
    connect(EditorNotifier::instance(), &EditorNotifier::selectionChanged, this,
            &HtmlCommands::reSelectionChange);
}

HtmlCommands::~HtmlCommands()
{
    // A later instance may have taken the pointer over, so it is cleared only by its current
    // holder.
    if (g_instance == this)
        g_instance = nullptr;
}

HtmlCommands *HtmlCommands::instance()
{
    return g_instance;
}

TmdiEditor *HtmlCommands::target() const
{
    // The cast also gives null when no child is active or the child is of another kind.
    auto *editor = qobject_cast<TmdiEditor *>(m_main->activeChild());
    return editor && !editor->RTFMode ? editor : nullptr;
}

bool HtmlCommands::breathe(const QPointer<TmdiEditor> &editor)
{
    // Only painting and timers: typing into the text mid-run would be lost
    // when the result is swapped in; it waits and lands in the result.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The events just served may have closed the editor, so the guard is asked after them.
    return !editor.isNull();
}

HtmlFormat::KeepGoing HtmlCommands::breather(const QPointer<TmdiEditor> &editor)
{
    // Shared, since the returned callable may be copied and the copies must go by one clock.
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    return [this, editor, since] {
        // Within 25 ms of the last breath no events are served and just the guard is looked at,
        // which keeps frequent calls cheap.
        if (since->elapsed() < BreathMs)
            return !editor.isNull();
        since->restart();
        return breathe(editor);
    };
}

bool HtmlCommands::runAside(const std::function<void()> &work, const QPointer<TmdiEditor> &editor,
                            const std::function<void()> &tick)
{
    // The loop below leaves only once wait reports the end of the thread. So the thread object is
    // destroyed after its run, and the callers' locals that work refers to outlive it; a vanished
    // editor therefore does not end the loop early.
    const std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    // The work holds no pointer into the editor; it ends even when the editor
    // goes. Short waits notice its end soon; the window breathes as usual.
    QElapsedTimer since;
    since.start();
    // A look waits at most 25 / 5 = 5 ms, so tick runs about that often, while events are served
    // after about 25 ms.
    while (!thread->wait(QDeadlineTimer(BreathMs / 5))) {
        if (tick)
            tick();
        if (since.elapsed() >= BreathMs) {
            breathe(editor);
            since.restart();
        }
    }
    return !editor.isNull();
}

// True means just that the editor is still there. Running into the limit of two minutes, or giving
// up after 40 * 25 = 1000 ms on a view without any layout, returns true as well.
bool HtmlCommands::waitForLayout(const QPointer<TmdiEditor> &editor, int position)
{
    // The view lays out in order, a piece per timer tick; the ticker only
    // makes sure the wait wakes up to look.
    QTimer ticker;
    ticker.start(BreathMs);
    QElapsedTimer limit;
    limit.start();
    // The document is asked for at each look, not held, as events served in between may put
    // another in its place. A block without lines has not been laid out yet.
    const auto laidOut = [&editor](int at) {
        return editor->re->document()->findBlock(at).layout()->lineCount() > 0;
    };
    // The guard comes first in the condition, as laidOut follows the pointer without a check.
    while (editor && !laidOut(position) && limit.elapsed() < LayoutWaitMs) {
        // A view that does not lay out at all (never shown) is not waited for.
        if (limit.elapsed() > BreathMs * 40 && !laidOut(0))
            break;
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::WaitForMoreEvents);
    }
    return !editor.isNull();
}

void HtmlCommands::doRestructure()
{
    if (TmdiEditor *editor = target())
        restructureEditor(editor);
}

// The pointers are compared before source is asked for its revision: once another document is
// shown, source may be deleted and must not be followed.
bool HtmlCommands::swapIn(TmdiEditor *editor, const QTextDocument *source, int revision,
                          std::unique_ptr<QTextDocument> fresh, const QList<int> &indents)
{
    // The text the result was made of must still be the one shown: anything
    // that changed it meanwhile would be lost by the swap.
    if (!fresh || editor->re->document() != source || source->revision() != revision)
        return false;
    // Stored before the next call, which gives fresh away.
    HtmlFormat::setLineIndents(fresh.get(), indents);
    SwapInDocument(editor->re, std::move(fresh));
    return true;
}

// Takes one editor through the whole run: options, text work on a thread, building, swap. True
// means that the run was made, even if the swap was refused or the editor went away.
bool HtmlCommands::restructureEditor(TmdiEditor *editor)
{
    if (EditorBusy || !editor || editor->RTFMode || editor->isClosing())
        return false;
    // The whole text is restructured, never the first page of a long one.
    if (editor->isLoading() && (!editor->waitForLoad() || EditorBusy))
        return false;
    EditorFormat->fn->setText(editor->windowTitle());
    // A false AskRestructureOptions skips the dialog for one run and is then raised again; a
    // ticked nomore skips it until it is unticked. Either way the options are read from the dialog
    // as it stands.
    if (AskRestructureOptions) {
        if (!EditorFormat->nomore->isChecked() && EditorFormat->exec() != QDialog::Accepted)
            return false;
    } else {
        AskRestructureOptions = true;
    }
    const HtmlFormat::Options options = EditorFormat->options();
    QPointer<TmdiEditor> guard(editor);
    EditorBusy = true;
    m_main->setStatusText(Message(300));
    QTextDocument *doc = editor->re->document();
    // Revision and text are read together, before the work serves any events; swapIn later
    // compares the revision to see whether the text has changed since.
    const int revision = doc->revision();
    const QString original = HtmlFormat::documentText(doc);
    const QList<HTMLTagRecord> tags = CurrentHTMLTags();
    HtmlFormat::Restructured result;
    // The work tells which step it is in; the status bar follows it.
    std::atomic<int> step{300};
    int shownStep = 300;
    const auto showStep = [this, &step, &shownStep] {
        // The thread just stores a number; the status bar is set here, on the window's thread, and
        // only when the number has changed.
        const int now = step.load();
        if (now != shownStep) {
            shownStep = now;
            m_main->setStatusText(Message(now));
        }
    };
    bool going = runAside(
        [&result, &original, &options, &tags, &step] {
            result = HtmlFormat::restructureText(original, options, tags,
                                                 [&step](int message) { step.store(message); });
        },
        guard, showStep);
    // Breaking, colouring and indenting come back with one undo: the swap.
    if (going && result.colours.empty() && result.text == original) {
        // Only indenting: the colours of an earlier run stay.
        if (options.indent)
            indentEditor(editor, doc, revision, result.indents, guard);
    } else if (going) {
        // Changed text or colours need a new document, in which the characters start from the one
        // format found at the top of the old text.
        m_main->setStatusText(Message(result.colours.empty() ? 302 : 303));
        // The build runs on the window's thread and serves events as it goes. The editor may be
        // gone afterwards, so the guard is asked before swapIn follows the pointer.
        std::unique_ptr<QTextDocument> fresh =
            HtmlFormat::buildDocument(result, QTextCursor(doc).charFormat(), breather(guard));
        if (guard)
            swapIn(editor, doc, revision, std::move(fresh), result.indents);
    }
    // Lowered before reSelectionChange, which does nothing while it is set.
    EditorBusy = false;
    m_main->setStatusText(QString());
    if (guard) {
        // The run starts the reader at the top.
        editor->re->setTextCursor(QTextCursor(editor->re->document()));
        editor->re->setFocus();
        reSelectionChange(editor);
    }
    return true;
}

// True when every line of doc already has its indent.
static bool indentsInPlace(const QTextDocument *doc, const QList<int> &indents)
{
    // Compares as far as both reach. IndentHTMLBlocks makes one entry per line feed, so for "a\nb"
    // there is one, and the last line is not compared.
    QTextBlock block = doc->begin();
    for (qsizetype k = 0; k < indents.size() && block.isValid(); ++k, block = block.next()) {
        if (block.blockFormat().textIndent() != indents[k])
            return false;
    }
    return true;
}

void HtmlCommands::indentEditor(TmdiEditor *editor, QTextDocument *doc, int revision,
                                const QList<int> &indents, const QPointer<TmdiEditor> &guard)
{
    m_main->setStatusText(Message(302));
    // When the lines already stand right, storing the list is enough and the text gets no new undo
    // step.
    if (indentsInPlace(doc, indents))
        HtmlFormat::setLineIndents(doc, indents);
    else
        swapIn(editor, doc, revision, HtmlFormat::indentedCopy(doc, indents, breather(guard)),
               indents);
}

// Indents without breaking or colouring, and brings the caret back to its old position instead of
// the top.
void HtmlCommands::doBehuzas()
{
    TmdiEditor *editor = target();
    if (!editor || EditorBusy || !EditorFormat->CheckBox4->isChecked())
        return;
    QPointer<TmdiEditor> guard(editor);
    const int position = editor->re->textCursor().position();
    EditorBusy = true;
    m_main->setStatusText(Message(302));
    QTextDocument *doc = editor->re->document();
    const int revision = doc->revision();
    const QString text = HtmlFormat::documentText(doc);
    const QList<HTMLTagRecord> tags = CurrentHTMLTags();
    QList<int> indents;
    if (runAside([&indents, &text, &tags] { indents = HtmlFormat::IndentHTMLBlocks(text, tags); },
                 guard))
        indentEditor(editor, doc, revision, indents, guard);
    EditorBusy = false;
    m_main->setStatusText(QString());
    if (!guard)
        return;
    // characterCount includes the closing paragraph mark: "abc" gives 4, and 3 is the last
    // position a cursor can take.
    const int caret = std::min(position, editor->re->document()->characterCount() - 1);
    // Placing the caret lays the text out up to it at once; a caret far down
    // a swapped-in text waits for the view's own layout to get there.
    if (!waitForLayout(guard, caret))
        return;
    QTextCursor cursor(editor->re->document());
    // Events were served during the wait, so the text may have become shorter; the position is cut
    // to fit once more.
    cursor.setPosition(std::min(caret, editor->re->document()->characterCount() - 1));
    editor->re->setTextCursor(cursor);
    editor->re->setFocus();
    reSelectionChange(editor);
}

void HtmlCommands::doHTMLAdmin()
{
    AdminHTMLTags->exec();
}

bool HtmlCommands::doHTMLsave()
{
    const QString folder = Options ? Options->edhtmltagsdir->text() : QString();
    return AdminHTMLTags->doHTMLsave(folder);
}

void HtmlCommands::doHTMLmdiStructure()
{
    // Shown first, because reSelectionChange fills the window only while it is visible.
    EditorHTMLStructure->show();
    EditorHTMLStructure->raise();
    if (auto *editor = qobject_cast<TmdiEditor *>(m_main->activeChild()))
        reSelectionChange(editor);
}

void HtmlCommands::doRTFHTML()
{
    TmdiEditor *source = target();
    if (!source)
        return;
    // The RTF source is read as the plain characters of the editor, which stays as it was; the
    // HTML goes to a new one.
    const QString html = RtfToHtml(source->re->toPlainText());
    if (TmdiEditor *editor = NewEditorWindowIn(m_main, false))
        editor->re->setPlainText(html);
}

// Also called directly at the end of the commands, since signals that arrive while EditorBusy is
// set are dropped.
void HtmlCommands::reSelectionChange(TmdiEditor *editor)
{
    if (!editor || EditorBusy || m_main->activeChild() != editor)
        return;
    const QTextCursor cursor = editor->re->textCursor();
    const QTextBlock block = cursor.block();
    const int line = block.blockNumber();
    // Blocks and columns count from 0, the panel from 1: the very start of the text shows as 1 and
    // 1.
    m_main->setChildStatus(
        0, MessageTable::instance().format(311, {line + 1, cursor.positionInBlock() + 1}));
    const QList<HTMLTagRecord> tags = CurrentHTMLTags();
    QTextDocument *doc = editor->re->document();
    if (!cursor.hasSelection() && EditorHTMLStructure->isVisible()) {
        // Keeps out selection changes that filling the window might set off.
        EditorBusy = true;
        // A document without a stored list gives an empty one, and both item lists then come out
        // empty.
        const QList<int> indents = HtmlFormat::LineIndents(doc);
        const int caretIndent = int(block.blockFormat().textIndent());
        // Lines are fetched on demand, so a caret move does not copy the whole text.
        const auto lineAt = [doc](int k) { return doc->findBlockByNumber(k).text(); };
        EditorHTMLStructure->setItems(
            HtmlFormat::enclosingTagItems(lineAt, doc->blockCount(), indents, line, caretIndent),
            HtmlFormat::closingTagItems(lineAt, doc->blockCount(), indents, line, caretIndent));
        EditorBusy = false;
    }
    // Plain text or an unknown tag gives an empty description, and the panel keeps its last one.
    const QString description = HtmlFormat::tagDescription(block.text(), tags, Message(306));
    if (!description.isEmpty())
        m_main->setChildStatus(1, description);
}

void HtmlCommands::describeItem(const QString &itemText, bool closing)
{
    const QList<HTMLTagRecord> tags = CurrentHTMLTags();
    const qsizetype match = HtmlFormat::matchTag(itemText, tags, closing);
    if (match >= 0)
        m_main->setStatusText(closing ? tags[match].Name + QStringLiteral(" bezárása")
                                      : tags[match].Name);
    if (auto *editor = qobject_cast<TmdiEditor *>(m_main->activeChild()))
        editor->re->setFocus();
}

void HtmlCommands::goToLine(int line)
{
    auto *editor = qobject_cast<TmdiEditor *>(m_main->activeChild());
    if (!editor)
        return;
    // Items number lines from 1, blocks count from 0. A line outside the text finds no valid
    // block, and the caret stays.
    const QTextBlock block = editor->re->document()->findBlockByNumber(line - 1);
    if (!block.isValid())
        return;
    editor->re->setFocus();
    QTextCursor cursor(block);
    editor->re->setTextCursor(cursor);
}

bool HtmlCommands::isHtmlFile(const QString &fileName)
{
    static const QStringList suffixes{QStringLiteral("htm"), QStringLiteral("html"),
                                      QStringLiteral("shtml"), QStringLiteral("xhtml")};
    // The last suffix decides, in capitals or not: "A.HTM" is taken, "a.html.bak" is not.
    return suffixes.contains(QFileInfo(fileName).suffix().toLower());
}

void HtmlCommands::restructureAfterOpen(MdiChild *child)
{
    auto *editor = qobject_cast<TmdiEditor *>(child);
    if (!editor || editor->RTFMode)
        return;
    // A text without a file name is judged by its window title.
    const QString name = editor->FileName().isEmpty() ? editor->windowTitle() : editor->FileName();
    if (isHtmlFile(name))
        restructureEditor(editor);
}

void RegisterHtmlCommands(TQuibMain *main)
{
    auto *commands = new HtmlCommands(main);
    const auto hook = [main, commands](const char *name, void (HtmlCommands::*slot)()) {
        // A command that yields no action is left unconnected without a message.
        if (QAction *action = main->connectCommand(QString::fromLatin1(name)))
            QObject::connect(action, &QAction::triggered, commands, slot);
    };
    hook("m2Restrukture", &HtmlCommands::doRestructure);
    hook("m2Behuzas", &HtmlCommands::doBehuzas);
    hook("m2HTMLStrukt", &HtmlCommands::doHTMLmdiStructure);
    hook("m2HTMLAdmin", &HtmlCommands::doHTMLAdmin);
    hook("m2RTFHTML", &HtmlCommands::doRTFHTML);
    // doHTMLsave returns a bool and does not fit the void slot that hook takes; the lambda drops
    // the result.
    if (QAction *action = main->connectCommand(QStringLiteral("m2HTMLSave")))
        QObject::connect(action, &QAction::triggered, commands,
                         [commands] { commands->doHTMLsave(); });
    if (main->Documents) {
        main->Documents->restructure = [commands](MdiChild *child) {
            commands->restructureAfterOpen(child);
        };
        // "Do not ask again" holds for one batch of opened files.
        main->Documents->pendingFilesOpened = [commands] {
            commands->EditorFormat->nomore->setChecked(false);
        };
    }
}
