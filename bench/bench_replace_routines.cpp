// Replaces 100,000 matches in a 10 MB text with our routines and with
// QString::replace on the same input, and prints both times.

#include "benchcommon.h"

#include "shared/stringutils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <functional>

namespace {

// Times ReplaceAll and ReplaceAllIgnoreCase against QString::replace in two blocks of main that
// have the same shape. makeText builds the input, bestOf times each contender and hands back its
// last output, and the two outputs are then compared. A difference prints a DIFFERENT line and
// makes the exit code 1, while the times are only printed and cannot fail the run. The expected
// number of replacements rests on makeText putting exactly one match into each segment.
constexpr qsizetype textSize = 10 * 1000 * 1000;
constexpr int matches = 100000;
constexpr int rounds = 5;

// 100 characters per match: filler with near misses, then the match.
QString makeText(const QString &match)
{
    // 10,000,000 / 100,000 gives 100 characters per segment, so a five-letter match leaves 95 for
    // the filler.
    const qsizetype segment = textSize / matches;
    QString filler;
    while (filler.size() < segment - match.size())
        filler += QStringLiteral("Lorem ipsum wor ld WORLe dolor sit amet, ");
    // The 41-character phrase is added three times, to 123 characters, and cut to 95. The filler
    // then ends in "Lorem ipsum w", and joining "world" to it makes "wworld", which adds no second
    // match.
    filler.truncate(segment - match.size());
    QString text;
    text.reserve(textSize);
    for (int i = 0; i < matches; ++i) {
        text += filler;
        text += match;
    }
    return text;
}

// The best of a few rounds, in milliseconds.
double bestOf(const std::function<QString()> &run, QString *result)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        QString out = run();
        // Read before the result is handed over, so that freeing the previous round's string is
        // not timed.
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        best = qMin(best, ms);
        *result = std::move(out);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool ok = true;

    {
        const QString text = makeText(QStringLiteral("world"));
        const QString find = QStringLiteral("world");
        const QString repl = QStringLiteral("planet");
        QString ours, theirs;
        const double oursMs = bestOf([&] { return ReplaceAll(text, find, repl); }, &ours);
        const double theirsMs = bestOf(
            [&] {
                QString work = text;
                // Copying a QString only shares its buffer; detach forces the real copy here, the
                // same work that the copy-only run below measures.
                work.detach();
                return work.replace(find, repl);
            },
            &theirs);
        // The copy QString::replace works on is made inside its timing; take it out.
        const double copyMs = bestOf(
            [&] {
                QString work = text;
                work.detach();
                return work;
            },
            &theirs);
        // The copy-only run has overwritten theirs with the unreplaced text, so the replacement is
        // done once more, untimed, for the comparison.
        theirs = QString(text).replace(find, repl);
        // Noise can make the difference of two best times zero or negative; the floor keeps the
        // ratio's division meaningful.
        const double qtMs = qMax(0.001, theirsMs - copyMs);
        print("replace_all_ms", oursMs);
        print("qstring_replace_ms", qtMs);
        print("replace_all_ratio", oursMs / qtMs);
        // The count also catches the case in which both sides agree but miss matches.
        if (ours != theirs || ours.count(repl) != matches) {
            std::printf("replace_all_result: DIFFERENT\n");
            ok = false;
        }
    }

    {
        // The text differs from find in case only, and the filler's "WORLe" now agrees for four
        // letters before it fails.
        const QString text = makeText(QStringLiteral("WoRlD"));
        const QString find = QStringLiteral("world");
        const QString repl = QStringLiteral("planet");
        QString ours, theirs;
        const double oursMs =
            bestOf([&] { return ReplaceAllIgnoreCase(text, find, repl, false); }, &ours);
        const double theirsMs = bestOf(
            [&] {
                QString work = text;
                work.detach();
                return work.replace(find, repl, Qt::CaseInsensitive);
            },
            &theirs);
        const double copyMs = bestOf(
            [&] {
                QString work = text;
                work.detach();
                return work;
            },
            &theirs);
        theirs = QString(text).replace(find, repl, Qt::CaseInsensitive);
        const double qtMs = qMax(0.001, theirsMs - copyMs);
        print("replace_all_ignore_case_ms", oursMs);
        print("qstring_replace_case_insensitive_ms", qtMs);
        print("replace_all_ignore_case_ratio", oursMs / qtMs);
        if (ours != theirs || ours.count(repl) != matches) {
            std::printf("replace_all_ignore_case_result: DIFFERENT\n");
            ok = false;
        }
    }

    return ok ? 0 : 1;
}
