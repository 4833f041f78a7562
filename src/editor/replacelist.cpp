#include "replacelist.h"

#include "textfileformat.h"

#include "frame/messagetable.h"
#include "shared/stringutils.h"

#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

ReplaceRule SplitReplaceRule(const QString &line, QChar separator)
{
    const qsizetype at = line.indexOf(separator);
    if (at <= 0)
        return {};
    return {line.left(at), line.mid(at + 1, 255)};
}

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
    if (text.endsWith(u'\n'))
        text.chop(1);
    *lines = text.split(u'\n');
    for (QString &line : *lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return true;
}

QStringList ReplaceListWarnings(const QStringList &lines, QChar separator)
{
    QStringList finds;
    QStringList repls;
    finds.reserve(lines.size());
    for (const QString &line : lines) {
        const ReplaceRule rule = SplitReplaceRule(line, separator);
        finds.append(rule.find.toLower());
        repls.append(rule.replacement.toLower());
    }
    const MessageTable &mt = MessageTable::instance();
    QStringList warnings;
    const qsizetype n = lines.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (finds.at(i).isEmpty())
            continue;
        for (qsizetype j = i + 1; j < n; ++j) {
            if (!finds.at(j).isEmpty() && finds.at(j).contains(finds.at(i)))
                warnings.append(mt.format(31, {lines.at(j), lines.at(i)}));
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype j = i + 1; j < n; ++j) {
            if (!finds.at(j).isEmpty() && repls.at(i).contains(finds.at(j)))
                warnings.append(mt.format(32, {lines.at(i), lines.at(j)}));
        }
    }
    return warnings;
}

bool LoadReplaceList(const QString &fileName, QChar separator, QStringList *lines,
                     QStringList *warnings, QString *error)
{
    if (!ReadReplaceListLines(fileName, lines, error))
        return false;
    *warnings = ReplaceListWarnings(*lines, separator);
    return true;
}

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

QStringList ReplaceLogRow::fields() const
{
    QStringList out{file, QString::number(line), before, after};
    if (fromList)
        out << find << replacement;
    return out;
}

int ReplaceInDocument(QTextDocument *doc, const QString &find, const QString &repl,
                      LineReplaceOptions options, const QString &caption,
                      const std::function<bool(const QString &, const QString &)> &confirm,
                      QList<ReplaceLogRow> *log, bool logRule,
                      const std::function<bool(int line)> &afterLine)
{
    // The callbacks may run the event loop, and the document may go with its
    // window meanwhile.
    const QPointer<QTextDocument> alive(doc);
    int changed = 0;
    int lineNo = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        ++lineNo;
        const QString before = block.text();
        const QString after = ReplaceInLine(before, find, repl, options);
        const bool write = after != before && (!confirm || confirm(before, after));
        if (!alive)
            break;
        if (write) {
            QTextCursor c(block);
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            c.insertText(after);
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
        if (afterLine && afterLine(lineNo))
            break;
        if (!alive)
            break;
    }
    return changed;
}

QString ReplaceLogCsv(const QList<ReplaceLogRow> &rows)
{
    QString out;
    for (const ReplaceLogRow &row : rows) {
        QStringList quoted;
        for (const QString &field : row.fields())
            quoted.append(u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"');
        out += quoted.join(u',') + u'\n';
    }
    return out;
}

QList<QStringList> ParseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool inQuotes = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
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
    if (any) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

bool SaveReplaceLog(const QString &fileName, const QList<ReplaceLogRow> &rows, QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    file.write(ReplaceLogCsv(rows).toUtf8());
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
