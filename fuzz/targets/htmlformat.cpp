// HTML restructuring of any page, with the tag list the program ships: the
// restructured text differs from the page only in white space between tags,
// and the document built from it holds exactly that text.

#include "fuzztarget.h"

#include "editor/htmlformat.h"
#include "editor/htmltags.h"
#include "editor/textfileformat.h"

#include <QTextCharFormat>
#include <QTextDocument>

namespace {

const QList<HTMLTagRecord> &shippedTags()
{
    static const QList<HTMLTagRecord> tags = [] {
        const QByteArray bytes = QuibFuzz::seedFile(QStringLiteral("htmltags.zel"));
        QList<QByteArray> blocks;
        for (qsizetype at = 0; at + HTMLTagRecord::RecordSize <= bytes.size();
             at += HTMLTagRecord::RecordSize)
            blocks.append(bytes.mid(at, HTMLTagRecord::RecordSize));
        QList<HTMLTagRecord> records = HTMLTagRecords(blocks);
        SortHTMLTags(records);
        return records;
    }();
    return tags;
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The text without the white space between tags: every tag ("<" to the next
// ">", with no other "<" between them) as it stands, every other character
// but white space.
QString withoutSpaceBetweenTags(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'<') {
            qsizetype end = i + 1;
            while (end < text.size() && text[end] != u'<' && text[end] != u'>')
                ++end;
            if (end < text.size() && text[end] == u'>') {
                out += QStringView(text).sliced(i, end + 1 - i);
                i = end;
                continue;
            }
        }
        if (!isSpace(text[i]))
            out += text[i];
    }
    return out;
}

} // namespace

QUIB_FUZZ_TARGET(htmlformat, data, size)
{
    QuibFuzz::initialize();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QTextDocument page;
    page.setPlainText(DecodeTextFile(bytes).text);
    const QString original = HtmlFormat::documentText(&page);

    const HtmlFormat::Options options;
    const HtmlFormat::Restructured result =
        HtmlFormat::restructureText(original, options, shippedTags());
    QUIB_FUZZ_CHECK(withoutSpaceBetweenTags(result.text) == withoutSpaceBetweenTags(original));
    QUIB_FUZZ_CHECK(result.colours.size() == size_t(result.text.size()));
    QUIB_FUZZ_CHECK(result.indents.size() == result.text.count(u'\n'));

    const auto built = HtmlFormat::buildDocument(result, QTextCharFormat());
    QUIB_FUZZ_CHECK(built && HtmlFormat::documentText(built.get()) == result.text);

    // The structure list and the status text at a line picked by the input.
    const QStringList lines = result.text.split(u'\n');
    const int caret = bytes.isEmpty() ? 0 : int(uchar(bytes.back()) % lines.size());
    const int indent = caret < result.indents.size() ? result.indents[caret] : 0;
    for (const QString &item : HtmlFormat::enclosingTagItems(lines, result.indents, caret, indent))
        QUIB_FUZZ_CHECK(HtmlFormat::structureItemLine(item) >= 1);
    static_cast<void>(HtmlFormat::closingTagItems(lines, result.indents, caret, indent));
    static_cast<void>(
        HtmlFormat::tagDescription(lines[caret], shippedTags(), QStringLiteral("%s bezárása.")));
    return 0;
}
