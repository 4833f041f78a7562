/*
 * Checks the text functions behind the HTML commands without any window: breaking a page into
 * lines, colouring its characters, working out indentation, and building a document from the
 * result. Most tests are tables of input and expected output. The later ones follow the whole
 * path, where restructureText produces text, colours and indentation and buildDocument turns them
 * into a QTextDocument, and also cover stopping a build halfway.
 */
#include "quibtest.h"

#include "editor/htmlformat.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace HtmlFormat;

namespace {

// TH is the beginning of THEAD, so a lookup could confuse them; the sorted list has to keep them
// apart. BR carries false, as a tag that encloses nothing and therefore opens no level.
QList<HTMLTagRecord> formatTableTags()
{
    QList<HTMLTagRecord> tags{{QStringLiteral("Táblázat"), QStringLiteral("TABLE"), true},
                              {QStringLiteral("Sor"), QStringLiteral("TR"), true},
                              {QStringLiteral("Cella"), QStringLiteral("TD"), true},
                              {QStringLiteral("Fejléc cella"), QStringLiteral("TH"), true},
                              {QStringLiteral("Táblázat fejléce"), QStringLiteral("THEAD"), true},
                              {QStringLiteral("Sortörés"), QStringLiteral("BR"), false},
                              {QStringLiteral("Félkövér"), QStringLiteral("B"), true}};
    SortHTMLTags(tags);
    return tags;
}

// Seven lines, the last one ended as well, so splitting at line ends gives an eighth, empty string
// while the indentation list has seven entries.
const QString TableText = QStringLiteral("<table>\n<tr>\n<td>\nword\n</td>\n</tr>\n</table>\n");

// One letter per character: k black, g grey, n navy, b blue, m maroon.
QString picture(const Colours &colours)
{
    QString s;
    // The enum value is the index into the letters, so their order must follow that of Colour, and
    // a new colour needs a letter of its own.
    for (Colour c : colours)
        s += QLatin1Char("kgnbm"[int(c)]);
    return s;
}

} // namespace

// Qt calls a slot once for each row of the matching slot ending in _data; a failure is reported
// with the row's name.
class TestHtmlFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void breakLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("breakTags");
        QTest::addColumn<bool>("deleteBlank");
        QTest::addColumn<QString>("expected");
        // A line end goes before and after a tag, but two tags in a row share one, and the blank
        // between them vanishes. The empty first line comes from the break before <p>; the next
        // row shows it removed.
        QTest::newRow("tags on lines")
            << "<p> <b>word</b>" << true << false << "\n<p>\n<b>\nword\n</b>\n";
        QTest::newRow("blank lines go")
            << "<p> <b>word</b>" << true << true << "<p>\n<b>\nword\n</b>\n";
        // Lines made of spaces count as blank and go, but a line holding a tab stays.
        QTest::newRow("blank-only lines") << "a\n   \n\nb\n\t\nc" << false << true << "a\nb\n\t\nc";
        QTest::newRow("nothing") << "a\n\n<b>" << false << false << "a\n\n<b>";
        // Blanks next to text stay on the text's side of the break: "x " keeps its last character
        // and " z" its first.
        QTest::newRow("text kept") << "x <i>y</i> z" << true << true << "x \n<i>\ny\n</i>\n z";
        // What a browser shows of preformatted text and text areas depends on
        // every character of their content.
        QTest::newRow("pre content kept")
            << "<p>a</p><pre class=x> <b>import</b> foo\n\n   \nbar </pre> <p>b" << true << true
            << "<p>\na\n</p>\n<pre class=x> <b>import</b> foo\n\n   \nbar </pre>\n<p>\nb";
        // The name is recognised in capitals, and the closing tag even with a blank before ">".
        // The <x> inside is content and gets no line of its own.
        QTest::newRow("textarea content kept")
            << "<form><TEXTAREA>\n<x> \n\n</TEXTAREA ></form>" << true << true
            << "<form>\n<TEXTAREA>\n<x> \n\n</TEXTAREA >\n</form>\n";
        // Without a closing tag the protection reaches to the end of the text.
        QTest::newRow("pre never closed") << "<pre>\n a <b>\n\n"
                                          << true << true << "<pre>\n a <b>\n\n";
        // Protection must end with each block: the blank lines inside <i> go, those in both pre
        // blocks stay.
        QTest::newRow("two pre blocks")
            << "<pre>a\n\nb</pre><i>\n\n</i><pre>\n\n</pre>" << true << true
            << "<pre>a\n\nb</pre>\n<i>\n</i>\n<pre>\n\n</pre>\n";
        // Removing blank lines respects pre by itself, even when no tag is broken onto its own
        // line.
        QTest::newRow("blank lines in pre without breaking")
            << "<pre>\n\n</pre>\n\n<p>" << false << true << "<pre>\n\n</pre>\n<p>";
        // A pre inside a comment must not start protection; otherwise the rest of the page, here
        // <b>, would stay unbroken.
        QTest::newRow("pre named in a comment") << "<!-- <pre> --><b> x</b>" << true << false
                                                << "\n<!-- \n<pre>\n -->\n<b>\n x\n</b>\n";
        // The whole name has to match, not just its first three letters.
        QTest::newRow("longer names are not pre")
            << "<prefix> a </prefix>" << true << true << "<prefix>\n a \n</prefix>\n";
        // A blank line inside a tag that reaches over lines is part of the
        // tag (of an attribute's value here), not a blank line of the page.
        QTest::newRow("blank lines in a tag kept")
            << "<img alt=\"a\n\n  \nb\"\n\n src=x>\n\n<p>" << true << true
            << "<img alt=\"a\n\n  \nb\"\n\n src=x>\n<p>\n";
        // The empty line before ">" belongs to the tag and stays; the one after it goes.
        QTest::newRow("blank lines in a tag kept without breaking")
            << "<b\n\n>\n\n</b>" << false << true << "<b\n\n>\n</b>";
        // Script and style are broken as any other text.
        QTest::newRow("script broken") << "<script>if (a<b) x();</script>" << true << true
                                       << "<script>\nif (a\n<b) x();\n</script>\n";
    }
    void breakLines()
    {
        QFETCH(QString, text);
        QFETCH(bool, breakTags);
        QFETCH(bool, deleteBlank);
        QFETCH(QString, expected);
        QCOMPARE(BreakHTMLLines(text, breakTags, deleteBlank), expected);
    }

    void colouring_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The names are maroon, the equals signs navy. A quoted value is blue from its opening
        // quote on, while the closing quote is navy again like the ">".
        QTest::newRow("font tag") << "<FONT SIZE=3 COLOR=\"red\">"
                                  << "nnnnnnmmmmnbnmmmmmnbbbbnn";
        QTest::newRow("no equals") << "<B>x</B>"
                                   << "nnnknnnn";
        // Inside a comment all twelve characters are grey, the tag included.
        QTest::newRow("tag in comment") << "<!-- <b> -->x<i>"
                                        << "ggggggggggggknnn";
        QTest::newRow("stray > in text") << "a > b <i>c</i>"
                                         << "kkkkkknnnknnnn";
        // An end mark with no comment open is plain text and must not disturb the comment that
        // follows.
        QTest::newRow("stray --> before comment") << "--> <!--x-->y<b>"
                                                  << "kkkkggggggggknnn";
        // An equals sign within quotes begins no new name: the value stays blue up to its last
        // character.
        QTest::newRow("equals in string") << "<a href=\"x?q=1\">"
                                          << "nnnmmmmnbbbbbbnn";
        // With no blank after the equals sign the 1 stays navy, whereas the 3 in the first row,
        // which is followed by one, is blue.
        QTest::newRow("no blank after equals") << "<a x=1>"
                                               << "nnnmnnn";
        // The "x" follows a line end and not a blank, so it is not coloured as a name; its value
        // is blue all the same.
        QTest::newRow("name across lines") << "a b\nx=1 >"
                                           << "kkkkkkbkk";
    }
    void colouring()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(picture(colourText(text, HtmlFormat::Options())), expected);
    }

    // Which status message each step shows, in the order the steps run.
    void stepMessages_data()
    {
        QTest::addColumn<bool>("allSteps");
        QTest::addColumn<QList<int>>("expected");
        // The order is part of the check, and so are repeats: 300 and 301 each appear twice.
        QTest::newRow("every step") << true << QList<int>{300, 301, 300, 303, 304, 301, 305, 302};
        QTest::newRow("values only") << false << QList<int>{304, 301};
    }
    void stepMessages()
    {
        QFETCH(bool, allSteps);
        QFETCH(QList<int>, expected);
        HtmlFormat::Options options;
        // Five steps go off and only the values remain, which narrows the messages to the two that
        // this step shows.
        if (!allSteps)
            options.tags = options.variables = options.indent = options.breakLines =
                options.deleteBlank = false;
        QList<int> shown;
        restructureText(QStringLiteral("<p a=1>x</p>"), options, formatTableTags(),
                        [&shown](int message) { shown.append(message); });
        QCOMPARE(shown, expected);
    }

    // Inputs of the kinds that once took quadratic time.
    void linearTime_data()
    {
        QTest::addColumn<QString>("text");
        // About 1.5 million characters without a single ">". Looking for the end of each tag anew
        // would read the rest of the text 150,000 times.
        QTest::newRow("unclosed quotes") << QStringLiteral("<a href=\"x").repeated(150'000);
        // No blank follows any equals sign, so a search for one that starts over at each sign
        // would run to the end 100,000 times.
        QTest::newRow("names without blanks") << QStringLiteral("a=").repeated(100'000);
    }
    void linearTime()
    {
        QFETCH(QString, text);
        // Measures the processor time of this thread and not the clock, so a busy machine does not
        // fail the test.
        const QuibTest::ThreadCpuTimer timer;
        const Restructured result = restructureText(text, HtmlFormat::Options(), formatTableTags());
        QVERIFY(!result.text.isEmpty());
        // Linear work takes a fraction of a second; the quadratic paths took
        // ten seconds and more.
        QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
    }

    void indentation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("expected");
        // An opening tag takes the current level and then raises it by 10; a closing tag lowers it
        // first. So <td> gets 20, the word 30, and </td> 20 again.
        QTest::newRow("table") << TableText << QList<int>{0, 10, 20, 30, 20, 10, 0};
        // Neither a tag missing from the list nor one without an end changes the level.
        QTest::newRow("unknown and single tags") << "<x>\n<br>\n<td>\na\n</td>\n"
                                                 << QList<int>{0, 0, 0, 10, 0};
        // Only a tag at the very start of its line counts; after two blanks it opens nothing.
        QTest::newRow("leading blanks") << "  <td>\na\n" << QList<int>{0, 0};
        QTest::newRow("thead before th") << "<thead>\n<th>\nx\n</th>\n</thead>\n"
                                         << QList<int>{0, 10, 20, 10, 0};
        // The level may fall below zero and is not cut off: two surplus closing tags give -20,
        // which later lines keep.
        QTest::newRow("more closing") << "</td>\n</tr>\nx\n" << QList<int>{-10, -20, -20};
        // A line gets its entry only if a line end follows, so the list can be shorter than the
        // number of blocks.
        QTest::newRow("last line not visited") << "<td>\nx" << QList<int>{0};
    }
    void indentation()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, expected);
        QCOMPARE(IndentHTMLBlocks(text, formatTableTags()), expected);
    }

    void structureLists()
    {
        const QStringList lines = TableText.split(QLatin1Char('\n'));
        const QList<int> indents = IndentHTMLBlocks(TableText, formatTableTags());
        // Index 3 is the word, counted from 0, with its indentation of 30. The lines above it at
        // 20, 10 and 0 enclose it, listed outermost first and numbered from 1.
        QCOMPARE(enclosingTagItems(lines, indents, 3, 30),
                 (QStringList{"<table> [1]", "<tr> [2]", "<td> [3]"}));
        QCOMPARE(closingTagItems(lines, indents, 3, 30),
                 (QStringList{"</table> [7]", "</tr> [6]", "</td> [5]"}));
        // A document never indented has no structure.
        QVERIFY(enclosingTagItems(lines, {}, 3, 0).isEmpty());
        QVERIFY(closingTagItems(lines, {}, 3, 0).isEmpty());
    }

    void structureItemLines()
    {
        QCOMPARE(structureItemLine(QStringLiteral("</td> [5]")), 5);
        // Only the brackets at the end give the line number; those in attribute values are passed
        // over.
        QCOMPARE(structureItemLine(QStringLiteral("<a title=\"[x]\" href=\"[2]\"> [12]")), 12);
        // Lines count from 1, so 0 can stand for an item without a number.
        QCOMPARE(structureItemLine(QStringLiteral("no number")), 0);
    }

    void descriptions()
    {
        const QList<HTMLTagRecord> tags = formatTableTags();
        const QString closing = QStringLiteral("%s bezárása.");
        QCOMPARE(tagDescription(QStringLiteral("<thead>"), tags, closing),
                 QStringLiteral("Táblázat fejléce"));
        // The description of the opening tag is put in place of %s.
        QCOMPARE(tagDescription(QStringLiteral("</th>"), tags, closing),
                 QStringLiteral("Fejléc cella bezárása."));
        QCOMPARE(tagDescription(QStringLiteral("word"), tags, closing), QString());
    }

    void builtDocument()
    {
        // Holds both a written-out entity and a real no-break space, which must come through as
        // two different things.
        const QString original = QStringLiteral(
            "<table border=1> <tr><td class=\"n\">a&nbsp;b\u00a0c</td></tr></table>");
        const Restructured result =
            restructureText(original, HtmlFormat::Options(), formatTableTags());
        QTextCharFormat base;
        base.setFontFamilies({QStringLiteral("Courier")});
        const std::unique_ptr<QTextDocument> doc = buildDocument(result, base);
        // Qt's own toPlainText() turns no-break spaces into ordinary blanks, so the text is read
        // with documentText, which keeps them.
        QCOMPARE(documentText(doc.get()),
                 QStringLiteral("<table border=1>\n<tr>\n<td class=\"n\">\na&nbsp;b\u00a0c\n"
                                "</td>\n</tr>\n</table>\n"));
        // A freshly built document must not look edited, and building it must leave nothing to
        // undo.
        QVERIFY(!doc->isModified());
        QVERIFY(!doc->isUndoAvailable());
        // The colour of every character as the document shows it; a blank
        // may take the colour before it.
        const auto formatAt = [&doc](int position) {
            // The format of a cursor is that of the character before it, so it is moved one past
            // the wanted position.
            QTextCursor at(doc.get());
            at.setPosition(position);
            at.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            return at.charFormat();
        };
        const auto colourAt = [&formatAt](int position) {
            return formatAt(position).foreground().color();
        };
        QCOMPARE(formatAt(3).fontFamilies(), QVariant(QStringList{"Courier"}));
        const QString text = documentText(doc.get());
        // Colours are worked out again from the finished text, which shows that breaking lines did
        // not shift them against their characters.
        const Colours colours = colourText(text, HtmlFormat::Options());
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] != QLatin1Char('\n') && text[i] != QLatin1Char(' '))
                QCOMPARE(colourAt(i), colourValue(colours[size_t(i)]));
        }
        QCOMPARE(colourAt(1), QColor(0, 0, 128));  // "<table"
        QCOMPARE(colourAt(8), QColor(128, 0, 0));  // "border"
        QCOMPARE(colourAt(14), QColor(0, 0, 255)); // "1"
        QCOMPARE(colourAt(text.indexOf(QLatin1String("a&nbsp"))), QColor(0, 0, 0));
        QList<int> indents;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            indents << int(b.blockFormat().textIndent());
        // The eighth entry is the empty block after the last line end, which has no indentation.
        QCOMPARE(indents, (QList<int>{0, 10, 20, 30, 20, 10, 0, 0}));

        // No colouring and no indenting: the text in the base format.
        HtmlFormat::Options plain;
        // Line breaking stays on, so the text must equal the coloured one; just the formats may
        // differ.
        plain.tags = plain.values = plain.variables = plain.indent = false;
        const std::unique_ptr<QTextDocument> bare =
            buildDocument(restructureText(original, plain, formatTableTags()), base);
        QCOMPARE(documentText(bare.get()), text);
        QTextCursor at(bare.get());
        at.setPosition(2);
        // The property must be absent altogether: a black brush set explicitly would fail here.
        QVERIFY(!at.charFormat().hasProperty(QTextFormat::ForegroundBrush));
        QCOMPARE(bare->findBlockByNumber(3).blockFormat().textIndent(), 0.0);
    }

    void buildStopsWhenAsked()
    {
        QString many;
        for (int i = 0; i < 2000; ++i)
            many += QStringLiteral("<td>%1</td>").arg(i);
        int checks = 0;
        // Agrees to the first check and refuses the second, so the build is stopped after it has
        // begun.
        const KeepGoing stopSecond = [&checks] { return ++checks < 2; };
        QVERIFY(!buildDocument(restructureText(many, HtmlFormat::Options(), formatTableTags()), {},
                               stopSecond));
        // Exactly two calls: after the refusal the build asks no more, and it returns null instead
        // of a partial document.
        QCOMPARE(checks, 2);
        QTextDocument source;
        // Puts each cell on a line of its own, giving 2000 blocks to copy, enough for a second
        // check to come up.
        source.setPlainText(many.replace(QLatin1String("><"), QLatin1String(">\n<")));
        // The callback counts in this variable, so it must start from zero again or the copy would
        // be refused at its first check.
        checks = 0;
        QVERIFY(!indentedCopy(&source, {}, stopSecond));
    }

    void indentedCopyKeepsFormats()
    {
        QTextDocument source;
        QTextCursor cursor(&source);
        QTextCharFormat red;
        red.setForeground(QColor(255, 0, 0));
        cursor.insertText(QStringLiteral("<td>"), red);
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("plain "));
        cursor.insertText(QStringLiteral("bold"), [] {
            QTextCharFormat f;
            f.setFontWeight(QFont::Bold);
            return f;
        }());
        QTextBlockFormat indented;
        indented.setTextIndent(40);
        cursor.insertBlock(indented);
        cursor.insertText(QStringLiteral("</td>"));
        // Two entries for three blocks: the first two take theirs, and the third keeps the 40 it
        // had.
        const std::unique_ptr<QTextDocument> copy = indentedCopy(&source, {0, 10});
        QCOMPARE(copy->toPlainText(), source.toPlainText());
        QCOMPARE(copy->findBlockByNumber(1).blockFormat().textIndent(), 10.0);
        QCOMPARE(copy->findBlockByNumber(2).blockFormat().textIndent(), 40.0); // past the list
        QTextCursor at(copy.get());
        at.setPosition(1);
        QCOMPARE(at.charFormat().foreground().color(), QColor(255, 0, 0));
        // "plain " is six characters long, so offset 8 lies within "bold" and offset 3 within
        // "plain"; a copy that spread one format over the whole block would fail one of the two
        // checks.
        at.setPosition(copy->findBlockByNumber(1).position() + 8);
        QCOMPARE(at.charFormat().fontWeight(), int(QFont::Bold));
        at.setPosition(copy->findBlockByNumber(1).position() + 3);
        QCOMPARE(at.charFormat().fontWeight(), int(QFont::Normal));
    }
};

QUIB_TEST_MAIN(TestHtmlFormat)
#include "tst_htmlformat.moc"
