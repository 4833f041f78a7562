#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A small HTTP server on 127.0.0.1 for the browser's tests: each path
// answers with the raw response given for it (status line, header and body
// as they go on the wire), unknown paths with 404. A path marked silent takes
// the request and never answers.
class WebTestServer : public QTcpServer
{
public:
    WebTestServer()
    {
        connect(this, &QTcpServer::newConnection, this, &WebTestServer::accept);
        listen(QHostAddress::LocalHost, 0);
    }

    // A complete response: status, the given header lines, the body.
    static QByteArray response(const QByteArray &body,
                               const QByteArray &contentType = "text/html; charset=utf-8",
                               const QByteArray &status = "200 OK",
                               const QByteArray &extraHeaders = {})
    {
        return "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType +
               "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders +
               "Connection: close\r\n\r\n" + body;
    }

    void serve(const QByteArray &path, const QByteArray &rawResponse)
    {
        m_routes.insert(path, rawResponse);
    }
    void servePage(const QByteArray &path, const QByteArray &html) { serve(path, response(html)); }
    void serveSilently(const QByteArray &path) { m_silent.append(path); }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }
    // The paths asked for, in order.
    const QList<QByteArray> &requested() const { return m_requested; }
    // The header lines of the last request.
    QByteArray lastRequest() const { return m_lastRequest; }

private:
    void accept()
    {
        while (QTcpSocket *socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket *socket)
    {
        QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            socket->setProperty("buffer", buffer);
            return;
        }
        socket->setProperty("buffer", QByteArray());
        m_lastRequest = buffer.left(end);
        const QList<QByteArray> words = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QByteArray path = words.value(1);
        m_requested.append(path);
        if (m_silent.contains(path))
            return;
        socket->write(m_routes.value(
            path, response("<html><body>not found</body></html>", "text/html", "404 Not Found")));
        socket->disconnectFromHost();
    }

    QHash<QByteArray, QByteArray> m_routes;
    QList<QByteArray> m_silent;
    QList<QByteArray> m_requested;
    QByteArray m_lastRequest;
};
