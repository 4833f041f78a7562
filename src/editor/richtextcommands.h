#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QTextCursor;
class QWidget;
class TmdiEditor;

// The formatting commands of the editor: the main menu's rich-text items and
// the editor's format bar run the same functions. Each does nothing (and
// returns false) when its condition is not met.
namespace RichTextCommands {

enum class Style { Bold, Italic, Underline };

// True when the whole selection carries the style; without a selection, when
// the caret's format does.
bool selectionHas(const QTextCursor &cursor, Style style);

// Rich-text mode and a selection: sets the style on the selection when it
// lacks it, clears it when the whole selection has it.
bool doStyle(TmdiEditor *editor, Style style);
inline bool doBold(TmdiEditor *editor)
{
    return doStyle(editor, Style::Bold);
}
inline bool doItalic(TmdiEditor *editor)
{
    return doStyle(editor, Style::Italic);
}
inline bool doUnderlined(TmdiEditor *editor)
{
    return doStyle(editor, Style::Underline);
}

// Rich-text mode: the paragraphs of the selection (the caret's paragraph
// without one) take the alignment.
bool doAlign(TmdiEditor *editor, Qt::Alignment alignment);

// Any editor: the paragraphs of the selection move 10 points right (steps
// > 0) or left; an indent never goes below zero.
bool changeIndent(TmdiEditor *editor, int steps);

// Rich-text mode and a selection: asks for a colour and gives it to the
// selection.
bool doFontColor(TmdiEditor *editor);
bool setSelectionColor(TmdiEditor *editor, const QColor &color);

// Rich-text mode and a selection: font family, and size in whole points.
bool setSelectionFont(TmdiEditor *editor, const QString &family);
bool setSelectionSize(TmdiEditor *editor, int points);

// The colour dialog; an invalid colour means cancelled. Tests replace it.
using ColorPrompt = std::function<QColor(QWidget *parent, const QColor &initial)>;
void setColorPrompt(ColorPrompt prompt);

} // namespace RichTextCommands
