/*
 * Fetches one address and hands its text on through signals. get() drops a running fetch, resets
 * the state of the last one and starts the request; the reply's signals then drive onMetaData,
 * onReadyRead and onFinished, which share m_reply, m_body and m_tooLarge. m_reply marks the fetch
 * that counts: the handlers return at once when it is null. A fetch that ends on its own emits
 * either succeeded or failed, while one ended by abort() emits neither.
 */
#include "pagesource.h"

#include "platform/codepage.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTextCodec>

namespace {

// What each report level adds (the levels are 0, 2, 4, ... 10).
constexpr int StatusLineLevel = 0;
constexpr int RequestLevel = 2;
constexpr int RedirectLevel = 4;
constexpr int ResponseHeaderLevel = 6;
constexpr int RequestHeaderLevel = 8;
constexpr int ProgressLevel = 10;

bool isHttp(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Latin-1 gives each byte one character, so no header byte is lost or rejected.
QString headerLine(const QByteArray &name, const QByteArray &value)
{
    return QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value);
}

// Empty when the reply has no HTTP status, as for a local file; callers use that to leave the line
// out. A missing page gives "HTTP/1.1 404 Not Found".
QString statusLine(const QNetworkReply *reply)
{
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!code.isValid())
        return {};
    const bool http2 = reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    return (http2 ? QStringLiteral("HTTP/2 ") : QStringLiteral("HTTP/1.1 ")) +
           QString::number(code.toInt()) + u' ' +
           QString::fromLatin1(
               reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
}

// The failure message of a reply that ended without an answer to show.
int failureMessage(const QNetworkReply *reply)
{
    switch (reply->error()) {
    case QNetworkReply::HostNotFoundError:
        return PageSource::InvalidHost;
    case QNetworkReply::ContentNotFoundError:
        // A local file that is not there.
        return isHttp(reply->url()) ? PageSource::HttpFailure : PageSource::InvalidHost;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer time-out aborts the reply
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return PageSource::ConnectionFailed;
    default:
        return PageSource::HttpFailure;
    }
}

// Whether a finished reply is an answer of the server: every answer with a
// status is shown (an error page's source is a source too), unless the
// connection broke before it was complete.
bool isAnswer(const QNetworkReply *reply)
{
    // Relies on Qt numbering content errors and server errors as two closed ranges. A 404 page has
    // ContentNotFoundError and a status, so it is shown; a missing local file has the same error
    // but no status, so it goes on to failureMessage.
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError)
        return true;
    const bool contentError =
        error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError;
    const bool serverError =
        error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError;
    return (contentError || serverError) &&
           reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

} // namespace

PageSource::PageSource(QObject *parent) : QObject(parent) {}

PageSource::~PageSource()
{
    abort();
}

// A web address needs a host and a local file address needs a path; other schemes are refused.
bool PageSource::fetchable(const QUrl &url)
{
    return url.isValid() && (isHttp(url) || (url.isLocalFile() && !url.toLocalFile().isEmpty())) &&
           (!isHttp(url) || !url.host().isEmpty());
}

QStringList PageSource::sourceLines(const QString &text)
{
    // CR LF matches twice and leaves an empty piece between, which SkipEmptyParts drops along with
    // the real blank lines.
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
    return text.split(lineEnd, Qt::SkipEmptyParts);
}

QString PageSource::decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    static const QRegularExpression charsetParameter(
        QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charsetParameter.match(QString::fromLatin1(contentType));
    if (match.hasMatch()) {
        // A charset name Qt has no codec for falls through to the detection below instead of
        // failing.
        if (QTextCodec *codec = QTextCodec::codecForName(match.captured(1).toLatin1()))
            return codec->toUnicode(body);
    }
    QTextCodec *fallback =
        QTextCodec::codecForName(CodePage::isValidUtf8(body) ? "UTF-8" : "windows-1250");
    // Looks for a byte order mark or a charset declared in the page, and returns the fallback when
    // it finds neither.
    QTextCodec *codec = QTextCodec::codecForHtml(body, fallback);
    return (codec ? codec : fallback)->toUnicode(body);
}

void PageSource::abort()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    // Cleared and disconnected before the abort, because QNetworkReply::abort() emits finished and
    // onFinished would otherwise report a failure. deleteLater() is needed since this can run
    // inside one of the reply's own signals.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void PageSource::report(int level, const QString &text)
{
    // With reportLevel 4, the status line, request and redirect lines pass, while headers and
    // progress do not.
    if (level <= m_settings.reportLevel)
        Q_EMIT status(text);
}

void PageSource::get(const QUrl &url, const Settings &settings)
{
    abort();
    m_settings = settings;
    m_body.clear();
    m_headerSeen = false;
    m_tooLarge = false;
    if (!fetchable(url)) {
        // Emitted before get() returns, so the caller must have its slots connected by then.
        Q_EMIT failed(InvalidHost);
        return;
    }
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    if (settings.useProxy)
        m_manager->setProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, settings.proxyHost, settings.proxyPort));
    else
        m_manager->setProxy(QNetworkProxy::NoProxy);

    QNetworkRequest request(url);
    // Zero turns the time-out off, and a negative setting is treated as zero.
    request.setTransferTimeout(qMax(0, settings.timeoutMs));
    // Under this policy Qt waits at each redirect until redirectAllowed is emitted, which gives
    // the handler below the chance to refuse the target.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    report(RequestLevel, QStringLiteral("GET ") + url.toString());
    if (settings.useProxy)
        report(RequestLevel, QStringLiteral("Proxy: ") + settings.proxyHost + u':' +
                                 QString::number(settings.proxyPort));
    if (isHttp(url))
        report(RequestHeaderLevel,
               headerLine("Host", (url.port() < 0 ? url.host()
                                                  : url.host() + u':' + QString::number(url.port()))
                                      .toUtf8()));
    for (const QByteArray &name : request.rawHeaderList())
        report(RequestHeaderLevel, headerLine(name, request.rawHeader(name)));

    Q_EMIT stage(Connecting);
    m_reply = m_manager->get(request);
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &PageSource::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &PageSource::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &PageSource::onFinished);
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl &target) {
        // A server may send the fetch on to another web address, never to
        // a local file or another kind of address.
        if (!isHttp(target)) {
            fail(HttpFailure);
            return;
        }
        report(RedirectLevel, headerLine("Location", target.toEncoded()));
        Q_EMIT reply->redirectAllowed();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // Qt passes -1 as the total when the length is unknown; the line then reads like "4096/?".
        report(ProgressLevel, QString::number(received) + u'/' +
                                  (total < 0 ? QStringLiteral("?") : QString::number(total)));
    });
}

void PageSource::onMetaData()
{
    if (!m_reply)
        return;
    // The signal can come more than once in a fetch, for instance after a redirect, but the stage
    // is told once.
    if (!m_headerSeen) {
        m_headerSeen = true;
        Q_EMIT stage(HostResolved);
    }
    const QString line = statusLine(m_reply);
    if (line.isEmpty())
        return;
    report(StatusLineLevel, line);
    for (const auto &[name, value] : m_reply->rawHeaderPairs())
        report(ResponseHeaderLevel, headerLine(name, value));
}

void PageSource::onReadyRead()
{
    if (!m_reply || !m_reply->isOpen())
        return;
    // Reads at most one byte past the limit. That byte tells a body of exactly MaxBytes, which is
    // accepted, from a longer one, and m_body never grows beyond it.
    m_body += m_reply->read(MaxBytes + 1 - m_body.size());
    if (m_body.size() > MaxBytes) {
        m_tooLarge = true;
        m_reply->abort();
    }
}

void PageSource::fail(int message)
{
    // Disconnects the reply first, so its finished signal cannot add a second failure.
    abort();
    m_body.clear();
    Q_EMIT failed(message);
}

void PageSource::onFinished()
{
    if (!m_reply)
        return;
    // Collects bytes that arrived after the last readyRead; the size limit applies to them as
    // well.
    onReadyRead();
    QNetworkReply *reply = m_reply;
    // Cleared before the signals below, so isRunning() is already false in their slots and a slot
    // may call get() for the next fetch.
    m_reply = nullptr;
    reply->deleteLater();
    reply->disconnect(this);
    // The size flag is tested first because an over-long body was aborted, and its cancel error
    // would otherwise read as ConnectionFailed.
    if (m_tooLarge || !isAnswer(reply)) {
        m_body.clear();
        Q_EMIT failed(m_tooLarge ? HttpFailure : failureMessage(reply));
        return;
    }
    QString text;
    if (m_settings.withHeader) {
        const QString line = statusLine(reply);
        if (!line.isEmpty())
            text += line + QStringLiteral("\r\n");
        for (const auto &[name, value] : reply->rawHeaderPairs())
            text += headerLine(name, value) + QStringLiteral("\r\n");
        text += QStringLiteral("\n\r");
    }
    text += decodeBody(m_body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    m_body.clear();
    Q_EMIT succeeded(text);
}
