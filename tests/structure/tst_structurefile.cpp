/*
 * Checks the text format of a saved structure by building files line by line, reading them into a
 * StructureModel and writing them back. The helpers return the lines of one record, file() joins
 * and encodes them, and load() reads the bytes and fails the test on an error. A file starts with
 * the counts of tables, columns and references, and the records follow in that order. Older
 * layouts, merging into a filled model, broken input and the model's own id rules are covered as
 * well. The tests share no state, so they can run in any order.
 */
#include "platform/codepage.h"
#include "quibtest.h"
#include "structure/structurefile.h"
#include "structure/structuremodel.h"

namespace {

// A file of these lines, each ended by CR LF, in windows-1250.
QByteArray file(const QStringList &lines)
{
    // join() puts CR LF between the lines and not after the last, so one more is added at the end.
    // {"0", "1", "0"} becomes "0\r\n1\r\n0\r\n".
    return CodePage::toWin1250(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// One table record: the description comes before the name, and a blank line closes the record.
// Pass false for autoSizeLine to get the older layout, which is one line shorter.
QStringList tableLines(const QString &description, const QString &name, const QString &database,
                       int id, int x, int y, bool autoSizeLine = true)
{
    QStringList lines = {description,
                         name,
                         database,
                         QString::number(id),
                         "1",
                         QString::number(x),
                         QString::number(y),
                         "0",
                         "120",
                         "40"};
    // Without this line the closing blank stands where the AutoSize value would be, which is how
    // the reader can tell the two layouts apart.
    if (autoSizeLine)
        lines << "1";
    lines << "";
    return lines;
}

// A column record of the current layout.
QStringList columnLines(const QString &description, const QString &name, int id, int tableId,
                        const QString &type, int x, int y, bool shadow = false, int source = -1,
                        const QString &defaultValue = "#")
{
    // The first eleven lines, from the description to the height, are found in older layouts too;
    // the shadow flag and what follows it may be missing there. The last three values are default,
    // minimum and maximum, where "#" stands for an empty one.
    return {description,
            name,
            QString::number(id),
            QString::number(tableId),
            "0",
            type,
            "0",
            QString::number(x),
            QString::number(y),
            "120",
            "30",
            shadow ? "1" : "0",
            QString::number(source),
            "1",
            "0",
            defaultValue,
            "#",
            "#",
            ""};
}

// Start column, target column, x, y, selected, kind and the closing blank line. The position is
// fixed at (10, 20), which the merge test relies on.
QStringList constrLines(int from, int to, int kind)
{
    return {QString::number(from), QString::number(to), "10", "20", "0", QString::number(kind), ""};
}

// Two tables, three columns, a shadow and a reference of every kind, with
// Hungarian letters.
QByteArray sample()
{
    // Two tables, four columns and three references. The shadow is stored among the columns and
    // counts as one, so these numbers must be kept in step with the records added below.
    QStringList lines = {"2", "4", "3"};
    lines += tableLines("Megnevezés: ügyfelek ő és ű", "UGYFEL", "BOLT", 1002, 10, 20);
    lines += tableLines("Rendelések", "RENDELES", "BOLT", 1003, 300, 40);
    lines += columnLines("Azonosító", "ID", 1002, 1002, "INTEGER", 10, 60);
    lines += columnLines("Név", "NEV", 1003, 1002, "STRING", 10, 89, false, -1, "'névtelen'");
    lines += columnLines("Ügyfél", "UGYFEL_ID", 1004, 1003, "INTEGER", 300, 80);
    // A shadow carries the reserved table id 1000, not the id of a real table, and names the
    // column it stands for as its source, here 1002.
    lines += columnLines("Shadow", "Shadow", 1005, 1000, "INTEGER", 600, 400, true, 1002);
    lines += constrLines(1004, 1002, 0);
    lines += constrLines(1003, 1004, 1);
    // The value 99 is read as ckShadowLink, the link from the shadow 1005 to its column 1002.
    lines += constrLines(1005, 1002, 99);
    return file(lines);
}

// With merge set, ids and positions are shifted to keep clear of what is in into. When reading
// fails the test is marked as failed and the caller still gets a model back, so later checks may
// fail as well.
StructureModel load(const QByteArray &bytes, const StructureModel &into = {}, bool merge = false)
{
    StructureModel loaded;
    QString error;
    // QVERIFY2 leaves the enclosing function with a plain return, which does not compile in a
    // function that returns a model. The lambda gives it a void function to leave.
    [&] {
        QVERIFY2(StructureFile::read(bytes, into, merge, &loaded, &error), qPrintable(error));
    }();
    return loaded;
}

} // namespace

// Each slot is one test; a slot ending in _data supplies the rows for the test of the same name
// without that ending.
class TestStructureFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripsByteForByte()
    {
        const QByteArray bytes = sample();
        const StructureModel model = load(bytes);
        QCOMPARE(model.tables.size(), 2);
        QCOMPARE(model.columns.size(), 4);
        QCOMPARE(model.constrs.size(), 3);
        QCOMPARE(model.tables[0].Description, QStringLiteral("Megnevezés: ügyfelek ő és ű"));
        QCOMPARE(model.columns[1].Default, QStringLiteral("'névtelen'"));
        QVERIFY(model.columns[3].IsShadow);
        QCOMPARE(model.columns[3].SourceId, 1002);
        QCOMPARE(model.constrs[2].Kind, int(ckShadowLink));
        // Equality holds because the sample uses the current layout and types in capitals. file()
        // encodes with the program's own code page functions, so an error there could cancel out;
        // the literal bytes below are checked for that reason.
        QCOMPARE(StructureFile::write(model), bytes);
        // The letters are stored as windows-1250 bytes, the lines end in CR LF.
        QVERIFY(bytes.contains("Megnevez\xe9s: \xfcgyfelek \xf5 \xe9s \xfb\r\n"));
    }

    void emptyWindowIsThreeZeroLines()
    {
        // Even an empty model writes its three counts, and the last line is ended too. The reader
        // needs all three.
        QCOMPARE(StructureFile::write(StructureModel()), QByteArray("0\r\n0\r\n0\r\n"));
        const StructureModel model = load("0\r\n0\r\n0\r\n");
        QVERIFY(model.isEmpty());
    }

    void typesAreUpperCased()
    {
        QStringList lines = {"1", "1", "0"};
        lines += tableLines("T", "T", "D", 1002, 0, 0);
        lines += columnLines("c", "C", 1002, 1002, "varchar2", 0, 0);
        // The capitals come from reading, not from writing alone: the loaded model already holds
        // VARCHAR2. A file with a type in small letters is therefore not reproduced byte for byte.
        const StructureModel model = load(file(lines));
        QCOMPARE(model.columns[0].Type, QStringLiteral("VARCHAR2"));
        QVERIFY(StructureFile::write(model).contains("\r\nVARCHAR2\r\n"));
    }

    void onlyALoneHashIsEmpty_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("value");
        QTest::newRow("empty mark") << "#"
                                    << "";
        QTest::newRow("hash inside") << "'#1'"
                                     << "'#1'";
        QTest::newRow("two hashes") << "##"
                                    << "##";
        QTest::newRow("plain") << "sysdate"
                               << "sysdate";
    }

    void onlyALoneHashIsEmpty()
    {
        QFETCH(QString, stored);
        QFETCH(QString, value);
        QStringList lines = {"1", "1", "0"};
        lines += tableLines("T", "T", "D", 1002, 0, 0);
        lines += columnLines("c", "C", 1002, 1002, "INTEGER", 0, 0, false, -1, stored);
        // The bytes are kept for the comparison at the end. An empty default must be written back
        // as "#", and a value that merely contains the mark must not be shortened.
        const QByteArray bytes = file(lines);
        const StructureModel model = load(bytes);
        QCOMPARE(model.columns[0].Default, value);
        QCOMPARE(model.columns[0].Min, QString());
        QCOMPARE(StructureFile::write(model), bytes);
    }

    // Records of the older layouts: shorter column tails, tables without
    // AutoSize, references without Kind.
    void olderColumnTails_data()
    {
        QTest::addColumn<QStringList>("tail");
        QTest::addColumn<bool>("shadow");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("primaryKey");
        QTest::addColumn<QString>("defaultValue");
        // The rows differ in where the record stops after the height. Values that are missing must
        // come out as no shadow, source -1, not required, no primary key and an empty default.
        QTest::newRow("ends after H") << QStringList{""} << false << -1 << false << false << "";
        QTest::newRow("after the shadow lines")
            << QStringList{"0", "-1", ""} << false << -1 << false << false << "";
        QTest::newRow("shadow, after the shadow lines")
            << QStringList{"1", "1002", ""} << true << 1002 << false << false << "";
        QTest::newRow("after Required")
            << QStringList{"0", "-1", "1", ""} << false << -1 << true << false << "";
        QTest::newRow("after PrimaryKey")
            << QStringList{"0", "-1", "1", "1", ""} << false << -1 << true << true << "";
        // A full record, with a default that ends in "#". It has to stay "x#", since the mark
        // counts only when it is the whole value.
        QTest::newRow("whole") << QStringList{"0", "-1", "0", "1", "x#", "#", "#", ""} << false
                               << -1 << false << true << "x#";
    }

    void olderColumnTails()
    {
        QFETCH(QStringList, tail);
        QFETCH(bool, shadow);
        QFETCH(int, source);
        QFETCH(bool, required);
        QFETCH(bool, primaryKey);
        QFETCH(QString, defaultValue);
        // One table, two columns and one reference. The record under test comes first, so reading
        // too few or too many of its lines would spoil the second column and the reference.
        QStringList lines = {"1", "2", "1"};
        lines += tableLines("T", "T", "D", 1002, 0, 0);
        lines += QStringList{"Első", "A", "1002", "1002", "0", "integer", "10", "1", "2", "3", "4"};
        lines += tail;
        // A second record after it still reads from its first line.
        lines += columnLines("Második", "B", 1003, 1002, "STRING", 0, 0);
        lines += constrLines(1003, 1002, 1);
        const StructureModel model = load(file(lines));
        QCOMPARE(model.columns.size(), 2);
        const tcols &c = model.columns[0];
        QCOMPARE(c.Description, QStringLiteral("Első"));
        QCOMPARE(c.Type, QStringLiteral("INTEGER"));
        QCOMPARE(c.Size, QStringLiteral("10"));
        // Four different numbers, so a mixed-up order of the coordinates would show.
        QCOMPARE(QList<int>({c.X, c.Y, c.W, c.H}), QList<int>({1, 2, 3, 4}));
        QCOMPARE(c.IsShadow, shadow);
        QCOMPARE(c.SourceId, source);
        QCOMPARE(c.Required, required);
        QCOMPARE(c.PrimaryKey, primaryKey);
        QCOMPARE(c.Default, defaultValue);
        QCOMPARE(c.Min, QString());
        QCOMPARE(c.Max, QString());
        QCOMPARE(model.columns[1].Name, QStringLiteral("B"));
        QCOMPARE(model.constrs.size(), 1);
        QCOMPARE(model.constrs[0].Kind, 1);
    }

    void olderTablesAndReferences()
    {
        // Tables without AutoSize, references without Kind, list positions
        // where ids stand now.
        QStringList lines = {"2", "3", "2"};
        // The tables carry their list positions 0 and 1 as ids, and the columns and references
        // below refer to each other by position as well.
        lines += tableLines("Első", "A", "D", 0, 0, 0, false);
        lines += tableLines("Második", "B", "D", 1, 200, 0, false);
        // The seventh line, the size, is empty although the record goes on. A blank line there is
        // a value and must not be taken for the end of the record.
        lines += QStringList{"a1", "A1", "0", "0", "0", "INTEGER", "", "0", "0", "0", "0", ""};
        lines += QStringList{"b1", "B1", "1", "1", "0", "INTEGER", "", "0", "0", "0", "0", ""};
        lines += QStringList{"b2", "B2", "2", "1", "0", "INTEGER", "", "0", "0", "0", "0", ""};
        // Five values and then the blank line, so the kind is missing and reads as 0. The fifth is
        // the selection, which is set in the second reference.
        lines += QStringList{"1", "0", "5", "5", "0", ""};
        lines += QStringList{"2", "1", "5", "5", "1", ""};
        const StructureModel model = load(file(lines));
        QCOMPARE(model.tables.size(), 2);
        QVERIFY(model.tables[0].AutoSize);
        QVERIFY(model.tables[1].AutoSize);
        // Clear of the shadow table id 1000, which no table may have.
        QCOMPARE(model.tables[0].Id, 1001);
        // Table positions are raised by 1001 and column positions by 1002, so column 2 in table 1
        // becomes column 1004 in table 1002. The references move with the columns: 1 -> 0 turns
        // into 1003 -> 1002.
        QCOMPARE(model.tables[1].Id, 1002);
        QCOMPARE(model.columns[0].Id, 1002);
        QCOMPARE(model.columns[1].Id, 1003);
        QCOMPARE(model.columns[2].Id, 1004);
        QCOMPARE(model.columns[0].TableId, 1001);
        QCOMPARE(model.columns[1].TableId, 1002);
        QCOMPARE(model.columns[2].TableId, 1002);
        QCOMPARE(model.constrs[0].FromId, 1003);
        QCOMPARE(model.constrs[0].ToId, 1002);
        QCOMPARE(model.constrs[0].Kind, 0);
        QCOMPARE(model.constrs[1].FromId, 1004);
        QCOMPARE(model.constrs[1].ToId, 1003);
        QVERIFY(model.constrs[1].Selected);
        // Column 1003 is b1, at position 1, and it belongs to table 1002. The lookup has to go
        // through the column's table id, since here it differs from the column id.
        QCOMPARE(model.FindColumnTable(1003)->Name, QStringLiteral("B"));
    }

    void mergeShiftsIdsAndPositions()
    {
        // The window: largest table id 1005, largest column id 1020; its
        // column rows reach to x 410 and y 380.
        StructureModel into;
        into.tables.append(ttabla{"T", "T", "D", 1005});
        into.tables.append(ttabla{"U", "U", "D", 1002});
        auto row = [](qint32 id, qint32 table, QRect r) {
            tcols c;
            c.Id = id;
            c.TableId = table;
            c.X = r.x();
            c.Y = r.y();
            c.W = r.width();
            c.H = r.height();
            return c;
        };
        into.columns << row(1020, 1005, QRect(10, 300, 400, 30))
                     << row(1003, 1002, QRect(200, 350, 100, 30));
        // Ids are shifted by the largest one in use plus 1: 1005 gives 1006 for tables and 1020
        // gives 1021 for columns. The offsets are the furthest right and lower edges, 10 + 400 =
        // 410 and 350 + 30 = 380, which here come from two different columns.
        const StructureFile::Shifts shifts = StructureFile::mergeShifts(into);
        QCOMPARE(shifts.tableId, 1006);
        QCOMPARE(shifts.columnId, 1021);
        QCOMPARE(shifts.x, 410);
        QCOMPARE(shifts.y, 380);

        // The result starts with the file's own records, shifted; the tables of into are not
        // placed in front of them. That is why index 0 is the first table of the sample.
        const StructureModel merged = load(sample(), into, true);
        // 1002 + 1006 = 2008. The position (10, 20) moves by (410, 380) to (420, 400), and the
        // column at (10, 60) goes to (420, 440) by the same offset.
        QCOMPARE(merged.tables[0].Id, 2008);
        QCOMPARE(merged.tables[1].Id, 2009);
        QCOMPARE(QPoint(merged.tables[0].X, merged.tables[0].Y), QPoint(420, 400));
        QCOMPARE(merged.columns[0].Id, 1002 + 1021);
        QCOMPARE(merged.columns[0].TableId, 2008);
        QCOMPARE(merged.columns[2].TableId, 2009);
        QCOMPARE(QPoint(merged.columns[0].X, merged.columns[0].Y), QPoint(420, 440));
        // A shadow stays a shadow: its table id is the reserved one, its
        // source the shifted id of the column it stands for.
        QCOMPARE(merged.columns[3].TableId, StructureModel::ShadowTableId);
        QCOMPARE(merged.columns[3].SourceId, merged.columns[0].Id);
        QCOMPARE(QPoint(merged.columns[3].X, merged.columns[3].Y), QPoint(1010, 780));
        // Columns that are no shadow keep "no source".
        QCOMPARE(merged.columns[0].SourceId, -1);
        // The ends of a reference are column ids, so they need the column shift and not the table
        // shift. Comparing them with the merged columns checks the connection rather than a
        // number.
        QCOMPARE(merged.constrs[0].FromId, merged.columns[2].Id);
        QCOMPARE(merged.constrs[0].ToId, merged.columns[0].Id);
        QCOMPARE(merged.constrs[2].FromId, merged.columns[3].Id);
        QCOMPARE(QPoint(merged.constrs[0].X, merged.constrs[0].Y), QPoint(420, 400));
    }

    void mergeIntoAnEmptyWindowKeepsOldLinks()
    {
        QStringList lines = {"1", "2", "1"};
        lines += tableLines("Első", "A", "D", 0, 0, 0, false);
        lines += QStringList{"a1", "A1", "0", "0", "0", "INTEGER", "", "0", "0", "0", "0", ""};
        lines += QStringList{"a2", "A2", "1", "0", "0", "INTEGER", "", "0", "0", "0", "0", ""};
        lines += QStringList{"1", "0", "5", "5", "0", ""};
        // An empty window offers no largest id to start from, and the file uses positions from 0.
        // The table still gets 1001, the same id as when such a file is read without merging.
        const StructureModel merged = load(file(lines), StructureModel(), true);
        QCOMPARE(merged.tables[0].Id, 1001);
        QCOMPARE(merged.columns[0].TableId, 1001);
        QCOMPARE(merged.columns[1].TableId, 1001);
        // The reference 1 -> 0 must still join the second column to the first. The ids themselves
        // are left open, apart from having to differ.
        QCOMPARE(merged.constrs[0].FromId, merged.columns[1].Id);
        QCOMPARE(merged.constrs[0].ToId, merged.columns[0].Id);
        QVERIFY(merged.columns[0].Id != merged.columns[1].Id);
    }

    void brokenFilesNameTheLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("count") << QByteArray("x\r\n0\r\n0\r\n") << "1. sor";
        QTest::newRow("no counts") << QByteArray("") << "1. sor";
        QStringList table = {"1", "0", "0"};
        table += tableLines("T", "T", "D", 1002, 0, 0);
        table[6] = "1,5"; // Id
        QTest::newRow("table id") << file(table) << "7. sor";
        QTest::newRow("ends early") << file({"2", "0", "0", "T", "T", "D", "1002"}) << "8. sor";
        QTest::newRow("too few records") << file({"0", "1", "0"}) << "4. sor";
        // 4294967296 is 2 to the power of 32. A conversion that cut it down to 32 bits would get 0
        // and accept the file.
        QTest::newRow("beyond 32 bits") << file({"4294967296", "0", "0"}) << "1. sor";
    }

    void brokenFilesNameTheLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        StructureModel loaded;
        // The output model starts with one table in it, so finding it empty afterwards shows that
        // a failed read clears it and leaves neither old nor half-read content.
        loaded.tables.append(ttabla());
        QString error;
        QVERIFY(!StructureFile::read(bytes, StructureModel(), false, &loaded, &error));
        QVERIFY2(error.startsWith(line + QLatin1Char(':')), qPrintable(error));
        QVERIFY(loaded.isEmpty());
    }

    // A count below zero is treated like 0 and is no error: load() would fail the test if read()
    // reported one.
    void negativeCountsReadNothing() { QVERIFY(load(file({"-3", "-1", "0"})).isEmpty()); }

    void valuesStayOnTheirLines()
    {
        // A description with a line break, and one that is empty: the file
        // still reads back record for record.
        StructureModel model;
        // The carriage return and the line feed are each replaced by a space, which gives the two
        // spaces in "két  sor". Written as they are, they would start a new line and shift all the
        // values after them.
        model.AddTable("D", "T", "két\r\nsor", 0, 0);
        model.AddTable("D", "U", "", 0, 0);
        // 1002 and 1003 are the ids that the two AddTable calls have just given out.
        model.AddColumn(1002, "A", "", "INTEGER", "", false, false);
        model.AddColumn(1003, "B", "b\nc", "INTEGER", "", false, false);
        const StructureModel back = load(StructureFile::write(model));
        QCOMPARE(back.tables.size(), 2);
        QCOMPARE(back.columns.size(), 2);
        QCOMPARE(back.tables[0].Description, QStringLiteral("két  sor"));
        QCOMPARE(back.tables[1].Name, QStringLiteral("U"));
        // An empty description is written as a single space and comes back as one, so this value
        // changes on the way through the file. The name after it is still "U", which shows that
        // the lines stayed in step.
        QCOMPARE(back.tables[1].Description, QStringLiteral(" "));
        QCOMPARE(back.columns[0].Name, QStringLiteral("A"));
        QCOMPARE(back.columns[1].Description, QStringLiteral("b c"));
        QCOMPARE(back.columns[1].TableId, 1003);
    }

    void idsAndLookUps()
    {
        StructureModel model;
        // On an empty model both counters start at 1002, which keeps new tables clear of the
        // reserved id 1000.
        QCOMPARE(model.NextTableId(), 1002);
        QCOMPARE(model.NextColumnId(), 1002);
        QCOMPARE(model.AddTable("D", "A", "a", 305, 125), 1002);
        QCOMPARE(model.AddColumn(1002, "X", "x", "integer", "0", true, false), 1002);
        // AddColumn keeps the type as given; turning it into capitals is done when a file is read.
        QCOMPARE(model.columns[0].Type, QStringLiteral("integer"));
        model.tables.append(ttabla{"b", "B", "D", 5000});
        // The next id is one above the largest in use, 5000 + 1, and the gap after 1002 is not
        // filled.
        QCOMPARE(model.NextTableId(), 5001);
        // A second table with the same id: look-ups find the first.
        model.tables.append(ttabla{"c", "C", "D", 1002});
        QCOMPARE(model.FindTable(1002)->Name, QStringLiteral("A"));
        // The list is now A (1002), B (5000) and C (1002). The index must agree with FindTable on
        // the first match, position 0, and not let the later duplicate win.
        QCOMPARE(StructureIndex(model).tableIndex(1002), 0);
        QCOMPARE(model.FindColumnTable(1002)->Name, QStringLiteral("A"));
        // Translates a list position into an id, which is what older files need. A position past
        // the end gives -1.
        QCOMPARE(model.TableIdAt(1), 5000);
        QCOMPARE(model.TableIdAt(7), -1);
        QVERIFY(!model.FindColumn(999));

        // A shadow stands for its column, linked to it by a reference of its own.
        QCOMPARE(model.AddShadow(4711, 0, 0), -1);
        const qint32 shadow = model.AddShadow(1002, 40, 50);
        QCOMPARE(shadow, 1003);
        QCOMPARE(model.AddShadow(shadow, 0, 0), -1);
        // A reference into the list, valid here because no column is added after this point.
        const tcols &s = model.columns.last();
        QVERIFY(s.IsShadow);
        QCOMPARE(s.TableId, StructureModel::ShadowTableId);
        QCOMPARE(s.Type, QStringLiteral("integer"));
        QCOMPARE(s.Size, QStringLiteral("0"));
        QCOMPARE(QPoint(s.X, s.Y), QPoint(40, 50));
        // The shadow's table id is the reserved 1000, which belongs to no table, so the lookup
        // gives null. Code that asks for a column's table has to expect that for shadows.
        QVERIFY(!model.FindColumnTable(shadow));
        // One successful AddShadow has left one link; the two refused calls added no reference.
        QCOMPARE(model.constrs.size(), 1);
        QCOMPARE(model.constrs[0].FromId, shadow);
        QCOMPARE(model.constrs[0].ToId, 1002);
        QCOMPARE(model.constrs[0].Kind, int(ckShadowLink));
    }
};

QUIB_TEST_MAIN(TestStructureFile)
#include "tst_structurefile.moc"
