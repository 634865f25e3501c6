#pragma once

#include "core/sync/BackendError.h"
#include "core/sync/HttpTransport.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

namespace penlet::sync {

// One request to a table of the backend's REST interface, built like the web client's query
// builder: RestRequest::select("t", "a,b").eq("user_id", u).gt("updated_at", mark).order(...).
class RestRequest
{
public:
    static RestRequest select(const QString& table, const QString& columns = QStringLiteral("*"));
    static RestRequest insert(const QString& table, QJsonValue rowOrRows);
    static RestRequest update(const QString& table, QJsonObject changes);
    static RestRequest upsert(const QString& table, QJsonValue rowOrRows, const QString& onConflict);
    static RestRequest remove(const QString& table);

    RestRequest& eq(const QString& column, const QString& value)
    {
        return filter(column, QStringLiteral("eq"), value);
    }
    RestRequest& gt(const QString& column, const QString& value)
    {
        return filter(column, QStringLiteral("gt"), value);
    }
    // The value goes after "op." verbatim; the URL encoding protects it on the wire.
    RestRequest& filter(const QString& column, const QString& op, const QString& value);
    RestRequest& order(const QString& column, bool ascending);
    // Several terms at once, as the wire writes them: "updated_at.asc,id.asc".
    RestRequest& orderBy(const QString& terms);
    RestRequest& limit(int n);
    // Writes answer the stored rows.
    RestRequest& returning();
    // Zero rows answer null, one row answers that object, more is an error.
    RestRequest& maybeSingle();

    HttpRequest toHttp(const QUrl& restBase) const;
    bool isMaybeSingle() const { return m_maybeSingle; }

private:
    QByteArray m_method;
    QString m_table;
    QList<QPair<QString, QString>> m_query;
    QList<QByteArray> m_prefer;
    QJsonValue m_body = QJsonValue::Undefined;
    bool m_maybeSingle = false;
};

struct RestResult
{
    QJsonValue data = QJsonValue::Null; // array of rows, one row, or null
    std::optional<BackendError> error;
    int status = 0;

    bool ok() const { return !error.has_value(); }
};

// Sends RestRequests with the signed-in user's token (or the publishable key when signed out).
class RestClient
{
public:
    using TokenProvider = std::function<QCoro::Task<QString>()>;

    RestClient(HttpTransport& transport, QString apiKey, TokenProvider token);

    QCoro::Task<RestResult> execute(RestRequest request);

private:
    HttpTransport& m_transport;
    QUrl m_restBase;
    QString m_apiKey;
    TokenProvider m_token;
};

// How a REST failure reads: the JSON body's code, message, details and hint, or the raw text.
BackendError restErrorFrom(const HttpResponse& response);

} // namespace penlet::sync
