#include "commandserver.h"

#include "commandrequests.h"
#include "messagetable.h"
#include "options.h"
#include "quibmain.h"
#include "serverdebuglog.h"

#include "platform/codepage.h"
#include "platform/peercredentials.h"
#include "shared/memoedit.h"

#include <QCheckBox>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
const QByteArray kFileOpen = QByteArrayLiteral("FILEOPEN:");
const QByteArray kDebug = QByteArrayLiteral("DEBUG:");
} // namespace

CommandServer::CommandServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    setObjectName(QStringLiteral("ss"));
    connect(m_server, &QTcpServer::newConnection, this, &CommandServer::ssAccept);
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
    m_owners.clear();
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
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Qt stops reading from the system once this much waits unread, so a
        // sender can never make the program hold more.
        socket->setReadBufferSize(CommandRequests::MaxRequestBytes);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ssClientRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_owners.remove(socket); });
        // Look the sender up while it most likely still holds its socket: the
        // table names no owner once it has closed.
        if (CommandRequests::isLocalSender(socket->peerAddress()))
            m_owners.insert(socket, PeerCredentials::peerOwner(*socket, m_procRoot));
    }
}

void CommandServer::ssClientRead(QTcpSocket *socket)
{
    // Each read is one request; what a request has beyond one piece comes as
    // the next piece, which starts with neither keyword and is ignored.
    QPointer<QTcpSocket> guard(socket);
    while (guard && guard->bytesAvailable() > 0) {
        const QByteArray piece = guard->read(CommandRequests::MaxRequestBytes);
        if (piece.isEmpty())
            break;
        const bool accepted = handleRequest(guard, piece);
        Q_EMIT requestHandled(piece.size(), accepted);
    }
}

bool CommandServer::handleRequest(QTcpSocket *socket, const QByteArray &request)
{
    if (request.startsWith(kFileOpen)) {
        if (!QuibMain || !fileOpenAllowed(socket))
            return false;
        QuibMain->PendingFiles.clear();
        // The frame reads the names as UTF-8, the port speaks windows-1250.
        QuibMain->handleInstanceMessage(CodePage::fromWin1250(request).toUtf8());
        return true;
    }
    if (request.startsWith(kDebug))
        return handleDebugLine(socket, request);
    return false;
}

bool CommandServer::fileOpenAllowed(QTcpSocket *socket)
{
    if (!CommandRequests::isLocalSender(socket->peerAddress()))
        return false;
    auto owner = m_owners.value(socket);
    if (!owner) {
        owner = PeerCredentials::peerOwner(*socket, m_procRoot);
        m_owners.insert(socket, owner);
    }
    return owner && *owner == PeerCredentials::currentUser();
}

bool CommandServer::handleDebugLine(QTcpSocket *socket, const QByteArray &request)
{
    if (!Options || !Options->cbSDL->isChecked() || !ServerDebugLog ||
        !ServerDebugLog->cbListen->isChecked())
        return false;
    const QString address = CommandRequests::senderAddressText(socket->peerAddress());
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
    const CommandRequests::DebugLine line =
        CommandRequests::parseDebugLine(CodePage::fromWin1250(request.mid(kDebug.size())), address);
    ServerDebugLog->addDebugLine(line.caption, line.module);
    return true;
}
