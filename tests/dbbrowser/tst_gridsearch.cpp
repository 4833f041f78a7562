/*
 * Checks the search rules by calling them directly on small lists of values, with no grid and no
 * database. Most rules come as a pair of slots: the one ending in _data fills a table, and QtTest
 * runs its partner once for each row of it. The same round trip is tested in two forms. One walks
 * rows through callbacks, the other builds a statement for the server and turns the numbers it
 * answers into a row. Rows count from 0 in the callers and from 1 in the server's answers, so the
 * server tests also hold that shift in place.
 */
#include "quibtest.h"

#include "dbbrowser/gridsearch.h"

#include <optional>

// The search rules of the grids: the four ways a value matches, where the
// next match is found (wrapping after the last one), the elapsed time and
// the bookmarks.
class TestGridSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matching_data();
    void matching();
    void nextMatch_data();
    void nextMatch();
    void nextMatchReadsNoFurther();
    void serverAnswer_data();
    void serverAnswer();
    void serverStatementKeepsValuesInOrder();
    void elapsed();
    void bookmarks();
};

// The two modes are int columns, not enums, so that a row can pass -1 for a choice that was not
// made.
void TestGridSearch::matching_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caseMode");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("expected");
    using namespace GridSearch;
    // Case folding has to reach beyond ASCII: "Ő" in the value meets "ő" in the search text.
    QTest::newRow("ignore case, start") << "Őrség"
                                        << "ő" << int(IgnoreCase) << int(AtStart) << true;
    QTest::newRow("ignore case, inside") << "Kőszeg"
                                         << "SZ" << int(IgnoreCase) << int(AtStart) << false;
    QTest::newRow("ignore case, anywhere") << "Kőszeg"
                                           << "SZ" << int(IgnoreCase) << int(Anywhere) << true;
    QTest::newRow("match case, start") << "Őrség"
                                       << "ő" << int(MatchCase) << int(AtStart) << false;
    QTest::newRow("match case, anywhere") << "Kőszeg"
                                          << "sz" << int(MatchCase) << int(Anywhere) << true;
    QTest::newRow("wildcards are letters") << "50%"
                                           << "%" << int(MatchCase) << int(Anywhere) << true;
    // Value and text are equal here, so only the missing choice can make the answer false.
    QTest::newRow("no case chosen") << "a"
                                    << "a" << -1 << int(AtStart) << false;
    QTest::newRow("no position chosen") << "a"
                                        << "a" << int(IgnoreCase) << -1 << false;
}

void TestGridSearch::matching()
{
    QFETCH(QString, value);
    QFETCH(QString, text);
    QFETCH(int, caseMode);
    QFETCH(int, position);
    QFETCH(bool, expected);
    QCOMPARE(GridSearch::matches(value, text, caseMode, position), expected);
}

// From a row that does not match, the search gives the first match of the whole list, not the next
// one below. From row 1, "an" gives 0 (Anna), although row 2 (Anikó) is nearer.
void TestGridSearch::nextMatch_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // -1: none
    // Rows: 0 Anna, 1 Béla, 2 Anikó, 3 Csaba, 4 András
    QTest::newRow("from a non-match: the first match") << 1 << "an" << 0;
    // Row 0 matches itself, so the search has to move past it; otherwise repeating a search would
    // never advance.
    QTest::newRow("from a match: the next one") << 0 << "an" << 2;
    QTest::newRow("from the last match: wraps to the first") << 4 << "an" << 0;
    // The search goes all the way round and ends on the row it began with, which counts as found.
    QTest::newRow("only match: itself") << 3 << "cs" << 3;
    QTest::newRow("from a non-match after the matches") << 3 << "bé" << 1;
    QTest::newRow("none") << 2 << "x" << -1;
}

void TestGridSearch::nextMatch()
{
    QFETCH(int, current);
    QFETCH(QString, text);
    QFETCH(int, expected);
    const QStringList rows{"Anna", "Béla", "Anikó", "Csaba", "András"};
    // Counts the calls of the match test. With five rows the limit is six: one look at the current
    // row, then one pass over all of them.
    int tested = 0;
    const auto found = GridSearch::findNext(rows.size(), current, [&](qint64 row) {
        ++tested;
        return GridSearch::matches(rows.at(int(row)), text, GridSearch::IgnoreCase,
                                   GridSearch::AtStart);
    });
    QCOMPARE(found.has_value() ? int(*found) : -1, expected);
    // No row is read more than once beyond the first look at the current one.
    QVERIFY(tested <= rows.size() + 1);
}

// Rows not yet read are read only as far as the search goes.
void TestGridSearch::nextMatchReadsNoFurther()
{
    const QStringList rows{"Anna", "Béla", "Anikó", "Csaba", "András"};
    qint64 furthest = -1;
    // This form gets no row count. The first callback says whether a row exists, which is where a
    // caller would fetch it.
    const auto found = GridSearch::findNextIn(
        0,
        [&](qint64 row) {
            // Noted before the bounds check, so a request past the last row would show up too.
            furthest = qMax(furthest, row);
            return row < rows.size();
        },
        [&](qint64 row) {
            return GridSearch::matches(rows.at(int(row)), QStringLiteral("an"),
                                       GridSearch::IgnoreCase, GridSearch::AtStart);
        });
    QCOMPARE(found, std::optional<qint64>(2));
    // Anna (0) is the current match and Anikó (2) the next, so rows 3 and 4 must not have been
    // asked for.
    QCOMPARE(furthest, 2);
}

// The server gives three row numbers: the first match at or after the current row, the first
// strictly after it, and the first of all.
void TestGridSearch::serverAnswer_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("atOrAfter"); // numbers from 1; -1: none
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("expected"); // position from 0; -1: none
    QTest::newRow("from a non-match: the first match") << 3 << 6 << 6 << 2 << 1;
    // Current position 3 is row number 4. The first match at or after it is also 4, so the current
    // row matches and the next one, 6, is taken as position 5.
    QTest::newRow("from a match: the next one") << 3 << 4 << 6 << 2 << 5;
    QTest::newRow("from the last match: round to the first") << 3 << 4 << -1 << 2 << 1;
    QTest::newRow("only match: itself") << 3 << 4 << -1 << 4 << 3;
    QTest::newRow("none") << 3 << -1 << -1 << -1 << -1;
    // With no current row nothing counts as a current match, so the first match, number 2, gives
    // position 1.
    QTest::newRow("no current row") << -1 << 2 << 2 << 2 << 1;
}

void TestGridSearch::serverAnswer()
{
    QFETCH(int, current);
    QFETCH(int, atOrAfter);
    QFETCH(int, after);
    QFETCH(int, first);
    QFETCH(int, expected);
    const std::optional<qint64> found =
        GridSearch::serverFindResult(current, atOrAfter, after, first);
    QCOMPARE(found.value_or(-1), qint64(expected));
}

// The values of the rows' statement, the search text and the positions go
// in the order their places come; PostgreSQL's are numbered after the rows'
// own, and a "?" of the user's in the rows stays as it is.
void TestGridSearch::serverStatementKeepsValuesInOrder()
{
    // The current position 4 is row number 5. "Greater than 4" therefore finds a match at or after
    // the current row, and "greater than 5" one strictly after it.
    const GridSearch::ServerFind lite = GridSearch::serverFind(
        QStringLiteral("SELECT row_number() OVER () AS quib_n, a FROM t WHERE b = ?"), {7},
        QStringLiteral("a"), QStringLiteral("x"), GridSearch::MatchCase, GridSearch::Anywhere,
        false, 4);
    QCOMPARE(lite.params, (QVariantList{7, QStringLiteral("x"), qint64(4), qint64(5)}));
    // One place is the query's own, one is for the search text and two are for the positions. The
    // text is bound as a value, not written into the statement.
    QCOMPARE(lite.sql.count(u'?'), 4);
    const GridSearch::ServerFind pg = GridSearch::serverFind(
        QStringLiteral("SELECT row_number() OVER () AS quib_n, a FROM t WHERE (data ? 'k') AND "
                       "(b = $1)"),
        {7}, QStringLiteral("a"), QStringLiteral("x"), GridSearch::MatchCase, GridSearch::Anywhere,
        true, 4);
    QCOMPARE(pg.params, lite.params);
    QVERIFY(pg.sql.contains(QStringLiteral("(data ? 'k')")));
    // The rows' statement already uses $1, so the search text gets the next number.
    QVERIFY(pg.sql.contains(QStringLiteral("$2")));
    QVERIFY(pg.sql.contains(QStringLiteral("quib_n > $3 THEN")));
    QVERIFY(pg.sql.contains(QStringLiteral("quib_n > $4 THEN")));
}

void TestGridSearch::elapsed()
{
    QCOMPARE(GridSearch::elapsedText(0), QStringLiteral("00:00:00"));
    // 3723999 ms is 1 h, 2 min, 3 s and 999 ms; the part of a second is dropped, not rounded up.
    QCOMPARE(GridSearch::elapsedText(3723999), QStringLiteral("01:02:03"));
}

void TestGridSearch::bookmarks()
{
    GridSearch::Bookmarks marks;
    QVERIFY(!marks.recall(3).has_value());
    // Slots run from 3 to 9: 2 and 10 are refused, while both ends are accepted below.
    QVERIFY(!marks.store(2, {1}));
    QVERIFY(!marks.store(10, {1}));
    // The slot is valid here, so it is the empty list of values that is refused.
    QVERIFY(!marks.store(3, {}));
    QVERIFY(marks.store(3, {7}));
    QVERIFY(marks.store(9, {QStringLiteral("a"), 2}));
    // Storing into a used slot replaces its values: recall gives 8, not 7.
    QVERIFY(marks.store(3, {8}));
    QCOMPARE(*marks.recall(3), QVariantList{8});
    QCOMPARE(marks.recall(9)->size(), 2);
    QVERIFY(!marks.recall(4).has_value());
    marks.clear();
    QVERIFY(!marks.recall(3).has_value());
}

// The moc file is included below because the Q_OBJECT class is declared in a source file, not in a
// header.
QUIB_TEST_MAIN(TestGridSearch)
#include "tst_gridsearch.moc"
