#pragma once

#include <QByteArray>

class QTextDocument;

// Lengths in a QTextDocument are pixels at 96 dpi (Qt's own ODF and HTML
// exchange takes them so); RTF measures in twips, 1440 to the inch.
constexpr double RtfTwipsPerPixel = 15.0;
// The editor's indent step of 10 points, in document pixels.
constexpr double RtfTenPointsInPixels = 200.0 / RtfTwipsPerPixel;

struct RtfReadResult
{
    // False when the bytes did not start with "{\rtf" and were loaded as plain
    // text (UTF-8 when valid, else windows-1250).
    bool rtf = false;
    // Groups left open or closed once too often, or the text cut off inside a
    // control word. Everything readable was still loaded.
    bool damaged = false;
};

// True when data starts with "{\rtf".
bool IsRtf(const QByteArray &data);

// Replaces the content of doc with the rich text of data, as rich-edit
// controls and word processors write it: groups, the document's code page
// ("\ansicpgN", windows-1250 when absent) and each font's "\fcharset" for
// "\'xx", "\uN" with "\ucN", "\*" and other non-text destinations skipped,
// font and colour tables, bold, italic, underline, font, size, colour,
// alignment, left, right and first-line indents, paragraphs, line breaks and
// tabs. Anything else is dropped. Runs in time linear in the size of data
// and never reads past its end, whatever the input. The loaded document is not
// modified and has no undo history.
RtfReadResult ReadRtf(const QByteArray &data, QTextDocument *doc);
