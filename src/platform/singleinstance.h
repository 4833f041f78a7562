#pragma once

#include <QByteArray>
#include <QObject>

class QLocalServer;

// Finds the running instance of the program for the current user: a local
// socket in a folder only the user can enter is both the lock and the channel.
// A copy that finds it listening hands it its message at once; when nobody
// listens, a lock file serialises the start-up of several copies, so exactly
// one of them becomes the running instance and the others hand it their
// message.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role { Primary, Secondary, Failed };

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running instance, or hands message to the one that runs.
    // Secondary: the message was delivered; Primary: this process now listens
    // and emits messageReceived for later starts; Failed: neither worked
    // (errorString()).
    Role start(const QByteArray &message);
    QString errorString() const { return m_error; }

    // The folder holding the socket and the lock (user-only access).
    static QString runtimeDir();
    static QString socketPath();

    // Largest message accepted; a longer one is dropped.
    static constexpr qint64 MaxMessage = 16 * 1024 * 1024;
    // Second starts the system keeps ready before the program takes them.
    static constexpr int ListenBacklog = 1024;

Q_SIGNALS:
    void messageReceived(const QByteArray &message);

private:
    enum class Delivery { Delivered, NobodyListens, Failed };
    Delivery deliver(const QByteArray &message, int timeoutMs);
    void acceptConnection();

    QLocalServer *m_server = nullptr;
    QString m_error;
};
