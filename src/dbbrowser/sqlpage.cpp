/*
 * Handles a page's text and run history without touching a widget, and turns a page into file
 * bytes and back. Texts are held as one string or as lines, with textLines() and linesText()
 * between the two forms. The run checks build on each other: runsByItself() first asks
 * runsWhenEntered(), which asks editCommand(). Files go out through encodeOwnText() and come in
 * through decodeOwnText(), whose rules for the encoding must stay matched.
 */
#include "sqlpage.h"

#include "platform/codepage.h"
#include "shared/stringutils.h"

namespace {

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");
const QString kCaptionHeader = QStringLiteral("# Caption=");

// lower must already be in lower case. This is a bare prefix test: "selection" begins with
// "select" too.
bool beginsWith(const QString &lower, const char *word)
{
    return lower.startsWith(QLatin1String(word));
}

} // namespace

namespace SqlPage {

int statementImage(const QString &text, int current)
{
    const QString lower = text.toLower();
    // Tested before the semicolon, since "edit orders;" has one and would otherwise count as a
    // script.
    if (beginsWith(lower, "edit "))
        return ImgEdit;
    if (lower.contains(QLatin1Char(';')))
        return ImgScript;
    static const struct
    {
        const char *word;
        Image image;
    } leading[] = {
        {"select", ImgSelect}, {"create", ImgCreate}, {"alter", ImgAlter}, {"drop", ImgDrop},
        {"delete", ImgDelete}, {"insert", ImgInsert}, {"update", ImgEdit},
    };
    for (const auto &entry : leading) {
        if (beginsWith(lower, entry.word))
            return entry.image;
    }
    return current;
}

QStringList textLines(const QString &text)
{
    return TextLines(text);
}

QString linesText(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

bool editCommand(const QString &text, QString *table)
{
    if (!text.toLower().startsWith(QLatin1String("edit ")))
        return false;
    // The search starts behind the five characters of "edit ". In "edit orders;" the semicolon is
    // at 11, so the table is the 6 characters from 5; "edit ;" is accepted with an empty name.
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'), 5);
    if (semicolon < 0)
        return false;
    if (table)
        *table = text.mid(5, semicolon - 5);
    return true;
}

bool runsWhenEntered(const QString &text)
{
    return text.toLower().startsWith(QLatin1String("select")) || editCommand(text, nullptr);
}

bool runsByItself(const QString &text, SqlDialect dialect)
{
    // Judged on the full text: one that starts with a comment line stops here, before the comment
    // lines are taken out.
    if (!runsWhenEntered(text))
        return false;
    if (editCommand(text, nullptr))
        return true;
    const QStringList statements =
        SqlText::splitStatements(linesText(withoutCommentLines(textLines(text))), dialect);
    return statements.size() == 1 && SqlText::isRowReturning(statements.first());
}

QStringList withoutCommentLines(const QStringList &lines)
{
    QStringList kept;
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("# ")))
            kept << line;
    }
    return kept;
}

void recordRun(tsqls &page, const QString &runText)
{
    // Taken out first so that a text is in the history once: with A, B, C, running C gives C, A,
    // B.
    page.History.removeAll(runText);
    page.History.prepend(runText);
    page.HistoryIndex = 0;
}

namespace {
// Keeps an edited text that was not run, so that browsing can come back to it when there is no
// further entry.
void keepShownText(tsqls &page, const QString &shown)
{
    if (!page.History.contains(shown))
        page.SQL = textLines(shown);
}
} // namespace

QString olderHistoryEntry(tsqls &page, const QString &shown)
{
    keepShownText(page, shown);
    // A new page starts at -1, so the first step gives entry 0, the latest run. At the oldest
    // entry the index stays and the page's own SQL is shown.
    if (page.HistoryIndex + 1 >= 0 && page.HistoryIndex + 1 < page.History.size()) {
        ++page.HistoryIndex;
        return page.History.at(page.HistoryIndex);
    }
    return linesText(page.SQL);
}

QString newerHistoryEntry(tsqls &page, const QString &shown)
{
    keepShownText(page, shown);
    // At index 0 or -1 there is nothing newer: the page's SQL comes back and the index stays.
    if (page.HistoryIndex >= 1 && page.HistoryIndex < page.History.size()) {
        --page.HistoryIndex;
        return page.History.at(page.HistoryIndex);
    }
    return linesText(page.SQL);
}

QString dateTimeText(const QDateTime &when)
{
    QString text = when.date().toString(QStringLiteral("yyyy.MM.dd."));
    if (when.time() != QTime(0, 0))
        text += when.time().toString(QStringLiteral(" H:mm:ss"));
    return text;
}

QByteArray encodeOwnText(const QString &text)
{
    if (CodePage::fitsWin1250(text)) {
        const QByteArray bytes = CodePage::toWin1250(text);
        // The reader takes valid UTF-8 as UTF-8: 8-bit text that happens to
        // be valid UTF-8 ("Ă˘") goes as UTF-8 too, so it reads back the same.
        bool ascii = true;
        // Pure ASCII reads the same either way, so it needs no byte order mark although it is
        // valid UTF-8.
        for (const char c : bytes)
            ascii = ascii && uchar(c) < 0x80;
        if (ascii || !CodePage::isValidUtf8(bytes))
            return bytes;
    }
    return kUtf8Bom + text.toUtf8();
}

QString decodeOwnText(const QByteArray &bytes)
{
    if (bytes.startsWith(kUtf8Bom))
        return QString::fromUtf8(bytes.constData() + kUtf8Bom.size(),
                                 bytes.size() - kUtf8Bom.size());
    // A windows-1250 text with accented letters is practically never valid
    // UTF-8, while pages written by other tools usually are.
    if (CodePage::isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return CodePage::fromWin1250(bytes);
}

QByteArray pageFileBytes(const tsqls &page)
{
    QStringList lines;
    lines << QStringLiteral("# Run=") + QString::number(page.Run ? 1 : 0);
    // The figures are written for a page whose last run succeeded; readPageFile() does not take
    // them back.
    if (page.Run) {
        lines << QStringLiteral("# BeginDate=") + dateTimeText(page.BeginDate);
        lines << QStringLiteral("# EndDate=") + dateTimeText(page.EndDate);
        lines << QStringLiteral("# Rows=") + QString::number(page.Rows);
    }
    // A caption is one line: a line break in it would end the header early.
    QString caption = page.Caption;
    caption.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    lines << kCaptionHeader + caption;
    lines << page.SQL;
    QString text;
    for (const QString &line : std::as_const(lines))
        text += line + QStringLiteral("\r\n");
    return encodeOwnText(text);
}

PageFileContent readPageFile(const QByteArray &bytes)
{
    PageFileContent content;
    const QStringList lines = textLines(decodeOwnText(bytes));
    for (const QString &line : lines) {
        if (line.startsWith(kCaptionHeader)) {
            content.hasCaption = true;
            content.caption = line.mid(kCaptionHeader.size());
        }
        if (!line.startsWith(QLatin1Char('#')))
            content.sql << line;
    }
    return content;
}

} // namespace SqlPage
