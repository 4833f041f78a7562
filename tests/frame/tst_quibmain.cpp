#include "frame/documentdispatcher.h"
#include "frame/mdichild.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "frame/settingstable.h"
#include "frame/toolbarstrip.h"
#include "messageanswers.h"
#include "platform/registry.h"
#include "platform/singleinstance.h"
#include "quibtest.h"

#include <QAction>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QSignalSpy>

namespace {
class KindWindow : public MdiChild
{
public:
    explicit KindWindow(int kind, const QString &title) : m_kind(kind) { setWindowTitle(title); }
    int childKind() const override { return m_kind; }

private:
    int m_kind;
};

QString stored(const QString &key, const QString &name)
{
    Registry reg;
    if (!reg.openKey(key, false))
        return {};
    return reg.readString(name).value_or(QString());
}
} // namespace

class TestQuibMain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QuibTest::resetSandbox(); }

    void firstStartWritesDefaultToolbarAndShowsGeneralTab()
    {
        TQuibMain main;
        QCOMPARE(stored("Software\\Quib\\ToolBars", "Tags"), QStringLiteral("0;1;4;3;5;6;7;9"));
        QVERIFY(stored("Software\\Quib\\ToolBars", "Általános").startsWith("m1Quit;m1Options;.;"));
        const ToolbarStrip *strip = main.pbMenu;
        QCOMPARE(strip->ToolbarTabs.size(), 8);
        for (const auto &tab : strip->ToolbarTabs)
            QCOMPARE(tab.Enabled, tab.Kind == 0);
        // Commands the frame does not have are skipped.
        for (const auto &button : strip->ToolbarButtons) {
            QVERIFY(button.Name != QLatin1String("m6SQLPrepare"));
            QVERIFY(button.Name == QLatin1String(".") || main.menuAction(button.Name));
        }
    }

    void brokenToolbarLayout_data()
    {
        QTest::addColumn<QString>("tags");
        QTest::addColumn<bool>("message");
        QTest::newRow("letter") << "0;1;x;3;5;6;7;9" << true;
        QTest::newRow("count differs") << "0;1;4;3;5;6;7" << false;
    }

    void brokenToolbarLayout()
    {
        QFETCH(QString, tags);
        QFETCH(bool, message);
        {
            Registry reg;
            QVERIFY(reg.openKey(QStringLiteral("Software\\Quib\\ToolBars"), true));
            reg.writeString(QStringLiteral("Captions"),
                            QStringLiteral("Általános;Szerkesztés;DAVidar;DURazed;Hírcsoport;"
                                           "Adatbázis struktúra;RodUruvi;Böngészô"));
            reg.writeString(QStringLiteral("Tags"), tags);
        }
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        TQuibMain main;
        QCOMPARE(answers.count(), message ? 1 : 0);
        if (message) {
            QCOMPARE(answers.last().text, QStringLiteral("Hibás menüsor!"));
            QCOMPARE(answers.last().title, QStringLiteral("Hiba"));
        }
        QVERIFY(main.pbMenu->ToolbarTabs.isEmpty());
        QVERIFY(main.pbMenu->ToolbarButtons.isEmpty());
    }

    void commandsFollowTheActiveKind()
    {
        TQuibMain main;
        for (const char *name :
             {"m2Restrukture", "m2Bold", "m6SQLRun", "m5CDExpand", "m6DBNewWindow"})
            QVERIFY2(main.connectCommand(QString::fromLatin1(name)), name);
        auto enabled = [&](const char *name) {
            return main.menuAction(QString::fromLatin1(name))->isEnabled();
        };
        QVERIFY(!enabled("m2Restrukture"));
        QVERIFY(enabled("m6DBNewWindow"));
        // A command no tool has connected yet stays disabled for every kind.
        QVERIFY(!enabled("m2Search"));

        auto *rich = new KindWindow(2, QStringLiteral("a.rtf"));
        main.addChild(rich);
        main.EnableCommandsForKind(2);
        QVERIFY(enabled("m2Restrukture"));
        QVERIFY(enabled("m2Bold"));
        QVERIFY(!enabled("m6SQLRun"));
        QVERIFY(!enabled("m2Search"));
        for (const auto &tab : main.pbMenu->ToolbarTabs)
            QCOMPARE(tab.Enabled, tab.Kind == 0 || tab.Kind == 2);

        main.EnableCommandsForKind(1);
        QVERIFY(enabled("m2Restrukture"));
        QVERIFY(!enabled("m2Bold"));

        main.EnableCommandsForKind(4);
        QVERIFY(enabled("m6SQLRun"));
        QVERIFY(!enabled("m2Restrukture"));
        QVERIFY(enabled("m6DBNewWindow"));

        // Closing the last child leaves only what kind 0 allows.
        rich->subWindow()->close();
        QTRY_VERIFY(main.childWindows().isEmpty());
        QTRY_VERIFY(!enabled("m6SQLRun"));
        QVERIFY(!enabled("m2Bold"));
        QVERIFY(enabled("m6DBNewWindow"));
        for (const auto &tab : main.pbMenu->ToolbarTabs)
            QCOMPARE(tab.Enabled, tab.Kind == 0);
    }

    void activeChildWhileFrameInactive()
    {
        TQuibMain main;
        auto *a = new KindWindow(4, QStringLiteral("db"));
        auto *b = new KindWindow(7, QStringLiteral("zip"));
        main.addChild(a);
        main.addChild(b);
        main.mdi()->setActiveSubWindow(a->subWindow());
        QCOMPARE(main.activeChild(), a);
    }

    void placement_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QRect>("bounds");
        QTest::newRow("maximised") << 2 << true << QRect();
        QTest::newRow("saved while minimised") << 1 << false << QRect(40, 50, 500, 400);
        QTest::newRow("normal") << 0 << false << QRect(60, 70, 640, 480);
    }

    void placement()
    {
        QFETCH(int, state);
        QFETCH(bool, maximized);
        QFETCH(QRect, bounds);
        {
            Registry reg;
            QVERIFY(reg.openKey(QStringLiteral("Software\\Quib"), true));
            reg.writeInteger(QStringLiteral("WindowState"), state);
            reg.writeInteger(QStringLiteral("Left"), bounds.isNull() ? 10 : bounds.left());
            reg.writeInteger(QStringLiteral("Top"), bounds.isNull() ? 10 : bounds.top());
            reg.writeInteger(QStringLiteral("Width"), bounds.isNull() ? 300 : bounds.width());
            reg.writeInteger(QStringLiteral("Height"), bounds.isNull() ? 300 : bounds.height());
        }
        TQuibMain main;
        QCOMPARE(bool(main.windowState() & Qt::WindowMaximized), maximized);
        if (!maximized)
            QCOMPARE(main.size(), bounds.size());
    }

    void placementIsWrittenAsIntegersOnClose()
    {
        TQuibMain main;
        TOptions options(&main);
        main.resize(640, 480);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.doQuit();
        Registry reg;
        QVERIFY(reg.openKey(QStringLiteral("Software\\Quib"), false));
        QCOMPARE(reg.readInteger(QStringLiteral("WindowState")).value_or(-1), 0);
        QCOMPARE(reg.readInteger(QStringLiteral("Width")).value_or(-1),
                 main.frameGeometry().width());
    }

    void hideOnCloseMinimisesWhileExitCloses()
    {
        TQuibMain main;
        TOptions options(&main);
        options.cbHide->setChecked(true);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(!main.close());
        QVERIFY(main.isVisible());
        QVERIFY(main.windowState() & Qt::WindowMinimized);
        QAction *quit = main.menuAction(QStringLiteral("m1Quit"));
        QCOMPARE(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        quit->trigger();
        QVERIFY(!main.isVisible());
    }

    void closeStopsWhenAChildRefuses()
    {
        class Stubborn : public MdiChild
        {
        public:
            bool isEditorWindow() const override { return true; }
            bool saveForFrameClose() override { return false; }
        };
        TQuibMain main;
        TOptions options(&main);
        main.addChild(new Stubborn);
        auto *other = new KindWindow(4, QStringLiteral("db"));
        main.addChild(other);
        main.show();
        main.doQuit();
        QVERIFY(main.isVisible());
        QVERIFY(!main.ShuttingDown);
        QCOMPARE(main.childWindows().size(), 2);
    }

    void windowCommandsCloseFromASnapshot()
    {
        TQuibMain main;
        for (int i = 0; i < 4; ++i)
            main.addChild(new KindWindow(0, QStringLiteral("w%1").arg(i)));
        main.menuAction(QStringLiteral("m4CloseAllWithoutSave"))->trigger();
        QTRY_VERIFY(main.childWindows().isEmpty());
        QVERIFY(!main.ClosingWithoutSave);
    }

    void commandLineFilesOpenOnceAfterShowing()
    {
        TQuibMain main(
            {QStringLiteral("/hide"), QStringLiteral("a.txt"), QStringLiteral("/tmp/b.sql")});
        QStringList opened;
        main.Documents->addToQuickList = [&opened](const QString &f) { opened.append(f); };
        main.show();
        QTRY_VERIFY(main.ParamsHandled);
        QCOMPARE(opened, QStringList({QDir::current().absoluteFilePath(QStringLiteral("a.txt")),
                                      QStringLiteral("/tmp/b.sql")}));
        main.hide();
        main.show();
        QTest::qWait(20);
        QCOMPARE(opened.size(), 2);

        TQuibMain zip({QStringLiteral("/zip"), QStringLiteral("a.txt")});
        QStringList none;
        zip.Documents->addToQuickList = [&none](const QString &f) { none.append(f); };
        zip.show();
        QTest::qWait(20);
        QVERIFY(none.isEmpty());
    }

    void instanceMessageQueuesFiles()
    {
        TQuibMain main;
        QStringList opened;
        main.Documents->addToQuickList = [&opened](const QString &f) { opened.append(f); };
        main.handleInstanceMessage("FILEOPEN:/tmp/a.txt%/tmp/b c.sql%/hide%");
        QCOMPARE(opened, QStringList({"/tmp/a.txt", "/tmp/b c.sql"}));
    }

    void firstStartWritesEverySetting()
    {
        const QString binary = QStringLiteral(QUIB_BINARY_DIR "/quib");
        if (!QFileInfo::exists(binary))
            QSKIP("the program is not built");
        QProcess quib;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        quib.setProcessEnvironment(env);
        quib.start(binary, {});
        QVERIFY(quib.waitForStarted());
        const QString file = Registry::fileName(Registry::CurrentUser);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(file), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!stored("Software\\Quib\\RODUruvi", "CloseAfterZIP").isEmpty(),
                                 20000);
        for (const SettingDef &def : settingsTable())
            QCOMPARE(
                stored(QStringLiteral("Software\\Quib\\") + def.sectionName(), def.valueName()),
                def.defaultValue());
        // SIGTERM closes the program as its exit command does.
        quib.terminate();
        const bool finished = quib.waitForFinished(10000);
        if (!finished)
            quib.kill();
        QVERIFY(finished);
        QCOMPARE(quib.exitStatus(), QProcess::NormalExit);
        QCOMPARE(quib.exitCode(), 0);
    }

    void concurrentStartsEndAsOneInstance()
    {
        const QString binary = QStringLiteral(QUIB_BINARY_DIR "/quib");
        if (!QFileInfo::exists(binary))
            QSKIP("the program is not built");
        SingleInstance primary;
        QCOMPARE(primary.start("FILEOPEN:"), SingleInstance::Role::Primary);
        QSignalSpy received(&primary, &SingleInstance::messageReceived);

        // A file manager opening five files starts five copies at once.
        QList<QProcess *> copies;
        for (int i = 0; i < 5; ++i) {
            auto *p = new QProcess(this);
            p->setWorkingDirectory(QuibTest::sandbox());
            p->start(binary, {QStringLiteral("file%1.txt").arg(i)});
            copies.append(p);
        }
        for (QProcess *p : copies) {
            QVERIFY(p->waitForFinished(20000));
            QCOMPARE(p->exitCode(), 0);
        }
        QTRY_COMPARE(received.size(), 5);
        QStringList files;
        for (const auto &args : received)
            files.append(QString::fromUtf8(args.at(0).toByteArray()));
        files.sort();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(files[i],
                     QStringLiteral("FILEOPEN:%1/file%2.txt%").arg(QuibTest::sandbox()).arg(i));
    }
};

QUIB_TEST_MAIN(TestQuibMain)
#include "tst_quibmain.moc"
