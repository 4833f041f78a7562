/*
 * Follows a table from a live database into a structure diagram and back out as SQL. A database
 * window opens the table kinds, a menu command sends it to a structure window, and the tests read
 * that window's model; the last one runs the generated script on a second database and compares
 * the two tables through their metadata. The dialogs on the way are modal, so their answers are
 * registered before the command that raises them. What is sent depends on the window's state: the
 * key comes from the index the table was opened on.
 */
#include "../dbbrowser/dbbrowsertest.h"

#include "dbbrowser/dbtablepanel.h"
#include "editor/editorcommands.h"
#include "editor/mdieditor.h"
#include "messageanswers.h"
#include "platform/dbmetadata.h"
#include "platform/sqltext.h"
#include "quibtest.h"
#include "structure/davidarstructure.h"
#include "structure/mdistructure.h"
#include "structure/structurecommands.h"
#include "structure/structuretablelist.h"

#include <QAction>
#include <QCheckBox>
#include <QSqlQuery>
#include <QTextBlock>
#include <QTextEdit>

namespace {

// The seven columns cover different types, while just name has a length and just id is in the key.
// The key is given no name, so the database chooses the name of its index.
const QStringList kindsTable = {
    "create table kinds (id integer not null, small smallint, flag boolean, amount float, "
    "day date, at time, name varchar(30) not null, primary key (id))"};

// Opens table in window, on its primary index when primary is set.
bool openTable(TmdiDAVidar *window, const QString &table, bool primary)
{
    auto *tables = window->findChild<QComboBox *>(QStringLiteral("cbtables"));
    if (!tables)
        return false;
    tables->setCurrentIndex(tables->findText(table));
    window->s4Click();
    if (!window->tableOpen())
        return false;
    if (!primary)
        return true;
    // The index is found by its primary flag, as its name is the database's own choice and can
    // differ from backend to backend.
    QString name;
    for (const DbIndex &index : window->database()->metadata().indexes(table)) {
        if (index.primary)
            name = index.name;
    }
    auto *panel = window->findChild<DbTablePanel *>();
    // The panel's handlers are called directly, in the order of a user's actions: open the list,
    // pick an entry, take over the change.
    panel->cbindDropDown();
    panel->cbind->setCurrentIndex(panel->cbind->findText(name));
    panel->cbindChange();
    // Without the test for an empty name, a table with no primary index could pass, an empty name
    // being equal to an empty name.
    return !name.isEmpty() && window->tableIndexName() == name;
}

// The column of w's table tableId named name.
const tcols *columnOf(TmdiStructure *w, qint32 tableId, const QString &name)
{
    // The table's number is part of the search because a table can be sent twice, and then both
    // copies have an id column.
    for (const tcols &c : w->model().columns) {
        if (c.TableId == tableId && c.Name == name)
            return &c;
    }
    return nullptr;
}

} // namespace

class TestTable2Structure : public QObject
{
    Q_OBJECT

    DbTestEnv m_env;

    // A main window with the structure commands registered, so that send can trigger the menu
    // command as a user would.
    struct Frame : DbBrowserFrame
    {
        Frame() { RegisterStructureCommands(&main); }
        void send()
        {
            // The answer must be in place before the trigger, since a modal dialog waits for its
            // button. Afterwards, pending at 0 shows that the picker did appear, and an empty
            // unexpected that no other dialog did.
            ModalAnswers dialogs;
            dialogs.on("DAVidarStructure", [](QWidget *d) {
                auto *picker = qobject_cast<TDAVidarStructure *>(d);
                // The picker must come up with a window already selected, since the answer presses
                // OK without choosing one.
                QVERIFY(picker->celWindow->currentIndex() >= 0);
                picker->OKBtn->click();
            });
            main.menuAction(QStringLiteral("m6Table2mdiStructure"))->trigger();
            QTRY_COMPARE(dialogs.pending(), 0);
            QVERIFY(dialogs.unexpected().isEmpty());
        }
    };

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }
    // Runs after each test, so a test finds no database left by the one before.
    void cleanup() { m_env.dropDatabases(); }

    void sentTableGetsSizesAndKeys_data() { DbTestEnv::addBackendRows(); }
    void sentTableGetsSizesAndKeys()
    {
        QFETCH(QString, backend);
        // A missing PostgreSQL skips just its own row; the other backend's row still runs.
        if (backend == DbTestEnv::postgres() && !m_env.skipReason().isEmpty())
            QSKIP(qPrintable(m_env.skipReason()));
        Frame f;
        TmdiDAVidar *window = DbBrowserTest::windowOnFreshDatabase(m_env, backend, kindsTable);
        QVERIFY(window);
        QVERIFY(openTable(window, "kinds", true));
        // With no structure window at the start, the one found after sending must have been made
        // by the command.
        QVERIFY(StructureWindows().isEmpty());
        f.send();
        // A structure window was made for it; the database window stays in front.
        QCOMPARE(StructureWindows().size(), 1);
        TmdiStructure *w = StructureWindows().first();
        QCOMPARE(f.main.activeChild(), window);
        QCOMPARE(w->model().tables.size(), 1);
        // A copy, because the second send below adds to the list of tables and a reference into it
        // might not survive that.
        const ttabla t = w->model().tables[0];
        QCOMPARE(t.Name, QStringLiteral("kinds"));
        QCOMPARE(t.Description, QStringLiteral("kinds"));
        QCOMPARE(t.Database, window->databaseTitle());
        QCOMPARE(w->model().columns.size(), 7);
        const tcols *id = columnOf(w, t.Id, "id");
        QVERIFY(id);
        QCOMPARE(id->Type, QStringLiteral("Integer"));
        // A type without a length arrives with size -1, not with an empty text.
        QCOMPARE(id->Size, QStringLiteral("-1"));
        QCOMPARE(id->Description, QStringLiteral("id"));
        QVERIFY(id->PrimaryKey);
        const tcols *name = columnOf(w, t.Id, "name");
        QCOMPARE(name->Type, QStringLiteral("VARCHAR"));
        QCOMPARE(name->Size, QStringLiteral("30"));
        QVERIFY(name->Required);
        QVERIFY(!name->PrimaryKey);
        QCOMPARE(columnOf(w, t.Id, "small")->Type, QStringLiteral("SmallInt"));
        QCOMPARE(columnOf(w, t.Id, "day")->Type, QStringLiteral("Date"));
        QCOMPARE(columnOf(w, t.Id, "day")->Size, QStringLiteral("-1"));

        // Opened without an index: no key. The picker offers the window there is.
        QVERIFY(openTable(window, "kinds", false));
        f.send();
        QCOMPARE(StructureWindows().size(), 1);
        QCOMPARE(w->model().tables.size(), 2);
        // The database still has its primary key; the flag is missing because the table was opened
        // without choosing an index.
        QVERIFY(!columnOf(w, w->model().tables[1].Id, "id")->PrimaryKey);
    }

    // Ctrl+Alt+R belongs to two commands that are never enabled together:
    // each kind of window gets its own.
    void sharedKeyReachesTheEnabledCommand()
    {
        Frame f;
        RegisterEditorCommands(&f.main);
        QVERIFY(QTest::qWaitForWindowActive(&f.main));
        TmdiEditor *e = NewEditorWindowIn(&f.main, true);
        e->re->setPlainText(QStringLiteral("egy sor"));
        e->re->setFocus();
        QTest::keyClick(e->re, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        // The alignment can carry vertical flags too, so the mask leaves just the horizontal part
        // to compare.
        QCOMPARE(int(e->re->document()->firstBlock().blockFormat().alignment() &
                     Qt::AlignHorizontal_Mask),
                 int(Qt::AlignRight));

        TmdiDAVidar *window =
            DbBrowserTest::windowOnFreshDatabase(m_env, DbTestEnv::sqlite(), kindsTable);
        QVERIFY(window);
        QVERIFY(openTable(window, "kinds", false));
        ModalAnswers dialogs;
        dialogs.on("DAVidarStructure",
                   [](QWidget *d) { qobject_cast<TDAVidarStructure *>(d)->OKBtn->click(); });
        // The connect dialog had the focus: the main window takes it back.
        QApplication::setActiveWindow(&f.main);
        QVERIFY(QTest::qWaitForWindowActive(&f.main));
        window->setFocus();
        // The key goes to the widget that has the focus, as a real key press would, or to the
        // database window if none has it.
        QTest::keyClick(f.main.focusWidget() ? f.main.focusWidget() : window, Qt::Key_R,
                        Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(dialogs.pending(), 0);
        QCOMPARE(StructureWindows().size(), 1);
        QCOMPARE(StructureWindows().first()->model().tables.size(), 1);
    }

    // The script of a table sent from PostgreSQL makes the same table on a
    // fresh PostgreSQL database, statement by statement.
    void scriptRecreatesTheTable()
    {
        if (!m_env.skipReason().isEmpty())
            QSKIP(qPrintable(m_env.skipReason()));
        Frame f;
        TmdiDAVidar *window =
            DbBrowserTest::windowOnFreshDatabase(m_env, DbTestEnv::postgres(), kindsTable);
        QVERIFY(window);
        QVERIFY(openTable(window, "kinds", true));
        f.send();
        TmdiStructure *w = StructureWindows().first();
        w->subWindow()->setFocus();
        // Sending left the database window in front, so the structure window is made active before
        // the SQL command is triggered.
        f.main.mdi()->setActiveSubWindow(w->subWindow());
        QCOMPARE(f.main.activeChild(), w);
        ModalAnswers dialogs;
        dialogs.on("StructureTableList", [](QWidget *d) {
            auto *list = qobject_cast<TStructureTableList *>(d);
            // The box starts checked and one click clears it. The target database is empty, and a
            // DROP TABLE for a table that isn't there would fail.
            list->drops->click();
            QVERIFY(!list->drops->isChecked());
            list->btnOK->click();
        });
        f.main.menuAction(QStringLiteral("m9SQLCreate"))->trigger();
        QTRY_COMPARE(dialogs.pending(), 0);
        // The script opens in an editor window that becomes the active one, so it is picked up
        // from there.
        auto *editor = qobject_cast<TmdiEditor *>(f.main.activeChild());
        QVERIFY(editor);
        const QString script = editor->re->toPlainText();
        const QStringList statements = SqlText::splitStatements(script, SqlDialect::PostgreSQL);
        // CREATE TABLE, the table's comment and one per column.
        QCOMPARE(statements.size(), 1 + 1 + 7);

        const DbTestEnv::Target fresh = m_env.fresh(DbTestEnv::postgres());
        QVERIFY(!fresh.driver.isEmpty());
        // The statements run in the script's order, because the comments need the table to exist.
        // On failure the whole script is shown.
        QVERIFY2(DbTestEnv::execAll(fresh, statements), qPrintable(script));

        DbSession session;
        DbDatabase *made = DbTestEnv::connect(session, fresh);
        QVERIFY(made);
        const QList<DbField> original = window->database()->metadata().fields("kinds");
        const QList<DbField> copy = made->metadata().fields("kinds");
        QCOMPARE(copy.size(), original.size());
        // Fields are compared by position, so their order has to match as well. The native type is
        // used, which is the database's own name for it.
        for (int i = 0; i < copy.size(); ++i) {
            QCOMPARE(copy[i].name, original[i].name);
            QCOMPARE(copy[i].nativeType, original[i].nativeType);
            QCOMPARE(copy[i].required, original[i].required);
        }
        bool keyed = false;
        for (const DbIndex &index : made->metadata().indexes("kinds"))
            keyed = keyed || (index.primary && index.fields == QStringList{"id"});
        QVERIFY(keyed);
    }
};

QUIB_TEST_MAIN(TestTable2Structure)
#include "tst_table2structure.moc"
