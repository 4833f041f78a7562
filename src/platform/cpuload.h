#pragma once

#include <QList>
#include <QString>

// Processor load from the kernel's counters (<procRoot>/stat). Every consumer
// (CPU meter, system information window, tray summary) owns its own CpuLoad,
// so one consumer sampling does not shorten the interval another one measures.
//
// A load is the busy share of the time that passed between the last two
// samples. With no previous sample, or when the counters did not move, the
// load is 0: nothing has been measured yet, which is not the same as busy.
class CpuLoad
{
public:
    explicit CpuLoad(const QString &procRoot = QStringLiteral("/proc"));

    // Reads the counters once. Returns false (and keeps the previous
    // samples) when the counter file cannot be read or holds no processor.
    bool sampleProcessorLoad();

    // Number of processors of the last sample; a sample is taken first when
    // none was taken yet. 0 when the counters cannot be read.
    int processorCount();

    // Load of processor index (0 .. processorCount() - 1) as a fraction 0..1.
    // Throws std::out_of_range("CPU index out of bounds") for another index.
    double processorLoad(int index) const;
    // The same load in whole percent, truncated.
    int processorLoadPercent(int index) const;

    // Load of all processors together.
    double totalLoad() const;
    int totalLoadPercent() const;

    QString errorString() const { return m_error; }

private:
    struct Counters
    {
        int cpu = -1; // processor number of the "cpuN" line, -1 for the total line
        quint64 idle = 0;
        quint64 total = 0;
    };
    struct Sample
    {
        bool valid = false;
        Counters all;
        QList<Counters> processors;
    };

    static bool parse(const QByteArray &text, Sample &sample);
    static int percent(const Counters &current, const Counters *previous);
    static double fraction(const Counters &current, const Counters *previous);
    const Counters *previousFor(int cpu) const;
    const Counters &processorAt(int index) const;

    QString m_procRoot;
    Sample m_current;
    Sample m_previous;
    QString m_error;
};
