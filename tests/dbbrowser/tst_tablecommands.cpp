#include "dbbrowser/davidarexport.h"
#include "dbbrowser/davidarsqlproperty.h"
#include "dbbrowser/mditablesync.h"
#include "dbbrowser/tablecommands.h"
#include "dbbrowser/tableexportcommand.h"
#include "dbbrowsertest.h"
#include "messageanswers.h"
#include "quibtest.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

using namespace DbBrowserTest;

// The table commands from the main window with a database window open: the
// export of its table or query (Ctrl+Alt+E) and the synchronisation's script
// handed to it.
class TestTableCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void exportsOpenTable();
    void exportsQueryWithoutRunningItAgain();
    void syncScriptGoesToDatabaseWindow();

private:
    // Connects a new database window to a fresh SQLite file holding table t.
    TmdiDAVidar *window();
    // Call this before the command is triggered: it only registers the handler that will click
    // through the dialog. The format is captured by value because the handler runs after this
    // method has returned. It is the button's id in the group; 0 gives the CSV the tests compare.
    void answerExport(int format)
    {
        m_modals->on(QStringLiteral("DAVidarExport"), [format](QWidget *w) {
            auto *dialog = qobject_cast<TDAVidarExport *>(w);
            QVERIFY(dialog);
            dialog->forma->button(format)->click();
            // No header lines, so the file holds the rows alone.
            dialog->fejlec->setChecked(false);
            dialog->OKBtn->click();
        });
    }

    DbTestEnv m_env;
    std::unique_ptr<DbBrowserFrame> m_frame;
    std::unique_ptr<ModalAnswers> m_modals;
    QTemporaryDir m_dir;
    QString m_proposed;
};

void TestTableCommands::init()
{
    m_frame = std::make_unique<DbBrowserFrame>();
    RegisterTableCommands(&m_frame->main);
    m_modals = std::make_unique<ModalAnswers>();
    m_proposed.clear();
    // Keeps the proposed name for the test to compare and answers with a path under m_dir, so no
    // file dialog opens.
    TableExportFileDialog = [this](const QString &proposed, int) {
        m_proposed = proposed;
        return m_dir.filePath(proposed);
    };
}

void TestTableCommands::cleanup()
{
    // Has to come before the reset, which destroys the list being checked.
    QVERIFY(m_modals->unexpected().isEmpty());
    m_modals.reset();
    m_frame.reset();
    // Removes the dialog so that the format and header chosen in one test don't carry over into
    // the next.
    delete DAVidarExport;
}

TmdiDAVidar *TestTableCommands::window()
{
    const DbTestEnv::Target target = m_env.fresh(DbTestEnv::sqlite());
    {
        // The inner block ends this session and its query before the window connects to the same
        // file.
        DbSession setup;
        DbDatabase *db = DbTestEnv::connect(setup, target);
        if (!db)
            return nullptr;
        QSqlQuery q(db->connection());
        q.exec(QStringLiteral("CREATE TABLE t (id integer, n integer)"));
        q.exec(QStringLiteral("INSERT INTO t VALUES (1, 10), (2, 20)"));
    }
    return connectedWindow(target);
}

void TestTableCommands::exportsOpenTable()
{
    TmdiDAVidar *db = window();
    QVERIFY(db);
    QAction *command = m_frame->main.menuAction(QStringLiteral("m6TableExport"));
    QVERIFY(command->isEnabled());
    QCOMPARE(command->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+E")));
    // Nothing open yet: the command does nothing.
    command->trigger();
    QCOMPARE(m_modals->seen(), QStringList());

    // The choice in the combo box decides the name too: table t is proposed as t.csv.
    control<DrawnComboBox>(db, "cbtables")
        ->setCurrentIndex(control<DrawnComboBox>(db, "cbtables")->findText(QStringLiteral("t")));
    db->s4Click();
    answerExport(0);
    MessageAnswers answers;
    answers.press(QStringLiteral("OK"));
    command->trigger();
    QCOMPARE(m_proposed, QStringLiteral("t.csv"));
    QCOMPARE(QuibTest::readFile(m_dir.filePath(QStringLiteral("t.csv"))),
             QByteArray("1,10\r\n2,20\r\n"));
    QCOMPARE(answers.last().text, QStringLiteral("A tábla exportálva"));
    QCOMPARE(m_frame->main.statusText(), QStringLiteral("2 sor exportálva"));
    QVERIFY(db->isEnabled());
}

// A script's result is written from what the grid holds: the UPDATE before
// the SELECT does not run again.
void TestTableCommands::exportsQueryWithoutRunningItAgain()
{
    TmdiDAVidar *db = window();
    QVERIFY(db);
    // The update turns 10 and 20 into 11 and 21; a second run during the export would give 12 and
    // 22.
    db->RunSQL(QStringLiteral("update t set n = n + 1; select n from t order by id"), false);
    answerExport(0);
    MessageAnswers answers;
    answers.press(QStringLiteral("OK"));
    m_frame->main.menuAction(QStringLiteral("m6TableExport"))->trigger();
    QCOMPARE(m_proposed, db->selectedPage()->Caption + QStringLiteral(".csv"));
    QCOMPARE(QuibTest::readFile(m_dir.filePath(m_proposed)), QByteArray("11\r\n21\r\n"));
    QCOMPARE(answers.last().text, QStringLiteral("A lekérdezés exportálva"));
    // Reads the table itself, since a correct file alone wouldn't show that the update ran just
    // once.
    QCOMPARE(DbTestEnv::rowTexts(db->database()->connection(),
                                 QStringLiteral("select n from t order by id")),
             QStringList({QStringLiteral("11"), QStringLiteral("21")}));
}

// The script goes onto a new SQL page of the database window that was
// active before the synchronisation window.
void TestTableCommands::syncScriptGoesToDatabaseWindow()
{
    TmdiDAVidar *db = window();
    QVERIFY(db);
    const int pages = int(db->pages().size());
    TmdiTableSync *sync = doTableSync();
    QCOMPARE(m_frame->main.activeChild(), sync);
    // The button follows the memo: disabled while it is empty, enabled once it holds a script.
    QVERIFY(!sync->SpeedButton9->isEnabled());
    // The script has several lines, so the comparison at the end also covers its line breaks.
    sync->Memo1->setPlainText(QStringLiteral("insert into t\n( id )\nselect id from t"));
    QVERIFY(sync->SpeedButton9->isEnabled());
    m_modals->on(QStringLiteral("DAVidarSQLProperty"), [](QWidget *w) {
        auto *dialog = qobject_cast<TDAVidarSQLProperty *>(w);
        dialog->megn->setText(QStringLiteral("Szinkron"));
        dialog->btnOK->click();
    });
    sync->SpeedButton9->click();
    QCOMPARE(db->pages().size(), pages + 1);
    QCOMPARE(db->selectedPage()->Caption, QStringLiteral("Szinkron"));
    QCOMPARE(control<QPlainTextEdit>(db, "sqltext")->toPlainText(), sync->Memo1->toPlainText());
    QCOMPARE(m_frame->main.activeChild(), db);
}

QUIB_TEST_MAIN(TestTableCommands)
#include "tst_tablecommands.moc"
