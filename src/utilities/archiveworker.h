#pragma once

#include "platform/olkarchive.h"

#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// Runs one archive window's library calls on a thread of their own, so that
// packing or extracting a large file never freezes the window. One job runs at
// a time; its completion comes back on the owner's thread. The library object
// is the worker's: the window touches it only while no job runs.
class ArchiveWorker : public QObject
{
    Q_OBJECT

public:
    using Job = std::function<void(OlkArchive &archive)>;

    explicit ArchiveWorker(QObject *parent = nullptr);
    // Stops a running job and waits for it; its completion does not run.
    ~ArchiveWorker() override;

    bool isBusy() const { return m_thread != nullptr; }

    // Runs job on the worker thread, then done on this object's thread.
    // False, and nothing run, while another job runs.
    bool start(Job job, std::function<void()> done);

    // Ends the running job as soon as it can: the library call in progress
    // stops and the job sees stopRequested() between its steps. A stop while
    // no job runs is ignored, so it cannot cancel the next job.
    void stop();
    // For jobs: whether stop() was called since the job started.
    bool stopRequested() const { return m_stop.load(std::memory_order_relaxed); }

    // Blocks until the running job has returned (its completion still follows
    // through the event loop).
    void waitForJob();

    // Only while idle.
    OlkArchive &archive() { return *m_archive; }

    // For jobs: announces step `step` of `total` (the file being worked on).
    // Announcements closer together than the eye can follow are dropped,
    // except the last one.
    void reportStep(int step, int total, const QString &name);
    // Counts the files the library announces while it packs them.
    void setFileTotal(int total);

Q_SIGNALS:
    // Emitted on the worker thread; receivers on other threads get them queued.
    void progress(int percent);
    void stepStarted(int step, int total, const QString &name);

private:
    void onProgress(quint16 value);
    void onFile(const QString &file);
    bool due(bool last);

    std::unique_ptr<OlkArchive> m_archive;
    QThread *m_thread = nullptr;
    std::function<void()> m_done;
    std::atomic<bool> m_stop{false};
    // Worker-thread state of the running job.
    QElapsedTimer m_lastReport;
    QElapsedTimer m_lastProgress;
    int m_lastPercent = -1;
    int m_fileStep = 0;
    int m_fileTotal = 0;
};
