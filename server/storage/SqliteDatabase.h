#pragma once
#include "storage/Database.h"

#include <unordered_map>

struct sqlite3;

namespace penlet::server {

// The embedded store: one file. Every write is committed with synchronous=FULL in WAL mode before its
// response is sent, so an acknowledged write survives a crash.
class SqliteDatabase final : public Database {
public:
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase() override;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    Dialect dialect() const override { return Dialect::Sqlite; }
    void exec(const std::string& sql) override;
    // Statements are cached per SQL text.
    std::shared_ptr<Statement> prepare(const std::string& sql) override;
    std::int64_t changes() const override;
    void begin() override;

private:
    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, std::shared_ptr<Statement>> m_cache;
};

} // namespace penlet::server
