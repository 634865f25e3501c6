#include "storage/Schema.h"

#include "rest/Tables.h"
#include "storage/Database.h"

#include <cctype>
#include <string>

namespace penlet::server {
namespace {

constexpr int schemaVersion = 3;

// Both stores keep the same storage classes: integers (booleans too) as 64-bit integers, bytes as
// bytes, everything else as text. PostgreSQL compares text byte-wise ("C"), as SQLite does, and
// never re-formats a timestamp: the client compares them as strings.
std::string typed(Dialect dialect, std::string sql)
{
    if (dialect == Dialect::Sqlite)
        return sql;
    const std::pair<std::string, std::string> swaps[] = {
        {" INTEGER", " BIGINT"}, {" BLOB", " BYTEA"}, {" TEXT", " TEXT COLLATE \"C\""}};
    for (const auto& [from, to] : swaps)
        for (auto at = sql.find(from); at != std::string::npos; at = sql.find(from, at + to.size()))
            if (at + from.size() == sql.size() || !std::isalnum(static_cast<unsigned char>(sql[at + from.size()])))
                sql.replace(at, from.size(), to);
    return sql;
}

std::string storageType(rest::ColumnType type)
{
    switch (type) {
    case rest::ColumnType::Int4:
    case rest::ColumnType::Bool: return "INTEGER";
    case rest::ColumnType::Bytea: return "BLOB";
    default: return "TEXT";
    }
}

std::string createDataTable(const rest::Table& table)
{
    std::string sql = "CREATE TABLE IF NOT EXISTS \"" + table.name + "\" (";
    for (const auto& c : table.columns) {
        sql += '"' + c.name + "\" " + storageType(c.type);
        if (c.notNull)
            sql += " NOT NULL";
        sql += ", ";
    }
    for (std::size_t k = 0; k < table.keys.size(); ++k) {
        sql += k == 0 ? "PRIMARY KEY (" : "UNIQUE (";
        for (std::size_t i = 0; i < table.keys[k].columns.size(); ++i)
            sql += (i ? ", \"" : "\"") + table.keys[k].columns[i] + '"';
        sql += "), ";
    }
    sql += "FOREIGN KEY (\"user_id\") REFERENCES auth_users(id) ON DELETE CASCADE)";
    return sql;
}

std::int64_t storedVersion(Database& db)
{
    if (db.dialect() == Dialect::Sqlite) {
        auto version = db.prepare("PRAGMA user_version");
        version->step();
        const auto current = version->integer(0);
        version->reset();
        return current;
    }
    // Several servers may start at once on one database: the first migrates, the others wait for it.
    db.exec("SELECT pg_advisory_xact_lock(7405310)");
    db.exec("CREATE TABLE IF NOT EXISTS penlet_schema (version BIGINT NOT NULL)");
    auto version = db.prepare("SELECT version FROM penlet_schema");
    const auto current = version->step() ? version->integer(0) : 0;
    version->reset();
    return current;
}

void storeVersion(Database& db)
{
    if (db.dialect() == Dialect::Sqlite) {
        db.exec("PRAGMA user_version=" + std::to_string(schemaVersion));
        return;
    }
    db.exec("DELETE FROM penlet_schema");
    db.exec("INSERT INTO penlet_schema (version) VALUES (" + std::to_string(schemaVersion) + ")");
}

} // namespace

void migrate(Database& db)
{
    const Dialect dialect = db.dialect();
    Transaction tx(db);
    const auto current = storedVersion(db);
    if (current >= schemaVersion)
        return;

    db.exec(typed(dialect, R"sql(
CREATE TABLE IF NOT EXISTS auth_users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  email_confirmed_at TEXT,
  last_sign_in_at TEXT,
  code_sent_at INTEGER);
CREATE TABLE IF NOT EXISTS auth_codes (
  email TEXT PRIMARY KEY,
  code_hash BLOB NOT NULL,
  expires_at INTEGER NOT NULL,
  failed_attempts INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS auth_sessions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS auth_sessions_user ON auth_sessions(user_id);
CREATE TABLE IF NOT EXISTS auth_refresh_tokens (
  token_hash BLOB PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES auth_sessions(id) ON DELETE CASCADE,
  used INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS auth_refresh_tokens_session ON auth_refresh_tokens(session_id);
)sql"));
    for (const auto& table : rest::tables())
        db.exec(typed(dialect, createDataTable(table)));
    db.exec("CREATE INDEX IF NOT EXISTS encrypted_entries_user_updated ON encrypted_entries(user_id, updated_at)");
    if (current < 2) // when a refresh token was first used, for the reuse interval
        db.exec(typed(dialect, "ALTER TABLE auth_refresh_tokens ADD COLUMN used_at INTEGER"));
    if (dialect == Dialect::Postgres) {
        // What several servers on one database share beyond the rows: the signing secret and the
        // publishable key, the rate-limit buckets, and the realtime events relayed between them.
        db.exec(R"sql(
CREATE TABLE IF NOT EXISTS server_settings (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS auth_rate_buckets (
  bucket TEXT PRIMARY KEY,
  tokens DOUBLE PRECISION NOT NULL,
  updated_ms BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS realtime_relay (
  id BIGSERIAL PRIMARY KEY,
  origin TEXT NOT NULL,
  message TEXT NOT NULL,
  created_ms BIGINT NOT NULL);
)sql");
    }
    storeVersion(db);
    tx.commit();
}

} // namespace penlet::server
