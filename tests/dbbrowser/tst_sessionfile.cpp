/*
 * Checks the session file both as written bytes and as content read back. The format is a plain
 * sequence of lines without keys: a value is known by its place, and lists are preceded by their
 * count, so one line too many or too few shifts the meaning of what follows. Tests of the writer
 * build a Content and compare its lines; tests of the reader feed it handmade bytes, good and
 * damaged. Passwords must not reach the file, and texts outside the 8-bit code page must come back
 * unchanged.
 */
#include "dbbrowser/sessionfile.h"
#include "quibtest.h"

class TestSessionFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aliasWindowWritesTwoConnectionLines();
    void passwordsAreNeverWritten();
    void roundTrip();
    void detailBlocksAreReadPast();
    void damagedFilesAreRefused_data();
    void damagedFilesAreRefused();
    void textsBeyondTheCodePageSurvive();
};

namespace {

// Splits written bytes for comparison. Each line ends in a line break, so the split leaves one
// empty text at the end, and just that one is removed; empty lines inside are values and stay.
// Latin-1 is enough here because the é in the expected texts has the same byte in it and in
// windows-1250.
QStringList lines(const QByteArray &bytes)
{
    QStringList out = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// The smallest useful window: one selected page, not from a file, with no table and no query, so
// the expected lines stay short.
SessionFile::Window simpleWindow()
{
    SessionFile::Window window;
    SessionFile::Page page;
    page.fileName = "Névtelen.sql";
    page.caption = "SQL 1.";
    page.sql = {"select 1"};
    page.selected = true;
    window.pages << page;
    return window;
}

} // namespace

void TestSessionFile::aliasWindowWritesTwoConnectionLines()
{
    SessionFile::Content content;
    content.connection.alias = true;
    content.connection.aliasName = "raktar";
    // Given on purpose although an alias is used: the expected lines hold only the alias name, so
    // neither the user name nor the password may appear.
    content.connection.params = {"USER NAME=bob", "PASSWORD=secret"};
    content.window = simpleWindow();
    // The window block reads: table name, number of query lines (0), two flags, number of pages
    // (1), then for the page its file name, from-file flag, caption, number of SQL lines (1), the
    // line itself and the selected flag.
    const QStringList written = lines(SessionFile::write(content));
    QCOMPARE(written, (QStringList{"Alias", "raktar",
                                   // window block
                                   "", "0", "0", "0", "1", "Névtelen.sql", "0", "SQL 1.", "1",
                                   "select 1", "1",
                                   // details, then borrowing windows
                                   "0", "0"}));
}

void TestSessionFile::passwordsAreNeverWritten()
{
    SessionFile::Content content;
    // Covers three spellings: a lower-case key, the short PWD, and a password inside the connect
    // options. In the first two the key stays with an empty value; in the third only the password
    // part is cut out.
    content.connection.params = {"SERVER NAME=db", "USER NAME=bob", "password=secret",
                                 "CONNECT OPTIONS=sslmode=require;password=inline", "PWD=other"};
    content.connection.databaseName = "QPSQL17";
    const QByteArray bytes = SessionFile::write(content);
    QVERIFY(!bytes.contains("secret"));
    QVERIFY(!bytes.contains("inline"));
    QVERIFY(!bytes.contains("other"));
    const QStringList written = lines(bytes);
    // Eight lines: the kind, the count, five parameters and the database name. The count stays 5
    // because a password line is emptied, not removed.
    QCOMPARE(written.mid(0, 8),
             (QStringList{"Temporary", "5", "SERVER NAME=db", "USER NAME=bob",
                          "password=", "CONNECT OPTIONS=sslmode=require;", "PWD=", "QPSQL17"}));
}

void TestSessionFile::roundTrip()
{
    SessionFile::Content content;
    content.connection.params = {"DATABASE NAME=/tmp/a.db"};
    content.connection.databaseName = "QSQLITE3";
    content.window = simpleWindow();
    content.window.tableName = "t";
    content.window.querySql = {"select *", "from t"};
    content.window.queryOpen = true;
    SessionFile::Page second;
    second.fileName = "/home/x/b.sql";
    second.fromFile = true;
    second.caption = "B";
    // Empty first and last lines survive because the number of lines is stored; nothing is
    // trimmed.
    second.sql = {"", "delete from t", ""};
    content.window.pages << second;
    SessionFile::Window borrower = simpleWindow();
    borrower.tableOpen = true;
    borrower.tableName = "u";
    // The second borrower is a default window without pages, which tests that a count of zero is
    // read without taking lines from what follows.
    content.borrowers << borrower << SessionFile::Window();

    SessionFile::Content back;
    QString error;
    QVERIFY2(SessionFile::read(SessionFile::write(content), &back, &error), qPrintable(error));
    QCOMPARE(back.connection.alias, false);
    QCOMPARE(back.connection.params, content.connection.params);
    QCOMPARE(back.connection.databaseName, QStringLiteral("QSQLITE3"));
    QCOMPARE(back.window.tableName, QStringLiteral("t"));
    QCOMPARE(back.window.querySql, content.window.querySql);
    QVERIFY(back.window.queryOpen);
    QVERIFY(!back.window.tableOpen);
    QCOMPARE(back.window.pages.size(), 2);
    QCOMPARE(back.window.pages[1].fileName, second.fileName);
    QVERIFY(back.window.pages[1].fromFile);
    QCOMPARE(back.window.pages[1].sql, second.sql);
    QVERIFY(back.window.pages[0].selected);
    QVERIFY(!back.window.pages[1].selected);
    QCOMPARE(back.borrowers.size(), 2);
    QVERIFY(back.borrowers[0].tableOpen);
    QCOMPARE(back.borrowers[0].tableName, QStringLiteral("u"));
    QCOMPARE(back.borrowers[1].pages.size(), 0);
}

// A detail takes five lines: caption, table, a flag, a text and the number of its children, which
// follow at once. So u (one child) is followed by v (none), and then w stands beside u.
void TestSessionFile::detailBlocksAreReadPast()
{
    // Two detail windows of the first one, one nested under the other: the
    // count holds all three; the borrowing window after them is still read.
    const QByteArray file = "Alias\r\nraktar\r\n"
                            "t\r\n0\r\n1\r\n0\r\n0\r\n"
                            "3\r\n"
                            "t.id -> u.tid\r\nu\r\n1\r\ntid\r\n1\r\n"
                            "u.id -> v.uid\r\nv\r\n1\r\nuid\r\n0\r\n"
                            "Tabla mod: raktar:w\r\nw\r\n0\r\n\r\n0\r\n"
                            "1\r\n"
                            "x\r\n0\r\n0\r\n0\r\n0\r\n0\r\n";
    SessionFile::Content content;
    QString error;
    QVERIFY2(SessionFile::read(file, &content, &error), qPrintable(error));
    // The file says 3, but the top level has two, u and w; v is counted in the file and hangs
    // under u.
    QCOMPARE(content.window.details.size(), 2);
    QCOMPARE(content.window.details[0].children.size(), 1);
    QCOMPARE(content.window.details[0].children[0].tableName, QStringLiteral("v"));
    QCOMPARE(content.borrowers.size(), 1);
    QCOMPARE(content.borrowers[0].tableName, QStringLiteral("x"));
    // Written back the same way.
    QCOMPARE(SessionFile::write(content), file);
}

void TestSessionFile::damagedFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    // The reasons are fragments of the message, which may say more around them; "1. sor" also
    // fixes the line that is blamed.
    QTest::newRow("empty") << QByteArray() << "1. sor: váratlanul véget ért az állomány";
    QTest::newRow("unknown kind") << QByteArray("Remote\r\nx\r\n")
                                  << "1. sor: sem \"Alias\", sem \"Temporary\"";
    // The count promises two query lines but only one is left in the file.
    QTest::newRow("cut short") << QByteArray("Alias\r\nx\r\nt\r\n2\r\na\r\n") << "darabszám";
    QTest::newRow("negative count") << QByteArray("Temporary\r\n-1\r\n") << "darabszám";
    // Does not fit in a 32-bit integer, whose largest value is 2147483647.
    QTest::newRow("huge count") << QByteArray("Temporary\r\n99999999999\r\nx\r\n") << "darabszám";
    // After the table name and a query line count of 0 a flag is due, and only a number is
    // accepted there.
    QTest::newRow("flag") << QByteArray("Alias\r\nx\r\nt\r\n0\r\nyes\r\n0\r\n0\r\n0\r\n0\r\n")
                          << "jelző: yes";
    // The count is 1, but the detail c has a child c2, which makes two.
    QTest::newRow("details do not add up")
        << QByteArray("Alias\r\nx\r\nt\r\n0\r\n0\r\n0\r\n0\r\n"
                      "1\r\nc\r\nu\r\n1\r\nl\r\n1\r\nc2\r\nv\r\n0\r\nl\r\n0\r\n0\r\n")
        << "gyermek-ablakok nem egyeznek";
}

void TestSessionFile::damagedFilesAreRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    SessionFile::Content content;
    QString error;
    QVERIFY(!SessionFile::read(file, &content, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestSessionFile::textsBeyondTheCodePageSurvive()
{
    SessionFile::Content content;
    content.connection.alias = true;
    content.connection.aliasName = "ügyfél";
    content.window = simpleWindow();
    // The arrow and the Cyrillic letters have no place in the 8-bit code page, so the whole file
    // is written as UTF-8 and starts with its byte order mark.
    content.window.pages[0].caption = "Árak → 2024";
    content.window.pages[0].sql = {"select 'Жизнь'"};
    const QByteArray bytes = SessionFile::write(content);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    SessionFile::Content back;
    // The error text is optional: a null pointer is accepted when the caller needs only the
    // result.
    QVERIFY(SessionFile::read(bytes, &back, nullptr));
    QCOMPARE(back.connection.aliasName, QStringLiteral("ügyfél"));
    QCOMPARE(back.window.pages[0].caption, QStringLiteral("Árak → 2024"));
    QCOMPARE(back.window.pages[0].sql, QStringList{"select 'Жизнь'"});
}

QUIB_TEST_MAIN(TestSessionFile)
#include "tst_sessionfile.moc"
