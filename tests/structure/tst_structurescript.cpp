#include "quibtest.h"
#include "structure/structurescript.h"

namespace {

// The table T of two columns: a required INTEGER key without size and a
// STRING(30) with a default value.
StructureModel exampleT()
{
    StructureModel m;
    const qint32 t = m.AddTable("DB", "T", "A tábla", 5, 5);
    // The two flags at the end are required and primary key, in this order: the first yields NOT
    // NULL, the second puts the column into PRIMARY KEY.
    m.AddColumn(t, "ID", "Azonosító", "INTEGER", "0", true, true);
    const qint32 name = m.AddColumn(t, "NAME", "Név", "STRING", "30", false, false);
    // AddColumn takes no default value, so it is set afterwards through the column's number. It is
    // SQL text and carries its own quotes.
    m.FindColumn(name)->Default = QStringLiteral("'x'");
    return m;
}

// The set holds positions in m.tables, not the numbers AddTable returns.
QSet<int> all(const StructureModel &m)
{
    QSet<int> chosen;
    for (int i = 0; i < m.tables.size(); ++i)
        chosen.insert(i);
    return chosen;
}

StructureScript::Options only(bool drops, bool cascade, bool comments)
{
    StructureScript::Options o;
    o.drops = drops;
    o.dropsCascade = cascade;
    o.comments = comments;
    return o;
}

} // namespace

class TestStructureScript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createBlockOfTheExample()
    {
        const StructureModel m = exampleT();
        // Types start 30 characters into the line and NOT NULL or DEFAULT 50 characters in: two
        // blanks and a name padded to 28, then a type padded to 20. A key size of 0 leaves INTEGER
        // without brackets.
        QCOMPARE(StructureScript::Lines(m, all(m), only(false, false, false)),
                 (QStringList{"CREATE TABLE T (",
                              "  ID                          INTEGER             NOT NULL,",
                              "  NAME                        STRING(30)          DEFAULT 'x',",
                              "  PRIMARY KEY (ID)", ")", "/", ""}));
    }

    void everyBlockInOrder()
    {
        StructureModel m = exampleT();
        const qint32 b = m.AddTable("DB", "B", "It's B", 5, 5);
        const qint32 bx = m.AddColumn(b, "X", "Az X oszlop", "INTEGER", "-1", true, false);
        // A reference from a shadow of B.X to T.ID is B's key; the shadow's
        // own fixed link makes none.
        const qint32 shadow = m.AddShadow(bx, 300, 300);
        m.constrs.append(tconstr{shadow, 1002, -1, -1, false, ckLogical});
        const QStringList lines = StructureScript::Lines(m, all(m), only(true, true, true));
        // B comes before T although it was added later. The foreign key follows both CREATE
        // blocks, because B is created first and T would not exist yet if the key stood inside B's
        // block. A quote within a comment is doubled.
        QCOMPARE(lines,
                 (QStringList{"DROP TABLE B CASCADE CONSTRAINTS", "/", "",
                              "DROP TABLE T CASCADE CONSTRAINTS", "/", "", "CREATE TABLE B (",
                              // -1 (the database browser's "no size") is no size.
                              "  X                           INTEGER             NOT NULL", ")",
                              "/", "", "CREATE TABLE T (",
                              "  ID                          INTEGER             NOT NULL,",
                              "  NAME                        STRING(30)          DEFAULT 'x',",
                              "  PRIMARY KEY (ID)", ")", "/", "",
                              "ALTER TABLE B ADD  FOREIGN KEY (X) REFERENCES T (ID)", "/",
                              "COMMENT ON TABLE B IS 'It''s B'", "/",
                              "COMMENT ON COLUMN B.X IS 'Az X oszlop'", "/",
                              "COMMENT ON TABLE T IS 'A tábla'", "/",
                              "COMMENT ON COLUMN T.ID IS 'Azonosító'", "/",
                              "COMMENT ON COLUMN T.NAME IS 'Név'", "/"}));
    }

    void namesInCharacterCodeOrder()
    {
        StructureModel m;
        for (const char *name : {"B", "a", "A"})
            m.AddTable("DB", name, name, 0, 0);
        // The codes are 65 for A, 66 for B and 97 for a, so the small letter goes last, where an
        // alphabetical order would put it next to A.
        const QStringList lines = StructureScript::Lines(m, all(m), only(true, false, false));
        QCOMPARE(lines.filter("DROP"),
                 (QStringList{"DROP TABLE A", "DROP TABLE B", "DROP TABLE a"}));
        // Only the chosen ones; none chosen writes nothing.
        QCOMPARE(StructureScript::Lines(m, {0}, only(true, false, false)).filter("DROP"),
                 QStringList{"DROP TABLE B"});
        QVERIFY(StructureScript::Lines(m, {}, only(true, true, true)).isEmpty());
    }

    void paddingKeepsOneBlank()
    {
        StructureModel m;
        const qint32 t = m.AddTable("DB", "T", "T", 0, 0);
        m.AddColumn(t, "A_COLUMN_NAME_OF_28_LETTERS_", "d", "INTEGER", "", true, false);
        const qint32 c =
            m.AddColumn(t, "B", "d", "A_TYPE_NAME_LONG_ENOUGH_TO_PASS_FIFTY", "10,2", false, false);
        m.FindColumn(c)->Default = QStringLiteral("0");
        const QStringList lines = StructureScript::Lines(m, all(m), only(false, false, false));
        // The name ends at 2 + 28 = 30, where the type would start, so one blank is put in and the
        // type moves on by one. NOT NULL still starts at 50, because the padding counts from the
        // start of the line.
        QCOMPARE(lines.at(1),
                 QStringLiteral("  A_COLUMN_NAME_OF_28_LETTERS_ INTEGER            NOT NULL,"));
        // Here the type begins at 30 and runs past 50, which leaves a single blank before DEFAULT.
        QCOMPARE(lines.at(2),
                 QStringLiteral("  B                           "
                                "A_TYPE_NAME_LONG_ENOUGH_TO_PASS_FIFTY(10,2) DEFAULT 0"));
    }

    void namesThatAreNoPlainWordAreQuoted()
    {
        StructureModel m;
        const qint32 t = m.AddTable("DB", "my table", "x", 0, 0);
        m.AddColumn(t, "a\"b", "x", "INTEGER", "0", false, true);
        const QStringList lines = StructureScript::Lines(m, all(m), only(true, false, true));
        QCOMPARE(lines.first(), QStringLiteral("DROP TABLE \"my table\""));
        // A quote inside a quoted name is doubled: a"b becomes "a""b".
        QVERIFY(lines.contains(QStringLiteral("  PRIMARY KEY (\"a\"\"b\")")));
        QVERIFY(lines.contains(QStringLiteral("COMMENT ON COLUMN \"my table\".\"a\"\"b\" IS 'x'")));
    }

    void tablesSharingANameAreWrittenPerName()
    {
        StructureModel m;
        // The chosen positions are turned into names, and a name brings in the tables that bear
        // it. Position 1 gives T once and so 2 blocks; positions 0 and 1 give T twice, 2 * 2 = 4
        // blocks.
        m.AddTable("DB", "T", "first", 0, 0);
        m.AddTable("DB", "T", "second", 0, 0);
        // One of them chosen: both blocks of that name.
        QCOMPARE(
            StructureScript::Lines(m, {1}, only(false, false, false)).count("CREATE TABLE T ("), 2);
        // Both chosen: the name twice, every block twice.
        QCOMPARE(
            StructureScript::Lines(m, {0, 1}, only(false, false, false)).count("CREATE TABLE T ("),
            4);
    }

    void sizes_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("written");
        QTest::newRow("none") << ""
                              << "INTEGER";
        QTest::newRow("zero") << "0"
                              << "INTEGER";
        QTest::newRow("browser's none") << "-1"
                                        << "INTEGER";
        QTest::newRow("length") << "12"
                                << "INTEGER(12)";
        QTest::newRow("precision") << "10,2"
                                   << "INTEGER(10,2)";
    }
    void sizes()
    {
        QFETCH(QString, size);
        QFETCH(QString, written);
        StructureModel m;
        const qint32 t = m.AddTable("DB", "T", "T", 0, 0);
        m.AddColumn(t, "C", "c", "INTEGER", size, false, false);
        // Trimming takes off the indent and any blanks after the type. What remains is the name
        // padded to 28, C and 27 blanks, and then the type.
        QCOMPARE(StructureScript::Lines(m, all(m), only(false, false, false)).at(1).trimmed(),
                 QStringLiteral("C") + QString(27, QLatin1Char(' ')) + written);
    }
};

QUIB_TEST_MAIN(TestStructureScript)
#include "tst_structurescript.moc"
