#include "quibtest.h"

#include "dbbrowser/gridsearch.h"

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
    void elapsed();
    void bookmarks();
};

void TestGridSearch::matching_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caseMode");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("expected");
    using namespace GridSearch;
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

void TestGridSearch::nextMatch_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // -1: none
    // Rows: 0 Anna, 1 Béla, 2 Anikó, 3 Csaba, 4 András
    QTest::newRow("from a non-match: the first match") << 1 << "an" << 0;
    QTest::newRow("from a match: the next one") << 0 << "an" << 2;
    QTest::newRow("from the last match: wraps to the first") << 4 << "an" << 0;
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

void TestGridSearch::elapsed()
{
    QCOMPARE(GridSearch::elapsedText(0), QStringLiteral("00:00:00"));
    QCOMPARE(GridSearch::elapsedText(3723999), QStringLiteral("01:02:03"));
}

void TestGridSearch::bookmarks()
{
    GridSearch::Bookmarks marks;
    QVERIFY(!marks.recall(3).has_value());
    QVERIFY(!marks.store(2, {1}));
    QVERIFY(!marks.store(10, {1}));
    QVERIFY(!marks.store(3, {}));
    QVERIFY(marks.store(3, {7}));
    QVERIFY(marks.store(9, {QStringLiteral("a"), 2}));
    QVERIFY(marks.store(3, {8}));
    QCOMPARE(*marks.recall(3), QVariantList{8});
    QCOMPARE(marks.recall(9)->size(), 2);
    QVERIFY(!marks.recall(4).has_value());
    marks.clear();
    QVERIFY(!marks.recall(3).has_value());
}

QUIB_TEST_MAIN(TestGridSearch)
#include "tst_gridsearch.moc"
