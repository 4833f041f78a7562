#pragma once

#include <QPointer>
#include <QString>
#include <QTextEdit>

#include <functional>

// Finding and replacing text inside a range of a document, shared by the
// find and the replace dialogs. Positions are 0-based character positions of
// the plain text (a QTextDocument's positions count each paragraph break as
// one character, as its plain text does).
namespace TextSearch {

// The four ranges the dialogs offer.
enum Range { Everywhere = 0, InSelection = 1, StartToCaret = 2, CaretToEnd = 3 };
// Where the caret goes on a match.
enum Placement { SelectMatch = 0, BeforeMatch = 1, AfterMatch = 2 };

struct Options
{
    bool wholeWord = false;
    bool caseSensitive = false;
};

struct Span
{
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype end() const { return start + length; }
};

// The range to search, from the document's length and its selection (the
// caret is the selection's start).
Span RangeFor(int range, qsizetype textLength, qsizetype selStart, qsizetype selLength);

// Ranges 0 and 3 run to the document's current end; 1 and 2 end where they
// were fixed.
bool RangeRunsToEnd(int range);

// The first match of what that lies wholly within [from, end), or -1. An
// empty what never matches: a search for nothing would find itself forever.
qsizetype Find(const QString &text, const QString &what, qsizetype from, qsizetype end,
               Options options);

// The selection a match leaves: anchor and caret position.
struct Caret
{
    qsizetype anchor = 0;
    qsizetype position = 0;
};
Caret PlaceMatch(qsizetype match, qsizetype length, int placement);

// Where the next search starts after the previous match was placed: the
// selection's end, just after the match when the caret stands before it, or
// the caret after it.
qsizetype NextStart(int placement, qsizetype selStart, qsizetype selLength, qsizetype findLength);

// A document that the interactive replace works on.
class Target
{
public:
    virtual ~Target() = default;
    virtual QString text() const = 0;
    virtual void select(qsizetype start, qsizetype length) = 0;
    // Replaces the current selection by text.
    virtual void replaceSelection(const QString &text) = 0;
};

// A plain string as target (tests and benchmarks).
class StringTarget : public Target
{
public:
    explicit StringTarget(QString text) : m_text(std::move(text)) {}
    QString text() const override { return m_text; }
    void select(qsizetype start, qsizetype length) override;
    void replaceSelection(const QString &text) override;
    qsizetype selStart = 0;
    qsizetype selLength = 0;

private:
    QString m_text;
};

// A QTextEdit as target; each replacement is one undo step. A control that
// is destroyed meanwhile reads as empty, which ends any run over it.
class TextEditTarget : public Target
{
public:
    explicit TextEditTarget(QTextEdit *edit);
    QString text() const override;
    void select(qsizetype start, qsizetype length) override;
    void replaceSelection(const QString &text) override;

private:
    QPointer<QTextEdit> m_edit;
};

struct ReplaceResult
{
    bool found = false;    // there was a first match
    int count = 0;         // replacements made
    bool yesToAll = false; // the last answer was "all"
    bool aborted = false;
};

// The answers the question gives (the message-box results).
enum Answer { AnswerYes = 6, AnswerNo = 7, AnswerYesToAll = 10, AnswerAbort = 3 };

// Asks, match by match, whether to replace find by repl within span. ask
// gets the match position (already selected) and returns an Answer; any
// other value asks about the same match again. After "all" it is not asked
// any more. Searching always resumes after the inserted text, so a
// replacement that contains the find text is never replaced again and the
// run ends after the matches that were there before it. onYesToAll runs
// once, when "all" is first answered.
ReplaceResult ReplaceInteractive(Target &target, const QString &find, const QString &repl,
                                 Span span, bool runsToEnd, Options options,
                                 const std::function<int(qsizetype match)> &ask,
                                 const std::function<void()> &onYesToAll = {});

} // namespace TextSearch
