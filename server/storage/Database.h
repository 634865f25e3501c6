#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace penlet::server {

// A value as the store keeps it. Blob is kept apart from text so byte strings round-trip.
struct Blob {
    std::string bytes;
    bool operator==(const Blob&) const = default;
};
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string, Blob>;

// The SQL flavours the server speaks. Callers write statements both accept ("?" or "?N" parameters,
// ON CONFLICT upserts, IS NOT DISTINCT FROM); the few differences are asked of the dialect.
enum class Dialect { Sqlite, Postgres };

// A failure of the store, sorted into what the request layer must answer differently.
class StorageError : public std::runtime_error {
public:
    enum class Kind {
        Unique,      // a primary or unique key would be duplicated
        NotNull,     // a required column got no value
        ForeignKey,  // the owning row is missing
        Unavailable, // the database cannot be reached right now
        Other,
    };
    StorageError(Kind kind, const std::string& message, std::vector<std::string> columns = {},
                 std::string constraint = {})
        : std::runtime_error(message), m_kind(kind), m_columns(std::move(columns)), m_constraint(std::move(constraint))
    {
    }
    Kind kind() const { return m_kind; }
    // The columns involved, when the store names them (unique and not-null failures).
    const std::vector<std::string>& columns() const { return m_columns; }
    const std::string& constraint() const { return m_constraint; }

private:
    Kind m_kind;
    std::vector<std::string> m_columns;
    std::string m_constraint;
};

class Statement {
public:
    virtual ~Statement() = default;
    virtual Statement& bind(int index, const SqlValue& value) = 0;
    Statement& bind(int index, const std::string& text) { return bind(index, SqlValue(text)); }
    Statement& bind(int index, std::int64_t value) { return bind(index, SqlValue(value)); }
    // True while a row is available.
    virtual bool step() = 0;
    virtual void reset() = 0;

    virtual int columnCount() const = 0;
    virtual bool isNull(int column) const = 0;
    virtual std::int64_t integer(int column) const = 0;
    virtual std::string text(int column) const = 0;
    virtual SqlValue value(int column) const = 0;
};

// One connection, used from the server's single I/O thread.
class Database {
public:
    virtual ~Database() = default;
    virtual Dialect dialect() const = 0;
    virtual void exec(const std::string& sql) = 0;
    // A statement reset and with its bindings cleared. A handle must not be used past the next
    // prepare() of the same SQL text.
    virtual std::shared_ptr<Statement> prepare(const std::string& sql) = 0;
    // Rows changed by the last statement.
    virtual std::int64_t changes() const = 0;
    // Opens a write transaction (the writer lock at once on SQLite).
    virtual void begin() = 0;
};

// BEGIN .. COMMIT; rolls back unless commit() was reached.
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

// "postgresql://…" or "postgres://…" opens PostgreSQL; anything else is a SQLite file path.
bool isPostgresUrl(std::string_view location);
std::unique_ptr<Database> openDatabase(const std::string& location);

} // namespace penlet::server
