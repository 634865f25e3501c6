#pragma once

#include "core/sync/NetworkPolicy.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace penlet::sync {

struct HttpRequest
{
    QByteArray method; // "GET", "POST", "PATCH", "DELETE"
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

struct HttpResponse
{
    int status = 0;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    // No response: the policy refused the address (policyRefused) or the connection failed.
    bool policyRefused = false;
    QString failure; // the policy's message or the network layer's text; empty with a response
    // Without a response from the network: what a person is told, naming the server and the cause.
    QString unreachable;
    // Ended unanswered by cancelAll(): the process is closing and nobody waits for the outcome.
    bool cancelled = false;

    bool hasResponse() const { return status > 0; }
    QByteArray header(const QByteArray& lowerName) const { return headers.value(lowerName); }
};

// Sends HTTP requests on the calling (UI) thread, each checked against the network policy first.
class HttpTransport
{
public:
    explicit HttpTransport(NetworkPolicy policy);
    virtual ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Virtual so that tests can stand in for the backend without a socket.
    virtual QCoro::Task<HttpResponse> send(HttpRequest request);

    const NetworkPolicy& policy() const { return m_policy; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // Shown every answer that came from the server, before its caller sees it (the server clock
    // learns the time from its Date header).
    void setAnswerObserver(std::function<void(const HttpResponse&)> observer) { m_answerObserver = std::move(observer); }

    // Shut-down: aborts every request in flight, whose senders resume at once with a response
    // marked `cancelled`, and answers every later one the same way without sending it.
    void cancelAll();
    bool isClosed() const { return m_closed; }

protected:
    // The answer to a request made after cancelAll().
    static HttpResponse cancelledResponse();

private:
    NetworkPolicy m_policy;
    std::function<void(const HttpResponse&)> m_answerObserver;
    QNetworkAccessManager* m_manager;
    int m_timeoutMs = 30000;
    bool m_closed = false;
    QList<QPointer<QNetworkReply>> m_inFlight;
};

// "The server at ORIGIN cannot be reached (CAUSE). …" — for a request that got no answer.
QString unreachableServerMessage(const QUrl& url, const QString& cause);

// Query-string encoding as web clients do it: every byte except A-Z a-z 0-9 * - . _ is
// percent-encoded and a space becomes "+" — so a "+" in a timestamp travels as %2B.
QByteArray encodeQueryComponent(const QString& text);
// Builds "k=v&k=v" from pairs and puts it on `url` without re-encoding.
QUrl withQuery(QUrl url, const QList<QPair<QString, QString>>& items);

} // namespace penlet::sync
