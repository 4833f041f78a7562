#pragma once

#include "platform/peercredentials.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>

class QTcpServer;
class QTcpSocket;
class QTimer;

// The local command port: other programs send it "FILEOPEN:" with file names
// each ended by "%", or "DEBUG:" lines for the debug log. One request per
// write, 8-bit windows-1250 text, no terminator; nothing is answered.
//
// "FILEOPEN:" is taken only from 127.0.0.1, and not from a sender that the
// kernel names as another user when the connection is accepted (a sender
// that has closed by then is taken: the program's own second start sends and
// closes at once); of its names only existing regular files are opened.
// "DEBUG:" only while the debug log setting and the log's listen switch are
// on and the sender passes the address filter. A request refused for who
// sent it changes nothing on screen (a refused debug line only the status
// text).
//
// A request is copied out of its connection and dealt with after the read
// handler has returned, so nothing touches a connection once a question has
// run the event loop. "FILEOPEN:" requests that come while a question (any
// modal window) is open, or while files are being opened, wait in a queue
// bounded by the size of what waits (TQuibMain::MaxWaitingOpenBytes); one
// refused for a full queue is told in the status line and the debug log.
class CommandServer : public QObject
{
    Q_OBJECT

public:
    // Connections the system keeps ready before the program takes them.
    static constexpr int ListenBacklog = 1024;

    using OwnerLookup = std::function<PeerCredentials::Owner(const QTcpSocket &socket)>;

    explicit CommandServer(QObject *parent = nullptr);
    ~CommandServer() override;

    // Stops listening when it listens, then listens on port on every address.
    // On failure returns false with *error (when given) set to the reason.
    bool listen(quint16 port, QString *error = nullptr);
    // Stops listening and drops every open connection and waiting request.
    void close();
    bool isListening() const;
    quint16 serverPort() const;

    // How the owner of a new connection's far end is found (the kernel, by
    // default); tests stand in for other users.
    void setOwnerLookup(OwnerLookup lookup) { m_ownerLookup = std::move(lookup); }
    int waitingRequests() const { return int(m_waiting.size()); }

Q_SIGNALS:
    // One piece read from a connection has been dealt with: refused, or
    // carried out (a waiting "FILEOPEN:" once it has run).
    void requestHandled(qint64 bytes, bool accepted);

private:
    struct Sender
    {
        QString address;      // as the filter and the status text see it
        bool mayOpen = false; // "FILEOPEN:" is taken from it
    };
    struct Request
    {
        QByteArray bytes;
        Sender sender;
    };

    void ssAccept();
    void ssClientRead(QTcpSocket *socket);
    void reschedule();
    void handleRequests();
    bool handleFileOpen(const Request &request);
    static QStringList fileOpenNames(const Request &request);
    bool handleDebugLine(const Request &request);
    static bool questionOpen();

    QTcpServer *m_server = nullptr;
    OwnerLookup m_ownerLookup;
    // Who sent what each connection carries, as known at accept time.
    QHash<QTcpSocket *, Sender> m_senders;
    std::deque<Request> m_incoming;
    std::deque<Request> m_waiting;
    qint64 m_waitingBytes = 0;
    QTimer *m_retry = nullptr;
    bool m_scheduled = false;
    bool m_acceptScheduled = false;
    bool m_opening = false;
};
