/*
 * Searches plain text within a range and replaces matches one by one on an answer from the caller.
 * RangeFor turns a dialog's choice into a span, Find looks for the next match in it, and
 * PlaceMatch and NextStart agree on where the caret goes and where the search resumes.
 * ReplaceInteractive drives a Target through the same Find, reading the text again after each
 * answered match because positions shift.
 */
#include "textsearch.h"

#include <QTextCursor>
#include <QTextEdit>

namespace TextSearch {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

Span RangeFor(int range, qsizetype textLength, qsizetype selStart, qsizetype selLength)
{
    // The start is bounded first because the length's limit depends on it: in a text of 10, a
    // selection at 8 of length 5 becomes 8 and 2.
    selStart = qBound<qsizetype>(0, selStart, textLength);
    selLength = qBound<qsizetype>(0, selLength, textLength - selStart);
    switch (range) {
    case InSelection:
        return {selStart, selLength};
    case StartToCaret:
        return {0, selStart};
    case CaretToEnd:
        return {selStart, textLength - selStart};
    default:
        return {0, textLength};
    }
}

bool RangeRunsToEnd(int range)
{
    return range == Everywhere || range == CaretToEnd;
}

qsizetype Find(const QString &text, const QString &what, qsizetype from, qsizetype end,
               Options options)
{
    if (what.isEmpty())
        return -1;
    end = qMin(end, text.size());
    from = qMax<qsizetype>(0, from);
    const Qt::CaseSensitivity cs = options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    while (from + what.size() <= end) {
        const qsizetype p = text.indexOf(what, from, cs);
        // indexOf knows no end, so a match may reach past the range; any later one would lie
        // further out still.
        if (p < 0 || p + what.size() > end)
            return -1;
        if (!options.wholeWord)
            return p;
        const qsizetype after = p + what.size();
        // The neighbours are taken from the whole text, even outside the range: "cat" searched
        // from 3 in "concat" is no whole word, as "n" precedes it.
        const bool startOk = p == 0 || !isWordChar(text.at(p - 1));
        const bool endOk = after >= text.size() || !isWordChar(text.at(after));
        if (startOk && endOk)
            return p;
        // One character on, not a whole match, since candidates can overlap. For "a a" in "xa a a"
        // the match at 1 fails after "x", and the good one at 3 begins inside it.
        from = p + 1;
    }
    return -1;
}

Caret PlaceMatch(qsizetype match, qsizetype length, int placement)
{
    switch (placement) {
    case BeforeMatch:
        return {match, match};
    case AfterMatch:
        return {match + length, match + length};
    default:
        return {match, match + length};
    }
}

qsizetype NextStart(int placement, qsizetype selStart, qsizetype selLength, qsizetype findLength)
{
    // Each case undoes PlaceMatch. For a match at 10 of length 4 all three give 14: 10 + 4 before
    // it, 14 after it, 10 + 4 when selected.
    switch (placement) {
    case BeforeMatch:
        return selStart + findLength;
    case AfterMatch:
        return selStart;
    default:
        return selStart + selLength;
    }
}

void StringTarget::select(qsizetype start, qsizetype length)
{
    selStart = start;
    selLength = length;
}

void StringTarget::replaceSelection(const QString &text)
{
    m_text.replace(selStart, selLength, text);
    // The inserted text stays selected here, whereas TextEditTarget leaves the caret behind it.
    selLength = text.size();
}

TextEditTarget::TextEditTarget(QTextEdit *edit) : m_edit(edit) {}

QString TextEditTarget::text() const
{
    return m_edit ? m_edit->toPlainText() : QString();
}

void TextEditTarget::select(qsizetype start, qsizetype length)
{
    if (!m_edit)
        return;
    QTextCursor c = m_edit->textCursor();
    // The first call moves anchor and caret together, the second only the caret. The control's own
    // selection changes when the cursor copy is set back.
    c.setPosition(int(start));
    c.setPosition(int(start + length), QTextCursor::KeepAnchor);
    m_edit->setTextCursor(c);
}

void TextEditTarget::replaceSelection(const QString &text)
{
    if (!m_edit)
        return;
    QTextCursor c = m_edit->textCursor();
    c.insertText(text);
    m_edit->setTextCursor(c);
}

ReplaceResult ReplaceInteractive(Target &target, const QString &find, const QString &repl,
                                 Span span, bool runsToEnd, Options options,
                                 const std::function<int(qsizetype match)> &ask,
                                 const std::function<void()> &onYesToAll)
{
    ReplaceResult result;
    if (find.isEmpty())
        return result;
    QString text = target.text();
    qsizetype end = runsToEnd ? text.size() : span.end();
    qsizetype p = Find(text, find, span.start, end, options);
    result.found = p >= 0;
    int answer = 0;
    while (p >= 0) {
        target.select(p, find.size());
        if (answer != AnswerYesToAll)
            answer = ask(p);
        // Aborting leaves the current match selected and keeps the replacements already made.
        if (answer == AnswerAbort) {
            result.aborted = true;
            break;
        }
        qsizetype from = p;
        // result.yesToAll marks that onYesToAll has had its turn; answer then stays at "all", so
        // ask is skipped from here on.
        if (answer == AnswerYesToAll && !result.yesToAll) {
            result.yesToAll = true;
            if (onYesToAll)
                onYesToAll();
        }
        if (answer == AnswerYes || answer == AnswerYesToAll) {
            target.replaceSelection(repl);
            ++result.count;
            // A fixed range grows or shrinks with its text: replacing "a" by "bbb" in a range
            // ending at 5 moves the end to 7, so the same original characters stay covered.
            end += repl.size() - find.size();
            from = p + repl.size();
        } else if (answer == AnswerNo) {
            from = p + find.size();
        } else {
            continue; // closed without an answer: the same match again
        }
        text = target.text();
        // The fresh length also takes in changes to the document made while the question was open.
        if (runsToEnd)
            end = text.size();
        p = Find(text, find, from, end, options);
    }
    result.yesToAll = answer == AnswerYesToAll;
    return result;
}

} // namespace TextSearch
