#pragma once

#include "cpumeterpainter.h"
#include "platform/cpuload.h"

#include <QWidget>

class QFrame;
class QTimer;

// The CPU meter strip at the top of the main window: the black panel cbCPU
// holding the paint box pbCPU, the splitter splCPU below it that sets the
// strip's height, and the timer tmrCPU that samples the processors and keeps
// the history the paint box draws. The meter samples through a CpuLoad of
// its own, so other consumers of the load do not shorten its intervals.
class TCpuMeter : public QWidget
{
    Q_OBJECT

public:
    static constexpr int DefaultHeight = 41;
    static constexpr int MinimumHeight = 20;
    static constexpr int DefaultInterval = 500;

    explicit TCpuMeter(QWidget *parent = nullptr,
                       const QString &procRoot = QStringLiteral("/proc"));
    ~TCpuMeter() override;

    // Takes the meter's settings from the settings dialog: shown and sampled
    // ("ShowCPU"), the timer's interval ("CPURefresh"), the history length
    // ("CPUTimes") and the background ("ProcBG").
    void ApplySettings();

    // One tick of tmrCPU: shifts the history, samples, repaints.
    void tmrCPUTimer();

    // The colours the paint box uses now: the background applied last, the
    // grid and graph colours as the settings hold them.
    CpuMeterColors colors() const;

    const CpuHistory &history() const { return m_history; }
    int CpuHistoryLength() const { return m_history.length(); }
    // The processors the meter knows of (sampled on first use).
    int processorCount();

    // Height of the strip; kept between MinimumHeight and what the window allows.
    void setStripHeight(int height);
    int stripHeight() const;

    QFrame *cbCPU = nullptr;
    QWidget *pbCPU = nullptr;
    QWidget *splCPU = nullptr;
    QTimer *tmrCPU = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintMeter();
    void dragSplitter(QEvent *event);

    CpuLoad m_cpu;
    CpuHistory m_history;
    QColor m_background = Qt::black;
    int m_processors = -1;
    int m_dragStartY = 0;
    int m_dragStartHeight = 0;
    bool m_dragging = false;
};
