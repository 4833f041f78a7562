/*
 * Drives the database browser through its own widgets and checks what the windows show and what
 * reaches the database. Each test builds a fresh database with a window on it, opens a table, acts
 * by button clicks, key presses or direct calls, then compares grid cells, row counts, captions
 * and message texts. Modal dialogs and message boxes block, so their answers are queued before the
 * call that raises them. Stored data is read back through a second connection, m_target, which the
 * window helper fills in. The frame and the databases last for one test only.
 */
#include "dbbrowser/davidardatetime.h"
#include "dbbrowser/davidarlov.h"
#include "dbbrowser/davidarmasterdetail.h"
#include "dbbrowser/dbgrid.h"
#include "dbbrowser/dbmemopanel.h"
#include "dbbrowser/dbsearchbar.h"
#include "dbbrowser/dbtablepanel.h"
#include "dbbrowser/mdidetail.h"
#include "dbbrowser/sessionfile.h"
#include "dbbrowsertest.h"
#include "frame/messagetable.h"
#include "frame/translate.h"
#include "messageanswers.h"
#include "platform/dbrowmodel.h"
#include "platform/lazyquerymodel.h"
#include "quibtest.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>

using namespace DbBrowserTest;

// Detail and detached table windows, the grid's cell button, the search
// with its filter and bookmarks, and the memo panel, in a database window.
class TestDetailWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The servers are started once for the whole run. Qt Test skips the remaining test functions
    // when initTestCase fails, so a start that fails is reported once with its own reason and not
    // by each test in turn.
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }
    void init();
    void cleanup();

    // A function ending in _data fills the table for its namesake, which then runs once for each
    // row, with init and cleanup around every run. Each row names a backend that the test fetches.
    void detailFollowsItsMaster_data() { DbTestEnv::addBackendRows(); }
    void detailFollowsItsMaster();
    void closingTheMasterDetachesBothDetails();
    void detachNeedsTableMode();
    void closingADetachedWindowWritesItsRecord_data();
    void closingADetachedWindowWritesItsRecord();
    void detailFilterNarrowsTheLinkedRows();
    void refusedFiltersAreToldByTheirOwnNumbers();
    void navigatorFollowsTheRecord();
    void closingTheWindowAsksAndClosesDetails();
    void closingAParentDetailDetachesItsDetails();
    void sessionFileBringsTheDetailsBack();
    void sessionDetailsThatCannotComeBack();
    void sessionDetailOfBenchmarkTables_data();
    void sessionDetailOfBenchmarkTables();

    void valueListFromTheDetail();
    void distinctValuesOfATextColumn();
    void emptyDateFieldOpensOnToday();
    void cellButtonLeavesTheValueReadable();

    void searchWrapsAfterTheLastMatch();
    void noMatchKeepsTheRecord();
    void searchFilterNarrowsTheRows_data() { DbTestEnv::addBackendRows(); }
    void searchFilterNarrowsTheRows();
    void bookmarks();

    void memoPanelFollowsTheColumn();
    void memoPanelFollowsAnInsertedRecord();
    void memoEditorGivesBackItsWindow();
    void bytesAreLoadedAndSavedNeverEditedAsText();
    void textWithNulCharacter_data() { DbTestEnv::addBackendRows(); }
    void textWithNulCharacter();

private:
    // Returns the window with no table open yet, so a test of table mode can begin outside it.
    // Callers check for null before they use the result.
    TmdiDAVidar *openCities(const QString &backend);
    // The cities on SQLite with the city table open for editing.
    TmdiDAVidar *cityTable()
    {
        TmdiDAVidar *window = openCities(DbTestEnv::sqlite());
        // A null window and a table that would not open both give null, so a caller has one thing
        // to verify.
        return window && editTable(window, "city") ? window : nullptr;
    }
    static bool editTable(TmdiDAVidar *window, const QString &table)
    {
        // A missing table gives -1. Selecting -1 would only clear the list and s4Click would then
        // work on no choice, so the helper gives up first.
        const int index = control<DrawnComboBox>(window, "cbtables")->findText(table);
        if (index < 0)
            return false;
        control<DrawnComboBox>(window, "cbtables")->setCurrentIndex(index);
        // The click opens the table chosen in the list, so the choice has to be made before it. If
        // the window had another table open with details linked to it, a message comes here, and
        // the caller must have queued its answer.
        window->s4Click();
        return window->tableOpen();
    }
    // A detail of the window's grid on street.city_id, through the link dialog.
    static TmdiDetail *streetDetail(TmdiDAVidar *window);
    // A detail of detail (a street window) on city.city_id, through its own button.
    static TmdiDetail *cityDetailOf(TmdiDetail *detail);
    // The city table, its streets, and the streets' cities.
    bool detailChain(TmdiDAVidar **window, TmdiDetail **detail, TmdiDetail **grandchild)
    {
        *window = cityTable();
        *detail = *window ? streetDetail(*window) : nullptr;
        *grandchild = *detail ? cityDetailOf(*detail) : nullptr;
        // Each step runs only if the one before it succeeded, and the pointers after a failed step
        // are set to null. Testing the last one therefore covers the whole chain.
        return *grandchild != nullptr;
    }
    static QString cell(DbGrid *grid, int row, int column)
    {
        // Rows and columns count from 0 in the order of the result, so in the city table column 1
        // is the name, 2 the founding date, 3 the note and 4 the photo. A null field reads as an
        // empty string.
        return grid->result()->index(row, column).data(Qt::EditRole).toString();
    }
    static qint64 rowsOf(DbRowModel *rows)
    {
        // The count may arrive after the rows are first shown. The wait is entered only while it
        // is unknown, since the signal for a count already known would not come again and the wait
        // would run its full 20 seconds. After a timeout the total is returned as it stands, and
        // the caller's comparison fails with it.
        if (!rows->isCountKnown()) {
            QSignalSpy known(rows, &DbRowModel::rowCountKnown);
            known.wait(20000);
        }
        return rows->totalRows();
    }
    // Reads the first column of each row over a connection of its own, so it sees what the window
    // has committed and not what is still being edited there.
    QStringList query(const QString &sql);

    DbTestEnv m_env;
    // Says where the current test's database is. windowOnFreshDatabase fills it, so query and the
    // logins of the session tests may use it only after a window was made.
    DbTestEnv::Target m_target;
    std::unique_ptr<DbBrowserFrame> m_frame;
};

void TestDetailWindows::init()
{
    // The sandbox and the engine's settings are reset before the frame is built, so that it starts
    // from the same state in every run. The options come after it. Automatic commit is on by
    // default here, and a test that needs the question about saving turns it off itself.
    QuibTest::resetSandbox();
    DbEngine::instance().resetConfig();
    m_frame = std::make_unique<DbBrowserFrame>();
    setOption(&TOptions::cbThread, false);
    setOption(&TOptions::cbAutoCommit, true);
    setOption(&TOptions::cbDateLOV, true);
}

void TestDetailWindows::cleanup()
{
    // The frame goes first because its windows hold connections, and PostgreSQL refuses to drop a
    // database that still has sessions on it.
    m_frame.reset();
    m_env.dropDatabases();
}

TmdiDAVidar *TestDetailWindows::openCities(const QString &backend)
{
    // The tests count on this data. Cities 1, 2 and 3 have 2, 1 and 1 streets, 4 and 5 have none.
    // Two names begin with "Bu" and two end in "cs", for the searches. Only Budapest has a
    // founding date, and every note and photo starts as null.
    return windowOnFreshDatabase(
        m_env, backend,
        {"create table city (city_id integer primary key, name varchar(30), founded date, "
         "note text, photo blob)",
         "insert into city (city_id, name, founded) values (1, 'Budapest', '1873-11-17'), "
         "(2, 'Bécs', null), (3, 'Buda', null), (4, 'Pécs', null), (5, 'Berlin', null)",
         "create table street (id integer primary key, city_id integer, name varchar(30))",
         "create index street_city on street (city_id)",
         "insert into street values (1, 1, 'Andrássy út'), (2, 1, 'Váci utca'), "
         "(3, 2, 'Ring'), (4, 3, 'Fő utca')"},
        &m_target);
}

TmdiDetail *TestDetailWindows::streetDetail(TmdiDAVidar *window)
{
    // The answer is registered before the dialog is asked for, because CreateMasterDetailWindow
    // does not return until the dialog is closed. The handler runs while it is open, picks the
    // table first and then a column of it, and clicks OK.
    ModalAnswers answers;
    answers.on(QStringLiteral("DAVidarMasterDetail"), [](QWidget *widget) {
        auto *dialog = qobject_cast<TDAVidarMasterDetail *>(widget);
        dialog->tblDETAIL->setCurrentText(QStringLiteral("street"));
        dialog->tblDETAILCOLUMN->setCurrentText(QStringLiteral("city_id"));
        dialog->btnOK->click();
    });
    // An OK is queued whether the message comes or not: some of the databases have an index on
    // street.city_id and some have none.
    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK")); // no matching index
    // The list of details is compared before and after, since last() would otherwise hand back an
    // older detail when no new one was made. A new detail stands at the end of the list.
    const int before = int(TmdiDetail::all().size());
    window->CreateMasterDetailWindow();
    if (TmdiDetail::all().size() != before + 1)
        return nullptr;
    return TmdiDetail::all().last();
}

TmdiDetail *TestDetailWindows::cityDetailOf(TmdiDetail *detail)
{
    ModalAnswers answers;
    QString master;
    answers.on(QStringLiteral("DAVidarMasterDetail"), [&master](QWidget *widget) {
        auto *dialog = qobject_cast<TDAVidarMasterDetail *>(widget);
        // The master's name is read while the dialog is open and compared afterwards with the
        // detail's own table. This proves that the link starts from the detail whose button was
        // pressed and not from the database window above it.
        master = dialog->tblMASTER->text();
        dialog->tblDETAIL->setCurrentText(QStringLiteral("city"));
        dialog->tblDETAILCOLUMN->setCurrentText(QStringLiteral("city_id"));
        dialog->btnOK->click();
    });
    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK"));
    const int before = int(TmdiDetail::all().size());
    control<QToolButton>(detail, "SpeedButton1")->click();
    if (TmdiDetail::all().size() != before + 1 || master != detail->tableName())
        return nullptr;
    return TmdiDetail::all().last();
}

QStringList TestDetailWindows::query(const QString &sql)
{
    QStringList out;
    DbSession session;
    // The session is declared before the query object and so destroyed after it, which keeps the
    // connection alive while rows are read.
    DbDatabase *db = DbTestEnv::connect(session, m_target);
    QSqlQuery q(db->connection());
    // A failed statement returns the server's error text as the only element, so the caller's
    // comparison fails and shows the reason.
    if (!q.exec(sql))
        return {q.lastError().text()};
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void TestDetailWindows::detailFollowsItsMaster()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window = windowOnFreshDatabase(
        m_env, backend,
        {"create table city (city_id integer primary key, name varchar(30))",
         "insert into city values (1, 'Budapest'), (2, 'Bécs'), (3, 'x'' or ''1''=''1')",
         "create table street (id integer primary key, city_id integer, name varchar(30))",
         "insert into street values (1, 1, 'Andrássy út'), (2, 1, 'Váci utca'), (3, 2, 'Ring')"},
        &m_target);
    QVERIFY(window);
    QVERIFY(editTable(window, "city"));
    TmdiDetail *detail = streetDetail(window);
    QVERIFY(detail);
    QCOMPARE(detail->windowTitle(), QStringLiteral("city.city_id -> street.city_id"));
    QCOMPARE(detail->linkColumn(), QStringLiteral("city_id"));
    // Moving the master's current row reloads the detail. Row 0 is city 1 with two streets, row 1
    // is city 2 with only Ring, and row 2 is city 3, which has none and must give an empty detail,
    // not the rows of the city before it.
    window->grid()->goToSourceRow(0, 0);
    QCOMPARE(rowsOf(detail->table()), 2);
    window->grid()->goToSourceRow(1, 0);
    QCOMPARE(rowsOf(detail->table()), 1);
    QCOMPARE(cell(detail->grid(), 0, 2), QStringLiteral("Ring"));
    // The master's value is bound: it never becomes part of the condition.
    QVERIFY(!detail->table()->statement().contains(QLatin1String("Budapest")));
    window->grid()->goToSourceRow(2, 0);
    QCOMPARE(rowsOf(detail->table()), 0);
}

void TestDetailWindows::closingTheMasterDetachesBothDetails()
{
    TmdiDAVidar *window = cityTable();
    QVERIFY(window);
    TmdiDetail *first = streetDetail(window);
    TmdiDetail *second = streetDetail(window);
    QVERIFY(first && second);
    // Both details have the same link and so the same caption. It is kept now because the title
    // changes on detaching, while the message lists the captions as they were, one line for each
    // detail.
    const QString captions = first->windowTitle();
    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK"));
    // Opening another table in the window takes the master away from both details. One message
    // covers them together, and they stay open on their own.
    QVERIFY(editTable(window, "street"));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text,
             QStringLiteral("A következő ablakok szülő-gyermek kapcsolatban vannak a táblával:\n") +
                 captions + QLatin1Char('\n') + captions);
    const QString detached = QStringLiteral("Tábla mód: %1:street").arg(window->databaseTitle());
    for (TmdiDetail *detail : {first, second}) {
        QVERIFY(!detail->hasMaster());
        QCOMPARE(detail->windowTitle(), detached);
        // A detached window shows the whole table.
        QCOMPARE(rowsOf(detail->table()), 4);
    }
    // No more question once they are detached.
    QVERIFY(editTable(window, "city"));
    QCOMPARE(boxes.count(), 1);
}

void TestDetailWindows::detachNeedsTableMode()
{
    TmdiDAVidar *window = openCities(DbTestEnv::sqlite());
    QVERIFY(window);
    QVERIFY(!control<QToolButton>(window, "btnLesz")->isEnabled());
    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK"));
    // The method is called directly although its button is disabled, to check that it keeps the
    // rule itself: false means the open table, and without one it refuses with a message and
    // returns null.
    QVERIFY(!window->DetachTableEditor(false));
    QCOMPARE(boxes.last().text,
             QStringLiteral("A szerkesztő ablakot csak tábla módban lehet leszakítani."));
    QVERIFY(editTable(window, "city"));
    QVERIFY(control<QToolButton>(window, "btnLesz")->isEnabled());
    TmdiDetail *detached = window->DetachTableEditor(false);
    QVERIFY(detached);
    QCOMPARE(detached->windowTitle(),
             QStringLiteral("Tábla mód: %1:city").arg(window->databaseTitle()));
    QCOMPARE(rowsOf(detached->table()), 5);
    // From the table list, and a table that cannot be opened.
    control<DrawnComboBox>(window, "cbtables")->setCurrentText(QStringLiteral("street"));
    // With true the table comes from the list and not from the window, where city is still open.
    TmdiDetail *fromList = window->DetachTableEditor(true);
    QVERIFY(fromList);
    QCOMPARE(fromList->tableName(), QStringLiteral("street"));
    const int before = int(TmdiDetail::all().size());
    // The list is made editable so that it can hold a name that is not among its items, which is
    // how a table that cannot be opened gets as far as the attempt.
    control<DrawnComboBox>(window, "cbtables")->setEditable(true);
    control<DrawnComboBox>(window, "cbtables")->setEditText(QStringLiteral("nosuch"));
    boxes.press(QStringLiteral("OK"));
    QVERIFY(!window->DetachTableEditor(true));
    QVERIFY(boxes.last().text.startsWith(QStringLiteral("Hiba történt a leszakítás közben.")));
    // The window of the failed attempt is deleted later, not at once. Deferred deletes are sent by
    // hand because the test does not return to an event loop here, and without this the half-made
    // window could still be counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(TmdiDetail::all().size(), before);
}

void TestDetailWindows::closingADetachedWindowWritesItsRecord_data()
{
    // The answer is the button pressed in the question, and an empty one means that no question
    // may come. The name is what the database must hold for city 5 afterwards: the new value if it
    // was written, Berlin if the change was dropped.
    QTest::addColumn<bool>("autoCommit");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("name");
    QTest::newRow("committed at once") << true << QString() << "Debrecen";
    QTest::newRow("asked, written") << false << "Yes"
                                    << "Debrecen";
    QTest::newRow("asked, dropped") << false << "No"
                                    << "Berlin";
}

// The record being edited goes the way leaving it would go, as with the
// database window's own table: never lost unasked with the window.
void TestDetailWindows::closingADetachedWindowWritesItsRecord()
{
    QFETCH(bool, autoCommit);
    QFETCH(QString, answer);
    QFETCH(QString, name);
    setOption(&TOptions::cbAutoCommit, autoCommit);
    TmdiDAVidar *window = cityTable();
    QVERIFY(window);
    TmdiDetail *detached = window->DetachTableEditor(false);
    QVERIFY(detached);
    DbGrid *grid = detached->grid();
    grid->goToSourceRow(4, 1);
    QCOMPARE(cell(grid, 4, 1), QStringLiteral("Berlin"));
    // The value is set through the model, which leaves the record open for editing as typing
    // would. Nothing has left the record yet, so closing the window is what decides about it.
    QVERIFY(grid->model()->setData(grid->model()->index(4, 1), QStringLiteral("Debrecen")));
    QVERIFY(detached->table()->isEditing());
    MessageAnswers boxes;
    // No answer is queued for the automatic case, and the count below must then stay at 0.
    if (!answer.isEmpty())
        boxes.press(answer);
    QVERIFY(detached->subWindow()->close());
    QCOMPARE(boxes.count(), answer.isEmpty() ? 0 : 1);
    // Read over the second connection, so the row shows that the change was committed or dropped,
    // not just that the grid displays it.
    QCOMPARE(query("select name from city where city_id = 5"), QStringList{name});
}

void TestDetailWindows::detailFilterNarrowsTheLinkedRows()
{
    TmdiDAVidar *window = cityTable();
    QVERIFY(window);
    TmdiDetail *detail = streetDetail(window);
    QVERIFY(detail);
    window->grid()->goToSourceRow(0, 0);
    QCOMPARE(rowsOf(detail->table()), 2);
    // The filter is joined to the link's condition and does not replace it. Of the two streets of
    // city 1 only "Váci utca" begins with V. City 2 has only Ring, so its detail becomes empty,
    // and going back to city 1 gives the one row again.
    control<DbTablePanel>(detail, "tblPanel")->tblFilter->setText(QStringLiteral("name like 'V%'"));
    QTest::keyClick(control<DbTablePanel>(detail, "tblPanel")->tblFilter, Qt::Key_Return);
    QCOMPARE(rowsOf(detail->table()), 1);
    QCOMPARE(cell(detail->grid(), 0, 2), QStringLiteral("Váci utca"));
    // The filter stays while the master moves.
    window->grid()->goToSourceRow(1, 0);
    QCOMPARE(rowsOf(detail->table()), 0);
    window->grid()->goToSourceRow(0, 0);
    QCOMPARE(rowsOf(detail->table()), 1);
    // A refused filter is told and the rows stay as they were.
    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK"));
    // The condition breaks off after "like", so the server reports a syntax error. The filter in
    // force must remain the earlier one, in the rows and in filter() alike.
    control<DbTablePanel>(detail, "tblPanel")->tblFilter->setText(QStringLiteral("name like"));
    QTest::keyClick(control<DbTablePanel>(detail, "tblPanel")->tblFilter, Qt::Key_Return);
    QCOMPARE(boxes.count(), 1);
    // The server's reason comes with the message.
    QVERIFY2(boxes.last().text.startsWith(
                 QStringLiteral("Hiba történt a szükítés érvényesítésekor!\n\n")) &&
                 boxes.last().text.contains(QStringLiteral("syntax error")),
             qPrintable(boxes.last().text));
    QCOMPARE(rowsOf(detail->table()), 1);
    QCOMPARE(detail->table()->filter(), QStringLiteral("name like 'V%'"));
}

// A language file translates messages by number: the database window's
// refused filter is message 71, a detail window's message 125.
void TestDetailWindows::refusedFiltersAreToldByTheirOwnNumbers()
{
    TmdiDAVidar *window = cityTable();
    QVERIFY(window);
    TmdiDetail *detail = streetDetail(window);
    QVERIFY(detail);
    QTemporaryDir languages;
    QuibTest::writeFile(languages.filePath(QStringLiteral("ENGLISH.olLang")),
                        "71=Window filter refused\r\n125=Detail filter refused\r\n");
    // The language is state of the whole process, and the message table holds its own copy of the
    // texts. It has to be filled again after each change of language, here and when the Hungarian
    // texts are put back at the end.
    QVERIFY(SelectLanguage(QStringLiteral("ENGLISH"), languages.path()));
    MessageTable::instance().FillMessageTable();
    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK")).press(QStringLiteral("OK"));
    const QList<std::pair<DbTablePanel *, QString>> panels = {
        {control<DbTablePanel>(window, "tblPanel"), QStringLiteral("Window filter refused")},
        {control<DbTablePanel>(detail, "tblPanel"), QStringLiteral("Detail filter refused")}};
    // Both panels have the same object name, so each was looked up inside its own window. The same
    // broken filter goes into each, and only the number of the message differs.
    for (const auto &[panel, told] : panels) {
        panel->tblFilter->setText(QStringLiteral("name like"));
        QTest::keyClick(panel->tblFilter, Qt::Key_Return);
        QVERIFY2(boxes.last().text.startsWith(told), qPrintable(boxes.last().text));
    }
    QCOMPARE(boxes.count(), 2);
    // The other tests compare Hungarian texts, so the translations are cleared, the language is
    // set back and the message table is filled once more.
    ClearTranslations(true);
    QVERIFY(SelectLanguage(QStringLiteral("MAGYAR"), languages.path()));
    MessageTable::instance().FillMessageTable();
}

void TestDetailWindows::navigatorFollowsTheRecord()
{
    TmdiDAVidar *window = cityTable();
    QVERIFY(window);
    TmdiDetail *detached = window->DetachTableEditor(false);
    QVERIFY(detached);
    // This also waits until the number of rows is known, so the last record is settled before the
    // buttons are checked.
    QCOMPARE(rowsOf(detached->table()), 5);
    auto enabled = [detached](const char *name) {
        auto *button = control(detached, "DBNavigator1")->findChild<QToolButton *>(QLatin1String(name));
        return button && button->isEnabled();
    };
    auto click = [detached](const char *name) {
        control(detached, "DBNavigator1")->findChild<QToolButton *>(QLatin1String(name))->click();
    };
    // The current row decides the movement buttons. On row 0 there is nothing before it, and on
    // row 4, the last of five, nothing after it. Post and cancel stay disabled until a record is
    // being edited.
    QCOMPARE(detached->grid()->currentSourceRow(), 0);
    QVERIFY(!enabled("nbFirst") && !enabled("nbPrior"));
    QVERIFY(enabled("nbNext") && enabled("nbLast") && enabled("nbInsert") && enabled("nbDelete"));
    QVERIFY(!enabled("nbPost") && !enabled("nbCancel"));
    click("nbLast");
    QCOMPARE(detached->grid()->currentSourceRow(), 4);
    QVERIFY(enabled("nbFirst") && enabled("nbPrior"));
    QVERIFY(!enabled("nbNext") && !enabled("nbLast"));
    click("nbPrior");
    QCOMPARE(detached->grid()->currentSourceRow(), 3);
    // An edit can be posted or cancelled while it is open.
    auto *rows = detached->table();
    // Setting a value starts the edit without moving, which enables post and cancel. Cancel gives
    // the old name back and ends the edit, so both are disabled again.
    QVERIFY(rows->setData(rows->index(3, 1), QStringLiteral("Pécs, Baranya")));
    QVERIFY(enabled("nbPost") && enabled("nbCancel"));
    click("nbCancel");
    QVERIFY(!enabled("nbPost") && !enabled("nbCancel"));
    QCOMPARE(cell(detached->grid(), 3, 1), QStringLiteral("Pécs"));
}

void TestDetailWindows::closingTheWindowAsksAndClosesDetails()
{
    TmdiDAVidar *window = nullptr;
    TmdiDetail *made = nullptr;
    TmdiDetail *madeOfMade = nullptr;
    QVERIFY(detailChain(&window, &made, &madeOfMade));
    // QPointer turns null when its object is deleted. The raw pointers would dangle after the
    // window closes and could not be tested.
    QPointer<TmdiDetail> detail = made;
    QPointer<TmdiDetail> grandchild = madeOfMade;
    MessageAnswers boxes;
    boxes.press(QStringLiteral("No"));
    // With "No" the close is refused and both details must still be alive. With "Yes" the window
    // takes its detail and the detail's own detail with it.
    QVERIFY(!closeWindow(window));
    QVERIFY(boxes.last().text.startsWith(QStringLiteral("Az adott session-t több ablak")));
    QVERIFY(detail && grandchild);
    boxes.press(QStringLiteral("Yes"));
    QVERIFY(closeWindow(window));
    QVERIFY(!detail);
    QVERIFY(!grandchild);
    // Only the question: no detail was detached on the way.
    QCOMPARE(boxes.count(), 2);
}

void TestDetailWindows::closingAParentDetailDetachesItsDetails()
{
    TmdiDAVidar *window = nullptr;
    TmdiDetail *detail = nullptr;
    TmdiDetail *grandchild = nullptr;
    QVERIFY(detailChain(&window, &detail, &grandchild));
    // The grandchild hangs on the grid of the street detail, not on the window's. With the master
    // on Budapest the first street has city_id 1, so the grandchild shows one city.
    QCOMPARE(grandchild->masterGrid(), detail->grid());
    window->grid()->goToSourceRow(0, 0);
    QCOMPARE(rowsOf(grandchild->table()), 1);
    // Detaching changes the title, but the message names the window by the earlier one, so it is
    // kept before the close.
    const QString caption = grandchild->windowTitle();

    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK"));
    QVERIFY(detail->subWindow()->close());
    // The closed detail is deleted later, and until then it could still be listed. After this only
    // the grandchild is left, and it shows all 5 cities because it no longer has a master.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text,
             QStringLiteral("A következő ablakok szülő-gyermek kapcsolatban vannak a táblával:\n") +
                 caption);
    QCOMPARE(TmdiDetail::all(), QList<TmdiDetail *>{grandchild});
    QVERIFY(!grandchild->hasMaster());
    QCOMPARE(grandchild->windowTitle(),
             QStringLiteral("Tábla mód: %1:city").arg(window->databaseTitle()));
    QCOMPARE(rowsOf(grandchild->table()), 5);
}

void TestDetailWindows::sessionFileBringsTheDetailsBack()
{
    TmdiDAVidar *window = nullptr;
    TmdiDetail *detail = nullptr;
    TmdiDetail *grandchild = nullptr;
    QVERIFY(detailChain(&window, &detail, &grandchild));
    QCOMPARE(grandchild->parentDetail(), detail);
    QCOMPARE(grandchild->masterWindow(), window);
    TmdiDetail *detached = window->DetachTableEditor(false);
    QVERIFY(detached);
    const QStringList captions = {detail->windowTitle(), grandchild->windowTitle(),
                                  detached->windowTitle()};

    const QString file = QuibTest::sandbox() + QStringLiteral("/details.qbs");
    QVERIFY(window->SaveSession(file));
    SessionFile::Content content;
    QString error;
    QVERIFY2(SessionFile::read(QuibTest::readFile(file), &content, &error), qPrintable(error));
    // There are three windows but two entries at the top: the grandchild is stored among the
    // children of the street detail, and the detached window stands beside that detail with no
    // master. This nesting is what tells the loader which grid to link each window to.
    QCOMPARE(content.window.details.size(), 2);
    const SessionFile::Detail &block = content.window.details.first();
    QCOMPARE(block.caption, detail->windowTitle());
    QCOMPARE(block.tableName, QStringLiteral("street"));
    QVERIFY(block.hasMaster);
    QCOMPARE(block.linkColumn, QStringLiteral("city_id"));
    QCOMPARE(block.children.size(), 1);
    QCOMPARE(block.children.first().tableName, QStringLiteral("city"));
    QCOMPARE(block.children.first().linkColumn, QStringLiteral("city_id"));
    QVERIFY(!content.window.details.last().hasMaster);

    // Loaded into a new window, the three windows come back linked as they were.
    MessageAnswers boxes;
    // One "Yes" is queued for the question on closing. The count is still 1 after the load, so
    // bringing the windows back raised no message.
    boxes.press(QStringLiteral("Yes"));
    QVERIFY(closeWindow(window));
    QVERIFY(TmdiDetail::all().isEmpty());
    TmdiDAVidar *loaded = doDBNewWindow();
    QVERIFY(loaded);
    ModalAnswers modals;
    // The session has to log in again, so the dialog's answer is registered before the load. No
    // pending answer afterwards proves that the login was really asked for.
    answerLogin(modals, passwordOf(m_target));
    QVERIFY(loaded->LoadSession(file));
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(boxes.count(), 1);
    QVERIFY(loaded->tableOpen());
    const QList<TmdiDetail *> details = TmdiDetail::all();
    QCOMPARE(details.size(), 3);
    QStringList loadedCaptions;
    for (const TmdiDetail *made : details) {
        loadedCaptions << made->windowTitle();
        QCOMPARE(made->masterWindow(), loaded);
    }
    // The list keeps the order in which the windows were made. The loader must therefore build a
    // detail, then its children, then the next detail, to give the same captions in the same
    // places.
    QCOMPARE(loadedCaptions, captions);
    QCOMPARE(details[0]->masterGrid(), loaded->grid());
    QCOMPARE(details[1]->parentDetail(), details[0]);
    QCOMPARE(details[1]->masterGrid(), details[0]->grid());
    QVERIFY(!details[2]->hasMaster());
    // The table stands on its first record: its streets show at once.
    QCOMPARE(loaded->grid()->currentSourceRow(), 0);
    QCOMPARE(rowsOf(details[0]->table()), 2);
    // One move in the window goes down both links: row 1 is city 2, its only street is Ring, and
    // the city of Ring is Bécs. The detached window keeps its 5 rows throughout.
    loaded->grid()->goToSourceRow(1, 0);
    QCOMPARE(rowsOf(details[0]->table()), 1);
    QCOMPARE(cell(details[0]->grid(), 0, 2), QStringLiteral("Ring"));
    QCOMPARE(rowsOf(details[1]->table()), 1);
    QCOMPARE(cell(details[1]->grid(), 0, 1), QStringLiteral("Bécs"));
    QCOMPARE(rowsOf(details[2]->table()), 5);
}

void TestDetailWindows::sessionDetailsThatCannotComeBack()
{
    TmdiDAVidar *window = openCities(DbTestEnv::sqlite());
    QVERIFY(window);
    // A detail whose table is gone, with a detail of its own, and one whose
    // master column the window no longer shows.
    SessionFile::Content content;
    // The connection's data is copied while the window is open, because the window is closed
    // before the session is loaded.
    content.connection.params = window->database()->params();
    content.connection.databaseName = window->database()->databaseName();
    content.window.tableName = QStringLiteral("street");
    content.window.tableOpen = true;
    // The members are given by position: caption, table, whether it has a master, link column and
    // children. Here the link column exists in street, the window's table, but the detail's own
    // table does not exist.
    SessionFile::Detail gone{QStringLiteral("city.city_id -> nosuch.city_id"),
                             QStringLiteral("nosuch"),
                             true,
                             QStringLiteral("city_id"),
                             {}};
    gone.children << SessionFile::Detail{QStringLiteral("nosuch.city_id -> city.city_id"),
                                         QStringLiteral("city"),
                                         true,
                                         QStringLiteral("city_id"),
                                         {}};
    // Here the table exists, but the window's table street has no column "nev" to take the
    // master's value from.
    SessionFile::Detail unlinked{QStringLiteral("city.name -> street.name"),
                                 QStringLiteral("street"),
                                 true,
                                 QStringLiteral("nev"),
                                 {}};
    content.window.details << gone << unlinked;
    const QString file = QuibTest::sandbox() + QStringLiteral("/gone.qbs");
    QuibTest::writeFile(file, SessionFile::write(content));

    QVERIFY(closeWindow(window));
    TmdiDAVidar *loaded = doDBNewWindow();
    QVERIFY(loaded);
    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK"));
    ModalAnswers modals;
    answerLogin(modals);
    QVERIFY(loaded->LoadSession(file));
    QCOMPARE(modals.pending(), 0);
    QVERIFY(loaded->tableOpen());
    // Only the missing table is told in a message. Its child city and the detail without a usable
    // master column are still opened, as detached windows, since their own tables can be read.
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.startsWith(
                 QStringLiteral("Hiba történt a szülő-gyermek kapcsolat létrehozásakor:")),
             qPrintable(boxes.last().text));
    QVERIFY(boxes.last().text.contains(QLatin1String("nosuch")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<TmdiDetail *> details = TmdiDetail::all();
    QCOMPARE(details.size(), 2);
    const QString detachedPrefix = QStringLiteral("Tábla mód: %1:").arg(loaded->databaseTitle());
    // The failed window is gone, so the child comes first and the unlinked detail second, in the
    // order of the file.
    QCOMPARE(details[0]->windowTitle(), detachedPrefix + QStringLiteral("city"));
    QCOMPARE(details[1]->windowTitle(), detachedPrefix + QStringLiteral("street"));
    for (const TmdiDetail *detail : details)
        QVERIFY(!detail->hasMaster());
}

// The branches of a benchmark database with their accounts in a detail
// window, saved and loaded as a user does through the file commands.
void TestDetailWindows::sessionDetailOfBenchmarkTables_data()
{
    // Where the branches are: the window's table, its query, or a table
    // window of their own.
    QTest::addColumn<QString>("master");
    QTest::addColumn<bool>("keys");
    QTest::newRow("table") << QStringLiteral("table") << true;
    QTest::newRow("query") << QStringLiteral("query") << true;
    QTest::newRow("table window") << QStringLiteral("window") << true;
    // As "pgbench -i -I dtg" leaves them.
    QTest::newRow("table without keys") << QStringLiteral("table") << false;
}

// The branches of a benchmark database with their accounts in a detail
// window, saved and loaded as a user does through the file commands.
void TestDetailWindows::sessionDetailOfBenchmarkTables()
{
    QFETCH(QString, master);
    QFETCH(bool, keys);
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    // The division is between integers: accounts 1 to 100 give 0 + 1, account 101 gives 1 + 1, and
    // account 300 gives 2 + 1. Each of the three branches thus has exactly 100 accounts, and
    // branch 3 begins with account 201.
    QStringList statements = {
        "create table pgbench_branches (bid int not null, bbalance int, filler char(88))",
        "create table pgbench_accounts (aid int not null, bid int, abalance int, "
        "filler char(84))",
        "insert into pgbench_branches select b, 0 from generate_series(1, 3) b",
        "insert into pgbench_accounts select a, (a - 1) / 100 + 1, 0 "
        "from generate_series(1, 300) a"};
    if (keys)
        statements << "alter table pgbench_branches add primary key (bid)"
                   << "alter table pgbench_accounts add primary key (aid)";
    TmdiDAVidar *window =
        windowOnFreshDatabase(m_env, DbTestEnv::postgres(), statements, &m_target);
    QVERIFY(window);
    auto *tables = control<DrawnComboBox>(window, "cbtables");
    // The table is only chosen here, not opened. The three cases below then open it in the window,
    // run its query, or take it from the list into a window of its own while the database window
    // stays without a table.
    tables->setCurrentIndex(tables->findText(QStringLiteral("pgbench_branches")));
    TmdiDetail *branches = nullptr;
    if (master == QLatin1String("table")) {
        window->s4Click();
        QVERIFY(window->tableOpen());
    } else if (master == QLatin1String("query")) {
        window->s3Click();
        QVERIFY(window->queryOpen());
    } else {
        branches = window->DetachTableEditor(true);
        QVERIFY(branches);
    }
    ModalAnswers answers;
    answers.on(QStringLiteral("DAVidarMasterDetail"), [](QWidget *widget) {
        auto *dialog = qobject_cast<TDAVidarMasterDetail *>(widget);
        dialog->tblDETAIL->setCurrentText(QStringLiteral("pgbench_accounts"));
        dialog->tblDETAILCOLUMN->setCurrentText(QStringLiteral("bid"));
        dialog->btnOK->click();
    });
    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK")); // no matching index
    // The link must start from the grid that shows the branches. When they have a window of their
    // own that is its grid, and the details then number two, with the branches first and the
    // accounts last.
    if (branches)
        branches->doMasterDetail();
    else
        window->CreateMasterDetailWindow();
    QCOMPARE(TmdiDetail::all().size(), branches ? 2 : 1);
    const QString caption = TmdiDetail::all().last()->windowTitle();
    // A query has no single table to name, so a message text stands in the caption where the
    // table's name would be.
    QCOMPARE(caption, (master == QLatin1String("query") ? Message(415)
                                                        : QStringLiteral("pgbench_branches")) +
                          QStringLiteral(".bid -> pgbench_accounts.bid"));
    QCOMPARE(rowsOf(TmdiDetail::all().last()->table()), 100);

    const QString file = QuibTest::sandbox() + QStringLiteral("/bench.qbs");
    QVERIFY(window->SaveSession(file));
    {
        // These answers live in a block of their own, so they are gone before the file is opened
        // and cannot answer a message raised by the load.
        MessageAnswers closing;
        closing.press(QStringLiteral("Yes"));
        QVERIFY(closeWindow(window));
    }
    QVERIFY(TmdiDetail::all().isEmpty());
    ModalAnswers modals;
    answerLogin(modals, passwordOf(m_target));
    QVERIFY(OpenDatabaseFile(file, true, nullptr));
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(TmdiDetail::all().size(), branches ? 2 : 1);
    TmdiDetail *detail = TmdiDetail::all().last();
    QVERIFY(detail->hasMaster());
    QCOMPARE(detail->windowTitle(), caption);
    QCOMPARE(rowsOf(detail->table()), 100);
    // The windows are new after the load, so the master grid is found again from the list or from
    // the detail, and no pointer from before the close is used.
    DbGrid *masterGrid = branches ? TmdiDetail::all().first()->grid() : detail->masterWindow()->grid();
    QCOMPARE(detail->masterGrid(), masterGrid);
    masterGrid->goToSourceRow(2, 0);
    // Row 2 is branch 3, whose first account is 201. The detail may follow a moment later, so the
    // comparison is repeated until it holds or its time runs out.
    QTRY_COMPARE(cell(detail->grid(), 0, 0), QStringLiteral("201"));
}

void TestDetailWindows::valueListFromTheDetail()
{
    TmdiDAVidar *window = windowOnFreshDatabase(
        m_env, DbTestEnv::sqlite(),
        {"create table street (id integer primary key, city_id varchar(10), name varchar(30))",
         "insert into street values (1, 'BP', 'Andrássy út'), (2, 'W', 'Ring')",
         "create table city (id varchar(10) primary key, city_id varchar(10), name varchar(30))",
         "insert into city values ('BP', 'BP', 'Budapest'), ('W', 'W', 'Bécs')"},
        &m_target);
    QVERIFY(window);
    QVERIFY(editTable(window, "street"));
    // The helper always picks street, and the window stands on street too, so master and detail
    // are the same table here. The link column is text in this database, which gives its cell a
    // button.
    TmdiDetail *detail = streetDetail(window); // street -> street on city_id: the link column
    QVERIFY(detail);
    window->grid()->goToSourceRow(1, 1); // Ring, city_id W
    QVERIFY(window->grid()->hasCellButton(1));
    detail->grid()->goToSourceRow(0, 2); // the detail's name column
    QStringList lines;
    ModalAnswers answers;
    answers.on(QStringLiteral("DAVidarLOV"), [&lines](QWidget *widget) {
        auto *lov = qobject_cast<TDAVidarLOV *>(widget);
        lines = lov->queryLines();
        lov->dbg->selectRow(0);
        lov->OKBtn->click();
    });
    // The signal stands for a click on the cell's button. The dialog runs inside it, so the lines
    // are filled in when it returns.
    Q_EMIT window->grid()->editButtonClicked();
    // The detail supplies the list: its current column comes first, then the link column, then the
    // rest. Sorting by the first puts "Andrássy út" in row 0, and the value taken for the master's
    // cell is the one in the link column.
    QCOMPARE(lines.value(0), QStringLiteral("select name,city_id,id from street"));
    QCOMPARE(lines.value(1), QStringLiteral(" "));
    QCOMPARE(lines.value(2), QStringLiteral("order by 1"));
    // The second column of the chosen row (Andrássy út's city_id) lands in the cell.
    QCOMPARE(cell(window->grid(), 1, 1), QStringLiteral("BP"));
}

void TestDetailWindows::distinctValuesOfATextColumn()
{
    TmdiDAVidar *window = cityTable();
    QVERIFY(window);
    QVERIFY(window->grid()->hasCellButton(1));
    QVERIFY(!window->grid()->hasCellButton(0)); // a number has none
    window->grid()->goToSourceRow(4, 1);
    QStringList lines;
    int rows = 0;
    ModalAnswers answers;
    answers.on(QStringLiteral("DAVidarLOV"), [&](QWidget *widget) {
        auto *lov = qobject_cast<TDAVidarLOV *>(widget);
        lines = lov->queryLines();
        // Its filter starts a new condition.
        lov->filt->setText(QStringLiteral("Bu"));
        QTest::keyClick(lov->filt, Qt::Key_Return);
        // The number of rows is taken while the dialog is open, because its query belongs to it.
        // "Bu" leaves Buda and Budapest, and the second of them is chosen.
        rows = lov->query()->rowCount();
        lov->dbg->selectRow(1);
        lov->OKBtn->click();
    });
    window->grid()->setFocus();
    // Ctrl+Enter opens the list from the keyboard, so the grid needs the focus first. With no
    // detail on the window the list holds the column's own distinct values.
    QTest::keyClick(window->grid(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(lines.value(0), QStringLiteral("select distinct(name) from city"));
    QCOMPARE(rows, 2);
    QCOMPARE(cell(window->grid(), 4, 1), QStringLiteral("Budapest"));
    // Leaving the record writes it. Before this the chosen value is only in the record being
    // edited, and the second connection would still read Berlin.
    window->grid()->goToSourceRow(0, 0);
    QCOMPARE(query("select name from city where city_id = 5"), QStringList{"Budapest"});
}

// The cell button stands beside the value, not over its end.
void TestDetailWindows::cellButtonLeavesTheValueReadable()
{
    TmdiDAVidar *window = cityTable();
    QVERIFY(window);
    DbGrid *grid = window->grid();
    QVERIFY(grid->hasCellButton(2));
    const QString date = cell(grid, 0, 2);
    QVERIFY(!date.isEmpty());
    const int width = grid->columnWidth(2);
    // The button's width is reckoned here and not asked from the grid: the row's height but at
    // least 16 pixels, and never more than half the column. In a column of 80 pixels with rows of
    // 24 it takes min(40, 24) = 24 and leaves 56 for the date.
    const int button = qMin(width / 2, qMax(16, grid->rowHeight(0)));
    QVERIFY2(width - button >= QFontMetrics(grid->font()).horizontalAdvance(date),
             qPrintable(QStringLiteral("%1 px for %2").arg(width).arg(date)));
}

void TestDetailWindows::emptyDateFieldOpensOnToday()
{
    TmdiDAVidar *window = cityTable();
    QVERIFY(window);
    window->grid()->goToSourceRow(1, 2);
    QVERIFY(window->grid()->hasCellButton(2));
    QDate shown;
    // It starts as true so that the check fails if the dialog never opened. The date starts
    // invalid for the same reason.
    bool timeShown = true;
    ModalAnswers answers;
    answers.on(QStringLiteral("DAVidarDateTime"), [&](QWidget *widget) {
        auto *dialog = qobject_cast<TDAVidarDateTime *>(widget);
        shown = dialog->datum->selectedDate();
        timeShown = dialog->pnlIdo->isVisible();
        dialog->btnCancel->click();
    });
    Q_EMIT window->grid()->editButtonClicked();
    QCOMPARE(shown, QDate::currentDate());
    QVERIFY(!timeShown);
    QCOMPARE(cell(window->grid(), 1, 2), QString()); // Cancel changes nothing
    // An answer is registered again before each opening of the dialog. This one chooses a date,
    // and leaving the record afterwards writes it.
    answers.on(QStringLiteral("DAVidarDateTime"), [&](QWidget *widget) {
        auto *dialog = qobject_cast<TDAVidarDateTime *>(widget);
        dialog->datum->setSelectedDate(QDate(2001, 2, 3));
        dialog->btnOK->click();
    });
    Q_EMIT window->grid()->editButtonClicked();
    window->grid()->goToSourceRow(0, 0);
    QCOMPARE(query("select founded from city where city_id = 2"), QStringList{"2001-02-03"});
    // A stored date opens where it is.
    window->grid()->goToSourceRow(0, 2);
    answers.on(QStringLiteral("DAVidarDateTime"), [&](QWidget *widget) {
        auto *dialog = qobject_cast<TDAVidarDateTime *>(widget);
        shown = dialog->datum->selectedDate();
        dialog->btnCancel->click();
    });
    Q_EMIT window->grid()->editButtonClicked();
    QCOMPARE(shown, QDate(1873, 11, 17));
}

void TestDetailWindows::searchWrapsAfterTheLastMatch()
{
    TmdiDAVidar *window = cityTable();
    QVERIFY(window);
    DbSearchBar *search = control<DbSearchBar>(window, "pnlSearch");
    window->grid()->goToSourceRow(0, 1); // Budapest
    search->edSearch->setText(QStringLiteral("bu"));
    // The search begins after the current record, so from Budapest it finds Buda in row 2 although
    // Budapest matches as well. The next one passes the end and comes round to row 0. Upper and
    // lower case count as equal until the case option is changed.
    QTest::keyClick(search->edSearch, Qt::Key_Return);
    QCOMPARE(window->grid()->currentSourceRow(), 2); // Buda
    // The last digit of the seconds is left open, so a slow machine does not break the comparison.
    QVERIFY(QuibMain->statusText().startsWith(QStringLiteral("A keresés 00:00:0")));
    QTest::keyClick(search->edSearch, Qt::Key_Return);
    QCOMPARE(window->grid()->currentSourceRow(), 0); // round to Budapest
    // Anywhere in the text, case as typed.
    search->cbPos->setCurrentIndex(1);
    search->cbCase->setCurrentIndex(1);
    search->edSearch->setText(QStringLiteral("cs"));
    // Called directly, the search returns whether it found something. "cs" inside the name stops
    // at Bécs and then at Pécs, while "CS" matches nothing once case counts and brings up a
    // message.
    QVERIFY(search->edSearchKeyPress());
    QCOMPARE(window->grid()->currentSourceRow(), 1); // Bécs
    QVERIFY(search->edSearchKeyPress());
    QCOMPARE(window->grid()->currentSourceRow(), 3); // Pécs
    search->edSearch->setText(QStringLiteral("CS"));
    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK"));
    QVERIFY(!search->edSearchKeyPress());
}

void TestDetailWindows::noMatchKeepsTheRecord()
{
    TmdiDAVidar *window = cityTable();
    QVERIFY(window);
    window->grid()->goToSourceRow(3, 1);
    control<DbSearchBar>(window, "pnlSearch")->edSearch->setText(QStringLiteral("zz"));
    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK"));
    QTest::keyClick(control<DbSearchBar>(window, "pnlSearch")->edSearch, Qt::Key_Return);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, QStringLiteral("Nincs találat!"));
    QVERIFY(QuibMain->statusText().startsWith(
        QStringLiteral("Nincs találat, viszont a keresés 00:00:0")));
    // The search failed from row 3 and must leave the user there. The text stays selected in the
    // field, so typing again replaces it.
    QCOMPARE(window->grid()->currentSourceRow(), 3);
    QCOMPARE(control<DbSearchBar>(window, "pnlSearch")->edSearch->selectedText(),
             QStringLiteral("zz"));
}

void TestDetailWindows::searchFilterNarrowsTheRows()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window = windowOnFreshDatabase(
        m_env, backend,
        {"create table city (id integer primary key, name varchar(30))",
         "insert into city values (1, 'Budapest'), (2, 'Bécs'), (3, 'Buda'), (4, 'Pécs'), "
         "(5, 'Berlin'), (6, '50%_b')"},
        &m_target);
    QVERIFY(window);
    QVERIFY(editTable(window, "city"));
    DbSearchBar *search = control<DbSearchBar>(window, "pnlSearch");
    // The current column decides which field the filter works on, so the name column is chosen
    // before the button is pressed.
    window->grid()->goToSourceRow(0, 1);
    search->edSearch->setText(QStringLiteral("b"));
    search->btnSearchFilter->click();
    QCOMPARE(search->searchField(), QStringLiteral("name"));
    // Four names begin with "b" in either case. "50%_b" only contains it. The LIKE of PostgreSQL
    // tells upper from lower case, so the same count on each backend shows that the filter does
    // not depend on that.
    QCOMPARE(rowsOf(window->table()), 4);
    // Enter searches among them, the filter following the new text.
    search->edSearch->setText(QStringLiteral("bu"));
    QVERIFY(search->edSearchKeyPress());
    QCOMPARE(rowsOf(window->table()), 2);
    // "%" and "_" stand for themselves.
    search->cbPos->setCurrentIndex(1);
    // As wildcards these two would match any text of at least one character, so all 6 rows would
    // stay. Taken literally they leave the one name that contains them.
    search->edSearch->setText(QStringLiteral("%_"));
    QVERIFY(search->edSearchKeyPress());
    QCOMPARE(rowsOf(window->table()), 1);
    QCOMPARE(cell(window->grid(), 0, 1), QStringLiteral("50%_b"));
    // The button works as a switch: the second click takes the filter off.
    search->btnSearchFilter->click();
    QCOMPARE(rowsOf(window->table()), 6);
}

void TestDetailWindows::bookmarks()
{
    TmdiDAVidar *window = cityTable();
    QVERIFY(window);
    DbGrid *grid = window->grid();
    grid->setFocus();
    grid->goToSourceRow(3, 1);
    // Nothing stored yet: Ctrl+3 does nothing.
    QTest::keyClick(grid, Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(grid->currentSourceRow(), 3);
    // With Shift the key stores the record under its digit, without Shift it goes there. The two
    // digits keep different records, so storing under 4 must not disturb 3.
    QTest::keyClick(grid, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    grid->goToSourceRow(0, 1);
    QTest::keyClick(grid, Qt::Key_4, Qt::ControlModifier | Qt::ShiftModifier);
    grid->goToSourceRow(1, 1);
    QTest::keyClick(grid, Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(grid->currentSourceRow(), 3);
    QTest::keyClick(grid, Qt::Key_4, Qt::ControlModifier);
    QCOMPARE(grid->currentSourceRow(), 0);
    // The record is found again after rows came before it.
    QVERIFY(window->table()->setOrderBy({QStringLiteral("name DESC")}));
    grid->showResult(window->table());
    grid->goToSourceRow(0, 1);
    QTest::keyClick(grid, Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(cell(grid, grid->currentSourceRow(), 1), QStringLiteral("Pécs"));
}

void TestDetailWindows::memoPanelFollowsTheColumn()
{
    TmdiDAVidar *window = cityTable();
    QVERIFY(window);
    DbMemoPanel *memo = control<DbMemoPanel>(window, "pnldbm");
    window->grid()->goToSourceRow(0, 1);
    QVERIFY(memo->isHidden());
    window->grid()->goToSourceRow(0, 3);
    QVERIFY(!memo->isHidden());
    QCOMPARE(memo->shownEditor(), DbMemoPanel::MemoEditor);
    QVERIFY(!memo->dbm->isReadOnly());
    QVERIFY(memo->btnMemoEdit->isEnabled());
    memo->dbm->setPlainText(QStringLiteral("első sor\nmásodik sor"));
    // Text typed in the panel is written when the record is left, and the panel then shows the
    // next record's note, which is null and so empty.
    window->grid()->goToSourceRow(1, 3);
    QCOMPARE(query("select note from city where city_id = 1"),
             QStringList{QStringLiteral("első sor\nmásodik sor")});
    QCOMPARE(memo->dbm->toPlainText(), QString());
    window->grid()->goToSourceRow(1, 0);
    QVERIFY(memo->isHidden());

    // The editor window gets the text and gives it back.
    window->grid()->goToSourceRow(0, 3);
    // The database window is disabled while the editor is open, so the record cannot be changed or
    // left under the text being edited.
    window->btnMemoEditClick();
    QVERIFY(!window->isEnabled());
    auto *editor = qobject_cast<MdiChild *>(QuibMain->activeChild());
    QVERIFY(editor && editor->isEditorWindow());
    QCOMPARE(editor->windowTitle(),
             QStringLiteral("Szerkesztés: %1:city.note").arg(window->databaseTitle()));
}

void TestDetailWindows::memoPanelFollowsAnInsertedRecord()
{
    TmdiDAVidar *window = cityTable();
    QVERIFY(window);
    DbMemoPanel *memo = control<DbMemoPanel>(window, "pnldbm");
    DbGrid *grid = window->grid();
    grid->goToSourceRow(0, 3);
    memo->dbm->setPlainText(QStringLiteral("főváros"));
    grid->goToSourceRow(1, 3);
    grid->goToSourceRow(0, 3);
    QCOMPARE(memo->dbm->toPlainText(), QStringLiteral("főváros"));

    // The new record stands where Budapest stood: the panel shows its empty
    // note, and what is typed there goes into the new record only.
    grid->setFocus();
    // The new record takes row 0 and moves Budapest down to row 1, while the row number does not
    // change. The panel must therefore follow the record and not the number, or it would keep
    // showing Budapest's note and write it into the new record.
    QTest::keyClick(grid, Qt::Key_Insert);
    QCOMPARE(grid->currentSourceRow(), 0);
    QCOMPARE(cell(grid, 0, 1), QString());
    QCOMPARE(memo->dbm->toPlainText(), QString());
    QVERIFY(grid->result()->setData(grid->result()->index(0, 1), QStringLiteral("Győr")));
    memo->dbm->setPlainText(QStringLiteral("új"));
    // This leaves the new record and writes it. No city_id was entered, and SQLite gives an
    // integer primary key its value by itself.
    grid->goToSourceRow(1, 3);
    QCOMPARE(query("select note from city where name = 'Budapest'"),
             QStringList{QStringLiteral("főváros")});
    QCOMPARE(query("select note from city where name = 'Győr'"), QStringList{QStringLiteral("új")});

    // A removed record leaves the next one's note in the panel.
    int budapest = 0;
    // Budapest is looked up by name because its row may have changed once the new record was
    // stored. The row count ends the search if it is not there.
    while (budapest < grid->result()->rowCount() && cell(grid, budapest, 1) != "Budapest")
        ++budapest;
    grid->goToSourceRow(budapest, 3);
    QCOMPARE(memo->dbm->toPlainText(), QStringLiteral("főváros"));
    MessageAnswers boxes;
    boxes.press(QStringLiteral("Yes"));
    // Deleting asks first, so "Yes" is queued. Another record takes the row afterwards, and the
    // panel must show that one's note, whatever it is.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(query("select count(*) from city where name = 'Budapest'"), QStringList{"0"});
    QCOMPARE(memo->dbm->toPlainText(),
             grid->result()->index(grid->currentSourceRow(), 3).data(Qt::EditRole).toString());
    QVERIFY(memo->dbm->toPlainText() != QStringLiteral("főváros"));
}

// The database window the memo came from is the one the user returns to,
// with the text written back, whichever window was opened before it.
void TestDetailWindows::memoEditorGivesBackItsWindow()
{
    TmdiDAVidar *other = openCities(DbTestEnv::sqlite());
    QVERIFY(other);
    TmdiDAVidar *window = cityTable();
    QVERIFY(window && window != other);
    // The second window is made active explicitly, so the editor is opened from it while the other
    // one exists as a wrong place to return to.
    QuibMain->mdi()->setActiveSubWindow(window->subWindow());
    window->grid()->goToSourceRow(0, 3);
    window->btnMemoEditClick();
    auto *editor = qobject_cast<MdiChild *>(QuibMain->activeChild());
    QVERIFY(editor && editor->isEditorWindow());
    QVERIFY(!window->isEnabled());
    auto *text = editor->findChild<QTextEdit *>(QStringLiteral("re"));
    QVERIFY(text);
    text->textCursor().insertText(QStringLiteral("a Duna partján"));
    QVERIFY(editor->subWindow()->close());
    // The editor is deleted later, so the deferred deletes are sent and the waiting events handled
    // before the checks of which window is enabled and active.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QVERIFY(window->isEnabled());
    QCOMPARE(QuibMain->activeChild(), window);
    QCOMPARE(control<DbMemoPanel>(window, "pnldbm")->dbm->toPlainText(),
             QStringLiteral("a Duna partján"));
}

void TestDetailWindows::bytesAreLoadedAndSavedNeverEditedAsText()
{
    TmdiDAVidar *window = cityTable();
    QVERIFY(window);
    DbMemoPanel *memo = control<DbMemoPanel>(window, "pnldbm");
    window->grid()->goToSourceRow(2, 4);
    QCOMPARE(memo->shownEditor(), DbMemoPanel::MemoEditor);
    // Bytes passed through a text editor would not come back the same, so the field is read-only
    // and the editor window is not offered. Loading, saving and clearing remain.
    QVERIFY(memo->dbm->isReadOnly());
    QVERIFY(!memo->btnMemoEdit->isEnabled());
    // The length is given because the first byte is a NUL, where a string without a length would
    // end. The 14 bytes take in the literal's own closing NUL, so the data has a NUL at both ends.
    const QByteArray bytes("\x00\xff\xfe binary \x80\x01", 14);
    const QString in = QuibTest::sandbox() + QStringLiteral("/in.bin");
    const QString out = QuibTest::sandbox() + QStringLiteral("/out.bin");
    QuibTest::writeFile(in, bytes);
    // This replaces the file dialog: a load reads one file and a save writes the other. The names
    // are held by reference, so both must live as long as the panel can ask for them.
    memo->chooseFile = [&](bool save) { return save ? out : in; };
    memo->SpeedButton3->click();
    // The loaded bytes reach the database when the record is left, which is why each read over the
    // second connection comes after a move to another row.
    window->grid()->goToSourceRow(0, 0);
    QCOMPARE(query("select hex(photo) from city where city_id = 3"),
             QStringList{QString::fromLatin1(bytes.toHex().toUpper())});
    window->grid()->goToSourceRow(2, 4);
    memo->SpeedButton11->click();
    QCOMPARE(QuibTest::readFile(out), bytes);
    // Clearing empties this field only.
    memo->SpeedButton10->click();
    window->grid()->goToSourceRow(0, 0);
    QCOMPARE(query("select count(*) from city where photo is not null"), QStringList{"0"});
    QCOMPARE(query("select name from city where city_id = 3"), QStringList{"Buda"});
}

// A file with a NUL character loaded into a text: SQLite keeps every
// character; PostgreSQL's text cannot hold it, and the load is refused with
// the reason instead of the text being cut at the NUL.
void TestDetailWindows::textWithNulCharacter()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    TmdiDAVidar *window =
        windowOnFreshDatabase(m_env, backend,
                              {"create table doc (id integer primary key, body text)",
                               "insert into doc values (1, 'régi')"},
                              &m_target);
    QVERIFY(window);
    control<DrawnComboBox>(window, "cbtables")
        ->setCurrentIndex(control<DrawnComboBox>(window, "cbtables")->findText("doc"));
    window->s4Click();
    QVERIFY(window->tableOpen());
    DbMemoPanel *memo = control<DbMemoPanel>(window, "pnldbm");
    window->grid()->goToSourceRow(0, 1);
    QCOMPARE(memo->shownEditor(), DbMemoPanel::MemoEditor);
    const QString in = QuibTest::sandbox() + QStringLiteral("/nul.txt");
    // The first 11 bytes are five letters, the NUL, and "vége", whose é takes two bytes in UTF-8.
    // The length keeps the text from ending at the NUL, and the added "!" shows whether the very
    // last character survives too.
    QuibTest::writeFile(in, QByteArray("eleje\x00vége", 11) + QByteArray("!"));
    memo->chooseFile = [&](bool) { return in; };
    MessageAnswers boxes;
    // Queued for both backends, but only PostgreSQL uses it: the count must be 1 there and 0 on
    // SQLite.
    boxes.press("OK");
    memo->SpeedButton3->click();
    window->grid()->goToSourceRow(0, 0);
    window->grid()->finishEdit();
    if (backend == DbTestEnv::postgres()) {
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.contains(QStringLiteral("NUL")), qPrintable(boxes.last().text));
        QCOMPARE(query("select body from doc"), QStringList{"régi"});
    } else {
        QCOMPARE(boxes.count(), 0);
        // Compared in hex so that everything after the NUL is seen: 00 stands in the middle and
        // 21, the "!", at the end.
        QCOMPARE(query("select hex(body) from doc"), QStringList{"656C656A650076C3A9676521"});
    }
}

// The class is declared in a source file and not in a header, so the code that moc makes for it
// has to be included after it.
QUIB_TEST_MAIN(TestDetailWindows)
#include "tst_detailwindows.moc"
