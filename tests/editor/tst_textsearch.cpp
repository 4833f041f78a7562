/*
 * Checks the search and replace logic on plain strings, without the dialogs. RangeFor turns a
 * range choice into a span, Find looks for a match that lies wholly inside it, PlaceMatch says
 * where caret and anchor go, and NextStart derives from that caret where the following search
 * begins. ReplaceInteractive repeats the search over a target and asks a callback about each match
 * until yes to all is given. It is run here on StringTarget and, in the last case, on
 * TextEditTarget over a real QTextEdit.
 */
#include "editor/textsearch.h"
#include "quibtest.h"

#include <QTextEdit>

using namespace TextSearch;

class TestTextSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ranges_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<qsizetype>("selStart");
        QTest::addColumn<qsizetype>("selLength");
        QTest::addColumn<qsizetype>("start");
        QTest::addColumn<qsizetype>("length");
        // text length 20
        QTest::newRow("everywhere")
            << 0 << qsizetype(5) << qsizetype(3) << qsizetype(0) << qsizetype(20);
        QTest::newRow("selection")
            << 1 << qsizetype(5) << qsizetype(3) << qsizetype(5) << qsizetype(3);
        // The caret counts as the start of the selection, so a selection of 3 at 5 gives a span of
        // 5, not 8.
        QTest::newRow("start to caret")
            << 2 << qsizetype(5) << qsizetype(3) << qsizetype(0) << qsizetype(5);
        // An empty span is a valid result and must stay empty; it does not fall back to the whole
        // text.
        QTest::newRow("caret at 0")
            << 2 << qsizetype(0) << qsizetype(0) << qsizetype(0) << qsizetype(0);
        // The span starts at 5 and so includes the selection itself: 20 - 5 = 15 characters.
        QTest::newRow("caret to end")
            << 3 << qsizetype(5) << qsizetype(3) << qsizetype(5) << qsizetype(15);
    }
    void ranges()
    {
        QFETCH(int, range);
        QFETCH(qsizetype, selStart);
        QFETCH(qsizetype, selLength);
        const Span s = RangeFor(range, 20, selStart, selLength);
        QTEST(s.start, "start");
        QTEST(s.length, "length");
    }

    void find_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("what");
        QTest::addColumn<qsizetype>("from");
        QTest::addColumn<qsizetype>("end");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<qsizetype>("expected");
        const QString t = QStringLiteral("Alma almafa ALMA");
        QTest::newRow("any case") << t << "alma" << qsizetype(0) << qsizetype(16) << false << false
                                  << qsizetype(0);
        // "Alma" at 0 differs in its first letter, so the first exact match is the beginning of
        // "almafa" at 5.
        QTest::newRow("case-sensitive")
            << t << "alma" << qsizetype(0) << qsizetype(16) << false << true << qsizetype(5);
        // Starting at 1 passes over "Alma" at 0. The match at 5 is followed by "f" and so is not a
        // whole word, which leaves "ALMA" at 12.
        QTest::newRow("whole word skips almafa")
            << t << "alma" << qsizetype(1) << qsizetype(16) << true << false << qsizetype(12);
        // Both conditions have to hold for the same match: the one at 5 has the right case but is
        // not a whole word, the one at 12 is a whole word in the wrong case.
        QTest::newRow("whole + case: none")
            << t << "alma" << qsizetype(1) << qsizetype(16) << true << true << qsizetype(-1);
        // "almafa" starts at 5 and ends at 11, one past the limit of 10. Starting inside the range
        // is not enough.
        QTest::newRow("match must end inside range")
            << t << "almafa" << qsizetype(0) << qsizetype(10) << false << false << qsizetype(-1);
        QTest::newRow("empty text never matches")
            << t << "" << qsizetype(0) << qsizetype(16) << false << false << qsizetype(-1);
        // Case folding has to cover letters outside ASCII too, so "ÁRVÍZ" at 1 matches before the
        // lower-case word at 7.
        QTest::newRow("accented letters fold")
            << QStringLiteral("xÁRVÍZ árvíz") << QStringLiteral("árvíz") << qsizetype(0)
            << qsizetype(12) << false << false << qsizetype(1);
    }
    void find()
    {
        QFETCH(QString, text);
        QFETCH(QString, what);
        QFETCH(qsizetype, from);
        QFETCH(qsizetype, end);
        QFETCH(bool, whole);
        QFETCH(bool, caseSensitive);
        // The two flags are filled in by position, whole word first and case second, so their
        // order matters here.
        QTEST(Find(text, what, from, end, TextSearch::Options{whole, caseSensitive}), "expected");
    }

    // Range 1 fixed on a selection that does not start at 0: the next search
    // stops at that selection's end even though the caret moved.
    void nextStopsAtSelectionEnd()
    {
        const QString text = QStringLiteral("ab ab [ab ab] ab ab");
        const Span span = RangeFor(InSelection, text.size(), 7, 5); // "ab ab"
        qsizetype p = Find(text, QStringLiteral("ab"), span.start, span.end(), {});
        QCOMPARE(p, 7);
        p = Find(text, QStringLiteral("ab"), NextStart(SelectMatch, p, 2, 2), span.end(), {});
        QCOMPARE(p, 10);
        // The search resumes behind the match at 10. The next "ab" starts at 14, beyond the span's
        // end of 12, so the result is -1.
        p = Find(text, QStringLiteral("ab"), NextStart(SelectMatch, p, 2, 2), span.end(), {});
        QCOMPARE(p, -1);
    }

    // With the caret before the match the next search starts after it, so
    // the same match is not found again.
    void caretBeforeDoesNotRefind()
    {
        const QString text = QStringLiteral("xx xx");
        qsizetype p = Find(text, QStringLiteral("xx"), 0, text.size(), {});
        // Position and anchor are both 0, a bare caret in front of the match with nothing
        // selected.
        const Caret c = PlaceMatch(p, 2, BeforeMatch);
        QCOMPARE(c.position, 0);
        QCOMPARE(c.anchor, 0);
        // The caret alone would lead back to 0, so the match length of 2 is added. The search
        // starts at 2 and finds the match at 3.
        p = Find(text, QStringLiteral("xx"), NextStart(BeforeMatch, c.position, 0, 2), text.size(),
                 {});
        QCOMPARE(p, 3);
        const Caret after = PlaceMatch(p, 2, AfterMatch);
        QCOMPARE(after.position, 5);
        // After the match the caret already stands behind it at 3 + 2 = 5. Adding the length again
        // would skip two characters unseen.
        QCOMPARE(NextStart(AfterMatch, after.position, 0, 2), 5);
    }

    // The first three replacements contain the find text at their end, at their start and twice
    // over. A run that looked into its own output would replace again and grow without end. The
    // empty replacement tests the other direction, where the text shrinks and later matches move
    // left.
    void yesToAllReplacesEachOriginalOnce_data()
    {
        QTest::addColumn<QString>("repl");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ends with find") << "aX"
                                        << "aX-aX-aX";
        QTest::newRow("starts with find") << "Xa"
                                          << "Xa-Xa-Xa";
        QTest::newRow("doubled") << "XX"
                                 << "XX-XX-XX";
        QTest::newRow("shorter") << ""
                                 << "--";
    }
    void yesToAllReplacesEachOriginalOnce()
    {
        QFETCH(QString, repl);
        StringTarget target(QStringLiteral("X-X-X"));
        int asked = 0;
        int allCalls = 0;
        const ReplaceResult r = ReplaceInteractive(
            target, QStringLiteral("X"), repl, RangeFor(Everywhere, 5, 0, 0), true,
            TextSearch::Options{false, true},
            [&](qsizetype) {
                ++asked;
                // Yes to all on the first question settles the other two matches, so the question
                // is counted once while three replacements are made. The second callback reports
                // that moment and must also run just once.
                return int(AnswerYesToAll);
            },
            [&] { ++allCalls; });
        QTEST(target.text(), "expected");
        QCOMPARE(r.count, 3);
        QCOMPARE(asked, 1);
        QCOMPARE(allCalls, 1);
        QVERIFY(r.yesToAll);
    }

    // A fixed range (the selection) moves its end with the replacements.
    void fixedRangeFollowsReplacements()
    {
        StringTarget target(QStringLiteral("a a a | a a"));
        // The span covers "a a a", positions 0 to 5. Each replacement adds two characters, so the
        // end has to move to 7, 9 and 11. Left at 5, it would cut off the third match, which
        // stands at 8 by then; moved too far, it would let in the two behind the bar.
        const Span span = RangeFor(InSelection, 11, 0, 5);
        const ReplaceResult r =
            ReplaceInteractive(target, QStringLiteral("a"), QStringLiteral("bbb"), span, false, {},
                               [](qsizetype) { return int(AnswerYes); });
        QCOMPARE(r.count, 3);
        QCOMPARE(target.text(), QStringLiteral("bbb bbb bbb | a a"));
    }

    void noSkipsAndAbortEnds()
    {
        StringTarget target(QStringLiteral("q q q q"));
        // The matches stand at 0, 2, 4 and 6. No leaves the first and moves on, 0 asks about
        // position 2 a second time, yes replaces it, and abort at 4 ends the run before 6 is
        // reached.
        QList<int> answers{AnswerNo, 0 /* closed: asked again */, AnswerYes, AnswerAbort};
        QList<qsizetype> positions;
        const ReplaceResult r =
            ReplaceInteractive(target, QStringLiteral("q"), QStringLiteral("Z"),
                               RangeFor(0, 7, 0, 0), true, {}, [&](qsizetype p) {
                                   positions.append(p);
                                   return answers.takeFirst();
                               });
        QCOMPARE(positions, (QList<qsizetype>{0, 2, 2, 4}));
        QCOMPARE(target.text(), QStringLiteral("q Z q q"));
        // Replacements made before the abort are kept and counted; aborting does not undo them.
        QCOMPARE(r.count, 1);
        QVERIFY(r.aborted);
        QVERIFY(!r.yesToAll);
    }

    // An empty text would match at any position without moving the search forward, so it is turned
    // down before the question is asked. The callback would answer yes to all, so a missing
    // refusal would show up in the text and the counter.
    void emptyFindIsRefused()
    {
        StringTarget target(QStringLiteral("abc"));
        int asked = 0;
        const ReplaceResult r = ReplaceInteractive(target, QString(), QStringLiteral("x"),
                                                   RangeFor(0, 3, 0, 0), true, {}, [&](qsizetype) {
                                                       ++asked;
                                                       return int(AnswerYesToAll);
                                                   });
        QVERIFY(!r.found);
        QCOMPARE(asked, 0);
        QCOMPARE(target.text(), QStringLiteral("abc"));
    }

    // Over a real text control, with a line break typed as codes.
    void textEditLineBreak()
    {
        QTextEdit edit;
        edit.setPlainText(QStringLiteral("one;two"));
        // The target works on the given control, so the results are read from the edit itself.
        TextEditTarget target(&edit);
        const ReplaceResult r = ReplaceInteractive(target, QStringLiteral(";"),
                                                   QStringLiteral("\n"), RangeFor(0, 7, 0, 0), true,
                                                   {}, [](qsizetype) { return int(AnswerYes); });
        QCOMPARE(r.count, 1);
        // The line feed has to arrive as a real paragraph break, which the block count shows; the
        // plain text alone would look the same for a line separator inside one block.
        QCOMPARE(edit.document()->blockCount(), 2);
        QCOMPARE(edit.toPlainText(), QStringLiteral("one\ntwo"));
    }
};

QUIB_TEST_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
