/*
 * Fills a text document from a file with two threads. start() launches readAndDecode, which puts
 * decoded pieces in a queue under m_lock and wakes the window thread through queued calls to
 * piecesArrived. That starts a timer whose fillStep inserts text in short turns and stops while
 * the queue is empty. Once the queue is empty and m_allArrived is set, finish() joins the thread,
 * publishes the format or error and emits finished.
 */
#include "textloader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>
#include <QTextDocument>
#include <QThread>

TextLoader::TextLoader(QByteArray bytes, QObject *parent)
    : TextLoader(nullptr, std::move(bytes), parent)
{}

TextLoader::TextLoader(std::unique_ptr<QFile> file, QByteArray head, QObject *parent)
    : QObject(parent), m_file(std::move(file)), m_bytes(std::move(head))
{
    // An interval of zero fires once per turn of the event loop, so other events are handled
    // between two steps.
    m_step.setInterval(0);
    connect(&m_step, &QTimer::timeout, this, &TextLoader::fillStep);
}

TextLoader::~TextLoader()
{
    // The thread works on this object's members, so it has to end before they are destroyed.
    if (m_thread) {
        m_stop = true;
        // The thread looks at the stop flag between pieces of a few megabytes.
        m_thread->wait();
    }
}

void TextLoader::start()
{
    if (m_thread || m_done)
        return;
    m_doc = std::make_unique<QTextDocument>();
    // Nothing to undo: the loaded text is where the history starts.
    m_doc->setUndoRedoEnabled(false);
    m_end = QTextCursor(m_doc.get());
    m_thread.reset(QThread::create([this] { readAndDecode(); }));
    m_thread->start();
}

void TextLoader::readAndDecode()
{
    if (m_file) {
        qsizetype length = m_bytes.size();
        // The extra ReadBytes leave room for the read that meets the end of the file. With an
        // empty head, a 10 MB file reserves 14 MB; after 4, 8 and 10 MB there are still 4 MB free,
        // so nothing is reallocated.
        m_bytes.reserve(std::max<qsizetype>(length, m_file->size()) + ReadBytes);
        for (;;) {
            if (m_stop)
                return;
            // Reached when the file yields more than its size announced; doubling keeps the
            // copying linear.
            if (m_bytes.capacity() - length < ReadBytes)
                m_bytes.reserve(2 * m_bytes.capacity());
            m_bytes.resize(length + ReadBytes);
            const qint64 got = m_file->read(m_bytes.data() + length, ReadBytes);
            // Zero is the end of the file and a negative value a failure; error() below tells them
            // apart.
            if (got <= 0)
                break;
            length += got;
        }
        m_bytes.resize(length);
        if (m_file->error() != QFileDevice::NoError) {
            QMutexLocker locker(&m_lock);
            m_readError = m_file->errorString();
            // With no piece queued, this sends fillStep straight to finish().
            m_allArrived = true;
            locker.unlock();
            QMetaObject::invokeMethod(this, &TextLoader::piecesArrived, Qt::QueuedConnection);
            return;
        }
    }
    const TextFileFormat format = DetectTextFileFormat(m_bytes);
    QByteArrayView rest = QByteArrayView(m_bytes).sliced(TextStart(format));
    {
        QMutexLocker locker(&m_lock);
        m_readFormat = format;
        // Counted without the byte order mark, like the lengths given to deliver(), so those
        // lengths add up to exactly this total.
        m_totalBytes = rest.size();
    }
    while (!rest.isEmpty()) {
        if (m_stop)
            return;
        const qsizetype length = TextPieceLength(rest, DecodeBytes);
        deliver(DecodeTextPiece(rest.first(length), format), length);
        rest = rest.sliced(length);
    }
    {
        QMutexLocker locker(&m_lock);
        // Set after the last deliver(), so an empty queue together with this flag means that no
        // text is left.
        m_allArrived = true;
    }
    // Needed besides the wake-ups from deliver(): an empty file delivers nothing, and the timer
    // may have stopped after the last piece.
    QMetaObject::invokeMethod(this, &TextLoader::piecesArrived, Qt::QueuedConnection);
}

void TextLoader::deliver(QString text, qsizetype bytes)
{
    QMutexLocker locker(&m_lock);
    m_arrived.append(std::move(text));
    m_arrivedBytes.append(bytes);
    const bool first = m_arrived.size() == 1;
    locker.unlock();
    // One wake-up while the window thread has pieces left to take.
    if (first)
        QMetaObject::invokeMethod(this, &TextLoader::piecesArrived, Qt::QueuedConnection);
}

void TextLoader::piecesArrived()
{
    // The thread's last wake-up can arrive after finish(), if fillStep saw m_allArrived first; the
    // timer must not start again then.
    if (!m_done && !m_step.isActive())
        m_step.start();
}

int TextLoader::percent() const
{
    if (m_done)
        return 100;
    const qsizetype total = m_totalBytes.load();
    if (total <= 0)
        return 0;
    // Counts the current piece in proportion to its inserted characters. With 2,000,000 of
    // 4,000,000 bytes done and half of a 1,000,000-byte piece inserted, the result is 2,500,000 *
    // 100 / 4,000,000, cut to 62.
    const qsizetype inPiece =
        m_piece.isEmpty() ? 0 : qsizetype(double(m_pieceBytes) * m_pieceDone / m_piece.size());
    return int((m_bytesDone + inPiece) * 100 / total);
}

std::unique_ptr<QTextDocument> TextLoader::takeDocument()
{
    return m_done && m_error.isEmpty() ? std::move(m_doc) : nullptr;
}

void TextLoader::fillStep()
{
    QElapsedTimer spent;
    spent.start();
    while (spent.elapsed() < StepMs) {
        // Also true on the first step, when both are 0.
        if (m_pieceDone == m_piece.size()) {
            m_bytesDone += m_pieceBytes;
            m_piece.clear();
            m_pieceBytes = 0;
            m_pieceDone = 0;
            QMutexLocker locker(&m_lock);
            if (m_arrived.isEmpty()) {
                const bool all = m_allArrived;
                // finish() takes m_lock itself and the mutex is not recursive, so it must be free
                // by then.
                locker.unlock();
                if (all)
                    finish();
                else
                    m_step.stop(); // until the next piece arrives
                return;
            }
            m_piece = m_arrived.takeFirst();
            m_pieceBytes = m_arrivedBytes.takeFirst();
            if (m_piece.isEmpty())
                continue;
        }
        qsizetype length = std::min(PieceChars, m_piece.size() - m_pieceDone);
        if (m_pieceDone + length < m_piece.size()) {
            // An insertion ends neither inside a character nor between the
            // CR and LF of one line end, which would count as two line ends.
            const QChar last = m_piece.at(m_pieceDone + length - 1);
            // Only a full PieceChars length gets here, so taking one off still leaves text to
            // insert.
            if (last.isHighSurrogate() || last == QLatin1Char('\r'))
                --length;
        }
        m_end.insertText(m_piece.mid(m_pieceDone, length));
        m_pieceDone += length;
    }
    Q_EMIT progress(percent());
}

void TextLoader::finish()
{
    m_step.stop();
    // The thread has delivered its last; it is at its very end.
    m_thread->wait();
    // Only after the wait may the file and bytes go, since the thread reads both.
    m_thread.reset();
    m_file.reset();
    m_bytes = QByteArray();
    {
        QMutexLocker locker(&m_lock);
        m_format = m_readFormat;
        m_error = m_readError;
    }
    // The cursor refers to the document, so it lets go before the document is handed over or
    // destroyed.
    m_end = QTextCursor();
    if (m_error.isEmpty())
        m_doc->setModified(false);
    else
        m_doc.reset();
    // Set before the signals, so that a slot on finished can already call takeDocument().
    m_done = true;
    Q_EMIT progress(100);
    Q_EMIT finished();
}
