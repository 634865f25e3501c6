#pragma once

#include "core/sync/HttpTransport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPromise>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace penlet::sync::test {

// The backend's REST tables in memory, answering the requests the sync engine makes the way the
// real service does (filters eq/gt/gte/lte/in, order, limit, upsert on conflict, duplicate keys, a missing
// column named in the error), with switches for failures.
class FakeBackend : public HttpTransport
{
public:
    FakeBackend();

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

    // Table name → rows.
    QHash<QString, QList<QJsonObject>> tables;
    // Columns "encrypted_entries" lacks: writing one fails naming it.
    QSet<QString> missingColumns;
    // No connection at all (the client reads "Failed to fetch").
    bool offline = false;
    // Asked first for every request; an answer replaces the normal handling.
    std::function<std::optional<HttpResponse>(const HttpRequest&)> intercept;
    // The most rows a read answers, as a hosted project's max rows setting caps them; 0: no cap.
    int maxRows = 0;
    // Entry bodies answered to reads, all told.
    int bodiesSent = 0;
    // Every request, in order.
    QList<HttpRequest> requests;
    // Answers after a turn of the event loop, as a network does, so that requests overlap.
    bool answerLater = false;
    int inFlight = 0;
    int mostInFlight = 0;
    // Requests it answers true for wait unanswered until release(): a run stays in flight for as
    // long as a test needs (without it, a run whose every step is ready may finish at once).
    std::function<bool(const HttpRequest&)> holdIf;
    int heldCount() const { return static_cast<int>(m_held.size()); }
    // Waits (running the event loop) until `count` requests are held; false after 10 s.
    bool waitForHeld(int count = 1);
    void release();

    int countRequests(const QByteArray& method, const QString& table) const;
    QList<QJsonObject>& entries() { return tables[QStringLiteral("encrypted_entries")]; }

private:
    HttpResponse handle(const HttpRequest& request);

    QList<std::shared_ptr<QPromise<void>>> m_held;
};

HttpResponse jsonResponse(int status, const QJsonValue& body);

} // namespace penlet::sync::test
