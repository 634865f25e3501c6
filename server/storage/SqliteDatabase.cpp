#include "storage/SqliteDatabase.h"

#include "util/Text.h"

#include <sqlite3.h>

namespace penlet::server {
namespace {

// "UNIQUE constraint failed: t.a, t.b" and "NOT NULL constraint failed: t.a" name table-qualified columns.
std::vector<std::string> namedColumns(const std::string& message)
{
    std::vector<std::string> columns;
    const auto colon = message.find(':');
    if (colon == std::string::npos)
        return columns;
    // For "UNIQUE constraint failed: auth_users.email" the text after the colon is split on
    // commas, trimmed and stripped of its prefix up to the first dot, giving {"email"}; a message
    // without a colon gives no columns.
    const std::string rest = message.substr(colon + 1);
    for (std::size_t start = 0; start < rest.size();) {
        const auto comma = rest.find(',', start);
        std::string part(text::trim(std::string_view(rest).substr(start, comma - start)));
        if (const auto dot = part.find('.'); dot != std::string::npos)
            part = part.substr(dot + 1);
        columns.push_back(part);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return columns;
}

StorageError sqliteError(int code, const std::string& message)
{
    using K = StorageError::Kind;
    switch (code) {
    // Primary-key and unique violations both report Unique with the columns parsed from the
    // message; foreign-key failures carry none.
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE: return StorageError(K::Unique, message, namedColumns(message));
    case SQLITE_CONSTRAINT_NOTNULL: return StorageError(K::NotNull, message, namedColumns(message));
    case SQLITE_CONSTRAINT_FOREIGNKEY: return StorageError(K::ForeignKey, message);
    default: return StorageError(K::Other, message);
    }
}

class SqliteStatement final : public Statement {
public:
    SqliteStatement(sqlite3* db, const std::string& sql);
    ~SqliteStatement() override;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    using Statement::bind;
    Statement& bind(int index, const SqlValue& value) override;
    bool step() override;
    void reset() override;
    int columnCount() const override;
    bool isNull(int column) const override;
    std::int64_t integer(int column) const override;
    std::string text(int column) const override;
    SqlValue value(int column) const override;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const std::string& sql)
    : m_db(db)
{
    // Only the first statement in the text is compiled; the rest is ignored because no tail
    // pointer is asked for.
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
        throw sqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_stmt); }

Statement& SqliteStatement::bind(int index, const SqlValue& value)
{
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(value)) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
        rc = sqlite3_bind_int64(m_stmt, index, *i);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the SqlValue may go away once bind
        // returns.
        rc = sqlite3_bind_text(m_stmt, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else {
        const auto& b = std::get<Blob>(value).bytes;
        rc = sqlite3_bind_blob(m_stmt, index, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
    // The error is built from bind's own return code rather than the connection's last code.
    if (rc != SQLITE_OK)
        throw sqliteError(rc, sqlite3_errmsg(m_db));
    return *this;
}


bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Code and message are read before sqlite3_reset, which could replace them; the reset leaves
    // the statement ready to run again.
    const int code = sqlite3_extended_errcode(m_db);
    const std::string message = sqlite3_errmsg(m_db);
    sqlite3_reset(m_stmt);
    throw sqliteError(code, message);
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    // Bindings return to NULL, so a reused cached statement keeps no values from its previous
    // caller.
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::columnCount() const { return sqlite3_column_count(m_stmt); }
bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

std::string SqliteStatement::text(int column) const
{
    const auto* p = sqlite3_column_text(m_stmt, column);
    const int n = sqlite3_column_bytes(m_stmt, column);
    // A NULL column has no text pointer and yields an empty string.
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

SqlValue SqliteStatement::value(int column) const
{
    // Floating-point values fall to the default branch and come back as text.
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

SqliteDatabase::SqliteDatabase(const std::string& path)
{
    // NOMUTEX turns off SQLite's per-connection locking, so the connection must be used from one
    // thread at a time.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        // On failure SQLite may still hand back a handle carrying the message, which is then
        // closed; a null handle means allocation itself failed.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw StorageError(StorageError::Kind::Unavailable, "cannot open " + path + ": " + message);
    }
    // Makes return codes such as bind's and exec's extended, so sqliteError can match
    // SQLITE_CONSTRAINT_UNIQUE rather than plain SQLITE_CONSTRAINT.
    sqlite3_extended_result_codes(m_db, 1);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    // SQLite enforces foreign keys only when this is on for the connection, so the schema's ON
    // DELETE CASCADE clauses depend on it.
    exec("PRAGMA foreign_keys=ON");
    // Waits up to 5000 ms for another connection's lock before failing with SQLITE_BUSY.
    exec("PRAGMA busy_timeout=5000");
    // Filters with "like" must be case-sensitive, as in PostgreSQL; "ilike" lower-cases both sides.
    exec("PRAGMA case_sensitive_like=ON");
}

SqliteDatabase::~SqliteDatabase()
{
    // Finalizes the cached statements first, since sqlite3_close refuses to close while statements
    // remain.
    m_cache.clear();
    sqlite3_close(m_db);
}

void SqliteDatabase::exec(const std::string& sql)
{
    char* message = nullptr;
    // sqlite3_exec runs every statement in the text; the message it allocates is copied and then
    // freed.
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw sqliteError(sqlite3_extended_errcode(m_db), text);
    }
}

std::shared_ptr<Statement> SqliteDatabase::prepare(const std::string& sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        // Bounded: the REST layer builds SQL only from whitelisted names, but filter combinations vary.
        if (m_cache.size() > 512)
            m_cache.clear();
        it = m_cache.emplace(sql, std::make_shared<SqliteStatement>(m_db, sql)).first;
    }
    // Resetting on each hand-out is why a handle must not be used past the next prepare() of the
    // same text.
    it->second->reset();
    return it->second;
}

std::int64_t SqliteDatabase::changes() const { return sqlite3_changes64(m_db); }

// IMMEDIATE takes the write lock at BEGIN, so a competing writer waits there under the busy
// timeout rather than failing partway through.
void SqliteDatabase::begin() { exec("BEGIN IMMEDIATE"); }

} // namespace penlet::server
