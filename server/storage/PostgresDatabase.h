#pragma once
#include "storage/Database.h"

#include <unordered_map>

struct pg_conn;

namespace penlet::server {

// PostgreSQL through libpq. Statements use the callers' "?" and "?N" parameters, rewritten to "$N".
// Parameters travel as untyped text (bytea as binary), so PostgreSQL takes each one's type from the
// column it meets; text columns come back exactly as stored. A lost connection is reopened on the
// next statement outside a transaction; until it succeeds every statement fails as Unavailable.
// Each SQL text is parsed and planned once per connection (a named prepared statement).
class PostgresDatabase final : public Database
{
public:
    explicit PostgresDatabase(std::string url);
    ~PostgresDatabase() override;
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    Dialect dialect() const override { return Dialect::Postgres; }
    void exec(const std::string& sql) override;
    std::shared_ptr<Statement> prepare(const std::string& sql) override;
    std::int64_t changes() const override { return m_changes; }
    void begin() override;

    // Used by statements: runs one command with parameters, gives the result (owned by the caller).
    struct Result;
    std::shared_ptr<Result> run(const std::string& sql, const std::vector<SqlValue>& params);

private:
    pg_conn* connection();
    void drop();
    // The prepared statement for this text and parameter types, prepared now if new; null when
    // too many are prepared already.
    const std::string* preparedName(pg_conn* conn, const std::string& sql,
                                    const std::vector<unsigned>& types);

    static constexpr std::size_t maxPrepared = 512;

    std::string m_url;
    pg_conn* m_conn = nullptr;
    std::int64_t m_changes = 0;
    bool m_inTransaction = false;
    std::unordered_map<std::string, std::string> m_prepared; // text and parameter types -> name
};

// "?" and "?N" outside quotes become "$N"; a bare "?" takes the next number.
std::string postgresPlaceholders(const std::string& sql);

} // namespace penlet::server
