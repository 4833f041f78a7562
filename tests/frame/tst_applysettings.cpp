/*
 * Checks what TOptions::ApplySettings does to the main window, the HTML tag list, the child
 * windows and the server. The TOptions constructor given a main window already applies the
 * settings once, so tag files, stored values, message answers and the server hook must be in place
 * before it is built. HTMLTags and TOptions::serverRestarter are shared by the whole process and
 * are reset around each case. Steps are meant to be independent: a failure in the tag list or the
 * server is reported in a message, and the remaining settings still take effect.
 */
#include "frame/htmltaglist.h"
#include "frame/mdichild.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "frame/quicklist.h"
#include "messageanswers.h"
#include "optionsfixture.h"
#include "platform/appdirs.h"
#include "quibtest.h"
#include "shared/colorpanel.h"
#include "shared/paneloc.h"

#include <QAction>
#include <QCheckBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace OptionsFixture;

class TestApplySettings : public QObject
{
    Q_OBJECT

private:
    static QString tagFile() { return AppDirs::dataDir() + QStringLiteral("/htmltags.zel"); }
    // The records are deliberately out of order, with the shortest tag first, so a list that was
    // merely read and not sorted would be noticed.
    static QByteArray threeTags()
    {
        return tagRecord("Táblázat cella", "TD", true) + tagRecord("Táblázat", "TABLE", true) +
               tagRecord("Fejléc", "THEAD", true);
    }

private Q_SLOTS:
    void init()
    {
        // Each case lays out the tag file it is about.
        QuibTest::resetSandbox(QuibTest::DataFolder::Empty);
        // The list is global and is not read again once it exists. Without this reset a case would
        // see the tags that an earlier one loaded.
        HTMLTags.reset();
        TOptions::serverRestarter = nullptr;
    }

    // The hooks set by the cases refer to their local variables, which are gone by now, so none
    // may remain installed.
    void cleanup() { TOptions::serverRestarter = nullptr; }

    void missingTagFileShowsMessage80OnEveryCall()
    {
        MessageAnswers answers;
        // Three boxes are expected: one from the constructor and one from each of the two explicit
        // calls below.
        answers.press({QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("OK")});
        TQuibMain main;
        TOptions options(&main);
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().text,
                 QStringLiteral("A HTMLTags.zel állomány nem található a megadott útvonalon:\n\n") +
                     AppDirs::dataDir());
        QCOMPARE(answers.last().names, QStringList({"OK"}));
        QVERIFY(!HTMLTags.exists());

        options.ApplySettings();
        options.ApplySettings();
        QCOMPARE(answers.count(), 3);
        // A missing file leaves the list unloaded, and so each apply looks for it again and
        // reports it again.
        QVERIFY(!HTMLTags.exists());
        // Every other step still ran: the recent-file root shows.
        QVERIFY(main.menuAction(QStringLiteral("m1QuickRoot"))->isVisible());
    }

    void tagFileIsReadOnceAndSorted()
    {
        // The file has to exist before TOptions is built, since the constructor is what reads it.
        QVERIFY(writeFile(tagFile(), threeTags()));
        MessageAnswers answers;
        TQuibMain main;
        TOptions options(&main);
        QCOMPARE(answers.count(), 0);
        QVERIFY(HTMLTags.exists());
        QList<QByteArray> tags;
        for (const QByteArray &record : HTMLTags.records()) {
            QCOMPARE(record.size(), HTMLTagList::RecordSize);
            tags.append(HTMLTagList::tagOf(record));
        }
        // Longer tags first, so THEAD is tried before a shorter prefix.
        QCOMPARE(tags, QList<QByteArray>({"TABLE", "THEAD", "TD"}));

        // A later apply does not read the file again.
        QVERIFY(writeFile(tagFile(), tagRecord("Bekezdés", "P", true)));
        // The file now holds a single tag. A list that was read again would have 1 record, so the
        // 3 prove that the loaded one was kept.
        options.ApplySettings();
        QCOMPARE(HTMLTags.records().size(), 3);
        QCOMPARE(answers.count(), 0);
    }

    void tagFileNameIgnoresLetterCase()
    {
        // The other cases write this file in lower case. On a case-sensitive file system it is
        // found only if the lookup compares names without regard to case.
        QVERIFY(writeFile(AppDirs::dataDir() + QStringLiteral("/HTMLTags.zel"), threeTags()));
        MessageAnswers answers;
        TQuibMain main;
        TOptions options(&main);
        QCOMPARE(answers.count(), 0);
        QCOMPARE(HTMLTags.records().size(), 3);
    }

    void wrongTagFileLengthIsReportedAndTheRestApplies()
    {
        // Three whole records of 513 bytes, two 256-byte strings and a flag, and then 100 stray
        // bytes: 3 * 513 + 100 = 1639, the length that the message has to name.
        QVERIFY(writeFile(tagFile(), threeTags() + QByteArray(100, 'x')));
        // These values differ from the defaults in their effect, so the checks below show that the
        // steps after the faulty tag list really ran. "-1" stands for on and "0" for off.
        store("Common", "ShowList", "-1");
        store("Common", "Services", "0");
        store("Colors", "ColorMenuBG", "255");
        storeHistory({QStringLiteral("/nowhere/a.txt")});

        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        TQuibMain main;
        QList<quint16> ports;
        // Installed before TOptions is built, because the first apply already starts the server.
        // It notes the port and reports success, so no real port is opened.
        TOptions::serverRestarter = [&ports](quint16 port, QString *) {
            ports.append(port);
            return true;
        };
        TOptions options(&main);
        QCOMPARE(answers.count(), 1);
        QVERIFY(answers.last().text.startsWith(QStringLiteral("Hiba: ")));
        QVERIFY(answers.last().text.contains(tagFile()));
        QVERIFY(answers.last().text.contains(QStringLiteral("1639")));
        // The whole records were kept.
        QVERIFY(HTMLTags.exists());
        QCOMPARE(HTMLTags.records().size(), 3);

        // The steps after the tag list ran.
        QVERIFY(main.menuAction(QStringLiteral("m1QuickRoot"))->isVisible());
        QCOMPARE(QuickList::items(main.findChild<QMenu *>("m1QuickAll")).size(), 1);
        // The main window is never shown in this case, so isVisible would be false for both
        // widgets. isVisibleTo asks whether they would appear if it were.
        QVERIFY(main.lvWindows->isVisibleTo(&main));
        QVERIFY(!main.pnlServ->isVisibleTo(&main));
        // The stored number keeps red in its lowest byte, so 255 is pure red and not blue.
        QCOMPARE(main.menuPanel->palette().color(QPalette::Window), QColor(255, 0, 0));
        QCOMPARE(ports, QList<quint16>({quint16(options.sePORT->value())}));

        // The length is reported when the file is read, not on every apply.
        options.ApplySettings();
        QCOMPARE(answers.count(), 1);
    }

    void unreadableTagFileIsReported()
    {
        // A folder of that name exists but cannot be opened as a file. This takes a different path
        // from a missing file: the message starts with "Hiba: " and the path.
        QVERIFY(QDir().mkpath(tagFile())); // a folder where the file should be
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        TQuibMain main;
        TOptions options(&main);
        QCOMPARE(answers.count(), 1);
        QVERIFY(answers.last().text.startsWith(QStringLiteral("Hiba: ") + tagFile()));
        QVERIFY(!HTMLTags.exists());
        QVERIFY(main.menuAction(QStringLiteral("m1QuickRoot"))->isVisible());
    }

    void sideListServicesAndColours()
    {
        QVERIFY(writeFile(tagFile(), threeTags()));
        MessageAnswers answers;
        TQuibMain main;
        TOptions options(&main);
        main.show();
        // From here on isVisible is used, which is true only when the parent window is really on
        // the screen, so the test waits for that first.
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(!main.lvWindows->isVisible()); // "ShowList" is off by default
        QVERIFY(main.pnlServ->isVisible());    // "Services" is on

        options.cbShowList->setChecked(true);
        options.cbServices->setChecked(false);
        options.ColorMenuBG->setColor(QColor(10, 20, 30));
        options.ApplySettings();
        QVERIFY(main.lvWindows->isVisible());
        QVERIFY(!main.pnlServ->isVisible());
        QCOMPARE(main.menuPanel->palette().color(QPalette::Window), QColor(10, 20, 30));

        // Switching both back shows that an apply sets the state in either direction and does not
        // only turn things on.
        options.cbShowList->setChecked(false);
        options.cbServices->setChecked(true);
        options.ApplySettings();
        QVERIFY(!main.lvWindows->isVisible());
        QVERIFY(main.pnlServ->isVisible());
        QCOMPARE(answers.count(), 0);
    }

    void serverFollowsPortWhileSingleInstance()
    {
        QVERIFY(writeFile(tagFile(), threeTags()));
        MessageAnswers answers;
        TQuibMain main;
        QList<quint16> ports;
        bool fail = false;
        // The hook reads fail at the time of the call, so the test can switch it from success to
        // failure later. The error text is filled in only when it returns false.
        TOptions::serverRestarter = [&](quint16 port, QString *error) {
            ports.append(port);
            if (fail)
                *error = QStringLiteral("The bound address is already in use");
            return !fail;
        };
        TOptions options(&main);
        QCOMPARE(ports.size(), 1); // the first apply, when the dialog is made
        ports.clear();
        options.sePORT->setValue(9123);
        options.ApplySettings();
        QCOMPARE(ports, QList<quint16>({9123}));
        QCOMPARE(answers.count(), 0);

        fail = true;
        answers.press(QStringLiteral("OK"));
        options.ApplySettings();
        QCOMPARE(answers.count(), 1);
        // The error text from the hook is appended to the message unchanged.
        QCOMPARE(answers.last().text,
                 QStringLiteral("A figyelő nem aktív a következő hiba miatt:\n\n"
                                "The bound address is already in use"));

        // Without single instance the server is left alone.
        options.cbOneInstance->setChecked(false);
        options.ApplySettings();
        // The two entries are the successful restart and the failed one. The apply without single
        // instance added none.
        QCOMPARE(ports.size(), 2);
    }

    // Every child window is told the article font; only news windows use it.
    void articleFontReachesTheChildWindows()
    {
        QVERIFY(writeFile(tagFile(), threeTags()));
        // Stands in for a news window: it notes each font it is given as "family/size", so the
        // list shows both the values and how often they arrived.
        struct FontWindow : MdiChild
        {
            void applyArticleFont(const QString &family, int pointSize) override
            {
                fonts << family + QLatin1Char('/') + QString::number(pointSize);
            }
            QStringList fonts;
        };
        MessageAnswers answers;
        TQuibMain main;
        TOptions options(&main);
        auto *first = new FontWindow;
        auto *second = new FontWindow;
        // The windows are added after TOptions has made its first apply, so the explicit call
        // below is the only one they see. That is why one entry each is expected.
        main.addChild(first);
        main.addChild(second);
        options.cbmdiNWSFont->setCurrentFont(QFont(QStringLiteral("DejaVu Sans Mono")));
        options.semdiNWSFontSize->setValue(12);
        options.ApplySettings();
        // The family is read back from the combo box instead of being written out, so the check
        // does not depend on that font being installed.
        const QString expected = options.cbmdiNWSFont->currentText() + QStringLiteral("/12");
        QCOMPARE(first->fonts, QStringList({expected}));
        QCOMPARE(second->fonts, QStringList({expected}));
        QCOMPARE(answers.count(), 0);
    }

    void withoutMainWindowNothingIsApplied()
    {
        MessageAnswers answers;
        // Built without a main window, the dialog has nothing to apply to. The apply still reports
        // success and does not even complain about the tag file, although the data folder is
        // empty.
        TOptions options;
        QVERIFY(options.ApplySettings());
        QCOMPARE(answers.count(), 0);
    }
};

QUIB_TEST_MAIN(TestApplySettings)
#include "tst_applysettings.moc"
