/*
 * Saves the settings of one TOlkGridPrint as a named preset, loads them into a fresh one and
 * compares the two, for each of the three places a preset can live in: the registry, a database
 * table and event handlers. changeEverything supplies the settings to save, and stored reads the
 * registry copy back as plain strings, without the loading code. Further tests cover incomplete
 * and faulty presets, refused names, root keys and the text of a font's style. The sandbox and the
 * table are emptied before each test, so a test has to save whatever it wants to load.
 */
#include "messageanswers.h"
#include "quibtest.h"

#include "gridprint/olkgridprint.h"
#include "platform/registry.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

// Named presets of the print settings: the 87 values in the registry stand-in
// and in the table USERPROF, their defaults, the names a preset may have and
// the check of Preset.Name.
class TestGridPresets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void valueNamesInOrder();
    void registryRoundTrip();
    void tableRoundTrip();
    void tableSaveIsAllOrNothing();
    void missingValuesTakeDefaults();
    void notANumberStopsTheLoad();
    void badNamesRefused_data();
    void badNamesRefused();
    void nameNeedsStoredPreset_data();
    void nameNeedsStoredPreset();
    void eventSource();
    void rootKeys_data();
    void rootKeys();
    void fontStyleText_data();
    void fontStyleText();

private:
    // Every setting a preset holds set away from its initial value.
    static void changeEverything(TOlkGridPrint &gp);
    // The preset's values as the registry keeps them.
    static QMap<QString, QString> stored(const QString &key);

    // Deleted together with the test object, so the SQLite file in it lasts through all the tests,
    // which share it.
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

// Runs once, before the first test. The connection gets a name of its own and so is not Qt's
// default one, which is why the queries here are constructed with m_db.
void TestGridPresets::initTestCase()
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("presets"));
    m_db.setDatabaseName(m_dir.filePath(QStringLiteral("presets.sqlite")));
    QVERIFY(m_db.open());
    QSqlQuery q(m_db);
    // One row holds one value: NEV is the value's name, ERTEK its text and OPTNAME the preset's
    // name with gp in front. The list of presets shares the table, as rows with the OPTNAME
    // GRIDPRINT and the preset's name in NEV.
    QVERIFY(q.exec(QStringLiteral("create table USERPROF (USID integer, NEV varchar(60), "
                                  "ERTEK varchar(200), OPTNAME varchar(60))")));
}

// Runs before each test and before each row of a data-driven one. Only the rows go, since
// initTestCase creates the table just once; the counts of 87 and 0 rows expected below hold
// because nothing is left from the test before.
void TestGridPresets::init()
{
    QuibTest::resetSandbox();
    QSqlQuery(m_db).exec(QStringLiteral("delete from USERPROF"));
}

void TestGridPresets::changeEverything(TOlkGridPrint &gp)
{
    gp.Border = {psDashDot, 0x102030, 3};
    // Each margin gets a different number, so two sides swapped between saving and loading would
    // fail the comparison with the saved struct.
    gp.PageMargins = {11, 12, 13, 14};
    gp.Title.Pen = {psDot, 0x0000FF, 2};
    gp.Title.Margins = {1, 2, 3, 4};
    gp.Title.Brush.Color = 0x00FFFF;
    gp.Title.DistanceFromText = 7;
    // The height of 32 comes back as the font size 24 in registryRoundTrip, three quarters of it.
    // The two flags are bold and italic.
    gp.Title.Font = {GridFont::fontOfHeight(QStringLiteral("Liberation Serif"), 32, true, true),
                     0x0000AA};
    // The title has underline but no strikeout, the footer strikeout; the round trip thus sees one
    // style come back set while another has to stay off.
    gp.Title.Font.font.setUnderline(true);
    gp.Title.Border = tbtBorder;
    gp.Title.Align = taRightJustify;
    gp.Title.TitleToAllPage = false;
    gp.Title.Caption = QStringLiteral("Éves összesítő");
    gp.Footer.Pen = {psDash, 0x00AA00, 4};
    gp.Footer.Border = tbtBorder;
    gp.Footer.Brush.Color = 0xEEEEEE;
    gp.Footer.Margins = {5, 6, 7, 8};
    gp.Footer.DistanceFromText = 9;
    gp.Footer.Font = {GridFont::fontOfHeight(QStringLiteral("Liberation Mono"), 16), 0x333333};
    gp.Footer.Font.font.setStrikeOut(true);
    gp.Footer.Align = taLeftJustify;
    gp.Header.Pen = {psInsideFrame, 0x808080, 6};
    // Zero is a colour like any other: it is stored, and the second save in registryRoundTrip
    // shows whether it came back as 0 and was not taken for a missing value.
    gp.Header.Brush.Color = 0;
    gp.Header.Margins = {2, 3, 4, 5};
    // A named colour constant goes in unresolved: registryRoundTrip expects the number of clWindow
    // itself in HeaderFontColor.
    gp.Header.Font = {GridFont::fontOfHeight(QStringLiteral("Liberation Sans"), 20, true),
                      ColorRef::clWindow};
    // Header and cells use the ca values of alignment, title and footer the ta values. The ca set
    // is larger; caDatatype, given to the cells below, has no place in the list of the title.
    gp.Header.Align = caCenter;
    gp.Header.BorderType = cbtUnderLine;
    gp.Cell.Pen = {psClear, 0x123456, 1};
    gp.Cell.Brush.Color = 0xF0F0F0;
    gp.Cell.Margins = {6, 7, 8, 9};
    gp.Cell.Font = {GridFont::fontOfHeight(QStringLiteral("Liberation Sans"), 15, false, true),
                    ColorRef::clWindowText};
    gp.Cell.Align = caDatatype;
    gp.Cell.BorderType = cbtBorder;
    // Three of the seven options, taken from both ways they are stored: poHeader and poDataBorder
    // belong to PrintOptions0 to PrintOptions4, poDate has the value FooterDate. The options left
    // out have to come back off.
    gp.PrintOptions = {poHeader, poDataBorder, poDate};
    gp.CountTextHeight = true;
}

// Reads a key without TOlkGridPrint, so that a mistake made the same way in saving and loading
// still shows. The map sorts by name: comparing two of them compares names and texts, not the
// order of writing.
QMap<QString, QString> TestGridPresets::stored(const QString &key)
{
    QMap<QString, QString> values;
    Registry registry;
    // The false keeps a missing key from being created; the caller then gets an empty map, which
    // fails a check for 87 values.
    if (!registry.openKey(key, false))
        return values;
    // A value of another type is given a text of its own instead of being skipped, so it is
    // counted but matches no expected text.
    for (const QString &name : registry.valueNames())
        values.insert(name, registry.readString(name).value_or(QStringLiteral("<not a string>")));
    return values;
}

// Pins down names and order together. The order matters beyond looks: notANumberStopsTheLoad
// relies on the page border's style, colour and width being read one after the other.
void TestGridPresets::valueNamesInOrder()
{
    const QStringList names = TOlkGridPrint::presetValueNames();
    QCOMPARE(names.size(), 87);
    // The set drops duplicates, so the same size again proves the names distinct. Two settings
    // under one name would overwrite each other.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 87);
    QCOMPARE(names.mid(0, 8), (QStringList{"PageBorderStyle", "PageBorderColor", "PageBorderWidth",
                                           "PageMarginLeft", "PageMarginTop", "PageMarginRight",
                                           "PageMarginBottom", "TitleBorderColor"}));
    // The indexes count from 0: seven page values come first, the title's start at 7, and the
    // header's at 47, right after FooterPagenum at 46.
    QCOMPARE(names.indexOf("TitleCaption"), 26);
    QCOMPARE(names.indexOf("FooterPagenum"), 46);
    QCOMPARE(names.mid(47, 3),
             (QStringList{"HeaderBorderColor", "HeaderBorderStyle", "HeaderBorderSize"}));
    QCOMPARE(names.indexOf("CellBorderType"), 80);
    // mid(81) takes all names after CellBorderType at 80; with the six listed here that makes 81 +
    // 6 = 87.
    QCOMPARE(names.mid(81), (QStringList{"PrintOptions0", "PrintOptions1", "PrintOptions2",
                                         "PrintOptions3", "PrintOptions4", "CountTextHeight"}));
}

// Checks the stored texts, then a load into a new object, and last a second save of the loaded
// settings against the first one.
void TestGridPresets::registryRoundTrip()
{
    TOlkGridPrint saved;
    // KeyPath is the parent of all presets. Each preset is a key below it, so the preset Éves ends
    // up in Software\Quib\GridPrint\Éves.
    saved.Preset.KeyPath = QStringLiteral("Software\\Quib\\GridPrint");
    changeEverything(saved);
    QVERIFY(saved.SavePreset(QStringLiteral("Éves")));
    QCOMPARE(saved.Preset.Name(), QStringLiteral("Éves"));

    const QMap<QString, QString> values = stored(QStringLiteral("Software\\Quib\\GridPrint\\Éves"));
    QCOMPARE(values.size(), 87);
    // A flag that is on is stored as -1 in the registry and one that is off as 0. The table keeps
    // the same flag as 1, see tableRoundTrip, so the texts of the two sources are not
    // interchangeable.
    QCOMPARE(values.value("TitleBorder"), QStringLiteral("-1"));
    QCOMPARE(values.value("TitleOnAllPages"), QStringLiteral("0"));
    QCOMPARE(values.value("PrintOptions4"), QStringLiteral("-1"));
    QCOMPARE(values.value("PrintOptions0"), QStringLiteral("0"));
    // Enumerations are stored by their number: taRightJustify is 1 here, although it is the entry
    // with index 2 in the dialog's list.
    QCOMPARE(values.value("TitleAlign"), QStringLiteral("1"));
    QCOMPARE(values.value("TitleFontSize"), QStringLiteral("24"));
    QCOMPARE(values.value("HeaderFontColor"), QString::number(ColorRef::clWindow));
    QCOMPARE(values.value("PageBorderColor"), QString::number(0x102030));
    QCOMPARE(values.value("TitleCaption"), QStringLiteral("Éves összesítő"));

    // A fresh object still has its initial settings, so what equals the saved one below must have
    // come out of the registry.
    TOlkGridPrint loaded;
    loaded.Preset.KeyPath = saved.Preset.KeyPath;
    QVERIFY(loaded.LoadPreset(QStringLiteral("Éves")));
    QCOMPARE(loaded.Preset.Name(), QStringLiteral("Éves"));
    QCOMPARE(loaded.Border, saved.Border);
    QCOMPARE(loaded.PageMargins, saved.PageMargins);
    QCOMPARE(loaded.PrintOptions.bits(), saved.PrintOptions.bits());
    QCOMPARE(loaded.CountTextHeight, true);
    QCOMPARE(loaded.Title.Border, tbtBorder);
    QCOMPARE(loaded.Title.Align, taRightJustify);
    QCOMPARE(loaded.Title.TitleToAllPage, false);
    QCOMPARE(loaded.Title.Caption, saved.Title.Caption);
    QCOMPARE(loaded.Title.Font.font.family(), QStringLiteral("Liberation Serif"));
    // Strikeout is checked to be off as well, since a load that turned on every style would pass
    // the other three.
    QVERIFY(loaded.Title.Font.font.bold() && loaded.Title.Font.font.italic() &&
            loaded.Title.Font.font.underline() && !loaded.Title.Font.font.strikeOut());
    QCOMPARE(loaded.Footer.Font.font.strikeOut(), true);
    QCOMPARE(loaded.Header.Pen, saved.Header.Pen);
    QCOMPARE(loaded.Header.Font.Color, ColorRef::clWindow);
    QCOMPARE(loaded.Cell.Align, caDatatype);
    QCOMPARE(loaded.Cell.BorderType, cbtBorder);
    QCOMPARE(loaded.Footer.Text, QString());

    // Saved again, every one of the 87 values reads as it was stored.
    QVERIFY(loaded.SavePreset(QStringLiteral("Másolat")));
    // Covers the values not compared one by one above: a value loaded wrongly would be written
    // back with a different text.
    QCOMPARE(stored(QStringLiteral("Software\\Quib\\GridPrint\\Másolat")), values);
    QCOMPARE(loaded.presetNames(), (QStringList{"Éves", "Másolat"}));
}

// The same round trip through USERPROF, where the rows are kept apart by UserID as well as by the
// preset's name.
void TestGridPresets::tableRoundTrip()
{
    TOlkGridPrint saved;
    saved.Preset.Source = psDataset;
    saved.Dataset = m_db;
    saved.UserID = QStringLiteral("42");
    changeEverything(saved);
    // Counts the message boxes that come up during the saves; 0 at the end means that both saves
    // went through without a word to the user.
    MessageAnswers boxes;
    QVERIFY(saved.SavePreset(QStringLiteral("Havi")));
    // Saving again replaces the rows.
    QVERIFY(saved.SavePreset(QStringLiteral("Havi")));
    QCOMPARE(boxes.count(), 0);

    QSqlQuery q(m_db);
    QVERIFY(q.exec(QStringLiteral("select count(*) from USERPROF where USID = 42 and "
                                  "OPTNAME = 'gpHavi'")));
    QVERIFY(q.next());
    // Rows added a second time instead of replaced would give 174 here.
    QCOMPARE(q.value(0).toInt(), 87);
    // The preset is listed once in spite of two saves. A second row would show it twice among the
    // names, hence the check that no further row follows.
    QVERIFY(q.exec(QStringLiteral("select NEV from USERPROF where OPTNAME = 'GRIDPRINT'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Havi"));
    QVERIFY(!q.next());
    // Here the flag is 1, not the -1 of the registry; the load below still has to turn it into
    // tbtBorder.
    QVERIFY(q.exec(QStringLiteral("select ERTEK from USERPROF where NEV = 'TitleBorder'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("1"));

    TOlkGridPrint loaded;
    loaded.Preset.Source = psDataset;
    loaded.Dataset = m_db;
    loaded.UserID = QStringLiteral("42");
    QCOMPARE(loaded.presetNames(), QStringList{QStringLiteral("Havi")});
    QVERIFY(loaded.LoadPreset(QStringLiteral("Havi")));
    QCOMPARE(loaded.Title.Border, tbtBorder);
    QCOMPARE(loaded.Title.TitleToAllPage, false);
    QCOMPARE(loaded.CountTextHeight, true);
    QCOMPARE(loaded.PrintOptions.bits(), saved.PrintOptions.bits());
    QCOMPARE(loaded.Cell.Margins, saved.Cell.Margins);
    QCOMPARE(loaded.Title.Caption, saved.Title.Caption);

    // Another user's key sees nothing.
    loaded.UserID = QStringLiteral("43");
    QVERIFY(loaded.presetNames().isEmpty());
}

// Makes a save fail in the middle and checks that nothing of it remains in the table.
void TestGridPresets::tableSaveIsAllOrNothing()
{
    QSqlQuery q(m_db);
    // In SQLite raise(abort) undoes only the insert that failed. Rows inserted earlier would stay,
    // so the table ends up empty only if the whole save is taken back.
    QVERIFY(q.exec(
        QStringLiteral("create trigger refuse before insert on USERPROF when new.NEV = 'CellAlign' "
                       "begin select raise(abort, 'nem menthető'); end")));
    TOlkGridPrint gp;
    gp.Preset.Source = psDataset;
    gp.Dataset = m_db;
    gp.UserID = QStringLiteral("7");
    MessageAnswers boxes;
    // The answer has to be ready before SavePreset is called, as the box comes up inside that
    // call.
    boxes.press("OK");
    QVERIFY(!gp.SavePreset(QStringLiteral("Hibás")));
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.contains(QStringLiteral("nem menthető")),
             qPrintable(boxes.last().text));
    // Counts without a condition, so a leftover entry in the list of presets would be found too.
    QVERIFY(q.exec(QStringLiteral("select count(*) from USERPROF")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    // The name of a preset becomes current only with a successful save.
    QCOMPARE(gp.Preset.Name(), QString());
    // init deletes rows, not triggers; left in place, this one would make later table saves fail.
    QVERIFY(q.exec(QStringLiteral("drop trigger refuse")));
}

// Loads a preset of only two values. What is missing falls into two groups: the margins keep what
// the object has, while print options and font styles go to a fixed state whatever they were
// before.
void TestGridPresets::missingValuesTakeDefaults()
{
    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("Software\\Quib\\GridPrint\\Részleges"), true));
    registry.writeString(QStringLiteral("PageMarginLeft"), QStringLiteral("17"));
    registry.writeString(QStringLiteral("TitleFontStyleItalic"), QStringLiteral("-1"));
    registry.closeKey();
    QVERIFY(registry.flush());

    TOlkGridPrint gp;
    gp.Preset.KeyPath = QStringLiteral("Software\\Quib\\GridPrint");
    // The exact reverse of the expected result: after the load this one option has to be off and
    // the other six on, so no option can pass by being left untouched.
    gp.PrintOptions = {poDataBorder};
    gp.Title.Font.font.setBold(true);
    gp.PageMargins.Right = 3;
    QVERIFY(gp.LoadPreset(QStringLiteral("Részleges")));
    QCOMPARE(gp.PageMargins.Left, 17);
    // Values not stored keep the component's own.
    QCOMPARE(gp.PageMargins.Right, 3);
    // The font's style is cleared before its flags are read.
    QVERIFY(gp.Title.Font.font.italic());
    QVERIFY(!gp.Title.Font.font.bold());
    // The print options not stored default to on, the data frame to off.
    QCOMPARE(
        gp.PrintOptions.bits(),
        TPrintOptions({poTitle, poHeader, poFooter, poPageBorder, poDate, poPageNumber}).bits());

    // A name without a key loads every default the same way.
    gp.PrintOptions = {poDataBorder};
    // LoadPreset returns true for a name without a key, whereas Preset.setName refuses such a
    // name, see nameNeedsStoredPreset.
    QVERIFY(gp.LoadPreset(QStringLiteral("Nincs ilyen")));
    QCOMPARE(
        gp.PrintOptions.bits(),
        TPrintOptions({poTitle, poHeader, poFooter, poPageBorder, poDate, poPageNumber}).bits());
}

// The three values stand in reading order: style 2 is applied as psDot, the colour is no number
// and ends the load, and the width 9 is never reached, so Border.Width remains at its initial 1.
void TestGridPresets::notANumberStopsTheLoad()
{
    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("GridPrint\\Rossz"), true));
    registry.writeString(QStringLiteral("PageBorderStyle"), QStringLiteral("2"));
    registry.writeString(QStringLiteral("PageBorderColor"), QStringLiteral("piros"));
    registry.writeString(QStringLiteral("PageBorderWidth"), QStringLiteral("9"));
    registry.closeKey();
    QVERIFY(registry.flush());

    TOlkGridPrint gp;
    gp.Preset.KeyPath = QStringLiteral("GridPrint");
    MessageAnswers boxes;
    boxes.press("OK");
    QVERIFY(!gp.LoadPreset(QStringLiteral("Rossz")));
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.last().text.contains(QStringLiteral("piros")));
    // What came before the faulty value stays applied, the rest is not read.
    QCOMPARE(gp.Border.Style, int(psDot));
    QCOMPARE(gp.Border.Width, 1);
    // A load broken off does not make its preset the current one, even though some of its settings
    // were applied.
    QCOMPARE(gp.Preset.Name(), QString());
}

void TestGridPresets::badNamesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << QStringLiteral("  ");
    // The C++ text is the three characters a, backslash and b. A backslash separates registry
    // keys, so this name would mean a key b inside a key a and not one preset.
    QTest::newRow("backslash") << QStringLiteral("a\\b");
    QTest::newRow("slash") << QStringLiteral("a/b");
}

// Each refused name brings up one message box and leaves no trace in the registry.
void TestGridPresets::badNamesRefused()
{
    QFETCH(QString, name);
    TOlkGridPrint gp;
    gp.Preset.KeyPath = QStringLiteral("Software\\Quib\\GridPrint");
    MessageAnswers boxes;
    boxes.press("OK");
    QVERIFY(!gp.SavePreset(name));
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.unexpected().isEmpty());
    Registry registry;
    // Either outcome is accepted: KeyPath was not created at all, or it exists but holds neither
    // values nor presets. The key has to be opened before its names can be listed, which the order
    // of the conditions sees to.
    QVERIFY(!registry.keyExists(QStringLiteral("Software\\Quib\\GridPrint")) ||
            (registry.openKey(QStringLiteral("Software\\Quib\\GridPrint"), false) &&
             registry.valueNames().isEmpty() && registry.subKeyNames().isEmpty()));
}

void TestGridPresets::nameNeedsStoredPreset_data()
{
    QTest::addColumn<int>("source");
    QTest::newRow("registry") << int(psRegistry);
    QTest::newRow("dataset") << int(psDataset);
    QTest::newRow("event") << int(psEvent);
}

// The preset is saved while the source is still the registry, and only then is the source
// switched. For the table and the event source nothing is stored, and there the missing name has
// to be refused in the same way.
void TestGridPresets::nameNeedsStoredPreset()
{
    QFETCH(int, source);
    TOlkGridPrint gp;
    gp.Preset.KeyPath = QStringLiteral("Software\\Quib\\GridPrint");
    QVERIFY(gp.SavePreset(QStringLiteral("Meglévő")));
    gp.Preset.Source = TPresetSource(source);

    MessageAnswers boxes;
    boxes.press("OK");
    QVERIFY(!gp.Preset.setName(QStringLiteral("Hiányzó")));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, QStringLiteral("Nincs ilyen mentett séma! (Hiányzó)"));
    QCOMPARE(boxes.last().names, QStringList{QStringLiteral("OK")});
    // The refused name leaves the former one in place.
    QCOMPARE(gp.Preset.Name(), QStringLiteral("Meglévő"));

    // Setting the current name again succeeds with each source and adds no box: the count stays at
    // 1 from the refusal above.
    QVERIFY(gp.Preset.setName(QStringLiteral("Meglévő")));
    QCOMPARE(boxes.count(), 1);
}

// With psEvent the owner does the storing: a handler is called once for each value, in saving and
// in loading. Here two maps keyed by the value's id play the storage.
void TestGridPresets::eventSource()
{
    TOlkGridPrint gp;
    gp.Preset.Source = psEvent;
    changeEverything(gp);
    QMap<QString, QVariant> store;
    QMap<QString, int> kinds;
    QString recordedName;
    gp.OnSavePresetName = [&](const QString &name) { recordedName = name; };
    gp.OnPresetSave = [&](const QString &name, const QString &id, TPresetType kind,
                          QVariant &value) {
        QCOMPARE(name, QStringLiteral("Saját"));
        store.insert(id, value);
        kinds.insert(id, kind);
    };
    QVERIFY(gp.SavePreset(QStringLiteral("Saját")));
    QCOMPARE(recordedName, QStringLiteral("Saját"));
    // The map is keyed by id, so 87 entries mean 87 different ids.
    QCOMPARE(store.size(), 87);
    QCOMPARE(kinds.value("TitleFontName"), int(ptText));
    // The kind passed for one id is not the same in both directions: TitleFontSize is saved as
    // ptText but loaded as ptNumber, CountTextHeight saved as ptFlag and loaded as ptNumber. A
    // handler that files values by kind would not find them again; this one goes by id alone.
    QCOMPARE(kinds.value("TitleFontSize"), int(ptText));
    QCOMPARE(kinds.value("TitleFontColor"), int(ptNumber));
    QCOMPARE(kinds.value("TitleBorder"), int(ptFlag));
    QCOMPARE(kinds.value("CountTextHeight"), int(ptFlag));

    TOlkGridPrint loaded;
    loaded.Preset.Source = psEvent;
    QMap<QString, int> loadKinds;
    loaded.OnPresetLoad = [&](const QString &, const QString &id, TPresetType kind,
                              QVariant &value) {
        loadKinds.insert(id, kind);
        // The value is handed over by reference; an id that was not stored leaves it as it came
        // in.
        if (store.contains(id))
            value = store.value(id);
    };
    loaded.OnPresetNames = [](QStringList &names) { names << QStringLiteral("Saját"); };
    QCOMPARE(loaded.presetNames(), QStringList{QStringLiteral("Saját")});
    QVERIFY(loaded.LoadPreset(QStringLiteral("Saját")));
    QCOMPARE(loadKinds.size(), 87);
    QCOMPARE(loadKinds.value("TitleFontSize"), int(ptNumber));
    QCOMPARE(loadKinds.value("TitleOnAllPages"), int(ptNumber));
    QCOMPARE(loadKinds.value("CountTextHeight"), int(ptNumber));
    QCOMPARE(loadKinds.value("FooterDate"), int(ptFlag));
    QCOMPARE(loaded.Title.Caption, gp.Title.Caption);
    QCOMPARE(loaded.Cell.Pen, gp.Cell.Pen);
    QCOMPARE(loaded.Title.TitleToAllPage, false);
}

// Five root keys are mapped onto two hives. Current user and local machine keep the path as it is;
// the other three get a prefix, so Presets\A under the classes root is found as
// Software\Classes\Presets\A of the current user.
void TestGridPresets::rootKeys_data()
{
    QTest::addColumn<int>("rootKey");
    QTest::addColumn<int>("hive");
    QTest::addColumn<QString>("key");
    QTest::newRow("current user") << int(rkCURRENT_USER) << int(Registry::CurrentUser)
                                  << "Presets\\A";
    QTest::newRow("local machine")
        << int(rkLOCAL_MACHINE) << int(Registry::LocalMachine) << "Presets\\A";
    QTest::newRow("classes root") << int(rkCLASSES_ROOT) << int(Registry::CurrentUser)
                                  << "Software\\Classes\\Presets\\A";
    QTest::newRow("users") << int(rkUSERS) << int(Registry::LocalMachine) << "Users\\Presets\\A";
    QTest::newRow("current config")
        << int(rkCURRENT_CONFIG) << int(Registry::LocalMachine)
        << "System\\CurrentControlSet\\Hardware Profiles\\Current\\Presets\\A";
}

void TestGridPresets::rootKeys()
{
    QFETCH(int, rootKey);
    QFETCH(int, hive);
    QFETCH(QString, key);
    TOlkGridPrint gp;
    gp.Preset.setRootkey(TRootKey(rootKey));
    gp.Preset.KeyPath = QStringLiteral("Presets");
    QVERIFY(gp.SavePreset(QStringLiteral("A")));
    // Opens the expected hive directly, so the check does not depend on the mapping under test.
    // presetNames then has to find the preset through that mapping.
    Registry registry{Registry::Root(hive)};
    QVERIFY(registry.keyExists(key));
    QCOMPARE(gp.presetNames(), QStringList{QStringLiteral("A")});
}

// The words come in the fixed order bold, italic, underline, strikeout, joined by a comma without
// a space; a font with none of them has a word of its own instead of an empty text.
void TestGridPresets::fontStyleText_data()
{
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("strikeout");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << false << false << false << false << "Alapbeállítás";
    QTest::newRow("strikeout") << false << false << false << true << "Áthúzott";
    QTest::newRow("bold italic") << true << true << false << false << "Félkövér,Dőlt";
    QTest::newRow("all") << true << true << true << true << "Félkövér,Dőlt,Aláhúzott,Áthúzott";
}

void TestGridPresets::fontStyleText()
{
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(bool, strikeout);
    QFETCH(QString, text);
    QFont font;
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeout);
    QCOMPARE(FontStyleText(font), text);
}

// The Q_OBJECT class is defined in this .cpp and not in a header, so its moc output has to be
// included below.
QUIB_TEST_MAIN(TestGridPresets)
#include "tst_gridpresets.moc"
