/*
 * Exercises the accent conversion tables from raw bytes to converted text. Small tables are
 * written as Unicode literals and encoded to windows-1250 before parsing, while the shipped ones
 * come from the :/seed/ resources. The parsed rules go to ConvertText, where true replaces a
 * rule's character with its text and false goes the other way. The last test runs the same rules
 * over a QTextDocument and counts the progress calls.
 */
#include "editor/accentconvert.h"
#include "platform/appdirs.h"
#include "platform/codepage.h"
#include "quibtest.h"

#include <QFile>
#include <QTextDocument>

namespace {

// Gives an empty array when the resource can't be opened, so a missing table shows up in the
// callers as too few rules or a parse error.
QByteArray resource(const QString &name)
{
    QFile f(QStringLiteral(":/seed/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestAccentConvert : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseHtmlTable()
    {
        const QByteArray bytes =
            CodePage::toWin1250(QStringLiteral("á&aacute;\r\n\r\nő&#337; \nx\n"));
        const QList<ConversionRule> rules = ParseHtmlKonvert(bytes);
        // The blank line yields no rule, and CRLF and LF endings are both accepted, which leaves
        // the lines for á, ő and x.
        QCOMPARE(rules.size(), 3);
        QCOMPARE(rules[0].character, QStringLiteral("á"));
        QCOMPARE(rules[0].text, QStringLiteral("&aacute;"));
        QCOMPARE(rules[1].text, QStringLiteral("&#337; ")); // trailing blank kept
        QCOMPARE(rules[2].text, QString());
        // A one-character line removes its character one way, and changes nothing back.
        QCOMPARE(ConvertText(QStringLiteral("xá"), rules, true), QStringLiteral("&aacute;"));
        QCOMPARE(ConvertText(QStringLiteral("&aacute;"), rules, false), QStringLiteral("á"));
    }

    // Later rules see what earlier ones produced.
    void rulesApplyInOrder()
    {
        const QList<ConversionRule> rules{{QStringLiteral("a"), QStringLiteral("b")},
                                          {QStringLiteral("b"), QStringLiteral("c")}};
        // The first rule makes "bb" of "ab", then the second makes "cc" of that. Replacing each
        // letter just once would give "bc".
        QCOMPARE(ConvertText(QStringLiteral("ab"), rules, true), QStringLiteral("cc"));
    }

    void parseOemTable_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("converted"); // of "xá" when ok
        // The failing rows keep their fault on the second line, because the test expects the error
        // to start with "2: ". The valid x20 before it shows that rules already read are dropped
        // too.
        QTest::newRow("blank inside the code") << "x20\ná a0\n" << false << "";
        // The x becomes code 20, a blank, and á becomes the character windows-1250 has at A0.
        QTest::newRow("good") << "x20\náA0\n"
                              << true << QString(u' ') + CodePage::win1250Char(0xA0);
        QTest::newRow("lower-case digits")
            << "x20\náa0" << true << QString(u' ') + CodePage::win1250Char(0xA0);
        QTest::newRow("not hex") << "x20\náZZ\n" << false << "";
        // 1A0 is 416, more than the 255 that fits in one byte.
        QTest::newRow("too big") << "x20\ná1A0\n" << false << "";
        QTest::newRow("prefix") << "x20\ná0xA0\n" << false << "";
        QTest::newRow("no code") << "x20\ná\n" << false << "";
    }
    void parseOemTable()
    {
        QFETCH(QString, table);
        QFETCH(bool, ok);
        QList<ConversionRule> rules;
        QString error;
        QCOMPARE(ParseOemKonvert(CodePage::toWin1250(table), &rules, &error), ok);
        if (!ok) {
            // Nothing to apply: a bad table converts nothing at all.
            QVERIFY(rules.isEmpty());
            QVERIFY(error.startsWith(QStringLiteral("2: ")));
            return;
        }
        // QTEST compares with the "converted" column of the current row. Failing rows have
        // returned by now, so their empty value there is not used.
        QTEST(ConvertText(QStringLiteral("xá"), rules, true), "converted");
    }

    void shippedTablesSeedTheDataFolder()
    {
        QuibTest::resetSandbox(QuibTest::DataFolder::Empty);
        QVERIFY(AppDirs::seedDataDir() >= 2);
        QVERIFY(QFile::exists(AppDirs::dataDir() + QStringLiteral("/htmlkonvert.zel")));
        QVERIFY(QFile::exists(AppDirs::dataDir() + QStringLiteral("/oemkonvert.zel")));
        QCOMPARE(HtmlKonvertFileName(), AppDirs::dataDir() + QStringLiteral("/htmlkonvert.zel"));
    }

    // Accents -> HTML -> accents returns the text, and the Hungarian letters
    // become their entities.
    void shippedHtmlTableRoundTrip()
    {
        const QList<ConversionRule> rules =
            ParseHtmlKonvert(resource(QStringLiteral("htmlkonvert.zel")));
        QVERIFY(rules.size() >= 18);
        const QString text = QStringLiteral("Árvíztűrő tükörfúrógép\nŐSZ ÜGY Łódź Škoda čeština");
        const QString html = ConvertText(text, rules, true);
        QVERIFY(html.contains(QStringLiteral("&Aacute;rv&iacute;zt&#369;r&#337;")));
        // A letter without a rule would stay above 127 and fail here.
        for (QChar c : html)
            QVERIFY2(c.unicode() < 128, qPrintable(html));
        QCOMPARE(ConvertText(html, rules, false), text);
    }

    // The OEM table turns every letter it holds into the byte IBM852 has for it.
    void shippedOemTable()
    {
        QList<ConversionRule> rules;
        QString error;
        QVERIFY2(ParseOemKonvert(resource(QStringLiteral("oemkonvert.zel")), &rules, &error),
                 qPrintable(error));
        QVERIFY(rules.size() >= 18);
        QString letters;
        // Adding each rule's own letter to the text makes sure that no rule goes untested.
        for (const ConversionRule &r : rules)
            letters += r.character;
        const QString text = QStringLiteral("Árvíztűrő tükörfúrógép ") + letters;
        const QString converted = ConvertText(text, rules, true);
        // The converted string holds windows-1250 characters that stand for IBM852 bytes, so the
        // two sides are compared as bytes. For á, both give A0.
        QCOMPARE(CodePage::toWin1250(converted), CodePage::toIbm852(text));
    }

    void documentConversion()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("árvíz\nnothing\nő"));
        const QList<ConversionRule> rules =
            ParseHtmlKonvert(resource(QStringLiteral("htmlkonvert.zel")));
        int steps = 0;
        ConvertDocument(&doc, rules, true, [&](int) { ++steps; });
        QCOMPARE(doc.toPlainText(), QStringLiteral("&aacute;rv&iacute;z\nnothing\n&#337;"));
        // Three blocks times the number of rules: the line with nothing to convert counts as well.
        QCOMPARE(steps, 3 * int(rules.size()));
    }
};

QUIB_TEST_MAIN(TestAccentConvert)
#include "tst_accentconvert.moc"
