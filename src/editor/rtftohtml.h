#pragma once

#include <QString>

// A single-pass conversion of RTF source text (as the rich-edit control and
// word processors write it) into HTML with paragraph, list, bold, italic,
// underline and font tags. The font table ends with its group; bold, italic
// and underline end with the group that set them or with a zero parameter;
// "\uN" gives character N and skips its "\ucN" stand-ins; style sheet,
// document properties and pictures give no text; table cells are kept apart
// by a blank, rows and line breaks become "<BR>". Control words it does not
// know are dropped. "\'xx" gives the windows-1250 character of byte xx. Time
// is linear in the size of the source.
QString RtfToHtml(const QString &source);

// An empty paragraph followed by another becomes "</P>" and the next one.
QString MergeEmptyParagraphs(const QString &text);

// The value of a hexadecimal digit of either case; anything else 0.
int HexDigitValue(QChar c);
