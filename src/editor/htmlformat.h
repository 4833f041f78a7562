#pragma once

#include "htmltags.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QTextCharFormat;
class QTextDocument;

// The HTML restructuring steps on plain text: every position is a character
// position of the text with "\n" between lines, as in the editor's document.
namespace HtmlFormat {

enum class Colour : quint8 { Black, Grey, Navy, Blue, Maroon };
QColor colourValue(Colour colour);
using Colours = std::vector<Colour>;

struct Options
{
    bool tags = true;        // CheckBox1
    bool values = true;      // CheckBox2 (values and quoted strings)
    bool variables = true;   // CheckBox3
    bool indent = true;      // CheckBox4
    bool breakLines = true;  // CheckBox5
    bool deleteBlank = true; // CheckBox6
};

// Told the number of the status message of each step as it starts.
using StepShown = std::function<void(int message)>;

// Every tag on a line of its own; blank lines (empty or blanks only) removed.
// The content of <pre> and <textarea> elements is left exactly as it is.
QString BreakHTMLLines(const QString &text, bool breakTags, bool deleteBlank,
                       const StepShown &step = {});

// The colouring steps; colours has one entry per character of text.
void HighlightHTMLTags(const QString &text, Colours &colours);
void HighlightHTMLValues(const QString &text, Colours &colours);
void HighlightHTMLStrings(const QString &text, Colours &colours);
void HighlightHTMLVariables(const QString &text, Colours &colours);
// The steps chosen by options, in their order; all black when none runs.
Colours colourText(const QString &text, const Options &options, const StepShown &step = {});

// The first record whose "<" + Tag (closing: "</" + Tag) starts the
// upper-cased line; -1 when none.
qsizetype matchTag(const QString &line, const QList<HTMLTagRecord> &tags, bool closing);

// The indent in points of every line that a line feed ends: 10 per level of
// open blocks, a closing-tag line at the level of its opening tag.
QList<int> IndentHTMLBlocks(const QString &text, const QList<HTMLTagRecord> &tags);

// Items "line [n]" of the tags enclosing caretLine (outermost first) and of
// the closing tags below it (outermost first).
using LineAt = std::function<QString(int line)>;
QStringList enclosingTagItems(const LineAt &lineAt, int lineCount, const QList<int> &indents,
                              int caretLine, int caretIndent);
QStringList closingTagItems(const LineAt &lineAt, int lineCount, const QList<int> &indents,
                            int caretLine, int caretIndent);
QStringList enclosingTagItems(const QStringList &lines, const QList<int> &indents, int caretLine,
                              int caretIndent);
QStringList closingTagItems(const QStringList &lines, const QList<int> &indents, int caretLine,
                            int caretIndent);
// The 1-based line number of a structure item: the number in its last "[n]";
// 0 when it has none.
int structureItemLine(const QString &item);

// The status text for a line: "<name> bezárása." for a closing tag line, the
// name for an opening one, empty when no record matches.
QString tagDescription(const QString &line, const QList<HTMLTagRecord> &tags,
                       const QString &closingFormat);

// The document's text, with "\n" between its paragraphs, every character kept.
QString documentText(const QTextDocument *document);

// The indents of the document's last indentation run (empty: never indented).
QList<int> LineIndents(const QTextDocument *document);
void setLineIndents(QTextDocument *document, const QList<int> &indents);

// What restructuring makes of a text: the broken text, its colours (empty
// when no colouring step runs) and the indent of every line that a line feed
// ends (empty when indenting is off). Safe to run on any thread.
struct Restructured
{
    QString text;
    Colours colours;
    QList<int> indents;
};
Restructured restructureText(const QString &original, const Options &options,
                             const QList<HTMLTagRecord> &tags, const StepShown &step = {});

// Called every few hundred lines while a document is built; false stops the
// build (the result is then null).
using KeepGoing = std::function<bool()>;

// A new document with restructured's text, its colours as the foreground of
// base and its indents as the first-line indents of the lines. It has no undo
// history and no layout, so nothing lays out a half-built text.
std::unique_ptr<QTextDocument> buildDocument(const Restructured &restructured,
                                             const QTextCharFormat &base,
                                             const KeepGoing &keepGoing = {});
// A copy of source, every character with its format, whose lines take
// indents as their first-line indents (lines past the list keep theirs).
std::unique_ptr<QTextDocument> indentedCopy(const QTextDocument *source, const QList<int> &indents,
                                            const KeepGoing &keepGoing = {});

} // namespace HtmlFormat
