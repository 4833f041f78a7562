#pragma once

#include <QByteArray>

class QTextDocument;

// The rich text of doc in the form the classic rich-edit control writes:
// "{\rtf1\ansi\ansicpg1250\deff0", the font table (every font "\fcharset238",
// font 0 the document's default font), the colour table (entry 0 black, the
// automatic colour, so that colour numbers count from the first entry in every
// reader), "\deflang1038", then the body: "\pard" with the paragraph's
// alignment and indents ("\li", "\ri", and "\fi" only for a first-line indent
// that is not zero) whenever they change, "\plain" before a run that switches
// bold, italic or underline off, one "\par" per paragraph, "\'xx" for
// characters of windows-1250 above 127, "\uN?" for the rest, and "\{", "\}",
// "\\" escaped. ReadRtf reads it back with every format intact.
QByteArray WriteRtf(const QTextDocument &doc);
