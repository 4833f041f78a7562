#include "htmlcommands.h"

#include "adminhtmltags.h"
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
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {
HtmlCommands *g_instance = nullptr;

QString message(int id)
{
    return MessageTable::instance().text(id);
}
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
    connect(EditorNotifier::instance(), &EditorNotifier::selectionChanged, this,
            &HtmlCommands::reSelectionChange);
}

HtmlCommands::~HtmlCommands()
{
    if (g_instance == this)
        g_instance = nullptr;
}

HtmlCommands *HtmlCommands::instance()
{
    return g_instance;
}

TmdiEditor *HtmlCommands::target() const
{
    auto *editor = qobject_cast<TmdiEditor *>(m_main->activeChild());
    return editor && !editor->RTFMode ? editor : nullptr;
}

bool HtmlCommands::breathe(const QPointer<TmdiEditor> &editor)
{
    // Only painting and timers: typing into the text mid-run would join the edit.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return !editor.isNull();
}

void HtmlCommands::doRestructure()
{
    if (TmdiEditor *editor = target())
        restructureEditor(editor);
}

bool HtmlCommands::restructureEditor(TmdiEditor *editor)
{
    if (EditorBusy || !editor || editor->RTFMode)
        return false;
    EditorFormat->fn->setText(editor->windowTitle());
    if (AskRestructureOptions) {
        if (!EditorFormat->nomore->isChecked() && EditorFormat->exec() != QDialog::Accepted)
            return false;
    } else {
        AskRestructureOptions = true;
    }
    const HtmlFormat::Options options = EditorFormat->options();
    QPointer<TmdiEditor> guard(editor);
    EditorBusy = true;
    QTextDocument *doc = editor->re->document();
    auto keepGoing = [this, &guard](int phase) {
        static const int messages[] = {300, 300, 303, 303, 302};
        m_main->setStatusText(message(messages[std::clamp(phase, 0, 4)]));
        return breathe(guard);
    };
    editor->re->hide();
    // Breaking, colouring and indenting come back with one undo.
    QTextCursor whole(doc);
    whole.beginEditBlock();
    keepGoing(0);
    if (guard)
        HtmlFormat::restructureDocument(doc, options, keepGoing);
    if (guard) {
        editor->re->show();
        QTextCursor start(doc);
        editor->re->setTextCursor(start);
        editor->re->setFocus();
    }
    if (guard && options.indent) {
        keepGoing(4);
        if (guard)
            HtmlFormat::indentDocument(doc, CurrentHTMLTags(), keepGoing);
    }
    whole.endEditBlock(); // harmless when the document went with its editor
    EditorBusy = false;
    m_main->setStatusText(QString());
    if (guard) {
        // The swapped-in text leaves the caret at its end; the run starts the reader at the top.
        editor->re->setTextCursor(QTextCursor(doc));
        reSelectionChange(editor);
    }
    return true;
}

void HtmlCommands::doBehuzas()
{
    TmdiEditor *editor = target();
    if (!editor || EditorBusy || !EditorFormat->CheckBox4->isChecked())
        return;
    QPointer<TmdiEditor> guard(editor);
    const int position = editor->re->textCursor().position();
    EditorBusy = true;
    m_main->setStatusText(message(302));
    HtmlFormat::indentDocument(editor->re->document(), CurrentHTMLTags(),
                               [this, &guard](int) { return breathe(guard); });
    EditorBusy = false;
    m_main->setStatusText(QString());
    if (!guard)
        return;
    QTextCursor cursor(editor->re->document());
    cursor.setPosition(std::min(position, editor->re->document()->characterCount() - 1));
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
    const QString html = RtfToHtml(source->re->toPlainText());
    if (TmdiEditor *editor = NewEditorWindowIn(m_main, false))
        editor->re->setPlainText(html);
}

void HtmlCommands::reSelectionChange(TmdiEditor *editor)
{
    if (!editor || EditorBusy || m_main->activeChild() != editor)
        return;
    const QTextCursor cursor = editor->re->textCursor();
    const QTextBlock block = cursor.block();
    const int line = block.blockNumber();
    if (m_main->Status && m_main->Status->panelCount() > 0)
        m_main->Status->setPanelText(
            0, MessageTable::instance().format(311, {line + 1, cursor.positionInBlock() + 1}));
    const QList<HTMLTagRecord> tags = CurrentHTMLTags();
    QTextDocument *doc = editor->re->document();
    if (!cursor.hasSelection() && EditorHTMLStructure->isVisible()) {
        EditorBusy = true;
        const QList<int> indents = HtmlFormat::LineIndents(doc);
        const int caretIndent = int(block.blockFormat().textIndent());
        const auto lineAt = [doc](int k) { return doc->findBlockByNumber(k).text(); };
        EditorHTMLStructure->setItems(
            HtmlFormat::enclosingTagItems(lineAt, doc->blockCount(), indents, line, caretIndent),
            HtmlFormat::closingTagItems(lineAt, doc->blockCount(), indents, line, caretIndent));
        EditorBusy = false;
    }
    const QString description = HtmlFormat::tagDescription(block.text(), tags, message(306));
    if (!description.isEmpty())
        m_main->setStatusText(description);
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
    return suffixes.contains(QFileInfo(fileName).suffix().toLower());
}

void HtmlCommands::restructureAfterOpen(MdiChild *child)
{
    auto *editor = qobject_cast<TmdiEditor *>(child);
    if (!editor || editor->RTFMode)
        return;
    const QString name = editor->FileName().isEmpty() ? editor->windowTitle() : editor->FileName();
    if (isHtmlFile(name))
        restructureEditor(editor);
}

void RegisterHtmlCommands(TQuibMain *main)
{
    auto *commands = new HtmlCommands(main);
    const auto hook = [main, commands](const char *name, void (HtmlCommands::*slot)()) {
        if (QAction *action = main->connectCommand(QString::fromLatin1(name)))
            QObject::connect(action, &QAction::triggered, commands, slot);
    };
    hook("m2Restrukture", &HtmlCommands::doRestructure);
    hook("m2Behuzas", &HtmlCommands::doBehuzas);
    hook("m2HTMLStrukt", &HtmlCommands::doHTMLmdiStructure);
    hook("m2HTMLAdmin", &HtmlCommands::doHTMLAdmin);
    hook("m2RTFHTML", &HtmlCommands::doRTFHTML);
    if (QAction *action = main->connectCommand(QStringLiteral("m2HTMLSave")))
        QObject::connect(action, &QAction::triggered, commands,
                         [commands] { commands->doHTMLsave(); });
    if (main->Documents)
        main->Documents->restructure = [commands](MdiChild *child) {
            commands->restructureAfterOpen(child);
        };
}
