/*
 * Builds a small table emp, reads it through TableInfo::read() and checks what Ttsdlg::fill() puts
 * on the dialog's pages. Reading and showing are separate steps: read() returns a Contents value
 * that also carries any error, so one dialog can be filled twice to see what a failed read clears
 * and what it keeps. Only the page test runs once per backend; the failed read and the printout
 * use SQLite, and the window test needs no database.
 */
#include "dbtestcase.h"
#include "quibtest.h"

#include "dbbrowser/tableinfo.h"
#include "dbbrowser/tsdlg.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTreeWidget>

// The table information dialog over both servers' metadata: its four pages,
// what stays after a failed read, and its printout.
class TestTableInfo : public DbTestCase
{
    Q_OBJECT

private Q_SLOTS:

    void pagesOfATable_data() { DbTestEnv::addBackendRows(); }
    void pagesOfATable();
    void unreadableTableEmptiesOnlyTheLists();
    void printsColumnsAndIndexes();
    void alwaysOnTop();

private:
    bool openWithTable(const QString &backend);
};

// Gives four columns and three indexes, the primary key counted as one; the tests rely on these
// numbers and on the column order. The statements are joined with &&, so the first failure stops
// the rest.
bool TestTableInfo::openWithTable(const QString &backend)
{
    if (!openEmpty(backend))
        return false;
    QSqlQuery q(m_db->connection());
    return q.exec(QStringLiteral("create table emp (id integer primary key, code varchar(10) "
                                 "not null, note text, sal numeric(10,2))")) &&
           q.exec(QStringLiteral("create unique index emp_code on emp (code)")) &&
           q.exec(QStringLiteral("create index emp_note on emp (note)"));
}

void TestTableInfo::pagesOfATable()
{
    QFETCH(QString, backend);
    QUIB_NEED_BACKEND(m_env, backend);
    QVERIFY2(openWithTable(backend), qPrintable(m_env.error()));
    const TableInfo::Contents contents = TableInfo::read(m_db->metadata(), QStringLiteral("emp"));
    QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
    Ttsdlg dialog;
    dialog.fill(contents);

    QCOMPARE(dialog.cols->topLevelItemCount(), 4);
    const QTreeWidgetItem *code = dialog.cols->topLevelItem(1);
    QCOMPARE(code->text(0), QStringLiteral("code"));
    QCOMPARE(code->text(1), QStringLiteral("String"));
    QCOMPARE(code->text(2), QStringLiteral("10"));
    QCOMPARE(code->text(3), QStringLiteral("T"));
    // A number has no length; a column that may be empty is not required.
    QCOMPARE(dialog.cols->topLevelItem(2)->text(3), QString());

    // The primary key is expected as the first entry on both servers, though SQLite keeps no
    // separate index for an integer primary key. Its name differs between servers, so only the
    // ending is compared.
    QCOMPARE(dialog.indtree->topLevelItemCount(), 3);
    const QTreeWidgetItem *primary = dialog.indtree->topLevelItem(0);
    QVERIFY2(primary->text(0).endsWith(QLatin1String(" (Primary,Unique)")),
             qPrintable(primary->text(0)));
    QCOMPARE(primary->childCount(), 1);
    QCOMPARE(primary->child(0)->text(0), QStringLiteral("id"));
    // The order of the remaining two indexes is not part of the check, so they are sorted before
    // comparing.
    QStringList others;
    for (int i = 1; i < 3; ++i)
        others << dialog.indtree->topLevelItem(i)->text(0);
    others.sort();
    QCOMPARE(others,
             QStringList({QStringLiteral("emp_code (Unique)"), QStringLiteral("emp_note")}));

    const QStringList lines = dialog.TableTypeInfo->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 17);
    QCOMPARE(lines.at(1), QStringLiteral("Név: TABLE"));
    QCOMPARE(lines.at(4), QStringLiteral("A felhasználó írhatja/olvashatja: Igen"));

    QCOMPARE(dialog.lvPh->columnCount(), 13);
    QCOMPARE(dialog.lvPh->topLevelItemCount(), 4);
    // Items count from 0 but the field number shown counts from 1, so item 1 shows 2. With 13
    // columns, text(12) is the last one.
    const QTreeWidgetItem *physical = dialog.lvPh->topLevelItem(1);
    QCOMPARE(physical->text(0), QStringLiteral("code"));
    QCOMPARE(physical->text(1), QStringLiteral("2"));
    QCOMPARE(physical->text(3), QStringLiteral("String"));
    QCOMPARE(physical->text(12), QStringLiteral("Igen"));
}

void TestTableInfo::unreadableTableEmptiesOnlyTheLists()
{
    QVERIFY2(openWithTable(DbTestEnv::sqlite()), qPrintable(m_env.error()));
    Ttsdlg dialog;
    // A successful fill comes first, so that the failed one has old content to clear or to keep.
    dialog.fill(TableInfo::read(m_db->metadata(), QStringLiteral("emp")));
    const QString capabilities = dialog.TableTypeInfo->toPlainText();
    QVERIFY(!capabilities.isEmpty());
    const TableInfo::Contents missing = TableInfo::read(m_db->metadata(), QStringLiteral("nope"));
    QVERIFY(missing.tableFailed);
    QVERIFY(!missing.error.isEmpty());
    dialog.fill(missing);
    QCOMPARE(dialog.cols->topLevelItemCount(), 0);
    QCOMPARE(dialog.indtree->topLevelItemCount(), 0);
    // The capabilities text and the four physical fields are still those of emp, while the two
    // lists above were emptied.
    QCOMPARE(dialog.TableTypeInfo->toPlainText(), capabilities);
    QCOMPARE(dialog.lvPh->topLevelItemCount(), 4);
}

void TestTableInfo::printsColumnsAndIndexes()
{
    QVERIFY2(openWithTable(DbTestEnv::sqlite()), qPrintable(m_env.error()));
    Ttsdlg dialog;
    dialog.fill(TableInfo::read(m_db->metadata(), QStringLiteral("emp")));
    // The printout takes its database and table from the window title: proba:emp returns in the
    // document name and in the printed text.
    dialog.setWindowTitle(QStringLiteral("Táblastruktúra - proba:emp"));
    const QString pdf = QuibTest::sandbox() + QStringLiteral("/info.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    dialog.printTo(&printer);
    QCOMPARE(printer.docName(), QStringLiteral("Quib - Táblainformáció - proba:emp"));
    QVERIFY(QuibTest::readFile(pdf).startsWith("%PDF"));
    // The checks above need no outside tool and have already run when the text comparison is
    // skipped.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed");
    QProcess p;
    // The last argument, a dash, sends the text to standard output, and -layout keeps the cells of
    // a row on one line.
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished());
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char *expected : {"proba:emp", "Táblastruktúra", "Oszlopnév", "code", "String",
                                 "Indexek", "emp_code (Unique)", "(Primary,Unique)"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    // The two other pages are not printed.
    QVERIFY(!text.contains(QStringLiteral("Név: TABLE")));
}

void TestTableInfo::alwaysOnTop()
{
    Ttsdlg dialog;
    QVERIFY(!dialog.isModal());
    QCOMPARE(dialog.pc->currentIndex(), 0);
    QCOMPARE(dialog.pc->tabText(3), QStringLiteral("Fizikai mezők"));
    dialog.show();
    dialog.cbOnTop->setChecked(true);
    // Qt hides a window when its flags change, so the dialog has to show itself again after each
    // toggle; without that the visibility checks here and below would fail.
    QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(dialog.isVisible());
    dialog.cbOnTop->setChecked(false);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(dialog.isVisible());
}

QUIB_TEST_MAIN(TestTableInfo)
#include "tst_tableinfo.moc"
