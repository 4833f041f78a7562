#include "commandserver.h"

#include "commandrequests.h"
#include "messagetable.h"
#include "options.h"
#include "quibmain.h"
#include "serverdebuglog.h"

#include "platform/codepage.h"
#include "shared/memoedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
const QByteArray kFileOpen = QByteArrayLiteral("FILEOPEN:");
const QByteArray kDebug = QByteArrayLiteral("DEBUG:");
// How often waiting requests look whether the question has closed.
constexpr int kRetryMs = 100;
// Requests dealt with, and connections taken, before the window gets its
// turn again.
constexpr int kRequestsPerSlice = 32;
constexpr int kConnectionsPerSlice = 16;
} // namespace

CommandServer::CommandServer(QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)),
      m_ownerLookup([](const QTcpSocket &socket) { return PeerCredentials::peerOwner(socket); }),
      m_retry(new QTimer(this))
{
    setObjectName(QStringLiteral("ss"));
    // A burst of senders (a file manager opening many files) must not wait
    // for the system's default of a few dozen.
    m_server->setListenBacklogSize(ListenBacklog);
    // Connections are taken a slice at a time: the server stops taking more
    // from the system while this many wait for us.
    m_server->setMaxPendingConnections(kConnectionsPerSlice);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        if (m_acceptScheduled)
            return;
        m_acceptScheduled = true;
        QMetaObject::invokeMethod(this, &CommandServer::ssAccept, Qt::QueuedConnection);
    });
    m_retry->setSingleShot(true);
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, &CommandServer::handleRequests);
}

CommandServer::~CommandServer()
{
    close();
}

bool CommandServer::listen(quint16 port, QString *error)
{
    close();
    if (m_server->listen(QHostAddress::Any, port))
        return true;
    if (error)
        *error = m_server->errorString();
    return false;
}

void CommandServer::close()
{
    m_server->close();
    // A snapshot: aborting a connection may delete it.
    const QList<QTcpSocket *> open = m_server->findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : open) {
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
    }
    m_senders.clear();
    m_acceptScheduled = false;
    m_incoming.clear();
    m_waiting.clear();
    m_waitingBytes = 0;
    m_retry->stop();
}

bool CommandServer::isListening() const
{
    return m_server->isListening();
}

quint16 CommandServer::serverPort() const
{
    return m_server->serverPort();
}

void CommandServer::ssAccept()
{
    m_acceptScheduled = false;
    for (int taken = 0; taken < kConnectionsPerSlice; ++taken) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        if (!socket)
            break;
        // Qt stops reading from the system once this much waits unread, so a
        // sender can never make the program hold more.
        socket->setReadBufferSize(CommandRequests::MaxRequestBytes);
        Sender sender;
        sender.address = CommandRequests::senderAddressText(socket->peerAddress());
        if (CommandRequests::isLocalSender(socket->peerAddress())) {
            // Asked now, while a sender that is still connected is sure to be
            // found; one that has already gone is the program's own kind.
            const PeerCredentials::Owner owner = m_ownerLookup(*socket);
            sender.mayOpen = owner.kind == PeerCredentials::Owner::Gone ||
                             (owner.kind == PeerCredentials::Owner::Held &&
                              owner.uid == PeerCredentials::currentUser());
        }
        m_senders.insert(socket, sender);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ssClientRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            ssClientRead(socket);
            m_senders.remove(socket);
            socket->deleteLater();
        });
        // What came before the connection was taken.
        if (socket->bytesAvailable() > 0)
            ssClientRead(socket);
    }
    if (m_server->hasPendingConnections() && !m_acceptScheduled) {
        m_acceptScheduled = true;
        QMetaObject::invokeMethod(this, &CommandServer::ssAccept, Qt::QueuedConnection);
    }
}

void CommandServer::ssClientRead(QTcpSocket *socket)
{
    const auto sender = m_senders.constFind(socket);
    if (sender == m_senders.cend())
        return;
    // Each read is one request; what a request has beyond one piece comes as
    // the next piece, which starts with neither keyword and is ignored.
    while (socket->bytesAvailable() > 0) {
        const QByteArray piece =
            socket->read(qMin(socket->bytesAvailable(), CommandRequests::MaxRequestBytes));
        if (piece.isEmpty())
            break;
        m_incoming.push_back({piece, *sender});
    }
    if (!m_incoming.empty())
        reschedule();
}

bool CommandServer::questionOpen()
{
    return QApplication::activeModalWidget() != nullptr;
}

void CommandServer::handleRequests()
{
    m_scheduled = false;
    // A burst is dealt with a slice at a time, so the window keeps breathing.
    for (int budget = kRequestsPerSlice; budget > 0; --budget) {
        // Files open one request at a time, in the order they came, never
        // inside a question nor inside another request's opening.
        if (!m_waiting.empty() && !m_opening) {
            if (!questionOpen()) {
                const Request request = std::move(m_waiting.front());
                m_waiting.pop_front();
                m_waitingBytes -= request.bytes.size();
                m_opening = true;
                const QPointer<CommandServer> self(this);
                const bool opened = handleFileOpen(request);
                if (!self)
                    return;
                m_opening = false;
                Q_EMIT requestHandled(request.bytes.size(), opened);
                continue;
            }
            m_retry->start();
        }
        if (m_incoming.empty())
            break;
        const Request request = std::move(m_incoming.front());
        m_incoming.pop_front();
        if (request.bytes.startsWith(kFileOpen)) {
            // Only while a question or an opening holds them up do requests
            // pile up here.
            if (!QuibMain || !request.sender.mayOpen) {
                Q_EMIT requestHandled(request.bytes.size(), false);
            } else if (m_waitingBytes + request.bytes.size() > TQuibMain::MaxWaitingOpenBytes) {
                QuibMain->reportRefusedOpen(fileOpenNames(request));
                Q_EMIT requestHandled(request.bytes.size(), false);
            } else {
                m_waitingBytes += request.bytes.size();
                m_waiting.push_back(request);
            }
        } else if (request.bytes.startsWith(kDebug)) {
            // A debug line asks nothing, so it need not wait for a question.
            Q_EMIT requestHandled(request.bytes.size(), handleDebugLine(request));
        } else {
            Q_EMIT requestHandled(request.bytes.size(), false);
        }
    }
    if (!m_incoming.empty() || (!m_waiting.empty() && !m_opening && !m_retry->isActive()))
        reschedule();
}

void CommandServer::reschedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &CommandServer::handleRequests, Qt::QueuedConnection);
}

QStringList CommandServer::fileOpenNames(const Request &request)
{
    return CommandRequests::fileOpenNames(
        CodePage::fromWin1250(request.bytes.mid(kFileOpen.size())));
}

bool CommandServer::handleFileOpen(const Request &request)
{
    if (!QuibMain)
        return false;
    // The port speaks windows-1250. Only files open: a pipe or a device would
    // hang the reader or read the wrong thing.
    QStringList files;
    for (const QString &name : fileOpenNames(request)) {
        if (name.compare(QLatin1String("/hide"), Qt::CaseInsensitive) != 0 &&
            QFileInfo(name).isFile())
            files.append(name);
    }
    QuibMain->openInstanceFiles(files);
    return true;
}

bool CommandServer::handleDebugLine(const Request &request)
{
    if (!Options || !Options->cbSDL->isChecked() || !ServerDebugLog ||
        !ServerDebugLog->cbListen->isChecked())
        return false;
    const QString &address = request.sender.address;
    if (!CommandRequests::debugSenderAllowed(Options->SDLFilter->text(), address)) {
        if (QuibMain)
            QuibMain->setStatusText(MessageTable::instance().format(349, {address}));
        return false;
    }
    if (QuibMain && QuibMain->isMinimized()) {
        QuibMain->showNormal();
        QuibMain->raise();
        QuibMain->activateWindow();
    }
    const CommandRequests::DebugLine line = CommandRequests::parseDebugLine(
        CodePage::fromWin1250(request.bytes.mid(kDebug.size())), address);
    ServerDebugLog->addDebugLine(line.caption, line.module);
    return true;
}
