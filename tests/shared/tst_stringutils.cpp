/*
 * Checks a set of free string functions: replacing text with and without regard to case, turning #
 * codes into characters, cutting out parts of a text and swapping certain accented letters. Most
 * tests are table driven: a slot ending in _data fills the rows, and Qt Test runs the slot of the
 * same name without that ending once per row, where QFETCH reads the columns by name. The other
 * tests build long texts in code and compare with Qt's own replace or with results worked out from
 * the input. No state is shared between tests.
 */
#include "quibtest.h"

#include "shared/stringutils.h"

class TestStringUtils : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replaceAll_data();
    void replaceAll();
    void replaceAllManyMatchesLikeQt();
    void replaceFirst_data();
    void replaceFirst();
    void replaceAllIgnoreCase_data();
    void replaceAllIgnoreCase();
    void replaceAllIgnoreCaseLongLine();
    void replaceAllIgnoreCaseManyMatchesLikeQt();
    void noMatchGivesTextBack();
    void expandCharCodes_data();
    void expandCharCodes();
    void parts_data();
    void parts();
    void shownText_data();
    void shownText();
};

// The values of a row must follow the order and types of the addColumn calls. Qt Test reads a
// plain literal as UTF-8 when it makes the QString, so the accented rows depend on this file being
// stored as UTF-8.
void TestStringUtils::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("repl");
    QTest::addColumn<QString>("expected");

    // The first two letters match and become b. The search goes on behind them, where the one a
    // left is too short to match, so the result is b plus a.
    QTest::newRow("no overlap") << "aaa"
                                << "aa"
                                << "b"
                                << "ba";
    // An empty find text counts as no match. QString::replace would insert the replacement around
    // the characters instead, so the two differ here.
    QTest::newRow("empty find") << "abc"
                                << ""
                                << "x"
                                << "abc";
    // Two matches of two characters become four each, eight in all. Searching the inserted text
    // again would find ab every time and never finish.
    QTest::newRow("inserted text not searched") << "abab"
                                                << "ab"
                                                << "abab"
                                                << "abababab";
    QTest::newRow("empty text") << ""
                                << "a"
                                << "b"
                                << "";
    QTest::newRow("no match") << "abc"
                              << "x"
                              << "y"
                              << "abc";
    QTest::newRow("case-sensitive") << "Abc ABC abc"
                                    << "abc"
                                    << "x"
                                    << "Abc ABC x";
    QTest::newRow("delete") << "a.b.c"
                            << "."
                            << ""
                            << "abc";
    QTest::newRow("at both ends") << "xax"
                                  << "x"
                                  << "yy"
                                  << "yyayy";
    QTest::newRow("whole text") << "abc"
                                << "abc"
                                << "d"
                                << "d";
    QTest::newRow("find longer than text") << "ab"
                                           << "abc"
                                           << "d"
                                           << "ab";
    QTest::newRow("accented") << "árvíztűrő tükörfúrógép"
                              << "ű"
                              << "u"
                              << "árvízturő tükörfúrógép";
    QTest::newRow("line breaks") << "a\n\rb\n\rc"
                                 << "\n\r"
                                 << "<br>"
                                 << "a<br>b<br>c";
}

void TestStringUtils::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, repl);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceAll(text, find, repl), expected);
}

void TestStringUtils::replaceAllManyMatchesLikeQt()
{
    // Same rules as QString::replace: left to right, no overlap, no rescan.
    QString text;
    // Each piece has six characters, 120000 in all. The digit runs from 0 to 6, so b3a occurs in
    // only one piece out of seven.
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("ab") + QString::number(i % 7) + QStringLiteral("aab");
    // The pairs cover growing, deleting, a rarer match and shrinking. All elements must have the
    // same type, here a std::pair of two QStrings, or the loop could not deduce the type of the
    // braced list.
    for (const auto &[find, repl] :
         {std::pair{QStringLiteral("aab"), QStringLiteral("aabaab")},
          std::pair{QStringLiteral("a"), QStringLiteral("")},
          std::pair{QStringLiteral("b3a"), QStringLiteral("long replacement")},
          std::pair{QStringLiteral("ab"), QStringLiteral("x")}}) {
        // QString::replace changes the string it is called on, so it gets a copy and text stays as
        // it was for the next pair.
        const QString expected = QString(text).replace(find, repl);
        QCOMPARE(ReplaceAll(text, find, repl), expected);
    }
}

void TestStringUtils::replaceFirst_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("repl");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first dot only") << "index.old.html"
                                    << "."
                                    << "-"
                                    << "index-old.html";
    QTest::newRow("empty find") << "a.b"
                                << ""
                                << "-"
                                << "a.b";
    QTest::newRow("no match") << "abc"
                              << "x"
                              << "-"
                              << "abc";
    QTest::newRow("at end") << "abc"
                            << "c"
                            << "de"
                            << "abde";
    QTest::newRow("case-sensitive") << "Dot dot"
                                    << "dot"
                                    << "x"
                                    << "Dot x";
    QTest::newRow("empty text") << ""
                                << "."
                                << "-"
                                << "";
    // The first dot becomes two and the search stops there; neither the inserted dots nor the one
    // before c are replaced.
    QTest::newRow("repl holds find") << "a.b.c"
                                     << "."
                                     << ".."
                                     << "a..b.c";
}

void TestStringUtils::replaceFirst()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, repl);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceFirst(text, find, repl), expected);
}

// With keepCase on and a replacement as long as the match, each replacement letter takes the case
// of the match character at the same place. With different lengths the replacement goes in as
// given.
void TestStringUtils::replaceAllIgnoreCase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("repl");
    QTest::addColumn<bool>("keepCase");
    QTest::addColumn<QString>("expected");

    QTest::newRow("repl as given, mixed case")
        << "Hello World, hello WORLD, wOrLd!"
        << "world"
        << "EaRtH" << false << "Hello EaRtH, hello EaRtH, EaRtH!";
    QTest::newRow("find in capitals") << "hello world"
                                      << "WORLD"
                                      << "earth" << false << "hello earth";
    QTest::newRow("keep case: capital first") << "Hello World"
                                              << "world"
                                              << "earth" << true << "Hello Earth";
    QTest::newRow("keep case: all capitals") << "hello WORLD"
                                             << "world"
                                             << "earth" << true << "hello EARTH";
    // Place by place: w small gives e, O capital gives A, r small gives r, L capital gives T, d
    // small gives h.
    QTest::newRow("keep case: mixed") << "wOrLd"
                                      << "world"
                                      << "earth" << true << "eArTh";
    // Case is lowered as well as raised, so the capitals of the replacement don't survive a match
    // in small letters.
    QTest::newRow("keep case: small repl capitals dropped") << "world"
                                                            << "world"
                                                            << "EARTH" << true << "earth";
    // The 0 at the second place is not a small letter, so the a that lands there becomes A.
    QTest::newRow("keep case: digit makes capital") << "w0rld"
                                                    << "W0RLD"
                                                    << "earth" << true << "eArth";
    QTest::newRow("keep case: punctuation makes capital") << "a-b"
                                                          << "a-b"
                                                          << "xyz" << true << "xYz";
    // The match has five characters and planet has six, so the capital W is not carried over.
    QTest::newRow("keep case: lengths differ") << "Hello World"
                                               << "world"
                                               << "planet" << true << "Hello planet";
    // R, V and Z raise l, m and t. Á and í stand for capitals too, but ö and é are outside a to z
    // and stay as they are.
    QTest::newRow("keep case: accented repl letters stay") << "ÁRVíZ"
                                                           << "Árvíz"
                                                           << "ölmét" << true << "öLMéT";
    // Only a to z count as small letters: an accented small letter in the
    // match makes the replacement character at its place a capital.
    QTest::newRow("keep case: accented small counts as capital") << "árvíz"
                                                                 << "árvíz"
                                                                 << "abcde" << true << "AbcDe";
    // Folding covers only A to Z, so Á and Í differ from á and í and the first word stays.
    QTest::newRow("accented capital not folded") << "ÁRVÍZ árvíz"
                                                 << "árvíz"
                                                 << "x" << false << "ÁRVÍZ x";
    QTest::newRow("accented small not folded") << "Árvíz"
                                               << "árvíz"
                                               << "x" << false << "Árvíz";
    QTest::newRow("outside matches unchanged") << "ÁbC World ő ÉÉ"
                                               << "world"
                                               << "earth" << true << "ÁbC Earth ő ÉÉ";
    // aA is taken first as a match for AA; the last a is left alone.
    QTest::newRow("no overlap") << "aAa"
                                << "AA"
                                << "b" << false << "ba";
    QTest::newRow("inserted text not searched") << "abAB"
                                                << "ab"
                                                << "abab" << false << "abababab";
    QTest::newRow("empty find") << "abc"
                                << ""
                                << "x" << true << "abc";
    QTest::newRow("empty text") << ""
                                << "a"
                                << "x" << true << "";
    QTest::newRow("no match") << "Hello"
                              << "world"
                              << "x" << false << "Hello";
    QTest::newRow("delete") << "A.b.C"
                            << "."
                            << "" << true << "AbC";
}

void TestStringUtils::replaceAllIgnoreCase()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, repl);
    QFETCH(bool, keepCase);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceAllIgnoreCase(text, find, repl, keepCase), expected);
}

void TestStringUtils::replaceAllIgnoreCaseLongLine()
{
    // A 3000-character line with one match near its start.
    QString line = QStringLiteral("<P>Tag ");
    const QString tail = QStringLiteral("ÁrvíztűrőTükörfúrógép 0123456789 ,.;!? ");
    while (line.size() < 3000)
        line += tail;
    // The loop stops at or beyond 3000 characters, so the cut makes the length exact for the size
    // check below.
    line.truncate(3000);
    QString expected = line;
    // Only the P at index 1 changes, since the tail holds no further match.
    expected.replace(1, 1, QStringLiteral("p"));

    QCOMPARE(ReplaceAllIgnoreCase(line, QStringLiteral("<p>"), QStringLiteral("<p>"), false),
             expected);
    // The capital P in the match raises the p of the replacement again, and the brackets have no
    // case, so the line comes back unchanged.
    QCOMPARE(ReplaceAllIgnoreCase(line, QStringLiteral("<p>"), QStringLiteral("<p>"), true), line);
    // Label is two characters longer than Tag, hence 3002. The text after the match starts at 9 in
    // the result and at 7 in the line.
    const QString replaced =
        ReplaceAllIgnoreCase(line, QStringLiteral("TAG"), QStringLiteral("Label"), false);
    QCOMPARE(replaced.size(), 3002);
    QCOMPARE(replaced.left(9), QStringLiteral("<P>Label "));
    QCOMPARE(replaced.mid(9), line.mid(7));
}

void TestStringUtils::replaceAllIgnoreCaseManyMatchesLikeQt()
{
    // Without accented letters, folding A to Z is what Qt's case-insensitive
    // replace does too.
    QString text;
    // Every third piece holds two matches, the others one, in three different spellings.
    for (int i = 0; i < 20000; ++i)
        text += (i % 3 ? QStringLiteral("Some WoRd and ") : QStringLiteral("word, WORD. "));
    const QString expected =
        QString(text).replace(QStringLiteral("word"), QStringLiteral("term"), Qt::CaseInsensitive);
    // The find text is in capitals here and small in the Qt call, so both sides have to be folded.
    // keepCase is off because Qt inserts the replacement as given.
    QCOMPARE(ReplaceAllIgnoreCase(text, QStringLiteral("WORD"), QStringLiteral("term"), false),
             expected);
}

void TestStringUtils::noMatchGivesTextBack()
{
    QString text(1000000, QLatin1Char('a'));
    text[500000] = QLatin1Char('b');
    // At the b the first two characters of the find text fit, but a space must follow where the
    // text has an a, so a partial match must not count.
    QCOMPARE(ReplaceAll(text, QStringLiteral("ab a"), QStringLiteral("x")), text);
    QCOMPARE(ReplaceFirst(text, QStringLiteral("c"), QStringLiteral("x")), text);
    // Nearly every position matches two letters before the c fails.
    QCOMPARE(ReplaceAllIgnoreCase(text, QStringLiteral("AAC"), QStringLiteral("x"), true), text);
    QCOMPARE(ExpandCharCodes(text), text);
    // One match in the middle of a long text.
    const QString once = ReplaceAll(text, QStringLiteral("b"), QStringLiteral("[b]"));
    // One character became three, which adds two; the next checks show that it happened at the
    // right place and that no a was lost.
    QCOMPARE(once.size(), text.size() + 2);
    QCOMPARE(once.mid(500000, 3), QStringLiteral("[b]"));
    QCOMPARE(once.count(QLatin1Char('a')), text.size() - 1);
}

// A code is a # followed by a run of the digits 0 to 9. The whole run is one number, taken modulo
// 256 and read as a windows-1250 character. A # without a digit behind it stays.
void TestStringUtils::expandCharCodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("letter") << "a#65b"
                            << "aAb";
    QTest::newRow("CR LF") << "#13#10"
                           << "\r\n";
    QTest::newRow("hash before letter") << "#x#"
                                        << "#x#";
    QTest::newRow("hash at end") << "abc#"
                                 << "abc#";
    QTest::newRow("hash alone") << "#"
                                << "#";
    // 321 - 256 = 65, which is A.
    QTest::newRow("modulo 256") << "#321"
                                << "A";
    // All three digits belong to the code: 650 - 2 * 256 = 138. Stopping after 65 would give A0.
    QTest::newRow("longest run") << "#650" << QString(QChar(0x0160)); // windows-1250 138: Š
    // Read as Latin-1, these three codes would give control characters instead of letters and the
    // euro sign.
    QTest::newRow("windows-1250 code") << "#138#154#128" << QStringLiteral("Šš€");
    // The first # has no digit behind it and stays; the second starts the code.
    QTest::newRow("double hash") << "##65"
                                 << "#A";
    // The expected text is joined from QStrings because a plain literal would end at the null
    // character. The b ends the run, as it is no decimal digit.
    QTest::newRow("zero") << "a#0b"
                          << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    QTest::newRow("256 is 0") << "#256" << QString(QChar(0));
    QTest::newRow("leading zeros") << "#0000000000000000000000065"
                                   << "A";
    // 40 nines are 10^40 - 1. As 10^40 is divisible by 256, the remainder is 255, and an overflow
    // that stops at a largest value would not reliably show that.
    QTest::newRow("run longer than 64 bits")
        << QString(QLatin1Char('#') + QString(40, QLatin1Char('9')))
        << QString(QChar(0x02D9)); // 255: ˙
    QTest::newRow("code then hash") << "#65#"
                                    << "A#";
    // U+0663 is a decimal digit to QChar::isDigit, so the test for digits must compare with 0 to 9
    // instead.
    QTest::newRow("other digits are not digits")
        << QStringLiteral("#\u0663") << QStringLiteral("#\u0663");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("accented text kept") << "Ő#32ű"
                                        << "Ő ű";
}

void TestStringUtils::expandCharCodes()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ExpandCharCodes(text), expected);
}

// Indexes count from 1, and one count serves both functions: CopyPart takes that many characters
// from index on, RightFrom drops that many from the front and returns the rest.
void TestStringUtils::parts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("rightFrom");

    // CopyPart(text, index, count) and RightFrom(text, count).
    QTest::newRow("middle") << "abcdef" << 2 << 3 << "bcd"
                            << "def";
    // From index 5 only two characters are left, so a count of 10 is cut down; dropping 10 of 6
    // leaves an empty text.
    QTest::newRow("clipped") << "abcdef" << 5 << 10 << "ef"
                             << "";
    // This row tells RightFrom from QString::right, which would return just the last character, c.
    QTest::newRow("past end") << "abc" << 4 << 1 << ""
                              << "bc";
    QTest::newRow("none") << "abc" << 1 << 0 << ""
                          << "abc";
    // An index of 0 acts like 1 and doesn't shorten the count, so both characters are returned.
    QTest::newRow("before start") << "abc" << 0 << 2 << "ab"
                                  << "c";
}

void TestStringUtils::parts()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(QString, copy);
    QFETCH(QString, rightFrom);
    QCOMPARE(LengthOf(text), text.size());
    QCOMPARE(CopyPart(text, index, count), copy);
    QCOMPARE(RightFrom(text, count), rightFrom);
}

// ô and û turn into ő and ű, in capitals as well.
void TestStringUtils::shownText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("old small letters") << "Böngészô, fûzô"
                                       << "Böngésző, fűző";
    QTest::newRow("old capitals") << "ÔSZI ÛR"
                                  << "ŐSZI ŰR";
    QTest::newRow("real letters stay") << "Árvíztűrő tükörfúrógép"
                                       << "Árvíztűrő tükörfúrógép";
    // õ must stay although it resembles ő too; only the circumflex letters are swapped.
    QTest::newRow("other accents stay") << "õ ö ó ü ú"
                                        << "õ ö ó ü ú";
}

void TestStringUtils::shownText()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(ShownText(stored), shown);
}

// The .moc include has to stay below the class, because Q_OBJECT is used in a source file and the
// generated code needs the full class definition.
QUIB_TEST_MAIN(TestStringUtils)
#include "tst_stringutils.moc"
