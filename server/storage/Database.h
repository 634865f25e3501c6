#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace penlet::server {

// A value as SQLite stores it. Blob is kept apart from text so byte strings round-trip.
struct Blob {
    std::string bytes;
    bool operator==(const Blob&) const = default;
};
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string, Blob>;

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message)
        : std::runtime_error(message), m_code(code) {}
    int code() const { return m_code; }
    int primaryCode() const { return m_code & 0xFF; }

private:
    int m_code;
};

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const SqlValue& value);
    Statement& bind(int index, const std::string& text);
    Statement& bind(int index, std::int64_t value);
    // True while a row is available.
    bool step();
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    SqlValue value(int column) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// One connection, used from the server's single I/O thread. Every write is committed with
// synchronous=FULL in WAL mode before its response is sent, so an acknowledged write survives a crash.
class Database {
public:
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const std::string& sql);
    // A cached prepared statement, reset and with its bindings cleared. Not re-entrant per SQL text;
    // the handle stays valid when the cache is trimmed.
    std::shared_ptr<Statement> prepare(const std::string& sql);
    std::int64_t changes() const;

private:
    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, std::shared_ptr<Statement>> m_cache;
};

// BEGIN IMMEDIATE .. COMMIT; rolls back unless commit() was reached.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

} // namespace penlet::server
