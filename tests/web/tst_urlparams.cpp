/*
 * Tests how the parameters of an address are decoded, encoded, taken apart and put together again.
 * The tables fix each direction by itself, and a round trip then builds an address from awkward
 * values and imports it back. Import and build must mirror each other: whatever has a meaning in a
 * query, such as "&", "=", "+" or "%", has to be escaped on the way out to come back as plain
 * text.
 */
#include "quibtest.h"
#include "web/urlparams.h"

#include <QTest>

using UrlParams::Param;

namespace {

using Params = QList<Param>;

// Turns a list into one line such as "a -> 1 | b -> 2", so a failed comparison shows readable
// values. Order and repeated names count; an empty list gives an empty text.
QString paramsText(const Params &params)
{
    QStringList parts;
    for (const Param &p : params)
        parts << p.name + QStringLiteral(" -> ") + p.value;
    return parts.join(QStringLiteral(" | "));
}

} // namespace

// Test columns of type Params need the type known to Qt's meta-type system, and the macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(QList<UrlParams::Param>)

class TestUrlParams : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("plus and escape") << "x%20y+z"
                                         << "x y z";
        // A doubled "%" stands for one, so it is not an error although no digits follow the first.
        QTest::newRow("doubled percent") << "50%%"
                                         << "50%";
        QTest::newRow("escaped percent") << "%25"
                                         << "%";
        QTest::newRow("lower-case hex") << "%2f%3a"
                                        << "/:";
        QTest::newRow("utf-8 bytes") << "%C5%91r%C3%BCl"
                                     << "őrül";
        // The escaped bytes F5 and FC do not form valid UTF-8, so they are read as windows-1250,
        // where they are ő and ü. The row above gives the same word from valid UTF-8.
        QTest::newRow("windows-1250 bytes") << "%F5r%FCl"
                                            << "őrül";
        QTest::newRow("typed letters stay") << "ő%20ű"
                                            << "ő ű";
        QTest::newRow("apostrophe and quote") << "it's \"x\""
                                              << "it's \"x\"";
    }
    void decodes()
    {
        QFETCH(QString, text);
        QFETCH(QString, decoded);
        QString out;
        QVERIFY(UrlParams::decode(text, &out));
        QCOMPARE(out, decoded);
    }

    // A "%" without two hexadecimal digits after it ends the decoding, as the
    // number conversion that reads the digits complains.
    void badEscapesStop_data()
    {
        // The complaint is "$" followed by the characters taken for digits, at most two: "a%zzb"
        // gives "$zz", and a "%" at the very end gives just "$".
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("before");
        QTest::newRow("percent at the end") << "50%"
                                            << "$"
                                            << "50";
        QTest::newRow("not hex") << "a%zzb"
                                 << "$zz"
                                 << "a";
        QTest::newRow("one digit") << "a+%4"
                                   << "$4"
                                   << "a ";
    }
    void badEscapesStop()
    {
        QFETCH(QString, text);
        QFETCH(QString, bad);
        QFETCH(QString, before);
        QString out;
        QString complaint;
        QVERIFY(!UrlParams::decode(text, &out, &complaint));
        QCOMPARE(complaint, bad);
        // What was decoded before the bad escape is kept, with "+" already turned into a blank:
        // "a+%4" leaves "a ".
        QCOMPARE(out, before);
    }

    void encodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("blanks") << "x y z"
                                << "x+y+z";
        QTest::newRow("kept characters") << "Az09!$'()*-._@"
                                         << "Az09!$'()*-._@";
        QTest::newRow("slash and colon") << "a/b:c"
                                         << "a%2Fb%3Ac";
        // A typed "+" becomes %2B because a bare one stands for a blank; likewise a bare "&" or
        // "=" would be read as a separator.
        QTest::newRow("separators") << "&=?#+"
                                    << "%26%3D%3F%23%2B";
        QTest::newRow("percent") << "100%"
                                 << "100%25";
        // One letter may become several escapes: ő is the two bytes C5 91 in UTF-8.
        QTest::newRow("utf-8") << "ő"
                               << "%C5%91";
    }
    void encodes()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(UrlParams::encode(text), encoded);
    }

    // The base ends at the first "?", the rest is cut at "&", and each piece at its first "=". So
    // "u?q=a=b" gives the name q with the value "a=b".
    void imports_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("base");
        QTest::addColumn<Params>("params");
        QTest::newRow("empty pieces skipped") << "http://h/p?a=1&&b=x%20y+z"
                                              << "http://h/p" << Params{{"a", "1"}, {"b", "x y z"}};
        QTest::newRow("no query") << "http://h/p"
                                  << "http://h/p" << Params{};
        QTest::newRow("value holds =") << "u?q=a=b"
                                       << "u" << Params{{"q", "a=b"}};
        QTest::newRow("repeated names") << "u?a=1&a=2"
                                        << "u" << Params{{"a", "1"}, {"a", "2"}};
        QTest::newRow("second ? belongs to the query") << "u?a=b?c"
                                                       << "u" << Params{{"a", "b?c"}};
        // Quotes mean nothing in an address: an apostrophe does not glue the
        // pieces after it together.
        QTest::newRow("apostrophe") << "u?n=O'Brien&x=1"
                                    << "u" << Params{{"n", "O'Brien"}, {"x", "1"}};
        // A piece without "=" is kept as a name with an empty value, unlike an empty piece, which
        // is skipped.
        QTest::newRow("name without value") << "u?debug&a=1"
                                            << "u" << Params{{"debug", ""}, {"a", "1"}};
    }
    void imports()
    {
        QFETCH(QString, address);
        QFETCH(QString, base);
        QFETCH(Params, params);
        const UrlParams::Imported imported = UrlParams::importAddress(address);
        QCOMPARE(imported.base, base);
        QCOMPARE(paramsText(imported.params), paramsText(params));
        QVERIFY(imported.error.isEmpty());
    }

    void importStopsAtBadEscape()
    {
        const UrlParams::Imported imported =
            UrlParams::importAddress(QStringLiteral("u?a=1&b=50%&c=3"));
        // The piece b=50% fails to decode, so it is left out and c is not reached; a, read before
        // it, stays.
        QCOMPARE(paramsText(imported.params), QStringLiteral("a -> 1"));
        QCOMPARE(imported.error, QStringLiteral("'$' nem érvényes egész szám"));
    }

    void builds_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<Params>("params");
        QTest::addColumn<QString>("address");
        QTest::newRow("two rows") << "http://h/p" << Params{{"a", "1"}, {"b", "x y z"}}
                                  << "http://h/p?a=1&b=x+y+z";
        // Without rows no "?" is added, so importing the result gives the same base and an empty
        // list.
        QTest::newRow("no rows") << "http://h/p" << Params{} << "http://h/p";
        // Names are encoded as well as values: "a b" becomes "a+b". The "&" and "=" inside the
        // value are escaped, or the import would see further parameters.
        QTest::newRow("encoded parts")
            << "u" << Params{{"a b", "c&d=e/f:g"}} << "u?a+b=c%26d%3De%2Ff%3Ag";
    }
    void builds()
    {
        QFETCH(QString, base);
        QFETCH(Params, params);
        QFETCH(QString, address);
        QCOMPARE(UrlParams::buildAddress(base, params), address);
    }

    // What the editor exports it imports again unchanged.
    void roundTrips_data()
    {
        // The values are those most likely to be read wrongly on return. "%41", for one, must go
        // out as "%2541", or it would come back as "A".
        QTest::addColumn<QString>("value");
        for (const char *value : {"it's", "100%", "%", "%%", "%41", "a&b=c", "x+y z", "\"q\"",
                                  "árvíztűrő tükörfúrógép", "'", "#frag?x", ""})
            QTest::newRow(value) << QString::fromUtf8(value);
    }
    void roundTrips()
    {
        QFETCH(QString, value);
        // The same value is used twice, so one that ran over its separator would spoil the second
        // row; the first name tests an apostrophe in a name.
        const Params params{{QStringLiteral("n'1"), value}, {QStringLiteral("z"), value}};
        const QString address = UrlParams::buildAddress(QStringLiteral("http://h/p"), params);
        const UrlParams::Imported imported = UrlParams::importAddress(address);
        // Prints the built address on failure, since the row's value alone does not show how it
        // was escaped.
        QVERIFY2(imported.error.isEmpty(), qPrintable(address));
        QCOMPARE(imported.base, QStringLiteral("http://h/p"));
        QCOMPARE(paramsText(imported.params), paramsText(params));
    }
};

QUIB_TEST_MAIN(TestUrlParams)
#include "tst_urlparams.moc"
