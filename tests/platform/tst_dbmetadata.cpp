/*
 * Runs DbMetadata and DbTypes against schemas built with real SQL and compares the answers with
 * fixed expectations. Tests that have a _data slot run once per backend row; they fetch the
 * backend name, pass it through QUIB_NEED_BACKEND and call openEmpty() before the first statement.
 * The tables are then created through sql(), and m_db->metadata() reads them back over the same
 * database fixture. Expected values branch where SQLite and PostgreSQL differ. The two DbTypes
 * tests need no database, and the two sqlite-prefixed tests open SQLite directly.
 */
#include "dbtestcase.h"
#include "quibtest.h"

#include "platform/dbmetadata.h"
#include "platform/dbtypes.h"

class TestDbMetadata : public DbTestCase
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with its _data slot by name, so renaming one without the other drops
    // the backend rows and the QFETCH in the test fails.
    void fieldTypes_data() { DbTestEnv::addBackendRows(); }
    void fieldTypes();
    void fieldTypeInfoClasses();
    void columnAndParameterTypeNames();
    void tableList_data() { DbTestEnv::addBackendRows(); }
    void tableList();
    void systemTables_data() { DbTestEnv::addBackendRows(); }
    void systemTables();
    void schemaQualifiedTables_data() { DbTestEnv::addBackendRows(); }
    void schemaQualifiedTables();
    void indexes_data() { DbTestEnv::addBackendRows(); }
    void indexes();
    void sqliteRowidIsPrimaryIndex();
    void sqliteNocaseIndex();
    void procedures_data() { DbTestEnv::addBackendRows(); }
    void procedures();
    void comments_data() { DbTestEnv::addBackendRows(); }
    void comments();
    void unknownTable_data() { DbTestEnv::addBackendRows(); }
    void unknownTable();
    void tableTypeCapabilities_data() { DbTestEnv::addBackendRows(); }
    void tableTypeCapabilities();
    void physicalFieldLines_data() { DbTestEnv::addBackendRows(); }
    void physicalFieldLines();
    void rowIdentity_data() { DbTestEnv::addBackendRows(); }
    void rowIdentity();
};

void TestDbMetadata::fieldTypes()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    // QVERIFY2 returns from the test function on failure, so none of the SQL below runs without an
    // open database.
    QVERIFY2(openEmpty(backend), qPrintable(m_env.error()));
    // Quoted names keep their capitals on PostgreSQL too.
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE goods ("
                                    " \"NAME\" varchar(30) NOT NULL,"
                                    " \"QTY\" integer,"
                                    " \"PRICE\" numeric(10,2),"
                                    " \"CODE\" char(4),"
                                    " \"BORN\" date,"
                                    " \"STAMP\" timestamp,"
                                    " \"NOTE\" text,"
                                    " \"OK\" boolean,"
                                    " \"BIG\" bigint,"
                                    " \"SMALL\" smallint,"
                                    " \"RATIO\" real,"
                                    " \"DEF\" varchar(5) NOT NULL DEFAULT 'x')"));
    // The fields come back in the order of the CREATE TABLE, and the checks below rely on it:
    // index 0 is NAME, 2 is PRICE, 11 is DEF.
    const QList<DbField> fields = m_db->metadata().fields(QStringLiteral("goods"));
    // This also guards the indexing further down, since a failed QCOMPARE leaves the function
    // before fields[11] is reached.
    QCOMPARE(fields.size(), 12);
    // The label handed to listItem() does not turn up in the expected rows, as each of the twelve
    // columns maps to a known type.
    const QString unknown = QStringLiteral("Ismeretlen");
    QStringList items;
    for (const DbField &field : fields)
        items << field.listItem(unknown);
    // The column list shows the data size minus 1: 30 for varchar(30), 3 for an integer;
    // nothing for a text without a size of its own.
    QCOMPARE(items,
             (QStringList{"NAME|String|30", "QTY|Integer|3", "PRICE|BCD|33", "CODE|FixedChar|4",
                          "BORN|Date|3", "STAMP|DateTime|7", "NOTE|Memo|", "OK|Boolean|1",
                          "BIG|LargeInt|7", "SMALL|SmallInt|1", "RATIO|Float|7", "DEF|String|5"}));
    // For a string, size is the declared length and dataSize is one more: varchar(30) gives 30 and
    // 31, and the list item shows 31 - 1 = 30.
    QCOMPARE(fields[0].size, 30);
    QCOMPARE(fields[0].dataSize, 31);
    QVERIFY(fields[0].required);
    QCOMPARE(fields[1].type, DbFieldType::Integer);
    QCOMPARE(fields[1].dataSize, 4);
    QVERIFY(!fields[1].required);
    // For numeric(10,2) the two members share the work differently than for strings: precision
    // holds the 10 digits and size holds the 2 decimals, not a length.
    QCOMPARE(fields[2].precision, 10);
    QCOMPARE(fields[2].size, 2);
    // Just the length is looked for, because backends may spell the same type differently, such as
    // varchar(30) and character varying(30).
    QVERIFY(fields[0].nativeType.contains(QStringLiteral("30")));
    // A column with a default need not be filled in.
    QVERIFY(!fields[11].required);
    // A substring test is enough here: the default comes back as an SQL expression, which may
    // carry quotes or, on PostgreSQL, a cast.
    QVERIFY(fields[11].defaultValue.contains(QLatin1Char('x')));
}

// Checks the fixed mapping from a field type to its value class and display name.
void TestDbMetadata::fieldTypeInfoClasses()
{
    struct Case
    {
        DbFieldType type;
        DbValueClass valueClass;
        const char *name;
    };
    // Some pairs are easy to get wrong: BCD counts as Other rather than Number, and WideString
    // counts as LargeObject rather than String. The last row casts the bare number 32 to the enum
    // to get the Failed class, and a name is still expected for it.
    const Case cases[] = {
        {DbFieldType::String, DbValueClass::String, "String"},
        {DbFieldType::FixedChar, DbValueClass::String, "FixedChar"},
        {DbFieldType::Integer, DbValueClass::Number, "Integer"},
        {DbFieldType::AutoInc, DbValueClass::Number, "AutoInc"},
        {DbFieldType::LargeInt, DbValueClass::Number, "LargeInt"},
        {DbFieldType::Boolean, DbValueClass::Boolean, "Boolean"},
        {DbFieldType::BCD, DbValueClass::Other, "BCD"},
        {DbFieldType::Unknown, DbValueClass::Other, "Unknown"},
        {DbFieldType::DateTime, DbValueClass::DateTime, "DateTime"},
        {DbFieldType::Blob, DbValueClass::LargeObject, "Blob"},
        {DbFieldType::FmtMemo, DbValueClass::LargeObject, "FormatMemo"},
        {DbFieldType::WideString, DbValueClass::LargeObject, "WideString"},
        {DbFieldType::OraClob, DbValueClass::LargeObject, "Oracle Clob"},
        {DbFieldType(32), DbValueClass::Failed, "Failed"},
    };
    for (const Case &c : cases) {
        // A fresh string for each case keeps a name left over from the previous one from hiding a
        // call that sets nothing.
        QString name;
        QCOMPARE(DbTypes::fieldTypeInfo(c.type, &name), c.valueClass);
        QCOMPARE(name, QString::fromLatin1(c.name));
    }
}

// Column names and parameter names are two separate vocabularies. Blob is "BLOB" for a column but
// "Blob" for a parameter, and Unknown is empty for a column but "Unknown" for a parameter. An
// empty result means that the type has no name in that vocabulary, as with OraBlob in both.
void TestDbMetadata::columnAndParameterTypeNames()
{
    QCOMPARE(DbTypes::columnTypeName(DbFieldType::Blob), QStringLiteral("BLOB"));
    QCOMPARE(DbTypes::columnTypeName(DbFieldType::FmtMemo), QStringLiteral("FmtMemo"));
    QCOMPARE(DbTypes::columnTypeName(DbFieldType::DataSet), QStringLiteral("Dataset"));
    QVERIFY(DbTypes::columnTypeName(DbFieldType::Unknown).isEmpty());
    QVERIFY(DbTypes::columnTypeName(DbFieldType::OraBlob).isEmpty());
    QCOMPARE(DbTypes::parameterTypeName(DbFieldType::Unknown), QStringLiteral("Unknown"));
    QCOMPARE(DbTypes::parameterTypeName(DbFieldType::Blob), QStringLiteral("Blob"));
    QVERIFY(DbTypes::parameterTypeName(DbFieldType::OraBlob).isEmpty());
    QVERIFY(DbTypes::hasLength(DbFieldType::String));
    QVERIFY(!DbTypes::hasLength(DbFieldType::Integer));
}

void TestDbMetadata::tableList()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openEmpty(backend), qPrintable(m_env.error()));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE alpha (id integer)"));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE beta (id integer)"));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE \"Gamma\" (id integer)"));
    QUIB_EXEC(sql(), QStringLiteral("CREATE VIEW alpha_view AS SELECT id FROM alpha"));
    const DbMetadata meta = m_db->metadata();
    // The order ignores case: a plain character code sort would put "Gamma" first, as capitals
    // come before small letters. Views stand among the tables.
    const QStringList all{"alpha", "alpha_view", "beta", "Gamma"};
    QCOMPARE(meta.tableNames(), all);
    QCOMPARE(meta.tableNames(QStringLiteral("*")), all);
    QCOMPARE(meta.tableNames(QStringLiteral("*.*")), all);
    // Patterns ignore case as well, so ALPHA* finds both lower-case names. In the next check the ?
    // stands for exactly one character, the first m of "Gamma".
    QCOMPARE(meta.tableNames(QStringLiteral("ALPHA*")), (QStringList{"alpha", "alpha_view"}));
    QCOMPARE(meta.tableNames(QStringLiteral("gam?a")), QStringList{"Gamma"});
    QCOMPARE(meta.tableNames(QStringLiteral("nothing*")), QStringList());
    QVERIFY(meta.tableExists(QStringLiteral("Gamma")));
    // The session offers the same list by database name, so its pattern handling has to agree with
    // that of DbMetadata.
    QCOMPARE(m_session->tableNames(m_db->databaseName(), QStringLiteral("b*"), false),
             QStringList{"beta"});
}

void TestDbMetadata::systemTables()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openEmpty(backend), qPrintable(m_env.error()));
    // AUTOINCREMENT makes SQLite keep its sqlite_sequence table.
    if (backend == DbTestEnv::sqlite())
        QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY AUTOINCREMENT)"));
    else
        QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE t (id integer)"));
    const DbMetadata meta = m_db->metadata();
    // Without system tables the list must hold t alone, even though SQLite has just created
    // sqlite_sequence beside it.
    QCOMPARE(meta.tableNames(QStringLiteral("*"), false), QStringList{"t"});
    const QStringList withSystem = meta.tableNames(QStringLiteral("*"), true);
    QVERIFY(withSystem.contains(QStringLiteral("t")));
    if (backend == DbTestEnv::sqlite()) {
        QVERIFY(withSystem.contains(QStringLiteral("sqlite_sequence")));
        // SQLite does not list sqlite_master among its own rows, so a listing that merely reads
        // that table would miss it.
        QVERIFY(withSystem.contains(QStringLiteral("sqlite_master")));
    } else {
        // Tables of pg_catalog are listed by bare name, while those of information_schema keep
        // their schema. The bare name must also work as input, which the fields() call below
        // confirms.
        QVERIFY(withSystem.contains(QStringLiteral("pg_class")));
        QVERIFY(withSystem.contains(QStringLiteral("information_schema.tables")));
        QVERIFY(!meta.fields(QStringLiteral("pg_class")).isEmpty());
    }
}

void TestDbMetadata::schemaQualifiedTables()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openEmpty(backend), qPrintable(m_env.error()));
    // An attached database plays the part of a schema in SQLite. Its file name is that of the main
    // database with ".archive" added, so it lies beside it.
    if (backend == DbTestEnv::sqlite()) {
        QUIB_EXEC(sql(), QStringLiteral("ATTACH DATABASE '%1' AS archive")
                             .arg(m_db->connection().databaseName() + QStringLiteral(".archive")));
    } else {
        QUIB_EXEC(sql(), QStringLiteral("CREATE SCHEMA archive"));
    }
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE orders (id integer)"));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE archive.orders (id integer, closed date)"));
    // Here the full stop belongs to a single quoted table name; there is no schema called a.
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE \"a.b\" (x integer)"));
    const DbMetadata meta = m_db->metadata();
    const bool sqlite = backend == DbTestEnv::sqlite();
    // A dotted name in the default schema is listed with that schema in front, since a bare "a.b"
    // would read as table b in schema a. The prefix also changes its place in the sorted list:
    // "main.a.b" comes before "orders", "public.a.b" after it.
    const QString dotted = sqlite ? QStringLiteral("main.a.b") : QStringLiteral("public.a.b");
    QCOMPARE(meta.tableNames(QStringLiteral("*.*")),
             sqlite ? (QStringList{"archive.orders", dotted, "orders"})
                    : (QStringList{"archive.orders", "orders", dotted}));
    // A pattern matches the name after the schema too.
    QCOMPARE(meta.tableNames(QStringLiteral("ord*")), (QStringList{"archive.orders", "orders"}));
    // The two tables called orders have different column counts, so 2 and 1 show which of them was
    // read.
    QCOMPARE(meta.fields(QStringLiteral("archive.orders")).size(), 2);
    QCOMPARE(meta.fields(QStringLiteral("orders")).size(), 1);
    // The listed name of a table with a full stop in it leads back to it.
    QCOMPARE(meta.fields(dotted).size(), 1);
    // Running the quoted name proves that it is split at the first full stop only: the table part
    // has to stay a.b inside one pair of quotes, or the SELECT fails.
    QSqlQuery q(sql());
    QVERIFY2(q.exec(QStringLiteral("SELECT x FROM ") +
                    SqlText::quoteQualifiedName(dotted, m_db->dialect())),
             qPrintable(q.lastError().text()));
}

void TestDbMetadata::indexes()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openEmpty(backend), qPrintable(m_env.error()));
    // The key is a varchar on purpose: SQLite then builds a real index for it, unlike the INTEGER
    // PRIMARY KEY in sqliteRowidIsPrimaryIndex().
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE items (code varchar(10) PRIMARY KEY, "
                                    "name varchar(30), qty integer, plain integer)"));
    QUIB_EXEC(sql(), QStringLiteral("CREATE UNIQUE INDEX items_name ON items (name)"));
    QUIB_EXEC(sql(), QStringLiteral("CREATE INDEX items_qty_desc ON items (qty DESC, code)"));
    QUIB_EXEC(sql(), QStringLiteral("CREATE INDEX items_lower ON items (lower(name))"));
    QUIB_EXEC(sql(), QStringLiteral("CREATE INDEX items_plain ON items (plain)"));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE bare (v integer)"));

    const QList<DbIndex> list = m_db->metadata().indexes(QStringLiteral("items"));
    // Five is the primary key plus the four CREATE INDEX statements. The primary index must come
    // first; it is taken by position because its name is made up by the backend.
    QCOMPARE(list.size(), 5);
    const DbIndex &primary = list[0];
    QVERIFY(primary.primary);
    QVERIFY(primary.unique);
    QCOMPARE(primary.fields, QStringList{"code"});
    QCOMPARE(primary.optionsText(), QStringLiteral(" (Primary,Unique)"));

    // Returns a copy, or a default DbIndex when the name is not found, so a missing index shows up
    // as a failed comparison in the checks that follow.
    auto find = [&list](const char *name) {
        for (const DbIndex &index : list)
            if (index.name == QLatin1String(name))
                return index;
        return DbIndex();
    };
    const DbIndex name = find("items_name");
    QCOMPARE(name.fields, QStringList{"name"});
    QCOMPARE(name.optionsText(), QStringLiteral(" (Unique)"));
    const DbIndex qty = find("items_qty_desc");
    QCOMPARE(qty.fields, (QStringList{"qty", "code"}));
    // One descending column is enough for the Desc option: qty is DESC here while code is
    // ascending.
    QCOMPARE(qty.optionsText(), QStringLiteral(" (Desc)"));
    const DbIndex lower = find("items_lower");
    QVERIFY(lower.expression);
    // An index on lower(name) counts as case insensitive as well as an expression, so both options
    // appear in the text, in this order.
    QVERIFY(lower.caseInsensitive);
    // Only the start is compared, because PostgreSQL may write the expression back with a cast
    // around the column.
    QVERIFY2(lower.fields.value(0).startsWith(QStringLiteral("lower(")),
             qPrintable(lower.fields.join(u',')));
    QCOMPARE(lower.optionsText(), QStringLiteral(" (Expression,Case insens.)"));
    const DbIndex plain = find("items_plain");
    QCOMPARE(plain.fields, QStringList{"plain"});
    QCOMPARE(plain.optionsText(), QString());

    QVERIFY(m_db->metadata().indexes(QStringLiteral("bare")).isEmpty());
}

// In SQLite an INTEGER PRIMARY KEY is the rowid itself and gets no index of its own. The metadata
// has to supply a primary, unique entry for it all the same, or the table would seem to have no
// key.
void TestDbMetadata::sqliteRowidIsPrimaryIndex()
{
    QVERIFY2(openEmpty(DbTestEnv::sqlite()), qPrintable(m_env.error()));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name text)"));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE counters (id INTEGER PRIMARY KEY "
                                    "AUTOINCREMENT, n integer)"));
    const DbMetadata meta = m_db->metadata();
    const QList<DbIndex> list = meta.indexes(QStringLiteral("people"));
    QCOMPARE(list.size(), 1);
    QVERIFY(list[0].primary);
    QVERIFY(list[0].unique);
    QCOMPARE(list[0].fields, QStringList{"id"});
    QCOMPARE(meta.fields(QStringLiteral("people")).value(0).type, DbFieldType::Integer);
    // The key column is not required, because SQLite picks a value when an insert leaves it out.
    // AUTOINCREMENT is what turns the type from Integer into AutoInc, as the counters table shows.
    QVERIFY(!meta.fields(QStringLiteral("people")).value(0).required);
    QCOMPARE(meta.fields(QStringLiteral("counters")).value(0).type, DbFieldType::AutoInc);
    QVERIFY(meta.indexes(QStringLiteral("counters")).value(0).primary);
}

// The second way to a case insensitive index: the collation sets the flag while the index still
// covers a plain column, so expression stays false and the field is listed as w, unlike the
// lower() index in indexes().
void TestDbMetadata::sqliteNocaseIndex()
{
    QVERIFY2(openEmpty(DbTestEnv::sqlite()), qPrintable(m_env.error()));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE words (w text)"));
    QUIB_EXEC(sql(), QStringLiteral("CREATE INDEX words_ci ON words (w COLLATE NOCASE)"));
    const QList<DbIndex> list = m_db->metadata().indexes(QStringLiteral("words"));
    QCOMPARE(list.size(), 1);
    QVERIFY(list[0].caseInsensitive);
    QVERIFY(!list[0].expression);
    QCOMPARE(list[0].fields, QStringList{"w"});
}

void TestDbMetadata::procedures()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openEmpty(backend), qPrintable(m_env.error()));
    // This object is taken before the routines exist and still has to list them below, so the
    // metadata must be read at the time of each call and not when metadata() is called.
    const DbMetadata meta = m_db->metadata();
    if (backend == DbTestEnv::sqlite()) {
        QVERIFY(meta.procedureNames().isEmpty());
        // An optional without a value means that there is no such routine. A routine without
        // parameters gives an empty list instead, as touch() does below.
        QVERIFY(!meta.procedureParams(QStringLiteral("anything")).has_value());
        return;
    }
    QUIB_EXEC(sql(), QStringLiteral("CREATE FUNCTION add_tax(amount numeric, rate numeric) "
                                    "RETURNS numeric LANGUAGE sql AS $$ SELECT amount * rate $$"));
    QUIB_EXEC(sql(),
              QStringLiteral("CREATE PROCEDURE move_stock(IN src integer, INOUT qty integer, "
                             "OUT note text) LANGUAGE plpgsql AS $$ BEGIN note := 'ok'; END $$"));
    // Two functions share this name, so each is listed with its argument list, as in "twice(v
    // text)", and that full text is the key for procedureParams(). Routines with a unique name are
    // listed without arguments.
    QUIB_EXEC(sql(), QStringLiteral("CREATE FUNCTION twice(v integer) RETURNS integer "
                                    "LANGUAGE sql AS $$ SELECT v * 2 $$"));
    QUIB_EXEC(sql(), QStringLiteral("CREATE FUNCTION twice(v text) RETURNS text "
                                    "LANGUAGE sql AS $$ SELECT v || v $$"));
    QUIB_EXEC(sql(), QStringLiteral("CREATE FUNCTION touch() RETURNS void "
                                    "LANGUAGE sql AS $$ SELECT 1 $$"));
    QUIB_EXEC(sql(), QStringLiteral("CREATE SCHEMA tools"));
    QUIB_EXEC(sql(), QStringLiteral("CREATE FUNCTION tools.pick(OUT a integer, OUT b text) "
                                    "LANGUAGE sql AS $$ SELECT 1, 'x' $$"));

    // Only the user's routines: nothing of pg_catalog or information_schema.
    QCOMPARE(meta.procedureNames(), (QStringList{"add_tax", "move_stock", "tools.pick", "touch",
                                                 "twice(v integer)", "twice(v text)"}));
    QCOMPARE(m_session->storedProcNames(m_db->databaseName()).size(), 6);

    auto describe = [&meta](const char *name) {
        QStringList rows;
        const auto params = meta.procedureParams(QString::fromLatin1(name));
        if (!params)
            return QStringList{QStringLiteral("<none>")};
        // Indexed by the numeric value of the direction, so the order of the strings must follow
        // that of the enum.
        static const char *const directions[] = {"Unknown", "Input", "Output", "I/O", "Result"};
        for (const DbProcParam &p : *params)
            rows << p.name + QLatin1Char(' ') + QLatin1String(directions[p.direction]) +
                        QLatin1Char(' ') + DbTypes::parameterTypeName(p.type);
        return rows;
    };
    // The return value of a function comes first, as a row named Result, followed by the arguments
    // in declared order.
    QCOMPARE(describe("add_tax"),
             (QStringList{"Result Result BCD", "amount Input BCD", "rate Input BCD"}));
    QCOMPARE(describe("move_stock"),
             (QStringList{"src Input Integer", "qty I/O Integer", "note Output Memo"}));
    QCOMPARE(describe("twice(v text)"), (QStringList{"Result Result Memo", "v Input Memo"}));
    // A function returning void has no Result row, so nothing is left to list.
    QCOMPARE(describe("touch"), QStringList());
    // With OUT parameters the outputs themselves are listed, and no Result row is added for the
    // record they form.
    QCOMPARE(describe("tools.pick"), (QStringList{"a Output Integer", "b Output Memo"}));
    // now() exists in pg_catalog, yet the lookup must not find it, in line with procedureNames(),
    // which leaves the system routines out.
    QCOMPARE(describe("now"), QStringList{"<none>"});
    QCOMPARE(describe(""), QStringList{"<none>"});
}

void TestDbMetadata::comments()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openEmpty(backend), qPrintable(m_env.error()));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE stock (id integer, qty integer)"));
    const DbMetadata meta = m_db->metadata();
    // SQLite has no COMMENT ON statement, so both calls have to answer with nothing.
    if (backend == DbTestEnv::sqlite()) {
        QVERIFY(meta.tableComment(QStringLiteral("stock")).isEmpty());
        QVERIFY(meta.columnComments(QStringLiteral("stock")).isEmpty());
        return;
    }
    // The accented letters check that the text survives the way to the server and back.
    QUIB_EXEC(sql(), QStringLiteral("COMMENT ON TABLE stock IS 'Raktárkészlet'"));
    QUIB_EXEC(sql(), QStringLiteral("COMMENT ON COLUMN stock.qty IS 'Darab'"));
    QCOMPARE(meta.tableComment(QStringLiteral("stock")), QStringLiteral("Raktárkészlet"));
    const auto columns = meta.columnComments(QStringLiteral("stock"));
    // Columns without a comment are left out: the table has two columns, but only qty has one.
    // Each entry pairs the column name with its text.
    QCOMPARE(columns.size(), 1);
    QCOMPARE(columns[0].first, QStringLiteral("qty"));
    QCOMPARE(columns[0].second, QStringLiteral("Darab"));
}

void TestDbMetadata::unknownTable()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openEmpty(backend), qPrintable(m_env.error()));
    const DbMetadata meta = m_db->metadata();
    QVERIFY(meta.fields(QStringLiteral("missing")).isEmpty());
    // The error text is what tells a missing table from an empty answer. For indexes an empty list
    // proves little by itself, as an existing table without indexes gives one too.
    QVERIFY(!meta.errorString().isEmpty());
    QVERIFY(meta.indexes(QStringLiteral("missing")).isEmpty());
    QVERIFY(!meta.tableExists(QStringLiteral("missing")));
}

void TestDbMetadata::tableTypeCapabilities()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openEmpty(backend), qPrintable(m_env.error()));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE cap (id integer PRIMARY KEY, name varchar(20))"));
    QUIB_EXEC(sql(), QStringLiteral("CREATE VIEW capview AS SELECT name FROM cap"));
    const DbMetadata meta = m_db->metadata();
    const bool pg = backend == DbTestEnv::postgres();

    const std::optional<DbTableTypeInfo> table = meta.tableTypeInfo(QStringLiteral("cap"));
    // Also keeps the dereferences below valid, as the test ends here if the optional is empty.
    QVERIFY2(table, qPrintable(meta.errorString()));
    QVERIFY(table->id > 0);
    QCOMPARE(table->name, QStringLiteral("TABLE"));
    QVERIFY2(
        table->text.startsWith(pg ? QStringLiteral("PostgreSQL 1") : QStringLiteral("SQLite 3.")),
        qPrintable(table->text));
    // On PostgreSQL the format is the table's access method, heap being the default one; on SQLite
    // it is text that includes the journal mode.
    if (pg)
        QCOMPARE(table->format, QStringLiteral("heap"));
    else
        // A user's file keeps its journal mode (a new file's is DELETE).
        QVERIFY2(table->format.contains(QStringLiteral("DELETE")), qPrintable(table->format));
    QVERIFY(table->readWrite);
    QVERIFY(table->canCreate);
    QVERIFY(table->canRestructure);
    QVERIFY(table->validityChecks);
    QCOMPARE(table->canProtect, pg);
    QVERIFY(table->primaryKeys);
    QVERIFY(table->secondaryIndexes);
    QCOMPARE(table->physicalTypes > 0, true);
    if (!pg)
        QCOMPARE(table->physicalTypes, 5);
    // These are the column limit of PostgreSQL and the default one of SQLite. The name length of
    // 63 is PostgreSQL's usual identifier limit; 0 is reported for SQLite, which sets no such
    // limit.
    QCOMPARE(table->maxFields, pg ? 1600 : 2000);
    QCOMPARE(table->maxFieldNameLength, pg ? 63 : 0);
    QVERIFY(table->maxRecordSize >= 8192);
    QVERIFY(table->level > (pg ? 100000 : 3000000));
    // Foreign keys are enforced on PostgreSQL always, on SQLite when switched on.
    QCOMPARE(table->referentialIntegrity, pg);
    if (!pg) {
        QUIB_EXEC(sql(), QStringLiteral("PRAGMA foreign_keys = ON"));
        QVERIFY(meta.tableTypeInfo(QStringLiteral("cap"))->referentialIntegrity);
    }

    // A view does have type information, but it is reported as read-only and without keys or
    // indexes. An unknown name gives no value and sets the error text instead.
    const std::optional<DbTableTypeInfo> view = meta.tableTypeInfo(QStringLiteral("capview"));
    QVERIFY(view);
    QCOMPARE(view->name, QStringLiteral("VIEW"));
    QVERIFY(!view->readWrite);
    QVERIFY(!view->primaryKeys);
    QVERIFY(!view->secondaryIndexes);

    QVERIFY(!meta.tableTypeInfo(QStringLiteral("nosuchtable")));
    QVERIFY(!meta.errorString().isEmpty());
}

void TestDbMetadata::physicalFieldLines()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openEmpty(backend), qPrintable(m_env.error()));
    const bool pg = backend == DbTestEnv::postgres();
    // Each column stands for one case: a key, a length with NOT NULL, a precision with decimals, a
    // column without constraints, a CHECK, and a generated value.
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE phys (id integer PRIMARY KEY, "
                                    "code varchar(12) NOT NULL, price numeric(10,2), "
                                    "note text, qty integer CHECK (qty >= 0), "
                                    "total integer GENERATED ALWAYS AS (qty * 2) STORED)"));
    const QList<DbPhysicalField> lines = m_db->metadata().physicalFields(QStringLiteral("phys"));
    QCOMPARE(lines.size(), 6);
    QStringList names;
    for (const DbPhysicalField &line : lines)
        names << line.name;
    QCOMPARE(names,
             (QStringList{QStringLiteral("id"), QStringLiteral("code"), QStringLiteral("price"),
                          QStringLiteral("note"), QStringLiteral("qty"), QStringLiteral("total")}));
    QCOMPARE(lines.at(0).number, 1);
    QCOMPARE(lines.at(5).number, 6);

    const DbPhysicalField &code = lines.at(1);
    QCOMPARE(code.typeName, pg ? QStringLiteral("varchar") : QStringLiteral("VARCHAR"));
    // The declared length goes to units1. The stored length is -1 because a varchar has no fixed
    // size, whereas the integer key below gives 4 bytes on PostgreSQL and 8 on SQLite.
    QCOMPARE(code.units1, 12);
    QCOMPARE(code.length, -1);
    QCOMPARE(code.validity, DbPhysicalField::Checked); // NOT NULL
    // The subtype on SQLite is the column affinity, which for a declared varchar is TEXT.
    if (!pg)
        QCOMPARE(code.subtypeName, QStringLiteral("TEXT"));

    const DbPhysicalField &price = lines.at(2);
    QCOMPARE(price.units1, 10);
    QCOMPARE(price.units2, 2);
    QCOMPARE(lines.at(3).validity, DbPhysicalField::NoChecks);
    QCOMPARE(lines.at(4).validity, DbPhysicalField::Checked); // CHECK (qty >= 0)
    QCOMPARE(lines.at(0).length, pg ? 4 : 8);
    QCOMPARE(lines.at(3).rights, DbPhysicalField::ReadWrite);
    QVERIFY(!lines.at(3).calculated);
    // A generated column cannot be written to, so it must be both calculated and read-only, while
    // the plain note column is neither.
    QVERIFY(lines.at(5).calculated);
    QCOMPARE(lines.at(5).rights, DbPhysicalField::ReadOnly);

    if (pg) {
        // A role that may read one column only.
        QUIB_EXEC(sql(), QStringLiteral("CREATE ROLE phys_reader"));
        QUIB_EXEC(sql(), QStringLiteral("GRANT SELECT (code) ON phys TO phys_reader"));
        // From here the connection acts as phys_reader. The results are gathered now and compared
        // only after RESET ROLE and the clean-up, since a failing QCOMPARE would return at once
        // and leave the role behind.
        QUIB_EXEC(sql(), QStringLiteral("SET ROLE phys_reader"));
        const QList<DbPhysicalField> seen = m_db->metadata().physicalFields(QStringLiteral("phys"));
        QUIB_EXEC(sql(), QStringLiteral("RESET ROLE"));
        // PostgreSQL refuses to drop a role that still holds privileges, so the grant must go
        // first. Roles belong to the whole server and not to one database, so this one would
        // outlive the test database.
        QUIB_EXEC(sql(), QStringLiteral("DROP OWNED BY phys_reader"));
        QUIB_EXEC(sql(), QStringLiteral("DROP ROLE phys_reader"));
        // Missing rights do not hide columns: six lines come back, with code read-only and price
        // without rights.
        QCOMPARE(seen.size(), 6);
        QCOMPARE(seen.at(1).rights, DbPhysicalField::ReadOnly);
        QCOMPARE(seen.at(2).rights, DbPhysicalField::NoRights);
    } else {
        // SQLite has no roles, so a view provides the read-only case there.
        QUIB_EXEC(sql(), QStringLiteral("CREATE VIEW physview AS SELECT code FROM phys"));
        QCOMPARE(m_db->metadata().physicalFields(QStringLiteral("physview")).value(0).rights,
                 DbPhysicalField::ReadOnly);
    }
    QVERIFY(m_db->metadata().physicalFields(QStringLiteral("nosuchtable")).isEmpty());
}

void TestDbMetadata::rowIdentity()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openEmpty(backend), qPrintable(m_env.error()));
    // The key names b before a, the reverse of the column order, so the check below shows that the
    // identity follows the key and not the table.
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE two (a integer, b varchar(5), c integer, "
                                    "PRIMARY KEY (b, a))"));
    QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE nokey (rowid_like integer)"));
    QUIB_EXEC(sql(), QStringLiteral("CREATE VIEW v AS SELECT a FROM two"));
    const DbMetadata meta = m_db->metadata();
    const DbRowIdentity two = meta.rowIdentity(QStringLiteral("two"));
    QCOMPARE(two.columns, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    QVERIFY(!two.hidden);
    QVERIFY(two.updatable);
    const DbRowIdentity nokey = meta.rowIdentity(QStringLiteral("nokey"));
    // Without a key SQLite falls back on its built-in rowid, marked hidden because it is not a
    // declared column.
    if (backend == DbTestEnv::sqlite()) {
        QCOMPARE(nokey.columns, QStringList{QStringLiteral("rowid")});
        QVERIFY(nokey.hidden);
        // Declared columns called rowid and oid cover the built-in names, so _rowid_ is the one
        // alias that still reaches the real row number.
        QUIB_EXEC(sql(), QStringLiteral("CREATE TABLE named (rowid text, oid text)"));
        QCOMPARE(meta.rowIdentity(QStringLiteral("named")).columns,
                 QStringList{QStringLiteral("_rowid_")});
    } else {
        // PostgreSQL has no such fallback here: the column list is empty although the table stays
        // updatable.
        QVERIFY(nokey.columns.isEmpty());
    }
    QVERIFY(nokey.updatable);
    const DbRowIdentity view = meta.rowIdentity(QStringLiteral("v"));
    QVERIFY(view.columns.isEmpty());
    // An empty column list alone does not mean read-only, as nokey on PostgreSQL has one too; it
    // is updatable that sets the view apart.
    QVERIFY(!view.updatable);
}

// The moc output is included below because the Q_OBJECT class is defined in a .cpp file, and it
// has to come after the class definition.
QUIB_TEST_MAIN(TestDbMetadata)
#include "tst_dbmetadata.moc"
