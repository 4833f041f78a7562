/*
 * Opens a table with and without server comments and compares the grid's caption and column
 * titles, first in the database window and then in a detail window made from it. Each data row
 * names a backend, the state of the option and whether comments are expected. The option is set
 * before the window connects, and the dialog handlers are registered before the detail window is
 * requested.
 */
#include "dbbrowser/davidarmasterdetail.h"
#include "dbbrowser/mdidetail.h"
#include "dbbrowsertest.h"
#include "messageanswers.h"
#include "quibtest.h"

#include <QLabel>

using namespace DbBrowserTest;

// The server's comments on a table and its columns (PostgreSQL's COMMENT ON)
// show after the grid's caption and in the column titles, of the database
// window and of its detail windows, while "Oszlopmegjegyzések" is on.
class TestTableComments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests; a failure here makes Qt Test skip them all.
    void initTestCase() { QVERIFY2(m_env.start(), qPrintable(m_env.error())); }
    void init();
    void cleanup();

    void commentsInCaptionAndTitles_data();
    void commentsInCaptionAndTitles();

private:
    DbTestEnv m_env;
    std::unique_ptr<DbBrowserFrame> m_frame;
};

void TestTableComments::init()
{
    // Settings are put back before the frame is built, so the option set by one data row doesn't
    // reach the next.
    QuibTest::resetSandbox();
    DbEngine::instance().resetConfig();
    m_frame = std::make_unique<DbBrowserFrame>();
    // The test looks at the table straight after s4Click(), without waiting for it.
    setOption(&TOptions::cbThread, false);
}

void TestTableComments::cleanup()
{
    // The frame goes first: PostgreSQL doesn't drop a database that still has connections.
    m_frame.reset();
    m_env.dropDatabases();
}

void TestTableComments::commentsInCaptionAndTitles_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("on");
    // Kept apart from "on" because SQLite shows no comments even with the option on.
    QTest::addColumn<bool>("shown");
    QTest::newRow("PostgreSQL, on") << DbTestEnv::postgres() << true << true;
    QTest::newRow("PostgreSQL, off") << DbTestEnv::postgres() << false << false;
    // SQLite keeps no comments: nothing changes.
    QTest::newRow("SQLite, on") << DbTestEnv::sqlite() << true << false;
}

void TestTableComments::commentsInCaptionAndTitles()
{
    QFETCH(QString, backend);
    QFETCH(bool, on);
    QFETCH(bool, shown);
    QUIB_NEED_BACKEND(m_env, backend);
    QStringList statements = {
        "create table varos (varos_id integer primary key, nev varchar(30))",
        "insert into varos values (1, 'Budapest'), (2, 'Pécs')",
        "create table utca (id integer primary key, varos_id integer, nev varchar(30))",
        "insert into utca values (1, 1, 'Váci utca'), (2, 2, 'Király utca')"};
    // SQLite has no COMMENT ON statement. varos_id gets no comment, which leaves one column to
    // show that a bare name stays bare.
    if (backend == DbTestEnv::postgres())
        statements << "comment on table varos is 'A települések'"
                   << "comment on column varos.nev is 'A település neve'"
                   << "comment on column utca.nev is 'Az utca neve'";
    const DbTestEnv::Target target = m_env.freshWith(backend, statements);
    QVERIFY(!target.driver.isEmpty());
    setOption(&TOptions::cbCOMMENT, on);
    TmdiDAVidar *window = connectedWindow(target);
    QVERIFY(window);
    auto *tables = control<DrawnComboBox>(window, "cbtables");
    tables->setCurrentIndex(tables->findText(QStringLiteral("varos")));
    window->s4Click();
    QVERIFY(window->tableOpen());

    const QString caption = control<QLabel>(window, "dbgCaption")->text();
    // Columns count from 0, so 1 is nev, after varos_id.
    const QString title = window->grid()->columnTitle(1);
    if (shown) {
        QCOMPARE(caption, QStringLiteral("Tábla mód: varos - A települések"));
        QCOMPARE(title, QStringLiteral("nev - A település neve"));
    } else {
        QCOMPARE(caption, QStringLiteral("Tábla mód: varos"));
        QCOMPARE(title, QStringLiteral("nev"));
    }
    QCOMPARE(window->grid()->columnTitle(0), QStringLiteral("varos_id"));
    // The title is shown whole.
    const QFontMetrics metrics(window->grid()->horizontalHeader()->font());
    // Measured in the header's own font; "nev - A település neve" needs far more room than "nev".
    QVERIFY(window->grid()->columnWidth(1) >= metrics.horizontalAdvance(title));

    // A detail window titles its own table's columns.
    ModalAnswers answers;
    // Registered first, because the dialog comes up inside CreateMasterDetailWindow(). It links
    // utca to the master through varos_id.
    answers.on(QStringLiteral("DAVidarMasterDetail"), [](QWidget *widget) {
        auto *dialog = qobject_cast<TDAVidarMasterDetail *>(widget);
        dialog->tblDETAIL->setCurrentText(QStringLiteral("utca"));
        dialog->tblDETAILCOLUMN->setCurrentText(QStringLiteral("varos_id"));
        dialog->btnOK->click();
    });
    MessageAnswers boxes;
    boxes.press(QStringLiteral("OK")); // no matching index
    window->CreateMasterDetailWindow();
    QCOMPARE(TmdiDetail::all().size(), 1);
    TmdiDetail *detail = TmdiDetail::all().first();
    // Column 2 of utca is nev, after id and varos_id.
    QCOMPARE(detail->grid()->columnTitle(2),
             shown ? QStringLiteral("nev - Az utca neve") : QStringLiteral("nev"));
    // The titles stay while the master moves.
    window->grid()->goToSourceRow(1, 0);
    // Waits while events are processed, as the detail follows the master. Row 1 is Pécs with id 2,
    // and its one street is 'Király utca'.
    QTRY_COMPARE(detail->grid()->result()->rowCount(), 1);
    QCOMPARE(detail->grid()->columnTitle(2),
             shown ? QStringLiteral("nev - Az utca neve") : QStringLiteral("nev"));
}

QUIB_TEST_MAIN(TestTableComments)
#include "tst_tablecomments.moc"
