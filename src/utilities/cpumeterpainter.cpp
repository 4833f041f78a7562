/*
 * Keeps a fixed-length run of processor load samples and draws it as a strip of line graphs. A
 * tick copies the newest sample, overwrites the loads it could read and pushes the copy, which
 * drops the oldest. Painting only reads the history; its later layers cover earlier ones, so the
 * drawing order matters.
 */
#include "cpumeterpainter.h"

#include "platform/cpuload.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

CpuHistory::CpuHistory(int length)
{
    // The list is still empty here, so this fills it with zero samples; newest() and push() rely
    // on it never being empty.
    setLength(length);
}

void CpuHistory::setLength(int length)
{
    length = std::clamp(length, MinLength, MaxLength);
    // Going from 100 to 60 drops the 40 oldest samples; going back puts 40 zero samples in front.
    if (length < m_samples.size())
        m_samples.remove(0, m_samples.size() - length);
    else
        m_samples.insert(0, length - m_samples.size(), CpuLoadSample());
}

void CpuHistory::push(const CpuLoadSample &sample)
{
    m_samples.removeFirst();
    m_samples.append(sample);
}

bool cpuMeterTick(CpuHistory &history, CpuLoad &cpu)
{
    // Processors beyond the sampled ones keep the newest value they had.
    CpuLoadSample sample = history.newest();
    // When this fails, the copied sample is pushed unchanged, so the graph runs on flat instead of
    // dropping to zero.
    const bool sampled = cpu.sampleProcessorLoad();
    if (sampled) {
        const int processors = std::min(cpu.processorCount(), CpuHistory::MaxProcessors);
        for (int i = 0; i < processors; ++i)
            sample.load[size_t(i)] = cpu.processorLoadPercent(i);
    }
    history.push(sample);
    return sampled;
}

int cpuMeterColumns(int processorCount)
{
    // The lower bound keeps paintCpuMeter from dividing by zero, the upper one keeps its index
    // inside load.
    return std::clamp(processorCount, 1, CpuHistory::MaxProcessors);
}

int cpuMeterGridRows(int height)
{
    // Counting down meets the largest fit first: height 100 gives 6, since 100 / 7 is below 15.
    for (int n = 20; n >= 4; --n) {
        if (double(height) / n >= 15.0)
            return n;
    }
    return 4;
}

QFont cpuMeterFont(const QFont &base)
{
    QFont font = base;
    font.setFamily(QStringLiteral("Arial"));
    font.setBold(true);
    return font;
}

void paintCpuMeter(QPainter &painter, const QSize &size, const CpuHistory &history,
                   int processorCount, const CpuMeterColors &colors, const QFont &font)
{
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(0, 0, w, h), colors.background);
    painter.setBrush(Qt::NoBrush);

    const auto vertical = [&painter, h](int x) { painter.drawLine(x, 0, x, h - 1); };

    // Grid rows.
    painter.setPen(QPen(colors.border, 1));
    const int rows = cpuMeterGridRows(h);
    for (int j = 1; j < rows; ++j) {
        const int y = int(double(h) / rows * j);
        painter.drawLine(0, y, w - 1, y);
    }

    // Grid columns, every ten pixels from the start of each processor's column.
    const int processors = cpuMeterColumns(processorCount);
    const double columnWidth = double(w) / processors;
    const int gridColumns = int(columnWidth / 10);
    for (int c = 0; c < processors; ++c) {
        for (int m = 0; m <= gridColumns; ++m)
            vertical(int(c * columnWidth + m * 10));
    }

    // Graphs. The first point is the oldest sample; the line then continues
    // from the third sample on, so the graph spans (length - 2) / length of
    // the column.
    painter.setPen(QPen(colors.graph, 1));
    const int length = history.length();
    const auto yFor = [h](qint32 value) {
        const double v = std::clamp(value, 0, 100);
        // Row 0 is the top: with h = 41, 100 % gives 0, 50 % gives 20 and 0 % gives 40.
        return (h - 1) - int(v / 100.0 * (h - 1));
    };
    for (int c = 0; c < processors; ++c) {
        QPolygon points;
        points.reserve(length - 1);
        for (int s = 0; s <= length - 2; ++s) {
            const int x = int(c * columnWidth + columnWidth / length * s);
            // With length 100, s = 1 reads entry 3 and the last s, 98, reads entry 100, the
            // newest.
            const CpuLoadSample &sample = history.entry(s == 0 ? 1 : s + 2);
            points.append(QPoint(x, yFor(sample.load[size_t(c)])));
        }
        painter.drawPolyline(points);
    }

    // Column separators.
    const QColor separator(255, 0, 0);
    painter.setPen(QPen(separator, 1));
    for (int c = 1; c < processors; ++c)
        vertical(int(c * columnWidth));

    // The newest value of each column; a text running over the next column's
    // separator is covered by it again.
    painter.setFont(font);
    for (int c = 0; c < processors; ++c) {
        const int x = int(c * columnWidth);
        // Set again on each pass, because the separator below leaves the red pen behind.
        painter.setPen(QPen(colors.graph, 1));
        painter.drawText(QRect(x + 2, 0, w, h),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                         QString::number(history.newest().load[size_t(c)]) + QStringLiteral(" %"));
        if (c >= 1) {
            painter.setPen(QPen(separator, 1));
            vertical(x);
        }
    }
    painter.restore();
}
