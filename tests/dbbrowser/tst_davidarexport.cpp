/*
 * Works the export dialog through its own controls and reads the outcome back with options() and
 * selectedColumns(). Each test that needs a dialog builds a new one, so no ticks or texts carry
 * over between tests. A format number links the table-driven tests: it is the button's id in the
 * forma group and also the value cast to TableExportOptions::Format. The functions ending in _data
 * supply the rows for the test of the same name.
 */
#include "quibtest.h"

#include "dbbrowser/davidarexport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

// The export dialog as a user fills it.
class TestDAVidarExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsHungarianTexts();
    void fieldListTicksKnownTypes();
    void formatChoosesPage_data();
    void formatChoosesPage();
    void optionsFollowControls();
    void saveDialogNames_data();
    void saveDialogNames();

private:
    static QList<DbField> dataset();
};

// Gives two fields of known types and one whose type number is not recognised, which the field
// list has to treat differently.
QList<DbField> TestDAVidarExport::dataset()
{
    DbField id;
    id.name = QStringLiteral("id");
    id.type = DbFieldType::Integer;
    DbField name;
    name.name = QStringLiteral("név");
    name.type = DbFieldType::String;
    name.size = 20;
    DbField odd;
    odd.name = QStringLiteral("odd");
    // The cast forces a type that the dialog shows as "Failed".
    odd.type = DbFieldType(40);
    return {id, name, odd};
}

void TestDAVidarExport::showsHungarianTexts()
{
    // prepare() is not called here, so the checks below see the state the constructor leaves.
    TDAVidarExport dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Tábla exportálása"));
    QCOMPARE(dialog.size(), QSize(700, 440));
    // Every page's tab shows whole, without scroll arrows.
    dialog.show();
    // The tab widget has its real width only once the window has been laid out and shown, so the
    // comparison must wait for that.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY2(dialog.pages->tabBar()->sizeHint().width() <= dialog.pages->width(),
             qPrintable(QStringLiteral("%1 > %2")
                            .arg(dialog.pages->tabBar()->sizeHint().width())
                            .arg(dialog.pages->width())));
    const QStringList texts = QuibTest::shownTexts(&dialog);
    // On failure the message lists the offending texts, one to a line.
    QVERIFY2(QuibTest::withOldLetters(texts).isEmpty(),
             qPrintable(QuibTest::withOldLetters(texts).join(QLatin1Char('\n'))));
    QVERIFY(texts.contains(QStringLiteral("rgMEMO1: Soronként (első sor a sorok száma lesz)")));
    QCOMPARE(dialog.pages->count(), 3);
    QCOMPARE(dialog.pages->tabText(0), QStringLiteral("Fix széles vagy HTML formátumnál"));
    QCOMPARE(dialog.forma->checkedId(), 0);
    QCOMPARE(dialog.rgMEMO->checkedId(), 0);
    // Text is padded with a space and numbers with a zero unless the user changes it.
    QCOMPARE(dialog.skit->text(), QStringLiteral(" "));
    QCOMPARE(dialog.nkit->text(), QStringLiteral("0"));
}

// Fields of an unrecognised type start unticked unless `blobs` is on; ticking
// `blobs` ticks every field.
void TestDAVidarExport::fieldListTicksKnownTypes()
{
    TDAVidarExport dialog;
    dialog.prepare(dataset(), QStringLiteral("vevok"));
    QCOMPARE(dialog.fields->count(), 3);
    QCOMPARE(dialog.fields->item(0)->text(), QStringLiteral("id (Integer)"));
    QCOMPARE(dialog.fields->item(1)->text(), QStringLiteral("név (String)"));
    QCOMPARE(dialog.fields->item(2)->text(), QStringLiteral("odd (Failed)"));
    // selectedColumns() gives the positions of the ticked rows, so the third field, position 2, is
    // missing at first.
    QCOMPARE(dialog.selectedColumns(), QList<int>({0, 1}));
    QCOMPARE(dialog.edtblname->text(), QStringLiteral("vevok"));
    // Unticking a known field first shows that ticking blobs below also brings back a field the
    // user had taken out: {1} becomes {0, 1, 2}.
    dialog.fields->item(0)->setCheckState(Qt::Unchecked);
    QCOMPARE(dialog.selectedColumns(), QList<int>({1}));
    // click() acts as a user would and emits clicked(), which setChecked() does not.
    dialog.blobs->click();
    QCOMPARE(dialog.selectedColumns(), QList<int>({0, 1, 2}));
    // Kept for the next export: the unknown field comes ticked.
    dialog.prepare(dataset(), QString());
    QCOMPARE(dialog.selectedColumns(), QList<int>({0, 1, 2}));
    // An empty table name clears the box; the name from the previous call does not stay.
    QCOMPARE(dialog.edtblname->text(), QString());
}

// The insert format alone leads to the second page; the other four share the first.
void TestDAVidarExport::formatChoosesPage_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("page");
    QTest::newRow("csv") << 0 << 0;
    QTest::newRow("fixed") << 1 << 0;
    QTest::newRow("html") << 2 << 0;
    QTest::newRow("insert") << 3 << 1;
    QTest::newRow("per line") << 4 << 0;
}

void TestDAVidarExport::formatChoosesPage()
{
    QFETCH(int, format);
    QFETCH(int, page);
    TDAVidarExport dialog;
    // Starts on the third page, which no row expects, so the right page can only come from the
    // click.
    dialog.pages->setCurrentIndex(2);
    // button() looks the format up by its id in the group, not by its place on the page.
    dialog.forma->button(format)->click();
    QCOMPARE(dialog.pages->currentIndex(), page);
    QCOMPARE(int(dialog.options().format), format);
}

void TestDAVidarExport::optionsFollowControls()
{
    TDAVidarExport dialog;
    dialog.fejlec->setChecked(true);
    dialog.mezodefs->setChecked(true);
    dialog.boolBox->setChecked(true);
    dialog.edDatum->setText(QStringLiteral("yyyy.mm.dd"));
    dialog.skit->setText(QStringLiteral("_"));
    // The box starts with "0". Cleared, it must reach the options as an empty string and not fall
    // back to the default.
    dialog.nkit->clear();
    dialog.njobb->setChecked(true);
    dialog.edtblname->setText(QStringLiteral("cél"));
    dialog.cbcols->setChecked(true);
    dialog.edsorv->setText(QStringLiteral(";|"));
    dialog.cblnbreak->setChecked(true);
    dialog.cbOEM->setChecked(true);
    dialog.cbdelete->setChecked(true);
    // Id 2 in this group has to come out as MemoTextFile.
    dialog.rgMEMO->button(2)->click();
    // The options are copied at this point, so every control has to be set before it.
    const TableExportOptions o = dialog.options();
    // Covers the eight check boxes ticked above, each of which feeds one flag.
    QVERIFY(o.header && o.fieldDefs && o.boolAsNumber && o.numbersRight && o.listColumns &&
            o.breakPerColumn && o.oem && o.deleteFirst);
    QCOMPARE(o.dateFormat, QStringLiteral("yyyy.mm.dd"));
    // skit feeds the padding of texts and nkit that of numbers; the different values here would
    // reveal a swap.
    QCOMPARE(o.textPad, QStringLiteral("_"));
    QCOMPARE(o.numberPad, QString());
    QCOMPARE(o.tableName, QStringLiteral("cél"));
    QCOMPARE(o.lineEnd, QStringLiteral(";|"));
    QCOMPARE(o.memoMode, TableExportOptions::MemoTextFile);
    // Text values are always SQL literals: the delimiter cannot be changed.
    QVERIFY(!dialog.edSep->isEnabled());
    QCOMPARE(dialog.edSep->text(), QStringLiteral("'"));
}

// The fixed-width and per-line formats share both the suffix and the filter; the other three have
// their own.
void TestDAVidarExport::saveDialogNames_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("filter");
    QTest::newRow("csv") << 0 << QStringLiteral(".csv") << 4;
    QTest::newRow("fixed") << 1 << QStringLiteral(".txt") << 2;
    QTest::newRow("html") << 2 << QStringLiteral(".html") << 1;
    QTest::newRow("insert") << 3 << QStringLiteral(".sql") << 7;
    QTest::newRow("per line") << 4 << QStringLiteral(".txt") << 2;
}

void TestDAVidarExport::saveDialogNames()
{
    QFETCH(int, format);
    QFETCH(QString, suffix);
    QFETCH(int, filter);
    // Both functions are static, so the names can be checked without building a dialog.
    QCOMPARE(TDAVidarExport::fileSuffix(TableExportOptions::Format(format)), suffix);
    QCOMPARE(TDAVidarExport::filterIndex(TableExportOptions::Format(format)), filter);
}

QUIB_TEST_MAIN(TestDAVidarExport)
#include "tst_davidarexport.moc"
