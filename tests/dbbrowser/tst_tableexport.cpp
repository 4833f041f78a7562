/*
 * Exports small tables through TableExporter and compares the files byte for byte, in the CSV,
 * fixed width, HTML, INSERT and one-value-per-line formats. A test opens a new database with
 * openFresh(), fills a table through sql(), and mostly calls exportTo(), which writes a numbered
 * file and returns its bytes. Tests that need the error text, side files, bound values or progress
 * use an exporter of their own. Most expectations are windows-1250 bytes with CR LF line ends. The
 * last test holds the fast reading path against the ordinary cursor.
 */
#include "dbtestenv.h"
#include "quibtest.h"

#include "dbbrowser/tableexport.h"
#include "platform/codepage.h"
#include "platform/dbcursor.h"
#include "platform/dbfastcells.h"

#include <QRegularExpression>

#include <QSignalSpy>

// Table export files as they land on disk, read from SQLite and PostgreSQL.
class TestTableExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }
    // Each test, and each data row of it, gets a session of its own; the temporary folder is
    // shared by all of them.
    void init()
    {
        m_session = std::make_unique<DbSession>();
        QVERIFY(m_dir.isValid());
    }
    void cleanup()
    {
        // The session has to end before the databases go, since PostgreSQL doesn't drop one that
        // is still connected.
        m_session.reset();
        m_env.dropDatabases();
    }

    void emptyTableKeepsHeader_data();
    void emptyTableKeepsHeader();
    // Qt Test calls the _data slot first and then runs the test once for each row it added, here
    // one for each backend.
    void csvQuotesAndNumbers_data() { DbTestEnv::addBackendRows(); }
    void csvQuotesAndNumbers();
    void fixedWidthPadsAndDotsNull_data() { DbTestEnv::addBackendRows(); }
    void fixedWidthPadsAndDotsNull();
    void htmlEscapes_data() { DbTestEnv::addBackendRows(); }
    void htmlEscapes();
    void insertStatementsLoadBack_data() { DbTestEnv::addBackendRows(); }
    void insertStatementsLoadBack();
    void insertOptions();
    void perLineMemoModes_data();
    void perLineMemoModes();
    void encodingFollowsValues();
    void onlyQueriesRun_data() { DbTestEnv::addBackendRows(); }
    void onlyQueriesRun();
    void failedFileKeepsOldOne();
    void boundParametersAndColumns();
    void dateFormatPattern();
    void valueTexts_data();
    void valueTexts();
    void htmlNamesItsCharset_data();
    void htmlNamesItsCharset();
    void fastReadingWritesTheSame_data();
    void fastReadingWritesTheSame();

private:
    bool openFresh(const QString &backend);
    // Follows m_db, so openFresh() must have succeeded before this is called.
    QSqlDatabase sql() const { return m_db->connection(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The default query needs a table t with a column id. It sorts by id because SQL promises no
    // row order without ORDER BY, and the files are compared as a whole.
    QByteArray exportTo(TableExportOptions options,
                        const QString &query = QStringLiteral("SELECT * FROM t ORDER BY id"));
    static QByteArray readAll(const QString &file) { return QuibTest::readFile(file); }

    DbTestEnv m_env;
    std::unique_ptr<DbSession> m_session;
    DbDatabase *m_db = nullptr;
    QTemporaryDir m_dir;
    // Counts up over the whole run and is never reset, so the files out1.txt, out2.txt and so on
    // don't meet in the shared folder. fastReadingWritesTheSame() numbers its cursor files from it
    // as well.
    int m_files = 0;
};

// Gives false when there is no database to connect to or the connection fails; callers wrap it in
// QVERIFY so that they stop before sql() is used.
bool TestTableExport::openFresh(const QString &backend)
{
    const DbTestEnv::Target target = m_env.fresh(backend);
    if (target.driver.isEmpty())
        return false;
    m_db = DbTestEnv::connect(*m_session, target);
    return m_db != nullptr;
}

QByteArray TestTableExport::exportTo(TableExportOptions options, const QString &query)
{
    TableExporter exporter;
    exporter.setOptions(options);
    const QString file = path(QStringLiteral("out%1.txt").arg(++m_files));
    if (!exporter.exportQuery(sql(), query, {}, file)) {
        qWarning() << exporter.errorString();
        // A text no export produces, so the caller's comparison fails visibly; an empty array
        // could be taken for an empty file.
        return QByteArray("<failed>");
    }
    return readAll(file);
}

void TestTableExport::emptyTableKeepsHeader_data()
{
    // Adds the "backend" column first, so every row below has to begin with the backend.
    DbTestEnv::addBackendColumn();
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("expected");
    for (const QString &backend : {DbTestEnv::sqlite(), DbTestEnv::postgres()}) {
        // The definitions carry a width after the type: 3 for the integer and 12 from varchar(12).
        QTest::addRow("%s: csv", qPrintable(backend))
            << backend << int(TableExportOptions::Csv)
            << QByteArray("# FieldNames=\r\n# \"id\",\"name\"\r\n"
                          "# FieldDefs=\r\n# \"Integer=3\",\"String=12\"\r\n");
        // This format lists just the names, one on a line, although the test asks for field
        // definitions too.
        QTest::addRow("%s: per line", qPrintable(backend))
            << backend << int(TableExportOptions::PerLine) << QByteArray("# id\r\n# name\r\n");
        // INSERT output has no header lines; with no rows the delete statement is all that
        // remains.
        QTest::addRow("%s: insert", qPrintable(backend))
            << backend << int(TableExportOptions::Insert) << QByteArray("delete from t ;\r\n");
    }
}

// An empty table still gets its header lines and the export succeeds.
void TestTableExport::emptyTableKeepsHeader()
{
    QFETCH(QString, backend);
    QFETCH(int, format);
    QFETCH(QByteArray, expected);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE t (id integer, name varchar(12))"));
    // The same options go to all three formats, and each takes the ones it knows: only INSERT
    // shows the delete and the ";" line end.
    TableExportOptions options;
    options.format = TableExportOptions::Format(format);
    options.header = true;
    options.fieldDefs = true;
    options.tableName = QStringLiteral("t");
    options.deleteFirst = true;
    options.lineEnd = QStringLiteral(";");
    TableExporter exporter;
    exporter.setOptions(options);
    const QString file = path(QStringLiteral("empty.txt"));
    QVERIFY2(exporter.exportQuery(sql(), QStringLiteral("SELECT * FROM t"), {}, file),
             qPrintable(exporter.errorString()));
    // Success with a count of zero: no rows isn't an error.
    QCOMPARE(exporter.rowsWritten(), 0);
    QCOMPARE(readAll(file), expected);
}

// Texts are quoted with their quotes doubled, line breaks and delimiters kept
// inside the quotes; numbers are bare in the C locale; NULL is null.
void TestTableExport::csvQuotesAndNumbers()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    QUIB_EXEC(sql(), QStringLiteral(
                         "CREATE TABLE t (id integer, name varchar(30), price double precision)"));
    // PostgreSQL calls the function chr(), SQLite char(). The replacement is made on the INSERT
    // text alone; on the CREATE statement it would also hit "varchar(".
    QUIB_EXEC(sql(), QStringLiteral("INSERT INTO t VALUES (1, 'say \"hi\", then go', 2.5),"
                                    " (2, 'two' || char(13) || char(10) || 'lines', -0.125),"
                                    " (3, NULL, NULL), (4, '', 1000000)")
                         .replace(QStringLiteral("char("), backend == DbTestEnv::postgres()
                                                               ? QStringLiteral("chr(")
                                                               : QStringLiteral("char(")));
    TableExportOptions options;
    // Rows 3 and 4 show the difference between NULL, written as a bare null, and an empty text,
    // written as a pair of quotes. The million comes out in plain digits, without an exponent.
    QCOMPARE(exportTo(options), QByteArray("1,\"say \"\"hi\"\", then go\",2.5\r\n"
                                           "2,\"two\r\nlines\",-0.125\r\n"
                                           "3,null,null\r\n"
                                           "4,\"\",1000000\r\n"));
}

void TestTableExport::fixedWidthPadsAndDotsNull()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE t (id integer, name varchar(5), flag boolean)"));
    // The NULL row needs NULLS LAST in the queries below: by default SQLite sorts NULLs first and
    // PostgreSQL last. 1234567 has seven digits for a field of six and must come out whole, making
    // its line longer instead of losing a digit.
    QUIB_EXEC(sql(), QStringLiteral("INSERT INTO t VALUES (7, 'ab', true), (NULL, NULL, NULL),"
                                    " (1234567, 'exact', false)"));
    TableExportOptions options;
    options.format = TableExportOptions::FixedWidth;
    options.header = true;
    options.textPad = QStringLiteral("_");
    // Integer: 3 wide, numbers take twice that; varchar(5): 5.
    QCOMPARE(exportTo(options, QStringLiteral("SELECT * FROM t ORDER BY id NULLS LAST")),
             QByteArray("# FieldNames=\r\n# \"id\",\"name\",\"flag\"\r\n"
                        "700000ab___1\r\n"
                        "1234567exact0\r\n"
                        "............\r\n"));
    // Now numbers go to the right: 7 becomes five spaces and the digit, as an empty pad stands for
    // a space. The text pad "_" is still set from above. The NULL row is 6 + 5 = 11 dots, where
    // the first export had 12 with the flag.
    options.numbersRight = true;
    options.numberPad = QString();
    options.header = false;
    QCOMPARE(exportTo(options, QStringLiteral("SELECT id, name FROM t ORDER BY id NULLS LAST")),
             QByteArray("     7ab___\r\n1234567exact\r\n...........\r\n"));
}

void TestTableExport::htmlEscapes()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE t (id integer, name varchar(20))"));
    QUIB_EXEC(sql(), QStringLiteral("INSERT INTO t VALUES (1, 'a<b & \"c\"'), (2, NULL)"));
    TableExportOptions options;
    options.format = TableExportOptions::Html;
    // The name has angle brackets so that the page's title and heading are tested for escaping,
    // not just the cells.
    options.databaseName = QStringLiteral("db<1>");
    options.title = QStringLiteral("t");
    options.fieldDefs = true;
    const QByteArray html = exportTo(options);
    const QList<QByteArray> lines = html.split('\n');
    // Head, names, definitions, two rows and the footer, plus the empty piece after the last line
    // break. Splitting at LF leaves a CR on the end of the others.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], QByteArray("<html><head><meta http-equiv=\"Content-Type\" "
                                  "content=\"text/html; charset=windows-1250\"><title>"
                                  "db&lt;1&gt;:t exportja</title></head><body "
                                  "bgcolor=lightsteelblue><center><h2>db&lt;1&gt;:t exportja"
                                  "</h2></center><font face=arial size=2><table border=1 "
                                  "cellspacing=0 cellpadding=2 bordercolor=gray "
                                  "bgcolor=white>\r"));
    // HTML gets its row of names although options.header isn't set.
    QCOMPARE(lines[1], QByteArray("<tr><td bgcolor=yellow><b>id</b></td><td bgcolor=yellow><b>"
                                  "name</b></td></tr>\r"));
    QCOMPARE(lines[2], QByteArray("<tr><td bgcolor=yellow><i>Integer=3</i></td><td "
                                  "bgcolor=yellow><i>String=20</i></td></tr>\r"));
    QCOMPARE(lines[3], QByteArray("<tr><td align=right>1</td><td>a&lt;b &amp; &quot;c&quot;</td>"
                                  "</tr>\r"));
    QCOMPARE(lines[4], QByteArray("<tr><td align=right>2</td><td align=center>null</td></tr>\r"));
    // Made today, in the short date form of the program's language.
    const QByteArray footer("</table></font><br><br>Quib(r) - K\xE9sz\xFClt:" +
                            QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd. ")).toLatin1());
    QVERIFY2(lines[5].startsWith(footer), lines[5]);
    // The time can't be known beforehand, so only its shape is checked: an hour of one or two
    // digits, then minutes and seconds of two.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d</body></html>\r$"))
                 .match(QString::fromLatin1(lines[5].mid(footer.size())))
                 .hasMatch(),
             lines[5]);
}

// The statements an export writes load back into a copy of the table with
// every value intact: quotes, NULLs, blobs, dates and a name needing quotes.
void TestTableExport::insertStatementsLoadBack()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    const bool pg = backend == DbTestEnv::postgres();
    // Both tables come from one template, so they differ in nothing but the name. The type of the
    // data column is filled in because PostgreSQL says bytea where SQLite says blob.
    const QString create = QStringLiteral("CREATE TABLE %1 (id integer, \"Full Name\" varchar(40), "
                                          "data %2, born date, n numeric(10,2))");
    QUIB_EXEC(sql(), create.arg(QStringLiteral("src"),
                                pg ? QStringLiteral("bytea") : QStringLiteral("blob")));
    QUIB_EXEC(sql(), create.arg(QStringLiteral("\"Copy Of\""),
                                pg ? QStringLiteral("bytea") : QStringLiteral("blob")));
    // Bound values reach the source table without any quoting, so whatever goes wrong later comes
    // from the exported statements.
    QSqlQuery insert(sql());
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO src VALUES (?, ?, ?, ?, ?)")));
    // The byte array is given its length of 4 because it starts with a zero byte, where a C string
    // would end. Row 2 holds typed NULLs, and row 3 has letters outside ASCII and a date before
    // 2000.
    const QList<QVariantList> rows = {
        {1, QStringLiteral("O'Brien \"Bob\"; drop table src;--"), QByteArray("\x00\x01\xFF'", 4),
         QDate(2024, 2, 29), QStringLiteral("12.50")},
        {2, QVariant(QMetaType::fromType<QString>()), QVariant(QMetaType::fromType<QByteArray>()),
         QVariant(QMetaType::fromType<QDate>()), QVariant(QMetaType::fromType<QString>())},
        {3, QStringLiteral("őrült ű"), QByteArray(), QDate(1999, 12, 31), QStringLiteral("-3")},
    };
    for (const QVariantList &row : rows) {
        for (int i = 0; i < row.size(); ++i)
            insert.bindValue(i, row[i]);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }
    TableExportOptions options;
    options.format = TableExportOptions::Insert;
    options.tableName = QStringLiteral("Copy Of");
    options.listColumns = true;
    options.lineEnd = QStringLiteral(";");
    const QByteArray script = exportTo(options, QStringLiteral("SELECT * FROM src ORDER BY id"));
    // Quotes go only where a name needs them: id stays bare, the names with a space don't.
    QVERIFY2(script.startsWith("insert into \"Copy Of\" (id,\"Full Name\","), script.left(80));
    // Works because ő and ű both exist in windows-1250, so the export has no reason to switch to
    // UTF-8.
    const QString text = CodePage::fromWin1250(script);
    // One line is one statement here, which holds only as long as no value in the rows above
    // contains a line break.
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QString statement = line.trimmed();
        statement.chop(1); // the ";" of the line end
        QVERIFY2(m_db->exec(statement), qPrintable(m_db->errorString() + QLatin1Char('\n') + line));
    }
    QSqlQuery a(sql());
    QSqlQuery b(sql());
    const QString select =
        QStringLiteral("SELECT id, \"Full Name\", data, born, n FROM %1 ORDER BY id");
    QVERIFY(a.exec(select.arg(QStringLiteral("src"))));
    QVERIFY(b.exec(select.arg(QStringLiteral("\"Copy Of\""))));
    int count = 0;
    while (a.next()) {
        QVERIFY(b.next());
        ++count;
        for (int c = 0; c < 5; ++c) {
            // NULL and an empty text both turn into an empty string, so the null state is compared
            // separately.
            QCOMPARE(b.value(c).isNull(), a.value(c).isNull());
            QCOMPARE(b.value(c).toString(), a.value(c).toString());
        }
    }
    // The copy must not have extra rows, and the count makes sure the loop above really compared
    // three.
    QVERIFY(!b.next());
    QCOMPARE(count, 3);
}

// Line breaks per column, a delete first, numbers with a decimal comma never
// reach the file, and the OEM code page for the values only.
void TestTableExport::insertOptions()
{
    QVERIFY(openFresh(DbTestEnv::sqlite()));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE t (id integer, name varchar(10), ok boolean)"));
    QUIB_EXEC(sql(), QStringLiteral("INSERT INTO t VALUES (1, 'ő', 1)"));
    TableExportOptions options;
    options.format = TableExportOptions::Insert;
    options.tableName = QStringLiteral("t");
    options.deleteFirst = true;
    options.boolAsNumber = true;
    // The "|" in the line end stands for a line break: ";|go" closes each statement with " ;" and
    // puts "go" on a line of its own.
    options.lineEnd = QStringLiteral(";|go");
    QCOMPARE(exportTo(options), QByteArray("delete from t ;\r\ngo\r\n"
                                           "insert into t  values (1,'\xF5',1) ;\r\ngo\r\n"));
    // The second run turns most switches round. The break comes before the comma in the column
    // list but after it in the values, the boolean becomes the text 'True' instead of 1, and with
    // an empty line end just the space before it is left.
    options.deleteFirst = false;
    options.listColumns = true;
    options.breakPerColumn = true;
    options.boolAsNumber = false;
    options.oem = true;
    options.lineEnd.clear();
    // IBM852 has "ő" at 0x8B.
    QCOMPARE(exportTo(options), QByteArray("insert into t (id\r\n,name\r\n,ok) values (1,\r\n"
                                           "'\x8B',\r\n'True') \r\n"));
}

void TestTableExport::perLineMemoModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QStringList>("sideFiles");
    // Reads as three values for each record. The blob x'78' is written as its hex digits, and
    // record 1 gives null twice, once for the empty text and once for NULL.
    QTest::newRow("text") << int(TableExportOptions::MemoAsText)
                          << QByteArray(
                                 "1\r\nnull\r\nnull\r\n2\r\na\r\nb\r\n78\r\n3\r\nc\r\nnull\r\n")
                          << QStringList();
    // Each memo value is preceded by its number of lines: 2 for "a" and "b", 1 for "78". A null
    // has no count.
    QTest::newRow("lines") << int(TableExportOptions::MemoAsLines)
                           << QByteArray("1\r\nnull\r\nnull\r\n2\r\n2\r\na\r\nb\r\n1\r\n78\r\n3\r\n"
                                         "1\r\nc\r\nnull\r\n")
                           << QStringList();
    // Null values take no file and use up no number, so record 2 gets MEMO1 and MEMO2 and record 3
    // goes on with MEMO3.
    QTest::newRow("text files")
        << int(TableExportOptions::MemoTextFile)
        << QByteArray("1\r\nnull\r\nnull\r\n2\r\n$FILE=MEMO1.txt\r\n$FILE=MEMO2.txt\r\n3\r\n"
                      "$FILE=MEMO3.txt\r\nnull\r\n")
        << QStringList{QStringLiteral("MEMO1.txt"), QStringLiteral("MEMO2.txt"),
                       QStringLiteral("MEMO3.txt")};
    QTest::newRow("binary files")
        << int(TableExportOptions::MemoBinaryFile)
        << QByteArray("1\r\nnull\r\nnull\r\n2\r\n$FILE=MEMO1.bin\r\n$FILE=MEMO2.bin\r\n3\r\n"
                      "$FILE=MEMO3.bin\r\nnull\r\n")
        << QStringList{QStringLiteral("MEMO1.bin"), QStringLiteral("MEMO2.bin"),
                       QStringLiteral("MEMO3.bin")};
}

// Empty and NULL both read "null"; memo values go by the chosen mode, side
// files numbered across fields and records in the export's folder.
void TestTableExport::perLineMemoModes()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, sideFiles);
    QVERIFY(openFresh(DbTestEnv::sqlite()));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE t (id integer, note text, pic blob)"));
    QUIB_EXEC(sql(), QStringLiteral("INSERT INTO t VALUES (1, '', NULL), (2, 'a' || char(13) || "
                                    "char(10) || 'b', x'78'), (3, 'c', NULL)"));
    // A folder of its own, because side files have fixed names and land beside the export.
    QTemporaryDir folder;
    // A side file of an earlier export is replaced.
    QFile stale(folder.filePath(QStringLiteral("MEMO1.txt")));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("stale stale stale");
    stale.close();
    TableExportOptions options;
    options.format = TableExportOptions::PerLine;
    options.memoMode = TableExportOptions::MemoMode(mode);
    TableExporter exporter;
    exporter.setOptions(options);
    const QString file = folder.filePath(QStringLiteral("lines.txt"));
    QVERIFY2(exporter.exportQuery(sql(), QStringLiteral("SELECT * FROM t ORDER BY id"), {}, file),
             qPrintable(exporter.errorString()));
    QCOMPARE(readAll(file), expected);
    QCOMPARE(exporter.sideFiles(), sideFiles);
    if (mode == TableExportOptions::MemoTextFile) {
        // The text file ends with a line break of its own, and the old, longer contents are gone
        // completely.
        QCOMPARE(readAll(folder.filePath(QStringLiteral("MEMO1.txt"))), QByteArray("a\r\nb\r\n"));
        // The same blob in two forms: the text file has the hex digits 78, the binary file the
        // byte itself, which is the letter x. Binary files get no line break added.
        QCOMPARE(readAll(folder.filePath(QStringLiteral("MEMO2.txt"))), QByteArray("78\r\n"));
        QCOMPARE(readAll(folder.filePath(QStringLiteral("MEMO3.txt"))), QByteArray("c\r\n"));
    } else if (mode == TableExportOptions::MemoBinaryFile) {
        QCOMPARE(readAll(folder.filePath(QStringLiteral("MEMO1.bin"))), QByteArray("a\r\nb"));
        QCOMPARE(readAll(folder.filePath(QStringLiteral("MEMO2.bin"))), QByteArray("x"));
    }
}

// windows-1250 while every value fits; a value beyond it turns the whole
// file, rows already written included, into UTF-8 with a byte order mark.
void TestTableExport::encodingFollowsValues()
{
    QVERIFY(openFresh(DbTestEnv::sqlite()));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE t (id integer, name varchar(10))"));
    QUIB_EXEC(sql(), QStringLiteral("INSERT INTO t VALUES (1, 'tűz')"));
    TableExportOptions options;
    // FB is ű in windows-1250.
    QCOMPARE(exportTo(options), QByteArray("1,\"t\xFBz\"\r\n"));
    // Cyrillic letters have no place in windows-1250. The row sorts second, so "tűz" has already
    // been handled when this value turns up.
    QUIB_EXEC(sql(), QStringLiteral("INSERT INTO t VALUES (2, 'Жук')"));
    TableExporter exporter;
    exporter.setProgressInterval(0);
    exporter.setOptions(options);
    const QString file = path(QStringLiteral("utf8.csv"));
    QVERIFY(exporter.exportQuery(sql(), QStringLiteral("SELECT * FROM t ORDER BY id"), {}, file));
    QVERIFY(exporter.wroteUtf8());
    // The first row's ű must now be in UTF-8 too, since a file of mixed encodings couldn't be read
    // back.
    QCOMPARE(readAll(file),
             QByteArray("\xEF\xBB\xBF") + QStringLiteral("1,\"tűz\"\r\n2,\"Жук\"\r\n").toUtf8());
}

// Exporting reads the rows again: a statement that changes data is refused
// before it runs.
void TestTableExport::onlyQueriesRun()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE t (id integer)"));
    TableExporter exporter;
    const QString file = path(QStringLiteral("returning.csv"));
    // RETURNING makes this insert deliver rows like a query, so having a result set isn't enough
    // to let a statement through.
    QVERIFY(!exporter.exportQuery(sql(), QStringLiteral("INSERT INTO t VALUES (1) RETURNING id"),
                                  {}, file));
    QVERIFY(!exporter.errorString().isEmpty());
    QVERIFY(!QFile::exists(file));
    // The count of 0 shows that the refusal came before the insert ran, not after.
    QSqlQuery q(sql());
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM t")) && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

// A file that cannot be written reports it, and an old file of that name
// is left as it was by a failing statement.
void TestTableExport::failedFileKeepsOldOne()
{
    QVERIFY(openFresh(DbTestEnv::sqlite()));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE t (id integer)"));
    QTemporaryDir folder;
    TableExporter exporter;
    // The folders in this path don't exist, so the file can't be created; the message has to name
    // it.
    QVERIFY(!exporter.exportQuery(sql(), QStringLiteral("SELECT * FROM t"), {},
                                  folder.filePath(QStringLiteral("no/such/folder/x.csv"))));
    QVERIFY2(exporter.errorString().contains(QStringLiteral("x.csv")),
             qPrintable(exporter.errorString()));
    const QString old = folder.filePath(QStringLiteral("old.csv"));
    QFile file(old);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old contents");
    file.close();
    // The unknown column makes the statement fail while the target already exists.
    QVERIFY(!exporter.exportQuery(sql(), QStringLiteral("SELECT nosuchcolumn FROM t"), {}, old));
    QCOMPARE(readAll(old), QByteArray("old contents"));
    // Only old.csv may be left. Hidden files are counted too, so that a temporary file left behind
    // would show up.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The rows of a filtered grid: values bound to the statement, chosen columns
// in result order, and progress reported while it runs.
void TestTableExport::boundParametersAndColumns()
{
    QVERIFY(openFresh(DbTestEnv::sqlite()));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE t (id integer, name varchar(10), x integer)"));
    // Makes 3000 rows such as (1, 'n1', -1) and (3000, 'n3000', -3000).
    QUIB_EXEC(sql(),
              QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
                             "n WHERE i < 3000) INSERT INTO t SELECT i, 'n' || i, -i FROM n"));
    TableExporter exporter;
    // Indexes into the result, counted from 0. The file follows the order of this list: x comes
    // before id, so the first line is -1,1.
    exporter.setColumns({2, 0});
    // With an interval of 0 the number of signals doesn't depend on how long the export takes.
    exporter.setProgressInterval(0);
    QSignalSpy progress(&exporter, &TableExporter::progress);
    const QString file = path(QStringLiteral("bound.csv"));
    QVERIFY(exporter.exportQuery(sql(),
                                 QStringLiteral("SELECT * FROM t WHERE name LIKE ? ORDER BY id"),
                                 {QStringLiteral("n1%")}, file));
    // The names that begin with n1 belong to 1, 10 to 19, 100 to 199 and 1000 to 1999: 1 + 10 +
    // 100 + 1000 = 1111 rows. The last one has id 1999 and index 1110.
    QCOMPARE(exporter.rowsWritten(), 1111);
    const QList<QByteArray> lines = readAll(file).split('\n');
    QCOMPARE(lines.first(), QByteArray("-1,1\r"));
    QCOMPARE(lines.at(1110), QByteArray("-1999,1999\r"));
    QVERIFY(progress.size() >= 2);
    // The last signal has to carry the final count, so a progress display ends on the true number.
    QCOMPARE(progress.last().first().toLongLong(), 1111);
}

void TestTableExport::dateFormatPattern()
{
    const QDateTime moment(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
    // In these patterns mm is the month and nn the minute, unlike Qt's own, and zzz pads 45
    // milliseconds to 045.
    QCOMPARE(TableExporter::formatDateTime(moment, QStringLiteral("yyyy.mm.dd hh:nn:ss.zzz")),
             QStringLiteral("2024.03.05 07:08:09.045"));
    // After an hour, mm means minutes: "h:mm" gives 7:08, while the m in "d/m/yy" is still the
    // month 3. Text in single quotes is copied as it stands.
    QCOMPARE(TableExporter::formatDateTime(moment, QStringLiteral("d/m/yy h:mm 'at' s")),
             QStringLiteral("5/3/24 7:08 at 9"));
    QVERIFY(openFresh(DbTestEnv::sqlite()));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE t (id integer, d date, s varchar(4))"));
    // SQLite keeps this date as text; the column's declared type is date, and the pattern is
    // applied to it.
    QUIB_EXEC(sql(), QStringLiteral("INSERT INTO t VALUES (1, '2024-03-05', 'x'), (2, NULL, 'y')"));
    TableExportOptions options;
    options.dateFormat = QStringLiteral("dd.mm.yyyy");
    QCOMPARE(exportTo(options), QByteArray("1,\"05.03.2024\",\"x\"\r\n2,null,\"y\"\r\n"));
    options.format = TableExportOptions::FixedWidth;
    // Six places for the number, filled with zeros on the right, then ten for the date and four
    // for the text, filled with spaces. A NULL date is ten dots.
    QCOMPARE(exportTo(options), QByteArray("10000005.03.2024x   \r\n200000..........y   \r\n"));
}

void TestTableExport::valueTexts_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("insert");
    // 0.1 must come out short, without the digits of its binary form. 9007199254740993 is 2^53 +
    // 1, which a double can't hold: passing through one would change it to ...992.
    const QString numbers =
        QStringLiteral("SELECT CAST(0.1 AS double precision), CAST(1e-7 AS double precision), "
                       "CAST(1e20 AS double precision), CAST(-123456789.125 AS double precision), "
                       "CAST(0 AS double precision), 9007199254740993, -42");
    // Serves both formats on both backends, as numbers are never quoted.
    const QByteArray numberLine("0.1,1e-07,1e+20,-123456789.125,0,9007199254740993,-42");
    QTest::newRow("SQLite numbers") << DbTestEnv::sqlite() << numbers << numberLine << numberLine;
    QTest::newRow("PostgreSQL numbers")
        << DbTestEnv::postgres() << numbers << numberLine << numberLine;
    // PostgreSQL hands dates and times over as such, SQLite as the text it
    // keeps: both come out in the ISO form, milliseconds only when there are
    // any, a year before 1000 with its leading zero.
    QTest::newRow("PostgreSQL dates")
        << DbTestEnv::postgres()
        << QStringLiteral("SELECT date '2024-02-29', time '07:08:09.045', "
                          "timestamp '2024-12-31 23:59:58.5', timestamp '0999-01-02 03:04:05', "
                          "time '00:00:00'")
        << QByteArray("\"2024-02-29\",\"07:08:09.045\",\"2024-12-31 23:59:58.500\","
                      "\"0999-01-02 03:04:05\",\"00:00:00\"")
        << QByteArray("'2024-02-29','07:08:09.045','2024-12-31 23:59:58.500',"
                      "'0999-01-02 03:04:05','00:00:00'");
    // Each format doubles only its own quote character: CSV turns "x" into ""x"" and leaves it's
    // alone, INSERT does the reverse. The third value is ab''c, whose two quotes become four in
    // the INSERT.
    QTest::newRow("text with quotes")
        << DbTestEnv::sqlite() << QStringLiteral("SELECT 'it''s \"x\"', '', 'ab''''c'")
        << QByteArray("\"it's \"\"x\"\"\",\"\",\"ab''c\"")
        << QByteArray("'it''s \"x\"','','ab''''c'");
}

// What each kind of value looks like in CSV and in INSERT statements.
void TestTableExport::valueTexts()
{
    QFETCH(QString, backend);
    QFETCH(QString, query);
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, insert);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    TableExportOptions options;
    // These queries have no FROM, so the test needs no table; the name t set below is just text
    // for the statement.
    QCOMPARE(exportTo(options, query), csv + "\r\n");
    options.format = TableExportOptions::Insert;
    options.tableName = QStringLiteral("t");
    QCOMPARE(exportTo(options, query), "insert into t  values (" + insert + ") \r\n");
}

void TestTableExport::htmlNamesItsCharset_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("windows-1250") << QStringLiteral("Árvíztűrő") << QByteArray("<html>")
                                  << QByteArray("charset=windows-1250")
                                  << CodePage::toWin1250(QStringLiteral("Árvíztűrő"));
    // A value beyond the code page turns the page, and the name it gives
    // itself, into UTF-8.
    QTest::newRow("UTF-8") << QStringLiteral("Жук") << QByteArray("\xEF\xBB\xBF<html>")
                           << QByteArray("charset=utf-8") << QStringLiteral("Жук").toUtf8();
}

// An HTML page says which character set it is written in, so that a reader
// shows its letters as they are.
void TestTableExport::htmlNamesItsCharset()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, value);
    QVERIFY(openFresh(DbTestEnv::sqlite()));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE t (id integer, name varchar(10))"));
    QSqlQuery insert(sql());
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO t VALUES (?, ?)")));
    // The tested value is in the last of the three rows, so the page's head comes well before it
    // and must still name the right character set.
    for (int id = 1; id <= 3; ++id) {
        insert.addBindValue(id);
        insert.addBindValue(id == 3 ? name : QStringLiteral("plain"));
        QVERIFY(insert.exec());
    }
    TableExportOptions options;
    options.format = TableExportOptions::Html;
    options.title = QStringLiteral("t");
    const QByteArray html = exportTo(options);
    QVERIFY2(html.startsWith(start), html.left(60));
    // Looks at the part before the title alone, where the character set must be named exactly
    // once.
    const qsizetype head = html.indexOf("<title>");
    QVERIFY(head > 0);
    QCOMPARE(html.left(head).count("charset="), 1);
    const QByteArray declared = "content=\"text/html; " + charset + '"';
    QVERIFY2(html.left(head).contains(declared), html.left(head));
    // The declared name is only half of it: the cell's bytes must be in that character set as
    // well.
    const QByteArray cell = "<td>" + value + "</td>";
    QVERIFY(html.contains(cell));
}

void TestTableExport::fastReadingWritesTheSame_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("format");
    // Five formats on two backends make ten rows.
    const std::pair<const char *, TableExportOptions::Format> formats[] = {
        {"csv", TableExportOptions::Csv},
        {"fixed", TableExportOptions::FixedWidth},
        {"html", TableExportOptions::Html},
        {"insert", TableExportOptions::Insert},
        {"per line", TableExportOptions::PerLine}};
    for (const QString &backend : {DbTestEnv::sqlite(), DbTestEnv::postgres()}) {
        for (const auto &[name, format] : formats)
            QTest::addRow("%s: %s", qPrintable(backend), name) << backend << int(format);
    }
}

// A plain query is read the server's fastest way (SQLite's own statement,
// PostgreSQL's COPY); every value must come out as it does through the
// cursor that reads bound queries and held results: escapes, NULLs, dates,
// bytes, numbers and letters beyond ASCII.
void TestTableExport::fastReadingWritesTheSame()
{
    QFETCH(QString, backend);
    QFETCH(int, format);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openFresh(backend), qPrintable(m_env.error()));
    const bool pg = backend == DbTestEnv::postgres();
    // The time zone column exists only on PostgreSQL, so its rows have 12 values and SQLite's 11.
    // The placeholder stands for the whole column with its comma, and is empty otherwise.
    QUIB_EXEC(sql(),
              QStringLiteral("CREATE TABLE t (id integer, big bigint, r double precision, "
                             "n numeric(12,3), s varchar(30), memo text, ok boolean, d date, "
                             "tm time, ts timestamp, %1 data %2)")
                  .arg(pg ? QStringLiteral("tz timestamptz,") : QString(),
                       pg ? QStringLiteral("bytea") : QStringLiteral("blob")));
    // The PostgreSQL rows have tabs, backslashes and line breaks, which COPY writes as escapes,
    // and an infinite timestamp. SQLite takes values that don't fit the declared type, so its
    // second row has a text with a decimal comma as a number, an integer as a date, 'noon' as a
    // time and 1.5 as a timestamp. Row 3 is NULL throughout except for its id.
    const QString values =
        pg ? QStringLiteral(
                 R"((1, 9007199254740993, 0.1, 12.5, E'tab\there\\back', E'two\r\nlines', )"
                 R"(true, '2024-02-29', '07:08:09.045', '2024-12-31 23:59:58.5', )"
                 R"('2024-06-01 10:00:00+02', '\x00ff27'), )"
                 R"((2, -5, 1e20, -0.001, 'Árvíztűrő "q" ''x''', '', false, '0999-01-02', )"
                 R"('00:00:00', '1999-01-01 00:00:00', 'infinity', ''), )"
                 R"((3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL))")
           : QStringLiteral(
                 R"((1, 9007199254740993, 0.1, 12.5, 'tab' || char(9) || 'here\back', )"
                 R"('two' || char(13, 10) || 'lines', 1, '2024-02-29', '07:08:09.045', )"
                 R"('2024-12-31 23:59:58.5', x'00ff27'), )"
                 R"((2, -5, 1e20, '-0,001', 'Árvíztűrő "q" ''x''', '', 0, 20240229, 'noon', )"
                 R"(1.5, x''), )"
                 R"((3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL))");
    QUIB_EXEC(sql(), QStringLiteral("INSERT INTO t VALUES ") + values);
    const QString query = QStringLiteral("SELECT * FROM t ORDER BY id");
    // Makes sure the fast way accepts this query; without the check both exports could take the
    // same path and agree for that reason alone.
    QVERIFY(DbFastCells::open(sql(), query) != nullptr);

    TableExportOptions options;
    options.format = TableExportOptions::Format(format);
    options.header = true;
    options.fieldDefs = true;
    options.tableName = QStringLiteral("t");
    options.listColumns = true;
    options.databaseName = QStringLiteral("db");
    options.title = QStringLiteral("t");
    options.memoMode = TableExportOptions::MemoAsLines;
    // Once without a pattern, where dates keep their default form, and once with one, as the two
    // may take different ways through the conversion.
    for (const QString &dateFormat : {QString(), QStringLiteral("yyyy.mm.dd hh:nn:ss")}) {
        options.dateFormat = dateFormat;
        const QByteArray fast = exportTo(options, query);
        TableExporter exporter;
        exporter.setOptions(options);
        // The same query and options, but with the rows handed over by a cursor. exportRows() gets
        // no connection, so the SQL dialect has to be passed along.
        DbCursor cursor(sql());
        QVERIFY2(cursor.exec(query), qPrintable(cursor.errorString()));
        const QString file = path(QStringLiteral("cursor%1.txt").arg(++m_files));
        QVERIFY2(exporter.exportRows(cursor, pg ? SqlDialect::PostgreSQL : SqlDialect::SQLite,
                                     file),
                 qPrintable(exporter.errorString()));
        const QByteArray slow = readAll(file);
        // Also catches the short "<failed>" that exportTo() returns when the export didn't work.
        QVERIFY2(fast.size() > 200, fast.constData());
        // The moment each page was made may differ.
        const qsizetype end = format == TableExportOptions::Html ? fast.lastIndexOf("</table>")
                                                                  : fast.size();
        // HTML is compared up to the end of its table, the other formats to the last byte.
        QCOMPARE(fast.left(end), slow.left(end));
        QCOMPARE(fast.size(), slow.size());
    }
}

QUIB_TEST_MAIN(TestTableExport)
#include "tst_tableexport.moc"
