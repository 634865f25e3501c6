/*
 * Builds REST table requests and sends them. RestRequest collects method, table, ordered query
 * pairs, Prefer values and an optional JSON body through static factories and chainable modifiers.
 * Modifiers append rather than replace, so a repeated key appears twice. toHttp() turns this state
 * into an HttpRequest under the REST base. RestClient::execute() awaits a token, adds the key,
 * bearer and client headers, sends through the transport, and maps the answer to a RestResult.
 * Failures go through restErrorFrom(), and maybeSingle narrows an array answer to one row.
 */
#include "core/sync/RestClient.h"

#include "core/common/AppIdentity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace penlet::sync {

RestRequest RestRequest::select(const QString& table, const QString& columns)
{
    RestRequest r;
    r.m_method = "GET";
    r.m_table = table;
    QString compact = columns;
    // Every space is removed, so "a, b" is sent as "a,b".
    compact.remove(u' ');
    r.m_query.append({QStringLiteral("select"), compact});
    return r;
}

RestRequest RestRequest::insert(const QString& table, QJsonValue rowOrRows)
{
    RestRequest r;
    r.m_method = "POST";
    r.m_table = table;
    r.m_body = std::move(rowOrRows);
    return r;
}

RestRequest RestRequest::update(const QString& table, QJsonObject changes)
{
    RestRequest r;
    r.m_method = "PATCH";
    r.m_table = table;
    r.m_body = std::move(changes);
    return r;
}

RestRequest RestRequest::upsert(const QString& table, QJsonValue rowOrRows, const QString& onConflict)
{
    // An upsert is a POST insert plus the conflict target and the merge preference.
    RestRequest r = insert(table, std::move(rowOrRows));
    r.m_query.append({QStringLiteral("on_conflict"), onConflict});
    r.m_prefer.append("resolution=merge-duplicates");
    return r;
}

RestRequest RestRequest::remove(const QString& table)
{
    RestRequest r;
    r.m_method = "DELETE";
    r.m_table = table;
    return r;
}

RestRequest& RestRequest::filter(const QString& column, const QString& op, const QString& value)
{
    // eq("user_id", "u1") appends the pair ("user_id", "eq.u1").
    m_query.append({column, op + u'.' + value});
    return *this;
}

RestRequest& RestRequest::order(const QString& column, bool ascending)
{
    // Each call adds its own "order" pair; orderBy() puts several terms in one.
    m_query.append(
        {QStringLiteral("order"), column + (ascending ? QStringLiteral(".asc") : QStringLiteral(".desc"))});
    return *this;
}

RestRequest& RestRequest::orderBy(const QString& terms)
{
    m_query.append({QStringLiteral("order"), terms});
    return *this;
}

RestRequest& RestRequest::limit(int n)
{
    m_query.append({QStringLiteral("limit"), QString::number(n)});
    return *this;
}

RestRequest& RestRequest::returning()
{
    // A GET already carries its select pair from the factory, so nothing is added. Any write,
    // including a DELETE, asks for every column back.
    if (m_method != "GET") {
        m_query.append({QStringLiteral("select"), QStringLiteral("*")});
        m_prefer.append("return=representation");
    }
    return *this;
}

RestRequest& RestRequest::maybeSingle()
{
    m_maybeSingle = true;
    return *this;
}

HttpRequest RestRequest::toHttp(const QUrl& restBase) const
{
    QUrl url = restBase;
    // The table becomes the last path segment: a base ".../rest/v1" and table "entries" give
    // ".../rest/v1/entries".
    url.setPath(url.path() + u'/' + m_table);
    HttpRequest request{m_method, withQuery(url, m_query), {}, {}};
    const bool read = m_method == "GET";
    // Reads name the schema with Accept-Profile, writes with Content-Profile.
    request.headers.append(
        qMakePair(read ? QByteArray("Accept-Profile") : QByteArray("Content-Profile"), QByteArray("public")));
    if (!read) {
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        // Requests without a body (a remove, or an update built this way) send none. An array body
        // is written as an array; any other value is written through toObject().
        if (!m_body.isUndefined())
            request.body = m_body.isArray() ? QJsonDocument(m_body.toArray()).toJson(QJsonDocument::Compact)
                                            : QJsonDocument(m_body.toObject()).toJson(QJsonDocument::Compact);
    }
    if (!m_prefer.isEmpty())
        request.headers.append(qMakePair(QByteArray("Prefer"), m_prefer.join(", ")));
    return request;
}

BackendError restErrorFrom(const HttpResponse& response)
{
    BackendError error;
    // No answer at all: the message is the transport's failure text only when policy refused the
    // request, otherwise a fixed fetch-failure text. The details prefer the unreachable text over
    // the failure.
    if (!response.hasResponse()) {
        error.message =
            response.policyRefused ? response.failure : QStringLiteral("TypeError: Failed to fetch");
        error.details = response.unreachable.isEmpty() ? response.failure : response.unreachable;
        return error;
    }
    error.status = response.status;
    const QJsonDocument doc = QJsonDocument::fromJson(response.body);
    // A body that is not a JSON object becomes the message verbatim, or "HTTP 500" for a status of
    // 500 with an empty body.
    if (!doc.isObject()) {
        error.message = QString::fromUtf8(response.body);
        if (error.message.isEmpty())
            error.message = QStringLiteral("HTTP %1").arg(response.status);
        return error;
    }
    const QJsonObject body = doc.object();
    // Read through QVariant so that a numeric code also becomes text.
    error.code = body.value(QStringLiteral("code")).toVariant().toString();
    error.message = body.value(QStringLiteral("message")).toString();
    error.details = body.value(QStringLiteral("details")).toString();
    error.hint = body.value(QStringLiteral("hint")).toString();
    if (error.message.isEmpty())
        error.message = QStringLiteral("HTTP %1").arg(response.status);
    return error;
}

RestClient::RestClient(HttpTransport& transport, QString apiKey, TokenProvider token)
    : m_transport(transport), m_apiKey(std::move(apiKey)), m_token(std::move(token))
{
    m_restBase = transport.policy().backendUrl();
    QString path = m_restBase.path();
    if (path.endsWith(u'/'))
        path.chop(1);
    m_restBase.setPath(path + QStringLiteral("/rest/v1"));
}

QCoro::Task<RestResult> RestClient::execute(RestRequest request)
{
    // The token is fetched afresh for each request. An empty token means the API key itself goes
    // out as the bearer.
    auto tokenTask = m_token();
    const QString token = co_await tokenTask;
    HttpRequest http = request.toHttp(m_restBase);
    http.headers.append(qMakePair(QByteArray("apikey"), m_apiKey.toUtf8()));
    http.headers.append(qMakePair(QByteArray("Authorization"),
                                  QByteArray("Bearer ") + (token.isEmpty() ? m_apiKey : token).toUtf8()));
    http.headers.append(
        qMakePair(QByteArray("X-Client-Info"), QByteArray("penlet/") + identity::version().toLatin1()));
    auto sending = m_transport.send(std::move(http));
    const HttpResponse response = co_await sending;

    RestResult result;
    result.status = response.status;
    // Any status of 300 or more is an error; status is copied into the result first, so callers
    // see it either way.
    if (!response.hasResponse() || response.status >= 300) {
        result.error = restErrorFrom(response);
        co_return result;
    }
    // An empty or whitespace-only body, as with a 204, leaves data Null and is not an error.
    if (!response.body.trimmed().isEmpty()) {
        QJsonParseError parseError{};
        const QJsonDocument doc = QJsonDocument::fromJson(response.body, &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            result.error =
                BackendError{QStringLiteral("Unreadable response: %1").arg(parseError.errorString()),
                             response.status,
                             {},
                             {},
                             {}};
            co_return result;
        }
        result.data = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    // Only an array answer is narrowed; an answer that is already an object passes through.
    if (request.isMaybeSingle() && result.data.isArray()) {
        const QJsonArray rows = result.data.toArray();
        // Three rows give a 406 error with details "Results contain 3 rows..." and Null data. Zero
        // rows give Null with no error.
        if (rows.size() > 1) {
            result.error =
                BackendError{QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                             406,
                             QStringLiteral("PGRST116"),
                             QStringLiteral("Results contain %1 rows, application/vnd.pgrst.object+json "
                                            "requires 1 row")
                                 .arg(rows.size()),
                             {}};
            result.data = QJsonValue::Null;
        } else {
            result.data = rows.isEmpty() ? QJsonValue(QJsonValue::Null) : rows.first();
        }
    }
    co_return result;
}

} // namespace penlet::sync
