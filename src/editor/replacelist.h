#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QTextDocument;

// Replace-list files, line-by-line replacing and the replace log of the
// batch replace window.

// One rule of a replace-list line: the find text before the first separator
// and at most 255 characters after it. A line without the separator, or with
// it first, has an empty find text and changes nothing.
struct ReplaceRule
{
    QString find;
    QString replacement;
};
ReplaceRule SplitReplaceRule(const QString &line, QChar separator);

// The lines of a replace-list file (UTF-8 when the bytes are valid UTF-8,
// else windows-1250; an empty file is one empty line). False with *error
// when the file cannot be read.
bool ReadReplaceListLines(const QString &fileName, QStringList *lines, QString *error);

// The warnings about a rule list, in the order of the checks: a later find
// text holding an earlier one (message 31), then an earlier replacement
// holding a later find text (message 32). Empty find texts warn of nothing.
// A list of n alike rules gives n²/2 of them, so only the first
// MaxStoredWarnings are kept as text; the rest are only counted.
struct ReplaceListWarningList
{
    static constexpr qsizetype MaxStoredWarnings = 100;
    QStringList stored;
    qsizetype notStored = 0;

    qsizetype total() const { return stored.size() + notStored; }
    bool isEmpty() const { return total() == 0; }
};
ReplaceListWarningList ReplaceListWarnings(const QStringList &lines, QChar separator);

// Reads the file and collects its warnings; false with *error when it cannot
// be read.
bool LoadReplaceList(const QString &fileName, QChar separator, QStringList *lines,
                     ReplaceListWarningList *warnings, QString *error);

struct LineReplaceOptions
{
    bool ignoreCase = false; // "cbCase"
    bool keepCase = false;   // "cbOrig", with ignoreCase only
};
// The line with find replaced by repl (unchanged when find is empty).
QString ReplaceInLine(const QString &line, const QString &find, const QString &repl,
                      LineReplaceOptions options);

// One changed line in the log.
struct ReplaceLogRow
{
    QString file;
    int line = 0; // 1-based
    QString before;
    QString after;
    bool fromList = false; // list runs log the rule as well
    QString find;
    QString replacement;

    QStringList fields() const;
};

// The lines of a document as text, read once and kept in step with what the
// passes below write, so that a list of rules reads the document once rather
// than once per rule and line. Any other change to the document makes it
// read the lines again before the next line is looked at.
class DocumentLines : public QObject
{
public:
    explicit DocumentLines(QTextDocument *doc);

    QTextDocument *document() const { return m_doc; }
    qsizetype count();
    const QString &line(qsizetype k);
    // The line with A to Z folded to small letters, as the case-insensitive
    // replace compares.
    const QString &folded(qsizetype k);
    // Replaces the text of line k in the document; returns how many lines
    // the text takes there (more than one where it holds line breaks).
    qsizetype write(qsizetype k, const QString &text);

private:
    void refresh();

    QPointer<QTextDocument> m_doc;
    QStringList m_lines;
    QStringList m_folded; // empty until asked for
    bool m_stale = true;
    bool m_writing = false;
};

// Replaces find by repl in every paragraph of doc. confirm (may be empty)
// gets the old and the new line and says whether to write it. Each written
// line is logged into *log (when not null) under caption. Returns the number
// of lines changed. stop (may be empty) is asked after every line; true ends
// the pass.
int ReplaceInDocument(QTextDocument *doc, const QString &find, const QString &repl,
                      LineReplaceOptions options, const QString &caption,
                      const std::function<bool(const QString &, const QString &)> &confirm,
                      QList<ReplaceLogRow> *log, bool logRule,
                      const std::function<bool(int line)> &afterLine = {});
// The same over lines kept from an earlier pass on the same document.
int ReplaceInDocument(DocumentLines &lines, const QString &find, const QString &repl,
                      LineReplaceOptions options, const QString &caption,
                      const std::function<bool(const QString &, const QString &)> &confirm,
                      QList<ReplaceLogRow> *log, bool logRule,
                      const std::function<bool(int line)> &afterLine = {});

// The log as comma-separated lines, every field in double quotes with inner
// quotes doubled, so that it reads back with the same columns.
QString ReplaceLogCsv(const QList<ReplaceLogRow> &rows);
// Parses text written by ReplaceLogCsv (used to check what was written).
QList<QStringList> ParseCsv(const QString &text);
// Writes the log (UTF-8) through a temporary file; false with *error.
bool SaveReplaceLog(const QString &fileName, const QList<ReplaceLogRow> &rows, QString *error);
