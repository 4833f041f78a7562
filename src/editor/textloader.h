#pragma once

#include "textfileformat.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QTextCursor>
#include <QTimer>

#include <atomic>
#include <memory>

class QFile;
class QTextDocument;
class QThread;

// Makes the document of a long plain-text file while the window keeps
// running. A thread of its own reads the file and decodes it piece by piece;
// meanwhile the window thread puts the pieces into a document that no view
// shows (a shown one would be laid out as it grows), a little per turn of
// the event loop, so that no turn takes long. The document is handed over at
// the end; dropping the loader at any time stops it.
class TextLoader : public QObject
{
    Q_OBJECT

public:
    // Loads bytes, the whole file.
    explicit TextLoader(QByteArray bytes, QObject *parent = nullptr);
    // Loads the rest of file, open and read as far as head, which holds the
    // bytes read so far.
    TextLoader(std::unique_ptr<QFile> file, QByteArray head, QObject *parent = nullptr);
    ~TextLoader() override;

    void start();
    // Finished, with the whole document or with an error.
    bool isDone() const { return m_done; }
    // The reason the file could not be read to its end; empty when it was.
    QString errorString() const { return m_error; }
    // How far the text is in the document, 0-100.
    int percent() const;
    // How the file lay on disc; valid once done.
    TextFileFormat format() const { return m_format; }
    // The finished document (undo off, unmodified, no layout yet); null
    // before the end, after an error and after the first call.
    std::unique_ptr<QTextDocument> takeDocument();

    // Time one turn of the event loop may spend filling the document.
    static constexpr int StepMs = 20;
    // Characters per insertion into the document; a few hundred lines.
    static constexpr qsizetype PieceChars = 16 * 1024;

Q_SIGNALS:
    void progress(int percent);
    // Done, whole or with an error.
    void finished();

private:
    // The thread's work.
    void readAndDecode();
    // Hands a decoded piece (of so many bytes of the file) to the window thread.
    void deliver(QString text, qsizetype bytes);
    void piecesArrived();
    void fillStep();
    void finish();

    // Bytes the thread decodes at a time.
    static constexpr qsizetype DecodeBytes = 1 << 20;
    static constexpr qint64 ReadBytes = 4 << 20;

    // The thread's, until it ends.
    std::unique_ptr<QFile> m_file;
    QByteArray m_bytes;
    std::unique_ptr<QThread> m_thread;
    std::atomic_bool m_stop{false};

    // Handed over from the thread, under the lock.
    QMutex m_lock;
    QStringList m_arrived;
    QList<qsizetype> m_arrivedBytes;
    bool m_allArrived = false;
    QString m_readError;
    TextFileFormat m_readFormat;
    std::atomic<qsizetype> m_totalBytes{0};

    // The window thread's.
    std::unique_ptr<QTextDocument> m_doc;
    QTextCursor m_end;
    QString m_piece;
    qsizetype m_pieceBytes = 0;
    qsizetype m_pieceDone = 0;
    qsizetype m_bytesDone = 0;
    QTimer m_step;
    TextFileFormat m_format;
    QString m_error;
    bool m_done = false;
};
