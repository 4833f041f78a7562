/*
 * Checks how TOptions loads, repairs and saves settings by comparing its controls with the text
 * kept in the Registry store. Constructing a TOptions does the loading, so a test that needs given
 * values stores them first, constructs the object, then reads both the control and the stored
 * text. Missing or unusable values are replaced in the store by their defaults, while numbers out
 * of range are limited in the control alone. Saving goes from the controls to the store, and a
 * second TOptions shows what a later start would see. init() resets the sandbox before each test
 * function and data row.
 */
#include "frame/options.h"
#include "platform/appdirs.h"
#include "platform/passwordhash.h"
#include "platform/registry.h"
#include "quibtest.h"
#include "shared/colorpanel.h"
#include "shared/memoedit.h"
#include "shared/radiogroup.h"

#include <QCheckBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QSpinBox>

class TestSettings : public QObject
{
    Q_OBJECT

private:
    // Reads the store directly, past TOptions, so an error shared by its loading and saving cannot
    // hide. The result is empty when the section does not exist; callers that write *stored(...)
    // count on the value having been written by then.
    static std::optional<QString> stored(const QString &section, const QString &name,
                                         Registry::Root root = Registry::CurrentUser)
    {
        Registry reg(root);
        // The false keeps this look-up from creating the section, which would hide that a load or
        // save had not written it.
        if (!reg.openKey(QStringLiteral("Software\\Quib\\") + section, false))
            return std::nullopt;
        return reg.readString(name);
    }
    // A failing QVERIFY leaves only this helper, not the test that called it, so the test goes on
    // to its own comparisons.
    static void store(const QString &section, const QString &name, const QString &text)
    {
        Registry reg;
        QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\") + section, true));
        reg.writeString(name, text);
    }

private Q_SLOTS:
    void init() { QuibTest::resetSandbox(); }

    void firstLoadWritesEveryDefault()
    {
        // Construction alone has to write the defaults; SaveSettings is not called in this test.
        TOptions options;
        const QString data = AppDirs::dataDir();
        // The loop takes its expected texts from the same table that the program uses, so it
        // proves that defaults are written but not that they are right. The fixed texts after it
        // catch a changed default.
        for (const SettingDef &def : settingsTable()) {
            const auto text = stored(def.sectionName(), def.valueName());
            QVERIFY2(text.has_value(), def.name);
            QCOMPARE(*text, def.defaultValue());
        }
        QCOMPARE(*stored("Common", "FileExts"), QStringLiteral(".txt;.log;.sql;.htm;.html"));
        QCOMPARE(*stored("Common", "Port"), QStringLiteral("8088"));
        QCOMPARE(*stored("Common", "OneInstance"), QStringLiteral("-1"));
        QCOMPARE(*stored("Common", "HTMLTagsDir"), data);
        // A colour is stored as a decimal number with red in the lowest byte: 35 + 80 * 256 + 116
        // * 65536 = 7622691, the same colour the ColorBG control shows below. 65280 is 255 * 256,
        // full green.
        QCOMPARE(*stored("Colors", "ColorBG"), QStringLiteral("7622691"));
        QCOMPARE(*stored("Colors", "ProcGraf"), QStringLiteral("65280"));
        QCOMPARE(*stored("NEWS", "NEWSDB"), data + QStringLiteral("/database/"));
        // Having no lock password is stored as an empty text, not as a missing value.
        QCOMPARE(*stored("Common", "LockPsw"), QString());

        // The controls hold the values.
        QVERIFY(options.enQuickList->isChecked());
        QVERIFY(!options.cbShowList->isChecked());
        QCOMPARE(options.sePORT->value(), 8088);
        QCOMPARE(options.ColorBG->color(), QColor(35, 80, 116));
        QCOMPARE(options.ColorMenuMarked->color(), QColor(175, 206, 231));
        QCOMPARE(options.SDLFilter->text(), QStringLiteral("*"));
        QCOMPARE(options.cbmdiNWSFont->currentText(), QStringLiteral("Arial"));
        QCOMPARE(options.rgNwsType->itemIndex(), 0);
        QCOMPARE(options.edNwsAlias->text(), QStringLiteral("QuibNews"));
        QVERIFY(options.edhtmltagsdir->isReadOnly());
        QCOMPARE(options.edLock1->echoMode(), QLineEdit::Password);
    }

    // The last two columns tell two repairs apart. A limited number changes only what the control
    // shows, so the stored text stays as it was; a default that replaces unusable text is also
    // written back.
    void loadConvertsAndClamps_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("afterLoad");

        // 50 is a readable number, so no default comes in: the spin box lifts it to its minimum of
        // 100 and the store keeps 50.
        QTest::newRow("spin below range") << "Common"
                                          << "CPURefresh"
                                          << "50"
                                          << "100"
                                          << "50";
        QTest::newRow("port zero") << "Common"
                                   << "Port"
                                   << "0"
                                   << "1"
                                   << "0";
        QTest::newRow("spin above range") << "Common"
                                          << "WaitWindow"
                                          << "20"
                                          << "9"
                                          << "20";
        // 1 counts as true although the program itself writes -1, and loading does not rewrite it
        // to that form.
        QTest::newRow("bool one") << "Common"
                                  << "ShowList"
                                  << "1"
                                  << "true"
                                  << "1";
        QTest::newRow("bool zero") << "Common"
                                   << "QuickList"
                                   << "0"
                                   << "false"
                                   << "0";
        QTest::newRow("bool word") << "Common"
                                   << "ShowList"
                                   << "True"
                                   << "true"
                                   << "True";
        QTest::newRow("bad number falls back") << "Common"
                                               << "CPURefresh"
                                               << "fast"
                                               << "500"
                                               << "500";
        QTest::newRow("bad bool falls back") << "DAVidar"
                                             << "Thread"
                                             << "yes"
                                             << "false"
                                             << "0";
        QTest::newRow("bad colour falls back") << "Colors"
                                               << "ProcGraf"
                                               << "green"
                                               << "65280"
                                               << "65280";
        // An empty text counts as missing here, so an emptied list of extensions lasts only until
        // the next load.
        QTest::newRow("emptied text comes back") << "Common"
                                                 << "FileExts"
                                                 << ""
                                                 << ".txt;.log;.sql;.htm;.html"
                                                 << ".txt;.log;.sql;.htm;.html";
        QTest::newRow("radio") << "NEWS"
                               << "NwsType"
                               << "1"
                               << "1"
                               << "1";
        QTest::newRow("colour") << "Colors"
                                << "ColorMenuBG"
                                << "255"
                                << "255"
                                << "255";
    }

    void loadConvertsAndClamps()
    {
        QFETCH(QString, section);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, loaded);
        QFETCH(QString, afterLoad);
        // Both values must be stored before TOptions is constructed, since that is when they are
        // read. Port is set to 0 for all rows; in the "port zero" row this repeats the same text.
        store(section, name, text);
        store(QStringLiteral("Common"), QStringLiteral("Port"), QStringLiteral("0"));

        TOptions options;
        const SettingDef *def = findSetting(name);
        QVERIFY(def);
        QWidget *w = options.control(*def);
        QString shown;
        // A control of a kind not named here leaves shown empty, and the comparison fails because
        // no row expects an empty text. A row for another kind of control needs its own branch.
        if (auto *cb = qobject_cast<QCheckBox *>(w))
            shown = cb->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
        else if (auto *sp = qobject_cast<QSpinBox *>(w))
            shown = QString::number(sp->value());
        else if (auto *cp = qobject_cast<ColorPanel *>(w))
            shown = QString::number(ColorPanel::toColorRef(cp->color()));
        else if (auto *rg = qobject_cast<RadioGroup *>(w))
            shown = QString::number(rg->itemIndex());
        else if (auto *le = qobject_cast<QLineEdit *>(w))
            shown = le->text();
        QCOMPARE(shown, loaded);
        QCOMPARE(*stored(section, name), afterLoad);
    }

    void integerValueCountsAsMissing()
    {
        {
            // The inner block ends this Registry object before TOptions reads the same key.
            Registry reg;
            QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\Common"), true));
            // 9000 differs from the default 8088, so a load that accepted the integer would show.
            // Settings are kept as text, and the integer is replaced by the default in text form.
            reg.writeInteger(QStringLiteral("Port"), 9000);
        }
        TOptions options;
        QCOMPARE(options.sePORT->value(), 8088);
        QCOMPARE(*stored("Common", "Port"), QStringLiteral("8088"));
    }

    void emptySectionIsCommon()
    {
        TOptions options;
        // X is written through the empty section name and read through "Common". The default 5
        // differs from the stored -1, so a read that missed the value would be noticed.
        QVERIFY(options.WriteSetting(QString(), QStringLiteral("X"), true));
        QCOMPARE(options.ReadSetting(QStringLiteral("Common"), QStringLiteral("X"), 5),
                 QStringLiteral("-1"));
        // Reading has a side effect: a missing value is returned as its default and stored at the
        // same time.
        QCOMPARE(options.ReadSetting(QString(), QStringLiteral("Y"), 5), QStringLiteral("5"));
        QCOMPARE(*stored("Common", "Y"), QStringLiteral("5"));
        QCOMPARE(options.ReadSetting(QStringLiteral("Common\\QuickList"), QStringLiteral("m1"),
                                     QStringLiteral("none")),
                 QStringLiteral("none"));
        QCOMPARE(*stored("Common\\QuickList", "m1"), QStringLiteral("none"));
    }

    void saveWritesControlsToolbarListsAndMachineCopy()
    {
        // Only two tags are stored beforehand. Saving keeps them in front and adds the six others,
        // giving 0;1;4;3;5;6;7;9.
        store(QStringLiteral("ToolBars"), QStringLiteral("Tags"), QStringLiteral("0;1"));
        TOptions options;
        options.cbThread->setChecked(true);
        options.seCPU->setValue(1200);
        options.edFileExts->clear();
        options.ProcGraf->setColor(QColor(1, 2, 3));
        options.rgNwsType->setItemIndex(1);
        options.SDLFilter->setText(QStringLiteral("127.0.0.;10."));
        // The writer runs during SaveSettings and receives the key to write to; its line is looked
        // for in the ToolBars section below.
        options.setToolbarLayoutWriter([](Registry &key) {
            key.writeString(QStringLiteral("Általános"), QStringLiteral("m1Open;.;"));
        });
        QVERIFY(options.SaveSettings());

        QCOMPARE(*stored("DAVidar", "Thread"), QStringLiteral("-1"));
        QCOMPARE(*stored("Common", "CPURefresh"), QStringLiteral("1200"));
        QCOMPARE(*stored("Common", "FileExts"), QString());
        // Gives 1 + 512 + 196608 = 197121, with three different bytes so that swapped red and blue
        // would be noticed.
        QCOMPARE(*stored("Colors", "ProcGraf"), QString::number(1 | (2 << 8) | (3 << 16)));
        QCOMPARE(*stored("NEWS", "NwsType"), QStringLiteral("1"));
        QCOMPARE(*stored("Common", "SDLFilter"), QStringLiteral("127.0.0.;10."));
        QCOMPARE(*stored("ToolBars", "Tags"), QStringLiteral("0;1;4;3;5;6;7;9"));
        QCOMPARE(*stored("ToolBars", "Captions"),
                 QStringLiteral("Általános;Szerkesztés;DAVidar;DURazed;Hírcsoport;"
                                "Adatbázis struktúra;RodUruvi;Böngészô"));
        QCOMPARE(*stored("ToolBars", "Általános"), QStringLiteral("m1Open;.;"));
        // NEWSDB is checked under the machine's root here, while the other values are read from
        // the current user's.
        QCOMPARE(*stored("NEWS", "NEWSDB", Registry::LocalMachine),
                 AppDirs::dataDir() + QStringLiteral("/database/"));

        // An emptied text comes back as its default on the next load.
        Registry::resetForTests();
        TOptions again;
        QCOMPARE(again.edFileExts->text(), QStringLiteral(".txt;.log;.sql;.htm;.html"));
        QCOMPARE(again.seCPU->value(), 1200);
    }

    void lockPasswordIsStoredAsHashOnly()
    {
        TOptions options;
        QVERIFY(options.edLock1->text().isEmpty());
        QVERIFY(options.SaveSettings());
        QCOMPARE(*stored("Common", "LockPsw"), QString());

        options.edLock1->setText(QStringLiteral("titok"));
        options.edLock2->setText(QStringLiteral("titok"));
        QVERIFY(options.SaveSettings());
        const QString hash = *stored("Common", "LockPsw");
        QVERIFY(!hash.contains(QStringLiteral("titok")));
        QVERIFY(PasswordHash::verify(QStringLiteral("titok"), hash));
        QVERIFY(!PasswordHash::verify(QStringLiteral("Titok"), hash));
        // Searching the raw bytes of the store's file also finds a password saved under some other
        // name.
        QFile file(Registry::fileName(Registry::CurrentUser));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("titok"));

        // Loading shows a placeholder, never the password; saving it keeps
        // the password.
        Registry::resetForTests();
        TOptions again;
        QCOMPARE(again.edLock1->text(), TOptions::storedPasswordPlaceholder());
        QCOMPARE(again.edLock2->text(), TOptions::storedPasswordPlaceholder());
        // The hash is carried in StoredLockPsw while both fields show the placeholder.
        // SaveSettings has to recognise the placeholder, or it would hash that text and so replace
        // the user's password.
        QCOMPARE(again.StoredLockPsw, hash);
        QVERIFY(again.SaveSettings());
        QCOMPARE(*stored("Common", "LockPsw"), hash);
    }
};

// The moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same unit.
QUIB_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
