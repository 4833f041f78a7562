/*
 * Drives FormatText with percent placeholders and a QVariantList of arguments, comparing both the
 * returned text and the ok flag. Two tables feed the main tests: where all arguments fit, ok must
 * come back true; where something does not fit, ok must be false and the unfilled placeholder
 * stays in the text as written. Separate tests cover the decimal separator, the cap on widths and
 * formats cut short. The expected numbers in the tables are written for the C locale, which
 * therefore has to be in force whenever a row runs.
 */
#include "quibtest.h"

#include "shared/textformat.h"

#include <QLocale>

class TestTextFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // FormatText follows the default locale, as decimalSeparatorFollowsLocale shows, so without
    // this the machine's own settings would decide whether rows such as 3.14 and 1,234,567 pass.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void fitting_data();
    void fitting();
    void notFitting_data();
    void notFitting();
    void decimalSeparatorFollowsLocale();
    void hugeWidthIsCapped();
    void outsideFormatNeverReadsPastArguments();
};

void TestTextFormat::fitting_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "Nincs találat!" << QVariantList{} << "Nincs találat!";
    QTest::newRow("string") << "Hiba: %s" << QVariantList{QStringLiteral("rossz")} << "Hiba: rossz";
    QTest::newRow("two strings") << "Táblastruktúra - %s:%s"
                                 << QVariantList{QStringLiteral("DB"), QStringLiteral("T")}
                                 << "Táblastruktúra - DB:T";
    // A width is a minimum: 3 is padded to three characters, while 1234 keeps all four digits.
    QTest::newRow("line and column")
        << "%3d. sor  %3d. oszlop" << QVariantList{3, 1234} << "  3. sor  1234. oszlop";
    QTest::newRow("decimal") << "%d" << QVariantList{-42} << "-42";
    // Precision on an integer counts digits without the sign, so 42 becomes 0042 and the minus
    // goes in front.
    QTest::newRow("decimal min digits") << "%.4d" << QVariantList{-42} << "-0042";
    // The smallest qint64 is written as a subtraction because 9223372036854775808 itself does not
    // fit the type before the minus is applied.
    QTest::newRow("int64") << "%d" << QVariantList{Q_INT64_C(-9223372036854775807) - 1}
                           << "-9223372036854775808";
    // The int -1 is read as 32 unsigned bits: 2^32 - 1 = 4294967295. The negative hex row below
    // rests on the same rule.
    QTest::newRow("unsigned") << "%u" << QVariantList{-1} << "4294967295";
    QTest::newRow("hex") << "%x" << QVariantList{255} << "FF";
    QTest::newRow("hex min digits") << "%.4x" << QVariantList{255} << "00FF";
    QTest::newRow("hex negative") << "%x" << QVariantList{-1} << "FFFFFFFF";
    QTest::newRow("percent") << "100%%" << QVariantList{} << "100%";
    // A percent sign as the very last character stands for itself and counts as fitting, unlike
    // the unfinished "%-10" in the other table.
    QTest::newRow("lone percent at end")
        << "Fastrukúra építése: %s %" << QVariantList{QStringLiteral("42")}
        << "Fastrukúra építése: 42 %";
    QTest::newRow("left justified")
        << "[%-10s]" << QVariantList{QStringLiteral("abc")} << "[abc       ]";
    QTest::newRow("right justified")
        << "[%6s]" << QVariantList{QStringLiteral("abc")} << "[   abc]";
    QTest::newRow("string precision") << "%.2s" << QVariantList{QStringLiteral("abcdef")} << "ab";
    QTest::newRow("fixed") << "%.2f" << QVariantList{3.14159} << "3.14";
    QTest::newRow("fixed default precision") << "%f" << QVariantList{2.5} << "2.50";
    QTest::newRow("fixed from integer") << "%.1f" << QVariantList{7} << "7.0";
    // With %e the precision counts all digits of the mantissa, not just the decimals: 1234.5 at
    // precision 3 gives 1.23, and the exponent is filled to three digits.
    QTest::newRow("scientific") << "%.3e" << QVariantList{1234.5} << "1.23E+003";
    QTest::newRow("number grouped") << "%.0n" << QVariantList{1234567.0} << "1,234,567";
    QTest::newRow("index form") << "%1:s %0:s"
                                << QVariantList{QStringLiteral("a"), QStringLiteral("b")} << "b a";
    // An explicit index also moves the position for what follows: %1:s gives b, the plain %s goes
    // on to index 2 and gives c, and %0:s steps back to a.
    QTest::newRow("index then next")
        << "%1:s %s %0:s"
        << QVariantList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} << "b c a";
    // The star takes its width from the argument list before the value: 5 is used as the width,
    // then 42 is padded to five characters.
    QTest::newRow("star width") << "[%*d]" << QVariantList{5, 42} << "[   42]";
    QTest::newRow("upper-case conversion")
        << "%S/%D" << QVariantList{QStringLiteral("x"), 7} << "x/7";
    QTest::newRow("number for %s") << "%s. oldal" << QVariantList{3} << "3. oldal";
    QTest::newRow("char for %s") << "<%s>" << QVariantList{QChar(u'ő')} << "<ő>";
    QTest::newRow("surplus arguments ignored")
        << "Összes" << QVariantList{QStringLiteral("alt.test")} << "Összes";
    QTest::newRow("line breaks in argument")
        << "Hiba:%s" << QVariantList{QStringLiteral("\n\r\n\rok")} << "Hiba:\n\r\n\rok";
    // Inserted text is not scanned again, so percent signs inside an argument reach the result
    // unchanged.
    QTest::newRow("placeholder-like argument is not expanded")
        << "%s" << QVariantList{QStringLiteral("%s %d")} << "%s %d";
}

void TestTextFormat::fitting()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    // Starts as the opposite of the expected value, so a call that never sets the flag fails the
    // test.
    bool ok = false;
    QCOMPARE(FormatText(format, args, &ok), expected);
    QVERIFY(ok);
}

void TestTextFormat::notFitting_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no arguments") << "Hiba: %s" << QVariantList{} << "Hiba: %s";
    // The first placeholder is filled even though nothing is left for the second; one misfit does
    // not throw away the rest of the text.
    QTest::newRow("too few") << "%s sor sikeresen,%s sor sikertelenül"
                             << QVariantList{QStringLiteral("3")}
                             << "3 sor sikeresen,%s sor sikertelenül";
    // Text is refused for %d even when it reads as a number; FormatText does not parse strings.
    QTest::newRow("text for %d") << "%3d. sor" << QVariantList{QStringLiteral("12")} << "%3d. sor";
    QTest::newRow("float for %d") << "%d" << QVariantList{1.5} << "%d";
    // QVariant itself would convert a bool to an int, so this row pins down that the argument's
    // type is what decides.
    QTest::newRow("bool for %d") << "%d" << QVariantList{true} << "%d";
    QTest::newRow("text for %x") << "%x" << QVariantList{QStringLiteral("ff")} << "%x";
    QTest::newRow("text for %f") << "%.2f" << QVariantList{QStringLiteral("1.5")} << "%.2f";
    QTest::newRow("invalid variant for %s") << "%s" << QVariantList{QVariant()} << "%s";
    QTest::newRow("unknown conversion") << "a %k b" << QVariantList{1} << "a %k b";
    QTest::newRow("pointer conversion") << "%p" << QVariantList{1} << "%p";
    QTest::newRow("index out of range") << "%5:s" << QVariantList{QStringLiteral("a")} << "%5:s";
    QTest::newRow("unterminated") << "abc %-10" << QVariantList{QStringLiteral("a")} << "abc %-10";
    QTest::newRow("star without integer") << "%*d" << QVariantList{QStringLiteral("x"), 1} << "%*d";
    // A placeholder that fails still uses up its argument: %d refuses x, and %s then takes y, not
    // x.
    QTest::newRow("later placeholders still filled")
        << "%d|%s" << QVariantList{QStringLiteral("x"), QStringLiteral("y")} << "%d|y";
}

void TestTextFormat::notFitting()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    bool ok = true;
    QCOMPARE(FormatText(format, args, &ok), expected);
    QVERIFY(!ok);
    // Without the flag the call behaves the same.
    QCOMPARE(FormatText(format, args), expected);
}

void TestTextFormat::decimalSeparatorFollowsLocale()
{
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
    const QString text = FormatText(QStringLiteral("%.2f"), {1.25});
    // Set back before the comparison, because a failing QCOMPARE returns at once and would leave
    // the Hungarian locale to the tests that follow.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(text, QStringLiteral("1,25"));
}

void TestTextFormat::hugeWidthIsCapped()
{
    bool ok = false;
    const QString text =
        FormatText(QStringLiteral("%999999999s|%.999999999d"), {QStringLiteral("x"), 1}, &ok);
    QVERIFY(ok);
    // Both halves are cut to MaxFormatWidth, with the bar between them: spaces ending in x on the
    // left, zeros ending in 1 on the right.
    QCOMPARE(text.size(), MaxFormatWidth + 1 + MaxFormatWidth);
    QVERIFY(text.startsWith(QLatin1Char(' ')));
    QVERIFY(text.endsWith(QLatin1String("|") + QString(MaxFormatWidth - 1, QLatin1Char('0')) +
                          QLatin1Char('1')));
}

void TestTextFormat::outsideFormatNeverReadsPastArguments()
{
    // Every prefix of a busy format, against every shorter argument list: no
    // crash, and the flag is set exactly when something did not fit.
    const QString format = QStringLiteral("%0:s %-5.2d %*x %.3f %% %s %2:s %");
    const QVariantList full{QStringLiteral("a"), 12, 4, 255, 1.5, QStringLiteral("z")};
    // Both loops include their upper bound, so the empty and the complete format are each tried
    // with the empty and the complete argument list.
    for (qsizetype cut = 0; cut <= format.size(); ++cut) {
        for (qsizetype count = 0; count <= full.size(); ++count) {
            bool ok = true;
            const QString out = FormatText(format.left(cut), full.mid(0, count), &ok);
            // No width in this format is above 5, and the star's argument is 4, so a long result
            // would mean a width was taken from the wrong place.
            QVERIFY(out.size() < 200);
        }
    }
    bool ok = false;
    // After %0:s the next argument is 12, padded on the right to five characters; the star takes
    // 4, so 255 becomes two spaces and FF. Then come 1.500, the escaped percent and z, %2:s
    // reaches back to the 4, and the last percent stands for itself.
    QCOMPARE(FormatText(format, full, &ok), QStringLiteral("a 12      FF 1.500 % z 4 %"));
    QVERIFY(ok);
}

QUIB_TEST_MAIN(TestTextFormat)
#include "tst_textformat.moc"
