/*
 * Measures processor load by comparing two readings of the kernel's tick counters.
 * sampleProcessorLoad() reads and parses the file, moving the last sample into m_previous and the
 * new one into m_current. The load methods only compare these two, so sampleProcessorLoad() must
 * have succeeded twice before they can give anything but 0. Processors are addressed by their
 * position in the current sample but paired with the previous one by their number.
 */
#include "cpuload.h"

#include <QFile>

#include <stdexcept>

CpuLoad::CpuLoad(const QString &procRoot) : m_procRoot(procRoot) {}

bool CpuLoad::parse(const QByteArray &text, Sample &sample)
{
    sample = Sample();
    bool haveTotal = false;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith("cpu"))
            continue;
        // The total line has two spaces after "cpu"; simplified() merges them, as an empty field
        // would shift every counter by one.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The name and the first four counters, up to idle, are the least a line needs.
        if (fields.size() < 5)
            continue;
        Counters counters;
        const QByteArray name = fields.at(0);
        if (name == "cpu") {
            counters.cpu = -1;
        } else {
            bool ok = false;
            counters.cpu = name.mid(3).toInt(&ok);
            if (!ok || counters.cpu < 0)
                continue;
        }
        // user nice system idle iowait irq softirq steal guest guest_nice:
        // guest time is already part of user and nice, so only the first
        // eight make up the total. Time waiting for I/O is idle time.
        const int used = std::min<int>(fields.size() - 1, 8);
        bool valid = true;
        for (int i = 1; i <= used; ++i) {
            bool ok = false;
            const quint64 value = fields.at(i).toULongLong(&ok);
            if (!ok) {
                valid = false;
                break;
            }
            // For "cpu0 100 0 50 800 50" the total is 1000 and idle is 800 + 50 = 850.
            counters.total += value;
            if (i == 4 || i == 5)
                counters.idle += value;
        }
        if (!valid)
            continue;
        if (counters.cpu < 0) {
            sample.all = counters;
            haveTotal = true;
        } else {
            sample.processors.append(counters);
        }
    }
    // A total line alone is not enough: without at least one processor line the sample stays
    // invalid.
    if (sample.processors.isEmpty())
        return false;
    // Without a usable total line, the total is the sum over the processors.
    if (!haveTotal) {
        sample.all = Counters();
        for (const Counters &c : std::as_const(sample.processors)) {
            sample.all.idle += c.idle;
            sample.all.total += c.total;
        }
    }
    sample.valid = true;
    return true;
}

bool CpuLoad::sampleProcessorLoad()
{
    QFile file(m_procRoot + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return false;
    }
    // Files under /proc report size 0, so read until the end.
    const QByteArray text = file.readAll();
    // Parsing into a local sample leaves m_previous and m_current untouched when it fails.
    Sample sample;
    if (!parse(text, sample)) {
        m_error = QStringLiteral("No processor counters in %1").arg(file.fileName());
        return false;
    }
    m_error.clear();
    // The old sample must be moved before m_current is overwritten, or both would hold the same
    // reading and each load would be 0.
    m_previous = m_current;
    m_current = sample;
    return true;
}

int CpuLoad::processorCount()
{
    // This takes a single sample, so loads stay 0 until the next sampleProcessorLoad(). If the
    // reading fails, the processor list is empty and the count is 0.
    if (!m_current.valid)
        sampleProcessorLoad();
    return int(m_current.processors.size());
}

// The result points into m_previous and holds only until the next successful sample. It is null
// for a processor that was absent then, which the callers turn into a load of 0.
const CpuLoad::Counters *CpuLoad::previousFor(int cpu) const
{
    if (!m_previous.valid)
        return nullptr;
    // Processors taken offline drop out of the file, so match by number.
    for (const Counters &c : m_previous.processors) {
        if (c.cpu == cpu)
            return &c;
    }
    return nullptr;
}

const CpuLoad::Counters &CpuLoad::processorAt(int index) const
{
    if (index < 0 || index >= m_current.processors.size())
        throw std::out_of_range("CPU index out of bounds");
    return m_current.processors.at(index);
}

int CpuLoad::percent(const Counters &current, const Counters *previous)
{
    // The counters are unsigned, so a total that went backwards would wrap to a huge difference;
    // this also rules out division by zero below.
    if (!previous || current.total <= previous->total)
        return 0;
    const quint64 elapsed = current.total - previous->total;
    // Some kernels let the I/O wait counter step backwards.
    const quint64 idle = current.idle > previous->idle ? current.idle - previous->idle : 0;
    if (idle >= elapsed)
        return 0;
    // Multiplying before dividing keeps the fraction: 200 ticks with 150 idle give 50 * 100 / 200
    // = 25.
    return int((elapsed - idle) * 100 / elapsed);
}

double CpuLoad::fraction(const Counters &current, const Counters *previous)
{
    // The guards match those of percent(), so both forms agree apart from truncation.
    if (!previous || current.total <= previous->total)
        return 0.0;
    const quint64 elapsed = current.total - previous->total;
    const quint64 idle = current.idle > previous->idle ? current.idle - previous->idle : 0;
    if (idle >= elapsed)
        return 0.0;
    return double(elapsed - idle) / double(elapsed);
}

double CpuLoad::processorLoad(int index) const
{
    const Counters &current = processorAt(index);
    // The previous counters are looked up by processor number, not by index: with processor 1
    // offline, index 1 is processor 2.
    return fraction(current, previousFor(current.cpu));
}

int CpuLoad::processorLoadPercent(int index) const
{
    const Counters &current = processorAt(index);
    return percent(current, previousFor(current.cpu));
}

double CpuLoad::totalLoad() const
{
    if (!m_current.valid)
        return 0.0;
    return fraction(m_current.all, m_previous.valid ? &m_previous.all : nullptr);
}

int CpuLoad::totalLoadPercent() const
{
    if (!m_current.valid)
        return 0;
    return percent(m_current.all, m_previous.valid ? &m_previous.all : nullptr);
}
