/*
 * Reads lists of find and replace rules, points out rules in a list that can interfere with one
 * another, applies a rule to a text document line by line, and turns the log of changed lines into
 * CSV and back. A list stays a plain list of lines; SplitReplaceRule cuts one into its two halves.
 * Replacing goes through DocumentLines, a copy of the document's lines that several runs can
 * share, and which rereads the document after a change it did not make itself. Each replaced line
 * can leave a row in the log that SaveReplaceLog writes out.
 */
#include "replacelist.h"

#include "platform/savefile.h"
#include "textfileformat.h"

#include "frame/messagetable.h"
#include "shared/stringutils.h"

#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QStringMatcher>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

// The first separator ends the find text, later ones belong to the replacement: with '=' the line
// "a=b=c" gives "a" and "b=c". A line without a separator, or starting with one, gives an empty
// rule. The replacement is cut after 255 UTF-16 units.
ReplaceRule SplitReplaceRule(const QString &line, QChar separator)
{
    const qsizetype at = line.indexOf(separator);
    if (at <= 0)
        return {};
    return {line.left(at), line.mid(at + 1, 255)};
}

// `lines` is set only after the whole file was read, so a failure leaves the caller's list as it
// was.
bool ReadReplaceListLines(const QString &fileName, QStringList *lines, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    QString text = DecodeTextFile(bytes).text;
    // One final line feed closes the last line and must not add an empty one: "a\r\nb\r\n" gives
    // "a" and "b". An empty file still gives a single empty line.
    if (text.endsWith(u'\n'))
        text.chop(1);
    *lines = text.split(u'\n');
    for (QString &line : *lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return true;
}

// Compares each rule with those after it, ignoring case. Lines that hold no rule keep an empty
// entry, so that an index into `finds` or `repls` also fits `lines`, from which the messages quote
// the original text.
ReplaceListWarningList ReplaceListWarnings(const QStringList &lines, QChar separator)
{
    QStringList finds;
    QStringList repls;
    finds.reserve(lines.size());
    repls.reserve(lines.size());
    for (const QString &line : lines) {
        const ReplaceRule rule = SplitReplaceRule(line, separator);
        finds.append(rule.find.toLower());
        repls.append(rule.replacement.toLower());
    }
    const MessageTable &mt = MessageTable::instance();
    ReplaceListWarningList warnings;
    const auto warn = [&](int message, qsizetype first, qsizetype second) {
        // The number of pairs grows with the square of the list's length, so past the limit
        // warnings are only counted.
        if (warnings.stored.size() < ReplaceListWarningList::MaxStoredWarnings)
            warnings.stored.append(mt.format(message, {lines.at(first), lines.at(second)}));
        else
            ++warnings.notStored;
    };
    const qsizetype n = lines.size();
    // An earlier find text inside a later one, such as "cat" before "catalog": run in list order,
    // the first rule changes the text the second looks for. Equal find texts are reported too.
    // Empty ones are skipped, since every string contains the empty string.
    for (qsizetype i = 0; i < n; ++i) {
        if (finds.at(i).isEmpty())
            continue;
        for (qsizetype j = i + 1; j < n; ++j) {
            if (!finds.at(j).isEmpty() && finds.at(j).contains(finds.at(i)))
                warn(31, j, i);
        }
    }
    // An earlier replacement that holds a later find text: run in list order, the later rule
    // changes what the earlier one has just put in.
    for (qsizetype i = 0; i < n; ++i) {
        if (repls.at(i).isEmpty())
            continue;
        for (qsizetype j = i + 1; j < n; ++j) {
            if (!finds.at(j).isEmpty() && repls.at(i).contains(finds.at(j)))
                warn(32, i, j);
        }
    }
    return warnings;
}

bool LoadReplaceList(const QString &fileName, QChar separator, QStringList *lines,
                     ReplaceListWarningList *warnings, QString *error)
{
    if (!ReadReplaceListLines(fileName, lines, error))
        return false;
    *warnings = ReplaceListWarnings(*lines, separator);
    return true;
}

// `keepCase` counts only together with `ignoreCase`; an exact search inserts the replacement as
// given.
QString ReplaceInLine(const QString &line, const QString &find, const QString &repl,
                      LineReplaceOptions options)
{
    if (find.isEmpty())
        return line;
    if (options.ignoreCase)
        return ReplaceAllIgnoreCase(line, find, repl, options.keepCase);
    if (!line.contains(find))
        return line;
    return ReplaceAll(line, find, repl);
}

// Four columns for a single replacement, six when the row comes from a list and also names its
// rule.
QStringList ReplaceLogRow::fields() const
{
    QStringList out{file, QString::number(line), before, after};
    if (fromList)
        out << find << replacement;
    return out;
}

namespace {

// A to Z folded to small letters and nothing else, as ReplaceAllIgnoreCase
// compares.
QString foldedAscii(const QString &text)
{
    // The result has the same length as the input, and each unit is written once, so the buffer
    // needs no initial filling.
    QString out(text.size(), Qt::Uninitialized);
    const char16_t *src = reinterpret_cast<const char16_t *>(text.constData());
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        dst[i] = (src[i] >= u'A' && src[i] <= u'Z') ? char16_t(src[i] + (u'a' - u'A')) : src[i];
    return out;
}

bool breaksLines(const QString &text)
{
    for (QChar c : text) {
        // U+FDD0 and U+FDD1 are the document's frame marks: written as text,
        // they break the line too.
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == u'\xfdd0' ||
            c == u'\xfdd1')
            return true;
    }
    return false;
}

} // namespace

// Any change to the document other than one made by write() marks the copy stale; it is read again
// at the next access, not at once, so a burst of edits costs one reading.
DocumentLines::DocumentLines(QTextDocument *doc) : m_doc(doc)
{
    if (doc) {
        connect(doc, &QTextDocument::contentsChanged, this, [this] {
            if (!m_writing)
                m_stale = true;
        });
    }
}

void DocumentLines::refresh()
{
    if (!m_stale)
        return;
    // Must be noted before the lists are cleared: folded lines are rebuilt only if a search had
    // already asked for them.
    const bool withFolded = !m_folded.isEmpty();
    m_lines.clear();
    m_folded.clear();
    if (m_doc) {
        m_lines.reserve(m_doc->blockCount());
        for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next())
            m_lines.append(block.text());
    }
    if (withFolded) {
        m_folded.reserve(m_lines.size());
        for (const QString &line : std::as_const(m_lines))
            m_folded.append(foldedAscii(line));
    }
    m_stale = false;
}

qsizetype DocumentLines::count()
{
    refresh();
    return m_lines.size();
}

// The reference points into the cached list and holds only until the next write or rereading; a
// caller that needs the text longer must copy it. `k` must be below count().
const QString &DocumentLines::line(qsizetype k)
{
    refresh();
    return m_lines.at(k);
}

const QString &DocumentLines::folded(qsizetype k)
{
    refresh();
    // The folded lines are made at the first request, so a search that minds case does not pay for
    // them. write() keeps both lists the same length afterwards.
    if (m_folded.size() != m_lines.size()) {
        m_folded.clear();
        m_folded.reserve(m_lines.size());
        for (const QString &line : std::as_const(m_lines))
            m_folded.append(foldedAscii(line));
    }
    return m_folded.at(k);
}

// Replaces line `k` and returns how many lines now stand in its place: 1 normally, more when the
// text splits it, 0 when there is no document or no such line.
qsizetype DocumentLines::write(qsizetype k, const QString &text)
{
    refresh();
    if (!m_doc || k >= m_lines.size())
        return 0;
    QTextCursor c(m_doc->findBlockByNumber(int(k)));
    // The selection stops before the block's end, so the line is replaced without being joined to
    // the next one.
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // The insertion makes the document report a change; without this flag the copy would count as
    // stale after each write and be read anew.
    m_writing = true;
    c.insertText(text);
    m_writing = false;
    // A line break in the text splits the line: the new lines are read in
    // where it stood (reading the whole document again after each such write
    // would make a list run slow).
    const qsizetype added = c.blockNumber() - k;
    if (added > 0 || breaksLines(text)) {
        // Has to be tested before `m_lines` grows, as equal sizes are the sign that the folded
        // lines exist.
        const bool withFolded = m_folded.size() == m_lines.size();
        m_lines.insert(k + 1, added, QString());
        QTextBlock block = m_doc->findBlockByNumber(int(k));
        for (qsizetype i = k; i <= k + added; ++i, block = block.next())
            m_lines[i] = block.text();
        if (withFolded) {
            m_folded.insert(k + 1, added, QString());
            for (qsizetype i = k; i <= k + added; ++i)
                m_folded[i] = foldedAscii(m_lines[i]);
        } else {
            m_folded.clear();
        }
        return added + 1;
    }
    // Without a break the line holds just the text written, so it need not be read back.
    m_lines[k] = text;
    if (k < m_folded.size())
        m_folded[k] = foldedAscii(text);
    return 1;
}

// For a single run. To apply many rules to one document, use the overload below with one
// DocumentLines, which saves reading all lines for each rule.
int ReplaceInDocument(QTextDocument *doc, const QString &find, const QString &repl,
                      LineReplaceOptions options, const QString &caption,
                      const std::function<bool(const QString &, const QString &)> &confirm,
                      QList<ReplaceLogRow> *log, bool logRule,
                      const std::function<bool(int line)> &afterLine)
{
    DocumentLines lines(doc);
    return ReplaceInDocument(lines, find, repl, options, caption, confirm, log, logRule, afterLine);
}

// Returns the number of lines replaced, not of occurrences. Without `confirm` each change is
// written unasked. `afterLine` is called for lines without a match too, and ends the run by
// returning true.
int ReplaceInDocument(DocumentLines &lines, const QString &find, const QString &repl,
                      LineReplaceOptions options, const QString &caption,
                      const std::function<bool(const QString &, const QString &)> &confirm,
                      QList<ReplaceLogRow> *log, bool logRule,
                      const std::function<bool(int line)> &afterLine)
{
    // The callbacks may run the event loop, and the document may go with its
    // window meanwhile.
    const QPointer<QTextDocument> alive(lines.document());
    if (!alive)
        return 0;
    // One search per line with a matcher made once; only a line that holds
    // the find text is replaced, which is where anything can change.
    const bool ignoreCase = options.ignoreCase;
    const QStringMatcher matcher(ignoreCase ? foldedAscii(find) : find, Qt::CaseSensitive);
    int changed = 0;
    // count() is asked again on each turn, because a write or a callback can add or remove lines.
    for (qsizetype k = 0; k < lines.count(); ++k) {
        const int lineNo = int(k + 1);
        const bool holds =
            !find.isEmpty() &&
            matcher.indexIn(QStringView(ignoreCase ? lines.folded(k) : lines.line(k))) >= 0;
        if (holds) {
            // A copy, not a reference: the question and the write can both alter the cached line,
            // while the check and the log still need the old text.
            const QString before = lines.line(k);
            const QString after = ReplaceInLine(before, find, repl, options);
            // A replacement that leaves the line as it was is neither asked about, counted nor
            // logged.
            bool write = after != before && (!confirm || confirm(before, after));
            if (!alive)
                break;
            // The question may have let the line change or go meanwhile.
            write = write && k < lines.count() && lines.line(k) == before;
            if (write) {
                // A replacement holding a line break (a list line with a lone
                // CR) makes lines of its own: go on after them, or one holding
                // the find text would be replaced again without end.
                k += std::max<qsizetype>(lines.write(k, after), 1) - 1;
                ++changed;
                if (log) {
                    ReplaceLogRow row{caption, lineNo, before, after, logRule, {}, {}};
                    if (logRule) {
                        row.find = find;
                        row.replacement = repl;
                    }
                    log->append(row);
                }
            }
        }
        if (afterLine && afterLine(lineNo))
            break;
        if (!alive)
            break;
    }
    return changed;
}

// Every field is quoted and a quote inside it doubled, so commas and line breaks in the logged
// text survive: say "hi" becomes "say ""hi""".
QString ReplaceLogCsv(const QList<ReplaceLogRow> &rows)
{
    // Written straight into one text: a long run logs many rows.
    QString out;
    for (const ReplaceLogRow &row : rows) {
        const QStringList fields = row.fields();
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const QStringView field = fields.at(i);
            if (i > 0)
                out += u',';
            out += u'"';
            qsizetype from = 0;
            for (qsizetype quote; (quote = field.indexOf(u'"', from)) >= 0; from = quote + 1) {
                out += field.sliced(from, quote + 1 - from);
                out += u'"';
            }
            out += field.sliced(from);
            out += u'"';
        }
        out += u'\n';
    }
    return out;
}

// Reads back what ReplaceLogCsv writes, and unquoted fields as well. Outside quotes a CR is
// dropped, so CRLF ends a row like LF. An empty line gives a row with one empty field.
QList<QStringList> ParseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool inQuotes = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (inQuotes) {
            // Up to the next quote at once: logged lines can be long.
            const qsizetype quote = text.indexOf(u'"', i);
            if (quote < 0) {
                field += QStringView(text).sliced(i);
                break;
            }
            field += QStringView(text).sliced(i, quote - i);
            i = quote;
            // A doubled quote stands for one quote and the field goes on; a single one closes the
            // quoted part.
            if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else {
                inQuotes = false;
            }
            continue;
        }
        const QChar c = text.at(i);
        if (c == u'"') {
            inQuotes = true;
            any = true;
        } else if (c == u',') {
            row.append(field);
            field.clear();
            any = true;
        } else if (c == u'\n') {
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
            any = false;
        } else if (c != u'\r') {
            field += c;
            any = true;
        }
    }
    // A last row without a line feed is kept, while text that ends with one adds no empty row.
    if (any) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

// The rows go to QSaveFile's temporary file first; the log under `fileName` is replaced only at
// the commit.
bool SaveReplaceLog(const QString &fileName, const QList<ReplaceLogRow> &rows, QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    file.write(ReplaceLogCsv(rows).toUtf8());
    if (!CommitSaveFile(file)) {
        *error = file.errorString();
        return false;
    }
    return true;
}
