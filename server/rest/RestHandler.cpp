#include "rest/RestHandler.h"

#include "rest/RestErrors.h"
#include "rest/RestQuery.h"
#include "rest/Values.h"
#include "util/BoundedJson.h"
#include "util/Log.h"
#include "util/Text.h"
#include "util/Time.h"

#include <algorithm>
#include <set>

namespace penlet::server::rest {
namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

struct Preferences {
    std::string returnMode = "minimal";
    std::string resolution;
    bool countExact = false;
    std::vector<std::string> applied;
};

Preferences parsePrefer(const Request& request)
{
    Preferences p;
    for (auto it = request.find("Prefer"); it != request.end() && text::iequals(it->name_string(), "Prefer"); ++it) {
        std::string_view all = it->value();
        while (!all.empty()) {
            const auto comma = all.find(',');
            const std::string item(text::trim(all.substr(0, comma)));
            all = comma == std::string_view::npos ? std::string_view() : all.substr(comma + 1);
            if (item == "return=representation" || item == "return=minimal" || item == "return=headers-only") {
                p.returnMode = item.substr(7);
                p.applied.push_back(item);
            } else if (item == "resolution=merge-duplicates" || item == "resolution=ignore-duplicates") {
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

bool wantsObject(const Request& request)
{
    const auto it = request.find(http::field::accept);
    return it != request.end() && it->value().find("application/vnd.pgrst.object+json") != std::string_view::npos;
}

struct StoredRow {
    std::vector<SqlValue> values; // in table column order
};

std::size_t indexOf(const Table& table, const Column* column)
{
    return static_cast<std::size_t>(column - table.columns.data());
}

std::string allColumnsSql(const Table& table)
{
    std::string sql;
    for (const auto& c : table.columns)
        sql += (sql.empty() ? "" : ", ") + quoted(c.name);
    return sql;
}

// A row is addressed by its primary key: "a = ? AND b = ?", with the key's values from `values`.
std::string keyWhere(const Table& table, const std::vector<SqlValue>& values, std::vector<SqlValue>& binds)
{
    std::string where;
    for (const auto& name : table.keys.front().columns) {
        where += (where.empty() ? "" : " AND ") + quoted(name) + " = ?";
        binds.push_back(values[indexOf(table, table.column(name))]);
    }
    return where;
}

std::vector<StoredRow> readRows(Database& db, const Table& table, const std::string& where,
                                const std::vector<SqlValue>& binds, const std::string& tail = std::string())
{
    auto st = db.prepare("SELECT " + allColumnsSql(table) + " FROM " + quoted(table.name) + " WHERE " + where + tail);
    for (std::size_t i = 0; i < binds.size(); ++i)
        st->bind(static_cast<int>(i + 1), binds[i]);
    std::vector<StoredRow> rows;
    while (st->step()) {
        StoredRow row;
        for (std::size_t c = 0; c < table.columns.size(); ++c)
            row.values.push_back(st->value(static_cast<int>(c)));
        rows.push_back(std::move(row));
    }
    st->reset();
    return rows;
}

StoredRow readRow(Database& db, const Table& table, const std::vector<SqlValue>& keyValues)
{
    std::vector<SqlValue> binds;
    const std::string where = keyWhere(table, keyValues, binds);
    auto rows = readRows(db, table, where, binds);
    if (rows.empty())
        throw RestError(500, "XX000", "row vanished during the request");
    return rows.front();
}

ojson project(const Table& table, const StoredRow& row, const std::vector<SelectItem>& select)
{
    ojson o = ojson::object();
    for (const auto& item : select)
        o[item.outputName] = toJson(*item.column, row.values[indexOf(table, item.column)]);
    return o;
}

ojson fullRecord(const Table& table, const StoredRow& row)
{
    ojson o = ojson::object();
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        o[table.columns[i].name] = toJson(table.columns[i], row.values[i]);
    return o;
}

std::string limitSql(Dialect dialect, const RestQuery& q)
{
    std::string sql;
    if (q.limit)
        sql += " LIMIT " + std::to_string(*q.limit);
    if (q.offset && !q.limit) // SQLite takes an offset only after a limit
        sql += dialect == Dialect::Sqlite ? " LIMIT -1" : " LIMIT ALL";
    if (q.offset)
        sql += " OFFSET " + std::to_string(*q.offset);
    return sql;
}

RestError constraintError(const StorageError& e, const Table& table, const std::vector<SqlValue>& values)
{
    using K = StorageError::Kind;
    if (e.kind() == K::Unique) {
        const auto& cols = e.columns();
        const UniqueKey* key = table.keyWithColumns(cols);
        std::string names, shown;
        for (const auto& c : cols) {
            names += (names.empty() ? "" : ", ") + c;
            const Column* column = table.column(c);
            shown += (shown.empty() ? "" : ", ")
                + (column && values.size() == table.columns.size() ? displayText(*column, values[indexOf(table, column)])
                                                                   : std::string());
        }
        return RestError(409, "23505",
                         "duplicate key value violates unique constraint \""
                             + (key ? key->constraintName : table.name + "_key") + "\"",
                         "Key (" + names + ")=(" + shown + ") already exists.");
    }
    if (e.kind() == K::NotNull) {
        const std::string column = e.columns().empty() ? std::string() : e.columns().front();
        return RestError(400, "23502", "null value in column \"" + column + "\" of relation \"" + table.name
                                           + "\" violates not-null constraint");
    }
    if (e.kind() == K::ForeignKey)
        return RestError(409, "23503", "insert or update on table \"" + table.name
                                           + "\" violates foreign key constraint \"" + table.name + "_user_id_fkey\"");
    throw e; // not the request's fault: answered as a database error
}

void checkNotNull(const Table& table, const std::vector<SqlValue>& values, const std::vector<bool>& relevant)
{
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (relevant[i] && table.columns[i].notNull && std::holds_alternative<std::nullptr_t>(values[i]))
            throw RestError(400, "23502", "null value in column \"" + table.columns[i].name + "\" of relation \""
                                              + table.name + "\" violates not-null constraint");
}

json parseBody(const Request& request)
{
    auto body = boundedjson::parse(request.body(), boundedjson::restBody);
    if (!body)
        throw invalidBody();
    return std::move(*body);
}

class Operation {
public:
    Operation(Database& db, const Table& table, const std::string& userId, const Request& request, const RestQuery& query,
              realtime::Hub& hub)
        : m_db(db), m_table(table), m_userId(userId), m_request(request), m_query(query), m_hub(hub),
          m_prefs(parsePrefer(request)), m_object(wantsObject(request))
    {
    }

    Response read();
    Response insert();
    Response update();
    Response remove();

private:
    std::string ownedWhere(std::vector<SqlValue>& binds) const
    {
        binds.push_back(m_userId);
        return quoted(std::string(ownerColumn)) + " = ?" + filterSql(m_query.filters, binds);
    }
    std::size_t ownerIndex() const { return indexOf(m_table, m_table.column(ownerColumn)); }
    Response rowsResponse(http::status status, const std::vector<StoredRow>& rows, const std::string& range);
    void checkSingular(std::size_t count) const;
    std::vector<bool> keysetMask(const std::set<std::string>& keys) const;
    void insertRow(const std::vector<SqlValue>& values);
    void updateRow(const StoredRow& old, const std::vector<SqlValue>& values, const std::vector<bool>& mask);
    std::string limit() const { return limitSql(m_db.dialect(), m_query); }

    Database& m_db;
    const Table& m_table;
    const std::string& m_userId;
    const Request& m_request;
    const RestQuery& m_query;
    realtime::Hub& m_hub;
    Preferences m_prefs;
    bool m_object;
};

void Operation::checkSingular(std::size_t count) const
{
    if (m_object && count != 1)
        throw RestError(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                        "The result contains " + std::to_string(count) + " rows");
}

Response Operation::rowsResponse(http::status status, const std::vector<StoredRow>& rows, const std::string& range)
{
    std::string body;
    if (m_object) {
        body = dumpJson(project(m_table, rows.front(), m_query.select));
    } else {
        ojson array = ojson::array();
        for (const auto& row : rows)
            array.push_back(project(m_table, row, m_query.select));
        body = dumpJson(array);
    }
    Response r = jsonResponse(m_request, status, body);
    if (m_object)
        r.set(http::field::content_type, "application/vnd.pgrst.object+json; charset=utf-8");
    r.set(http::field::content_range, range);
    return r;
}

Response Operation::read()
{
    std::vector<SqlValue> binds;
    const std::string where = ownedWhere(binds);
    const auto rows = readRows(m_db, m_table, where, binds, orderSql(m_query.order) + limit());
    checkSingular(rows.size());
    std::string total = "*";
    if (m_prefs.countExact) {
        auto st = m_db.prepare("SELECT COUNT(*) FROM " + quoted(m_table.name) + " WHERE " + where);
        for (std::size_t i = 0; i < binds.size(); ++i)
            st->bind(static_cast<int>(i + 1), binds[i]);
        st->step();
        total = std::to_string(st->integer(0));
        st->reset();
    }
    const std::int64_t first = m_query.offset.value_or(0);
    const std::string range = rows.empty()
        ? "*/" + total
        : std::to_string(first) + "-" + std::to_string(first + static_cast<std::int64_t>(rows.size()) - 1) + "/" + total;
    Response r = rowsResponse(http::status::ok, rows, range);
    if (m_request.method() == http::verb::head)
        r.body().clear();
    return r;
}

std::vector<bool> Operation::keysetMask(const std::set<std::string>& keys) const
{
    std::vector<bool> mask(m_table.columns.size(), false);
    for (std::size_t i = 0; i < m_table.columns.size(); ++i)
        mask[i] = keys.count(m_table.columns[i].name) > 0;
    return mask;
}

void Operation::insertRow(const std::vector<SqlValue>& values)
{
    std::string cols, marks;
    for (const auto& c : m_table.columns) {
        cols += (cols.empty() ? "" : ", ") + quoted(c.name);
        marks += marks.empty() ? "?" : ", ?";
    }
    auto st = m_db.prepare("INSERT INTO " + quoted(m_table.name) + " (" + cols + ") VALUES (" + marks + ")");
    for (std::size_t i = 0; i < values.size(); ++i)
        st->bind(static_cast<int>(i + 1), values[i]);
    try {
        st->step();
    } catch (const StorageError& e) {
        throw constraintError(e, m_table, values);
    }
}

void Operation::updateRow(const StoredRow& old, const std::vector<SqlValue>& values, const std::vector<bool>& mask)
{
    std::string sets;
    std::vector<SqlValue> binds;
    for (std::size_t i = 0; i < m_table.columns.size(); ++i) {
        if (!mask[i])
            continue;
        sets += (sets.empty() ? "" : ", ") + quoted(m_table.columns[i].name) + " = ?";
        binds.push_back(values[i]);
    }
    if (sets.empty())
        return;
    const std::string where = keyWhere(m_table, old.values, binds);
    auto st = m_db.prepare("UPDATE " + quoted(m_table.name) + " SET " + sets + " WHERE " + where);
    for (std::size_t i = 0; i < binds.size(); ++i)
        st->bind(static_cast<int>(i + 1), binds[i]);
    try {
        st->step();
    } catch (const StorageError& e) {
        throw constraintError(e, m_table, values);
    }
}

Response Operation::insert()
{
    const json body = parseBody(m_request);
    std::vector<json> objects;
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
        conflictKey = m_query.onConflict ? m_table.keyWithColumns(*m_query.onConflict) : &m_table.keys.front();
        if (!conflictKey)
            throw RestError(400, "42P10",
                            "there is no unique or exclusion constraint matching the ON CONFLICT specification");
    }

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
            values[i] = (mask[i] && it != object.end()) ? fromJson(column, *it) : defaultValue(column, m_userId);
        }
        const auto* owner = std::get_if<std::string>(&values[ownerIndex()]);
        if (!owner || *owner != m_userId)
            throw rowSecurity(m_table.name, false);
        checkNotNull(m_table, values, std::vector<bool>(values.size(), true));

        if (upsert) {
            std::string where;
            std::vector<SqlValue> binds;
            bool hasNull = false;
            for (const auto& name : conflictKey->columns) {
                const auto idx = indexOf(m_table, m_table.column(name));
                hasNull = hasNull || std::holds_alternative<std::nullptr_t>(values[idx]);
                where += (where.empty() ? "" : " AND ") + quoted(name) + " = ?";
                binds.push_back(values[idx]);
            }
            auto existing = hasNull ? std::vector<StoredRow>() : readRows(m_db, m_table, where, binds);
            if (!existing.empty()) {
                const StoredRow& old = existing.front();
                // The conflicting row belongs to someone else: never merge into it, never reveal it.
                const auto* oldOwner = std::get_if<std::string>(&old.values[ownerIndex()]);
                if (!oldOwner || *oldOwner != m_userId)
                    throw rowSecurity(m_table.name, true);
                if (m_prefs.resolution == "ignore-duplicates")
                    continue;
                updateRow(old, values, mask);
                std::vector<SqlValue> after = old.values;
                for (std::size_t i = 0; i < after.size(); ++i)
                    if (mask[i])
                        after[i] = values[i];
                touched.push_back(std::move(after));
                before.push_back(old);
                continue;
            }
        }
        insertRow(values);
        touched.push_back(values);
        before.push_back(std::nullopt);
        ++inserted;
    }

    std::vector<StoredRow> rows;
    const auto now = time::nowMillis();
    for (std::size_t i = 0; i < touched.size(); ++i) {
        rows.push_back(readRow(m_db, m_table, touched[i]));
        realtime::Change c{&m_table, before[i] ? realtime::ChangeType::Update : realtime::ChangeType::Insert, m_userId,
                           fullRecord(m_table, rows.back()), before[i] ? fullRecord(m_table, *before[i]) : ojson(), now};
        changes.push_back(std::move(c));
    }
    const bool representation = m_prefs.returnMode == "representation";
    if (representation)
        checkSingular(rows.size());
    tx.commit();
    m_hub.publish(changes);

    const auto status = (!upsert || inserted > 0) ? http::status::created : http::status::ok;
    Response r = representation ? rowsResponse(status, rows, "*/*") : makeResponse(m_request, status);
    if (!representation)
        r.set(http::field::content_range, "*/*");
    return r;
}

Response Operation::update()
{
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
    checkNotNull(m_table, values, mask);
    if (mask[ownerIndex()]) {
        const auto* owner = std::get_if<std::string>(&values[ownerIndex()]);
        if (!owner || *owner != m_userId)
            throw rowSecurity(m_table.name, false);
    }

    Transaction tx(m_db);
    std::vector<SqlValue> binds;
    const std::string where = ownedWhere(binds);
    const auto oldRows = keys.empty() ? std::vector<StoredRow>()
                                      : readRows(m_db, m_table, where, binds, orderSql(m_query.order) + limit());
    std::vector<StoredRow> rows;
    std::vector<realtime::Change> changes;
    const auto now = time::nowMillis();
    for (const auto& old : oldRows) {
        std::vector<SqlValue> merged = old.values;
        for (std::size_t i = 0; i < merged.size(); ++i)
            if (mask[i])
                merged[i] = values[i];
        updateRow(old, merged, mask);
        rows.push_back(readRow(m_db, m_table, merged));
        changes.push_back({&m_table, realtime::ChangeType::Update, m_userId, fullRecord(m_table, rows.back()),
                           fullRecord(m_table, old), now});
    }
    const bool representation = m_prefs.returnMode == "representation";
    if (representation)
        checkSingular(rows.size());
    tx.commit();
    m_hub.publish(changes);
    if (!representation)
        return makeResponse(m_request, http::status::no_content);
    const std::string range = rows.empty() ? "*/*" : "0-" + std::to_string(rows.size() - 1) + "/*";
    return rowsResponse(http::status::ok, rows, range);
}

Response Operation::remove()
{
    Transaction tx(m_db);
    std::vector<SqlValue> binds;
    const std::string where = ownedWhere(binds);
    const auto rows = readRows(m_db, m_table, where, binds, orderSql(m_query.order) + limit());
    std::vector<realtime::Change> changes;
    const auto now = time::nowMillis();
    for (const auto& row : rows) {
        std::vector<SqlValue> keyBinds;
        auto st = m_db.prepare("DELETE FROM " + quoted(m_table.name) + " WHERE " + keyWhere(m_table, row.values, keyBinds));
        for (std::size_t i = 0; i < keyBinds.size(); ++i)
            st->bind(static_cast<int>(i + 1), keyBinds[i]);
        st->step();
        changes.push_back({&m_table, realtime::ChangeType::Delete, m_userId, ojson(), fullRecord(m_table, row), now});
    }
    const bool representation = m_prefs.returnMode == "representation";
    if (representation)
        checkSingular(rows.size());
    tx.commit();
    m_hub.publish(changes);
    if (!representation)
        return makeResponse(m_request, http::status::no_content);
    const std::string range = rows.empty() ? "*/*" : "0-" + std::to_string(rows.size() - 1) + "/*";
    return rowsResponse(http::status::ok, rows, range);
}

void addPreferenceApplied(Response& r, const Preferences& p)
{
    std::string applied;
    for (const auto& a : p.applied)
        applied += (applied.empty() ? "" : ", ") + a;
    if (!applied.empty())
        r.set("Preference-Applied", applied);
}

} // namespace

RestHandler::RestHandler(Database& db, const auth::Identity& identity, realtime::Hub& hub)
    : m_db(db), m_identity(identity), m_hub(hub)
{
}

Response RestHandler::handle(const Request& request, const Target& target)
{
    constexpr std::string_view prefix = "/rest/v1/";
    const std::string name = target.path.substr(std::min(target.path.size(), prefix.size()));
    try {
        const Table* table = findTable(name);
        if (!table)
            throw RestError(404, "PGRST205", "Could not find the table 'public." + name + "' in the schema cache");

        const bool reading = request.method() == http::verb::get || request.method() == http::verb::head;
        const auto profile = request.find(reading ? "Accept-Profile" : "Content-Profile");
        if (profile != request.end() && profile->value() != "public")
            throw RestError(406, "PGRST106", "Invalid schema: " + std::string(profile->value()), nullptr,
                            "Only the following schemas are exposed: public");

        const auto token = auth::Identity::bearerToken(request);
        const auto check = token ? m_identity.checkToken(*token) : auth::TokenCheck{};
        if (check.outcome == auth::TokenOutcome::Invalid) {
            if (check.sessionMissing)
                throw RestError(401, "PGRST303", "JWT session has ended");
            if (check.verified.failure == jwt::Failure::Expired)
                throw RestError(401, "PGRST303", "JWT expired");
            if (check.verified.failure == jwt::Failure::Malformed)
                throw RestError(401, "PGRST301", check.verified.detail.rfind("Expected", 0) == 0
                                                     ? check.verified.detail
                                                     : "JWT cryptographic operation failed");
            if (check.verified.failure == jwt::Failure::BadSignature)
                throw RestError(401, "PGRST301", "JWT cryptographic operation failed");
            throw RestError(401, "PGRST303", "JWT not in audience");
        }
        // Only signed-in users are granted these tables.
        if (check.outcome == auth::TokenOutcome::Anonymous)
            throw RestError(401, "42501", "permission denied for table " + table->name);

        const RestQuery query = parseQuery(*table, target.params);
        Operation op(m_db, *table, check.caller.userId, request, query, m_hub);
        Response r;
        switch (request.method()) {
        case http::verb::get:
        case http::verb::head: r = op.read(); break;
        case http::verb::post: r = op.insert(); break;
        case http::verb::patch: r = op.update(); break;
        case http::verb::delete_: r = op.remove(); break;
        default:
            throw RestError(405, "PGRST117", "Unsupported HTTP method: " + std::string(request.method_string()));
        }
        addPreferenceApplied(r, parsePrefer(request));
        return r;
    } catch (const RestError& e) {
        return restErrorResponse(request, e);
    } catch (const StorageError& e) {
        log::error(std::string("database error: ") + e.what());
        return restErrorResponse(request, RestError(503, "PGRST000", "Database error"));
    }
}

} // namespace penlet::server::rest
