#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QSize>

#include <array>

class CpuLoad;
class QPainter;

// The load in percent of processors 0..3 at one tick of the CPU meter.
struct CpuLoadSample
{
    std::array<qint32, 4> load = {0, 0, 0, 0};
};

// The meter's recent samples, oldest first, newest last; as long as the
// "CPUTimes" setting says.
class CpuHistory
{
public:
    static constexpr int MinLength = 20;
    static constexpr int MaxLength = 300;
    static constexpr int DefaultLength = 100;
    // Only the first processors are sampled and drawn.
    static constexpr int MaxProcessors = 4;

    explicit CpuHistory(int length = DefaultLength);

    int length() const { return int(m_samples.size()); }
    // Clamped to MinLength..MaxLength; keeps the newest samples, pads with
    // zero samples at the old end.
    void setLength(int length);

    // Entry 1 is the oldest, entry length() the newest.
    const CpuLoadSample &entry(int number) const { return m_samples.at(number - 1); }
    CpuLoadSample &entry(int number) { return m_samples[number - 1]; }
    const CpuLoadSample &newest() const { return m_samples.constLast(); }

    // Drops the oldest sample and makes sample the newest.
    void push(const CpuLoadSample &sample);

private:
    QList<CpuLoadSample> m_samples;
};

struct CpuMeterColors
{
    QColor background = Qt::black; // "ProcBG"
    QColor border;                 // "ProcBorder": the grid
    QColor graph;                  // "ProcGraf": the graph and the texts
};

// One tick of the meter: shifts the history, samples the processors and
// stores the load of the first MaxProcessors as the newest entry. Returns
// false when the load could not be read (the history still moved on).
bool cpuMeterTick(CpuHistory &history, CpuLoad &cpu);

// The number of processors the meter draws: the count, at most
// MaxProcessors, at least one column.
int cpuMeterColumns(int processorCount);

// The number of grid rows for height h: the largest n from 4 to 20 with
// h / n >= 15, else 4.
int cpuMeterGridRows(int height);

// The meter's font: the given one as bold Arial.
QFont cpuMeterFont(const QFont &base = QFont());

// Paints the meter into the rectangle (0, 0, size): background, grid, one
// column per processor with its graph and newest value, red separators.
void paintCpuMeter(QPainter &painter, const QSize &size, const CpuHistory &history,
                   int processorCount, const CpuMeterColors &colors,
                   const QFont &font = cpuMeterFont());
