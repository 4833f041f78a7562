#include "singleinstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>

#include <unistd.h>

namespace {
// How long a second start waits for the running instance at each step.
constexpr int kDeliverMs = 3000;
} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::runtimeDir()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/quib-") + QString::number(::getuid());
    const QString dir = base + QStringLiteral("/quib");
    QDir().mkpath(dir);
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

QString SingleInstance::socketPath()
{
    return runtimeDir() + QStringLiteral("/instance");
}

SingleInstance::Delivery SingleInstance::deliver(const QByteArray &message, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs)) {
        // No socket, or one that nobody listens on: no instance runs. Any
        // other failure (a running instance too busy to take the connection
        // in time) is no reason to take its place.
        const QLocalSocket::LocalSocketError error = socket.error();
        m_error = socket.errorString();
        return error == QLocalSocket::ServerNotFoundError ||
                       error == QLocalSocket::ConnectionRefusedError
                   ? Delivery::NobodyListens
                   : Delivery::Failed;
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) {
        m_error = socket.errorString();
        return Delivery::Failed;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return Delivery::Delivered;
}

SingleInstance::Role SingleInstance::start(const QByteArray &message)
{
    // The usual case, an instance that runs already, takes no lock: many
    // copies started at once (a file manager opening many files) hand their
    // messages over side by side instead of one after another.
    Delivery delivery = deliver(message, kDeliverMs);
    if (delivery != Delivery::NobodyListens)
        return delivery == Delivery::Delivered ? Role::Secondary : Role::Failed;
    const QString dir = runtimeDir();
    QLockFile lock(dir + QStringLiteral("/instance.lock"));
    lock.setStaleLockTime(0); // a lock of a dead process is stale at once
    if (!lock.tryLock(10000)) {
        m_error = QStringLiteral("Cannot lock %1").arg(lock.fileName());
        return Role::Failed;
    }
    // Another copy may have become the running instance meanwhile.
    delivery = deliver(message, kDeliverMs);
    if (delivery != Delivery::NobodyListens)
        return delivery == Delivery::Delivered ? Role::Secondary : Role::Failed;

    // Nobody listens: a socket file left there belongs to a process that
    // ended, and the lock guarantees no other copy is starting right now.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A burst of second starts must find room while the window is busy.
    m_server->setListenBacklogSize(ListenBacklog);
    m_server->setMaxPendingConnections(ListenBacklog);
    if (!m_server->listen(socketPath())) {
        m_error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return Role::Failed;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return Role::Primary;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        auto finish = [this, socket, buffer] {
            if (buffer->size() <= MaxMessage)
                Q_EMIT messageReceived(*buffer);
            buffer->clear();
        };
        connect(socket, &QLocalSocket::readyRead, this, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > MaxMessage)
                socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [socket, buffer, finish] {
            buffer->append(socket->readAll());
            finish();
        });
    }
}
