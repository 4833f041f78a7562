#pragma once

#include <QString>
#include <QStringList>

// Text replacement used all over the program (HTML restructuring, conversion
// tables, SQL text, file names, message texts, batch replace). Plain functions
// of their arguments; each runs in time linear in the length of its input.

// text with every occurrence of find replaced by repl, left to right, without
// overlap; text inserted by a replacement is never searched again. An empty
// find returns text unchanged.
QString ReplaceAll(const QString &text, const QString &find, const QString &repl);

// text with only the first occurrence of find replaced by repl.
QString ReplaceFirst(const QString &text, const QString &find, const QString &repl);

// Like ReplaceAll, but the letters A to Z match their small letters (and no
// other character is folded: accented letters match only themselves). With
// keepCase, and find and repl of equal length, each replacement character
// takes the case of the matched character at its place: upper-cased when that
// character is not one of a to z, small otherwise. Otherwise repl is inserted
// as given. Characters outside the matches come back exactly as they were.
QString ReplaceAllIgnoreCase(const QString &text, const QString &find, const QString &repl,
                             bool keepCase);

// text with every "#" followed by decimal digits replaced, together with the
// longest run of those digits, by the one character whose windows-1250 code is
// the run's value modulo 256 ("#13#10" is CR LF, "#138" is "Š"). A "#" not
// followed by a digit stays.
QString ExpandCharCodes(const QString &text);

// The lines of a text that ends them with CR LF, LF or CR (each is one line
// end); a final line end ends the last line and adds no empty one.
QStringList TextLines(const QString &text);

// The length of text.
qsizetype LengthOf(const QString &text);
// count characters from the 1-based position index, clipped to text.
QString CopyPart(const QString &text, qsizetype index, qsizetype count);
// text without its first n characters.
QString RightFrom(const QString &text, qsizetype n);

// A stored name as the user sees it. Registry keys and section names stay byte
// for byte as earlier versions wrote them, with the code page's stand-ins for
// "ő" and "ű" (letters Hungarian never uses otherwise); shown, they read right.
QString ShownText(const QString &text);

// The lines of a text as the class library's string lists read them: CR LF,
// LF and a lone CR each end a line, and a break at the very end starts no
// further line.
QStringList TextLines(const QString &text);

// The number conversion's complaint about text that is no whole number, in
// the program's own language.
QString NotAnIntegerText(const QString &text);
