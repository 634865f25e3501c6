#include "storage/Schema.h"

#include "rest/Tables.h"
#include "storage/Database.h"

#include <string>

namespace penlet::server {
namespace {

constexpr int schemaVersion = 2;

std::string sqliteType(rest::ColumnType type)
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
        sql += '"' + c.name + "\" " + sqliteType(c.type);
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

} // namespace

void migrate(Database& db)
{
    auto version = db.prepare("PRAGMA user_version");
    version->step();
    const auto current = version->integer(0);
    version->reset();
    if (current >= schemaVersion)
        return;

    Transaction tx(db);
    db.exec(R"sql(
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
)sql");
    for (const auto& table : rest::tables())
        db.exec(createDataTable(table));
    db.exec("CREATE INDEX IF NOT EXISTS encrypted_entries_user_updated ON encrypted_entries(user_id, updated_at)");
    if (current < 2) // when a refresh token was first used, for the reuse interval
        db.exec("ALTER TABLE auth_refresh_tokens ADD COLUMN used_at INTEGER");
    db.exec("PRAGMA user_version=" + std::to_string(schemaVersion));
    tx.commit();
}

} // namespace penlet::server
