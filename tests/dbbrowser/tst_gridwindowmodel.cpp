#include "dbbrowser/gridwindowmodel.h"
#include "quibtest.h"

#include <QAbstractItemModelTester>
#include <QStandardItemModel>

// The grid's window over a result: which rows it shows after the result
// changes around it, checked against the result itself and by Qt's model
// tester (which fails on signals that do not match the rows).
class TestGridWindowModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsPartOfTheRows();
    void followsChangesOfTheRows_data();
    void followsChangesOfTheRows();
    void growsWithTheResult();

private:
    // A result of rows rows whose first cell names the row ("r0", "r1", ...).
    static std::unique_ptr<QStandardItemModel> result(int rows);
    // Whether every row of the window is the result's row offset() + row.
    static bool showsSource(const GridWindowModel &window);
};

std::unique_ptr<QStandardItemModel> TestGridWindowModel::result(int rows)
{
    auto model = std::make_unique<QStandardItemModel>(rows, 2);
    for (int row = 0; row < rows; ++row) {
        model->setItem(row, 0, new QStandardItem(QStringLiteral("r%1").arg(row)));
        model->setItem(row, 1, new QStandardItem(QString::number(row * 10)));
    }
    return model;
}

bool TestGridWindowModel::showsSource(const GridWindowModel &window)
{
    const QAbstractItemModel *source = window.sourceModel();
    if (window.rowCount() != qMin(window.windowSize(), source->rowCount() - window.offset()))
        return false;
    for (int row = 0; row < window.rowCount(); ++row) {
        for (int column = 0; column < 2; ++column) {
            if (window.index(row, column).data() !=
                source->index(window.offset() + row, column).data())
                return false;
        }
    }
    return true;
}

void TestGridWindowModel::showsPartOfTheRows()
{
    const auto source = result(100);
    GridWindowModel window;
    QAbstractItemModelTester tester(&window,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    window.setWindowSize(10);
    window.setSourceModel(source.get());
    QCOMPARE(window.rowCount(), 10);
    QCOMPARE(window.columnCount(), 2);
    QVERIFY(window.isWindowed());
    QCOMPARE(window.index(9, 0).data().toString(), QStringLiteral("r9"));

    // The window stays inside the result.
    window.setOffset(95);
    QCOMPARE(window.offset(), 90);
    QCOMPARE(window.index(0, 0).data().toString(), QStringLiteral("r90"));
    QVERIFY(showsSource(window));
    // The row numbers are the result's.
    QCOMPARE(window.headerData(0, Qt::Vertical), source->headerData(90, Qt::Vertical));
    QCOMPARE(window.toSource(3), 93);
    QCOMPARE(window.fromSource(93), 3);
    QCOMPARE(window.fromSource(89), -1);

    // A cursor follows its row while the window moves, and is lost when the
    // row leaves.
    QPersistentModelIndex cursor(window.index(5, 1));
    window.setOffset(88);
    QCOMPARE(cursor.row(), 7);
    QCOMPARE(cursor.data().toString(), QStringLiteral("950"));
    window.centreOn(20);
    QCOMPARE(window.offset(), 15);
    QVERIFY(!cursor.isValid());

    // Changes reach the result's row.
    QVERIFY(window.setData(window.index(0, 1), QStringLiteral("changed")));
    QCOMPARE(source->item(15, 1)->text(), QStringLiteral("changed"));

    // A result that fits is shown whole.
    const auto small = result(4);
    window.setSourceModel(small.get());
    QCOMPARE(window.rowCount(), 4);
    QVERIFY(!window.isWindowed());
    window.setOffset(2);
    QCOMPARE(window.offset(), 0);
}

void TestGridWindowModel::followsChangesOfTheRows_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("newOffset");
    QTest::addColumn<QString>("firstShown");
    // The window shows rows 50 to 59 of 100 before each change.
    QTest::newRow("insert before") << 50 << true << 10 << 3 << 53 << "r50";
    QTest::newRow("insert at start") << 50 << true << 50 << 2 << 50 << "";
    QTest::newRow("insert inside") << 50 << true << 55 << 3 << 50 << "r50";
    QTest::newRow("insert more than fits") << 50 << true << 52 << 30 << 50 << "r50";
    QTest::newRow("insert after") << 50 << true << 60 << 5 << 50 << "r50";
    QTest::newRow("remove before") << 50 << false << 10 << 5 << 45 << "r50";
    QTest::newRow("remove inside") << 50 << false << 52 << 2 << 50 << "r50";
    QTest::newRow("remove across start") << 50 << false << 45 << 10 << 45 << "r55";
    QTest::newRow("remove the window") << 50 << false << 40 << 30 << 40 << "r70";
    QTest::newRow("remove after") << 50 << false << 70 << 5 << 50 << "r50";
    QTest::newRow("remove to the end") << 90 << false << 95 << 5 << 90 << "r90";
}

void TestGridWindowModel::followsChangesOfTheRows()
{
    QFETCH(int, offset);
    QFETCH(bool, insert);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(int, newOffset);
    QFETCH(QString, firstShown);
    const auto source = result(100);
    GridWindowModel window;
    window.setWindowSize(10);
    window.setSourceModel(source.get());
    QAbstractItemModelTester tester(&window,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    window.setOffset(offset);
    QCOMPARE(window.offset(), offset);
    if (insert)
        QVERIFY(source->insertRows(first, count));
    else
        QVERIFY(source->removeRows(first, count));
    QCOMPARE(window.offset(), newOffset);
    QCOMPARE(window.index(0, 0).data().toString(), firstShown);
    QVERIFY(showsSource(window));
}

void TestGridWindowModel::growsWithTheResult()
{
    // Rows that arrive at the end fill the window up to its size, and a
    // view scrolled to its end asks for more only there.
    const auto source = result(4);
    GridWindowModel window;
    window.setWindowSize(10);
    window.setSourceModel(source.get());
    QAbstractItemModelTester tester(&window,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&window, &GridWindowModel::windowChanged);
    QVERIFY(source->insertRows(4, 20));
    for (int row = 4; row < 24; ++row)
        source->setItem(row, 0, new QStandardItem(QStringLiteral("r%1").arg(row)));
    QCOMPARE(window.rowCount(), 10);
    QVERIFY(showsSource(window));
    QVERIFY(changed.count() >= 1);
    QVERIFY(window.isWindowed());
    // Through the window a row is inserted where the result has it.
    window.setOffset(12);
    QVERIFY(window.insertRows(1, 1));
    QCOMPARE(source->rowCount(), 25);
    QCOMPARE(window.index(2, 0).data().toString(), QStringLiteral("r13"));
    QVERIFY(window.removeRows(0, 2));
    QCOMPARE(source->item(12, 0)->text(), QStringLiteral("r13"));
    QVERIFY(showsSource(window));
}

QUIB_TEST_MAIN(TestGridWindowModel)
#include "tst_gridwindowmodel.moc"
