/*
 * Feeds CpuLoad hand-made counter files and checks the load it derives from the difference of two
 * samples. StatFixture keeps a temporary directory whose stat file is rewritten between samples;
 * the CpuLoad object gets that directory as its root and reads the file anew at each
 * sampleProcessorLoad(). The order write, sample, write, sample is therefore what makes a
 * measurement, and a single sample gives a load of zero. The last test reads the counters of the
 * running system instead.
 */
#include "platform/cpuload.h"
#include "quibtest.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

// Writes <root>/stat with a total line and one line per processor; each
// processor is given as "user system idle iowait".
class StatFixture
{
public:
    // QVERIFY leaves the function it stands in by a plain return, so it can be used in a
    // constructor or a void function but not in one that returns a value.
    StatFixture() { QVERIFY(m_dir.isValid()); }
    QString root() const { return m_dir.path(); }

    void write(const QByteArray &cpuLines)
    {
        QFile file(m_dir.filePath(QStringLiteral("stat")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The total line is zero in every sample, so the fixture serves the tests of single
        // processors; totalLineGivesTotalLoad writes a file of its own.
        file.write("cpu  0 0 0 0 0 0 0 0 0 0\n");
        file.write(cpuLines);
        file.write("intr 12345 0 0\nctxt 999\nbtime 1700000000\nprocesses 42\n");
    }

    // A processor line: user nice system idle iowait irq softirq steal guest guest_nice.
    static QByteArray line(int cpu, quint64 user, quint64 system, quint64 idle, quint64 iowait = 0,
                           quint64 guest = 0)
    {
        return "cpu" + QByteArray::number(cpu) + ' ' + QByteArray::number(user) + " 0 " +
               QByteArray::number(system) + ' ' + QByteArray::number(idle) + ' ' +
               QByteArray::number(iowait) + " 0 0 0 " + QByteArray::number(guest) + " 0\n";
    }

private:
    // Removes the directory with its stat file when the fixture goes out of scope, so a test has
    // to keep the fixture as long as it samples.
    QTemporaryDir m_dir;
};

class TestCpuLoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstSampleIsZero()
    {
        StatFixture fixture;
        fixture.write(StatFixture::line(0, 900, 50, 50) + StatFixture::line(1, 10, 10, 980));
        CpuLoad cpu(fixture.root());
        QVERIFY(cpu.sampleProcessorLoad());
        QCOMPARE(cpu.processorCount(), 2);
        // Counters since boot say 95 % busy; nothing has been measured yet.
        QCOMPARE(cpu.processorLoadPercent(0), 0);
        QCOMPARE(cpu.processorLoad(0), 0.0);
        QCOMPARE(cpu.totalLoadPercent(), 0);
    }

    void loadFromTwoSamples_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("percent");

        // 300 jiffies passed, 100 of them idle.
        QTest::newRow("busy two thirds")
            << StatFixture::line(0, 100, 100, 800) << StatFixture::line(0, 250, 150, 900) << 66;
        // User time grows by 50 and I/O wait by 150: 50 busy of 200 is 25 %. With the wait counted
        // as work it would be 100 %.
        QTest::newRow("waiting for I/O is idle") << StatFixture::line(0, 100, 100, 800, 0)
                                                 << StatFixture::line(0, 150, 100, 800, 150) << 25;
        // User time and idle time both grow by 100, which is 50 %. The 100 of guest time are
        // already inside the user time; added once more they would give 200 of 300, 66 %.
        QTest::newRow("guest time is part of user time")
            << StatFixture::line(0, 100, 0, 100, 0, 0) << StatFixture::line(0, 200, 0, 200, 0, 100)
            << 50;
        QTest::newRow("fully busy")
            << StatFixture::line(0, 0, 0, 100) << StatFixture::line(0, 40, 60, 100) << 100;
        QTest::newRow("idle") << StatFixture::line(0, 10, 10, 100)
                              << StatFixture::line(0, 10, 10, 300) << 0;
        // No time has passed between the samples, so the total difference is zero and must not be
        // divided by.
        QTest::newRow("unchanged counters")
            << StatFixture::line(0, 10, 10, 100) << StatFixture::line(0, 10, 10, 100) << 0;
        // User time grows by 100 while I/O wait falls from 50 to 40. Taken as it is, the
        // difference of -10 would make 100 busy of 90; the load still has to be 100.
        QTest::newRow("I/O wait stepping back") << StatFixture::line(0, 100, 0, 100, 50)
                                                << StatFixture::line(0, 200, 0, 100, 40) << 100;
    }

    void loadFromTwoSamples()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(int, percent);
        StatFixture fixture;
        // Made before the stat file exists: constructing the object must not depend on a readable
        // file.
        CpuLoad cpu(fixture.root());
        fixture.write(before);
        QVERIFY(cpu.sampleProcessorLoad());
        fixture.write(after);
        QVERIFY(cpu.sampleProcessorLoad());
        QCOMPARE(cpu.processorLoadPercent(0), percent);
        // The percentage is truncated and the fraction is not: 200 of 300 gives 66 beside 66.67,
        // so the two may differ by less than one.
        QVERIFY(qAbs(cpu.processorLoad(0) * 100 - percent) < 1.0);
    }

    void eightProcessorsEachWithItsLoad()
    {
        StatFixture fixture;
        QByteArray before, after;
        for (int i = 0; i < 8; ++i) {
            // With a first sample of zeros, the counters of the second are the differences
            // themselves.
            before += StatFixture::line(i, 0, 0, 0);
            // Processor i is busy i * 10 of 100 jiffies.
            after += StatFixture::line(i, quint64(i) * 10, 0, 100 - quint64(i) * 10);
        }
        CpuLoad cpu(fixture.root());
        fixture.write(before);
        // This call takes the first of the two samples. Without it the sample below would be the
        // first one, and each load would be 0.
        QCOMPARE(cpu.processorCount(), 8); // samples on first use
        fixture.write(after);
        QVERIFY(cpu.sampleProcessorLoad());
        for (int i = 0; i < 8; ++i)
            QCOMPARE(cpu.processorLoadPercent(i), i * 10);
    }

    void totalLineGivesTotalLoad()
    {
        QTemporaryDir dir;
        const auto write = [&dir](const QByteArray &text) {
            QFile file(dir.filePath(QStringLiteral("stat")));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        };
        CpuLoad cpu(dir.path());
        write("cpu  100 0 100 800 0 0 0 0 0 0\ncpu0 100 0 100 800 0 0 0 0 0 0\n");
        QVERIFY(cpu.sampleProcessorLoad());
        write("cpu  400 0 100 1300 0 0 0 0 0 0\ncpu0 400 0 100 1300 0 0 0 0 0 0\n");
        QVERIFY(cpu.sampleProcessorLoad());
        // User time grows by 300 and idle time by 500, so the load is 300 / 800 = 0.375, and 37 as
        // a whole percentage.
        QCOMPARE(cpu.totalLoadPercent(), 37); // 300 busy of 800, truncated
        QCOMPARE(cpu.totalLoad(), 0.375);
    }

    void consumersKeepTheirOwnPreviousSample()
    {
        StatFixture fixture;
        // Both objects read the same file, but meter samples three times and window only at the
        // first and the last state. A previous sample shared between them would give window the
        // same 0 % as meter.
        CpuLoad meter(fixture.root());
        CpuLoad window(fixture.root());
        fixture.write(StatFixture::line(0, 0, 0, 0));
        QVERIFY(meter.sampleProcessorLoad());
        QVERIFY(window.sampleProcessorLoad());

        fixture.write(StatFixture::line(0, 100, 0, 0)); // fully busy
        QVERIFY(meter.sampleProcessorLoad());
        QCOMPARE(meter.processorLoadPercent(0), 100);

        fixture.write(StatFixture::line(0, 100, 0, 100)); // then idle
        QVERIFY(meter.sampleProcessorLoad());
        QVERIFY(window.sampleProcessorLoad());
        QCOMPARE(meter.processorLoadPercent(0), 0);
        // The window measures from its own previous sample: half busy.
        QCOMPARE(window.processorLoadPercent(0), 50);
    }

    void processorsMatchedByNumber()
    {
        StatFixture fixture;
        CpuLoad cpu(fixture.root());
        fixture.write(StatFixture::line(0, 0, 0, 0) + StatFixture::line(1, 0, 0, 0) +
                      StatFixture::line(2, 500, 0, 0));
        QVERIFY(cpu.sampleProcessorLoad());
        // Processor 1 went offline; processor 2 is now the second line.
        fixture.write(StatFixture::line(0, 50, 0, 50) + StatFixture::line(2, 500, 0, 100));
        QVERIFY(cpu.sampleProcessorLoad());
        QCOMPARE(cpu.processorCount(), 2);
        QCOMPARE(cpu.processorLoadPercent(0), 50);
        // Index 1 now stands for processor 2, whose user time stayed at 500 while idle time grew
        // by 100: 0 %. Measured against the second line of the earlier sample, the zeros of
        // processor 1, it would show 500 of 600, 83 %.
        QCOMPARE(cpu.processorLoadPercent(1), 0);
    }

    void indexOutOfBoundsThrows()
    {
        StatFixture fixture;
        fixture.write(StatFixture::line(0, 1, 1, 1));
        CpuLoad cpu(fixture.root());
        // Also takes the first sample, so the index checks below run against one known processor
        // and 0 is the only valid index.
        QCOMPARE(cpu.processorCount(), 1);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, cpu.processorLoad(1));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, cpu.processorLoadPercent(-1));
        try {
            cpu.processorLoad(4);
            QFAIL("no exception");
        } catch (const std::out_of_range &e) {
            QCOMPARE(QByteArray(e.what()), QByteArray("CPU index out of bounds"));
        }
    }

    void unreadableCountersKeepLastSample()
    {
        StatFixture fixture;
        CpuLoad missing(fixture.root());
        // Nothing has been written yet, so there is no stat file: sampling reports failure with a
        // text, and the queries answer 0 instead of throwing.
        QVERIFY(!missing.sampleProcessorLoad());
        QCOMPARE(missing.processorCount(), 0);
        QVERIFY(!missing.errorString().isEmpty());
        QCOMPARE(missing.totalLoadPercent(), 0);

        fixture.write(StatFixture::line(0, 0, 0, 0));
        CpuLoad cpu(fixture.root());
        QVERIFY(cpu.sampleProcessorLoad());
        fixture.write(StatFixture::line(0, 30, 0, 70));
        QVERIFY(cpu.sampleProcessorLoad());
        QVERIFY(QFile::remove(fixture.root() + QStringLiteral("/stat")));
        QVERIFY(!cpu.sampleProcessorLoad());
        // The failed sample replaced nothing: the load is still the 30 of 100 measured between the
        // two good ones.
        QCOMPARE(cpu.processorLoadPercent(0), 30);
    }

    void realCountersAreReadable()
    {
        CpuLoad cpu;
        QVERIFY(cpu.sampleProcessorLoad());
        QVERIFY(cpu.processorCount() >= 1);
        // Two samples in quick succession may see the same counters, so only the range from 0 to 1
        // can be checked, not a particular load.
        QVERIFY(cpu.sampleProcessorLoad());
        for (int i = 0; i < cpu.processorCount(); ++i) {
            QVERIFY(cpu.processorLoad(i) >= 0.0);
            QVERIFY(cpu.processorLoad(i) <= 1.0);
        }
    }
};

QUIB_TEST_MAIN(TestCpuLoad)
#include "tst_cpuload.moc"
