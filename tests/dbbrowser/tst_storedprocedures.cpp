/*
 * Connects the database window to fresh databases and looks at its list of stored procedures and
 * at the dialog that button s13 opens for the chosen one. The window fills the list while
 * connecting, so the options and the SQL that creates the procedures have to come before that. The
 * describe helper chooses a procedure, presses the button, copies the dialog's grid into texts and
 * closes the dialog, and it reports separately whether the dialog appeared at all. PostgreSQL
 * supplies the procedures; SQLite stands for a database without them.
 */
#include "dbbrowser/davidarstoredparameters.h"
#include "dbbrowsertest.h"
#include "messageanswers.h"
#include "quibtest.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolButton>

using namespace DbBrowserTest;

// The procedure button of the database window: the procedures listed when
// the window connects, and the parameter list of the one chosen.
class TestStoredProcedures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }
    void init();
    void cleanup();

    void procedureWithThreeParameters();
    void procedureThatCannotBeDescribed();
    void sqliteHasNone();
    void shownOnlyWithTheSetting();

private:
    TmdiDAVidar *openWith(const QString &backend, const QStringList &statements);
    // The rows of the parameter list shown by s13, name | direction | type.
    QStringList describe(TmdiDAVidar *window, const QString &procedure, bool *shown);

    DbTestEnv m_env;
    std::unique_ptr<DbBrowserFrame> m_frame;
};

void TestStoredProcedures::init()
{
    QuibTest::resetSandbox();
    DbEngine::instance().resetConfig();
    m_frame = std::make_unique<DbBrowserFrame>();
    setOption(&TOptions::cbThread, false);
    // Set before a window is opened, since the procedures are listed when it connects.
    setOption(&TOptions::cbShowStoredProcs, true);
}

void TestStoredProcedures::cleanup()
{
    // The windows and their connections have to be gone before the databases are dropped, which
    // PostgreSQL refuses while a session is open.
    m_frame.reset();
    m_env.dropDatabases();
}

TmdiDAVidar *TestStoredProcedures::openWith(const QString &backend, const QStringList &statements)
{
    // The statements are handed over together with the request for the window, since a procedure
    // created after connecting would not be in its list.
    return windowOnFreshDatabase(m_env, backend, statements);
}

// An empty result alone would not tell a dialog with no rows from one that never opened, so shown
// is cleared first and set only by the dialog's handler.
QStringList TestStoredProcedures::describe(TmdiDAVidar *window, const QString &procedure,
                                           bool *shown)
{
    QStringList rows;
    *shown = false;
    // An unknown or empty name gives index -1, which leaves no procedure chosen; two tests use
    // this on purpose.
    control<QComboBox>(window, "cbProcik")
        ->setCurrentIndex(control<QComboBox>(window, "cbProcik")->findText(procedure));
    ModalAnswers answers;
    answers.on(QStringLiteral("DAVidarStoredParameters"), [&](QWidget *widget) {
        auto *dialog = qobject_cast<TDAVidarStoredParameters *>(widget);
        *shown = true;
        for (int row = 0; row < dialog->sg->rowCount(); ++row) {
            QStringList cells;
            // A grid cell that was never filled has no item, so it counts as empty text. A wholly
            // empty row becomes "||".
            for (int c = 0; c < 3; ++c)
                cells << (dialog->sg->item(row, c) ? dialog->sg->item(row, c)->text() : QString());
            rows << cells.join(QLatin1Char('|'));
        }
        // Ends the modal dialog; until then the click on s13 below does not return.
        dialog->btnRun->click();
    });
    control<QToolButton>(window, "s13")->click();
    return rows;
}

void TestStoredProcedures::procedureWithThreeParameters()
{
    // The statements below use PostgreSQL's own syntax and parameter modes: in, inout and out
    // appear in the dialog as Input, I/O and Output, and text as Memo.
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    TmdiDAVidar *window =
        openWith(DbTestEnv::postgres(),
                 {"create table stock (id integer primary key, qty integer)",
                  "create procedure move_stock(in src integer, inout qty integer, out note text) "
                  "language plpgsql as $$ begin insert into stock values (src, qty); note := 'ok'; "
                  "end $$",
                  "create function touch() returns void language sql as $$ select 1 $$"});
    QVERIFY(window);
    // Asks whether the box would show if the window did, so the result does not depend on the
    // window itself being on screen.
    QVERIFY(control<QComboBox>(window, "cbProcik")->isVisibleTo(window));
    QVERIFY(control<QComboBox>(window, "cbProcik")->findText(QStringLiteral("move_stock")) >= 0);
    bool shown = false;
    QCOMPARE(describe(window, QStringLiteral("move_stock"), &shown),
             (QStringList{"src|Input|Integer", "qty|I/O|Integer", "note|Output|Memo"}));
    QVERIFY(shown);
    // Without parameters: the titles and one empty row.
    QCOMPARE(describe(window, QStringLiteral("touch"), &shown), QStringList{"||"});
    QVERIFY(shown);
    // Describing runs nothing.
    QSqlQuery check(window->database()->connection());
    QVERIFY(check.exec(QStringLiteral("select count(*) from stock")) && check.next());
    QCOMPARE(check.value(0).toInt(), 0);
}

void TestStoredProcedures::procedureThatCannotBeDescribed()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    TmdiDAVidar *window = openWith(DbTestEnv::postgres(), {});
    QVERIFY(window);
    QCOMPARE(control<QComboBox>(window, "cbProcik")->count(), 0);
    // Starts as true, so the check below passes only if describe has cleared it and no dialog has
    // set it again.
    bool shown = true;
    // No answer is prepared; the object is here to count, and pressing the button with nothing to
    // describe must stay silent.
    MessageAnswers boxes;
    QCOMPARE(describe(window, QString(), &shown), QStringList());
    QVERIFY(!shown);
    QCOMPARE(boxes.count(), 0);
}

void TestStoredProcedures::sqliteHasNone()
{
    TmdiDAVidar *window = openWith(DbTestEnv::sqlite(), {"create table t (id integer)"});
    QVERIFY(window);
    QCOMPARE(control<QComboBox>(window, "cbProcik")->count(), 0);
    // As above, true at first so that the cleared value proves something.
    bool shown = true;
    QCOMPARE(describe(window, QString(), &shown), QStringList());
    QVERIFY(!shown);
}

void TestStoredProcedures::shownOnlyWithTheSetting()
{
    // Overrides the value from init, and has to do so before the window is opened.
    setOption(&TOptions::cbShowStoredProcs, false);
    TmdiDAVidar *window = openWith(DbTestEnv::sqlite(), {"create table t (id integer)"});
    QVERIFY(window);
    QVERIFY(!control<QComboBox>(window, "cbProcik")->isVisibleTo(window));
    QVERIFY(!control<QToolButton>(window, "s13")->isVisibleTo(window));
    // The setting only hides the button; it does not disable it as well.
    QVERIFY(control<QToolButton>(window, "s13")->isEnabled());
}

QUIB_TEST_MAIN(TestStoredProcedures)
#include "tst_storedprocedures.moc"
