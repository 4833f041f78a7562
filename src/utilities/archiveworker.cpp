#include "archiveworker.h"

#include <QThread>

namespace {
// Updates closer together than this are not worth a repaint.
constexpr qint64 kReportIntervalMs = 40;
} // namespace

ArchiveWorker::ArchiveWorker(QObject *parent)
    : QObject(parent), m_archive(std::make_unique<OlkArchive>())
{
    setObjectName(QStringLiteral("ArchiveWorker"));
    m_archive->Olk_SetProgress([this](quint16 value) { onProgress(value); });
    m_archive->setFileProc([this](const QString &file) { onFile(file); });
}

ArchiveWorker::~ArchiveWorker()
{
    if (!m_thread)
        return;
    stop();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

bool ArchiveWorker::start(Job job, std::function<void()> done)
{
    if (m_thread)
        return false;
    m_stop.store(false);
    m_lastPercent = -1;
    m_fileStep = 0;
    m_fileTotal = 0;
    m_lastReport.invalidate();
    m_lastProgress.invalidate();
    m_done = std::move(done);
    m_thread = QThread::create([this, job = std::move(job)] { job(*m_archive); });
    m_thread->setObjectName(QStringLiteral("ArchiveJob"));
    connect(m_thread, &QThread::finished, this, [this] {
        QThread *thread = m_thread;
        m_thread = nullptr;
        thread->wait();
        delete thread;
        std::function<void()> done = std::move(m_done);
        m_done = nullptr;
        if (done)
            done();
    });
    m_thread->start();
    return true;
}

void ArchiveWorker::stop()
{
    if (!m_thread)
        return;
    m_stop.store(true);
    m_archive->requestStop();
}

void ArchiveWorker::waitForJob()
{
    if (m_thread)
        m_thread->wait();
}

bool ArchiveWorker::due(bool last)
{
    if (last || !m_lastReport.isValid() || m_lastReport.elapsed() >= kReportIntervalMs) {
        m_lastReport.start();
        return true;
    }
    return false;
}

void ArchiveWorker::reportStep(int step, int total, const QString &name)
{
    if (due(step >= total))
        Q_EMIT stepStarted(step, total, name);
}

void ArchiveWorker::setFileTotal(int total)
{
    m_fileStep = 0;
    m_fileTotal = total;
}

void ArchiveWorker::onProgress(quint16 value)
{
    // A stop that came between two library calls was forgotten by the call
    // that started after it; repeat it from inside that call.
    if (stopRequested())
        m_archive->requestStop();
    // Thousands of small calls report 0 and 100 each; only a call that runs
    // long enough to watch needs every step.
    if (int(value) == m_lastPercent ||
        (m_lastProgress.isValid() && m_lastProgress.elapsed() < kReportIntervalMs))
        return;
    m_lastProgress.start();
    m_lastPercent = value;
    Q_EMIT progress(value);
}

void ArchiveWorker::onFile(const QString &file)
{
    if (stopRequested())
        m_archive->requestStop();
    ++m_fileStep;
    reportStep(m_fileStep, qMax(m_fileTotal, m_fileStep), file);
}
