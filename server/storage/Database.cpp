#include "storage/Database.h"

namespace penlet::server {

Statement::Statement(sqlite3* db, const std::string& sql)
    : m_db(db)
{
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
        throw SqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement& Statement::bind(int index, const SqlValue& value)
{
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(value)) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
        rc = sqlite3_bind_int64(m_stmt, index, *i);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        rc = sqlite3_bind_text(m_stmt, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else {
        const auto& b = std::get<Blob>(value).bytes;
        rc = sqlite3_bind_blob(m_stmt, index, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        throw SqliteError(rc, sqlite3_errmsg(m_db));
    return *this;
}

Statement& Statement::bind(int index, const std::string& text) { return bind(index, SqlValue(text)); }
Statement& Statement::bind(int index, std::int64_t value) { return bind(index, SqlValue(value)); }

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const int code = sqlite3_extended_errcode(m_db);
    const std::string message = sqlite3_errmsg(m_db);
    sqlite3_reset(m_stmt);
    throw SqliteError(code, message);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }
bool Statement::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

std::string Statement::text(int column) const
{
    const auto* p = sqlite3_column_text(m_stmt, column);
    const int n = sqlite3_column_bytes(m_stmt, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

SqlValue Statement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return nullptr;
    case SQLITE_INTEGER:
        return integer(column);
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        const int n = sqlite3_column_bytes(m_stmt, column);
        return Blob{p ? std::string(p, static_cast<std::size_t>(n)) : std::string()};
    }
    default:
        return text(column);
    }
}

Database::Database(const std::string& path)
{
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw SqliteError(SQLITE_CANTOPEN, "cannot open " + path + ": " + message);
    }
    sqlite3_extended_result_codes(m_db, 1);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA foreign_keys=ON");
    exec("PRAGMA busy_timeout=5000");
    // Filters with "like" must be case-sensitive, as in PostgreSQL; "ilike" lower-cases both sides.
    exec("PRAGMA case_sensitive_like=ON");
}

Database::~Database()
{
    m_cache.clear();
    sqlite3_close(m_db);
}

void Database::exec(const std::string& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw SqliteError(sqlite3_extended_errcode(m_db), text);
    }
}

std::shared_ptr<Statement> Database::prepare(const std::string& sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        // Bounded: the REST layer builds SQL only from whitelisted names, but filter combinations vary.
        if (m_cache.size() > 512)
            m_cache.clear();
        it = m_cache.emplace(sql, std::make_shared<Statement>(m_db, sql)).first;
    }
    it->second->reset();
    return it->second;
}

std::int64_t Database::changes() const { return sqlite3_changes64(m_db); }

Transaction::Transaction(Database& db)
    : m_db(db)
{
    m_db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    m_db.exec("COMMIT");
    m_done = true;
}

} // namespace penlet::server
