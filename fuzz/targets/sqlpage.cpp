// An SQL page file of any bytes read into a page, and that page saved and
// read back unchanged; what of it runs when the page is entered changes
// nothing.

#include "fuzztarget.h"

#include "dbbrowser/sqlpage.h"

QUIB_FUZZ_TARGET(sqlpage, data, size)
{
    QuibFuzz::initialize();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const SqlPage::PageFileContent content = SqlPage::readPageFile(bytes);
    QUIB_FUZZ_CHECK(content.sql.size() <= bytes.count('\n') + bytes.count('\r') + 1);
    for (const QString &line : content.sql) {
        QUIB_FUZZ_CHECK(!line.startsWith(u'#'));
        QUIB_FUZZ_CHECK(!line.contains(u'\n') && !line.contains(u'\r'));
    }
    QUIB_FUZZ_CHECK(!content.caption.contains(u'\n') && !content.caption.contains(u'\r'));
    QUIB_FUZZ_CHECK(content.hasCaption || content.caption.isEmpty());

    // Entering the page runs it by itself only read-only, and only when it
    // is one statement that gives rows (or the edit command, which opens a
    // table).
    const QString text = SqlPage::linesText(content.sql);
    if (SqlPage::runsByItself(text, SqlDialect::SQLite) && !SqlPage::editCommand(text, nullptr)) {
        const QString run = SqlPage::linesText(SqlPage::withoutCommentLines(content.sql));
        QUIB_FUZZ_CHECK(SqlText::statementCount(run, SqlDialect::SQLite) == 1);
        QUIB_FUZZ_CHECK(QuibFuzz::readOnlyRunChangesNothing(run));
    }

    // Saved as a page that ran and as one that never did: the text and the
    // caption come back, the header lines do not.
    tsqls page;
    page.Caption = content.caption;
    page.SQL = content.sql;
    for (const bool run : {false, true}) {
        page.Run = run;
        page.BeginDate = QDateTime(QDate(2024, 3, 5), QTime(14, 2, 11));
        page.EndDate = page.BeginDate.addSecs(61);
        page.Rows = 7;
        const QByteArray saved = SqlPage::pageFileBytes(page);
        QUIB_FUZZ_CHECK(saved.endsWith("\r\n"));
        const SqlPage::PageFileContent again = SqlPage::readPageFile(saved);
        QUIB_FUZZ_CHECK(again.hasCaption);
        QUIB_FUZZ_CHECK(again.caption == content.caption);
        QUIB_FUZZ_CHECK(again.sql == content.sql);
    }

    // The history keeps one entry per text whatever it held.
    page.History = content.sql;
    page.HistoryIndex = int(page.History.size()) - 1;
    const QString runText = SqlPage::linesText(content.sql);
    SqlPage::recordRun(page, runText);
    QUIB_FUZZ_CHECK(page.HistoryIndex == 0 && page.History.value(0) == runText);
    QUIB_FUZZ_CHECK(page.History.count(runText) == 1);
    SqlPage::olderHistoryEntry(page, runText);
    SqlPage::newerHistoryEntry(page, runText);
    QUIB_FUZZ_CHECK(page.HistoryIndex >= 0 && page.HistoryIndex < page.History.size());
    return 0;
}
