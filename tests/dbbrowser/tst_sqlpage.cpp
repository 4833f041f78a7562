/*
 * Checks the functions behind an SQL page on plain texts and tsqls values, with no window
 * involved. One group looks at a statement's text: which image it gets, how it splits into lines,
 * whether it is an edit command and which lines are comments. Another records runs in a page's
 * history and steps through it, where History, HistoryIndex and SQL change together. The last
 * writes a page to file bytes and reads it back, including the choice between windows-1250 and
 * UTF-8.
 */
#include "dbbrowser/sqlpage.h"
#include "platform/codepage.h"
#include "quibtest.h"

class TestSqlPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statementImage_data();
    void statementImage();
    void textLines_data();
    void textLines();
    void editCommand_data();
    void editCommand();
    void commentLinesLeftOut();
    void repeatedRunKeepsOneHistoryEntry();
    void historyBrowsing();
    void neverRunPageHasTwoHeaderLines();
    void runPageHeader();
    void readerDropsHashLinesAndTakesLastCaption();
    void encoding_data();
    void encoding();
    void dateTimeText();
};

// The image follows the first word, in any case. Where that word is unknown the current image is
// returned, so the last three rows pass in a number and expect the same one back.
void TestSqlPage::statementImage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("image");
    QTest::newRow("select") << "SELECT * FROM t" << 0 << int(SqlPage::ImgSelect);
    // A semicolon makes a script of a select, but not of an edit: there the semicolon belongs to
    // the command, as the editCommand rows show.
    QTest::newRow("select with ;") << "select * from t;" << 0 << int(SqlPage::ImgScript);
    QTest::newRow("edit without ;") << "edit t" << 0 << int(SqlPage::ImgEdit);
    QTest::newRow("edit with ;") << "Edit t;" << 0 << int(SqlPage::ImgEdit);
    QTest::newRow("create") << "create table x (a int)" << 0 << int(SqlPage::ImgCreate);
    QTest::newRow("alter") << "alter table x add b int" << 0 << int(SqlPage::ImgAlter);
    QTest::newRow("drop") << "drop table x" << 0 << int(SqlPage::ImgDrop);
    QTest::newRow("delete") << "delete from x" << 0 << int(SqlPage::ImgDelete);
    QTest::newRow("insert") << "insert into x values (1)" << 0 << int(SqlPage::ImgInsert);
    // Update has no image of its own and shares the one of edit.
    QTest::newRow("update") << "update x set a = 1" << 0 << int(SqlPage::ImgEdit);
    // The word has to stand at the very start; even one blank before it makes the text unknown.
    QTest::newRow("leading blank keeps") << " select 1" << 3 << 3;
    QTest::newRow("unknown keeps") << "with q as (select 1) select * from q" << 7 << 7;
    QTest::newRow("empty keeps") << "" << 0 << 0;
}

void TestSqlPage::statementImage()
{
    QFETCH(QString, text);
    QFETCH(int, current);
    QFETCH(int, image);
    QCOMPARE(SqlPage::statementImage(text, current), image);
}

void TestSqlPage::textLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // An empty text has no lines at all, not one empty line.
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("one") << "a" << QStringList{"a"};
    // A break at the end closes the last line and does not open another; breaks at the start do
    // give empty lines, as the last row shows.
    QTest::newRow("trailing break") << "a\n" << QStringList{"a"};
    QTest::newRow("crlf") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("lone cr") << "a\rb" << QStringList{"a", "b"};
    QTest::newRow("empty lines") << "\n\nx" << QStringList{"", "", "x"};
}

void TestSqlPage::textLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(SqlPage::textLines(text), lines);
}

void TestSqlPage::editCommand_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isEdit");
    QTest::addColumn<QString>("table");
    // The table name is all the text between the blank after edit and the first semicolon. It is
    // not trimmed, so "EDIT My Table ;x" gives "My Table " with its last blank, and the x is
    // ignored.
    QTest::newRow("plain") << "edit t;" << true << "t";
    QTest::newRow("case and blanks kept") << "EDIT My Table ;x" << true << "My Table ";
    QTest::newRow("no semicolon") << "edit t" << false << "";
    QTest::newRow("not edit") << "select 1;" << false << "";
    // The word has to end after edit, or each longer word beginning with it would count as the
    // command.
    QTest::newRow("editor") << "editor t;" << false << "";
}

void TestSqlPage::editCommand()
{
    QFETCH(QString, text);
    QFETCH(bool, isEdit);
    QFETCH(QString, table);
    QString found;
    QCOMPARE(SqlPage::editCommand(text, &found), isEdit);
    // The name is compared only for a real edit command; what the output holds otherwise is left
    // open.
    if (isEdit)
        QCOMPARE(found, table);
}

void TestSqlPage::commentLinesLeftOut()
{
    // Only a hash at the start of the line with a blank after it marks a comment. This is narrower
    // than reading a page file, where "#hash line" is dropped as well.
    const QStringList lines{"# note", "#not a comment", "select 1", "  # indented"};
    QCOMPARE(SqlPage::withoutCommentLines(lines),
             (QStringList{"#not a comment", "select 1", "  # indented"}));
}

// Running a text again moves its entry to the front and adds no second one: after 1, 2, 1 the list
// is 1, 2. The index goes back to 0, the newest entry.
void TestSqlPage::repeatedRunKeepsOneHistoryEntry()
{
    tsqls page;
    SqlPage::recordRun(page, "select 1");
    SqlPage::recordRun(page, "select 2");
    SqlPage::recordRun(page, "select 1");
    QCOMPARE(page.History, (QStringList{"select 1", "select 2"}));
    QCOMPARE(page.HistoryIndex, 0);
}

void TestSqlPage::historyBrowsing()
{
    tsqls page;
    // The page's own text, different from both runs, so the checks can tell when it is returned in
    // place of a history entry.
    page.SQL = {"select 3"};
    SqlPage::recordRun(page, "select 1");
    SqlPage::recordRun(page, "select 2"); // History: 2, 1; index 0
    // Older from the newest entry.
    QCOMPARE(SqlPage::olderHistoryEntry(page, "select 2"), QStringLiteral("select 1"));
    QCOMPARE(page.HistoryIndex, 1);
    // Past the oldest: the page's own text, the index stays.
    QCOMPARE(SqlPage::olderHistoryEntry(page, "select 1"), QStringLiteral("select 3"));
    QCOMPARE(page.HistoryIndex, 1);
    // One step newer, from index 1 to 0, starting from the page's own text that the call before
    // returned.
    QCOMPARE(SqlPage::newerHistoryEntry(page, "select 3"), QStringLiteral("select 2"));
    QCOMPARE(page.HistoryIndex, 0);
    // Past the newest: the page's own text, the index stays.
    QCOMPARE(SqlPage::newerHistoryEntry(page, "select 2"), QStringLiteral("select 3"));
    QCOMPARE(page.HistoryIndex, 0);
    // A text typed over an entry becomes the page's text before moving.
    QCOMPARE(SqlPage::olderHistoryEntry(page, "select 9"), QStringLiteral("select 1"));
    // "select 9" differs from the entry at the index, "select 2", so it was saved before the move.
    // The texts passed in earlier equalled the current entry or the page's text, which is why
    // "select 3" lasted until here.
    QCOMPARE(page.SQL, QStringList{"select 9"});
}

void TestSqlPage::neverRunPageHasTwoHeaderLines()
{
    tsqls page;
    page.Caption = "Első lap";
    page.SQL = {"select *", "from t"};
    // A page that was never run has no dates and no row count to write, so only Run and Caption
    // come before the SQL. The ő fits windows-1250, hence no byte order mark.
    QCOMPARE(SqlPage::pageFileBytes(page),
             CodePage::toWin1250("# Run=0\r\n# Caption=Első lap\r\nselect *\r\nfrom t\r\n"));
}

void TestSqlPage::runPageHeader()
{
    tsqls page;
    page.Caption = "c";
    page.Run = true;
    page.BeginDate = QDateTime(QDate(2024, 3, 5), QTime(14, 2, 11));
    // An end at midnight is written without a time, so its header line stops after the date.
    page.EndDate = QDateTime(QDate(2024, 3, 6), QTime(0, 0));
    // Written as it stands: a negative row count is not left out of the header.
    page.Rows = -1;
    page.SQL = {"select 1"};
    QCOMPARE(SqlPage::pageFileBytes(page), QByteArray("# Run=1\r\n"
                                                      "# BeginDate=2024.03.05. 14:02:11\r\n"
                                                      "# EndDate=2024.03.06.\r\n"
                                                      "# Rows=-1\r\n"
                                                      "# Caption=c\r\n"
                                                      "select 1\r\n"));
}

// The caption is taken from the last "# Caption=" line even if it stands in the middle of the
// statement, and lines starting with a hash are left out of the SQL. The accented bytes are UTF-8
// without a byte order mark, so the reader has to recognise them by their form.
void TestSqlPage::readerDropsHashLinesAndTakesLastCaption()
{
    const QByteArray file = "# Run=1\r\n# Caption=Első\r\n#Caption=x\r\nselect a\r\n"
                            "#hash line\r\n# Caption=Napi lekérdezés\r\nfrom t\r\n";
    const SqlPage::PageFileContent content = SqlPage::readPageFile(file);
    QVERIFY(content.hasCaption);
    QCOMPARE(content.caption, QStringLiteral("Napi lekérdezés"));
    QCOMPARE(content.sql, (QStringList{"select a", "from t"}));

    // A file without a header has to be told apart from one with an empty caption, hence the
    // separate flag.
    const SqlPage::PageFileContent bare = SqlPage::readPageFile("select 1\n");
    QVERIFY(!bare.hasCaption);
    QCOMPARE(bare.sql, QStringList{"select 1"});
}

void TestSqlPage::encoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("Hungarian fits windows-1250") << "select 'árvíztűrő tükörfúrógép'" << false;
    QTest::newRow("euro sign fits") << "select '€'" << false;
    QTest::newRow("arrow needs UTF-8") << "select 'a → b'" << true;
    QTest::newRow("Cyrillic needs UTF-8") << "select 'Жизнь'" << true;
    // Both letters exist in windows-1250, as the bytes C3 A2, but these are also valid UTF-8 for
    // â. Written in 8 bits the text would come back changed, so UTF-8 with a byte order mark is
    // used.
    QTest::newRow("8-bit bytes that read as UTF-8") << "select 'Ă˘'" << true;
}

void TestSqlPage::encoding()
{
    QFETCH(QString, text);
    QFETCH(bool, utf8);
    tsqls page;
    // The text goes into both caption and SQL, so each of them passes through the chosen encoding.
    page.Caption = text;
    page.SQL = {text};
    const QByteArray bytes = SqlPage::pageFileBytes(page);
    QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), utf8);
    // Nothing is lost either way.
    const SqlPage::PageFileContent back = SqlPage::readPageFile(bytes);
    QCOMPARE(back.caption, text);
    QCOMPARE(back.sql, QStringList{text});
}

void TestSqlPage::dateTimeText()
{
    // The hour has no leading zero, while minutes and seconds have two digits: 9:05:07.
    QCOMPARE(SqlPage::dateTimeText(QDateTime(QDate(2001, 12, 31), QTime(9, 5, 7))),
             QStringLiteral("2001.12.31. 9:05:07"));
    QCOMPARE(SqlPage::dateTimeText(QDateTime(QDate(2001, 12, 31), QTime(0, 0))),
             QStringLiteral("2001.12.31."));
}

QUIB_TEST_MAIN(TestSqlPage)
#include "tst_sqlpage.moc"
