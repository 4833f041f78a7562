/*
 * Drives the database browser's small dialogs through Qt Test: it sets their widgets, then
 * compares widget state, query text and returned values. Tests that need data first call a shared
 * helper that creates a five-row table, with rows that tell prefix, condition and sort results
 * apart. Where a dialog blocks in its own event loop, the test queues a zero-delay timer before
 * the call; its lambda plays the user and the outcome is checked once the call returns. Message
 * boxes are answered and counted by a recorder object created before the step that may raise one.
 */
#include "dbtestcase.h"
#include "quibtest.h"

#include "dbbrowser/davidardatetime.h"
#include "dbbrowser/davidardefaultvalue.h"
#include "dbbrowser/davidarlov.h"
#include "dbbrowser/davidarmasterdetail.h"
#include "dbbrowser/davidarstoredparameters.h"
#include "dbbrowser/valuelist.h"
#include "frame/messagetable.h"
#include "platform/dbmetadata.h"
#include "platform/lazyquerymodel.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

// The dialogs of the grid's cell button and of the procedure button: the
// value list over both servers, the date and time dialog, the master-detail
// link dialog and the procedure parameters.
class TestValueListDialogs : public DbTestCase
{
    Q_OBJECT

private Q_SLOTS:

    // Qt Test pairs a slot with its data slot by name: it takes the table from queryLines_data and
    // runs queryLines once per row. Renaming only one half breaks the pair, and QFETCH then finds
    // no data.
    void queryLines_data();
    void queryLines();
    void firstColumn_data();
    void firstColumn();

    // The shared helper fills the "backend" column that the test body fetches, so the same checks
    // run for each backend row.
    void filterWithoutConditionAddsWhere_data() { DbTestEnv::addBackendRows(); }
    void filterWithoutConditionAddsWhere();
    void filterKeepsTheDetailCondition_data() { DbTestEnv::addBackendRows(); }
    void filterKeepsTheDetailCondition();
    void filterTextIsBoundNotPasted();
    void titleClickOrdersAndStyles();
    void singleColumnHasNoTitles();
    void refusedQueryShowsMessage128();
    void chooseGivesTheRowsValue();

    void emptyDateOpensOnToday();
    void storedValueStartsThePanels_data();
    void storedValueStartsThePanels();

    void linkDialogFindsTheMatchingIndex();
    void linkDialogWithoutMatchShows127();
    void linkNeedsTableAndColumn();

    void procedureWithThreeParameters();

    void defaultValueStartsEmptyEachTime();
    void procedureWithoutParameters();
    void procedureDirections();

private:
    bool open(const QString &backend);
    // Presses the value list's OK once the dialog shows.
    void pressLater(QDialog *dialog, QPushButton *button);
};

// Builds the fixture on the inherited openEmpty and stops at the first failing step, because &&
// skips the insert when the table could not be created. Callers wrap it in QVERIFY2, since
// everything after it relies on m_db and the city table.
bool TestValueListDialogs::open(const QString &backend)
{
    if (!openEmpty(backend))
        return false;
    QSqlQuery q(m_db->connection());
    // Row counts and orders in the tests below depend on these values. Buda and Budapest share the
    // prefix "Bu", three rows are HU, and zip 10115 comes last as a number but would fall between
    // 1011 and 1013 as text. Adding or changing a row means recounting those tests.
    return q.exec(QStringLiteral("create table city (id integer primary key, name varchar(30), "
                                 "zip integer, country varchar(2))")) &&
           q.exec(QStringLiteral("insert into city values (1, 'Budapest', 1011, 'HU'), "
                                 "(2, 'Bécs', 1010, 'AT'), (3, 'Buda', 1013, 'HU'), "
                                 "(4, 'Pécs', 7621, 'HU'), (5, 'Berlin', 10115, 'DE')"));
}

// Clicks whichever button it is given, not just OK. Call it before the blocking call: the timer
// can fire only once an event loop runs, which is then the dialog's own.
void TestValueListDialogs::pressLater(QDialog *dialog, QPushButton *button)
{
    // The dialog is the timer's context object, so the lambda is dropped if the dialog is
    // destroyed first. The visibility check keeps the click from reaching a dialog that is not on
    // screen.
    QTimer::singleShot(0, dialog, [dialog, button] {
        if (dialog->isVisible())
            button->click();
    });
}

// The list has a fixed shape: select line, condition line, order line. Without a condition the
// middle line is a single space rather than an empty string, so the order line keeps index 2 and
// the filter has index 1 to replace.
void TestValueListDialogs::queryLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("distinct") << ValueList::distinctQuery(QStringLiteral("name"),
                                                          QStringLiteral("city"),
                                                          SqlDialect::SQLite)
                              << QStringList{"select distinct(name) from city", " ", "order by 1"};
    // Names containing a space get double quotes, while the plain names in the other rows stay
    // bare.
    QTest::newRow("distinct quoted")
        << ValueList::distinctQuery(QStringLiteral("full name"), QStringLiteral("my city"),
                                    SqlDialect::PostgreSQL)
        << QStringList{"select distinct(\"full name\") from \"my city\"", " ", "order by 1"};
    QTest::newRow("detail") << ValueList::detailQuery({"name", "country", "zip"},
                                                      QStringLiteral("city"), QString(),
                                                      SqlDialect::SQLite)
                            << QStringList{"select name,country,zip from city", " ", "order by 1"};
    // The condition is wrapped in parentheses because it may hold an "or"; a filter joined later
    // with "and" would otherwise bind to its last part only. The space after the closing
    // parenthesis is part of the expected text.
    QTest::newRow("detail filtered")
        << ValueList::detailQuery({"name", "country"}, QStringLiteral("city"),
                                  QStringLiteral("zip > 2000 or country = 'AT'"),
                                  SqlDialect::SQLite)
        << QStringList{"select name,country from city", "where (zip > 2000 or country = 'AT') ",
                       "order by 1"};
}

void TestValueListDialogs::queryLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    QCOMPARE(lines, expected);
}

// The expected text is whatever stands between "select" and the first comma that really separates
// columns, and is empty when the line is no select.
void TestValueListDialogs::firstColumn_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    // The word distinct is dropped but its parentheses stay, giving "(name)".
    QTest::newRow("distinct") << "select distinct(name) from city"
                              << "(name)";
    QTest::newRow("list") << "select name,country from city"
                          << "name";
    // A comma inside double quotes belongs to the name, so the split comes after "a,b" and not
    // after "a".
    QTest::newRow("quoted comma") << "select \"a,b\", c from t"
                                  << "\"a,b\"";
    // The comma between a and b is inside parentheses and does not end the column; the alias
    // remains part of the result.
    QTest::newRow("function") << "select coalesce(a, b) as x, c from t"
                              << "coalesce(a, b) as x";
    QTest::newRow("no select") << "update t set a = 1"
                               << "";
}

void TestValueListDialogs::firstColumn()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(ValueList::firstColumn(line), expected);
}

// Filters a list that has no condition of its own, so the blank middle line must turn into a where
// clause.
void TestValueListDialogs::filterWithoutConditionAddsWhere()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(open(backend), qPrintable(m_env.error()));
    TDAVidarLOV lov;
    lov.setQuery(m_db, ValueList::distinctQuery(QStringLiteral("name"), QStringLiteral("city"),
                                                m_db->dialect()));
    QVERIFY2(lov.openQuery(), qPrintable(lov.errorString()));
    QCOMPARE(lov.query()->rowCount(), 5);
    lov.show();
    lov.filt->setText(QStringLiteral("Bu"));
    // Return is sent as a real key press because in a QDialog it could also trigger a default
    // button and close the list.
    QTest::keyClick(lov.filt, Qt::Key_Return);
    QVERIFY(lov.isVisible()); // Enter filters; it does not choose
    // The typed text may appear only among the bound parameters, as the prefix pattern "Bu%", and
    // not in the SQL line. Of the five names just Buda and Budapest match, in that order under
    // "order by 1".
    QVERIFY(lov.queryLines().at(1).startsWith(QLatin1String("where ")));
    QVERIFY(!lov.queryLines().at(1).contains(QLatin1String("Bu")));
    QCOMPARE(lov.queryParams(), QVariantList{QStringLiteral("Bu%")});
    QCOMPARE(lov.query()->rowCount(), 2);
    QCOMPARE(lov.query()->value(0, 0).toString(), QStringLiteral("Buda"));
    QCOMPARE(lov.query()->value(1, 0).toString(), QStringLiteral("Budapest"));
    // A second filter replaces the first, it does not add to it.
    lov.filt->setText(QStringLiteral("P"));
    // setText produces no key event, so the handler is called by hand. Only Pécs starts with P;
    // had the "Bu" condition survived, no row would be left and "like" would occur twice.
    lov.filtKeyUp();
    QCOMPARE(lov.query()->rowCount(), 1);
    QCOMPARE(lov.queryLines().at(1).count(QLatin1String("like")), 1);
}

void TestValueListDialogs::filterKeepsTheDetailCondition()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(open(backend), qPrintable(m_env.error()));
    TDAVidarLOV lov;
    // The detail's own filter has an "or": the value list's filter must
    // narrow both of its sides.
    lov.setQuery(m_db, ValueList::detailQuery({"name", "zip"}, QStringLiteral("city"),
                                              QStringLiteral("country = 'HU' or country = 'AT'"),
                                              m_db->dialect()));
    QVERIFY2(lov.openQuery(), qPrintable(lov.errorString()));
    lov.show();
    // Three HU rows and one AT row pass the detail's condition; Berlin is DE.
    QCOMPARE(lov.query()->rowCount(), 4);
    lov.filt->setText(QStringLiteral("B"));
    lov.filtKeyUp();
    // The count of 3 depends on the parentheses. Without them "and" binds tighter than "or": all
    // HU rows would pass whatever their name, Pécs included, and the count would be 4.
    QVERIFY(lov.queryLines().at(1).startsWith(QLatin1String("where (country")));
    QVERIFY(lov.queryLines().at(1).contains(QLatin1String(" and ")));
    QCOMPARE(lov.query()->rowCount(), 3); // Buda, Budapest, Bécs; not Berlin
}

// Typed quotes must stay ordinary characters of the search text. No name starts with either
// string, so the right outcome is an open query with zero rows and no message box.
void TestValueListDialogs::filterTextIsBoundNotPasted()
{
    QVERIFY2(open(DbTestEnv::sqlite()), qPrintable(m_env.error()));
    TDAVidarLOV lov;
    lov.setQuery(m_db, ValueList::distinctQuery(QStringLiteral("name"), QStringLiteral("city"),
                                                m_db->dialect()));
    QVERIFY(lov.openQuery());
    lov.show();
    MessageAnswers answers;
    lov.filt->setText(QStringLiteral("x' or '1'='1"));
    lov.filtKeyUp();
    QCOMPARE(answers.count(), 0);
    QVERIFY(lov.isQueryOpen());
    QCOMPARE(lov.query()->rowCount(), 0);
    lov.filt->setText(QStringLiteral("'; drop table city; --"));
    lov.filtKeyUp();
    QCOMPARE(lov.query()->rowCount(), 0);
    // The empty result alone would not show that the statement in the filter text was not run, so
    // the table itself is looked up.
    QVERIFY(m_db->metadata().tableExists(QStringLiteral("city")));
}

void TestValueListDialogs::titleClickOrdersAndStyles()
{
    QVERIFY2(open(DbTestEnv::sqlite()), qPrintable(m_env.error()));
    TDAVidarLOV lov;
    lov.setQuery(m_db, ValueList::detailQuery({"name", "zip", "country"}, QStringLiteral("city"),
                                              QString(), m_db->dialect()));
    QVERIFY(lov.openQuery());
    lov.show();
    QVERIFY(lov.dbg->horizontalHeader()->isVisible());
    const QAbstractItemModel *shown = lov.dbg->model();
    // Before any click the list is ordered by its first column. Bold marks the first column and
    // italic the sorted one, so cell 0 has both; the second column is tinted and the third has no
    // background.
    QVERIFY(shown->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    QVERIFY(shown->index(0, 0).data(Qt::FontRole).value<QFont>().italic());
    QVERIFY(!shown->index(0, 1).data(Qt::FontRole).value<QFont>().italic());
    QCOMPARE(shown->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(0xDF, 0xFF, 0xDF));
    QVERIFY(!shown->index(0, 2).data(Qt::BackgroundRole).isValid());

    // The header's signal is emitted directly, without a mouse event. It carries a zero-based
    // section, while sortColumn and "order by" count from one, so section 1 becomes 2.
    lov.dbg->horizontalHeader()->sectionClicked(1);
    QCOMPARE(lov.sortColumn(), 2);
    QCOMPARE(lov.queryLines().at(2), QStringLiteral("order by 2"));
    // Zip is compared as a number: 1010 comes first and 10115 last. A text sort would end with
    // 7621, which is Pécs.
    QCOMPARE(lov.query()->value(0, 0).toString(), QStringLiteral("Bécs"));   // 1010
    QCOMPARE(lov.query()->value(4, 0).toString(), QStringLiteral("Berlin")); // 10115
    // The model is fetched again, so the checks do not rely on a pointer taken before the reorder.
    // Italic has moved to the second column.
    shown = lov.dbg->model();
    QVERIFY(shown->index(0, 1).data(Qt::FontRole).value<QFont>().italic());
    QVERIFY(!shown->index(0, 0).data(Qt::FontRole).value<QFont>().italic());
    QVERIFY(shown->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
}

void TestValueListDialogs::singleColumnHasNoTitles()
{
    QVERIFY2(open(DbTestEnv::sqlite()), qPrintable(m_env.error()));
    TDAVidarLOV lov;
    lov.setQuery(m_db, ValueList::distinctQuery(QStringLiteral("country"), QStringLiteral("city"),
                                                m_db->dialect()));
    QVERIFY(lov.openQuery());
    lov.show();
    // The five rows hold HU three times, AT and DE, hence three distinct values.
    QCOMPARE(lov.query()->rowCount(), 3);
    // With one column there is nothing to tell apart, so the header is hidden and the first column
    // loses the bold it has in a multi-column list.
    QVERIFY(!lov.dbg->horizontalHeader()->isVisible());
    QVERIFY(!lov.dbg->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    QVERIFY(lov.width() >= 301);
}

void TestValueListDialogs::refusedQueryShowsMessage128()
{
    QVERIFY2(open(DbTestEnv::sqlite()), qPrintable(m_env.error()));
    TDAVidarLOV lov;
    lov.setQuery(m_db, ValueList::detailQuery({"name", "zip"}, QStringLiteral("city"), QString(),
                                              m_db->dialect()));
    QVERIFY(lov.openQuery());
    lov.show();
    // The table is renamed only after the first query has opened, so the list starts normally and
    // it is the rerun caused by the filter that the database refuses.
    QUIB_EXEC(m_db->connection(), QStringLiteral("alter table city rename to town"));
    MessageAnswers answers;
    // The answer is queued before the filter runs, because the message box would otherwise wait
    // for a user.
    answers.press(QStringLiteral("OK"));
    lov.filt->setText(QStringLiteral("B"));
    lov.filtKeyUp();
    QCOMPARE(answers.count(), 1);
    QVERIFY2(answers.last().text.startsWith(QStringLiteral("Belső hiba:")),
             qPrintable(answers.last().text));
    // The message quotes the failed select line, and the list is left with no open query.
    QVERIFY(answers.last().text.contains(QLatin1String("select name,zip from city")));
    QVERIFY(!lov.isQueryOpen());
}

void TestValueListDialogs::chooseGivesTheRowsValue()
{
    QVERIFY2(open(DbTestEnv::sqlite()), qPrintable(m_env.error()));
    TDAVidarLOV lov;
    lov.setQuery(m_db, ValueList::detailQuery({"name", "zip"}, QStringLiteral("city"), QString(),
                                              m_db->dialect()));
    QVERIFY(lov.openQuery());
    // The row is searched for by name instead of being assumed, since its position depends on the
    // order of the query.
    int buda = -1;
    for (int row = 0; row < lov.query()->rowCount(); ++row)
        if (lov.query()->value(row, 0).toString() == QLatin1String("Buda"))
            buda = row;
    QVERIFY(buda >= 0);
    QTimer::singleShot(0, &lov, [&lov, buda] {
        lov.dbg->selectRow(buda);
        // A double click on a row chooses it.
        Q_EMIT lov.dbg->doubleClicked(lov.dbg->model()->index(buda, 1));
        // Fallback for a double click that did not close the dialog: rejecting it lets choose
        // return, and the test fails instead of waiting forever.
        if (lov.isVisible())
            lov.reject();
    });
    QVariant value;
    // The first argument is the zero-based column whose value is returned: column 1 of Buda's row
    // is the zip 1013.
    QVERIFY(lov.choose(1, &value));
    QCOMPARE(value.toInt(), 1013);

    pressLater(&lov, lov.CancelBtn);
    // The variable is filled beforehand to show that a cancelled choice leaves the caller's value
    // untouched.
    value = QStringLiteral("kept");
    QVERIFY(!lov.choose(0, &value));
    QCOMPARE(value.toString(), QStringLiteral("kept"));
}

void TestValueListDialogs::emptyDateOpensOnToday()
{
    TDAVidarDateTime dialog;
    // A fixed "now" is passed to prepare, so the start date can be checked without the system
    // clock.
    const QDateTime now(QDate(2026, 3, 14), QTime(9, 26, 53));
    dialog.prepare(DbFieldType::Date, QVariant(), now);
    QCOMPARE(dialog.datum->selectedDate(), now.date());
    // isHidden is used because the dialog has not been shown: isVisible would be false for both
    // panels until then.
    QVERIFY(!dialog.pnlDatum->isHidden());
    QVERIFY(dialog.pnlIdo->isHidden());
    QCOMPARE(dialog.height(), 32 + 162);

    // Through the dialog itself: today, and Cancel changes nothing.
    QVariant value;
    QTimer::singleShot(0, &dialog, [&dialog] {
        QCOMPARE(dialog.datum->selectedDate(), QDate::currentDate());
        dialog.btnCancel->click();
    });
    // Cancel returns false and the empty variant stays invalid, so an empty field is not turned
    // into today's date.
    QVERIFY(!dialog.edit(DbFieldType::Date, &value));
    QVERIFY(!value.isValid());

    QTimer::singleShot(0, &dialog, [&dialog] { dialog.btnOK->click(); });
    QVERIFY(dialog.edit(DbFieldType::DateTime, &value));
    QCOMPARE(value.toDateTime().date(), QDate::currentDate());
    // Milliseconds are cut to zero in the accepted value.
    QCOMPARE(value.toDateTime().time().msec(), 0);
}

// The heights add up from the panels in use: 32 in all cases, 162 more with the date and 50 more
// with the time. A date gives 194, a time 82 and both 244.
void TestValueListDialogs::storedValueStartsThePanels_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("height");
    QTest::addColumn<QVariant>("result");
    const QDateTime stored(QDate(2001, 9, 11), QTime(8, 46, 40));
    QTest::newRow("date") << int(DbFieldType::Date) << QVariant(stored.date()) << 32 + 162
                          << QVariant(QDate(2001, 9, 12));
    // The stored 500 milliseconds must vanish: the result is exactly 09:46:40.
    QTest::newRow("time") << int(DbFieldType::Time) << QVariant(QTime(8, 46, 40, 500)) << 32 + 50
                          << QVariant(QTime(9, 46, 40));
    QTest::newRow("date and time")
        << int(DbFieldType::DateTime) << QVariant(stored) << 32 + 162 + 50
        << QVariant(QDateTime(QDate(2001, 9, 12), QTime(9, 46, 40)));
    // A value stored as text is parsed and gives the same panels and the same QDateTime result as
    // the typed row above.
    QTest::newRow("text") << int(DbFieldType::DateTime)
                          << QVariant(QStringLiteral("2001-09-11 08:46:40")) << 32 + 162 + 50
                          << QVariant(QDateTime(QDate(2001, 9, 12), QTime(9, 46, 40)));
}

void TestValueListDialogs::storedValueStartsThePanels()
{
    QFETCH(int, type);
    QFETCH(QVariant, stored);
    QFETCH(int, height);
    QFETCH(QVariant, result);
    TDAVidarDateTime dialog;
    // The "now" passed here differs from the stored value in every part, so falling back to it
    // would show up in the comparisons below.
    dialog.prepare(DbFieldType(type), stored, QDateTime(QDate(1999, 1, 1), QTime(1, 2, 3)));
    QCOMPARE(dialog.height(), height);
    if (DbFieldType(type) != DbFieldType::Date) {
        QCOMPARE(dialog.seOra->value(), 8);
        QCOMPARE(dialog.sePerc->value(), 46);
        QCOMPARE(dialog.seMperc->value(), 40);
    }
    if (DbFieldType(type) != DbFieldType::Time)
        QCOMPARE(dialog.datum->selectedDate(), QDate(2001, 9, 11));
    // One day and one hour later.
    dialog.datum->setSelectedDate(dialog.datum->selectedDate().addDays(1));
    dialog.seOra->setValue(9);
    QCOMPARE(dialog.result(), result);
}

// Builds a detail table with two indexes, of which only street_city covers the master's index
// field city_id. street_name is created first, so simply taking the first created index would not
// pass.
void TestValueListDialogs::linkDialogFindsTheMatchingIndex()
{
    QVERIFY2(open(DbTestEnv::sqlite()), qPrintable(m_env.error()));
    QUIB_EXEC(m_db->connection(), QStringLiteral("create table street (id integer primary key, "
                                                 "city_id integer, name text)"));
    QUIB_EXEC(m_db->connection(), QStringLiteral("create index street_name on street (name)"));
    QUIB_EXEC(m_db->connection(), QStringLiteral("create index street_city on street (city_id)"));
    TDAVidarMasterDetail dialog;
    MessageAnswers answers;
    dialog.setup(m_db, m_db->metadata().tableNames(), QStringLiteral("city"),
                 QStringLiteral("city_id"), false);
    QCOMPARE(dialog.tblMASTER->text(), QStringLiteral("city"));
    QCOMPARE(dialog.IDXMASTER->text(), QStringLiteral("city_id"));
    // OK stays disabled until both a detail table and a column are chosen; it is checked after
    // each step.
    QVERIFY(!dialog.btnOK->isEnabled());
    dialog.tblDETAIL->setCurrentText(QStringLiteral("street"));
    QCOMPARE(dialog.tblDETAILCOLUMN->count(), 3);
    QCOMPARE(dialog.tblDETAILINDEX->count(), 3);
    QVERIFY(!dialog.btnOK->isEnabled());
    // Choosing the column is what triggers the index search. A match is selected silently, so no
    // message may be recorded.
    dialog.tblDETAILCOLUMN->setCurrentText(QStringLiteral("city_id"));
    QCOMPARE(answers.count(), 0);
    QCOMPARE(dialog.tblDETAILINDEX->currentText(), QStringLiteral("street_city"));
    QVERIFY(dialog.btnOK->isEnabled());
    const TDAVidarMasterDetail::Link link = dialog.link();
    QCOMPARE(link.detailTable, QStringLiteral("street"));
    QCOMPARE(link.linkColumn, QStringLiteral("city_id"));
    QCOMPARE(link.indexFields, QStringList{QStringLiteral("city_id")});
}

// The master index has two fields, joined by a semicolon, and street has no index on them. The
// search fails, which gives a message and an empty index choice but does not block the link.
void TestValueListDialogs::linkDialogWithoutMatchShows127()
{
    QVERIFY2(open(DbTestEnv::sqlite()), qPrintable(m_env.error()));
    QUIB_EXEC(m_db->connection(),
              QStringLiteral("create table street (id integer primary key, city_id integer)"));
    TDAVidarMasterDetail dialog;
    dialog.setup(m_db, m_db->metadata().tableNames(), QStringLiteral("city"),
                 QStringLiteral("zip;country"), false);
    dialog.tblDETAIL->setCurrentText(QStringLiteral("street"));
    MessageAnswers answers;
    answers.press(QStringLiteral("OK"));
    dialog.tblDETAILCOLUMN->setCurrentText(QStringLiteral("city_id"));
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().text, QStringLiteral("Nincs egyező index a táblák között!"));
    QCOMPARE(dialog.tblDETAILINDEX->currentIndex(), -1);
    QVERIFY(dialog.btnOK->isEnabled()); // the link stands without an index

    // A query master: the label shows "<Lekérdezés>", the index is left alone.
    answers.clear();
    // The same dialog is set up again, with true marking the master as a query. Since the label
    // still holds the earlier fields, the check can tell an untouched label from one set to
    // "ignored".
    dialog.setup(m_db, m_db->metadata().tableNames(), MessageTable::instance().text(415),
                 QStringLiteral("ignored"), true);
    QCOMPARE(dialog.tblMASTER->text(), QStringLiteral("<Lekérdezés>"));
    QCOMPARE(dialog.IDXMASTER->text(), QStringLiteral("zip;country"));
}

// Tries choose twice on one dialog, here linking city to itself: first with no column and Cancel,
// then with a column and OK. The detail table picked before the first run is still in place for
// the second.
void TestValueListDialogs::linkNeedsTableAndColumn()
{
    QVERIFY2(open(DbTestEnv::sqlite()), qPrintable(m_env.error()));
    TDAVidarMasterDetail dialog;
    dialog.setup(m_db, m_db->metadata().tableNames(), QStringLiteral("city"), QString(), false);
    dialog.tblDETAIL->setCurrentText(QStringLiteral("city"));
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.btnCancel->click(); });
    TDAVidarMasterDetail::Link link;
    QVERIFY(!dialog.choose(&link));
    dialog.tblDETAILCOLUMN->setCurrentIndex(0);
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.btnOK->click(); });
    QVERIFY(dialog.choose(&link));
    QCOMPARE(link.linkColumn, QStringLiteral("id"));
}

// Stored procedures are a server feature that SQLite lacks, so this test needs the PostgreSQL
// backend.
void TestValueListDialogs::procedureWithThreeParameters()
{
    QUIB_NEED_BACKEND(m_env, DbTestEnv::postgres());
    QVERIFY2(open(DbTestEnv::postgres()), qPrintable(m_env.error()));
    QUIB_EXEC(m_db->connection(),
              QStringLiteral("create procedure move_stock(in src integer, inout qty integer, "
                             "out note text) language plpgsql as $$ begin note := 'ok'; end $$"));
    const auto params = m_db->metadata().procedureParams(QStringLiteral("move_stock"));
    // The optional must be checked first: it is dereferenced below, which is undefined when it
    // holds nothing.
    QVERIFY(params.has_value());
    TDAVidarStoredParameters dialog;
    // The value is put in before fill, to show that fill writes the first three columns and leaves
    // the fourth alone.
    dialog.sg->setItem(0, 3, new QTableWidgetItem(QStringLiteral("typed")));
    dialog.fill(*params);
    QCOMPARE(dialog.sg->rowCount(), 3);
    // PostgreSQL's "inout" is shown as I/O and its text type as Memo.
    const QStringList expected[] = {
        {"src", "Input", "Integer"}, {"qty", "I/O", "Integer"}, {"note", "Output", "Memo"}};
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            QCOMPARE(dialog.sg->item(row, c)->text(), expected[row].at(c));
    // The value column is left as it was.
    QCOMPARE(dialog.sg->item(0, 3)->text(), QStringLiteral("typed"));
    QCOMPARE(dialog.sg->horizontalHeaderItem(0)->text(), QStringLiteral("Paraméter"));
    QCOMPARE(dialog.sg->horizontalHeaderItem(3)->text(), QStringLiteral("Érték"));
}

// Two parameters are filled in first so that there is old content to clear. An empty list must
// shrink the grid to one blank row, not to zero, and that row keeps an item whose text can be
// read.
void TestValueListDialogs::procedureWithoutParameters()
{
    TDAVidarStoredParameters dialog;
    dialog.fill({{QStringLiteral("a"), DbProcParam::Input, DbFieldType::Integer, {}},
                 {QStringLiteral("b"), DbProcParam::Input, DbFieldType::Integer, {}}});
    dialog.fill({});
    QCOMPARE(dialog.sg->rowCount(), 1);
    QCOMPARE(dialog.sg->item(0, 0)->text(), QString());
    QCOMPARE(dialog.sg->columnWidth(0), 114);
    QCOMPARE(dialog.sg->columnWidth(3), 132);
}

// The text lookup is static, so no dialog is built. This covers Result and Unknown, which the
// three-parameter procedure does not produce.
void TestValueListDialogs::procedureDirections()
{
    QCOMPARE(TDAVidarStoredParameters::directionText(DbProcParam::Result),
             QStringLiteral("Visszatérő"));
    QCOMPARE(TDAVidarStoredParameters::directionText(DbProcParam::Unknown),
             QStringLiteral("Ismeretlen"));
    QCOMPARE(TDAVidarStoredParameters::directionText(DbProcParam::InputOutput),
             QStringLiteral("I/O"));
}

void TestValueListDialogs::defaultValueStartsEmptyEachTime()
{
    QWidget main;
    main.resize(800, 600);
    main.show();
    TDAVidarDefaultValue dialog(&main);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Default érték"));
    QVERIFY(dialog.findChild<QLabel *>()->text().startsWith(
        QStringLiteral("Kérem adja meg az oszlop alapértelmezett értékét:")));
    // The second round is the real check: the text typed in the first must be gone when the same
    // dialog opens again.
    for (int round = 0; round < 2; ++round) {
        QString shown;
        bool focused = false;
        // The state is only captured here and compared after exec returns. A failing QVERIFY
        // inside the lambda would leave just the lambda, before the click that closes the dialog.
        QTimer::singleShot(0, &dialog, [&] {
            shown = dialog.edDefaultValue->text();
            focused = dialog.focusWidget() == dialog.edDefaultValue;
            QTest::keyClicks(dialog.edDefaultValue, QStringLiteral("now()"));
            dialog.btnOK->click();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(shown.isEmpty());
        QVERIFY(focused);
        // The text is still readable after OK, so the field has to be emptied on opening and not
        // on closing.
        QCOMPARE(dialog.edDefaultValue->text(), QStringLiteral("now()"));
    }
}

// The moc include below is required because the Q_OBJECT class is defined in a .cpp; without it
// its meta-object code is not compiled and linking fails.
QUIB_TEST_MAIN(TestValueListDialogs)
#include "tst_valuelistdialogs.moc"
