/*
 * Checks the conversion of RTF to HTML in three ways. Short inputs are compared with the exact
 * expected output, word processor documents are compared word by word with the text that unrtf
 * extracted from them, and long or malformed inputs are held to a time limit. The helpers reduce
 * both texts to word lists that can be matched despite characters unrtf could not write. RTF
 * produced by the program's own writer is converted as well, so a change in the writer can also
 * make a test fail here.
 */
#include "quibtest.h"

#include "editor/rtftohtml.h"
#include "platform/codepage.h"
#include "shared/rtfwriter.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The words of a text: runs of letters and digits. In unrtf's text a "?"
// stands for a character it could not write, so there it joins the word.
QStringList wordsOf(const QString &text, bool questionMarks)
{
    QStringList words;
    QString word;
    for (QChar c : text) {
        if (c.isLetterOrNumber() || (questionMarks && c == QLatin1Char('?'))) {
            word += c;
            continue;
        }
        if (!word.isEmpty())
            words.append(word);
        word.clear();
    }
    // The last word has no separator after it and must be added here.
    if (!word.isEmpty())
        words.append(word);
    // A word made only of "?" would match any word of its length, so it proves nothing and is
    // dropped; "sz?p" is kept.
    if (questionMarks)
        words.removeIf([](const QString &w) { return w.count(QLatin1Char('?')) == w.size(); });
    return words;
}

// Each "?" in theirs stands for exactly one character, so "sz?p" matches "szép" but not "szp";
// hence the check for equal length comes first.
bool sameWord(const QString &theirs, const QString &ours)
{
    if (theirs.size() != ours.size())
        return false;
    for (qsizetype i = 0; i < theirs.size(); ++i) {
        if (theirs[i] != QLatin1Char('?') && theirs[i] != ours[i])
            return false;
    }
    return true;
}

// The text a browser shows of the converter's HTML.
QString shownText(const QString &html)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = html;
    // A tag becomes a space, so "a<BR>b" gives two words. A style change in the middle of a word
    // would split it as well.
    text.replace(tag, QStringLiteral(" "));
    // The converter writes these entities without a semicolon. They are decoded after the tags are
    // removed, or a "<" from the text could be taken for the start of a tag.
    text.replace(QLatin1String("&lt"), QLatin1String("<"));
    text.replace(QLatin1String("&gt"), QLatin1String(">"));
    return text;
}

} // namespace

class TestRtfToHtml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the whole output, which starts with "\r\n<P>" even for the first paragraph.
    // Tags still open at the end of the input are not closed.
    void conversion_data()
    {
        QTest::addColumn<QString>("rtf");
        QTest::addColumn<QString>("html");
        QTest::newRow("plain") << "{\\rtf1 Hello}"
                               << "\r\n<P>Hello";
        QTest::newRow("escaped braces") << "{\\rtf1 a\\{b\\}c\\\\d}"
                                        << "\r\n<P>a{b}c\\d";
        // Hex digits count in either case: both escapes give the same letter.
        QTest::newRow("hex escape") << "{\\rtf1 \\'e1\\'E1}"
                                    << "\r\n<P>\u00e1\u00e1";
        QTest::newRow("angle brackets") << "{\\rtf1 a<b>c}"
                                        << "\r\n<P>a&ltb&gtc";
        QTest::newRow("asterisk group") << "{\\rtf1 x{\\*\\gen {nested {deep}} more}y}"
                                        << "\r\n<P>xy";
        // Only \\par starts a paragraph; the line break after it in the source is not text.
        QTest::newRow("par then line break") << "{\\rtf1 a\\par\r\nHello}"
                                             << "\r\n<P>a\r\n<P>Hello";
        // The space after -360 ends the control word and is swallowed, so the output has no space
        // before x.
        QTest::newRow("word ends at digit or minus") << "{\\rtf1 \\li-360 x}"
                                                     << "\r\n<P>x";
        // This row and the next two cut the input off inside an escape: the text before it is kept
        // and the incomplete part yields nothing.
        QTest::newRow("trailing backslash") << "{\\rtf1 abc\\"
                                            << "\r\n<P>abc";
        QTest::newRow("trailing hex escape") << "{\\rtf1 abc\\'"
                                             << "\r\n<P>abc";
        QTest::newRow("cut hex escape") << "{\\rtf1 abc\\'e"
                                        << "\r\n<P>abc";
        // \\fs counts half points, so \\fs24 is 12 points and becomes SIZE 4; the next rows take 8
        // points to 2 and 20 points to 6. Without font and colour tables, FACE and COLOR stay
        // empty.
        QTest::newRow("font size 12") << "{\\rtf1\\deflang1038 \\fs24 big}"
                                      << "\r\n<P><FONT FACE=\"\" COLOR=\"\" SIZE=\"4\">big";
        QTest::newRow("font size 8") << "{\\rtf1\\deflang1038 \\fs16 s}"
                                     << "\r\n<P><FONT FACE=\"\" COLOR=\"\" SIZE=\"2\">s";
        QTest::newRow("font size 20") << "{\\rtf1\\deflang1038 \\fs40 s}"
                                      << "\r\n<P><FONT FACE=\"\" COLOR=\"\" SIZE=\"6\">s";
        QTest::newRow("bold and plain") << "{\\rtf1\\deflang1038 a\\b b\\plain c}"
                                        << "\r\n<P>a<B>b</B>c";
        QTest::newRow("centred paragraph") << "{\\rtf1\\deflang1038\\qc x\\par\\pard y}"
                                           << "\r\n<P ALIGN=CENTER>x\r\n<P>y";
        QTest::newRow("tab") << "{\\rtf1 a\\tab b}"
                             << "\r\n<P>a\tb";
        // The colour parts become two hex digits each: 255, 0 and 16 give FF, 00 and 10. With no
        // \\fs in the text the size is 3.
        QTest::newRow("font and colour tables")
            << "{\\rtf1\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Times New Roman;}}"
               "{\\colortbl ;\\red255\\green0\\blue16;}\\deflang1038\\f1 x}"
            << "\r\n<P><FONT FACE=\"Times New Roman\" COLOR=\"#FF0010\" SIZE=\"3\">x";
        // The name goes into a quoted attribute, so its quote and angle brackets must become
        // entities; a bare quote would end the attribute early.
        QTest::newRow("font name escaped")
            << "{\\rtf1\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil A\"><script>x;}}"
               "\\deflang1038\\f1 x}"
            << "\r\n<P><FONT FACE=\"A&quot;&gt;&lt;script&gt;x\" COLOR=\"\" SIZE=\"3\">x";
        // Word processors write no "\\deflang": the font table ends with its group.
        QTest::newRow("font table ends with its group")
            << "{\\rtf1{\\fonttbl{\\f0\\fnil Arial;}}\\pard\\f0 first words; then \\f0 more "
               "text; end\\par}"
            << "\r\n<P>first words; then more text; end";
        // Fonts 2 and 5 are the first and second entries, so the lookup must go by number and not
        // by place. The nested \\falt group must not join the name.
        QTest::newRow("font names by number")
            << "{\\rtf1{\\fonttbl{\\f2\\fnil Arial;}{\\f5\\fnil Liberation Serif{\\*\\falt Times "
               "New Roman};}}\\f5 x}"
            << "\r\n<P><FONT FACE=\"Liberation Serif\" COLOR=\"\" SIZE=\"3\">x";
        QTest::newRow("unicode with stand-ins")
            << "{\\rtf1 a\\u337\\'f5 b\\u337?c\\uc2\\u337xyd\\uc0\\u337 e}"
            << "\r\n<P>a\u0151 b\u0151c\u0151d\u0151e";
        // Values are signed 16-bit numbers: -10179 + 65536 is D83D and -8704 + 65536 is DE00 in
        // hex, the two surrogates that make up U+1F600.
        QTest::newRow("unicode negative") << "{\\rtf1 \\u-10179?\\u-8704?!}"
                                          << "\r\n<P>\U0001F600!";
        QTest::newRow("stand-in count ends with its group")
            << "{\\rtf1 {\\uc2 a}\\u337?b{\\uc3\\u337}x}"
            << "\r\n<P>a\u0151b\u0151x";
        QTest::newRow("style sheet") << "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\b Heading 1;}}x}"
                                     << "\r\n<P>x";
        // These groups carry no \\* mark, so they have to be recognised by name for their contents
        // to stay out of the page.
        QTest::newRow("document properties and picture")
            << "{\\rtf1{\\info{\\title C\\'edm}{\\author Szerz\\'f5}}a{\\pict\\pngblip 89504e47}b}"
            << "\r\n<P>ab";
        QTest::newRow("table cells and rows") << "{\\rtf1 a\\cell b\\cell\\row c}"
                                              << "\r\n<P>a b <BR>c";
        QTest::newRow("line break") << "{\\rtf1 a\\line b}"
                                    << "\r\n<P>a<BR>b";
        QTest::newRow("bold off") << "{\\rtf1\\deflang1038 a\\b b\\b0 c}"
                                  << "\r\n<P>a<B>b</B>c";
        QTest::newRow("italic off") << "{\\rtf1 \\i x\\i0 y}"
                                    << "\r\n<P><I>x</I>y";
        QTest::newRow("underline off") << "{\\rtf1 \\ul x\\ul0 y\\ul z\\ulnone w}"
                                       << "\r\n<P><U>x</U>y<U>z</U>w";
        // Tags are written only when text follows, so turning a style on and off leaves no empty
        // pair. In the next row, off and on again between two letters likewise writes nothing.
        QTest::newRow("style off before any text") << "{\\rtf1 \\b\\b0 a}"
                                                   << "\r\n<P>a";
        QTest::newRow("style off and on again") << "{\\rtf1 \\b a\\b0\\b b}"
                                                << "\r\n<P><B>ab";
        QTest::newRow("style ends with its group") << "{\\rtf1 a{\\b b}c{\\i\\ul d}e}"
                                                   << "\r\n<P>a<B>b</B>c<I><U>d</I></U>e";
        QTest::newRow("special characters")
            << "{\\rtf1 a\\endash b\\emdash c\\bullet d\\lquote e\\rquote\\ldblquote "
               "f\\rdblquote g\\~h}"
            << "\r\n<P>a\u2013b\u2014c\u2022d\u2018e\u2019\u201Cf\u201Dg\u00A0h";
        // A backslash before a line break acts like \\par, and the pair CR LF makes one paragraph,
        // not two.
        QTest::newRow("backslash at line end") << "{\\rtf1 a\\\r\nb}"
                                               << "\r\n<P>a\r\n<P>b";
        // After the delimiting space, three characters are skipped unread: both braces and the
        // backslash. If they were parsed, the b would become the bold command and not text.
        QTest::newRow("binary data") << "{\\rtf1 a\\bin3 {}\\b}"
                                     << "\r\n<P>ab";
    }
    void conversion()
    {
        QFETCH(QString, rtf);
        QFETCH(QString, html);
        QCOMPARE(RtfToHtml(rtf), html);
    }

    // RTF written by LibreOffice: every word that unrtf finds in it is in the
    // page, in the same order.
    void wordProcessorText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("table, list, fonts, styles") << "libreoffice-writer";
        QTest::newRow("accents and alignment") << "libreoffice-real";
    }
    void wordProcessorText()
    {
        QFETCH(QString, name);
        const QString base = QStringLiteral(QUIB_TEST_DATA "/rtf/") + name;
        const QByteArray rtf = QuibTest::readFile(base + QStringLiteral(".rtf"));
        QVERIFY(!rtf.isEmpty());
        // unrtf writes Latin-1; its heading ends at the dashed line.
        QString theirs =
            QString::fromLatin1(QuibTest::readFile(base + QStringLiteral(".unrtf.txt")));
        const qsizetype body = theirs.indexOf(QLatin1String("-----------------\n"));
        QVERIFY(body > 0);
        // Steps over the dashes and their line feed, so that only the body is compared.
        theirs = theirs.mid(body + 18);
        const QStringList expected = wordsOf(theirs, true);
        // With an empty list the loop below would pass without checking anything.
        QVERIFY(expected.size() > 5);

        // The converter takes decoded text, so the file's bytes go through Windows-1250 first.
        const QString html = RtfToHtml(CodePage::fromWin1250(rtf));
        const QStringList ours = wordsOf(shownText(html), false);
        // The index only moves forward, which is what checks the order. Extra words on our side
        // are passed over.
        qsizetype at = 0;
        for (const QString &word : expected) {
            while (at < ours.size() && !sameWord(word, ours[at]))
                ++at;
            QVERIFY2(at < ours.size(),
                     qPrintable(
                         QStringLiteral("\"%1\" missing or out of order in:\n%2").arg(word, html)));
            // Moves past the match, so a word that occurs twice in a row needs two places in the
            // page.
            ++at;
        }
        // Nothing of the tables or the style sheet shows as text.
        for (const char *hidden : {"Normal", "Heading", "Times New Roman", "Symbol", "Index"})
            QVERIFY2(!shownText(html).contains(QLatin1String(hidden)), hidden);
    }

    // Long inputs of the kinds that once took quadratic time.
    void linearTime_data()
    {
        QTest::addColumn<QString>("rtf");
        // No entry ever ends and the group never closes, so a search for the semicolon from each
        // of the 100,000 words would scan the rest of the input every time.
        QTest::newRow("font table words without semicolons")
            << QStringLiteral("{\\rtf1{\\fonttbl{") +
                   QStringLiteral("\\f1\\fnil ").repeated(100'000);
        // Each repeat opens two groups, which leaves 200,000 of them open at the end.
        QTest::newRow("groups left open")
            << QStringLiteral("{\\rtf1 ") + QStringLiteral("{\\*\\x {\\pntext ").repeated(100'000);
    }
    void linearTime()
    {
        QFETCH(QString, rtf);
        const QuibTest::ThreadCpuTimer timer;
        const QString html = RtfToHtml(rtf);
        // Bounds the output as well: unfinished input must not make the page grow out of
        // proportion.
        QVERIFY(html.size() < rtf.size() * 2);
        // Linear work takes milliseconds; the old quadratic paths took
        // ten seconds and more.
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    }

    void mergeEmptyParagraphs()
    {
        // The first "\r\n<P>" and the CR after it become "</P>". The second paragraph has lost its
        // CR and no longer matches, so it and the third stay.
        QCOMPARE(MergeEmptyParagraphs(QStringLiteral("\r\n<P>\r\n<P>\r\n<P>x")),
                 QStringLiteral("</P>\n<P>\r\n<P>x"));
        QCOMPARE(MergeEmptyParagraphs(QStringLiteral("\r\n<P>a\r\n<P>b")),
                 QStringLiteral("\r\n<P>a\r\n<P>b"));
        // Each merge takes the next paragraph's CR with it, so paragraphs
        // merge in pairs; a long run of them takes linear time.
        const QuibTest::ThreadCpuTimer timer;
        // 200,000 empty paragraphs merge two by two into 100,000.
        QCOMPARE(MergeEmptyParagraphs(QStringLiteral("\r\n<P>").repeated(200'000) + u'x'),
                 QStringLiteral("</P>\n<P>").repeated(100'000) + u'x');
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    }

    void hexDigits()
    {
        QCOMPARE(HexDigitValue(QLatin1Char('7')), 7);
        QCOMPARE(HexDigitValue(QLatin1Char('F')), 15);
        // A character that is no hex digit gives 0, the same as '0', so callers cannot tell the
        // two apart by the result.
        QCOMPARE(HexDigitValue(QLatin1Char('g')), 0);
    }

    // Sends a document through the program's own RTF writer and back through the converter, with
    // an accent outside Latin-1, angle brackets and braces in the text.
    void ourOwnRtf()
    {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        cursor.insertText(QStringLiteral("Első <sor> {x}"));
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("vastag"), bold);
        cursor.insertText(QStringLiteral(" rendes"), QTextCharFormat());
        const QString rtf = CodePage::fromWin1250(WriteRtf(doc));
        const QString html = RtfToHtml(rtf);
        QVERIFY2(html.contains(QStringLiteral("Első &ltsor&gt {x}")), qPrintable(html));
        QVERIFY2(html.contains(QStringLiteral("<B>vastag")), qPrintable(html));
        // The space belongs to the second run, so the bold tag must close before it.
        QVERIFY2(html.contains(QStringLiteral("</B> rendes")), qPrintable(html));
        // The document's text has no backslash, so one in the page could only be RTF markup that
        // leaked through.
        QVERIFY2(!html.contains(QStringLiteral("rtf1")) && !html.contains(QLatin1Char('\\')),
                 qPrintable(html));
    }
};

QUIB_TEST_MAIN(TestRtfToHtml)
#include "tst_rtftohtml.moc"
