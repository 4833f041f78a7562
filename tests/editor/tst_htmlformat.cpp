#include "quibtest.h"

#include "editor/htmlformat.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace HtmlFormat;

namespace {

QList<HTMLTagRecord> tableTags()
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

const QString TableText = QStringLiteral("<table>\n<tr>\n<td>\nword\n</td>\n</tr>\n</table>\n");

// One letter per character: k black, g grey, n navy, b blue, m maroon.
QString picture(const Colours &colours)
{
    QString s;
    for (Colour c : colours)
        s += QLatin1Char("kgnbm"[int(c)]);
    return s;
}

} // namespace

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
        QTest::newRow("tags on lines")
            << "<p> <b>word</b>" << true << false << "\n<p>\n<b>\nword\n</b>\n";
        QTest::newRow("blank lines go")
            << "<p> <b>word</b>" << true << true << "<p>\n<b>\nword\n</b>\n";
        QTest::newRow("blank-only lines") << "a\n   \n\nb\n\t\nc" << false << true << "a\nb\n\t\nc";
        QTest::newRow("nothing") << "a\n\n<b>" << false << false << "a\n\n<b>";
        QTest::newRow("text kept") << "x <i>y</i> z" << true << true << "x \n<i>\ny\n</i>\n z";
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
        QTest::newRow("font tag") << "<FONT SIZE=3 COLOR=\"red\">"
                                  << "nnnnnnmmmmnbnmmmmmnbbbbnn";
        QTest::newRow("no equals") << "<B>x</B>"
                                   << "nnnknnnn";
        QTest::newRow("tag in comment") << "<!-- <b> -->x<i>"
                                        << "ggggggggggggknnn";
        QTest::newRow("stray > in text") << "a > b <i>c</i>"
                                         << "kkkkkknnnknnnn";
        QTest::newRow("stray --> before comment") << "--> <!--x-->y<b>"
                                                  << "kkkkggggggggknnn";
        QTest::newRow("equals in string") << "<a href=\"x?q=1\">"
                                          << "nnnmmmmnbbbbbbnn";
        QTest::newRow("no blank after equals") << "<a x=1>"
                                               << "nnnmnnn";
        QTest::newRow("name across lines") << "a b\nx=1 >"
                                           << "kkkkkkbkk";
    }
    void colouring()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(picture(colourText(text, Options())), expected);
    }

    void colourRunsCoverText()
    {
        const Colours colours = colourText(QStringLiteral("<b>x</b>"), Options());
        const QList<ColourRun> runs = colourRuns(colours);
        QCOMPARE(runs.size(), 3);
        QCOMPARE(runs[1].start, 3);
        QCOMPARE(runs[1].length, 1);
        QCOMPARE(runs[1].colour, Colour::Black);
        QCOMPARE(colourValue(Colour::Maroon), QColor(128, 0, 0));
    }

    void indentation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("table") << TableText << QList<int>{0, 10, 20, 30, 20, 10, 0};
        QTest::newRow("unknown and single tags") << "<x>\n<br>\n<td>\na\n</td>\n"
                                                 << QList<int>{0, 0, 0, 10, 0};
        QTest::newRow("leading blanks") << "  <td>\na\n" << QList<int>{0, 0};
        QTest::newRow("thead before th") << "<thead>\n<th>\nx\n</th>\n</thead>\n"
                                         << QList<int>{0, 10, 20, 10, 0};
        QTest::newRow("more closing") << "</td>\n</tr>\nx\n" << QList<int>{-10, -20, -20};
        QTest::newRow("last line not visited") << "<td>\nx" << QList<int>{0};
    }
    void indentation()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, expected);
        QCOMPARE(IndentHTMLBlocks(text, tableTags()), expected);
    }

    void structureLists()
    {
        const QStringList lines = TableText.split(QLatin1Char('\n'));
        const QList<int> indents = IndentHTMLBlocks(TableText, tableTags());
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
        QCOMPARE(structureItemLine(QStringLiteral("<a title=\"[x]\" href=\"[2]\"> [12]")), 12);
        QCOMPARE(structureItemLine(QStringLiteral("no number")), 0);
    }

    void descriptions()
    {
        const QList<HTMLTagRecord> tags = tableTags();
        const QString closing = QStringLiteral("%s bezárása.");
        QCOMPARE(tagDescription(QStringLiteral("<thead>"), tags, closing),
                 QStringLiteral("Táblázat fejléce"));
        QCOMPARE(tagDescription(QStringLiteral("</th>"), tags, closing),
                 QStringLiteral("Fejléc cella bezárása."));
        QCOMPARE(tagDescription(QStringLiteral("word"), tags, closing), QString());
    }

    void documentRestructureIsOneUndoStep()
    {
        QTextDocument doc;
        const QString original =
            QStringLiteral("<table> <tr><td>a&nbsp;b\u00a0c</td></tr></table>");
        doc.setPlainText(original);
        restructureDocument(&doc, Options());
        const QString broken = documentText(&doc);
        QCOMPARE(broken,
                 QStringLiteral("<table>\n<tr>\n<td>\na&nbsp;b\u00a0c\n</td>\n</tr>\n</table>\n"));
        QTextCursor at(&doc);
        at.setPosition(1); // inside "<table>"
        at.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        QCOMPARE(at.charFormat().foreground().color(), QColor(0, 0, 128));
        const QList<int> indents = indentDocument(&doc, tableTags());
        QCOMPARE(indents, (QList<int>{0, 10, 20, 30, 20, 10, 0}));
        QCOMPARE(LineIndents(&doc), indents);
        QCOMPARE(doc.findBlockByNumber(3).blockFormat().textIndent(), 30.0);
        doc.undo(); // the indentation
        QCOMPARE(doc.findBlockByNumber(3).blockFormat().textIndent(), 0.0);
        doc.undo(); // the restructuring
        QCOMPARE(documentText(&doc), original);
    }

    void lineIndentsBelongToTheirDocument()
    {
        QTextDocument one, two;
        one.setPlainText(TableText);
        two.setPlainText(QStringLiteral("plain\n"));
        indentDocument(&one, tableTags());
        QCOMPARE(LineIndents(&one).size(), 7);
        QVERIFY(LineIndents(&two).isEmpty());
    }
};

QUIB_TEST_MAIN(TestHtmlFormat)
#include "tst_htmlformat.moc"
