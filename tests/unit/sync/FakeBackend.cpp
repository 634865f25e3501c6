/*
 * Implements the in-memory backend. Each request is recorded, optionally held until released or
 * answered a turn of the event loop later, then handled. Handling gives intercept the first say,
 * then the offline switch, then parses the URL into a table and query terms and applies them.
 * Reads filter, sort, limit and project rows; POST inserts or upserts; PATCH and DELETE act on the
 * filtered rows. Writes to encrypted_entries are first checked against missingColumns.
 */
#include "FakeBackend.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QJsonDocument>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <utility>

namespace penlet::sync::test {

namespace {

// One request's URL, split into the parts the handler uses.
struct Query
{
    QString table;
    QList<QPair<QString, QString>> filters; // column → "op.value"
    QString order;
    QString onConflict;
    QString select;
    // Empty when the URL has no limit, which lets a read return every match.
    std::optional<qsizetype> limit;
};

Query readQuery(const QUrl& url)
{
    Query q;
    // The table is the last path segment: ".../rest/v1/encrypted_entries?id=eq.a" gives table
    // "encrypted_entries" and the filter ("id", "eq.a"). Any query item not named order,
    // on_conflict, select or limit becomes a filter.
    q.table = url.path().section(u'/', -1);
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (name == u"order")
            q.order = value;
        else if (name == u"on_conflict")
            q.onConflict = value;
        else if (name == u"select")
            q.select = value;
        else if (name == u"limit")
            q.limit = value.toLongLong();
        else
            q.filters.append({name, value});
    }
    return q;
}

QString textOf(const QJsonValue& v)
{
    // Non-string values go through QVariant, so a number 5 compares as "5" and a null as an empty
    // string.
    return v.isString() ? v.toString() : v.toVariant().toString();
}

bool matches(const QJsonObject& row, const Query& q)
{
    // Every filter must pass. Values are compared as strings, which orders ISO stamps of one
    // format correctly, and an operator not handled here lets the row through.
    for (const auto& [column, filter] : q.filters) {
        const QString op = filter.section(u'.', 0, 0);
        // The value is everything after the first dot, so "gt.2024-05-14T12:00:00.000Z" gives op
        // "gt" and keeps the stamp whole.
        const QString value = filter.section(u'.', 1);
        const QString have = textOf(row.value(column));
        if ((op == u"eq" && have != value) || (op == u"gt" && !(have > value)) ||
            (op == u"gte" && !(have >= value)) || (op == u"lte" && !(have <= value)))
            return false;
        if (op == u"in") {
            // in.("a","b"): the ids the client sends are plain, so their quotes are all that is removed.
            QStringList listed = value.mid(1, value.size() - 2).split(u',');
            for (QString& item : listed)
                item.remove(u'"');
            if (!listed.contains(have))
                return false;
        }
    }
    return true;
}

QJsonObject project(const QJsonObject& row, const QString& select)
{
    // An empty select or "*" returns the whole row; otherwise only the listed columns are kept.
    if (select.isEmpty() || select == u"*")
        return row;
    QJsonObject out;
    for (const QString& column : select.split(u','))
        out.insert(column, row.value(column));
    return out;
}

bool wantsRows(const HttpRequest& request)
{
    // Rows are echoed back only when a Prefer header asks for return=representation.
    for (const auto& [name, value] : request.headers)
        if (name == "Prefer" && value.contains("return=representation"))
            return true;
    return false;
}

QList<QJsonObject> bodyRows(const QByteArray& body)
{
    // A JSON array becomes one row per element; anything else becomes a single object, which is
    // empty when the body is not a JSON object.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    QList<QJsonObject> rows;
    if (doc.isArray()) {
        for (const QJsonValue& v : doc.array())
            rows.append(v.toObject());
    } else {
        rows.append(doc.object());
    }
    return rows;
}

QJsonArray toArray(const QList<QJsonObject>& rows, const QString& select = {})
{
    QJsonArray array;
    for (const QJsonObject& row : rows)
        array.append(project(row, select));
    return array;
}

} // namespace

HttpResponse jsonResponse(int status, const QJsonValue& body)
{
    HttpResponse response;
    response.status = status;
    // Only arrays and objects are written out; any other value leaves the body empty, as for 204
    // answers.
    if (body.isArray())
        response.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    else if (body.isObject())
        response.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    return response;
}

// The base transport gets a policy on a loopback address; requests are answered by the overriding
// send below.
FakeBackend::FakeBackend() : HttpTransport(NetworkPolicy(QUrl(QStringLiteral("http://127.0.0.1:9")))) {}

int FakeBackend::countRequests(const QByteArray& method, const QString& table) const
{
    return static_cast<int>(std::count_if(requests.begin(), requests.end(), [&](const HttpRequest& r) {
        // A request counts for a table when its path ends in "/" plus the table name.
        return r.method == method && r.url.path().endsWith(u'/' + table);
    }));
}

bool FakeBackend::waitForHeld(int count)
{
    // Runs the event loop for up to 10 seconds, waiting for that many held requests.
    return QTest::qWaitFor([&] { return heldCount() >= count; }, 10000);
}

void FakeBackend::release()
{
    // The held list is swapped out before each gate is finished, so a request held while the
    // others resume waits for the next release.
    for (const auto& held : std::exchange(m_held, {}))
        held->finish();
}

QCoro::Task<HttpResponse> FakeBackend::send(HttpRequest request)
{
    // Recorded before any hold, so countRequests and requests include requests still waiting.
    requests.append(request);
    if (holdIf && holdIf(request)) {
        // The coroutine waits on this promise's future; release() finishes it.
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        m_held.append(gate);
        QFuture<void> released = gate->future();
        co_await released;
    }
    if (answerLater) {
        // Counts this request as in flight across the zero-length timer, so overlapping sends
        // raise mostInFlight.
        mostInFlight = std::max(mostInFlight, ++inFlight);
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        auto waiting = qCoro(timer).waitForTimeout();
        co_await waiting;
        --inFlight;
    }
    HttpResponse response = handle(request);
    co_return response;
}

HttpResponse FakeBackend::handle(const HttpRequest& request)
{
    if (intercept) {
        if (auto answer = intercept(request))
            return *answer;
    }
    if (offline) {
        HttpResponse none;
        none.failure = QStringLiteral("Connection refused");
        return none;
    }
    const Query q = readQuery(request.url);
    // operator[] creates an empty table on first use, so an unknown table reads as empty.
    QList<QJsonObject>& rows = tables[q.table];

    if (request.method == "GET") {
        QList<QJsonObject> found;
        for (const QJsonObject& row : rows)
            if (matches(row, q))
                found.append(row);
        // Terms applied last to first, each sort stable: the first term decides, later ones break ties.
        const QStringList terms = q.order.isEmpty() ? QStringList() : q.order.split(u',');
        for (auto term = terms.rbegin(); term != terms.rend(); ++term) {
            const QString column = term->section(u'.', 0, 0);
            // A term is "column.asc" or "column.desc"; anything but "desc", including no
            // direction, sorts ascending.
            const bool ascending = term->section(u'.', 1) != u"desc";
            std::stable_sort(found.begin(), found.end(), [&](const QJsonObject& a, const QJsonObject& b) {
                return ascending ? textOf(a.value(column)) < textOf(b.value(column))
                                 : textOf(b.value(column)) < textOf(a.value(column));
            });
        }
        // The query limit applies first, then maxRows: limit 1000 with maxRows 100 keeps 100 rows.
        qsizetype keep = q.limit.value_or(found.size());
        if (maxRows > 0)
            keep = std::min<qsizetype>(keep, maxRows);
        if (found.size() > keep)
            found.resize(keep);
        const QJsonArray answer = toArray(found, q.select);
        // Only answered rows that include encrypted_blob are counted, so a select without that
        // column sends no bodies.
        for (const QJsonValue& row : answer)
            if (row.toObject().contains(QStringLiteral("encrypted_blob")))
                ++bodiesSent;
        return jsonResponse(200, answer);
    }

    const QList<QJsonObject> incoming = bodyRows(request.body);
    // Any row that carries a column listed in missingColumns fails the whole write with a 400 that
    // names that column.
    if (q.table == u"encrypted_entries" && request.method != "DELETE") {
        for (const QJsonObject& row : incoming)
            for (const QString& column : missingColumns)
                if (row.contains(column))
                    return jsonResponse(400,
                                        QJsonObject{{QStringLiteral("code"), QStringLiteral("PGRST204")},
                                                    {QStringLiteral("message"),
                                                     QStringLiteral("Could not find the '%1' column of "
                                                                    "'encrypted_entries' in the schema cache")
                                                         .arg(column)}});
    }

    if (request.method == "POST") {
        QList<QJsonObject> stored;
        const QStringList keys =
            q.onConflict.isEmpty() ? QStringList{QStringLiteral("id")} : q.onConflict.split(u',');
        for (const QJsonObject& row : incoming) {
            const auto same = std::find_if(rows.begin(), rows.end(), [&](const QJsonObject& have) {
                return std::all_of(keys.begin(), keys.end(), [&](const QString& k) {
                    // A stored row matches when every key column is present in the incoming row
                    // and equal; a row lacking a key column is always appended.
                    return row.contains(k) && have.value(k) == row.value(k);
                });
            });
            // Without on_conflict, a matching id is a duplicate key: the answer is 409, and rows
            // earlier in the same body stay stored.
            if (same != rows.end() && q.onConflict.isEmpty())
                return jsonResponse(
                    409, QJsonObject{{QStringLiteral("code"), QStringLiteral("23505")},
                                     {QStringLiteral("message"),
                                      QStringLiteral("duplicate key value violates unique constraint "
                                                     "\"%1_pkey\"")
                                          .arg(q.table)}});
            if (same != rows.end()) {
                // An upsert overwrites only the columns sent and keeps the stored row's other
                // columns.
                for (auto it = row.begin(); it != row.end(); ++it)
                    same->insert(it.key(), it.value());
                stored.append(*same);
            } else {
                rows.append(row);
                stored.append(row);
            }
        }
        return wantsRows(request) ? jsonResponse(201, toArray(stored)) : jsonResponse(201, QJsonValue());
    }
    if (request.method == "PATCH") {
        QList<QJsonObject> changed;
        // PATCH applies the first body object to every row that passes the filters; with no
        // filters, that is every row of the table.
        const QJsonObject changes = incoming.value(0);
        for (QJsonObject& row : rows) {
            if (!matches(row, q))
                continue;
            for (auto it = changes.begin(); it != changes.end(); ++it)
                row.insert(it.key(), it.value());
            changed.append(row);
        }
        // Answers 200 with the changed rows when asked for them, otherwise 204.
        return wantsRows(request) ? jsonResponse(200, toArray(changed)) : jsonResponse(204, QJsonValue());
    }
    if (request.method == "DELETE") {
        // DELETE likewise removes every matching row and answers 204.
        rows.removeIf([&](const QJsonObject& row) { return matches(row, q); });
        return jsonResponse(204, QJsonValue());
    }
    return jsonResponse(405, QJsonObject{{QStringLiteral("message"), QStringLiteral("method not allowed")}});
}

} // namespace penlet::sync::test
