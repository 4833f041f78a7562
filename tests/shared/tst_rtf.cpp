/*
 * Checks the RTF writer and reader against each other, against exact bytes and against files in
 * the style of several programs. The helpers turn character and paragraph formats into short
 * strings, so a comparison of two documents, or of a document with a table row, becomes a
 * comparison of text that is readable when it fails. Some tests write a document and read it back,
 * others look for certain bytes in the writer's output, and the rest feed small, stored, damaged
 * or plain input to ReadRtf and check its rtf and damaged flags, the text and the looks. Tests
 * build their own documents, so they do not depend on each other's order.
 */
#include "quibtest.h"

#include "shared/rtfreader.h"
#include "shared/rtfwriter.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {

// A missing file stops the whole program. An empty array would instead be read as empty plain text
// and give a misleading failure later.
QByteArray fixture(const QString &name)
{
    QFile f(QStringLiteral(QUIB_TEST_DATA "/rtf/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// What a reader of the document sees of one character's format, resolved
// against the document's default font, as one readable line.
QString lookOf(const QTextCharFormat &f, const QFont &base)
{
    // Asks for the stored property instead of the format's font, because that font would fill a
    // missing family with a default unrelated to this document. Only the first family of a list
    // counts, and an empty list falls through to the base font.
    QString family = f.hasProperty(QTextFormat::FontFamilies)
                         ? f.fontFamilies().toStringList().value(0)
                         : QString();
    if (family.isEmpty())
        family = base.family();
    // A size that is not set is taken from the base font, so an unset size and the same size set
    // explicitly look alike.
    const qreal size =
        f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : base.pointSizeF();
    QString look = family + u' ' + QString::number(size);
    // Weights from DemiBold upwards count as bold. A finished line reads like "Arial 14 b i
    // #ff0000", with the marks in this fixed order.
    if (f.fontWeight() >= QFont::DemiBold)
        look += QStringLiteral(" b");
    if (f.fontItalic())
        look += QStringLiteral(" i");
    if (f.fontUnderline())
        look += QStringLiteral(" u");
    look += u' ';
    // Black that was set explicitly gives "#000000", while a missing colour gives "auto", so the
    // two stay distinguishable.
    look += f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush
                ? f.foreground().color().name()
                : QStringLiteral("auto");
    return look;
}

// A cursor reports the format of the character before it, so it is moved to the far side of the
// wanted one. The cast is needed because QTextCursor takes a non-const document; nothing is edited
// here. The position must be that of a character, not of a paragraph's end.
QString charLook(const QTextDocument &doc, int position)
{
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    return lookOf(c.charFormat(), doc.defaultFont());
}

// The look of every character of the first occurrence of word in block; a
// word with more than one look reports the look of each run.
QString wordLook(const QTextDocument &doc, int blockNumber, const QString &word)
{
    // The word is searched within one paragraph, and its index is then added to the block's own
    // position to get a position in the document.
    const QTextBlock block = doc.findBlockByNumber(blockNumber);
    const qsizetype at = block.text().indexOf(word);
    // Returns a description instead of a look, so the caller's comparison fails and prints what
    // the paragraph really contains.
    if (at < 0)
        return QStringLiteral("<\"%1\" not in block %2: \"%3\">")
            .arg(word)
            .arg(blockNumber)
            .arg(block.text());
    QStringList looks;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QString look = charLook(doc, block.position() + int(at + i));
        // Equal neighbours are merged. For "xy" with only x bold the result is "Arial 10 b auto |
        // Arial 10 auto", and a uniform word gives a single look.
        if (looks.isEmpty() || looks.constLast() != look)
            looks << look;
    }
    return looks.join(QStringLiteral(" | "));
}

// Gives lines such as "center li200 ri0 fi0", where 200 twips are ten points.
QString paraLook(const QTextBlockFormat &f)
{
    // The alignment may carry vertical flags too, so they are masked off. When none of the tested
    // flags is set, the paragraph counts as left aligned.
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    const QString align = a & Qt::AlignHCenter   ? QStringLiteral("center")
                          : a & Qt::AlignRight   ? QStringLiteral("right")
                          : a & Qt::AlignJustify ? QStringLiteral("justify")
                                                 : QStringLiteral("left");
    // in twips, so that a round trip through whole twips compares exactly
    return QStringLiteral("%1 li%2 ri%3 fi%4")
        .arg(align)
        .arg(qRound(f.leftMargin() * RtfTwipsPerPixel))
        .arg(qRound(f.rightMargin() * RtfTwipsPerPixel))
        .arg(qRound(f.textIndent() * RtfTwipsPerPixel));
}

// A block number past the end looks like a plain left paragraph, so callers compare the whole text
// first.
QString blockLook(const QTextDocument &doc, int blockNumber)
{
    return paraLook(doc.findBlockByNumber(blockNumber).blockFormat());
}

// Paragraphs joined by "\n", keeping line separators and other characters as
// they are in the document.
QString blocksText(const QTextDocument &doc)
{
    // toPlainText would turn line separators into newlines and no-break spaces into blanks, hiding
    // differences that the tests look for.
    QStringList parts;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        parts << b.text();
    return parts.join(u'\n');
}

// An empty family, a size of 0 or an invalid colour leaves that property unset, so the character
// follows the document's default. Italic and underline are stored even when false, which lookOf
// treats like unset.
QTextCharFormat charFormat(const QString &family, qreal size, bool bold, bool italic,
                           bool underline, const QColor &color = QColor())
{
    QTextCharFormat f;
    if (!family.isEmpty())
        f.setFontFamilies({family});
    if (size > 0)
        f.setFontPointSize(size);
    if (bold)
        f.setFontWeight(QFont::Bold);
    f.setFontItalic(italic);
    f.setFontUnderline(underline);
    if (color.isValid())
        f.setForeground(color);
    return f;
}

// Compares two documents paragraph by paragraph and character by character.
void compareDocuments(const QTextDocument &actual, const QTextDocument &expected)
{
    // Comes first because the loops below pair blocks and characters by index, which only makes
    // sense when the texts agree. A failed QCOMPARE leaves only this function, so a caller that
    // goes on has to ask whether the test has failed.
    QCOMPARE(blocksText(actual), blocksText(expected));
    QCOMPARE(actual.blockCount(), expected.blockCount());
    for (int b = 0; b < expected.blockCount(); ++b) {
        const QTextBlock eb = expected.findBlockByNumber(b);
        const QTextBlock ab = actual.findBlockByNumber(b);
        QCOMPARE(paraLook(ab.blockFormat()), paraLook(eb.blockFormat()));
        // The length of a block includes its end mark, so an empty paragraph has length 1 and is
        // not entered.
        for (int i = 0; i < eb.length() - 1; ++i) {
            // Put in front of both sides, so that it cancels out in the comparison but names the
            // place when it fails.
            const QString where =
                QStringLiteral("block %1 char %2 '%3': ").arg(b).arg(i).arg(eb.text().at(i));
            QCOMPARE(where + charLook(actual, ab.position() + i),
                     where + charLook(expected, eb.position() + i));
        }
    }
}

// Bytes of a literal that may hold NUL bytes.
template<size_t N> QByteArray bytes(const char (&literal)[N])
{
    // N counts the NUL that ends the literal, so one is taken off. Building from the pointer alone
    // would stop at the first NUL inside.
    return QByteArray(literal, qsizetype(N - 1));
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once for each row.
class TestRtf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripKeepsEveryFormat();
    void roundTripKeepsText_data();
    void roundTripKeepsText();
    void writerForm();
    void writerEscapes_data();
    void writerEscapes();
    void writerLeavesImagesOut();
    void writerWritesIndentsAsLeftIndent();

    void readerText_data();
    void readerText();
    void readerCharFormats_data();
    void readerCharFormats();
    void readerParagraphFormats_data();
    void readerParagraphFormats();

    void wordPadFile();
    void wordFile();
    void libreOfficeFile();
    void libreOfficeWrittenFile_data();
    void libreOfficeWrittenFile();
    void classicRichEditFile();
    void brokenFiles_data();
    void brokenFiles();
    void everyTruncationLoadsItsPrefix();
    void hostileInput_data();
    void hostileInput();

    void plainText_data();
    void plainText();
    void loadReplacesContentWithoutHistory();
};

// A document with every format the editor offers, mixed character by
// character and across paragraphs, comes back from disk the same.
void TestRtf::roundTripKeepsEveryFormat()
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Liberation Mono"), 10));
    QTextCursor c(&doc);

    QTextBlockFormat left;
    QTextBlockFormat centre;
    centre.setAlignment(Qt::AlignHCenter);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    // Margins are multiples of ten points, which are whole twips and lose nothing when written as
    // integers.
    right.setRightMargin(2 * RtfTenPointsInPixels);
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    justified.setLeftMargin(RtfTenPointsInPixels);
    QTextBlockFormat hanging;
    hanging.setLeftMargin(3 * RtfTenPointsInPixels);
    // A negative first line against a larger left margin makes a hanging paragraph.
    hanging.setTextIndent(-RtfTenPointsInPixels);

    const QString serif = QStringLiteral("Liberation Serif");
    const QString sans = QStringLiteral("Liberation Sans");
    const QColor red(255, 0, 0);
    const QColor teal(0, 128, 128);

    c.setBlockFormat(left);
    c.insertText(QStringLiteral("Plain "), QTextCharFormat());
    // every combination of bold, italic and underline, one character each
    for (int k = 0; k < 8; ++k)
        c.insertText(QString(QChar(u'a' + k)), charFormat({}, 0, k & 1, k & 2, k & 4));
    c.insertText(QStringLiteral(" őű"), charFormat(serif, 14, true, false, false, red));
    c.insertText(QStringLiteral("ŐŰ"), charFormat(sans, 8, false, true, true, teal));

    c.insertBlock(centre, QTextCharFormat());
    const QString mixed = QStringLiteral("árvíztűrő tükörfúrógép");
    for (qsizetype i = 0; i < mixed.size(); ++i) {
        // Gives neighbouring letters different formats in a cycle of five: serif 9, red sans 10.5,
        // bold 12, teal italic 13.5, underlined 15. RTF counts sizes in half points, so 10.5 is
        // written as 21 and stays exact.
        const int k = int(i % 5);
        c.insertText(QString(mixed[i]), charFormat(k == 0   ? serif
                                                   : k == 1 ? sans
                                                            : QString(),
                                                   9 + k * 1.5, k == 2, k == 3, k == 4,
                                                   k == 1   ? red
                                                   : k == 3 ? teal
                                                            : QColor()));
    }

    c.insertBlock(right, charFormat(sans, 12, false, false, false));
    c.insertText(QStringLiteral("{braces} \\back\\slash\\ € Ω 😀"),
                 charFormat(sans, 12, false, false, false));

    c.insertBlock(justified, charFormat(serif, 11, false, false, false));
    // an empty paragraph between two others keeps its place
    c.insertBlock(hanging, QTextCharFormat());
    c.insertText(QStringLiteral("tab\there"), charFormat({}, 0, true, false, false));
    // The line separator has to stay inside its paragraph. The colour is an explicit black, which
    // must come back as #000000 and not as automatic, although the reader takes colour entry zero
    // as automatic.
    c.insertText(QString(QChar::LineSeparator) + QStringLiteral("line\u00a0nbsp"),
                 charFormat({}, 0, false, false, false, QColor(0, 0, 0)));

    c.insertBlock(left, QTextCharFormat());
    // A reader eats one blank after a control word and takes digits right behind it as its
    // parameter. These blanks and digits survive only if the writer separates them from the format
    // words.
    c.insertText(QStringLiteral("  two leading blanks, 123 digits"),
                 charFormat({}, 0, true, false, false));
    // The minus sign carries the same risk, as it could begin a negative parameter of the word
    // before it.
    c.insertText(QStringLiteral("-5 after a switch"), QTextCharFormat());

    const QByteArray rtf = WriteRtf(doc);
    // The cast matters where char is signed: a high byte would be negative there and pass the test
    // unnoticed.
    for (char ch : rtf)
        QVERIFY2(uchar(ch) < 0x80, "the writer writes 7-bit text only");

    QTextDocument back;
    // Both sides need the same default font. Looks without a font of their own are resolved
    // against it, and the writer makes it the first entry of the font table, which the byte
    // comparison at the end includes.
    back.setDefaultFont(doc.defaultFont());
    const RtfReadResult result = ReadRtf(rtf, &back);
    QVERIFY(result.rtf);
    QVERIFY(!result.damaged);
    compareDocuments(back, doc);
    // The comparisons in the helper cannot leave this function themselves, so the failure is
    // picked up here.
    if (QTest::currentTestFailed())
        return;

    // and a second generation is byte for byte the first
    QCOMPARE(WriteRtf(back), rtf);
}

void TestRtf::roundTripKeepsText_data()
{
    QTest::addColumn<QStringList>("paragraphs");

    // A QTextDocument has at least one paragraph, so the empty document is a list of one empty
    // string, not an empty list.
    QTest::newRow("empty document") << QStringList{QString()};
    QTest::newRow("one paragraph") << QStringList{QStringLiteral("egy")};
    QTest::newRow("trailing empty paragraph") << QStringList{QStringLiteral("a"), QString()};
    QTest::newRow("only empty paragraphs") << QStringList{QString(), QString(), QString()};
    QTest::newRow("leading empty paragraph") << QStringList{QString(), QStringLiteral("b")};
    // The last of these is the text of a control word. It must come back as four characters and
    // not as a paragraph break.
    QTest::newRow("escapes at every edge") << QStringList{
        QStringLiteral("\\"), QStringLiteral("{"), QStringLiteral("}x{"), QStringLiteral("\\par")};
    QTest::newRow("blanks and digits after formats")
        << QStringList{QStringLiteral(" 1 2 3 "), QStringLiteral("-1-2"), QStringLiteral("  ")};
    // These characters come from the upper half of windows-1250, so they test the one-byte \'hh
    // form.
    QTest::newRow("code page edge") << QStringList{
        QStringLiteral("€‚„…†‡‰Š‹ŚŤŽŹ ˇ˘Ł¤Ą¦§¨©Ş«¬­®Ż°±˛ł´µ¶·¸ąş»Ľ˝ľż"),
        QStringLiteral("ŔÁÂĂÄĹĆÇČÉĘËĚÍÎĎĐŃŇÓÔŐÖ×ŘŮÚŰÜÝŢß ŕáâăäĺćçčéęëěíîďđńňóôőö÷řůúűüýţ˙")};
    // RTF writes a UTF-16 unit as a signed 16-bit number. U+8000 becomes -32768 and U+FFFF becomes
    // -1, the two ends of the negative range.
    QTest::newRow("outside the code page")
        << QStringList{QStringLiteral("ñ Ω Ж 中文 😀 \u00ff\u0100"), QStringLiteral("\uffff\u8000")};
    QTest::newRow("control characters") << QStringList{QStringLiteral("a\u0001b\u001fc")};
    // A file may hold this character as text; only an image run leaves it out.
    QTest::newRow("object replacement character as text")
        << QStringList{QStringLiteral("a\ufffcb"), QStringLiteral("\ufffc")};
}

// Every character survives, whatever formats switch next to it: each
// character is written with a format of its own.
void TestRtf::roundTripKeepsText()
{
    QFETCH(QStringList, paragraphs);
    QTextDocument doc;
    QTextCursor c(&doc);
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        // The new document already has its first paragraph, so a block is inserted only from the
        // second text on.
        if (p > 0)
            c.insertBlock();
        const QString &text = paragraphs[p];
        for (qsizetype i = 0; i < text.size(); ++i) {
            // keep surrogate pairs in one run
            const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            // Bold follows odd positions and italic multiples of three: 0 is italic, 1 bold, 2
            // neither, 3 both. Adjacent single characters therefore differ, which makes the writer
            // switch formats between them.
            c.insertText(text.mid(i, n), charFormat({}, 0, i % 2, i % 3 == 0, false));
            // Together with the loop's own step this moves past both halves of a pair.
            i += n - 1;
        }
    }
    QTextDocument back;
    const RtfReadResult result = ReadRtf(WriteRtf(doc), &back);
    QVERIFY(result.rtf);
    QVERIFY(!result.damaged);
    compareDocuments(back, doc);
}

// The header has the order that the RTF-to-HTML converter relies on: tables
// first, then "\deflang" opening the body.
void TestRtf::writerForm()
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Lucida Console"), 10));
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("normal "));
    c.insertText(QStringLiteral("bold"), charFormat({}, 0, true, false, false));
    // The blank in front belongs to the text, so the output needs two: the first only ends the
    // control word before it.
    c.insertText(QStringLiteral(" back"), QTextCharFormat());
    c.insertBlock();
    c.insertText(QStringLiteral("red"),
                 charFormat(QStringLiteral("Arial"), 12, false, false, false, Qt::red));
    c.insertBlock();

    const QByteArray rtf = WriteRtf(doc);
    // The default font becomes \f0, to which \deff0 points, and a font used in the text follows as
    // \f1. The comparison is by prefix, so nothing may slip in between these parts.
    QVERIFY2(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl"
                            "{\\f0\\fnil\\fcharset238 Lucida Console;}"
                            "{\\f1\\fnil\\fcharset238 Arial;}}"),
             rtf.constData());
    // indexOf gives -1 for a missing part. The three comparisons below form a chain from zero
    // upwards, so they catch a missing part as well as a wrong order.
    const qsizetype colorTable =
        rtf.indexOf("{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;}");
    const qsizetype deflang = rtf.indexOf("\\deflang1038");
    const qsizetype body = rtf.indexOf("\\pard");
    QVERIFY2(colorTable > 0, rtf.constData());
    QVERIFY(deflang > colorTable);
    QVERIFY(body > deflang);
    // "\par" is also the beginning of "\pard", so the second count is taken off the first. Three
    // remain, one for each paragraph, including the empty last one.
    QCOMPARE(rtf.count("\\par") - rtf.count("\\pard"), 3);
    QVERIFY(rtf.trimmed().endsWith("}"));
    // bold switched off starts again from \plain, as the classic control does
    QVERIFY2(rtf.contains("\\b bold\\plain\\f0\\fs20  back"), rtf.constData());
    // Twelve points are 24 half points, and red is entry 1 because black takes entry 0.
    QVERIFY2(rtf.contains("\\f1\\fs24\\cf1 red"), rtf.constData());
}

void TestRtf::writerEscapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("Hungarian letters")
        << QStringLiteral("őűŐŰá") << QByteArray("\\'f5\\'fb\\'d5\\'db\\'e1");
    QTest::newRow("euro is in the code page") << QStringLiteral("€") << QByteArray("\\'80");
    QTest::newRow("outside the code page") << QStringLiteral("Ωñ") << QByteArray("\\u937?\\u241?");
    // U+FF21 is 65313, above the signed range, so 65536 is taken off: -223.
    QTest::newRow("high half as negative") << QStringLiteral("\uff21") << QByteArray("\\u-223?");
    // The halves are U+D83D and U+DE00: 55357 - 65536 = -10179 and 56832 - 65536 = -8704.
    QTest::newRow("surrogate pair") << QStringLiteral("😀") << QByteArray("\\u-10179?\\u-8704?");
    QTest::newRow("braces and backslash") << QStringLiteral("{a}\\") << QByteArray("\\{a\\}\\\\");
    // The blank after \tab and \line ends the word. Without it the letter behind would join in and
    // make an unknown word such as \tabb.
    QTest::newRow("tab and line break")
        << QStringLiteral("a\tb\u2028c") << QByteArray("a\\tab b\\line c");
}

void TestRtf::writerEscapes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    QTextDocument doc;
    QTextCursor(&doc).insertText(text);
    const QByteArray rtf = WriteRtf(doc);
    // Only the escaped part is looked for, as header and format words surround it.
    QVERIFY2(rtf.contains(written), rtf.constData());
}

void TestRtf::writerLeavesImagesOut()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("a"));
    QTextImageFormat image;
    image.setName(QStringLiteral("x.png"));
    c.insertImage(image);
    c.insertText(QStringLiteral("b"));
    const QByteArray rtf = WriteRtf(doc);
    // An image stands in the document as U+FFFC, which would be written as -4 (65532 - 65536). The
    // letters must also touch, so leaving out the image may not put format words between them.
    QVERIFY2(rtf.contains("ab") && !rtf.contains("\\u-4?"), rtf.constData());
}

void TestRtf::writerWritesIndentsAsLeftIndent()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextBlockFormat indented;
    indented.setLeftMargin(RtfTenPointsInPixels);
    c.setBlockFormat(indented);
    c.insertText(QStringLiteral("one step"));
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("none"));

    QByteArray rtf = WriteRtf(doc);
    // Ten points are 200 twips. \plain follows directly, so a right or first-line indent of zero
    // is not written.
    QVERIFY2(rtf.contains("\\pard\\li200\\plain"), rtf.constData());
    QVERIFY2(!rtf.contains("\\fi"), rtf.constData());

    QTextBlockFormat hanging;
    hanging.setTextIndent(-RtfTenPointsInPixels);
    // The cursor is in the second paragraph, so only that one changes. It has a negative first
    // line without a left margin, and the value must be written as it is.
    c.setBlockFormat(hanging);
    rtf = WriteRtf(doc);
    QVERIFY2(rtf.contains("\\pard\\fi-200"), rtf.constData());
}

void TestRtf::readerText_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    // Two blanks follow \b0: the first ends the word, the second is text.
    QTest::newRow("blank after a word is eaten")
        << QByteArray("{\\rtf1 \\b bold\\b0  x}") << "bold x";
    QTest::newRow("only one blank is eaten") << QByteArray("{\\rtf1\\b   x}") << "  x";
    // The minus in \fs-2 belongs to the parameter, since a digit follows it.
    QTest::newRow("parameter ends at a non-digit") << QByteArray("{\\rtf1\\fs20x\\fs-2y}") << "xy";
    // Without a digit behind it the minus is no parameter and stays as text.
    QTest::newRow("words are letters only") << QByteArray("{\\rtf1\\b-x}") << "-x";
    QTest::newRow("unknown words dropped") << QByteArray("{\\rtf1 a\\foo123 b\\bar c}") << "abc";
    QTest::newRow("line breaks of the source ignored")
        << QByteArray("{\\rtf1 ab\r\ncd\ne\rf}") << "abcdef";
    QTest::newRow("escaped braces and backslash") << QByteArray("{\\rtf1 \\{a\\}\\\\}") << "{a}\\";
    // Byte F5 is ő in windows-1250 and õ in windows-1252, which tells this row from the next. Hex
    // digits may be of either case.
    QTest::newRow("hex escapes default to windows-1250")
        << QByteArray("{\\rtf1\\ansi \\'f5\\'FB\\'e1}") << "őűá";
    QTest::newRow("windows-1252 document")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252 \\'f5\\'fb}") << "õû";
    QTest::newRow("raw high bytes in the code page") << QByteArray("{\\rtf1 \xf5\xfb}") << "őű";
    // The same byte is read by the charset of the current font: 238 gives ő, 0 gives õ, and 204
    // selects the Cyrillic page, where C0 is А. The last font names no charset, so the document's
    // own code page applies.
    QTest::newRow("font charset decides")
        << QByteArray(
               "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset238 B;}"
               "{\\f2\\fcharset204 C;}{\\f3 D;}}\\f1\\'f5\\f0\\'f5\\f2\\'c0\\f3\\'f5}")
        << "őõАõ";
    QTest::newRow("unicode with one fallback") << QByteArray("{\\rtf1 \\u337?\\u369?}") << "őű";
    // 65536 - 3913 = 61623, which is 0xF0B7.
    QTest::newRow("unicode negative") << QByteArray("{\\rtf1 \\u-3913?}") << QString(QChar(0xF0B7));
    QTest::newRow("unicode uc2 skips two bytes")
        << QByteArray("{\\rtf1\\uc2 \\u337\\'f5\\'f5x\\u369 ??y}") << "őxűy";
    QTest::newRow("unicode uc0") << QByteArray("{\\rtf1\\uc0\\u337 x}") << "őx";
    QTest::newRow("uc is scoped to its group")
        << QByteArray("{\\rtf1{\\uc0\\u337 x}\\u369 ?y}") << "őxűy";
    // Three fallback characters are due, but the group closes first. The rest of the count must be
    // dropped, or x would be lost.
    QTest::newRow("group end stops the fallback") << QByteArray("{\\rtf1{\\uc3\\u337}x}") << "őx";
    // The \tab stands where the fallback is expected, so it is skipped with its ending blank and
    // makes no tab.
    QTest::newRow("a word counts as one fallback")
        << QByteArray("{\\rtf1\\uc1\\u337\\'3f\\u369\\tab x}") << "őűx";
    QTest::newRow("surrogate pair") << QByteArray("{\\rtf1\\u-10179?\\u-8704?}") << "😀";
    // Skipping has to follow nested groups to the matching brace. The \par inside must not break
    // the paragraph either.
    QTest::newRow("ignorable destinations skipped")
        << QByteArray("{\\rtf1 a{\\*\\generator x}b{\\*\\x {c{d}}e\\par f}g}") << "abg";
    // These groups have no \* mark, so the reader has to know them by name.
    QTest::newRow("non-text destinations skipped")
        << QByteArray("{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}a"
                      "{\\pict\\pngblip 8950}{\\header h\\par}{\\footnote n}b}")
        << "ab";
    // The two bytes after \bin2 are braces. Read as RTF they would open two groups and swallow the
    // b.
    QTest::newRow("binary data is never parsed")
        << QByteArray("{\\rtf1 a{\\pict\\bin2 {{}b}") << "ab";
    QTest::newRow("field shows its result")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}") << "link";
    // \par ends a paragraph, so the last one does not open an empty third. A text without a final
    // \par, as two rows below, still makes its own paragraph.
    QTest::newRow("paragraphs") << QByteArray("{\\rtf1 a\\par b\\par}") << "a\nb";
    QTest::newRow("empty paragraph between") << QByteArray("{\\rtf1 a\\par\\par b}") << "a\n\nb";
    QTest::newRow("text after the last par") << QByteArray("{\\rtf1 a\\par b}") << "a\nb";
    QTest::newRow("empty document") << QByteArray("{\\rtf1}") << "";
    // A single \par ends the one empty paragraph that a document has anyway, so the text is the
    // same as without it.
    QTest::newRow("one empty paragraph") << QByteArray("{\\rtf1\\par}") << "";
    // Carriage return and line feed after the backslash count as one break, not two.
    QTest::newRow("backslash newline is par") << QByteArray("{\\rtf1 a\\\r\nb}") << "a\nb";
    QTest::newRow("par in a skipped group") << QByteArray("{\\rtf1 a{\\*\\x \\par}b}") << "ab";
    // Cells become tabs and rows become paragraphs. The final \sect has nothing behind it and adds
    // no empty paragraph.
    QTest::newRow("page and row break once")
        << QByteArray("{\\rtf1 a\\cell b\\cell\\row c\\page d\\sect}") << "a\tb\t\nc\nd";
    QTest::newRow("line tab and specials")
        << QByteArray("{\\rtf1 a\\line b\\tab c\\~d\\emdash\\endash\\bullet\\lquote\\rquote"
                      "\\ldblquote\\rdblquote\\_}")
        << QStringLiteral("a\u2028b\tc\u00a0d—–•‘’“”\u2011");
    // Byte B7 is the middle dot in windows-1250. The bullet and its tab come in as ordinary text.
    QTest::newRow("pntext shows its bullet")
        << QByteArray("{\\rtf1{\\pntext\\'b7\\tab}a}") << "·\ta";
    // Line ends and NUL bytes after the last brace are no damage and add no text.
    QTest::newRow("text after the document's group") << bytes("{\\rtf1 a}\r\n\0\0") << "a";
}

void TestRtf::readerText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QTextDocument doc;
    const RtfReadResult result = ReadRtf(rtf, &doc);
    // The rows above count as well formed, even the one with raw braces in binary data, so none
    // may be reported as damaged.
    QVERIFY(result.rtf);
    QVERIFY(!result.damaged);
    QCOMPARE(blocksText(doc), text);
}

void TestRtf::readerCharFormats_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("look");

    // the test documents' default font is "Sans 10"
    const QByteArray tables = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}"
                              "{\\f1\\froman Times New Roman;}}"
                              "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}";
    // The family comes from the table entry that \deff0 names. No size is given, so the document's
    // own 10 points remain.
    QTest::newRow("deff font applies") << tables + "x}"
                                       << "x"
                                       << "Arial 10 auto";
    QTest::newRow("bold on and off") << tables + "\\b x\\b0 y}"
                                     << "xy"
                                     << "Arial 10 b auto | Arial 10 auto";
    QTest::newRow("italic and underline") << tables + "\\i\\ul x\\i0 y\\ulnone z}"
                                          << "xyz"
                                          << "Arial 10 i u auto | Arial 10 u auto | Arial 10 auto";
    QTest::newRow("underline kinds") << tables + "\\uldb x\\ul0 y\\ulwave z}"
                                     << "xyz"
                                     << "Arial 10 u auto | Arial 10 auto | Arial 10 u auto";
    // 21 half points are 10.5 points.
    QTest::newRow("size in half points") << tables + "\\fs21 x\\fs48 y}"
                                         << "xy"
                                         << "Arial 10.5 auto | Arial 24 auto";
    QTest::newRow("font") << tables + "\\f1 x}"
                          << "x"
                          << "Times New Roman 10 auto";
    // \f9 is not in the table. The run then falls back to the document's font, Sans, and not to
    // the \deff font Arial.
    QTest::newRow("unknown font keeps the default") << tables + "\\f9 x}"
                                                    << "x"
                                                    << "Sans 10 auto";
    // The table opens with a semicolon, so entry 0 is empty, red is 1 and green is 2. Entry 7 does
    // not exist and counts as automatic, so z and w merge into one look.
    QTest::newRow("colour") << tables + "\\cf1 x\\cf2 y\\cf0 z\\cf7 w}"
                            << "xyzw"
                            << "Arial 10 #ff0000 | Arial 10 #008000 | Arial 10 auto";
    QTest::newRow("group restores") << tables + "{\\b\\f1\\fs30\\cf1 x}y}"
                                    << "xy"
                                    << "Times New Roman 15 b #ff0000 | Arial 10 auto";
    // \plain goes back to the \deff font, so the family is Arial again.
    QTest::newRow("plain resets") << tables + "\\b\\i\\ul\\f1\\fs30\\cf1\\plain x}"
                                  << "x"
                                  << "Arial 10 auto";
    // Bold still works, while the font and colour numbers point at nothing and are ignored.
    QTest::newRow("no tables at all") << QByteArray("{\\rtf1\\b\\f3\\cf2 x}") << "x"
                                      << "Sans 10 b auto";
    // Without inner groups each semicolon ends an entry, and the next \f starts another.
    QTest::newRow("old-style font table without groups")
        << QByteArray("{\\rtf1{\\fonttbl\\f0\\fswiss Arial;\\f1\\froman Times;}\\f1 x}") << "x"
        << "Times 10 auto";
    // The closing brace has to end the name here.
    QTest::newRow("font entry without semicolon")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial}{\\f1 Courier New}}\\f1 x}") << "x"
        << "Courier New 10 auto";
    // The charset of the entry being defined decides: D5 is Ő in windows-1250, although the
    // document is declared as 1252.
    QTest::newRow("font name in its code page")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset238 \\'d5s;}}x}") << "x"
        << "Ős 10 auto";
    // Entry 0 is defined as blue here, yet \cf0 still means automatic.
    QTest::newRow("colour entry zero is automatic")
        << QByteArray("{\\rtf1{\\colortbl\\red0\\green0\\blue255;\\red255\\green0\\blue0;}"
                      "\\cf0 x\\cf1 y}")
        << "xy"
        << "Sans 10 auto | Sans 10 #ff0000";
}

void TestRtf::readerCharFormats()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, word);
    QFETCH(QString, look);
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Sans"), 10));
    QVERIFY(ReadRtf(rtf, &doc).rtf);
    QCOMPARE(wordLook(doc, 0, word), look);
}

void TestRtf::readerParagraphFormats_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("looks");

    QTest::newRow("alignments") << QByteArray(
                                       "{\\rtf1\\ql a\\par\\qc b\\par\\qr c\\par\\qj d\\par}")
                                << QStringList{"left li0 ri0 fi0", "center li0 ri0 fi0",
                                               "right li0 ri0 fi0", "justify li0 ri0 fi0"};
    // The values go through pixels and back to twips, and rounding has to restore the same
    // integers.
    QTest::newRow("indents in twips, negative first line")
        << QByteArray("{\\rtf1\\li720\\ri360\\fi-360 a\\par}")
        << QStringList{"left li720 ri360 fi-360"};
    QTest::newRow("pard resets") << QByteArray("{\\rtf1\\qc\\li200 a\\par\\pard b\\par}")
                                 << QStringList{"center li200 ri0 fi0", "left li0 ri0 fi0"};
    // \qr comes after the letter but before \par, so it still applies to the whole paragraph.
    // Without a \pard it also carries on to the next one.
    QTest::newRow("properties at the end of the paragraph count")
        << QByteArray("{\\rtf1 a\\qr\\par b}")
        << QStringList{"right li0 ri0 fi0", "right li0 ri0 fi0"};
    QTest::newRow("last paragraph without par")
        << QByteArray("{\\rtf1 a\\par\\pard\\qc b}")
        << QStringList{"left li0 ri0 fi0", "center li0 ri0 fi0"};
    QTest::newRow("empty paragraphs keep theirs")
        << QByteArray("{\\rtf1\\qc\\par\\pard\\li100\\par}")
        << QStringList{"center li0 ri0 fi0", "left li100 ri0 fi0"};
    // The \par lies inside the group, so it takes the group's alignment. The closing brace then
    // restores the state for b.
    QTest::newRow("group scoped") << QByteArray("{\\rtf1{\\qc a\\par}b\\par}")
                                  << QStringList{"center li0 ri0 fi0", "left li0 ri0 fi0"};
    QTest::newRow("word's lin and rin")
        << QByteArray("{\\rtf1\\lin567\\rin283 a\\par}") << QStringList{"left li567 ri283 fi0"};
}

void TestRtf::readerParagraphFormats()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, looks);
    QTextDocument doc;
    QVERIFY(ReadRtf(rtf, &doc).rtf);
    QStringList actual;
    // Collects every paragraph, so a surplus or missing one also fails the comparison.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        actual << paraLook(b.blockFormat());
    QCOMPARE(actual, looks);
}

void TestRtf::wordPadFile()
{
    QTextDocument doc;
    // None of the families expected below is Sans, so a run whose font was not read is noticed.
    doc.setDefaultFont(QFont(QStringLiteral("Sans"), 10));
    const RtfReadResult result = ReadRtf(fixture(QStringLiteral("wordpad.rtf")), &doc);
    QVERIFY(result.rtf);
    QVERIFY(!result.damaged);
    QCOMPARE(blocksText(doc), QStringLiteral("Árvíztűrő tükörfúrógép\n"
                                             "középen\n"
                                             "jobbra piros kék\n"
                                             "behúzás\ttab\u2028sor € Ω\n"
                                             "lista"));
    QCOMPARE(wordLook(doc, 0, "Árvíztűrő"), "Calibri 11 auto");
    QCOMPARE(wordLook(doc, 0, "tükörfúrógép"), "Calibri 11 b auto");
    QCOMPARE(wordLook(doc, 1, "középen"), "Calibri 14 i auto");
    QCOMPARE(wordLook(doc, 2, "jobbra"), "Calibri 11 u auto");
    QCOMPARE(wordLook(doc, 2, "piros"), "Calibri 11 #ff0000");
    QCOMPARE(wordLook(doc, 2, "kék"), "Calibri 11 #0000ff");
    QCOMPARE(wordLook(doc, 3, "behúzás"), "Courier New 10 auto");
    QCOMPARE(blockLook(doc, 0), "left li0 ri0 fi0");
    QCOMPARE(blockLook(doc, 1), "center li0 ri0 fi0");
    QCOMPARE(blockLook(doc, 2), "right li0 ri0 fi0");
    QCOMPARE(blockLook(doc, 3), "left li720 ri360 fi0");
    // The left and first-line indents of the list item are kept, while the expected text of this
    // paragraph is "lista" with no bullet in front.
    QCOMPARE(blockLook(doc, 4), "left li720 ri0 fi-360");
}

void TestRtf::wordFile()
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Sans"), 10));
    const RtfReadResult result = ReadRtf(fixture(QStringLiteral("word.rtf")), &doc);
    QVERIFY(result.rtf);
    QVERIFY(!result.damaged);
    // the page header, document information, theme and data store stay out
    QCOMPARE(blocksText(doc), QStringLiteral("Árvíztűrő tükörfúrógép\n"
                                             "Középen link\n"
                                             "„idézőjel” – vége"));
    QCOMPARE(wordLook(doc, 0, "Árvíztűrő"), "Calibri 11 auto");
    QCOMPARE(wordLook(doc, 0, "tükörfúrógép"), "Calibri 11 b auto");
    QCOMPARE(wordLook(doc, 1, "Középen"), "Arial 14 i #ff0000");
    // The link's text is part of its paragraph and keeps the font, underline and colour of its own
    // run.
    QCOMPARE(wordLook(doc, 1, "link"), "Calibri 11 u #0000ff");
    QCOMPARE(blockLook(doc, 0), "left li0 ri0 fi0");
    QCOMPARE(blockLook(doc, 1), "center li0 ri0 fi0");
    QCOMPARE(blockLook(doc, 2), "justify li708 ri0 fi0");
}

// Written in the shape of LibreOffice's RTF filter (no LibreOffice on the
// build machines): "\uN" with a "\'3f" fallback, no "\ansicpg", "\fcharset0".
void TestRtf::libreOfficeFile()
{
    QTextDocument doc;
    const RtfReadResult result = ReadRtf(fixture(QStringLiteral("libreoffice.rtf")), &doc);
    QVERIFY(result.rtf);
    QVERIFY(!result.damaged);
    QCOMPARE(blocksText(doc), QStringLiteral("Árvíztűrő tükörfúrógép\nközépen\naláhúzás színes"));
    QCOMPARE(wordLook(doc, 0, "Árvíztűrő"), "Liberation Serif 12 auto");
    QCOMPARE(wordLook(doc, 0, "tükörfúrógép"), "Liberation Serif 12 b auto");
    QCOMPARE(wordLook(doc, 1, "középen"), "Liberation Sans 16 i auto");
    QCOMPARE(wordLook(doc, 2, "aláhúzás"), "Liberation Serif 12 u auto");
    QCOMPARE(wordLook(doc, 2, "színes"), "Liberation Serif 12 #c9211e");
    QCOMPARE(blockLook(doc, 1), "center li0 ri0 fi0");
    // A centimetre is about 567 twips, so 1134 is two centimetres.
    QCOMPARE(blockLook(doc, 2), "right li1134 ri0 fi0");
}

// The source document of the LibreOffice fixture, converted by LibreOffice
// itself: the checked-in result always, and a fresh conversion by the
// LibreOffice installed here, if any, so that a newer filter is caught too.
void TestRtf::libreOfficeWrittenFile_data()
{
    QTest::addColumn<QByteArray>("rtf");

    QTest::newRow("checked-in conversion") << fixture(QStringLiteral("libreoffice-real.rtf"));

    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // Without soffice on the search path the stored conversion remains the only row.
    if (soffice.isEmpty())
        return;
    // Deleted with all its contents when this function ends, so the result is read into memory
    // before that.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("libreoffice-real.fodt"));
    // Works on a copy, so the data folder is left untouched. Source, profile and result all stay
    // in the temporary folder.
    QVERIFY(QFile::copy(QStringLiteral(QUIB_TEST_DATA "/rtf/libreoffice-real.fodt"), source));
    QProcess lo;
    // Error messages join the normal output, so the readAll in the failure text below shows both.
    lo.setProcessChannelMode(QProcess::MergedChannels);
    // a profile of its own, so that a LibreOffice the user runs is left alone
    lo.start(soffice, {QStringLiteral("-env:UserInstallation=") +
                           QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                       QStringLiteral("--headless"), QStringLiteral("--norestore"),
                       QStringLiteral("--convert-to"), QStringLiteral("rtf"),
                       QStringLiteral("--outdir"), dir.path(), source});
    // Waits up to three minutes, given in milliseconds, as the start includes building a new
    // profile.
    QVERIFY2(lo.waitForFinished(180000), "soffice did not finish");
    QFile converted(dir.filePath(QStringLiteral("libreoffice-real.rtf")));
    // Success is judged by the result file, not by the exit code. If the file is missing, the
    // program's own output becomes the message.
    QVERIFY2(converted.open(QIODevice::ReadOnly), lo.readAll().constData());
    const QByteArray rtf = converted.readAll();
    // Checks that the output names the program before it is used, and shows its first 2000 bytes
    // otherwise.
    QVERIFY2(rtf.contains("LibreOffice"), rtf.left(2000).constData());
    QTest::newRow("converted now by soffice") << rtf;
}

void TestRtf::libreOfficeWrittenFile()
{
    // Both rows are held to the same text and looks, so a fresh conversion must read exactly like
    // the stored one.
    QFETCH(QByteArray, rtf);
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Sans"), 10));
    const RtfReadResult result = ReadRtf(rtf, &doc);
    QVERIFY(result.rtf);
    QVERIFY(!result.damaged);
    QCOMPARE(blocksText(doc), QStringLiteral("Árvíztűrő tükörfúrógép őű\n"
                                             "középen\n"
                                             "aláhúzás színes\n"
                                             "behúzva"));
    QCOMPARE(wordLook(doc, 0, "Árvíztűrő"), "Liberation Serif 12 auto");
    QCOMPARE(wordLook(doc, 0, "tükörfúrógép"), "Liberation Serif 12 b auto");
    QCOMPARE(wordLook(doc, 0, "őű"), "Liberation Serif 12 auto");
    QCOMPARE(wordLook(doc, 1, "középen"), "Liberation Sans 16 i auto");
    QCOMPARE(wordLook(doc, 2, "aláhúzás"), "Liberation Serif 12 u auto");
    QCOMPARE(wordLook(doc, 2, "színes"), "Liberation Serif 12 #c9211e");
    QCOMPARE(blockLook(doc, 0), "left li0 ri0 fi0");
    QCOMPARE(blockLook(doc, 1), "center li0 ri0 fi0");
    QCOMPARE(blockLook(doc, 2), "right li0 ri0 fi0");
    // 567 twips are one centimetre.
    QCOMPARE(blockLook(doc, 3), "left li567 ri0 fi0");
    QCOMPARE(wordLook(doc, 3, "behúzva"), "Liberation Serif 12 auto");
}

void TestRtf::classicRichEditFile()
{
    QTextDocument doc;
    const RtfReadResult result = ReadRtf(fixture(QStringLiteral("richedit1.rtf")), &doc);
    QVERIFY(result.rtf);
    QVERIFY(!result.damaged);
    QCOMPARE(blocksText(doc), QStringLiteral("Árvíztűrő tükörfúrógép\n"
                                             "középen\n"
                                             "behúzás zöld\n"
                                             "·\tlista {x} a\\b"));
    // The word includes the blank behind it, so the check also covers where the bold run begins.
    QCOMPARE(wordLook(doc, 0, "Árvíztűrő "), "Lucida Console 10 auto");
    QCOMPARE(wordLook(doc, 0, "tükörfúrógép"), "Lucida Console 10 b auto");
    QCOMPARE(wordLook(doc, 1, "középen"), "Arial 14 i #ff0000");
    QCOMPARE(wordLook(doc, 2, "behúzás"), "Lucida Console 10 u auto");
    // The blank in front is already green and no longer underlined, which fixes the exact place of
    // the switch.
    QCOMPARE(wordLook(doc, 2, " zöld"), "Lucida Console 10 #008000");
    QCOMPARE(blockLook(doc, 1), "center li0 ri0 fi0");
    QCOMPARE(blockLook(doc, 2), "left li567 ri0 fi0");
    // The first line hangs by as much as the paragraph is indented, so it starts at the margin,
    // where the bullet and its tab stand in the text.
    QCOMPARE(blockLook(doc, 3), "left li283 ri0 fi-283");
}

void TestRtf::brokenFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("look");

    // The half escape at the end gives no character, and the last word before it keeps its bold.
    QTest::newRow("cut inside a hex escape") << "truncated.rtf"
                                             << "Csonka fájl vége"
                                             << "vége"
                                             << "Arial 10 b auto";
    // Text after a surplus closing brace is still read, and the formats in it still apply.
    QTest::newRow("closed too often and never closed") << "unbalanced.rtf"
                                                       << "első második harmadik\nnegyedik"
                                                       << "harmadik"
                                                       << "Sans 10 i auto";
}

void TestRtf::brokenFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(QString, word);
    QFETCH(QString, look);
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Sans"), 10));
    const RtfReadResult result = ReadRtf(fixture(file), &doc);
    QVERIFY(result.rtf);
    // Damage is reported but is no reason to refuse the file: text and looks are checked as usual
    // afterwards.
    QVERIFY(result.damaged);
    QCOMPARE(blocksText(doc), text);
    QCOMPARE(wordLook(doc, 0, word), look);
}

// A file cut anywhere, even inside a control word or an escape, loads the text
// before the cut and never reads past the end.
void TestRtf::everyTruncationLoadsItsPrefix()
{
    const QByteArray full = fixture(QStringLiteral("richedit1.rtf"));
    QTextDocument doc;
    // The whole file has to be undamaged, or the damage reported for the cuts would prove nothing.
    QVERIFY(!ReadRtf(full, &doc).damaged);
    const QString fullText = blocksText(doc);
    // Six bytes are the length of "{\rtf1", so the header survives every cut. The last few bytes
    // are left alone, because a cut counts as damaged only while the closing brace is missing.
    for (qsizetype n = 6; n < full.size() - 3; ++n) {
        // a copy of exactly n bytes, so that a read past the end is caught by tools
        const QByteArray cut(full.constData(), n);
        // The same document is loaded again and again, so the check also depends on each load
        // replacing the text before it.
        const RtfReadResult result = ReadRtf(cut, &doc);
        QVERIFY(result.rtf);
        QVERIFY2(result.damaged, qPrintable(QString::number(n)));
        const QString text = blocksText(doc);
        // A cut in the tables ahead of the text gives an empty string, which is a prefix too.
        QVERIFY2(fullText.startsWith(text),
                 qPrintable(QStringLiteral("cut at %1 gave \"%2\"").arg(n).arg(text)));
    }
}

void TestRtf::hostileInput_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("damaged");

    // Each of these three ends inside an escape. Nothing may be made up for the missing part.
    QTest::newRow("trailing backslash") << QByteArray("{\\rtf1 abc\\") << "abc" << true;
    QTest::newRow("trailing hex escape") << QByteArray("{\\rtf1 abc\\'") << "abc" << true;
    QTest::newRow("half a hex escape") << QByteArray("{\\rtf1 abc\\'f") << "abc" << true;
    // Both bytes after \' are no hex digits, so they stay as text and the file does not count as
    // damaged.
    QTest::newRow("bad hex escape") << QByteArray("{\\rtf1 a\\'zzb}") << "azzb" << false;
    // A reader that called itself for each group could run out of stack at this depth. The y shows
    // that all groups were closed again properly.
    QTest::newRow("deep nesting") << QByteArray("{\\rtf1 ") + QByteArray(300000, '{') + "\\b x" +
                                         QByteArray(300000, '}') + "y}"
                                  << "xy" << false;
    QTest::newRow("deep nesting never closed")
        << QByteArray("{\\rtf1 ") + QByteArray(300000, '{') + "x"
        << "x" << true;
    // Surplus braces with nothing behind them are tolerated, whereas text after them, as in the
    // next row, counts as damage.
    QTest::newRow("closing braces only")
        << QByteArray("{\\rtf1 a") + QByteArray(100000, '}') << "a" << false;
    QTest::newRow("stray closing braces before text")
        << QByteArray("{\\rtf1 a}}}b}") << "ab" << true;
    QTest::newRow("huge parameters")
        << QByteArray("{\\rtf1\\fs99999999999999999999 a\\li-99999999999999\\u99999999999 b"
                      "\\uc99999999999 c\\cf-5 d\\f-99999999999 e}")
        << "acde" << false;
    // The length covers everything left in the file, closing brace included, so only a remains and
    // the group is never closed.
    QTest::newRow("binary longer than the file")
        << QByteArray("{\\rtf1 a\\bin999999 b}") << "a" << true;
    // A negative length skips nothing and must not move the reader backwards.
    QTest::newRow("negative binary length") << QByteArray("{\\rtf1 a\\bin-5 b}") << "ab" << false;
    QTest::newRow("very long word") << QByteArray("{\\rtf1 a\\") + QByteArray(100000, 'x') + " b}"
                                    << "ab" << false;
    // NUL bytes are dropped, also directly after a backslash, and do not end the input.
    QTest::newRow("nul bytes") << bytes("{\\rtf1 a\0b\\\0c}") << "abc" << false;
    // The mark applies to the group it stands in, here the whole document, so no text remains.
    QTest::newRow("ignorable mark at the top") << QByteArray("{\\rtf1\\* a}") << "" << false;
}

void TestRtf::hostileInput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(bool, damaged);
    QTextDocument doc;
    const RtfReadResult result = ReadRtf(rtf, &doc);
    QVERIFY(result.rtf);
    // Compared in both directions, so input that only looks odd may not be reported as damaged
    // either.
    QCOMPARE(result.damaged, damaged);
    QCOMPARE(blocksText(doc), text);
}

void TestRtf::plainText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");

    // The accented bytes of this file are not valid UTF-8, so the reader has to fall back to
    // windows-1250. The \b stays as text, because without the header nothing is parsed.
    QTest::newRow("windows-1250 file")
        << fixture(QStringLiteral("plain.txt"))
        << QStringLiteral("Nem RTF: {\\b félkövér} őű\nmásodik sor\n");
    // These bytes are ő and ű in UTF-8. As windows-1250 they would come out as four other
    // characters.
    QTest::newRow("utf-8") << QByteArray("\xc5\x91\xc5\xb1 {\\rtf1}") << "őű {\\rtf1}";
    QTest::newRow("utf-8 with byte order mark") << QByteArray("\xef\xbb\xbfx") << "x";
    // The header counts only at the very first byte and, as the next row shows, only in lower
    // case.
    QTest::newRow("leading blank before the header") << QByteArray(" {\\rtf1 a}") << " {\\rtf1 a}";
    QTest::newRow("upper-case header") << QByteArray("{\\RTF1 a}") << "{\\RTF1 a}";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestRtf::plainText()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QTextDocument doc;
    const RtfReadResult result = ReadRtf(data, &doc);
    QVERIFY(!result.rtf);
    QVERIFY(!result.damaged);
    QCOMPARE(doc.toPlainText(), text);
}

void TestRtf::loadReplacesContentWithoutHistory()
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("old text"));
    // Makes sure that there is a history and a modified mark to lose, or the checks after the load
    // would pass without proving anything.
    QVERIFY(doc.isUndoAvailable());
    QVERIFY(doc.isModified());
    ReadRtf("{\\rtf1 new}", &doc);
    QCOMPARE(doc.toPlainText(), QStringLiteral("new"));
    QVERIFY(!doc.isUndoAvailable());
    QVERIFY(!doc.isModified());
    // The history is emptied, but recording must not stay switched off after the load.
    QVERIFY(doc.isUndoRedoEnabled());
    // editing after the load is undoable again
    QTextCursor(&doc).insertText(QStringLiteral("x"));
    QVERIFY(doc.isUndoAvailable());
}

QUIB_TEST_MAIN(TestRtf)
#include "tst_rtf.moc"
