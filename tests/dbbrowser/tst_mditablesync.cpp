/*
 * Drives the synchronisation window through its own widgets and checks what ends up in the files.
 * Before each test, init() builds two new SQLite files, registers them as FORRAS and CEL and fills
 * them with rows whose columns and values are chosen to cause a type mismatch, a key clash and an
 * unmatched field. The tests pick tables with choose(), queue answers for the boxes a click will
 * raise, click, and then read the result with rows(), which opens a connection of its own. A
 * repeating timer answers the default-value dialog, because the click that opens it does not
 * return until the dialog closes. List positions and row counts in the tests follow directly from
 * the tables made in init().
 */
#include "dbtestenv.h"
#include "messageanswers.h"
#include "quibtest.h"

#include "dbbrowser/mditablesync.h"
#include "dbbrowser/tablesyncvalue.h"
#include "platform/dbconfig.h"
#include "platform/dbdatabase.h"
#include "platform/dbengine.h"
#include "platform/dbsession.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

// The synchronisation window as a user drives it: two SQLite files reached
// through aliases, fields paired by name, rows copied, the script written and
// run, the destination emptied.
class TestMdiTableSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithHungarianTexts();
    void autoPairingAsksAndTicks();
    void copyCountsFailuresAndAsksDefaultOnce();
    void scriptWrittenAndRun();
    void emptyingAsksFirst();
    void tableFilterNarrowsTables();
    void closingStopsCopy();

private:
    // Chooses an alias and a table on one side as a user would.
    static void choose(TmdiTableSync &window, bool source, const QString &alias,
                       const QString &table);
    // Answers the default-value questions with the queued texts, recording
    // the field names asked about.
    void answerDefaults(const QStringList &answers);
    static QStringList rows(const QString &file, const QString &sql);
    static QStringList itemTexts(const QListWidget *list);
    static QList<bool> checks(const QListWidget *list);

    DbTestEnv m_env;
    QString m_source;
    QString m_destination;
    // Label texts of the default-value dialogs in the order they came up; the size tells how many
    // questions a run asked.
    QStringList m_asked;
    // Taken from the front, one for each dialog, so texts must be queued before the click that
    // opens the dialog.
    QStringList m_answers;
    QTimer m_defaults;
};

// The connection is made once for the whole run; init() and cleanup() only start and stop the
// timer. Connecting in init() instead would add another handler with every test, and one dialog
// could then use up several answers.
void TestMdiTableSync::initTestCase()
{
    // SQLite files only: no PostgreSQL cluster is started.
    connect(&m_defaults, &QTimer::timeout, this, [this] {
        // The timer still fires inside the dialog's own event loop. The cast lets only the
        // default-value dialog through, so message boxes are left to MessageAnswers, and a tick
        // with no dialog open does nothing.
        auto *dialog = qobject_cast<TTableSyncValue *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The question is recorded before OK is clicked. With the queue empty the dialog is
        // answered with an empty text, so a surplus question does not hang the test but shows up
        // in the size of m_asked.
        m_asked << dialog->Label1->text();
        dialog->Edit1->setText(m_answers.isEmpty() ? QString() : m_answers.takeFirst());
        dialog->OKBtn->click();
    });
    m_defaults.setInterval(5);
}

// Runs before each test, so rows copied or deleted by one test are not seen by the next.
void TestMdiTableSync::init()
{
    m_source = m_env.fresh(DbTestEnv::sqlite()).name;
    m_destination = m_env.fresh(DbTestEnv::sqlite()).name;
    DbConfig &config = DbEngine::instance().config();
    // The engine is a single shared instance, so aliases from the previous test may still be there
    // and name that test's files. They are removed before the same names are added for the new
    // ones.
    config.deleteAlias(QStringLiteral("FORRAS"));
    config.deleteAlias(QStringLiteral("CEL"));
    QVERIFY(config.addAlias(QStringLiteral("FORRAS"), QStringLiteral("QSQLITE"),
                            {QStringLiteral("DATABASE NAME=") + m_source}));
    QVERIFY(config.addAlias(QStringLiteral("CEL"), QStringLiteral("QSQLITE"),
                            {QStringLiteral("DATABASE NAME=") + m_destination}));
    DbSession setup;
    DbDatabase *src = setup.openDatabase(QStringLiteral("FORRAS"));
    DbDatabase *dst = setup.openDatabase(QStringLiteral("CEL"));
    QVERIFY(src && dst);
    // Compared with buyers below, id meets an auto-increment key, name and born have matching
    // types, and amount is an integer against a varchar. The second row repeats a name that buyers
    // already holds.
    QUIB_EXEC(src->connection(),
              QStringLiteral("CREATE TABLE customers (id integer, name varchar(20), "
                             "amount integer, born date)"));
    QUIB_EXEC(src->connection(), QStringLiteral("CREATE TABLE other_things (x integer)"));
    QUIB_EXEC(src->connection(),
              QStringLiteral("INSERT INTO customers VALUES (1, 'Anna', 10, '2001-02-03'), "
                             "(2, 'Béla', NULL, NULL), (3, 'Csaba', 30, '1999-12-31')"));
    // The column order gives the list rows used throughout: id 0, name 1, amount 2, born 3, note
    // 4. UNIQUE on name is what makes one copied row fail, and note has no counterpart in
    // customers, so it needs a default value.
    QUIB_EXEC(dst->connection(),
              QStringLiteral("CREATE TABLE buyers (id integer PRIMARY KEY AUTOINCREMENT, "
                             "name varchar(20) UNIQUE, amount varchar(8), born date, "
                             "note varchar(10))"));
    // Only name is given, so this row has id 1 and NULL in amount, born and note. Tests recognise
    // it by those NULLs and by its place at the front when ordered by id.
    QUIB_EXEC(dst->connection(), QStringLiteral("INSERT INTO buyers (name) VALUES ('Béla')"));
    m_asked.clear();
    m_answers.clear();
    m_defaults.start();
}

void TestMdiTableSync::cleanup()
{
    m_defaults.stop();
}

// The alias has to come first, because the table is looked up in a list that depends on it. A text
// that is not found gives index -1, which is how a test chooses an alias and leaves the table
// open.
void TestMdiTableSync::choose(TmdiTableSync &window, bool source, const QString &alias,
                              const QString &table)
{
    QComboBox *aliases = source ? window.salias : window.dalias;
    QComboBox *tables = source ? window.stable : window.dtable;
    aliases->setCurrentIndex(aliases->findText(alias));
    // Changing the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so the signal is sent by hand.
    Q_EMIT aliases->activated(aliases->currentIndex());
    tables->setCurrentIndex(tables->findText(table));
    Q_EMIT tables->activated(tables->currentIndex());
}

// Reads the file through a separate session, so it sees what has been committed and not what the
// window still holds in an open transaction. A statement without a result, such as DELETE, gives
// an empty list. If the file cannot be opened, the error text is returned as the only row, and the
// failing comparison then prints the cause.
QStringList TestMdiTableSync::rows(const QString &file, const QString &sql)
{
    DbSession session;
    DbDatabase *db = session.createDatabase();
    db->setDriverName(QStringLiteral("QSQLITE"));
    db->setParams({QStringLiteral("DATABASE NAME=") + file});
    if (!db->open())
        return {db->errorString()};
    return DbTestEnv::rowTexts(db->connection(), sql);
}

QStringList TestMdiTableSync::itemTexts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QList<bool> TestMdiTableSync::checks(const QListWidget *list)
{
    QList<bool> out;
    // A partly checked item counts as unticked.
    for (int i = 0; i < list->count(); ++i)
        out << (list->item(i)->checkState() == Qt::Checked);
    return out;
}

void TestMdiTableSync::opensWithHungarianTexts()
{
    TmdiTableSync window;
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Tábla szinkronizálás"));
    QCOMPARE(window.minimumSize(), QSize(522, 200));
    QCOMPARE(window.formTag(), 5);
    QCOMPARE(window.pc1->count(), 3);
    QCOMPARE(window.pc1->tabText(0), QStringLiteral("Hozzárendelések"));
    QCOMPARE(window.pc1->tabText(1), QStringLiteral("Adattartalom"));
    QCOMPARE(window.pc1->currentIndex(), 0);
    // Both sides offer the engine's aliases, none chosen yet.
    QVERIFY(window.salias->findText(QStringLiteral("FORRAS")) >= 0);
    QVERIFY(window.dalias->findText(QStringLiteral("CEL")) >= 0);
    QCOMPARE(window.salias->currentIndex(), -1);
    // Nothing to act on yet: the commands wait for two tables.
    QVERIFY(!window.SpeedButton1->isEnabled());
    QVERIFY(!window.SpeedButton4->isEnabled());
    QVERIFY(!window.SpeedButton7->isEnabled());
    const QStringList texts = QuibTest::shownTexts(&window);
    QVERIFY2(QuibTest::withOldLetters(texts).isEmpty(),
             qPrintable(QuibTest::withOldLetters(texts).join(QLatin1Char('\n'))));
}

// Same names pair; a different type asks message 88 (here: yes), the
// auto-increment id never pairs; the paired destination fields are ticked.
void TestMdiTableSync::autoPairingAsksAndTicks()
{
    TmdiTableSync window;
    window.show();
    choose(window, true, QStringLiteral("FORRAS"), QStringLiteral("customers"));
    choose(window, false, QStringLiteral("CEL"), QStringLiteral("buyers"));
    QCOMPARE(window.windowTitle(), QStringLiteral("FORRAS.customers -> CEL.buyers"));
    QCOMPARE(itemTexts(window.sfields).first(), QStringLiteral("id|Integer|3"));
    QCOMPARE(itemTexts(window.dfields).first(), QStringLiteral("id|AutoInc|3"));
    QCOMPARE(itemTexts(window.dfields).at(1), QStringLiteral("name|String|20"));
    MessageAnswers answers;
    // The answer is queued before the click, since the click does not return until the box has
    // been answered.
    answers.press(QStringLiteral("Yes"));
    window.SpeedButton1->click();
    // One question for five destination fields: name and born agree in type, id is left out, note
    // has no namesake, and only amount differs.
    QCOMPARE(answers.count(), 1);
    QVERIFY2(answers.last().text.startsWith(QStringLiteral("A amount ")) &&
                 answers.last().text.endsWith(QLatin1Char('?')),
             qPrintable(answers.last().text));
    QCOMPARE(checks(window.dfields), QList<bool>({false, true, true, true, false}));
    // sourceFor() takes a destination row and gives the paired source row, or -1 for none. The
    // first four columns stand in the same order in both tables, so here the two numbers are
    // equal.
    QCOMPARE(window.pairs().sourceFor(1), 1);
    QCOMPARE(window.pairs().sourceFor(2), 2);
    QCOMPARE(window.pairs().sourceFor(0), -1);

    // Refused, the differing field stays apart.
    answers.press(QStringLiteral("No"));
    window.SpeedButton1->click();
    // The tick on amount from the first press is gone, so pressing the button again works the
    // pairs out anew instead of adding to the old ones.
    QCOMPARE(checks(window.dfields), QList<bool>({false, true, false, true, false}));

    // By hand: the chosen source and destination field pair; removing the
    // pairs of a destination field unticks it.
    window.sfields->setCurrentRow(2);
    // Source row 2 is amount and destination row 4 is note. Their names and types differ, and no
    // answer is queued, so pairing by hand has to go through without a question.
    window.dfields->setCurrentRow(4);
    QVERIFY(window.SpeedButton3->isEnabled());
    window.SpeedButton3->click();
    QCOMPARE(window.pairs().sourceFor(4), 2);
    QCOMPARE(checks(window.dfields).at(4), true);
    window.SpeedButton2->click();
    QCOMPARE(window.pairs().sourceFor(4), -1);
    QCOMPARE(checks(window.dfields).at(4), false);
    QVERIFY(answers.unexpected().isEmpty());
}

// The copy binds every value (NULLs and dates intact), counts the row that
// breaks the destination's key as failed and copies the rest; the default
// of a ticked field without a pair is asked once for the run.
void TestMdiTableSync::copyCountsFailuresAndAsksDefaultOnce()
{
    TmdiTableSync window;
    window.show();
    choose(window, true, QStringLiteral("FORRAS"), QStringLiteral("customers"));
    choose(window, false, QStringLiteral("CEL"), QStringLiteral("buyers"));
    MessageAnswers answers;
    answers.press(QStringLiteral("Yes"));
    window.SpeedButton1->click();
    // Ticked but unpaired, note takes part in the copy without a source field, which is what
    // brings up the default-value question.
    window.dfields->item(4)->setCheckState(Qt::Checked);
    m_answers << QStringLiteral("új");
    answers.press(QStringLiteral("OK"));
    window.SpeedButton4->click();
    QCOMPARE(m_asked.size(), 1);
    QVERIFY2(m_asked.first().contains(QStringLiteral("note")), qPrintable(m_asked.first()));
    // The type question about amount and the closing report; the failed row raises no box of its
    // own.
    QCOMPARE(answers.count(), 2);
    // Only the first two lines of the report are compared, so further lines may follow them.
    QCOMPARE(answers.last().text.section(QLatin1Char('\n'), 0, 1),
             QStringLiteral("2 sor sikeresen,\n1 sor sikertelenül került beszúrásra a cél "
                            "táblába!"));
    // Of the three source rows, Béla clashes with the row already there, leaving two inserted and
    // one failed. The old Béla row keeps its NULL note, so the default reaches only the inserted
    // rows, and both of those get it from the single answer.
    QCOMPARE(
        rows(m_destination, QStringLiteral("SELECT name, amount, born, note FROM buyers "
                                           "ORDER BY id")),
        QStringList({QStringLiteral("Béla|NULL|NULL|NULL"), QStringLiteral("Anna|10|2001-02-03|új"),
                     QStringLiteral("Csaba|30|1999-12-31|új")}));
    QCOMPARE(window.sb->currentMessage(), QStringLiteral("2 sor beszúrva"));
    // The destination grid shows the table as it is now.
    window.pc1->setCurrentIndex(1);
    // One row from init() plus two copied. The count is polled, so the grid may fill after the tab
    // has changed.
    QTRY_COMPARE(window.ddbg->model()->rowCount(), 3);
    QVERIFY(answers.unexpected().isEmpty());
}

// The script names both files' tables through an attached file; running it
// reports the rows changed and shows the destination again.
void TestMdiTableSync::scriptWrittenAndRun()
{
    TmdiTableSync window;
    window.show();
    choose(window, true, QStringLiteral("FORRAS"), QStringLiteral("customers"));
    choose(window, false, QStringLiteral("CEL"), QStringLiteral("buyers"));
    MessageAnswers answers;
    // Refusing the type question keeps amount out of the script, which leaves name, born and the
    // ticked note.
    answers.press(QStringLiteral("No"));
    window.SpeedButton1->click();
    window.dfields->item(4)->setCheckState(Qt::Checked);
    // Drops the pairing question from the count, so that the later count of 1 means the error box
    // alone.
    answers.clear();
    m_answers << QStringLiteral("null");
    window.SpeedButton8->click();
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(window.pc1->currentIndex(), 2);
    const QString script = window.Memo1->toPlainText();
    // The typed null stands in the select list without quotes, so the answer goes into the script
    // as SQL and not as a string.
    QVERIFY2(script.contains(QStringLiteral("insert into buyers\n( name,born,note )\n"
                                            "select name,born,null from quibsource.customers")),
             qPrintable(script));
    QVERIFY(window.SpeedButton7->isEnabled());

    // The existing "Béla" breaks the key: nothing changes, message 90 says why.
    answers.press(QStringLiteral("OK"));
    window.SpeedButton7->click();
    QCOMPARE(answers.count(), 1);
    QVERIFY2(answers.last().text.startsWith(QStringLiteral("Hiba a script futtatásakor:")),
             qPrintable(answers.last().text));
    // The script is one insert ... select, so a single clashing row undoes the whole statement.
    // The row-by-row copy, given the same data, keeps the other two.
    QCOMPARE(rows(m_destination, QStringLiteral("SELECT count(*) FROM buyers")),
             QStringList(QStringLiteral("1")));

    // With the clashing row gone, the unchanged script goes through and reports all three source
    // rows.
    QCOMPARE(rows(m_destination, QStringLiteral("DELETE FROM buyers")), QStringList());
    answers.press(QStringLiteral("OK"));
    window.SpeedButton7->click();
    QCOMPARE(answers.last().text, QStringLiteral("3 sor módosítva."));
    QCOMPARE(window.sb->currentMessage(), QStringLiteral("3 sor módosítva."));
    QCOMPARE(rows(m_destination, QStringLiteral("SELECT name, born, note FROM buyers ORDER BY id")),
             QStringList({QStringLiteral("Anna|2001-02-03|NULL"), QStringLiteral("Béla|NULL|NULL"),
                          QStringLiteral("Csaba|1999-12-31|NULL")}));
    // The other file was let go again.
    QCOMPARE(rows(m_destination, QStringLiteral("SELECT count(*) FROM pragma_database_list")),
             QStringList(QStringLiteral("1")));
    QVERIFY(answers.unexpected().isEmpty());
}

void TestMdiTableSync::emptyingAsksFirst()
{
    TmdiTableSync window;
    window.show();
    // Only the destination is chosen: emptying does not depend on a source table.
    choose(window, false, QStringLiteral("CEL"), QStringLiteral("buyers"));
    QVERIFY(window.SpeedButton5->isEnabled());
    MessageAnswers answers;
    answers.press(QStringLiteral("No"));
    window.SpeedButton5->click();
    QCOMPARE(answers.count(), 1);
    QVERIFY(answers.last().text.contains(QStringLiteral("CEL.buyers")));
    QCOMPARE(rows(m_destination, QStringLiteral("SELECT count(*) FROM buyers")),
             QStringList(QStringLiteral("1")));
    answers.press(QStringLiteral("Yes"));
    window.SpeedButton5->click();
    QCOMPARE(rows(m_destination, QStringLiteral("SELECT count(*) FROM buyers")),
             QStringList(QStringLiteral("0")));
    QVERIFY(answers.unexpected().isEmpty());
}

void TestMdiTableSync::tableFilterNarrowsTables()
{
    TmdiTableSync window;
    window.show();
    // No table is chosen, so the list is counted as the alias filled it: customers and
    // other_things.
    choose(window, true, QStringLiteral("FORRAS"), QString());
    QCOMPARE(window.stable->count(), 2);
    window.SFilter->setText(QStringLiteral("cust*"));
    // Typing alone is not relied on; the filter is applied with Return. The pattern cust* matches
    // customers and leaves out other_things.
    QTest::keyClick(window.SFilter, Qt::Key_Return);
    QCOMPARE(window.stable->count(), 1);
    QCOMPARE(window.stable->itemText(0), QStringLiteral("customers"));
}

// Closing the window while rows go over stops the copy and undoes it; the
// window closes once the copy has stopped.
void TestMdiTableSync::closingStopsCopy()
{
    {
        DbSession setup;
        DbDatabase *src = setup.openDatabase(QStringLiteral("FORRAS"));
        QVERIFY(src);
        // Adds the numbers 10 to 300000, that is 299,991 rows, so that the copy is still going
        // when the timer fires. The names n10, n11 and so on are distinct, so they do not clash
        // with the unique key.
        QUIB_EXEC(src->connection(),
                  QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 10 UNION ALL SELECT x + 1 FROM c "
                                 "WHERE x < 300000) INSERT INTO customers SELECT x, 'n' || x, x, "
                                 "NULL FROM c"));
    }
    TmdiTableSync window;
    window.show();
    choose(window, true, QStringLiteral("FORRAS"), QStringLiteral("customers"));
    choose(window, false, QStringLiteral("CEL"), QStringLiteral("buyers"));
    MessageAnswers answers;
    answers.press(QStringLiteral("No"));
    window.SpeedButton1->click();
    bool closedWhileBusy = false;
    // The timer is set before the click because the click stays inside the copy until it ends. It
    // can fire only if the copy lets events through, and if the copy were already over, isBusy()
    // would be false and the test would fail.
    QTimer::singleShot(20, &window, [&] {
        closedWhileBusy = window.isBusy();
        window.close();
    });
    window.SpeedButton4->click();
    QVERIFY(closedWhileBusy);
    QTRY_VERIFY(!window.isVisible());
    // Only the row from init() is left, so rows inserted before the close were rolled back as
    // well.
    QCOMPARE(rows(m_destination, QStringLiteral("SELECT count(*) FROM buyers")),
             QStringList(QStringLiteral("1")));
    // No count was reported for a copy that was undone.
    QCOMPARE(answers.count(), 1);
}

QUIB_TEST_MAIN(TestMdiTableSync)
#include "tst_mditablesync.moc"
