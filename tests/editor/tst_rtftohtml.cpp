#include "quibtest.h"

#include "editor/rtftohtml.h"
#include "platform/codepage.h"
#include "shared/rtfwriter.h"

#include <QTextCursor>
#include <QTextDocument>

class TestRtfToHtml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conversion_data()
    {
        QTest::addColumn<QString>("rtf");
        QTest::addColumn<QString>("html");
        QTest::newRow("plain") << "{\\rtf1 Hello}"
                               << "\r\n<P>Hello";
        QTest::newRow("escaped braces") << "{\\rtf1 a\\{b\\}c\\\\d}"
                                        << "\r\n<P>a{b}c\\d";
        QTest::newRow("hex escape") << "{\\rtf1 \\'e1\\'E1}"
                                    << "\r\n<P>\u00e1\u00e1";
        QTest::newRow("angle brackets") << "{\\rtf1 a<b>c}"
                                        << "\r\n<P>a&ltb&gtc";
        QTest::newRow("asterisk group") << "{\\rtf1 x{\\*\\gen {nested {deep}} more}y}"
                                        << "\r\n<P>xy";
        QTest::newRow("par then line break") << "{\\rtf1 a\\par\r\nHello}"
                                             << "\r\n<P>a\r\n<P>Hello";
        QTest::newRow("word ends at digit or minus") << "{\\rtf1 \\li-360 x}"
                                                     << "\r\n<P>x";
        QTest::newRow("trailing backslash") << "{\\rtf1 abc\\"
                                            << "\r\n<P>abc";
        QTest::newRow("trailing hex escape") << "{\\rtf1 abc\\'"
                                             << "\r\n<P>abc";
        QTest::newRow("cut hex escape") << "{\\rtf1 abc\\'e"
                                        << "\r\n<P>abc";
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
        QTest::newRow("font and colour tables")
            << "{\\rtf1\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Times New Roman;}}"
               "{\\colortbl ;\\red255\\green0\\blue16;}\\deflang1038\\f1 x}"
            << "\r\n<P><FONT FACE=\"Times New Roman\" COLOR=\"#FF0010\" SIZE=\"3\">x";
        QTest::newRow("font name escaped")
            << "{\\rtf1\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil A\"><script>x;}}"
               "\\deflang1038\\f1 x}"
            << "\r\n<P><FONT FACE=\"A&quot;&gt;&lt;script&gt;x\" COLOR=\"\" SIZE=\"3\">x";
    }
    void conversion()
    {
        QFETCH(QString, rtf);
        QFETCH(QString, html);
        QCOMPARE(RtfToHtml(rtf), html);
    }

    void mergeEmptyParagraphs()
    {
        QCOMPARE(MergeEmptyParagraphs(QStringLiteral("\r\n<P>\r\n<P>\r\n<P>x")),
                 QStringLiteral("</P>\n<P>\r\n<P>x"));
        QCOMPARE(MergeEmptyParagraphs(QStringLiteral("\r\n<P>a\r\n<P>b")),
                 QStringLiteral("\r\n<P>a\r\n<P>b"));
    }

    void hexDigits()
    {
        QCOMPARE(HexDigitValue(QLatin1Char('7')), 7);
        QCOMPARE(HexDigitValue(QLatin1Char('F')), 15);
        QCOMPARE(HexDigitValue(QLatin1Char('g')), 0);
    }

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
        QVERIFY2(html.contains(QStringLiteral("</B> rendes")), qPrintable(html));
        QVERIFY2(!html.contains(QStringLiteral("rtf1")) && !html.contains(QLatin1Char('\\')),
                 qPrintable(html));
    }
};

QUIB_TEST_MAIN(TestRtfToHtml)
#include "tst_rtftohtml.moc"
