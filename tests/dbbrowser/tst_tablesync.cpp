/*
 * Checks how TableSyncPairs matches destination fields to source fields and how TableSync then
 * copies the rows or writes an INSERT ... SELECT script for them. The copying tests create both
 * tables, set the pairs and the two sides on a TableSync, run it and read the destination back as
 * text. Pairs are positions in the two field lists, with -1 for none, and a ticked destination
 * without a pair gets its value from askDefault. Refused rows, values crossing between servers and
 * the reach of a script are the main cases.
 */
#include "dbtestcase.h"
#include "quibtest.h"

#include "dbbrowser/tablesync.h"
#include "platform/dbmetadata.h"

// Pairing fields, copying rows and the INSERT ... SELECT script of the table
// synchronisation window.
class TestTableSync : public DbTestCase
{
    Q_OBJECT

private Q_SLOTS:
    void autoPairing();
    void pairSlotsRunOut();
    void keyViolationCountsAndGoesOn_data();
    void keyViolationCountsAndGoesOn();
    void sqliteToPostgresKeepsValues_data();
    void sqliteToPostgresKeepsValues();
    void sqliteIntoPostgresCountsRefusedRows_data();
    void sqliteIntoPostgresCountsRefusedRows();
    void postgresToPostgresKeepsEveryDigit();
    void sameTableRefusedOtherTableOfOneFileWorks();
    void defaultsAskedOncePerRun();
    void scriptRunsWhereItCan();

private:
    // Gives null when the environment has no driver for the backend, so callers check the result.
    // Two calls give two separate databases, both open in the same session.
    DbDatabase *open(const QString &backend)
    {
        const DbTestEnv::Target target = m_env.fresh(backend);
        return target.driver.isEmpty() ? nullptr : DbTestEnv::connect(*m_session, target);
    }
    // The field list is read during this call, so the table has to be created before it.
    static TableSyncSide side(DbDatabase *db, const QString &table)
    {
        return {db, table, db->metadata().fields(table)};
    }
    static QStringList rows(DbDatabase *db, const QString &sql)
    {
        return DbTestEnv::rowTexts(db->connection(), sql);
    }
    // Copies every field of src in from into the same place of dst in to.
    static TableSyncResult copyEveryField(DbDatabase *from, DbDatabase *to, int fields, int batch)
    {
        TableSync sync;
        sync.setSource(side(from, QStringLiteral("src")));
        sync.setDestination(side(to, QStringLiteral("dst")));
        sync.setBatchRows(batch);
        TableSyncPairs pairs;
        pairs.setDestinationCount(fields);
        for (int i = 0; i < fields; ++i)
            pairs.connect(i, i);
        sync.setPairs(pairs);
        return sync.copyRows();
    }
    static DbField field(const char *name, DbFieldType type, int dataSize)
    {
        DbField f;
        f.name = QString::fromLatin1(name);
        f.type = type;
        f.dataSize = dataSize;
        return f;
    }
};

// Same names pair: equal types or sizes silently, others only when the user
// agrees; an auto-increment destination never pairs.
void TestTableSync::autoPairing()
{
    const QList<DbField> source = {
        field("id", DbFieldType::Integer, 4), field("name", DbFieldType::String, 31),
        field("price", DbFieldType::Float, 8), field("code", DbFieldType::String, 11),
        field("only", DbFieldType::String, 5)};
    // code stands twice, first as an integer and then as a string, so a refused match must not end
    // the search for that source field.
    const QList<DbField> destination = {
        field("id", DbFieldType::AutoInc, 4),     field("code", DbFieldType::Integer, 4),
        field("price", DbFieldType::Currency, 8), field("name", DbFieldType::String, 41),
        field("code", DbFieldType::String, 11),   field("extra", DbFieldType::String, 5)};
    TableSyncPairs pairs;
    pairs.setDestinationCount(int(destination.size()));
    QStringList asked;
    // The callback plays the user, who would agree to name and refuses everything else. In this
    // first run name is not asked about, because both sides are strings.
    pairs.autoPair(source, destination, [&asked](const QString &name) {
        asked << name;
        return name == QLatin1String("name");
    });
    // name: same type, other size -> silent; price: same size -> silent;
    // code: the first "code" differs and is refused, the second is equal.
    QCOMPARE(asked, QStringList(QStringLiteral("code")));
    asked.clear();
    QCOMPARE(pairs.sourceFor(0), -1);
    QCOMPARE(pairs.sourceFor(3), 1);
    QCOMPARE(pairs.sourceFor(2), 2);
    QCOMPARE(pairs.sourceFor(1), -1);
    QCOMPARE(pairs.sourceFor(4), 3);
    QCOMPARE(pairs.usedSlots(), 3);
    QVERIFY(pairs.isChecked(3) && pairs.isChecked(2) && pairs.isChecked(4));
    QVERIFY(!pairs.isChecked(0) && !pairs.isChecked(5));
    // Slots fill in the order of the source fields: name (source 1, destination 3) takes slot 0,
    // although price stands earlier in the destination list.
    QCOMPARE(pairs.slot(0), std::make_pair(1, 3));

    // Different type and size: the question decides.
    const QList<DbField> other = {field("name", DbFieldType::Memo, 0),
                                  field("code", DbFieldType::Integer, 4)};
    pairs.setDestinationCount(2);
    pairs.autoPair(source, other, [&asked](const QString &name) {
        asked << name;
        return name == QLatin1String("name");
    });
    QCOMPARE(asked, QStringList({QStringLiteral("name"), QStringLiteral("code")}));
    QCOMPARE(pairs.sourceFor(0), 1);
    QCOMPARE(pairs.sourceFor(1), -1);
    pairs.disconnectDestination(0);
    // One disconnect brings the count to 0, so none of the three pairs of the first run was left
    // over after the second.
    QCOMPARE(pairs.usedSlots(), 0);
    QVERIFY(!pairs.isChecked(0));
}

// There are 100 slots for 120 destinations, so the 101st connect() returns false and must leave
// its destination unticked. Disconnecting destination 5 frees slot 5 without moving the later
// pairs, and the next pair goes into that gap instead of to the end.
void TestTableSync::pairSlotsRunOut()
{
    TableSyncPairs pairs;
    pairs.setDestinationCount(120);
    for (int i = 0; i < 100; ++i)
        QVERIFY(pairs.connect(i, i));
    QVERIFY(!pairs.connect(100, 100));
    QVERIFY(!pairs.isChecked(100));
    pairs.disconnectDestination(5);
    QVERIFY(pairs.connect(110, 110));
    QCOMPARE(pairs.slot(5), std::make_pair(110, 110));
}

// Row 4 of five is the refused one: batches of 3 split the rows into 1-3 and 4-5, batches of 5
// take them all at once, and a batch of 500 is never filled.
void TestTableSync::keyViolationCountsAndGoesOn_data()
{
    DbTestEnv::addBackendColumn();
    QTest::addColumn<int>("batch");
    for (const QString &backend : {DbTestEnv::sqlite(), DbTestEnv::postgres()}) {
        // The refused row alone in its batch, in the second of two, in a
        // statement carrying every row, and among rows inserted one by one.
        for (const int batch : {1, 3, 5, 500})
            QTest::addRow("%s, batches of %d", qPrintable(backend), batch) << backend << batch;
    }
}

// A row the destination refuses is counted as failed; the others are copied
// and stay, also those of the batch it came in and of the batches before.
void TestTableSync::keyViolationCountsAndGoesOn()
{
    QFETCH(QString, backend);
    QFETCH(int, batch);
    QUIB_NEED_BACKEND(m_env, backend);
    DbDatabase *db = open(backend);
    QVERIFY(db);
    QUIB_EXEC(db->connection(), QStringLiteral("CREATE TABLE src (id integer, name varchar(20))"));
    QUIB_EXEC(db->connection(),
              QStringLiteral("CREATE TABLE dst (id integer PRIMARY KEY, name varchar(20))"));
    QUIB_EXEC(db->connection(), QStringLiteral("INSERT INTO src VALUES (1, 'a'), (2, 'b'), (3, "
                                               "'c'), (4, 'd'), (5, 'e')"));
    // Takes key 4 before the copy, so the source row (4, 'd') breaks the primary key.
    QUIB_EXEC(db->connection(), QStringLiteral("INSERT INTO dst VALUES (4, 'old')"));
    TableSync sync;
    sync.setBatchRows(batch);
    sync.setSource(side(db, QStringLiteral("src")));
    sync.setDestination(side(db, QStringLiteral("dst")));
    TableSyncPairs pairs;
    pairs.setDestinationCount(2);
    pairs.connect(0, 0);
    pairs.connect(1, 1);
    sync.setPairs(pairs);
    const TableSyncResult result = sync.copyRows();
    // error is for a run that fails as a whole; a refused row leaves it empty and shows in failed
    // and lastRowError.
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.copied, 4);
    QCOMPARE(result.failed, 1);
    QVERIFY(!result.lastRowError.isEmpty());
    // 4|old shows that the refused row did not replace the existing one, and 5|e that the run went
    // on after it.
    QCOMPARE(rows(db, QStringLiteral("SELECT id, name FROM dst ORDER BY id")),
             QStringList({QStringLiteral("1|a"), QStringLiteral("2|b"), QStringLiteral("3|c"),
                          QStringLiteral("4|old"), QStringLiteral("5|e")}));
    // A transaction left open would take in whatever the connection runs next.
    QVERIFY(!db->inTransaction());
}

// Values travel bound: NULL stays NULL, dates are dates, blobs keep every byte.
void TestTableSync::sqliteToPostgresKeepsValues_data()
{
    QTest::addColumn<int>("batch");
    QTest::newRow("a statement a row") << 1;
    QTest::newRow("both rows in one statement") << 2;
}

void TestTableSync::sqliteToPostgresKeepsValues()
{
    QFETCH(int, batch);
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    DbDatabase *lite = open(DbTestEnv::sqlite());
    DbDatabase *pg = open(DbTestEnv::postgres());
    QVERIFY(lite && pg);
    QUIB_EXEC(lite->connection(),
              QStringLiteral("CREATE TABLE src (id integer, name varchar(20), born date, "
                             "seen timestamp, ok boolean, price numeric(8,2), pic blob)"));
    QSqlQuery insert(lite->connection());
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO src VALUES (?, ?, ?, ?, ?, ?, ?)")));
    // The byte array needs its explicit length because it starts with a zero byte, which would end
    // a C string. The second row is made of nulls that still carry a type.
    const QList<QVariantList> data = {
        {1, QStringLiteral("O'Neil ő"), QStringLiteral("2024-02-29"),
         QStringLiteral("2024-02-29 13:14:15"), 1, 12.5, QByteArray("\x00\xFF'\\", 4)},
        {2, QVariant(QMetaType::fromType<QString>()), QVariant(QMetaType::fromType<QString>()),
         QVariant(QMetaType::fromType<QString>()), QVariant(QMetaType::fromType<int>()),
         QVariant(QMetaType::fromType<double>()), QVariant(QMetaType::fromType<QByteArray>())},
    };
    for (const QVariantList &row : data) {
        // The statement is prepared once and every place is bound again for each row, so the nulls
        // of the second row replace the values of the first.
        for (int i = 0; i < row.size(); ++i)
            insert.bindValue(i, row[i]);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }
    QUIB_EXEC(pg->connection(),
              QStringLiteral("CREATE TABLE dst (id integer, name varchar(20), born date, seen "
                             "timestamp, ok boolean, price numeric(8,2), pic bytea)"));
    const TableSyncResult result = copyEveryField(lite, pg, 7, batch);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.failed, 0);
    QCOMPARE(result.copied, 2);
    // price and pic become text on the server, so client conversions play no part in them. The
    // bytes 00 FF 27 5C read 00ff275c, and 12.5 reads 12.50 because the column has two decimals.
    QCOMPARE(
        rows(pg, QStringLiteral("SELECT id, name, born, seen, ok, price::text, encode(pic, 'hex') "
                                "FROM dst ORDER BY id")),
        QStringList({QStringLiteral("1|O'Neil ő|2024-02-29|2024-02-29T13:14:15.000|true|12.50|"
                                    "00ff275c"),
                     QStringLiteral("2|NULL|NULL|NULL|NULL|NULL|NULL")}));
    // One statement cannot read from SQLite and write to PostgreSQL, so the script comes back
    // empty and error says why.
    TableSync sync;
    sync.setSource(side(lite, QStringLiteral("src")));
    sync.setDestination(side(pg, QStringLiteral("dst")));
    QString error;
    QVERIFY(sync.prepareScript(&error).isEmpty());
    QVERIFY(!error.isEmpty());
}

void TestTableSync::sqliteIntoPostgresCountsRefusedRows_data()
{
    QTest::addColumn<int>("batch");
    // The refused row alone in its batch, in the second of two, and in the
    // one batch of every row.
    for (const int batch : {1, 3, 500})
        QTest::addRow("batches of %d", batch) << batch;
}

// SQLite rows go into PostgreSQL through COPY in batches: a batch the server
// refuses goes again row by row, so only the refused row is lost and
// counted; tabs, line breaks and backslashes arrive as they were.
void TestTableSync::sqliteIntoPostgresCountsRefusedRows()
{
    QFETCH(int, batch);
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    DbDatabase *lite = open(DbTestEnv::sqlite());
    DbDatabase *pg = open(DbTestEnv::postgres());
    QVERIFY(lite && pg);
    QUIB_EXEC(lite->connection(),
              QStringLiteral("CREATE TABLE src (id integer, note text, r double precision, "
                             "n numeric(30,20))"));
    // Tab, line break and backslash are what COPY's text format uses as column separator, row end
    // and escape, so sent raw they would damage the rows. The doubled backslash of the C++ literal
    // is a single one in the table.
    QUIB_EXEC(lite->connection(),
              QStringLiteral("INSERT INTO src VALUES (1, 'tab' || char(9) || 'here', 0.1, 0.1), "
                             "(2, 'line' || char(10) || 'break\\back', 1e20, 2), "
                             "(3, NULL, NULL, NULL), (4, 'dup', 2.5, 2.5), (5, 'e', -1, -1)"));
    QUIB_EXEC(pg->connection(),
              QStringLiteral("CREATE TABLE dst (id integer PRIMARY KEY, note text, "
                             "r double precision, n numeric(30,20))"));
    QUIB_EXEC(pg->connection(), QStringLiteral("INSERT INTO dst VALUES (4, 'old', 0, 0)"));
    // The first row also shows how a double travels: 0.1 goes out as 0.10000000000000001, which
    // numeric(30,20) fills up to twenty decimals, while the double precision column still reads
    // 0.1.
    const TableSyncResult result = copyEveryField(lite, pg, 4, batch);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.copied, 4);
    QCOMPARE(result.failed, 1);
    // PostgreSQL names the primary key of dst dst_pkey by default, so finding it shows that the
    // server's own message about the refused row got through.
    QVERIFY2(result.lastRowError.contains(QStringLiteral("dst_pkey")),
             qPrintable(result.lastRowError));
    // A double keeps all 17 digits on its way into a numeric column, as
    // through a bound statement.
    QCOMPARE(rows(pg, QStringLiteral("SELECT id, replace(replace(note, E'\\t', '<tab>'), E'\\n', "
                                     "'<lf>'), r::text, n::text FROM dst ORDER BY id")),
             QStringList({QStringLiteral("1|tab<tab>here|0.1|0.10000000000000001000"),
                          QStringLiteral("2|line<lf>break\\back|1e+20|2.00000000000000000000"),
                          QStringLiteral("3|NULL|NULL|NULL"),
                          QStringLiteral("4|old|0|0.00000000000000000000"),
                          QStringLiteral("5|e|-1|-1.00000000000000000000")}));
    QVERIFY(!pg->inTransaction());
}

// Between two servers times keep their microseconds, as numbers, big
// integers, bytes and json keep theirs.
void TestTableSync::postgresToPostgresKeepsEveryDigit()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    DbDatabase *from = open(DbTestEnv::postgres());
    DbDatabase *to = open(DbTestEnv::postgres());
    QVERIFY(from && to);
    const QString columns = QStringLiteral(
        "(id integer, seen timestamp, at timestamptz, t time, n numeric(30,10), b bigint, "
        "pic bytea, j json)");
    QUIB_EXEC(from->connection(), QStringLiteral("CREATE TABLE src ") + columns);
    QUIB_EXEC(to->connection(), QStringLiteral("CREATE TABLE dst ") + columns);
    // Coarser types would lose part of these values: QDateTime stops at milliseconds, and a double
    // can hold neither 9007199254740993, which is 2^53 + 1, nor the 30 digits of the numeric. A
    // json column keeps 2.50 as it was written.
    QUIB_EXEC(from->connection(),
              QStringLiteral("INSERT INTO src VALUES (1, '2024-02-29 13:14:15.123456', "
                             "'2024-02-29 13:14:15.654321+02', '23:59:59.999999', "
                             "12345678901234567890.0123456789, 9007199254740993, "
                             "'\\x00ff', '{\"a\": [1, 2.50]}')"));
    TableSync sync;
    sync.setSource(side(from, QStringLiteral("src")));
    sync.setDestination(side(to, QStringLiteral("dst")));
    TableSyncPairs pairs;
    pairs.setDestinationCount(8);
    for (int i = 0; i < 8; ++i)
        pairs.connect(i, i);
    sync.setPairs(pairs);
    const TableSyncResult result = sync.copyRows();
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.copied, 1);
    // The server turns each value into text, so both sides are compared without passing through
    // client types. The timestamptz is read in UTC, so session time zones make no difference.
    const QString read = QStringLiteral(
        "SELECT seen::text, (at AT TIME ZONE 'UTC')::text, t::text, n::text, b::text, "
        "encode(pic, 'hex'), j::text FROM %1");
    QCOMPARE(rows(to, read.arg(QStringLiteral("dst"))),
             rows(from, read.arg(QStringLiteral("src"))));
    // Two sides that had both lost digits would also be equal, so one value is compared with what
    // was inserted.
    QCOMPARE(rows(to, QStringLiteral("SELECT seen::text FROM dst")),
             QStringList{QStringLiteral("2024-02-29 13:14:15.123456")});
}

void TestTableSync::sameTableRefusedOtherTableOfOneFileWorks()
{
    DbDatabase *a = open(DbTestEnv::sqlite());
    QVERIFY(a);
    QUIB_EXEC(a->connection(), QStringLiteral("CREATE TABLE t (id integer, v blob)"));
    QUIB_EXEC(a->connection(), QStringLiteral("CREATE TABLE u (id integer, v blob)"));
    QUIB_EXEC(a->connection(), QStringLiteral("INSERT INTO t VALUES (1, x'00'), (2, NULL)"));
    // A second connection to the same file.
    DbDatabase *b = m_session->createDatabase();
    b->setDriverName(QStringLiteral("QSQLITE"));
    // The file name is taken from the first connection, since open() would make a new, separate
    // database.
    b->setParams({QStringLiteral("DATABASE NAME=") + a->connection().databaseName()});
    QVERIFY(b->open());
    TableSyncPairs pairs;
    pairs.setDestinationCount(2);
    pairs.connect(0, 0);
    pairs.connect(1, 1);
    TableSync sync;
    sync.setPairs(pairs);
    sync.setSource(side(a, QStringLiteral("t")));
    // SQLite ignores case in table names, so T on the second connection is the same table as t on
    // the first. sameTable() has to see through both the spelling and the connection.
    sync.setDestination(side(b, QStringLiteral("T")));
    QVERIFY(sync.sameTable());
    // The refusal leaves the table at 2 rows, where copying it into itself would have added more.
    TableSyncResult result = sync.copyRows();
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(rows(a, QStringLiteral("SELECT count(*) FROM t")), QStringList(QStringLiteral("2")));

    // The same TableSync goes on after the refusal with only its destination changed. Reader and
    // writer are now two connections to one file and share its locks, so neither may block the
    // other.
    sync.setDestination(side(b, QStringLiteral("u")));
    result = sync.copyRows();
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.copied, 2);
    // hex() gives an empty string for NULL, so v IS NULL is read too: 2||1 is a NULL, not an empty
    // blob.
    QCOMPARE(rows(a, QStringLiteral("SELECT id, hex(v), v IS NULL FROM u ORDER BY id")),
             QStringList({QStringLiteral("1|00|0"), QStringLiteral("2||1")}));
}

// A ticked field without a pair takes the default asked once in a run; an
// empty answer is asked again at the next row.
void TestTableSync::defaultsAskedOncePerRun()
{
    DbDatabase *db = open(DbTestEnv::sqlite());
    QVERIFY(db);
    QUIB_EXEC(db->connection(), QStringLiteral("CREATE TABLE src (id integer)"));
    QUIB_EXEC(db->connection(),
              QStringLiteral("CREATE TABLE dst (id integer, tag varchar(10), n integer)"));
    QUIB_EXEC(db->connection(), QStringLiteral("INSERT INTO src VALUES (1), (2), (3)"));
    TableSyncPairs pairs;
    pairs.setDestinationCount(3);
    pairs.connect(0, 0);
    pairs.setChecked(1, true);
    pairs.setChecked(2, true);
    TableSync sync;
    sync.setPairs(pairs);
    sync.setSource(side(db, QStringLiteral("src")));
    sync.setDestination(side(db, QStringLiteral("dst")));
    QStringList asked;
    // The quote in it's has to arrive as data, and the empty answer leaves n without a default.
    sync.askDefault = [&asked](const QString &name) {
        asked << name;
        return name == QLatin1String("tag") ? QStringLiteral("it's") : QString();
    };
    const TableSyncResult result = sync.copyRows();
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    // Three rows ask for tag once and for n three times, 4 questions in all; both are asked at the
    // first row, in field order.
    QCOMPARE(asked, QStringList({QStringLiteral("tag"), QStringLiteral("n"), QStringLiteral("n"),
                                 QStringLiteral("n")}));
    // The empty answer is stored as NULL, not as zero.
    QCOMPARE(rows(db, QStringLiteral("SELECT id, tag, n FROM dst ORDER BY id")),
             QStringList({QStringLiteral("1|it's|NULL"), QStringLiteral("2|it's|NULL"),
                          QStringLiteral("3|it's|NULL")}));
}

// One database, or two SQLite files, give a script that runs; "null" stays a
// word, other defaults become literals.
void TestTableSync::scriptRunsWhereItCan()
{
    DbDatabase *a = open(DbTestEnv::sqlite());
    DbDatabase *b = open(DbTestEnv::sqlite());
    QVERIFY(a && b);
    QUIB_EXEC(a->connection(), QStringLiteral("CREATE TABLE src (id integer, name varchar(9))"));
    QUIB_EXEC(a->connection(), QStringLiteral("INSERT INTO src VALUES (1, 'x'), (2, 'y')"));
    // Both databases get the destination table but only a has src, so a script for b must reach
    // into a's file. The space in the name forces quoting.
    for (DbDatabase *db : {a, b})
        QUIB_EXEC(db->connection(), QStringLiteral("CREATE TABLE \"dst table\" (id integer, name "
                                                   "varchar(9), a varchar(9), b varchar(9))"));
    TableSyncPairs pairs;
    pairs.setDestinationCount(4);
    pairs.connect(0, 0);
    pairs.connect(1, 1);
    pairs.setChecked(2, true);
    pairs.setChecked(3, true);
    TableSync sync;
    sync.setPairs(pairs);
    // One default is the keyword null and the other a text with a quote, so the script has to
    // treat them differently.
    sync.askDefault = [](const QString &name) {
        return name == QLatin1String("a") ? QStringLiteral("null") : QStringLiteral("o'k");
    };
    sync.setSource(side(a, QStringLiteral("src")));
    sync.setDestination(side(a, QStringLiteral("dst table")));
    QString error;
    const QString script = sync.prepareScript(&error);
    // Only the name with a space is quoted, null stands bare, and the quote in o'k is doubled
    // inside its literal.
    QCOMPARE(script, QStringLiteral("insert into \"dst table\"\n( id,name,a,b )\n"
                                    "select id,name,null,'o''k' from src"));
    QVERIFY2(a->exec(script), qPrintable(a->errorString()));
    QCOMPARE(rows(a, QStringLiteral("SELECT * FROM \"dst table\" ORDER BY id")),
             QStringList({QStringLiteral("1|x|NULL|o'k"), QStringLiteral("2|y|NULL|o'k")}));

    sync.setDestination(side(b, QStringLiteral("dst table")));
    const QString attached = sync.prepareScript(&error);
    QVERIFY2(attached.startsWith(QStringLiteral("ATTACH DATABASE '")), qPrintable(attached));
    // Qt's SQLite driver runs one statement per call, so the script is split. The parts go in
    // order through the same connection, because an attached database is known only to the
    // connection that attached it.
    for (const QString &statement : SqlText::splitStatements(attached, SqlDialect::SQLite))
        QVERIFY2(b->exec(statement), qPrintable(b->errorString() + QLatin1Char('\n') + statement));
    QCOMPARE(rows(b, QStringLiteral("SELECT * FROM \"dst table\" ORDER BY id")),
             QStringList({QStringLiteral("1|x|NULL|o'k"), QStringLiteral("2|y|NULL|o'k")}));
}

// The class is declared in a .cpp file, so moc's output is included below it; without that the
// meta-object code Q_OBJECT needs would be undefined.
QUIB_TEST_MAIN(TestTableSync)
#include "tst_tablesync.moc"
