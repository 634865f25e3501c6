/*
 * Answers REST requests on the caller's own tables: it finds the table, checks the schema headers
 * and the bearer token, parses the query and runs a read, insert, update or delete in which every
 * row must belong to the caller. Each operation reads or writes inside one transaction and hands
 * its changes to a commit callback, which announces them to other servers, commits, and only then
 * publishes them to this server's hub. handle chooses where that runs: inline on the shared
 * database, or on a worker's own connection with the publish posted back to the I/O executor.
 */
#include "rest/RestHandler.h"

#include "auth/AuthStore.h"
#include "rest/RestErrors.h"
#include "rest/RestQuery.h"
#include "rest/RowShape.h"
#include "rest/RowStore.h"
#include "rest/SqlCompiler.h"
#include "rest/Values.h"
#include "util/BoundedJson.h"
#include "util/Log.h"
#include "util/Text.h"
#include "util/Time.h"

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>

#include <algorithm>
#include <optional>
#include <set>

namespace penlet::server::rest {
namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// What the Prefer header asked for; applied keeps each recognized item in the order read, for the
// Preference-Applied header.
struct Preferences
{
    // Without a return= item, writes answer without rows.
    std::string returnMode = "minimal";
    std::string resolution;
    bool countExact = false;
    std::vector<std::string> applied;
};

// Starts at the first Prefer field and goes on while the following fields are also named Prefer.
// Items are comma-separated and trimmed, unknown items are ignored, and a later item replaces an
// earlier one of the same kind.
Preferences parsePrefer(const Request& request)
{
    Preferences p;
    for (auto it = request.find("Prefer"); it != request.end() && text::iequals(it->name_string(), "Prefer");
         ++it) {
        std::string_view all = it->value();
        while (!all.empty()) {
            const auto comma = all.find(',');
            const std::string item(text::trim(all.substr(0, comma)));
            all = comma == std::string_view::npos ? std::string_view() : all.substr(comma + 1);
            if (item == "return=representation" || item == "return=minimal" ||
                item == "return=headers-only") {
                // substr(7) drops "return=", leaving e.g. "representation".
                p.returnMode = item.substr(7);
                p.applied.push_back(item);
            } else if (item == "resolution=merge-duplicates" || item == "resolution=ignore-duplicates") {
                // substr(11) drops "resolution=", leaving "merge-duplicates" or
                // "ignore-duplicates"; any non-empty resolution makes a POST an upsert.
                p.resolution = item.substr(11);
                p.applied.push_back(item);
            } else if (item == "count=exact") {
                p.countExact = true;
                p.applied.push_back(item);
            }
        }
    }
    return p;
}

// Only the first Accept field is looked at; if it mentions the object media type anywhere, the
// answer is a single object instead of an array.
bool wantsObject(const Request& request)
{
    const auto it = request.find(http::field::accept);
    return it != request.end() &&
           it->value().find("application/vnd.pgrst.object+json") != std::string_view::npos;
}

// Reads a row back by its key after a write, so the response and the change show the row as
// stored. No row means it was deleted or rekeyed between the write and this read.
StoredRow readRow(Database& db, const SqlCompiler& sql, const Table& table, const std::vector<SqlValue>& row)
{
    auto rows = fetchRows(db, table, sql.selectByKey(row));
    if (rows.empty())
        throw RestError(500, "XX000", "row vanished during the request");
    return rows.front();
}

// relevant picks the columns to check: all of them for an insert, only the sent ones for an
// update. The first offending column in table order is reported.
void checkNotNull(const Table& table, const std::vector<SqlValue>& values, const std::vector<bool>& relevant)
{
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (relevant[i] && table.columns[i].notNull && std::holds_alternative<std::nullptr_t>(values[i]))
            throw RestError(400, "23502",
                            "null value in column \"" + table.columns[i].name + "\" of relation \"" +
                                table.name + "\" violates not-null constraint");
}

// A body that is not JSON or breaks the REST body bounds gives PGRST102.
json parseBody(const Request& request)
{
    auto body = boundedjson::parse(request.body(), boundedjson::restBody);
    if (!body)
        throw invalidBody();
    return std::move(*body);
}

// One request's work on one table. It keeps references to the request, query, user id and commit
// callback, so it must not outlive the answer call that builds it.
class Operation
{
public:
    Operation(Database& db, const Table& table, const std::string& userId, const Request& request,
              const RestQuery& query, const CommitAndPublish& commit)
        : m_db(db), m_sql(db.dialect(), table), m_table(table), m_userId(userId), m_request(request),
          m_query(query), m_commit(commit), m_prefs(parsePrefer(request)), m_object(wantsObject(request))
    {
    }

    Response read();
    Response insert();
    Response update();
    Response remove();

private:
    // Index of the owner column, the value each row's owner check compares with the caller's user
    // id.
    std::size_t ownerIndex() const { return m_table.indexOf(m_table.column(ownerColumn)); }
    Response rowsResponse(http::status status, const std::vector<StoredRow>& rows, const std::string& range);
    void checkSingular(std::size_t count) const;
    std::vector<bool> keysetMask(const std::set<std::string>& keys) const;
    std::optional<StoredRow> insertUnlessExisting(const std::vector<SqlValue>& values, const UniqueKey& key);

    Database& m_db;
    SqlCompiler m_sql;
    const Table& m_table;
    const std::string& m_userId;
    const Request& m_request;
    const RestQuery& m_query;
    const CommitAndPublish& m_commit;
    Preferences m_prefs;
    bool m_object;
};

// Applies only when a single object was asked for: zero rows fail as well as two or more, e.g.
// "The result contains 0 rows".
void Operation::checkSingular(std::size_t count) const
{
    if (m_object && count != 1)
        throw RestError(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                        "The result contains " + std::to_string(count) + " rows");
}

Response Operation::rowsResponse(http::status status, const std::vector<StoredRow>& rows,
                                 const std::string& range)
{
    const std::string body = rowsBody(m_table, rows, m_query.select, m_object);
    Response r = jsonResponse(m_request, status, body);
    if (m_object)
        r.set(http::field::content_type, "application/vnd.pgrst.object+json; charset=utf-8");
    r.set(http::field::content_range, range);
    return r;
}

Response Operation::read()
{
    // Reads only the caller's rows that match the query.
    const auto rows = fetchRows(m_db, m_table, m_sql.selectOwned(m_userId, m_query, true));
    checkSingular(rows.size());
    // Without count=exact the total in Content-Range stays "*".
    const std::string total = m_prefs.countExact
                                  ? std::to_string(fetchCount(m_db, m_sql.countOwned(m_userId, m_query)))
                                  : std::string("*");
    // The range starts at the requested offset, or 0 without one.
    const std::string range = contentRange(m_query.offset.value_or(0), rows.size(), total);
    Response r = rowsResponse(http::status::ok, rows, range);
    // HEAD gets the same status and headers as GET, with the body cleared afterwards.
    if (m_request.method() == http::verb::head)
        r.body().clear();
    return r;
}

// True for each column whose name is in keys, in table order; names that are not columns are
// ignored here and rejected by the callers.
std::vector<bool> Operation::keysetMask(const std::set<std::string>& keys) const
{
    std::vector<bool> mask(m_table.columns.size(), false);
    for (std::size_t i = 0; i < m_table.columns.size(); ++i)
        mask[i] = keys.count(m_table.columns[i].name) > 0;
    return mask;
}

// An upsert's first half: the stored row that `values` conflicts with on `key`, locked for this
// transaction; or none, and `values` went in as a new row. Reading first and then inserting is not
// enough where requests run side by side: two of them can both find the key free, and the second
// insert would fail as a duplicate. The insert therefore yields to a row that appeared meanwhile,
// and that row is read again (by then committed); it can only vanish again under a racing delete.
std::optional<StoredRow> Operation::insertUnlessExisting(const std::vector<SqlValue>& values,
                                                         const UniqueKey& key)
{
    // The row that conflicts on the key, locked for this transaction so it cannot change before
    // the merge.
    const auto matching = m_sql.lockedForWrite(m_sql.selectMatching(key.columns, values));
    constexpr int attempts = 3;
    // Worked case: attempt 1 finds nothing and inserts, but the insert yields to a row another
    // request has just added, so changes() is 0; attempt 2 reads that row, now committed, and
    // returns it.
    for (int attempt = 1;; ++attempt) {
        auto existing = fetchRows(m_db, m_table, matching);
        if (!existing.empty())
            return std::move(existing.front());
        // After two yields with the row gone each time, a plain insert either goes in or fails as
        // a duplicate does.
        if (attempt == attempts) {
            // Still racing: a plain insert answers as any duplicate does.
            executeWrite(m_db, m_table, m_sql.insert(values), values);
            return std::nullopt;
        }
        executeWrite(m_db, m_table, m_sql.insertUnlessConflicting(values, key), values);
        // A non-zero count means the new row went in; zero means it yielded to a conflicting row,
        // so the loop reads again.
        if (m_db.changes() > 0)
            return std::nullopt;
    }
}

Response Operation::insert()
{
    const json body = parseBody(m_request);
    std::vector<json> objects;
    // A single object or an array of objects; anything else, or any non-object element, is
    // PGRST102. An empty array writes nothing.
    if (body.is_object()) {
        objects.push_back(body);
    } else if (body.is_array()) {
        for (const auto& o : body) {
            if (!o.is_object())
                throw invalidBody();
            objects.push_back(o);
        }
    } else {
        throw invalidBody();
    }

    std::set<std::string> keys;
    // With ?columns= those names are the keys taken from each object; otherwise every object must
    // have exactly the first one's keys, e.g. [{"a":1},{"a":2,"b":3}] fails with "All object keys
    // must match".
    if (m_query.columns) {
        keys.insert(m_query.columns->begin(), m_query.columns->end());
    } else if (!objects.empty()) {
        for (const auto& [k, v] : objects.front().items())
            keys.insert(k);
        for (const auto& o : objects) {
            std::set<std::string> other;
            for (const auto& [k, v] : o.items())
                other.insert(k);
            if (other != keys)
                throw RestError(400, "PGRST102", "All object keys must match");
        }
    }
    for (const auto& k : keys)
        if (!m_table.column(k))
            throw unknownBodyColumn(m_table.name, k);
    const auto mask = keysetMask(keys);

    const bool upsert = !m_prefs.resolution.empty();
    const UniqueKey* conflictKey = nullptr;
    if (upsert) {
        // on_conflict picks the key with those columns, which gives 42P10 when no key has them;
        // without on_conflict the table's first key is used.
        conflictKey =
            m_query.onConflict ? m_table.keyWithColumns(*m_query.onConflict) : &m_table.keys.front();
        if (!conflictKey)
            throw RestError(
                400, "42P10",
                "there is no unique or exclusion constraint matching the ON CONFLICT specification");
    }

    // All rows go through one transaction; any throw before m_commit leaves it uncommitted, so a
    // rejected row means no row of the request is written.
    Transaction tx(m_db);
    std::vector<std::vector<SqlValue>> touched; // each row's values after the write
    std::vector<realtime::Change> changes;
    std::vector<std::optional<StoredRow>> before;
    std::size_t inserted = 0;
    for (const auto& object : objects) {
        std::vector<SqlValue> values(m_table.columns.size());
        for (std::size_t i = 0; i < m_table.columns.size(); ++i) {
            const auto& column = m_table.columns[i];
            const auto it = object.find(column.name);
            // A column not taken from the object gets the column's default for this user.
            values[i] =
                (mask[i] && it != object.end()) ? fromJson(column, *it) : defaultValue(column, m_userId);
        }
        // The owner must be a string equal to the caller's id; a row for another user, or with a
        // null owner, is refused before it is written.
        const auto* owner = std::get_if<std::string>(&values[ownerIndex()]);
        if (!owner || *owner != m_userId)
            throw rowSecurity(m_table.name, false);
        // The row is complete here, so every column is checked for null.
        checkNotNull(m_table, values, std::vector<bool>(values.size(), true));

        // With a NULL in any key column the row takes a plain insert and never the upsert path.
        bool keyHasNull = false;
        if (upsert)
            for (const auto& name : conflictKey->columns)
                keyHasNull = keyHasNull || std::holds_alternative<std::nullptr_t>(
                                               values[m_table.indexOf(m_table.column(name))]);
        // A key holding NULL equals no other: such a row can only be new.
        std::optional<StoredRow> existing;
        if (upsert && !keyHasNull)
            existing = insertUnlessExisting(values, *conflictKey);
        else
            executeWrite(m_db, m_table, m_sql.insert(values), values);
        if (existing) {
            const StoredRow& old = *existing;
            // The conflicting row belongs to someone else: never merge into it, never reveal it.
            const auto* oldOwner = std::get_if<std::string>(&old.values[ownerIndex()]);
            if (!oldOwner || *oldOwner != m_userId)
                throw rowSecurity(m_table.name, true);
            // ignore-duplicates leaves the row untouched and drops it from the answer: no change,
            // no returned row, and it does not count as inserted.
            if (m_prefs.resolution == "ignore-duplicates")
                continue;
            executeWrite(m_db, m_table, m_sql.update(old.values, values, mask), values);
            // The stored row overlaid with the sent columns; it is the row as updated and the key
            // used to read it back.
            std::vector<SqlValue> after = old.values;
            for (std::size_t i = 0; i < after.size(); ++i)
                if (mask[i])
                    after[i] = values[i];
            touched.push_back(std::move(after));
            before.push_back(old);
            continue;
        }
        // A new row: its change has no old record and it counts toward a 201.
        touched.push_back(values);
        before.push_back(std::nullopt);
        ++inserted;
    }

    std::vector<StoredRow> rows;
    const auto now = time::nowMillis();
    for (std::size_t i = 0; i < touched.size(); ++i) {
        // Each written row is read back and becomes an Update change with its old record, or an
        // Insert change without one.
        rows.push_back(readRow(m_db, m_sql, m_table, touched[i]));
        realtime::Change c{&m_table,
                           before[i] ? realtime::ChangeType::Update : realtime::ChangeType::Insert,
                           m_userId,
                           fullRecord(m_table, rows.back()),
                           before[i] ? fullRecord(m_table, *before[i]) : ojson(),
                           now};
        changes.push_back(std::move(c));
    }
    const bool representation = m_prefs.returnMode == "representation";
    // Checked before the commit, so a wrong row count under the object Accept type commits none of
    // the writes.
    if (representation)
        checkSingular(rows.size());
    m_commit(tx, std::move(changes));

    // 201 unless an upsert inserted nothing: an upsert whose rows all existed answers 200, while a
    // plain insert always answers 201.
    const auto status = (!upsert || inserted > 0) ? http::status::created : http::status::ok;
    Response r = representation ? rowsResponse(status, rows, "*/*") : makeResponse(m_request, status);
    if (!representation)
        r.set(http::field::content_range, "*/*");
    return r;
}

Response Operation::update()
{
    // Only an object is accepted, and each of its keys must be a column.
    const json body = parseBody(m_request);
    if (!body.is_object())
        throw invalidBody();
    std::set<std::string> keys;
    for (const auto& [k, v] : body.items()) {
        if (!m_table.column(k))
            throw unknownBodyColumn(m_table.name, k);
        keys.insert(k);
    }
    const auto mask = keysetMask(keys);
    std::vector<SqlValue> values(m_table.columns.size());
    for (std::size_t i = 0; i < m_table.columns.size(); ++i)
        if (mask[i])
            values[i] = fromJson(m_table.columns[i], body[m_table.columns[i].name]);
    // Only the sent columns are checked, since the others keep their stored values.
    checkNotNull(m_table, values, mask);
    // The owner column may be sent only with the caller's own id, so a row cannot be handed to
    // someone else.
    if (mask[ownerIndex()]) {
        const auto* owner = std::get_if<std::string>(&values[ownerIndex()]);
        if (!owner || *owner != m_userId)
            throw rowSecurity(m_table.name, false);
    }

    Transaction tx(m_db);
    // An empty body {} locks and writes nothing, and the answer has no rows.
    const auto oldRows =
        keys.empty()
            ? std::vector<StoredRow>()
            : fetchRows(m_db, m_table, m_sql.lockedForWrite(m_sql.selectOwned(m_userId, m_query, true)));
    std::vector<StoredRow> rows;
    std::vector<realtime::Change> changes;
    const auto now = time::nowMillis();
    // Each locked row gets the sent columns merged in, is written, read back and reported as an
    // Update with its old record.
    for (const auto& old : oldRows) {
        std::vector<SqlValue> merged = old.values;
        for (std::size_t i = 0; i < merged.size(); ++i)
            if (mask[i])
                merged[i] = values[i];
        executeWrite(m_db, m_table, m_sql.update(old.values, merged, mask), merged);
        rows.push_back(readRow(m_db, m_sql, m_table, merged));
        changes.push_back({&m_table, realtime::ChangeType::Update, m_userId, fullRecord(m_table, rows.back()),
                           fullRecord(m_table, old), now});
    }
    const bool representation = m_prefs.returnMode == "representation";
    if (representation)
        checkSingular(rows.size());
    m_commit(tx, std::move(changes));
    if (!representation)
        return makeResponse(m_request, http::status::no_content);
    const std::string range = rows.empty() ? "*/*" : "0-" + std::to_string(rows.size() - 1) + "/*";
    return rowsResponse(http::status::ok, rows, range);
}

Response Operation::remove()
{
    Transaction tx(m_db);
    // Locks the caller's rows matching the query; each is deleted and reported as a Delete
    // carrying only its old record.
    const auto rows =
        fetchRows(m_db, m_table, m_sql.lockedForWrite(m_sql.selectOwned(m_userId, m_query, true)));
    std::vector<realtime::Change> changes;
    const auto now = time::nowMillis();
    for (const auto& row : rows) {
        executeWrite(m_db, m_table, m_sql.remove(row.values), row.values);
        changes.push_back(
            {&m_table, realtime::ChangeType::Delete, m_userId, ojson(), fullRecord(m_table, row), now});
    }
    const bool representation = m_prefs.returnMode == "representation";
    // Checked before the commit, so a wrong count under the object Accept type deletes nothing.
    if (representation)
        checkSingular(rows.size());
    m_commit(tx, std::move(changes));
    if (!representation)
        return makeResponse(m_request, http::status::no_content);
    const std::string range = rows.empty() ? "*/*" : "0-" + std::to_string(rows.size() - 1) + "/*";
    return rowsResponse(http::status::ok, rows, range);
}

// The storage error goes to the log only; the client sees a generic 503 with code PGRST000.
Response databaseError(const Request& request, const StorageError& e)
{
    log::error(std::string("database error: ") + e.what());
    return restErrorResponse(request, RestError(503, "PGRST000", "Database error"));
}

// Joins the applied items with ", ", e.g. "return=representation, count=exact"; the header is left
// out when nothing was recognized.
void addPreferenceApplied(Response& r, const Preferences& p)
{
    std::string applied;
    for (const auto& a : p.applied)
        applied += (applied.empty() ? "" : ", ") + a;
    if (!applied.empty())
        r.set("Preference-Applied", applied);
}

} // namespace

RestHandler::RestHandler(Database& db, const auth::Identity& identity, realtime::Hub& hub,
                         QueryWorkers* workers, int maxRows)
    : m_db(db), m_identity(identity), m_hub(hub), m_workers(workers), m_maxRows(maxRows)
{
}

boost::asio::awaitable<Response> RestHandler::handle(const Request& request, const Target& target)
{
    if (!m_workers) {
        // Announcing inside the transaction means other servers hear of the changes only if the
        // commit succeeds; publishing after the commit keeps local listeners from seeing
        // uncommitted rows.
        const CommitAndPublish here = [this](Transaction& tx, std::vector<realtime::Change> changes) {
            m_hub.announce(m_db, changes);
            tx.commit();
            m_hub.publish(changes);
        };
        co_return answer(m_db, request, target, here);
    }
    // The hub lives on the I/O thread: a worker queues its changes there, in commit order. The other
    // servers hear of them through the worker's own transaction, off the I/O thread.
    auto io = co_await boost::asio::this_coro::executor;
    Response response;
    try {
        // The whole answer, commit included, runs on a worker with that worker's own connection.
        auto answered = m_workers->run([&](Database& db) {
            const CommitAndPublish queued = [this, io, &db](Transaction& tx,
                                                            std::vector<realtime::Change> changes) {
                m_hub.announce(db, changes);
                // The lock covers both the commit and the post, so the publishes reach the I/O
                // thread in the order the workers committed.
                std::lock_guard order(m_commitOrder);
                tx.commit();
                // A request that changed nothing posts nothing.
                if (!changes.empty())
                    boost::asio::post(io, [this, changes = std::move(changes)] { m_hub.publish(changes); });
            };
            return answer(db, request, target, queued);
        });
        response = co_await std::move(answered);
    } catch (const StorageError& e) {
        // No pooled connection could be opened: the same answer as a failure inside the request.
        response = databaseError(request, e);
    }
    co_return response;
}

Response RestHandler::answer(Database& db, const Request& request, const Target& target,
                             const CommitAndPublish& commit)
{
    constexpr std::string_view prefix = "/rest/v1/";
    // Drops as many characters as the prefix has, e.g. "/rest/v1/notes" names "notes"; the min
    // keeps substr in range, and a shorter path names the empty table.
    const std::string name = target.path.substr(std::min(target.path.size(), prefix.size()));
    try {
        const Table* table = findTable(name);
        if (!table)
            throw RestError(404, "PGRST205",
                            "Could not find the table 'public." + name + "' in the schema cache");

        const bool reading = request.method() == http::verb::get || request.method() == http::verb::head;
        // Reads name their schema in Accept-Profile, writes in Content-Profile; only "public" or
        // an absent header is accepted.
        const auto profile = request.find(reading ? "Accept-Profile" : "Content-Profile");
        if (profile != request.end() && profile->value() != "public")
            throw RestError(406, "PGRST106", "Invalid schema: " + std::string(profile->value()), nullptr,
                            "Only the following schemas are exposed: public");

        const auto token = auth::Identity::bearerToken(request);
        auth::AuthStore store(db);
        // Without a bearer token the check stays default-constructed.
        const auto check = token ? m_identity.checkToken(*token, store) : auth::TokenCheck{};
        // An invalid token is classified in this order: ended session, expired, malformed (keeping
        // the detail only when it starts with "Expected"), bad signature, and any other failure as
        // the audience error.
        if (check.outcome == auth::TokenOutcome::Invalid) {
            if (check.sessionMissing)
                throw RestError(401, "PGRST303", "JWT session has ended");
            if (check.verified.failure == jwt::Failure::Expired)
                throw RestError(401, "PGRST303", "JWT expired");
            if (check.verified.failure == jwt::Failure::Malformed)
                throw RestError(401, "PGRST301",
                                check.verified.detail.rfind("Expected", 0) == 0
                                    ? check.verified.detail
                                    : "JWT cryptographic operation failed");
            if (check.verified.failure == jwt::Failure::BadSignature)
                throw RestError(401, "PGRST301", "JWT cryptographic operation failed");
            throw RestError(401, "PGRST303", "JWT not in audience");
        }
        // Only signed-in users are granted these tables.
        if (check.outcome == auth::TokenOutcome::Anonymous)
            throw RestError(401, "42501", "permission denied for table " + table->name);

        RestQuery query = parseQuery(*table, target.params);
        // The cap shortens reads only, silently; a smaller limit of the request's own wins.
        if (reading && m_maxRows > 0)
            query.limit = std::min<std::int64_t>(query.limit.value_or(m_maxRows), m_maxRows);
        // Every operation acts for the token's user id; rows owned by others are neither read nor
        // written.
        Operation op(db, *table, check.caller.userId, request, query, commit);
        Response r;
        switch (request.method()) {
        case http::verb::get:
        case http::verb::head:
            r = op.read();
            break;
        case http::verb::post:
            r = op.insert();
            break;
        case http::verb::patch:
            r = op.update();
            break;
        case http::verb::delete_:
            r = op.remove();
            break;
        default:
            throw RestError(405, "PGRST117",
                            "Unsupported HTTP method: " + std::string(request.method_string()));
        }
        // Only answers that got this far carry Preference-Applied; the error responses caught
        // below have none.
        addPreferenceApplied(r, parsePrefer(request));
        return r;
    } catch (const RestError& e) {
        return restErrorResponse(request, e);
    } catch (const StorageError& e) {
        return databaseError(request, e);
    }
}

} // namespace penlet::server::rest
