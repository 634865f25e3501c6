#pragma once

#include "core/sync/HttpTransport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <functional>
#include <optional>

namespace penlet::sync::test {

// The backend's REST tables in memory, answering the requests the sync engine makes the way the
// real service does (filters eq/gt, order, upsert on conflict, duplicate keys, a missing column
// named in the error), with switches for failures.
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
    // Every request, in order.
    QList<HttpRequest> requests;
    // Answers after a turn of the event loop, as a network does, so that requests overlap.
    bool answerLater = false;
    int inFlight = 0;
    int mostInFlight = 0;

    int countRequests(const QByteArray& method, const QString& table) const;
    QList<QJsonObject>& entries() { return tables[QStringLiteral("encrypted_entries")]; }

private:
    HttpResponse handle(const HttpRequest& request);
};

HttpResponse jsonResponse(int status, const QJsonValue& body);

} // namespace penlet::sync::test
