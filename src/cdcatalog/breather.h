#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

// Lets the window run now and then during a long loop on the window thread:
// queued events are handled when the last time is longer ago than a frame
// or two, so a loop over many entries stays fast and the window, the stop
// command and the counters stay alive.
class Breather
{
public:
    explicit Breather(int intervalMs = 40) : m_intervalMs(intervalMs) { m_timer.start(); }

    // True when events were handled (the caller checks what they may have
    // changed: the stop flag, whether its window still exists).
    bool breathe()
    {
        if (m_timer.elapsed() < m_intervalMs)
            return false;
        QCoreApplication::processEvents();
        m_timer.restart();
        return true;
    }

    void now()
    {
        QCoreApplication::processEvents();
        m_timer.restart();
    }

private:
    QElapsedTimer m_timer;
    int m_intervalMs;
};
