/*
 * Sends HTTP requests through one QNetworkAccessManager after the network policy has accepted
 * their address, and turns a missing answer into a message that names the server's origin and the
 * cause. send() returns early if the transport is closed or the policy refuses the URL. Otherwise
 * it sends the request with a transfer timeout and no cache, and lists the reply in m_inFlight
 * while it waits so that cancelAll() can abort it. A finished reply with no HTTP status becomes an
 * unreachable response. An answered one has its body and lower-cased headers read and is shown to
 * the observer. encodeQueryComponent() and withQuery() build query strings that QUrl does not
 * encode again.
 */
#include "core/sync/HttpTransport.h"

#include "core/common/Error.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace penlet::sync {

namespace {

// Turns the common failure codes into short phrases for unreachableServerMessage(); any other code
// falls back to the network layer's own text.
QString causeOf(const QNetworkReply& reply)
{
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer timeout aborts the reply
        return QStringLiteral("no answer in time");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("host name not found");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("closed by the server");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("TLS failed: ") + reply.errorString();
    default:
        return reply.errorString();
    }
}

} // namespace

QString unreachableServerMessage(const QUrl& url, const QString& cause)
{
    const QString origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                                        | QUrl::RemoveUserInfo)
                               .toString();
    return QStringLiteral("The server at %1 cannot be reached (%2). Check the connection and the server address.")
        .arg(origin, cause);
}

HttpTransport::HttpTransport(NetworkPolicy policy)
    : m_policy(std::move(policy))
    , m_manager(new QNetworkAccessManager())
{
    // Redirects could lead anywhere; the policy allows one origin only.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpTransport::~HttpTransport()
{
    // The manager is owned through a raw pointer; copying is deleted, so exactly one owner frees
    // it.
    delete m_manager;
}

HttpResponse HttpTransport::cancelledResponse()
{
    HttpResponse response;
    response.cancelled = true;
    response.failure = QStringLiteral("The request was cancelled because Penlet is closing.");
    return response;
}

void HttpTransport::cancelAll()
{
    m_closed = true;
    // Aborting resumes the sender inside abort(); it may send again (refused now), so walk a copy.
    const QList<QPointer<QNetworkReply>> inFlight = m_inFlight;
    for (const QPointer<QNetworkReply>& reply : inFlight) {
        if (reply)
            reply->abort();
    }
}

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request)
{
    // After cancelAll() nothing reaches the network.
    if (m_closed)
        co_return cancelledResponse();
    HttpResponse response;
    if (!m_policy.allows(request.url)) {
        response.policyRefused = true;
        // check() supplies the refusal text when it throws an Error; the status stays 0, so
        // hasResponse() is false.
        try {
            m_policy.check(request.url);
        } catch (const Error& e) {
            response.failure = e.message();
        }
        co_return response;
    }
    QNetworkRequest req(request.url);
    // A transfer that stalls past m_timeoutMs is aborted and finishes with OperationCanceledError,
    // which causeOf() reports as no answer in time.
    req.setTransferTimeout(m_timeoutMs);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto& [name, value] : request.headers)
        req.setRawHeader(name, value);
    // The reply is released with deleteLater() on every way out of this coroutine, including the
    // early cancelled return.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        m_manager->sendCustomRequest(req, request.method, request.body), [](QNetworkReply* r) { r->deleteLater(); });
    // A QPointer goes null if the reply is destroyed, which cancelAll() checks before aborting.
    m_inFlight.append(reply.get());
    auto finished = qCoro(reply.get()).waitForFinished();
    co_await finished;
    m_inFlight.removeAll(reply.get());
    // Only an abort while closed counts as cancelled; a timeout abort while open goes on to the
    // unreachable path below.
    if (m_closed && reply->error() == QNetworkReply::OperationCanceledError)
        co_return cancelledResponse();
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A negative or missing status is normalised to 0 so that callers see a single no-answer
    // value.
    if (response.status <= 0) {
        response.status = 0;
        response.failure = reply->errorString();
        response.unreachable = unreachableServerMessage(request.url, causeOf(*reply));
        co_return response;
    }
    response.body = reply->readAll();
    // Names are lower-cased to match header(); a header that repeats keeps only its last value,
    // because QHash::insert replaces.
    for (const auto& [name, value] : reply->rawHeaderPairs())
        response.headers.insert(name.toLower(), value);
    // The observer sees only answered requests, never refused, cancelled or unreachable ones.
    if (m_answerObserver)
        m_answerObserver(response);
    co_return response;
}

// Encodes UTF-8 bytes, not characters. For example, "a+b é" becomes "a%2Bb+%C3%A9". The reserve
// covers the worst case of three output bytes per input byte.
QByteArray encodeQueryComponent(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*'
                          || c == '-' || c == '.' || c == '_';
        if (keep) {
            out.append(ch);
        } else if (c == ' ') {
            out.append('+');
        } else {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xF]);
        }
    }
    return out;
}

QUrl withQuery(QUrl url, const QList<QPair<QString, QString>>& items)
{
    QByteArray query;
    for (const auto& [name, value] : items) {
        if (!query.isEmpty())
            query.append('&');
        query.append(encodeQueryComponent(name));
        query.append('=');
        query.append(encodeQueryComponent(value));
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

} // namespace penlet::sync
