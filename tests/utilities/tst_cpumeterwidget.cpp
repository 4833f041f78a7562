/*
 * Runs the processor meter against a fake /proc folder and compares single pixels of its grabbed
 * picture with known colours. StatFixture writes the counters, setSettings puts interval, length
 * and colours into the global Options, and makeMeter builds a meter that reads both. That order
 * matters: the settings have to be in Options before ApplySettings runs, and the first counters
 * have to be on disk before a meter looks at them. A load comes from the growth between two
 * writes, so the load tests write twice and call the timer's slot in between or after.
 */
#include "frame/options.h"
#include "frame/quibmain.h"
#include "messageanswers.h"
#include "quibtest.h"
#include "shared/colorpanel.h"
#include "utilities/cpumeter.h"
#include "utilities/systemcommands.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// Four clearly different colours, so that one pixel tells which part was painted there. The first
// three go through the settings; the red is set nowhere here and is what the separator between
// processors is expected to use.
const QColor kMeterBackground(10, 20, 30);
const QColor kMeterBorder(0, 0, 200);
const QColor kMeterGraph(250, 250, 0);
const QColor kMeterRed(255, 0, 0);

// A /proc/stat whose processors have been busy busy[i] of every 100 jiffies
// counted so far, times rounds.
class StatFixture
{
public:
    // Opening a file for writing does not create its folder, so write() would fail without this.
    StatFixture() { QDir().mkpath(root()); }
    QString root() const { return m_dir.path() + QStringLiteral("/proc"); }

    // The counters are totals since the start, so only the difference between two calls makes a
    // load. With 50 percent, round 1 gives 50 busy and 50 idle, round 3 gives 150 and 150: 100
    // busy of 200 new jiffies, again 50 percent. The summary line stays at zero, so the expected
    // loads can only come from the cpu0, cpu1 lines.
    void write(const QList<int> &busyPercent, int rounds)
    {
        QByteArray text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
        for (int i = 0; i < busyPercent.size(); ++i) {
            const qint64 busy = qint64(busyPercent.at(i)) * rounds;
            const qint64 idle = qint64(100 - busyPercent.at(i)) * rounds;
            text += "cpu" + QByteArray::number(i) + ' ' + QByteArray::number(busy) + " 0 0 " +
                    QByteArray::number(idle) + " 0 0 0 0 0 0\n";
        }
        QFile file(root() + QStringLiteral("/stat"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private:
    // Deletes the folder with the fixture, so the fixture has to be declared before the meter that
    // reads from it.
    QTemporaryDir m_dir;
};

// RGB32 has no transparency, so each pixel comes back opaque and equals the opaque constants
// above. The coordinates in the tests assume one image pixel per widget pixel.
QImage grabBox(TCpuMeter &meter)
{
    return meter.pbCPU->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestCpuMeterWidget : public QObject
{
    Q_OBJECT

private:
    // Declared before the options, which are built on this window and so have to go first.
    std::unique_ptr<TQuibMain> m_main;
    std::unique_ptr<TOptions> m_options;

    // Changes only the controls of the settings dialog. A meter sees the new values at its next
    // ApplySettings().
    void setSettings(bool shown, int interval, int length)
    {
        Options->cbCPU->setChecked(shown);
        Options->seCPU->setValue(interval);
        Options->seCPUT->setValue(length);
        Options->ProcBG->setColor(kMeterBackground);
        Options->ProcBorder->setColor(kMeterBorder);
        Options->ProcGraf->setColor(kMeterGraph);
    }

    // A meter of 200 x 41 pixels on the fixture's processors.
    std::unique_ptr<TCpuMeter> makeMeter(const StatFixture &fixture)
    {
        auto meter = std::make_unique<TCpuMeter>(nullptr, fixture.root());
        meter->ApplySettings();
        meter->resize(200, meter->sizeHint().height());
        meter->show();
        // Set by hand after show(), so that the pixel positions in the tests rest on a box of
        // exactly 200 pixels width and not on what the layout gave it.
        meter->pbCPU->resize(200, TCpuMeter::DefaultHeight);
        return meter;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QuibTest::resetSandbox();
        m_main = std::make_unique<TQuibMain>();
        // Applying the settings reports the missing HTML tag list.
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        m_options = std::make_unique<TOptions>(m_main.get());
        // setSettings() writes through the global pointer, so it has to be the object made here.
        QCOMPARE(Options, m_options.get());
    }

    void cleanupTestCase()
    {
        // The options hold on to the main window, so they are destroyed while it still exists.
        m_options.reset();
        m_main.reset();
    }

    void timerFollowsTheSettings()
    {
        // This meter is never shown by the test itself, so ApplySettings() has to do the showing
        // and hiding. isHidden() reads a widget's own state and does not depend on its parents
        // being visible.
        StatFixture fixture;
        fixture.write({0}, 1);
        TCpuMeter meter(nullptr, fixture.root());
        setSettings(true, 700, 40);
        meter.ApplySettings();
        QVERIFY(meter.tmrCPU->isActive());
        QCOMPARE(meter.tmrCPU->interval(), 700);
        QCOMPARE(meter.CpuHistoryLength(), 40);
        QVERIFY(!meter.isHidden());
        QVERIFY(!meter.cbCPU->isHidden());
        QVERIFY(!meter.splCPU->isHidden());
        QCOMPARE(meter.cbCPU->palette().color(QPalette::Window), kMeterBackground);

        // Switching the meter off stops the timer, yet the new interval and length are still taken
        // over, ready for when it is switched on again.
        setSettings(false, 1500, 300);
        meter.ApplySettings();
        QVERIFY(!meter.tmrCPU->isActive());
        QCOMPARE(meter.tmrCPU->interval(), 1500);
        QCOMPARE(meter.CpuHistoryLength(), 300);
        QVERIFY(meter.isHidden());
        QVERIFY(meter.cbCPU->isHidden());
        QVERIFY(meter.splCPU->isHidden());
    }

    void stripIs41PixelsHighAndKeepsItsMinimum()
    {
        StatFixture fixture;
        fixture.write({0}, 1);
        TCpuMeter meter(nullptr, fixture.root());
        QCOMPARE(meter.cbCPU->minimumHeight(), 41);
        // A height of 5 is raised to the minimum, while 300 further down is taken as it is.
        meter.setStripHeight(5);
        QCOMPARE(meter.cbCPU->minimumHeight(), TCpuMeter::MinimumHeight);
        meter.setStripHeight(300);
        QCOMPARE(meter.cbCPU->maximumHeight(), 300);
    }

    void paintsWithTheSettingsColoursAndLength()
    {
        StatFixture fixture;
        fixture.write({0}, 1);
        setSettings(true, 500, 20);
        auto meter = makeMeter(fixture);
        QCOMPARE(meter->pbCPU->height(), 41);
        const QImage image = grabBox(*meter);
        QCOMPARE(image.height(), 41);
        // kMeterBackground between the grid lines, right of the value text.
        QCOMPARE(image.pixelColor(55, 25), kMeterBackground);
        // Height 41: four grid rows, lines at 10, 20 and 30; columns every ten pixels.
        for (int y : {10, 20, 30})
            QCOMPARE(image.pixelColor(55, y), kMeterBorder);
        // Rows 15 and 35 lie between grid lines, and x = 55 lies between the columns at 50 and 60.
        // The line colour found at x = 55 therefore comes from a horizontal line, and the one at y
        // = 25 below from a vertical line.
        QCOMPARE(image.pixelColor(55, 15), kMeterBackground);
        QCOMPARE(image.pixelColor(55, 35), kMeterBackground);
        QCOMPARE(image.pixelColor(50, 25), kMeterBorder);
        QCOMPARE(image.pixelColor(60, 25), kMeterBorder);
        // Load 0 lies on the bottom row; with 20 samples the graph spans
        // 18/20 of the column: up to x = 180.
        QCOMPARE(image.pixelColor(175, 40), kMeterGraph);
        QCOMPARE(image.pixelColor(180, 40), kMeterGraph);
        // Past x = 180 the bottom row shows the background, which also proves that no grid line
        // runs at y = 40.
        QCOMPARE(image.pixelColor(185, 40), kMeterBackground);
        // One processor: no separator.
        for (int x = 1; x < 200; ++x)
            QVERIFY2(image.pixelColor(x, 25) != kMeterRed, qPrintable(QString::number(x)));
        // The newest value is written in the graph colour at the top left.
        bool text = false;
        // With load 0 the graph stays on the bottom row, so its colour in this corner can only
        // come from the text.
        for (int y = 0; y < 12 && !text; ++y) {
            for (int x = 2; x < 30 && !text; ++x)
                text = image.pixelColor(x, y) == kMeterGraph;
        }
        QVERIFY(text);
    }

    void longerHistorySpansMoreOfTheColumn()
    {
        StatFixture fixture;
        fixture.write({0}, 1);
        setSettings(true, 500, 100);
        auto meter = makeMeter(fixture);
        const QImage image = grabBox(*meter);
        // 98/100 of 200 pixels.
        QCOMPARE(image.pixelColor(195, 40), kMeterGraph);
        // 98 * 200 / 100 = 196, so the graph has to end between the two probes. Neither is a
        // multiple of ten, so no grid column can be mistaken for it. With 20 samples x = 195 would
        // already be background.
        QCOMPARE(image.pixelColor(197, 40), kMeterBackground);
    }

    void tickDrawsTheNewLoadPerProcessor()
    {
        StatFixture fixture;
        fixture.write({50, 100}, 1);
        setSettings(true, 500, 20);
        auto meter = makeMeter(fixture);
        QCOMPARE(meter->processorCount(), 2);
        // Since the first sample processor 0 was busy half the time, 1 all the time.
        fixture.write({50, 100}, 3);
        // The slot is called directly, so the sample does not depend on when the timer fires.
        // Processor 0 went from 50 to 150 busy out of 200 new jiffies, processor 1 from 100 to 300
        // out of 200.
        meter->tmrCPUTimer();
        QCOMPARE(meter->history().newest().load[0], 50);
        QCOMPARE(meter->history().newest().load[1], 100);
        const QImage image = grabBox(*meter);
        // Two columns of 100 pixels with the red separator between them.
        QCOMPARE(image.pixelColor(100, 25), kMeterRed);
        // The newest point: column width 100, 20 samples, x = 90 and 190;
        // 50 % at y = 40 - 20, 100 % at y = 0.
        QCOMPARE(image.pixelColor(90, 20), kMeterGraph);
        QCOMPARE(image.pixelColor(190, 0), kMeterGraph);
        // Right of the newest point and off the grid, so nothing is drawn here.
        QCOMPARE(image.pixelColor(93, 25), kMeterBackground);
    }

    void unreadableCountersKeepTheMeterRunning()
    {
        StatFixture fixture;
        fixture.write({30}, 1);
        setSettings(true, 500, 20);
        auto meter = makeMeter(fixture);
        meter->processorCount();
        fixture.write({30}, 2);
        meter->tmrCPUTimer();
        QCOMPARE(meter->history().newest().load[0], 30);
        // From here on the counters cannot be read. The tick must repeat the last load instead of
        // recording zero or stopping the timer.
        QFile::remove(fixture.root() + QStringLiteral("/stat"));
        meter->tmrCPUTimer();
        // The history moved on with the last value.
        QCOMPARE(meter->history().newest().load[0], 30);
        QCOMPARE(meter->history().entry(meter->history().length() - 1).load[0], 30);
        QVERIFY(meter->tmrCPU->isActive());
    }

    void registeredMeterSitsAtTheTopOfTheMainWindow()
    {
        TQuibMain main;
        MessageAnswers answers;
        answers.press(QStringLiteral("OK"));
        TOptions options(&main);
        options.cbCPU->setChecked(true);
        options.seCPU->setValue(900);
        // The settings are filled in before this call, since the meter made by it is expected to
        // start with the 900 ms already applied.
        RegisterSystemCommands(&main);
        TCpuMeter *meter = SystemCpuMeter();
        QVERIFY(meter);
        QWidget *central = main.menuPanel->parentWidget();
        QCOMPARE(meter->parentWidget(), central);
        auto *column = qobject_cast<QBoxLayout *>(central->layout());
        QVERIFY(column);
        // Index 0 in the vertical layout is the place above everything else, the menu panel
        // included.
        QCOMPARE(column->indexOf(meter), 0);
        QVERIFY(!meter->isHidden());
        QCOMPARE(meter->tmrCPU->interval(), 900);

        // The settings dialog's OK applies the settings again.
        options.cbCPU->setChecked(false);
        // The test does not call ApplySettings() itself, so the hiding below shows that accept()
        // reaches the registered meter.
        options.accept();
        QVERIFY(meter->isHidden());
        QVERIFY(!meter->tmrCPU->isActive());
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the include below
// is needed and has to carry this file's name.
QUIB_TEST_MAIN(TestCpuMeterWidget)
#include "tst_cpumeterwidget.moc"
