#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "platform/sqltext.h"

// One SQL page of a database window: a named SQL text with its own run
// history and the figures of its last run.
struct tsqls
{
    QString FileName = QStringLiteral("Névtelen.sql");
    // Set once the page has been saved to or loaded from a file.
    bool FromFile = false;
    QString Caption;
    QStringList SQL;
    // Texts run from this page, most recent first.
    QStringList History;
    // Position in History while browsing; -1 for a new page.
    int HistoryIndex = -1;
    QDateTime BeginDate;
    QDateTime EndDate;
    // Rows affected by the last statement, -1 after a result set.
    qint32 Rows = 0;
    // Set by a successful run, cleared by a failed one.
    bool Run = false;
};

// What the SQL pages do that needs no window: the statement-kind images, the
// editor command, history, and the page file (".sql").
namespace SqlPage {

// The images of the SQL tree, by what a page's text starts with.
enum Image {
    ImgNew = 0,
    ImgSelect = 1,
    ImgCreate = 2,
    ImgAlter = 3,
    ImgDrop = 4,
    ImgDelete = 5,
    ImgEdit = 6, // also "update"
    ImgInsert = 7,
    ImgScript = 8,
    ImageCount = 9,
};

// The image of a page by its text ("edit " first, then any ";", then the
// leading word, compared in lower case without trimming); current when the
// text matches none.
int statementImage(const QString &text, int current);

// The text's lines as a string list takes them: a line break ends a line (CR
// LF, LF or a lone CR), so a text ending in one has no empty last line.
QStringList textLines(const QString &text);
// The lines as one text for the editor ("\n" between them).
QString linesText(const QStringList &lines);

// "edit <table>;": true when the lower-case text begins with "edit " and has
// a ";" after it; *table is the text between the two, as typed.
bool editCommand(const QString &text, QString *table);
// Whether entering a page with this text runs it at once (automatic run):
// it begins with "select", or is an edit command.
bool runsWhenEntered(const QString &text);
// What of such a page runs by itself: an edit command, or a text that is
// exactly one statement giving rows, without its comment lines (a second
// statement would run unasked). The window runs it read-only: the page may
// come from a file, and entering a page is no order to change a database.
bool runsByItself(const QString &text, SqlDialect dialect);
// The lines without the comment lines that a run leaves out (those starting
// with "# ").
QStringList withoutCommentLines(const QStringList &lines);

// A successful run of runText: it goes to the top of the history (moved
// there when it already is an entry) and the index to 0.
void recordRun(tsqls &page, const QString &runText);
// History browsing. shown is the editor's text: when it is not one of the
// history entries it becomes the page's SQL first. The result is the text the
// editor shows next.
QString olderHistoryEntry(tsqls &page, const QString &shown);
QString newerHistoryEntry(tsqls &page, const QString &shown);

// The class library's date-time text: short date, then the time unless it is
// exactly midnight ("2024.03.05. 14:02:11").
QString dateTimeText(const QDateTime &when);

// The program's own 8-bit text files: windows-1250 when every character
// fits, otherwise UTF-8 behind a byte order mark so that nothing is lost
// (also when the 8-bit bytes would read as UTF-8).
QByteArray encodeOwnText(const QString &text);
// Reads such a file: a byte order mark or valid UTF-8 means UTF-8, anything
// else windows-1250.
QString decodeOwnText(const QByteArray &bytes);

// The page file: the "# " header lines, then the page's SQL lines, each line
// ended by CR LF.
QByteArray pageFileBytes(const tsqls &page);

struct PageFileContent
{
    // The text of the last "# Caption=" line, when there is one.
    bool hasCaption = false;
    QString caption;
    // Every line that does not begin with "#".
    QStringList sql;
};
PageFileContent readPageFile(const QByteArray &bytes);

} // namespace SqlPage
