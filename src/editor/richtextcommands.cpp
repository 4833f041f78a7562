/*
 * Changes character and paragraph formatting in an editor's text through Qt text cursors. The
 * character commands share one guard, rich-text mode with a selection; they build a format holding
 * just the property to change, merge it in and then run the editor's selection handler. Alignment
 * and indentation work on whole paragraphs and need no selection. The colour command asks a
 * replaceable prompt first and hands the answer to the same setter that direct callers use, which
 * turns down an invalid colour.
 */
#include "richtextcommands.h"

#include "mdieditor.h"

#include "shared/rtfreader.h"

#include <QColorDialog>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace RichTextCommands {

namespace {

QColor defaultColorPrompt(QWidget *parent, const QColor &initial)
{
    QColorDialog dialog(initial, parent);
    dialog.setObjectName(QStringLiteral("cold"));
    // Cancelling gives an invalid QColor, which setSelectionColor refuses, so the selection stays
    // as it was.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedColor() : QColor();
}

ColorPrompt &colorPrompt()
{
    static ColorPrompt prompt = &defaultColorPrompt;
    return prompt;
}

bool has(const QTextCharFormat &format, Style style)
{
    switch (style) {
    case Style::Bold:
        // Weights from DemiBold up count as bold, so the command clears semi-bold text instead of
        // making it bolder.
        return format.fontWeight() >= QFont::DemiBold;
    case Style::Italic:
        return format.fontItalic();
    case Style::Underline:
        return format.fontUnderline();
    }
    return false;
}

bool richSelection(const TmdiEditor *editor)
{
    return editor && editor->RTFMode && editor->re->textCursor().hasSelection();
}

// Gives the selection a character format and lets the format bar follow.
bool mergeIntoSelection(TmdiEditor *editor, const QTextCharFormat &format)
{
    editor->re->mergeCurrentCharFormat(format);
    editor->reSelectionChange();
    return true;
}

} // namespace

bool selectionHas(const QTextCursor &cursor, Style style)
{
    if (!cursor.hasSelection())
        return has(cursor.charFormat(), style);
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QTextDocument *doc = cursor.document();
    for (QTextBlock block = doc->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = fragment.position();
            const int to = from + fragment.length();
            // Both ranges are half-open: with 5 to 8 selected, a fragment at 2 to 5 ends where the
            // selection starts and has no say, while one at 4 to 6 counts.
            if (to <= start || from >= end)
                continue;
            if (!has(fragment.charFormat(), style))
                return false;
        }
    }
    // Reached also when the selection covers no fragment, such as the break between two empty
    // paragraphs, which then counts as having the style.
    return true;
}

bool doStyle(TmdiEditor *editor, Style style)
{
    if (!richSelection(editor))
        return false;
    // A mixed selection counts as lacking the style, so the first call sets it throughout and the
    // next one clears it.
    const bool set = !selectionHas(editor->re->textCursor(), style);
    QTextCharFormat format;
    switch (style) {
    case Style::Bold:
        format.setFontWeight(set ? QFont::Bold : QFont::Normal);
        break;
    case Style::Italic:
        format.setFontItalic(set);
        break;
    case Style::Underline:
        format.setFontUnderline(set);
        break;
    }
    return mergeIntoSelection(editor, format);
}

bool doAlign(TmdiEditor *editor, Qt::Alignment alignment)
{
    if (!editor || !editor->RTFMode)
        return false;
    QTextBlockFormat format;
    format.setAlignment(alignment);
    QTextCursor cursor = editor->re->textCursor();
    cursor.mergeBlockFormat(format);
    editor->reSelectionChange();
    return true;
}

bool changeIndent(TmdiEditor *editor, int steps)
{
    if (!editor || steps == 0)
        return false;
    QTextCursor selection = editor->re->textCursor();
    QTextDocument *doc = editor->re->document();
    const QTextBlock first = doc->findBlock(selection.selectionStart());
    const QTextBlock last = doc->findBlock(selection.selectionEnd());
    // A cursor of its own leaves the user's selection in place, and the edit block makes the whole
    // change one undo step.
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        format.setLeftMargin(qMax(0.0, format.leftMargin() + steps * RtfTenPointsInPixels));
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
        // Tested after the change, so that a single paragraph, where first and last are the same,
        // is still moved.
        if (block == last)
            break;
    }
    cursor.endEditBlock();
    return true;
}

bool setSelectionColor(TmdiEditor *editor, const QColor &color)
{
    if (!richSelection(editor) || !color.isValid())
        return false;
    QTextCharFormat format;
    format.setForeground(color);
    return mergeIntoSelection(editor, format);
}

bool doFontColor(TmdiEditor *editor)
{
    if (!richSelection(editor))
        return false;
    const QColor current = editor->re->textCursor().charFormat().foreground().color();
    const QColor chosen = colorPrompt()(editor, current);
    return setSelectionColor(editor, chosen);
}

bool setSelectionFont(TmdiEditor *editor, const QString &family)
{
    if (!richSelection(editor) || family.isEmpty())
        return false;
    QTextCharFormat format;
    format.setFontFamilies(QStringList{family});
    return mergeIntoSelection(editor, format);
}

bool setSelectionSize(TmdiEditor *editor, int points)
{
    if (!richSelection(editor) || points <= 0)
        return false;
    QTextCharFormat format;
    format.setFontPointSize(points);
    return mergeIntoSelection(editor, format);
}

void setColorPrompt(ColorPrompt prompt)
{
    // An empty function brings the dialog back; stored as it is, it would throw when doFontColor
    // calls it.
    colorPrompt() = prompt ? std::move(prompt) : ColorPrompt(&defaultColorPrompt);
}

} // namespace RichTextCommands
