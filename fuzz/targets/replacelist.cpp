// A replace list of any bytes loaded with its warnings, its rules applied to a
// text line by line and in a document, and the log written and read back. The
// input is the list, optionally followed by "\n\x01\n" and the text; the
// list's first byte picks the separator.

#include "fuzztarget.h"

#include "editor/replacelist.h"
#include "editor/textfileformat.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// What writing text into a document takes for the end of a line.
const QRegularExpression &lineBreak()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\r\\n|[\\r\\n\\x{2029}\\x{fdd0}\\x{fdd1}]"));
    return pattern;
}

bool breaksLine(const QString &text)
{
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == u'\xfdd0' ||
            c == u'\xfdd1')
            return true;
    }
    return false;
}

} // namespace

QUIB_FUZZ_TARGET(replacelist, data, size)
{
    QuibFuzz::initialize();
    const QList<QByteArray> parts = QuibFuzz::pieces(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)), 2);
    static const QString separators = QStringLiteral("=|;\t,");
    const QChar separator = separators.at(
        parts.first().isEmpty() ? 0 : uchar(parts.first().front()) % separators.size());
    const QString fileName = QuibFuzz::scratchDir() + QStringLiteral("/fuzz.lst");
    QuibFuzz::writeFile(fileName, parts.first());
    QStringList lines;
    QString error;
    QUIB_FUZZ_CHECK(ReadReplaceListLines(fileName, &lines, &error));
    QUIB_FUZZ_CHECK(!lines.isEmpty());
    // What the window shows before a list run.
    static_cast<void>(ReplaceListWarnings(lines, separator));
    QFile::remove(fileName);

    const QString text = parts.size() > 1 ? DecodeTextFile(parts[1]).text
                                          : QStringLiteral("Árvíztűrő tükörfúrógép\nabc ABC aBc\n");
    QTextDocument doc;
    doc.setPlainText(text);
    QStringList expected;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        expected.append(block.text());
    QList<ReplaceLogRow> log;
    DocumentLines docLines(&doc);
    const LineReplaceOptions optionSets[] = {{false, false}, {true, false}, {true, true}};
    int round = 0;
    for (const QString &line : std::as_const(lines).first(std::min<qsizetype>(lines.size(), 32))) {
        // Rules whose replacements hold what later rules find grow the text
        // as fast as the list asks for; past a few pages that is all a run
        // would show.
        if (doc.characterCount() > 4096)
            break;
        const ReplaceRule rule = SplitReplaceRule(line, separator);
        QUIB_FUZZ_CHECK(rule.replacement.size() <= 255);
        const LineReplaceOptions options = optionSets[round++ % 3];
        QStringList next;
        for (const QString &before : std::as_const(expected)) {
            const QString after = ReplaceInLine(before, rule.find, rule.replacement, options);
            if (rule.find.isEmpty())
                QUIB_FUZZ_CHECK(after == before);
            else if (!options.ignoreCase)
                QUIB_FUZZ_CHECK(after == QString(before).replace(rule.find, rule.replacement));
            // A changed line is written back, and a line break the replacement
            // holds makes lines of their own, never searched again by this rule.
            if (after == before)
                next.append(before);
            else if (breaksLine(after))
                next.append(after.split(lineBreak()));
            else
                next.append(after);
        }
        expected = next;
        // As a list run does: the document's lines kept from rule to rule.
        ReplaceInDocument(docLines, rule.find, rule.replacement, options, QStringLiteral("fuzz"),
                          {}, &log, true);
    }
    // The document changed exactly as its lines did one by one.
    QStringList shown;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        shown.append(block.text());
    QUIB_FUZZ_CHECK(shown == expected);

    QList<QStringList> fields;
    for (const ReplaceLogRow &row : std::as_const(log))
        fields.append(row.fields());
    QUIB_FUZZ_CHECK(ParseCsv(ReplaceLogCsv(log)) == fields);
    return 0;
}
