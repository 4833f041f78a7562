/*
 * Drives the news window from outside, through the main frame's menu actions and the window's own
 * slots, and checks what a user would notice: widgets, captions, messages, remaining article files
 * and stored rows. A test builds a Frame, writes the backend and the article folder into its
 * options, and only then opens the window, which takes its database from them. Message boxes are
 * answered from a queue filled before the command is triggered, and the group dialog by a static
 * hook. That hook and the login handler outlive a test, so they are reset before and after each
 * one. Expected values come from one small set of linked articles.
 */
#include "dbtestenv.h"
#include "failingdevice.h"
#include "messageanswers.h"
#include "newstest.h"

#include "frame/messagetable.h"
#include "frame/options.h"
#include "frame/quibmain.h"
#include "platform/appdirs.h"
#include "platform/dbengine.h"
#include "platform/dbsession.h"
#include "platform/lazyquerymodel.h"
#include "shared/radiogroup.h"
#include "web/mdinws.h"
#include "web/newschoosegroup.h"
#include "web/newscommands.h"
#include "web/newsoutline.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

using NewsTest::Article;

namespace {

const QString kAlias = QStringLiteral("QuibNewsTest");

// Root <a@x> with replies <b@x> (and its reply <c@x>) and <d@x>; a thread
// <e@x> in another group; <q'@x> with a quote in its id.
QList<Article> threadArticles()
{
    // Sender and body are derived from the id, so a displayed text tells which article is open:
    // <c@x> gives "Küldő <c@x>" and "Törzs <c@x>".
    auto make = [](const char *id, const char *subject, const char *date, const char *groups,
                   const char *refs) {
        // The subject is decoded as UTF-8 because it holds accented letters; ids, dates, groups
        // and references are plain ASCII.
        Article a{QString::fromLatin1(id), QString::fromUtf8(subject)};
        a.date = QString::fromLatin1(date);
        a.groups = QString::fromLatin1(groups);
        a.references = QString::fromLatin1(refs);
        a.from = QStringLiteral("Küldő ") + a.id;
        a.body = QStringLiteral("Törzs ") + a.id;
        return a;
    };
    // References list the ancestors from the thread start down, so the last one is the parent:
    // <c@x> names "<a@x> <b@x>" and counts as a reply to <b@x>. The dates all differ, which gives
    // sorted lists one possible order.
    return {make("<a@x>", "Első kérdés", "Mon, 5 Mar 2001 09:00:00 +0100", "hun.a", ""),
            make("<b@x>", "Re: Első kérdés", "Mon, 5 Mar 2001 10:00:00 +0100", "hun.a", "<a@x>"),
            make("<c@x>", "Re: Re: Első kérdés", "Mon, 5 Mar 2001 11:00:00 +0100", "hun.a",
                 "<a@x> <b@x>"),
            make("<d@x>", "Re: Első kérdés", "Tue, 6 Mar 2001 08:00:00 +0100", "hun.a", "<a@x>"),
            make("<e@x>", "Másik szál", "Wed, 7 Mar 2001 12:00:00 +0100", "hun.b", ""),
            make("<q'@x>", "Idézőjeles", "Thu, 8 Mar 2001 12:00:00 +0100", "hun.a", "")};
}

} // namespace

// Each test gets a new folder from init() and builds its own Frame as a local. The frame and its
// windows are therefore gone before cleanup() drops the databases.
class TestNewsWindow : public QObject
{
    Q_OBJECT

private:
    // The main window with its options. The options take the address of the main window, so main
    // has to be declared first; it is then also destroyed last.
    struct Frame
    {
        TQuibMain main;
        TOptions options{&main};

        Frame()
        {
            // Large enough for windowAndCommands, which wants a child window at least 700 pixels
            // wide to lie fully inside the MDI area.
            main.resize(1200, 860);
            main.show();
            // A failed check returns from the constructor only. The news commands are then not
            // registered, and the test that built the frame still goes on.
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            RegisterNewsCommands(&main);
        }
        QAction *action(const char *name) { return main.menuAction(QString::fromLatin1(name)); }
    };

    // Started once in initTestCase() and shared by all tests; the databases made through it are
    // dropped after each test.
    DbTestEnv m_env;
    // Held by pointer so that init() can replace it. Replacing it deletes the previous test's
    // folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The folder the import reads. It must have its final value before useBackend() or useSqlite()
    // copies it into the options; a later change would reach writeArticles() but not the window.
    QString m_articles;

    // The settings that send the news window to the row's backend; false
    // (skipping) when PostgreSQL is missing.
    bool useBackend(Frame &frame)
    {
        // Works only in a test whose data function supplies a "backend" column. Tests without rows
        // call useSqlite() instead.
        QFETCH(QString, backend);
        frame.options.edNwsPath->setText(m_articles);
        if (backend == DbTestEnv::sqlite()) {
            // Item 0 stores the tables in a folder, item 1 reaches them through an alias. The
            // folder has to exist beforehand, since the window refuses a folder other than the
            // default one when it is missing.
            frame.options.rgNwsType->setItemIndex(0);
            frame.options.edmdiNWSDB->setText(m_dir->filePath("db"));
            QDir().mkpath(m_dir->filePath("db"));
            return true;
        }
        const DbTestEnv::Target target = m_env.fresh(backend);
        if (target.driver.isEmpty())
            return false;
        DbConfig &config = DbEngine::instance().config();
        // The alias name is the same for every row, so an entry that may be left under it is
        // removed before the new target is added.
        config.deleteAlias(kAlias);
        if (!config.addAlias(kAlias, target.driver, target.params))
            return false;
        const QString password = m_env.pg().password();
        // The handler runs later, when the window connects, so it keeps its own copy of the
        // password. It fills in the password alone and leaves the user name untouched.
        DbEngine::instance().setLoginHandler([password](const DbLoginRequest &, QString *, QString *pw) {
            *pw = password;
            return true;
        });
        frame.options.rgNwsType->setItemIndex(1);
        frame.options.edNwsAlias->setText(kAlias);
        return true;
    }

    // Returns the active child after the command has run, or nullptr when there is none or it is
    // of another kind. Nothing is checked here, so callers have to test the result.
    TmdiNWS *openWindow(Frame &frame)
    {
        frame.action("m8NewWindow")->trigger();
        auto *window = qobject_cast<TmdiNWS *>(frame.main.activeChild());
        return window;
    }

    void writeArticles(const QList<Article> &articles)
    {
        // Files are numbered from 1 in list order with two digits: the first article becomes
        // 01.nws, the eighth 08.nws. A test can tell from a name which article a file held.
        int n = 0;
        for (const Article &a : articles)
            NewsTest::write(m_articles, QStringLiteral("%1.nws").arg(++n, 2, 10, QLatin1Char('0')),
                            a);
    }

    // Imports the thread articles through the window's command.
    void importThreads(Frame &frame, TmdiNWS *window)
    {
        // The command belongs to the frame, not to the window passed in; that pointer serves only
        // for the last check. With several windows open, the one meant has to be the active one.
        writeArticles(threadArticles());
        MessageAnswers answers;
        // The answer is queued before the trigger because the message appears while the command is
        // still running.
        answers.press(QStringLiteral("OK"));
        frame.action("m8mdiNWSDBKonvert")->trigger();
        QCOMPARE(answers.count(), 1);
        // Only the beginning is compared, since the counts follow it in the same text.
        QVERIFY2(answers.last().text.startsWith(QStringLiteral("A konvertálás befejezödött")),
                 qPrintable(answers.last().text));
        QVERIFY(!window->isBusy());
    }

    // A window on the row's backend with the thread articles imported;
    // nullptr (after a failed check) when that did not work.
    TmdiNWS *openWithThreads(Frame &frame)
    {
        if (!useBackend(frame))
            return nullptr;
        TmdiNWS *window = openWindow(frame);
        if (window)
            importThreads(frame, window);
        // A failed check in importThreads() leaves that helper only. Asking for the test's state
        // here turns the failure into nullptr, which stops the caller at its own check.
        return QTest::currentTestFailed() ? nullptr : window;
    }

    // The news tables in a file of the test's folder, the articles beside it.
    void useSqlite(Frame &frame)
    {
        // The database file lands directly in the test's folder and the articles in a subfolder of
        // it, so entries of the article folder can be counted without meeting the database.
        frame.options.rgNwsType->setItemIndex(0);
        frame.options.edmdiNWSDB->setText(m_dir->path());
        frame.options.edNwsPath->setText(m_articles);
    }

    // Display texts of one column, top to bottom. The order is the model's, so a caller that does
    // not care about it has to sort.
    static QStringList column(QAbstractItemModel *model, int column)
    {
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->index(row, column).data().toString();
        return out;
    }

private Q_SLOTS:
    // When this fails, Qt Test runs none of the test functions, so they can take a started
    // environment for granted.
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }

    void init()
    {
        // The sandbox is reset before the data folder is seeded, so each test starts from the same
        // data. theDefaultFolderIsMade relies on this: the news folder must not be there yet when
        // it begins.
        QuibTest::resetSandbox();
        AppDirs::seedDataDir();
        DbEngine::instance().resetConfig();
        DbEngine::instance().setLoginHandler({});
        TNEWSChooseNewsGroup::answerHook = nullptr;
        m_dir = std::make_unique<QTemporaryDir>();
        m_articles = m_dir->filePath("articles");
        QDir().mkpath(m_articles);
    }

    void cleanup()
    {
        // Hooks set by tests capture local variables by reference. Those are gone once the test
        // has returned, so the hook must not survive into the next one. This runs after a failed
        // test too.
        TNEWSChooseNewsGroup::answerHook = nullptr;
        DbEngine::instance().setLoginHandler({});
        m_env.dropDatabases();
    }

    void windowAndCommands()
    {
        MessageAnswers answers;
        Frame frame;
        useSqlite(frame);
        TmdiNWS *window = openWindow(frame);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Hírcsoport"));
        QCOMPARE(window->childKind(), 5);
        QVERIFY(QFileInfo::exists(m_dir->filePath(NewsDatabase::fileName())));
        QVERIFY(window->isVisible());
        // Compared in viewport coordinates: the window has to open completely inside the visible
        // MDI area, with no edge cut off.
        const QRect inside = frame.main.mdi()->viewport()->rect();
        QVERIFY(inside.contains(window->subWindow()->geometry()));
        QVERIFY(window->subWindow()->width() >= 700);
        QCOMPARE(window->PageControl1->currentWidget(), window->tsSearch);
        for (const char *name :
             {"m8Search", "m8Search2Tree", "m8PrevMsg", "m8ParentMsg", "m8mdiNWSDBKonvert"})
            QVERIFY2(frame.action(name)->isEnabled(), name);
        // No action behind it: shown, never usable.
        QVERIFY(!frame.action("m8DBHTMLKonvert")->isEnabled());
        QCOMPARE(frame.action("m8mdiNWSDBKonvert")->shortcut(),
                 QKeySequence(Qt::SHIFT | Qt::Key_F12));
        QCOMPARE(window->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Küldő"));
        QCOMPARE(window->DBGrid1->model()->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("Dátum"));
        QCOMPARE(window->DBGrid1->model()->headerData(2, Qt::Horizontal).toString(),
                 QStringLiteral("Idő"));
        // When the check below fails, the texts concerned are printed one per line, so the failure
        // names them.
        const QStringList texts = QuibTest::shownTexts(window);
        QVERIFY2(QuibTest::withOldLetters(texts).isEmpty(),
                 qPrintable(QuibTest::withOldLetters(texts).join('\n')));
        // The group dialog is a global object and has to exist once a news window has been opened,
        // not only when an import needs to ask.
        QVERIFY(NEWSChooseNewsGroup);
        QVERIFY(QuibTest::withOldLetters(QuibTest::shownTexts(NEWSChooseNewsGroup)).isEmpty());
        QVERIFY(answers.unexpected().isEmpty());

        // Other windows' kinds turn the news commands off.
        window->subWindow()->close();
        // Waits, because the close may only take effect on the commands once events are processed.
        // The command that opens a window has to stay usable, or no news window could be opened
        // again.
        QTRY_VERIFY(!frame.action("m8Search")->isEnabled());
        QVERIFY(frame.action("m8NewWindow")->isEnabled());
    }

    void aFolderThatIsGoneRefusesTheWindow()
    {
        MessageAnswers answers;
        Frame frame;
        // Counterpart of theDefaultFolderIsMade: a folder the user has set is not created when
        // missing. One message names it, no child window is left behind and the disk is unchanged.
        frame.options.rgNwsType->setItemIndex(0);
        frame.options.edmdiNWSDB->setText(m_dir->filePath("gone"));
        answers.press(QStringLiteral("OK"));
        frame.action("m8NewWindow")->trigger();
        QCOMPARE(answers.count(), 1);
        QVERIFY(answers.last().text.contains(m_dir->filePath("gone")));
        QVERIFY(frame.main.childWindows().isEmpty());
        QVERIFY(!QFileInfo::exists(m_dir->filePath("gone")));
    }

    void theDefaultFolderIsMade()
    {
        MessageAnswers answers;
        Frame frame;
        const QString folder = frame.options.edmdiNWSDB->text();
        QVERIFY(folder.startsWith(AppDirs::dataDir()));
        // Without this the test would prove nothing: the folder must be missing now, so that its
        // existence later is the window's doing.
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(openWindow(frame));
        QVERIFY(QFileInfo::exists(QDir(folder).filePath(NewsDatabase::fileName())));
        QVERIFY(answers.unexpected().isEmpty());
    }

    void importShowsCountsAndDeletes_data() { DbTestEnv::addBackendRows(); }
    void importShowsCountsAndDeletes()
    {
        QFETCH(QString, backend);
        QUIB_NEED_BACKEND(m_env, backend);
        Frame frame;
        QVERIFY(useBackend(frame));
        MessageAnswers answers;
        TmdiNWS *window = openWindow(frame);
        QVERIFY(window);
        // Two groups in one article make the import ask which one to store; the answer hook below
        // picks.
        Article cross{QStringLiteral("<x@x>"), QStringLiteral("Kereszt")};
        cross.groups = QStringLiteral("hun.a,hun.b");
        // The empty subject makes the import refuse this article. It is the eighth in the list, so
        // its file is 08.nws, the one expected to remain.
        Article broken{QStringLiteral("<y@x>"), QString()};
        QList<Article> articles = threadArticles();
        articles << cross << broken;
        writeArticles(articles);
        // An article already stored: refused, and its file goes as well.
        QString error;
        QVERIFY2(window->news().storeArticle({QStringLiteral("<e@x>"),
                                              0,
                                              {},
                                              QStringLiteral("hun.b"),
                                              QStringLiteral("x"),
                                              QStringLiteral("Másik szál")},
                                             &error),
                 qPrintable(error));

        // Opens the article query so that there is a statement to compare after the import, which
        // has to close the query but not forget its text.
        window->OpenMessage(0);
        const QString statement = window->articleStatement();
        QVERIFY(!statement.isEmpty());
        QStringList listed;
        QString label;
        // Stands in for the user: records what the dialog offers, selects the second group and
        // returns 1, the value of QDialog::Accepted. The locals captured by reference are still
        // alive, as the import runs inside the trigger call.
        TNEWSChooseNewsGroup::answerHook = [&](TNEWSChooseNewsGroup &dialog) {
            for (int i = 0; i < dialog.lista->count(); ++i)
                listed << dialog.lista->item(i)->text();
            label = dialog.cim->text();
            dialog.lista->setCurrentRow(1);
            return 1;
        };
        answers.press(QStringLiteral("OK"));
        frame.action("m8mdiNWSDBKonvert")->trigger();
        QCOMPARE(answers.count(), 1);
        // Eight files: <e@x> is refused because it is already stored and <y@x> for its missing
        // subject, which leaves 6 stored and 2 failed. The article in two groups counts as one
        // success.
        QCOMPARE(answers.last().text,
                 QStringLiteral("A konvertálás befejezödött: \n Sikeresen konvertált: 6 "
                                "Sikertelenül konvertált: 2\n"));
        QCOMPARE(listed, QStringList({"hun.a", "hun.b"}));
        QCOMPARE(label,
                 QStringLiteral("Több newsgroup is definiálva van ebben a levélben: Kereszt"));
        // One row with the chosen group. Storing the header's "hun.a,hun.b" or one row for each
        // group would fail here.
        QCOMPARE(DbTestEnv::rowTexts(window->news().connection(),
                                     "select newsgroup from NEWS where messageid = '<x@x>'"),
                 QStringList({"hun.b"}));
        // Only the file that was refused for good stays.
        QCOMPARE(QDir(m_articles).entryList(QDir::Files), QStringList({"08.nws"}));
        QVERIFY(!window->pnlLoad->isVisible());
        QCOMPARE(window->pb->value(), 0);
        // The article query was closed for the import and keeps its statement.
        QVERIFY(!window->isArticleOpen());
        QCOMPARE(window->articleStatement(), statement);
        // The history still has just the empty entry of the start view, so importing does not
        // count as visiting an article.
        QCOMPARE(window->MessageHistory, QStringList({QString()}));
        QVERIFY(answers.unexpected().isEmpty());
    }

    // Imported files the import cannot delete (their folder is read-only)
    // stay where they are, and the user is told which they are.
    void importTellsFilesItCannotDelete_data()
    {
        // useBackend() fetches this column, so the test needs a data function even for a single
        // row.
        QTest::addColumn<QString>("backend");
        QTest::newRow("SQLite") << DbTestEnv::sqlite();
    }
    void importTellsFilesItCannotDelete()
    {
        QUIB_REQUIRE_FAILING_DEVICE();
        FailingDevice device;
        // Set before useBackend() hands the path to the options. The database stays in the test's
        // ordinary folder, so storing still works after the device has become read-only.
        m_articles = device.path();
        Frame frame;
        QVERIFY(useBackend(frame));
        frame.options.cbNwsDel->setChecked(true);
        QVERIFY(openWindow(frame));
        // The files have to be written while the device still accepts them, that is before fail()
        // is called.
        writeArticles(threadArticles());
        const QStringList before = QDir(m_articles).entryList(QDir::Files);
        QVERIFY(!before.isEmpty());
        QVERIFY(device.fail(FailingDevice::ReadOnly));
        MessageAnswers answers;
        // Two messages are expected in this order: first the result of the import, then the list
        // of files that could not be deleted.
        answers.press({QStringLiteral("OK"), QStringLiteral("OK")});
        frame.action("m8mdiNWSDBKonvert")->trigger();
        QTRY_COMPARE(answers.count(), 2);
        QVERIFY2(answers.shown().first().text.startsWith(QStringLiteral("A konvertálás")),
                 qPrintable(answers.shown().first().text));
        const QString told = answers.last().text;
        QVERIFY2(told.startsWith(QStringLiteral("A következő állományok nem törölhetők")),
                 qPrintable(told));
        for (const QString &name : before)
            QVERIFY2(told.contains(name), qPrintable(name));
        QCOMPARE(QDir(m_articles).entryList(QDir::Files), before);
    }

    // Closing the window while it imports stops the import at the next
    // article; the window goes once the import has let go of it.
    void closingDuringAnImportStopsIt()
    {
        Frame frame;
        useSqlite(frame);
        MessageAnswers answers;
        // Becomes null when the window is destroyed, which is how the test below sees that it has
        // really gone. A plain pointer would dangle.
        QPointer<TmdiNWS> window = openWindow(frame);
        QVERIFY(window);
        QList<Article> articles = threadArticles();
        // A second group for <b@x> makes the import stop and ask, which runs the hook in the
        // middle of the work. No other article here names more than one group.
        articles[1].groups = QStringLiteral("hun.a,hun.b");
        writeArticles(articles);
        TNEWSChooseNewsGroup::answerHook = [&](TNEWSChooseNewsGroup &) {
            // The import is still on the call stack here, so the window must survive this close
            // until the hook has returned and the import has ended.
            window->subWindow()->close();
            return 1;
        };
        frame.action("m8mdiNWSDBKonvert")->trigger();
        QTRY_VERIFY(!window);
        // No counts for an import that did not finish, and every file stays.
        QCOMPARE(answers.count(), 0);
        // The count covers articles handled before the close as well, so an import that is broken
        // off must not have deleted any file.
        QCOMPARE(QDir(m_articles).entryList(QDir::Files).size(), articles.size());
        QTRY_VERIFY(!frame.action("m8Search")->isEnabled());
    }

    void importWithoutFilesShowsMessage90()
    {
        Frame frame;
        useSqlite(frame);
        MessageAnswers answers;
        TmdiNWS *window = openWindow(frame);
        QVERIFY(window);
        // The folder is not empty but holds nothing with the .nws ending, so the import has to
        // look at the names and not just at whether there are files.
        QuibTest::writeFile(QDir(m_articles).filePath("a.txt"), "x");
        answers.press(QStringLiteral("OK"));
        frame.action("m8mdiNWSDBKonvert")->trigger();
        QCOMPARE(answers.count(), 1);
        QVERIFY(answers.last().text.startsWith(QStringLiteral("Hiba a script futtatásakor:")));
        QVERIFY(answers.last().text.contains(m_articles));
        QVERIFY(!window->pnlLoad->isVisible());
        // The early way out has to reset the busy state as well, not only a completed import.
        QVERIFY(!window->isBusy());
    }

    void navigation_data() { DbTestEnv::addBackendRows(); }
    void navigation()
    {
        QFETCH(QString, backend);
        QUIB_NEED_BACKEND(m_env, backend);
        Frame frame;
        TmdiNWS *window = openWithThreads(frame);
        QVERIFY(window);
        MessageAnswers answers;

        // The start view: a thread start.
        window->OpenMessage(0);
        // Level 0 marks a thread start; replies have level 1 and deeper.
        QCOMPARE(window->articleValue("level_").toInt(), 0);
        // With one entry in the history there is nothing to go back to, so the entry stays and the
        // history does not become empty.
        window->doBack();
        QCOMPARE(window->MessageHistory.size(), 1);

        // A search result, then its replies.
        window->edSubject->setText(QStringLiteral("Első"));
        frame.action("m8Search")->trigger();
        // Ordered by date and time: three articles of 5 March at 9, 10 and 11 o'clock, then <d@x>
        // of 6 March.
        QCOMPARE(column(window->dbgResult->model(), 0),
                 QStringList(
                     {"Első kérdés", "Re: Első kérdés", "Re: Re: Első kérdés", "Re: Első kérdés"}));
        window->dbgResult->setCurrentIndex(window->dbgResult->model()->index(0, 0));
        window->dbgResultDblClick();
        QCOMPARE(window->dbFrom->text(), QStringLiteral("Küldő <a@x>"));
        // The header "Mon, 5 Mar 2001 09:00:00 +0100" is split into date and time, and the time is
        // shown as it was written there.
        QCOMPARE(window->dbDate->text(), QStringLiteral("2001.03.05."));
        QCOMPARE(window->dbTime->text(), QStringLiteral("09:00:00"));
        QCOMPARE(window->dbSubject->text(), QStringLiteral("Első kérdés"));
        QCOMPARE(window->dbNewsgroup->text(), QStringLiteral("hun.a"));
        QCOMPARE(window->DBMemo1->toPlainText(), QStringLiteral("Törzs <a@x>"));
        QAbstractItemModel *replies = window->DBGrid1->model();
        // Direct replies only: <b@x> and <d@x>. <c@x> answers <b@x> and must not appear here.
        QCOMPARE(replies->rowCount(), 2);
        // Sorted before comparing, because this test does not fix the order of the replies. For
        // the same reason the row of <b@x> is looked up below and not assumed.
        QStringList senders = column(replies, 0);
        senders.sort();
        QCOMPARE(senders, QStringList({"Küldő <b@x>", "Küldő <d@x>"}));
        QVERIFY(window->DBGrid1->isColumnHidden(3));
        QVERIFY(column(replies, 1).contains(QStringLiteral("2001.03.06.")));

        // Down to the reply <b@x>, then to its reply, up to its parent and back.
        const int rowB = int(column(replies, 0).indexOf(QStringLiteral("Küldő <b@x>")));
        window->DBGrid1->setCurrentIndex(replies->index(rowB, 0));
        window->DBGrid1DblClick();
        QCOMPARE(window->dbSubject->text(), QStringLiteral("Re: Első kérdés"));
        QCOMPARE(window->DBGrid1->model()->rowCount(), 1);
        window->DBGrid1->setCurrentIndex(window->DBGrid1->model()->index(0, 0));
        window->DBGrid1DblClick();
        QCOMPARE(window->dbFrom->text(), QStringLiteral("Küldő <c@x>"));
        frame.action("m8ParentMsg")->trigger();
        QCOMPARE(window->dbFrom->text(), QStringLiteral("Küldő <b@x>"));
        // Going to the parent adds an entry and does not step back, so <b@x> appears twice. Three
        // steps back then drop <b@x>, <c@x> and <b@x>, leaving the start view and <a@x>.
        QCOMPARE(window->MessageHistory,
                 QStringList({QString(), "<a@x>", "<b@x>", "<c@x>", "<b@x>"}));
        frame.action("m8PrevMsg")->trigger();
        frame.action("m8PrevMsg")->trigger();
        frame.action("m8PrevMsg")->trigger();
        QCOMPARE(window->dbFrom->text(), QStringLiteral("Küldő <a@x>"));
        // A thread start has no parent.
        frame.action("m8ParentMsg")->trigger();
        QCOMPARE(window->MessageHistory.size(), 2);

        // An id with a quote in it.
        window->edSubject->setText(QStringLiteral("Idézőjeles"));
        frame.action("m8Search")->trigger();
        window->dbgResult->setCurrentIndex(window->dbgResult->model()->index(0, 0));
        // The id passes from the result row to the article query. A quote that ended an SQL
        // literal too early would show here as a wrong article or an unexpected message.
        window->dbgResultDblClick();
        QCOMPARE(window->dbFrom->text(), QStringLiteral("Küldő <q'@x>"));
        QCOMPARE(window->DBMemo1->toPlainText(), QStringLiteral("Törzs <q'@x>"));
        QVERIFY(answers.unexpected().isEmpty());
    }

    void searchStatementAndCaption()
    {
        Frame frame;
        useSqlite(frame);
        TmdiNWS *window = openWindow(frame);
        QVERIFY(window);
        MessageAnswers answers;
        // Checks that the grouping survives: each word becomes its own like condition, and the
        // parentheses around B and C are carried over into the statement. The tables are empty, as
        // only the text matters.
        window->edFrom->setText(QStringLiteral("A and (B or C)"));
        // No connective is chosen; the search has to select "és" itself.
        window->cbLog->setCurrentIndex(-1);
        frame.action("m8Search")->trigger();
        QCOMPARE(window->sqlmemo->toPlainText(),
                 QStringLiteral("select n.subject,n.messageid,n.date_,n.time_\nfrom NEWS n\n"
                                "where (\n(n.from_ like '%A%' and (n.from_ like '%B%' or "
                                "n.from_ like '%C%')))\norder by n.date_,n.time_"));
        QCOMPARE(window->cbLog->currentText(), QStringLiteral("és"));
        // Both comparisons look at the same caption, so message 430 has to read "Összes" even with
        // the sender text passed as its argument.
        QCOMPARE(window->windowTitle(), MessageTable::instance().format(430, {"A and (B or C)"}));
        QCOMPARE(window->windowTitle(), QStringLiteral("Összes"));
        QVERIFY(answers.unexpected().isEmpty());

        // Unpaired parentheses: the statement is shown, nothing runs.
        window->edFrom->setText(QStringLiteral("(A"));
        answers.press(QStringLiteral("OK"));
        frame.action("m8Search")->trigger();
        QCOMPARE(answers.count(), 1);
        QVERIFY(answers.last().text.startsWith(QStringLiteral("Hiba: ")));
        // The parenthesis may end up inside the pattern or in front of the condition; either form
        // is accepted.
        QVERIFY(window->sqlmemo->toPlainText().contains(QStringLiteral("n.from_ like '%(A%'")) ||
                window->sqlmemo->toPlainText().contains(QStringLiteral("(n.from_ like '%A%'")));
        // No lines to run and no result rows: the previous search must not be left standing as if
        // it belonged to this input.
        QVERIFY(window->lastSearch().runLines.isEmpty());
        QCOMPARE(window->qs->rowCount(), 0);

        // Nothing given: the server refuses the statement.
        window->edFrom->clear();
        answers.press(QStringLiteral("OK"));
        frame.action("m8Search")->trigger();
        // The count includes the message from the unpaired parentheses, so 2 means one new
        // message. The caption returns to the plain window title after the failure.
        QCOMPARE(answers.count(), 2);
        QCOMPARE(window->windowTitle(), QStringLiteral("Hírcsoport"));
        QVERIFY(answers.unexpected().isEmpty());
    }

    void answersAreDrawnInNavy()
    {
        Frame frame;
        useSqlite(frame);
        TmdiNWS *window = openWindow(frame);
        QVERIFY(window);
        importThreads(frame, window);
        window->edSubject->setText(QStringLiteral("Első"));
        frame.action("m8Search")->trigger();
        QCOMPARE(window->dbgResult->model()->rowCount(), 4);
        // A selected or current row may be painted in highlight colours, which would hide the
        // colour looked for.
        window->dbgResult->clearSelection();
        window->dbgResult->setCurrentIndex({});
        const QImage image = window->dbgResult->viewport()->grab().toImage();
        // Counts the pure navy pixels of a row and finds how far from the row's left edge the
        // first one lies. visualRect() gives viewport coordinates, which match the grabbed image.
        auto navyIn = [&](int row) {
            const QRect rect =
                window->dbgResult->visualRect(window->dbgResult->model()->index(row, 0));
            int navy = 0;
            // Starting value for the minimum, used as it is when a row has no navy pixel; the
            // caller therefore checks the count before the distance.
            int leftmost = rect.right();
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    // Exact match: blended pixels at the edges of letters do not count, only fully
                    // coloured ones.
                    if (image.pixelColor(x, y) == QColor(0, 0, 128)) {
                        ++navy;
                        leftmost = qMin(leftmost, x - rect.left());
                    }
                }
            }
            return std::pair{navy, leftmost};
        };
        // Row 0 is the thread start "Első kérdés" and must have no navy at all; row 1 is its first
        // answer.
        QCOMPARE(navyIn(0).first, 0);
        const auto [navy, left] = navyIn(1);
        QVERIFY(navy > 0);
        // Answers are also indented: their text starts at least 12 pixels from the left edge.
        QVERIFY2(left >= 12, qPrintable(QString::number(left)));
    }

    void threadTree_data() { DbTestEnv::addBackendRows(); }
    void threadTree()
    {
        QFETCH(QString, backend);
        QUIB_NEED_BACKEND(m_env, backend);
        Frame frame;
        TmdiNWS *window = openWithThreads(frame);
        QVERIFY(window);
        MessageAnswers answers;
        // Only after a search.
        frame.action("m8Search2Tree")->trigger();
        QCOMPARE(window->tv->topLevelItemCount(), 0);

        // The three words together find all six articles: four with "Első", one with "Másik" and
        // one whose subject begins with "Idéző".
        window->edSubject->setText(QStringLiteral("Első or Másik or Idéző"));
        frame.action("m8Search")->trigger();
        // Taken after the search, which sets the caption. Building the tree overwrites it with the
        // progress and has to put it back.
        const QString caption = window->windowTitle();
        QSignalSpy titles(window, &QWidget::windowTitleChanged);
        frame.action("m8Search2Tree")->trigger();
        QCOMPARE(window->windowTitle(), caption);
        // The progress shows in the caption while the tree is built.
        QVERIFY(titles.size() >= 2);
        QCOMPARE(titles.first().first().toString(), QStringLiteral("Fastrukúra építése: 0 %"));
        // The last change restores the caption, so the final progress text is the one before it.
        // The size check above keeps this index from going below zero.
        QCOMPARE(titles.at(titles.size() - 2).first().toString(),
                 QStringLiteral("Fastrukúra építése: 100 %"));
        QVERIFY(window->tv->isVisible());
        QCOMPARE(window->PageControl1->currentWidget(), window->tsTree);
        QCOMPARE(window->tv->topLevelItemCount(), 2);
        QTreeWidgetItem *groupA = window->tv->topLevelItem(0);
        QCOMPARE(groupA->text(0), QStringLiteral("hun.a"));
        // Two thread starts, <a@x> and <q'@x>. The replies hang below <a@x>, each under the
        // article it answers, and not directly under the group.
        QCOMPARE(groupA->childCount(), 2);
        QTreeWidgetItem *root = groupA->child(0);
        QCOMPARE(root->text(0), QStringLiteral("Első kérdés"));
        QCOMPARE(root->childCount(), 2);
        QCOMPARE(root->child(0)->text(0), QStringLiteral("Re: Első kérdés"));
        QCOMPARE(root->child(0)->childCount(), 1);
        QCOMPARE(root->child(0)->child(0)->text(0), QStringLiteral("Re: Re: Első kérdés"));
        QCOMPARE(root->child(1)->childCount(), 0);
        QCOMPARE(groupA->child(1)->text(0), QStringLiteral("Idézőjeles"));
        QCOMPARE(window->tv->topLevelItem(1)->child(0)->text(0), QStringLiteral("Másik szál"));
        // One entry for each article. The two group nodes are not counted, although the tree has
        // eight nodes in all.
        QCOMPARE(window->ThreadIds.size(), 6);

        // A group node shows nothing; an article node shows its article.
        window->tv->setCurrentItem(groupA);
        window->tvDblClick();
        QCOMPARE(window->MessageHistory.size(), 1);
        window->tv->setCurrentItem(root->child(0)->child(0));
        window->tvDblClick();
        QCOMPARE(window->dbFrom->text(), QStringLiteral("Küldő <c@x>"));
        QVERIFY(answers.unexpected().isEmpty());
    }

    void outlineList_data() { DbTestEnv::addBackendRows(); }
    void outlineList()
    {
        QFETCH(QString, backend);
        QUIB_NEED_BACKEND(m_env, backend);
        Frame frame;
        TmdiNWS *window = openWithThreads(frame);
        QVERIFY(window);
        MessageAnswers answers;

        window->PageControl1->setCurrentWidget(window->tsList);
        // The two groups that occur in the articles plus "Összes" at the end, which stands for all
        // groups. Nothing is chosen at first.
        QCOMPARE(window->cbGroups->count(), 3);
        QCOMPARE(window->cbGroups->itemText(0), QStringLiteral("hun.a"));
        QCOMPARE(window->cbGroups->itemText(2), QStringLiteral("Összes"));
        QCOMPARE(window->cbGroups->currentIndex(), -1);
        QCOMPARE(window->hc->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Tárgy"));

        window->cbGroups->setCurrentIndex(0);
        window->PageControl1Change();
        NewsOutlineModel *list = window->listModel;
        // Closed threads show only their first article: <q'@x> and <a@x> of hun.a, not the three
        // replies.
        QCOMPARE(list->rowCount(), 2);
        // Newest first.
        QCOMPARE(list->item(0).messageId, QStringLiteral("<q'@x>"));
        QCOMPARE(list->item(1).messageId, QStringLiteral("<a@x>"));
        // The text starts with the number of direct replies, 2, followed by the level, 0.
        QCOMPARE(OutlineItemText(list->item(1)),
                 QStringLiteral("2|0|Első kérdés|2001.03.05.|<a@x>|0"));

        // A click beside the image does nothing, on it opens the replies.
        window->lista->setCurrentIndex(list->index(1));
        // The argument is the horizontal position of the click. At level 0 both 20 and 0 miss the
        // image, while 5 hits it.
        window->listaMouseUp(20);
        QCOMPARE(list->rowCount(), 2);
        window->listaMouseUp(0);
        QCOMPARE(list->rowCount(), 2);
        window->listaMouseUp(5);
        // Two rows plus the two direct replies of <a@x>. <c@x> stays hidden until <b@x> is opened
        // too. Replies are also listed newest first, so <d@x> comes before <b@x>.
        QCOMPARE(list->rowCount(), 4);
        QVERIFY(list->item(1).expanded);
        QCOMPARE(list->item(2).messageId, QStringLiteral("<d@x>"));
        QCOMPARE(list->item(3).messageId, QStringLiteral("<b@x>"));
        QCOMPARE(list->item(3).level, 1);
        QCOMPARE(list->item(3).childCount, 1);

        // One level further: its image is one step to the right.
        window->lista->setCurrentIndex(list->index(3));
        // The position that worked at level 0 misses here, because the image of a level 1 row has
        // moved right; 21 hits it.
        window->listaMouseUp(5);
        QCOMPARE(list->rowCount(), 4);
        window->listaMouseUp(21);
        QCOMPARE(list->rowCount(), 5);
        QCOMPARE(list->item(4).level, 2);

        // Closing the last thread at the end of the list stops there.
        window->lista->setCurrentIndex(list->index(1));
        window->listaMouseUp(5);
        // Closing <a@x> removes everything below it, including the already opened level 2 row:
        // five rows become two. No later thread follows to mark the end, so the list's own end has
        // to stop the removal.
        QCOMPARE(list->rowCount(), 2);
        QVERIFY(!list->item(1).expanded);

        // A double click shows the article without remembering it.
        window->lista->setCurrentIndex(list->index(1));
        window->listaDblClick();
        QCOMPARE(window->dbFrom->text(), QStringLiteral("Küldő <a@x>"));
        QCOMPARE(window->MessageHistory.size(), 1);

        // Every group.
        window->cbGroups->setCurrentIndex(2);
        window->PageControl1Change();
        // The thread starts of both groups by date: <q'@x> of 8 March, <e@x> of 7 March, <a@x> of
        // 5 March.
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(list->item(1).messageId, QStringLiteral("<e@x>"));
        QVERIFY(answers.unexpected().isEmpty());
    }

    void articleFontFollowsTheSettings()
    {
        Frame frame;
        useSqlite(frame);
        TmdiNWS *window = openWindow(frame);
        QVERIFY(window);
        QCOMPARE(window->DBMemo1->font().pointSize(), 8);
        frame.options.cbmdiNWSFont->setCurrentFont(QFont(QStringLiteral("DejaVu Serif")));
        frame.options.semdiNWSFontSize->setValue(14);
        // The window is already open at this point, so applying the settings has to reach existing
        // windows and not only new ones.
        frame.options.ApplySettings();
        QCOMPARE(window->DBMemo1->font().pointSize(), 14);
        // Compared with what the combo box shows and not with the name set above, since that font
        // need not be installed.
        QCOMPARE(window->DBMemo1->font().family(), frame.options.cbmdiNWSFont->currentText());
    }

    void closingRemovesTheSessionFolders()
    {
        Frame frame;
        useSqlite(frame);
        QPointer<TmdiNWS> window = openWindow(frame);
        QVERIFY(window);
        // The path is copied while the window lives, because its session cannot be asked once the
        // window is gone.
        const QString folder = window->session()->privateDir();
        // Makes sure the session really has a folder on disk before the close, so that its absence
        // later means something.
        QVERIFY(QFileInfo(window->session()->netFileDir()).isDir());
        window->subWindow()->close();
        QTRY_VERIFY(!window);
        QVERIFY(!QFileInfo::exists(folder));
    }

    void twoWindowsSideBySide()
    {
        Frame frame;
        useSqlite(frame);
        TmdiNWS *first = openWindow(frame);
        TmdiNWS *second = openWindow(frame);
        QVERIFY(first && second && first != second);
        QVERIFY(first->session()->sessionName() != second->session()->sessionName());
        // The second window was opened last and is the active one, so the command imports through
        // it.
        importThreads(frame, second);
        // The first window was opened while the tables were still empty. It has to find the
        // articles stored through the other window's session, so it must not rely on what it read
        // at the start.
        first->OpenMessage(0);
        QCOMPARE(first->articleValue("level_").toInt(), 0);
        QVERIFY(!first->dbSubject->text().isEmpty());
    }
};

// The test class is declared in a source file, so its moc output has to be included at the end,
// after the class definition.
QUIB_TEST_MAIN(TestNewsWindow)
#include "tst_newswindow.moc"
