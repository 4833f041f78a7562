#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QTextDocument;

// The table-driven character conversions of the editor: accented letters to
// their HTML texts and back ("htmlkonvert.zel"), and characters to other
// code-page bytes ("oemkonvert.zel"). Both tables are windows-1250 text
// files in the HTML tags folder, one rule a line, applied in file order.

// One rule: find and replacement for one direction.
struct ConversionRule
{
    QString character; // the one character of the line's start
    QString text;      // the HTML text, or the replacement character
};

QString HtmlKonvertFileName();
QString OemKonvertFileName();

// The HTML tags folder (setting "HTMLTagsDir"), the data folder when unset.
QString ConversionTableFolder();

// The rules of an "htmlkonvert.zel" table: first character and the rest of
// the line exactly (trailing blanks kept); empty lines skipped.
QList<ConversionRule> ParseHtmlKonvert(const QByteArray &bytes);

// The rules of an "oemkonvert.zel" table: first character and the character
// whose windows-1250 byte is the rest of the line read as a hexadecimal
// number (0..FF). A line whose code is not such a number makes the whole
// table invalid: false, with *error naming the 1-based line and its text.
bool ParseOemKonvert(const QByteArray &bytes, QList<ConversionRule> *rules, QString *error);

// Reads a table file; false with *error when it cannot be read.
bool ReadConversionTable(const QString &fileName, QByteArray *bytes, QString *error);

// The text with every rule applied in order, each to the result of the
// previous ones: character to text (toText) or text to character.
QString ConvertText(const QString &text, const QList<ConversionRule> &rules, bool toText);

// The same, applied paragraph by paragraph to a document; only paragraphs that
// change are rewritten. afterLine (may be empty) runs after each paragraph of
// each rule with its 1-based number.
void ConvertDocument(QTextDocument *doc, const QList<ConversionRule> &rules, bool toText,
                     const std::function<void(int line)> &afterLine = {});
