#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches the raw text of one address for the browser's page source view:
// an HTTP GET (http and https only; a local file when the address is one),
// through an optional proxy, ended by a time-out, at most MaxBytes long. A
// new fetch ends the one that runs. It tells how it goes by the numbers of
// the message table's texts and, by report level, with protocol lines.
class PageSource : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        bool useProxy = false;
        QString proxyHost;
        quint16 proxyPort = 0;
        int timeoutMs = 20000; // 0: no time-out
        // 0 (none) to 10 (trace), in steps of 2: what the status texts tell.
        int reportLevel = 0;
        bool withHeader = false;
    };

    // More than this is no page to read as source: the fetch fails.
    static constexpr qint64 MaxBytes = 8 * 1024 * 1024;

    // Messages of the message table this class names.
    enum Message {
        ConnectionFailed = 104,
        HttpFailure = 105,
        HostResolved = 106,
        Connecting = 107,
        InvalidHost = 108,
        Downloaded = 425,
    };

    explicit PageSource(QObject *parent = nullptr);
    ~PageSource() override;

    // Starts fetching url; a fetch that still runs ends without a word.
    void get(const QUrl &url, const Settings &settings);
    // Ends the running fetch without a word.
    void abort();
    bool isRunning() const { return m_reply; }

    // The source split into lines at CR LF, CR and LF; empty lines left out.
    static QStringList sourceLines(const QString &text);
    // The body as text: the charset the header names, else the one a page
    // declares, else UTF-8 when the bytes are valid UTF-8, else windows-1250.
    static QString decodeBody(const QByteArray &body, const QByteArray &contentType);
    // Whether the source view fetches this address at all.
    static bool fetchable(const QUrl &url);

Q_SIGNALS:
    // A stage the status bar shows: Connecting, HostResolved.
    void stage(int message);
    // A protocol line (request, status line, headers, redirects, progress).
    void status(const QString &text);
    // The fetch failed: ConnectionFailed, HttpFailure or InvalidHost.
    void failed(int message);
    // The text received: the header (when asked for), "\n\r", then the body.
    void succeeded(const QString &text);

private:
    void report(int level, const QString &text);
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void fail(int message);

    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    Settings m_settings;
    QByteArray m_body;
    bool m_headerSeen = false;
    bool m_tooLarge = false;
};
