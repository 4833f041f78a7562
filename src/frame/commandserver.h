#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class QTcpServer;
class QTcpSocket;

// The local command port: other programs send it "FILEOPEN:" with file names
// each ended by "%", or "DEBUG:" lines for the debug log. One request per
// write, 8-bit windows-1250 text, no terminator; nothing is answered.
//
// "FILEOPEN:" is taken only from 127.0.0.1 and only from a socket owned by
// the user running the program; "DEBUG:" only while the debug log setting
// and the log's listen switch are on and the sender passes the address
// filter. A request that is refused changes nothing on screen (a refused
// debug line only the status text).
class CommandServer : public QObject
{
    Q_OBJECT

public:
    explicit CommandServer(QObject *parent = nullptr);
    ~CommandServer() override;

    // Stops listening when it listens, then listens on port on every address.
    // On failure returns false with *error (when given) set to the reason.
    bool listen(quint16 port, QString *error = nullptr);
    // Stops listening and drops every open connection.
    void close();
    bool isListening() const;
    quint16 serverPort() const;

    // Where the kernel's socket table is read ("/proc"); tests give a folder
    // of their own.
    void setProcRoot(const QString &root) { m_procRoot = root; }

Q_SIGNALS:
    // One piece read from a connection has been dealt with.
    void requestHandled(qint64 bytes, bool accepted);

private:
    void ssAccept();
    void ssClientRead(QTcpSocket *socket);
    bool handleRequest(QTcpSocket *socket, const QByteArray &request);
    bool fileOpenAllowed(QTcpSocket *socket);
    bool handleDebugLine(QTcpSocket *socket, const QByteArray &request);

    QTcpServer *m_server = nullptr;
    QString m_procRoot = QStringLiteral("/proc");
    // The owner of each connection's far end, once known.
    QHash<QTcpSocket *, std::optional<uint>> m_owners;
};
