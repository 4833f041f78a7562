/*
 * Reads the character conversion tables and applies their rules to plain text or to an open
 * document. ReadConversionTable delivers the raw bytes, one of the two parsers turns them into
 * rules, and ConvertText or ConvertDocument runs these in list order. The direction is chosen at
 * conversion time by swapping the two strings of a rule. Failures come back as false with a text
 * in *error, and no message is shown here.
 */
#include "accentconvert.h"

#include "frame/options.h"
#include "platform/appdirs.h"
#include "platform/codepage.h"
#include "shared/stringutils.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>

namespace {

QStringList tableLines(const QByteArray &bytes)
{
    QStringList lines = CodePage::fromWin1250(bytes).split(u'\n');
    // Splitting at the line feed leaves the carriage return of a CR LF file on each line, where it
    // would become part of the rule's text.
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

} // namespace

QString HtmlKonvertFileName()
{
    return QDir(ConversionTableFolder()).filePath(QStringLiteral("htmlkonvert.zel"));
}

QString OemKonvertFileName()
{
    return QDir(ConversionTableFolder()).filePath(QStringLiteral("oemkonvert.zel"));
}

QString ConversionTableFolder()
{
    // The folder is read from the options field at each call, so a changed setting counts at once.
    // Options may still be null, and then the data folder serves.
    if (Options && Options->edhtmltagsdir && !Options->edhtmltagsdir->text().isEmpty())
        return Options->edhtmltagsdir->text();
    return AppDirs::dataDir();
}

QList<ConversionRule> ParseHtmlKonvert(const QByteArray &bytes)
{
    QList<ConversionRule> rules;
    for (const QString &line : tableLines(bytes)) {
        if (line.isEmpty())
            continue;
        // A line of a single character gives an empty text: towards text the character is replaced
        // by nothing, and in the other direction the rule is skipped because there is nothing to
        // find.
        rules.append({line.left(1), line.mid(1)});
    }
    return rules;
}

bool ParseOemKonvert(const QByteArray &bytes, QList<ConversionRule> *rules, QString *error)
{
    rules->clear();
    const QStringList lines = tableLines(bytes);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty())
            continue;
        bool ok = false;
        const QString code = line.mid(1);
        const uint value = code.toUInt(&ok, 16);
        // toUInt would accept blanks around the digits and a "0x" prefix;
        // the table holds bare hexadecimal digits only.
        const bool bare = !code.isEmpty() && std::all_of(code.begin(), code.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        });
        // The line "aE1" maps "a" to the character of byte 0xE1, while "a100" fails because 256
        // does not fit a byte, and "a" alone fails for want of digits. The rules read so far are
        // dropped, so a caller never gets half a table.
        if (!ok || !bare || value > 0xFF) {
            rules->clear();
            *error = QStringLiteral("%1: %2").arg(i + 1).arg(line);
            return false;
        }
        rules->append({line.left(1), QString(CodePage::win1250Char(uchar(value)))});
    }
    return true;
}

bool ReadConversionTable(const QString &fileName, QByteArray *bytes, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    *bytes = file.readAll();
    return true;
}

QString ConvertText(const QString &text, const QList<ConversionRule> &rules, bool toText)
{
    QStringList lines = text.split(u'\n');
    // The order matters: with a to b followed by b to c, an "a" ends as "c".
    for (const ConversionRule &rule : rules) {
        const QString &find = toText ? rule.character : rule.text;
        const QString &repl = toText ? rule.text : rule.character;
        if (find.isEmpty())
            continue;
        for (QString &line : lines) {
            if (line.contains(find))
                line = ReplaceAll(line, find, repl);
        }
    }
    return lines.join(u'\n');
}

void ConvertDocument(QTextDocument *doc, const QList<ConversionRule> &rules, bool toText,
                     const std::function<void(int line)> &afterLine)
{
    // The rules form the outer loop, so each one passes over the whole document before the next
    // starts, with the same chaining as in ConvertText.
    for (const ConversionRule &rule : rules) {
        const QString &find = toText ? rule.character : rule.text;
        const QString &repl = toText ? rule.text : rule.character;
        int lineNo = 0;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            ++lineNo;
            const QString line = block.text();
            if (!find.isEmpty() && line.contains(find)) {
                QTextCursor c(block);
                // The selection stops before the paragraph separator, so the replacement stays
                // inside this block and block.next() still leads to the following paragraph.
                c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                c.insertText(ReplaceAll(line, find, repl));
            }
            // Unchanged paragraphs and rules with nothing to find are reported too, so the calls
            // number rules times paragraphs: 3 rules over 10 paragraphs make 30.
            if (afterLine)
                afterLine(lineNo);
        }
    }
}
