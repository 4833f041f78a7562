#pragma once

#include <QString>

// A single-pass conversion of RTF source text (as the rich-edit control writes
// it: font and colour tables, then "\deflang" starting the body) into HTML
// with paragraph, list, bold, italic, underline and font tags. Control words
// it does not know are dropped. "\'xx" gives the windows-1250 character of
// byte xx.
QString RtfToHtml(const QString &source);

// An empty paragraph followed by another becomes "</P>" and the next one.
QString MergeEmptyParagraphs(const QString &text);

// "0".."9" give 0..9, "A".."F" give 10..15, anything else 0.
int HexDigitValue(QChar c);
