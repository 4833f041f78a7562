/*
 * Paints the CPU meter into off-screen images and checks single pixels, then tests the sample
 * history and the tick that feeds it. Background, grid, graph and separators have distinct flat
 * colours, so a pixel's colour tells which layer was drawn last. The value texts share the graph's
 * colour, so graph checks have to avoid the text band at the top. History entries count from 1,
 * the oldest, up to the newest. The tick test replaces the system's counters with a stat file in a
 * temporary directory.
 */
#include "platform/cpuload.h"
#include "quibtest.h"
#include "utilities/cpumeterpainter.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

const QColor Background(0, 0, 0);
const QColor Border(0, 128, 0);
const QColor Graph(0, 255, 0);
// The separator colour is not among the fields set in colors(); the painter is expected to use
// this red by itself.
const QColor Red(255, 0, 0);

CpuMeterColors colors()
{
    CpuMeterColors c;
    c.background = Background;
    c.border = Border;
    c.graph = Graph;
    return c;
}

QImage paint(int w, int h, const CpuHistory &history, int processors)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780); // 96 dpi, as on the screen
    image.setDotsPerMeterY(3780);
    // White is not one of the expected colours, so a pixel the painter leaves untouched fails its
    // comparison.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintCpuMeter(painter, QSize(w, h), history, processors, colors());
    return image;
}

QColor at(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

CpuHistory filled(int length, qint32 value)
{
    CpuHistory history(length);
    CpuLoadSample sample;
    sample.load.fill(value);
    // Pushing as many samples as the history holds replaces all its initial zeros, so the graph is
    // flat from end to end.
    for (int i = 0; i < length; ++i)
        history.push(sample);
    return history;
}

// Height of the value texts at the top of each column.
int textHeight()
{
    // Font metrics depend on the device's resolution, so the probe needs the same dots per metre
    // as the images made by paint().
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDotsPerMeterX(3780);
    probe.setDotsPerMeterY(3780);
    return QFontMetrics(cpuMeterFont(), &probe).height() + 1;
}

QList<int> rowsWithColour(const QImage &image, int x, const QColor &colour)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        if (at(image, x, y) == colour)
            rows.append(y);
    }
    return rows;
}

} // namespace

class TestCpuMeter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows follow height / 15 rounded down, held between 4 and 20: 74 gives 4, 75 gives 5, and
    // 1000 would give 66 but stops at 20.
    void gridRows_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("rows");
        QTest::newRow("default strip") << 41 << 4; // 41 / 4 is below 15: still 4
        QTest::newRow("minimum") << 20 << 4;
        QTest::newRow("five rows") << 75 << 5;
        QTest::newRow("just below five") << 74 << 4;
        QTest::newRow("ten rows") << 150 << 10;
        QTest::newRow("twenty rows") << 300 << 20;
        QTest::newRow("never more than twenty") << 1000 << 20;
    }

    void gridRows()
    {
        QFETCH(int, height);
        QFETCH(int, rows);
        QCOMPARE(cpuMeterGridRows(height), rows);
    }

    void gridLinesOfTheDefaultStrip()
    {
        // Four grid rows in 41 pixels put the lines at multiples of 41 / 4, rounded down to 10.
        // The graph is read at x = 150 because it ends before the right edge.
        const QImage image = paint(200, 41, CpuHistory(), 1);
        // x = 195 lies between vertical grid lines and right of the text.
        QCOMPARE(rowsWithColour(image, 195, Border), (QList<int>{10, 20, 30}));
        // All loads 0: the graph runs along the bottom row.
        QCOMPARE(rowsWithColour(image, 150, Graph), QList<int>{40});
        QCOMPARE(at(image, 195, 15), Background);
        QCOMPARE(at(image, 195, 0), Background);
    }

    void nineteenGridLinesAt300()
    {
        const QImage image = paint(200, 300, CpuHistory(), 1);
        QList<int> expected;
        // Twenty grid rows have nineteen lines between them, from 15 to 285; the outer edges get
        // none.
        for (int j = 1; j < 20; ++j)
            expected.append(15 * j);
        QCOMPARE(rowsWithColour(image, 195, Border), expected);
        // Horizontal lines reach both edges.
        QCOMPARE(at(image, 0, 15), Border);
        QCOMPARE(at(image, 199, 285), Border);
    }

    void verticalGridEveryTenPixelsPerColumn()
    {
        const QImage image = paint(200, 41, CpuHistory(), 2);
        for (int x = 0; x < 200; ++x) {
            // Row 25 lies between the horizontal lines at 20 and 30 and above the zero graph at
            // row 40, so only vertical lines cross it. At x = 100 a grid line and the separator
            // coincide, and red has to win.
            const QColor expected = x == 100 ? Red : (x % 10 == 0 ? Border : Background);
            QCOMPARE(at(image, x, 25), expected);
        }
        // Grid columns restart at each column's left edge.
        const QImage odd = paint(150, 41, CpuHistory(), 2); // columns 75 wide
        // The second column starts at 75, so its first inner line is at 85. A line at 80 would
        // mean that the grid was counted from the image's left edge.
        QCOMPARE(at(odd, 70, 25), Border);
        QCOMPARE(at(odd, 75, 25), Red);
        QCOMPARE(at(odd, 85, 25), Border);
        QCOMPARE(at(odd, 80, 25), Background);
    }

    void separatorsBetweenColumns_data()
    {
        QTest::addColumn<int>("processors");
        QTest::addColumn<QList<int>>("separators");
        QTest::newRow("one processor") << 1 << QList<int>{};
        QTest::newRow("two") << 2 << QList<int>{200};
        // Column edges are i * 400 / 3 rounded down, giving 133 and 266.
        QTest::newRow("three") << 3 << QList<int>{133, 266};
        QTest::newRow("four") << 4 << QList<int>{100, 200, 300};
        // A sample holds four loads, so more processors than that do not add columns.
        QTest::newRow("eight draws four") << 8 << QList<int>{100, 200, 300};
    }

    void separatorsBetweenColumns()
    {
        QFETCH(int, processors);
        QFETCH(QList<int>, separators);
        // Full load lifts the graph to the top row, so the separators have to cover the graph as
        // well as grid and text.
        const QImage image = paint(400, 41, filled(20, 100), processors);
        QList<int> redColumns;
        for (int x = 0; x < image.width(); ++x) {
            // For a fully red column both flags end up true, for one without red both end up
            // false. A partly red column makes them differ, and the comparison below fails.
            bool red = true;
            bool any = false;
            for (int y = 0; y < image.height(); ++y) {
                const bool pixelRed = at(image, x, y) == Red;
                red = red && pixelRed;
                any = any || pixelRed;
            }
            // A separator is red from top to bottom, over grid, graph and text.
            QCOMPARE(any, red);
            if (red)
                redColumns.append(x);
        }
        QCOMPARE(redColumns, separators);
    }

    void graphSpansAllButTwoSamples()
    {
        // Length 20: the graph covers 18/20 of the column.
        const QImage image = paint(200, 41, filled(20, 30), 1);
        // With H = 41 a load of 30 is 12 rows above the bottom row 40, so the graph runs along row
        // 28.
        const int y = 40 - 12; // (H - 1) - Trunc(30 / 100 * (H - 1))
        QList<int> graphColumns;
        for (int x = 0; x < 200; ++x) {
            if (at(image, x, y) == Graph)
                graphColumns.append(x);
        }
        QCOMPARE(graphColumns.constFirst(), 0);
        QCOMPARE(graphColumns.constLast(), 180);
        // Both end points are drawn, so a span of 180 pixels colours 181.
        QCOMPARE(graphColumns.size(), 181);

        // The same in the second of two columns: from 100 to 100 + 90.
        const QImage two = paint(200, 41, filled(20, 30), 2);
        // The second column is 100 wide and 18/20 of that is 90, so its graph ends at 190.
        QCOMPARE(at(two, 190, y), Graph);
        QCOMPARE(at(two, 191, y), Background);
        // The first column's graph ends at 90 and must not run on to the separator.
        QCOMPARE(at(two, 99, y), Background);
    }

    void secondSampleIsNotDrawn()
    {
        const int top = textHeight();
        const auto graphBelowText = [top](const QImage &image) {
            int count = 0;
            // The text band is skipped because it shares the graph's colour, and the bottom row
            // because zero loads are drawn there. What remains is the peak of the one raised
            // sample.
            for (int y = top; y < image.height() - 1; ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (at(image, x, y) == Graph)
                        ++count;
                }
            }
            return count;
        };
        CpuHistory second(20);
        // A peak in entry 2 leaves no trace, while peaks in entries 1 and 3 do. Leaving out one of
        // 20 samples gives 19 points and thus the 18 steps measured in
        // graphSpansAllButTwoSamples().
        second.entry(2).load[0] = 100;
        QCOMPARE(graphBelowText(paint(200, 41, second, 1)), 0);

        CpuHistory third(20);
        third.entry(3).load[0] = 100;
        QVERIFY(graphBelowText(paint(200, 41, third, 1)) > 0);

        CpuHistory first(20);
        first.entry(1).load[0] = 100;
        QVERIFY(graphBelowText(paint(200, 41, first, 1)) > 0);
    }

    void newestValueIsPrintedInEachColumn()
    {
        const int top = textHeight();
        // The rightmost text pixel of the band in [from, to).
        const auto textEnd = [top](const QImage &image, int from, int to) {
            int last = -1;
            for (int x = from; x < to; ++x) {
                for (int y = 0; y < top; ++y) {
                    if (at(image, x, y) == Graph)
                        last = x;
                }
            }
            return last;
        };
        const auto textStart = [top](const QImage &image, int from, int to) {
            for (int x = from; x < to; ++x) {
                for (int y = 0; y < top - 2; ++y) {
                    if (at(image, x, y) == Graph)
                        return x;
                }
            }
            return -1;
        };
        CpuHistory history(20);
        CpuLoadSample sample;
        // With two processors only the first two loads are drawn; the zeros fill the unused
        // places.
        sample.load = {100, 7, 0, 0};
        history.push(sample);
        const QImage image = paint(400, 100, history, 2);
        // Texts start two pixels right of their column's edge.
        QVERIFY(textStart(image, 0, 200) >= 2);
        // The range of 2 to 4 leaves room for the blank space a font may put before the first
        // digit.
        QVERIFY(textStart(image, 0, 200) <= 4);
        QVERIFY(textStart(image, 200, 400) >= 202);
        QVERIFY(textStart(image, 200, 400) <= 204);
        // "100 %" is wider than "7 %".
        QVERIFY(textEnd(image, 0, 200) - 0 > textEnd(image, 200, 400) - 200);
    }

    void separatorIsRedrawnOverText()
    {
        CpuHistory history(20);
        CpuLoadSample sample;
        sample.load = {100, 100, 0, 0};
        history.push(sample);
        // Columns 20 pixels wide: "100 %" runs over the next separator.
        const QImage image = paint(40, 41, history, 2);
        for (int y = 0; y < 41; ++y)
            QCOMPARE(at(image, 20, y), Red);
        // Row 5 is above the first horizontal grid line, and x = 21 to 23 miss the vertical ones,
        // so any colour other than background here comes from text beside the separator.
        QVERIFY(at(image, 21, 5) != Background || at(image, 22, 5) != Background ||
                at(image, 23, 5) != Background);
    }

    void historyKeepsNewestSamples()
    {
        // Lengths out of range are moved to the nearest limit instead of being refused, in the
        // constructor as in setLength().
        CpuHistory history(5);
        QCOMPARE(history.length(), CpuHistory::MinLength);
        history.setLength(1000);
        QCOMPARE(history.length(), CpuHistory::MaxLength);
        history.setLength(20);
        // 25 samples go into 20 places: 1 to 5 drop out, leaving 6 as the oldest and 25 as the
        // newest.
        for (int i = 1; i <= 25; ++i) {
            CpuLoadSample sample;
            sample.load[0] = i;
            history.push(sample);
        }
        QCOMPARE(history.entry(1).load[0], 6);
        QCOMPARE(history.newest().load[0], 25);
        // Growing adds ten zero entries at the old end, so the value 6 moves from entry 1 to entry
        // 11. Shrinking later removes entries from that same end.
        history.setLength(30);
        QCOMPARE(history.entry(1).load[0], 0);
        QCOMPARE(history.entry(11).load[0], 6);
        QCOMPARE(history.newest().load[0], 25);
        history.setLength(20);
        QCOMPARE(history.entry(1).load[0], 6);
        QCOMPARE(history.newest().load[0], 25);
    }

    void tickSamplesTheFirstFourProcessors()
    {
        QTemporaryDir dir;
        const auto write = [&dir](int step) {
            QFile file(dir.filePath(QStringLiteral("stat")));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("cpu  0 0 0 0 0 0 0 0 0 0\n");
            for (int i = 0; i < 6; ++i) {
                // From step 0 to step 1 processor i gains 10 * (i + 1) busy ticks out of 100 in
                // total. For the first one busy goes from 0 to 10 and idle from 500 to 590, which
                // is a load of 10 percent.
                const int busy = step * (i + 1) * 10;
                file.write("cpu" + QByteArray::number(i) + ' ' + QByteArray::number(busy) +
                           " 0 0 " + QByteArray::number(step * 100 - busy + 500) +
                           " 0 0 0 0 0 0\n");
            }
        };
        CpuLoad cpu(dir.path());
        CpuHistory history(20);
        write(0);
        QVERIFY(cpuMeterTick(history, cpu));
        QCOMPARE(history.newest().load, (std::array<qint32, 4>{0, 0, 0, 0}));
        write(1);
        QVERIFY(cpuMeterTick(history, cpu));
        // The file lists six processors, but a sample keeps the first four. The summary line stays
        // at zero, so the loads must come from the single processors' lines.
        QCOMPARE(history.newest().load, (std::array<qint32, 4>{10, 20, 30, 40}));
        QCOMPARE(history.entry(19).load, (std::array<qint32, 4>{0, 0, 0, 0}));

        // Unreadable counters: the history still moves on.
        QFile::remove(dir.filePath(QStringLiteral("stat")));
        // The tick reports the failure but still pushes an entry, which moves the last good sample
        // from 20 to 19 and keeps the graph advancing.
        QVERIFY(!cpuMeterTick(history, cpu));
        QCOMPARE(history.entry(19).load, (std::array<qint32, 4>{10, 20, 30, 40}));
    }
};

QUIB_TEST_MAIN(TestCpuMeter)
#include "tst_cpumeter.moc"
