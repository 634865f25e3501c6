/*
 * Implements the Database interface over libpq. A PostgresStatement collects bindings and, on its
 * first step(), hands the SQL and parameters to PostgresDatabase::run, which rewrites the
 * placeholders, prepares the text once per connection and executes it. Server errors become
 * StorageErrors through resultError, and a failure that leaves the connection bad drops it
 * together with its prepared names. run and exec reach the socket through connection(), which
 * replaces a connection the server ended while idle and reconnects lazily, but refuses to
 * reconnect inside a transaction. begin() sets m_inTransaction, and a COMMIT or ROLLBACK through
 * exec() clears it.
 */
#include "storage/PostgresDatabase.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cctype>
#include <charconv>

namespace penlet::server {

// Owns one PGresult and clears it on destruction; copying is deleted so no two owners clear the
// same result.
struct PostgresDatabase::Result
{
    PGresult* res = nullptr;
    explicit Result(PGresult* r) : res(r) {}
    ~Result() { PQclear(res); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
};

namespace {

// The type OID of bytea, used both to send blob parameters as binary and to recognise bytea result
// columns.
constexpr Oid byteaOid = 17;

// Installed as the notice processor so that server notices are dropped instead of being printed by
// libpq.
void ignoreNotice(void*, const char*) {}

std::string field(const PGresult* res, int code)
{
    // Absent fields give an empty string, so callers can compare the result without null checks.
    const char* v = PQresultErrorField(res, code);
    return v ? v : "";
}

// "Key (a, b)=(1, 2) already exists." names the key's columns.
std::vector<std::string> keyColumns(const std::string& detail)
{
    std::vector<std::string> columns;
    const auto open = detail.find("Key (");
    const auto close = detail.find(")=(");
    if (open == std::string::npos || close == std::string::npos || close < open)
        return columns;
    // 5 is the length of "Key (": for "Key (user_id, id)=(u1, 7) already exists." the list is
    // "user_id, id", giving {"user_id", "id"}.
    const std::string list = detail.substr(open + 5, close - open - 5);
    for (std::size_t start = 0; start <= list.size();) {
        const auto comma = list.find(", ", start);
        // When no further ", " is found, comma is npos and substr takes the rest, so the last
        // column is kept before the loop breaks.
        columns.push_back(list.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 2;
    }
    return columns;
}

StorageError resultError(const PGresult* res, bool connectionLost)
{
    using K = StorageError::Kind;
    const std::string state = field(res, PG_DIAG_SQLSTATE);
    const std::string message = field(res, PG_DIAG_MESSAGE_PRIMARY);
    // The constraint states are tested first, so a constraint failure keeps its kind even when the
    // connection went bad at the same time.
    if (state == "23505")
        return StorageError(K::Unique, message, keyColumns(field(res, PG_DIAG_MESSAGE_DETAIL)),
                            field(res, PG_DIAG_CONSTRAINT_NAME));
    if (state == "23502")
        return StorageError(K::NotNull, message, {field(res, PG_DIAG_COLUMN_NAME)});
    if (state == "23503")
        return StorageError(K::ForeignKey, message);
    // Connection failures (08…), shutdown and crash recovery (57P…) pass; so does a lost socket.
    if (connectionLost || state.starts_with("08") || state.starts_with("57P"))
        return StorageError(K::Unavailable, message.empty() ? "the database connection was lost" : message);
    // Without a primary message field the whole libpq error text is used instead.
    return StorageError(K::Other, message.empty() ? PQresultErrorMessage(res) : message);
}

// Runs nothing until step(): bindings are kept as SqlValues and sent with the SQL by
// PostgresDatabase::run, and the whole result is buffered and walked row by row.
class PostgresStatement final : public Statement
{
public:
    PostgresStatement(PostgresDatabase& db, std::string sql) : m_db(db), m_sql(std::move(sql)) {}

    using Statement::bind;
    Statement& bind(int index, const SqlValue& value) override
    {
        // Indices are 1-based, matching the "?N" placeholders.
        if (index < 1)
            throw StorageError(StorageError::Kind::Other, "parameter index out of range");
        // Growing the list fills skipped slots with default SqlValues, which hold nullptr, so
        // binding index 3 first gives {NULL, NULL, value} and unbound parameters are sent as NULL.
        if (m_params.size() < static_cast<std::size_t>(index))
            m_params.resize(static_cast<std::size_t>(index));
        m_params[static_cast<std::size_t>(index - 1)] = value;
        return *this;
    }

    bool step() override
    {
        // Only the first step after construction or reset() executes; later steps just advance
        // m_row, so a command without rows returns false at once and a bind() after stepping has
        // no effect until reset().
        if (!m_result) {
            m_result = m_db.run(m_sql, m_params);
            m_row = -1;
        }
        ++m_row;
        return m_row < PQntuples(m_result->res);
    }

    void reset() override
    {
        // Dropping the result makes the next step() run the statement again with whatever is bound
        // then.
        m_result.reset();
        m_params.clear();
        m_row = -1;
    }

    // Zero before the statement has run.
    int columnCount() const override { return m_result ? PQnfields(m_result->res) : 0; }
    bool isNull(int column) const override { return PQgetisnull(m_result->res, m_row, column) != 0; }

    std::int64_t integer(int column) const override
    {
        const char* p = PQgetvalue(m_result->res, m_row, column);
        // Booleans arrive as "t" or "f" in text format and are mapped to 1 and 0.
        if (PQftype(m_result->res, column) == 16) // bool
            return *p == 't' ? 1 : 0;
        std::int64_t v = 0;
        // from_chars leaves v at 0 when the text does not start with a number and stops at the
        // first non-digit, so "42" gives 42 and "" gives 0.
        std::from_chars(p, p + PQgetlength(m_result->res, m_row, column), v);
        return v;
    }

    std::string text(int column) const override
    {
        // Uses the stored length rather than the terminating NUL.
        return std::string(PQgetvalue(m_result->res, m_row, column),
                           static_cast<std::size_t>(PQgetlength(m_result->res, m_row, column)));
    }

    SqlValue value(int column) const override
    {
        if (isNull(column))
            return nullptr;
        // Only the integer OIDs listed come back as integers; numeric, floating and every other
        // type come back as text.
        switch (PQftype(m_result->res, column)) {
        case 16: // bool
        case 20: // int8
        case 21: // int2
        case 23: // int4
            return integer(column);
        case byteaOid: {
            std::size_t length = 0;
            // bytea arrives escaped in text format, so it is unescaped into a libpq buffer, copied
            // into the Blob and freed with PQfreemem.
            unsigned char* bytes = PQunescapeBytea(
                reinterpret_cast<const unsigned char*>(PQgetvalue(m_result->res, m_row, column)), &length);
            Blob blob{std::string(reinterpret_cast<const char*>(bytes), length)};
            PQfreemem(bytes);
            return blob;
        }
        default:
            return text(column);
        }
    }

private:
    PostgresDatabase& m_db;
    std::string m_sql;
    std::vector<SqlValue> m_params;
    std::shared_ptr<PostgresDatabase::Result> m_result;
    // -1 before the first row, because step() increments before comparing with the row count.
    int m_row = -1;
};

// An idle connection that is not listening has nothing to read unless the server is ending it: its
// goodbye message comes first, the end of the stream a moment later.
bool hasInputWhileIdle(PGconn* conn)
{
    // A zero timeout makes this a non-blocking check; a poll error returns -1, which also counts
    // as input and so also leads to a reconnect.
    pollfd watch{PQsocket(conn), POLLIN, 0};
    return ::poll(&watch, 1, 0) != 0;
}

} // namespace

std::string postgresPlaceholders(const std::string& sql)
{
    std::string out;
    out.reserve(sql.size() + 8);
    int next = 0;
    char quote = 0;
    // Quotes are tracked so a "?" inside a string or quoted identifier is copied as is: "a = ? AND
    // b = '?'" becomes "a = $1 AND b = '?'"; a doubled quote closes and reopens, leaving the state
    // right.
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            out += c;
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
            continue;
        }
        if (c != '?') {
            out += c;
            continue;
        }
        std::size_t j = i + 1;
        while (j < sql.size() && std::isdigit(static_cast<unsigned char>(sql[j])))
            ++j;
        if (j > i + 1) {
            // Numbered placeholders keep their number and do not advance the counter, so "?2 = ?"
            // becomes "$2 = $1".
            out += '$' + sql.substr(i + 1, j - i - 1);
            i = j - 1;
        } else {
            out += '$' + std::to_string(++next);
        }
    }
    return out;
}

PostgresDatabase::PostgresDatabase(std::string url) : m_url(std::move(url))
{
    connection(); // fail at start when the database cannot be reached at all
}

PostgresDatabase::~PostgresDatabase()
{
    drop();
}

// Also callable with no connection open; it then only forgets the prepared names.
void PostgresDatabase::drop()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_prepared.clear(); // they lived in the connection's session
}

pg_conn* PostgresDatabase::connection()
{
    // A backend the server ended while this connection sat idle (a restart, pg_terminate_backend)
    // has said so on the socket: replace the connection before a statement is sent down it and lost.
    if (m_conn && !m_inTransaction && PQstatus(m_conn) == CONNECTION_OK && hasInputWhileIdle(m_conn))
        drop();
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK)
        return m_conn;
    // A new connection would run the rest of the transaction outside it, so the loss is reported
    // instead; exec() handles the ROLLBACK that follows on a dead connection.
    if (m_inTransaction)
        throw StorageError(StorageError::Kind::Unavailable, "the database connection was lost");
    drop();
    m_conn = PQconnectdb(m_url.c_str());
    if (PQstatus(m_conn) != CONNECTION_OK) {
        std::string message = PQerrorMessage(m_conn);
        // Trailing newlines and spaces are trimmed from libpq's message before it is wrapped in
        // the error.
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        // Frees the failed connection object, so the next call starts again from scratch.
        drop();
        throw StorageError(StorageError::Kind::Unavailable, "cannot connect to PostgreSQL: " + message);
    }
    PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
    return m_conn;
}

const std::string* PostgresDatabase::preparedName(pg_conn* conn, const std::string& sql,
                                                  const std::vector<Oid>& types)
{
    // The key is the SQL, a NUL and one letter per parameter ('b' for bytea, '-' otherwise):
    // "SELECT ?" with a blob is keyed "SELECT ?\0b", and the same text with a string gets its own
    // prepared statement, since parameter types are fixed when preparing.
    std::string key = sql;
    key += '\0';
    for (const Oid type : types)
        key += type == byteaOid ? 'b' : '-';
    if (const auto it = m_prepared.find(key); it != m_prepared.end())
        return &it->second;
    // The server builds its SQL from a fixed set of shapes; past this many, something varies that
    // should not, and the rest simply go unprepared.
    if (m_prepared.size() >= maxPrepared)
        return nullptr;
    // Names follow the entry count, which only grows until drop() clears it with the connection,
    // so within one session they run penlet_0, penlet_1, … without repeats.
    std::string name = "penlet_" + std::to_string(m_prepared.size());
    Result prepared(PQprepare(conn, name.c_str(), postgresPlaceholders(sql).c_str(),
                              static_cast<int>(types.size()), types.data()));
    // A failed prepare is not cached, so the next call tries again; a lost connection is dropped
    // so the next statement reconnects.
    if (PQresultStatus(prepared.res) != PGRES_COMMAND_OK) {
        const bool lost = PQstatus(conn) != CONNECTION_OK;
        auto error = resultError(prepared.res, lost);
        if (lost)
            drop();
        throw error;
    }
    return &m_prepared.emplace(std::move(key), std::move(name)).first->second;
}

std::shared_ptr<PostgresDatabase::Result> PostgresDatabase::run(const std::string& sql,
                                                                const std::vector<SqlValue>& params)
{
    pg_conn* conn = connection();
    // texts holds the parameter bytes until the call returns, since values only points into it.
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    std::vector<int> lengths(params.size(), 0), formats(params.size(), 0);
    std::vector<Oid> types(params.size(), 0);
    for (std::size_t i = 0; i < params.size(); ++i) {
        const auto& p = params[i];
        if (const auto* n = std::get_if<std::int64_t>(&p)) {
            // Integers go as decimal text and strings as they are, both with type 0 so the server
            // infers the type from where the parameter is used.
            texts[i] = std::to_string(*n);
        } else if (const auto* s = std::get_if<std::string>(&p)) {
            texts[i] = *s;
        } else if (const auto* b = std::get_if<Blob>(&p)) {
            // Blobs go as raw bytes in binary format typed bytea, so no escaping is needed.
            texts[i] = b->bytes;
            formats[i] = 1;
            types[i] = byteaOid;
        } else {
            // NULL leaves values[i] as nullptr with length 0, which libpq sends as SQL NULL.
            continue; // NULL
        }
        values[i] = texts[i].data();
        lengths[i] = static_cast<int>(texts[i].size());
    }
    const int count = static_cast<int>(params.size());
    // A null name means the cap was reached; the text is then parsed on every call through
    // PQexecParams.
    const std::string* name = preparedName(conn, sql, types);
    auto result = std::make_shared<Result>(
        name ? PQexecPrepared(conn, name->c_str(), count, values.data(), lengths.data(), formats.data(), 0)
             : PQexecParams(conn, postgresPlaceholders(sql).c_str(), count, types.data(), values.data(),
                            lengths.data(), formats.data(), 0));
    const auto status = PQresultStatus(result->res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // The connection status taken after the failure tells a server-side error from a lost
        // socket; only the latter drops the connection.
        const bool lost = PQstatus(conn) != CONNECTION_OK;
        auto error = resultError(result->res, lost);
        if (lost)
            drop();
        throw error;
    }
    const char* tuples = PQcmdTuples(result->res);
    // PQcmdTuples gives an empty string for commands that report no count, which becomes 0;
    // "UPDATE 3" gives 3.
    m_changes = (tuples && *tuples) ? std::stoll(tuples) : 0;
    return result;
}

void PostgresDatabase::exec(const std::string& sql)
{
    // COMMIT and ROLLBACK clear the transaction flag on every path, success or failure, so a
    // failed commit does not leave connection() refusing to reconnect.
    const bool ending = sql == "COMMIT" || sql == "ROLLBACK";
    if (ending && !m_inTransaction)
        return;
    // A ROLLBACK on a dead connection is not sent, since connection() would throw while still
    // inside the transaction.
    if (ending && sql == "ROLLBACK" && (!m_conn || PQstatus(m_conn) != CONNECTION_OK)) {
        m_inTransaction = false; // the server rolled it back when the connection went
        drop();
        return;
    }
    try {
        pg_conn* conn = connection();
        // Sent as plain SQL without parameters or a prepared statement; PQexec accepts several
        // semicolon-separated statements, as migrate() relies on.
        Result result(PQexec(conn, sql.c_str()));
        const auto status = PQresultStatus(result.res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const bool lost = PQstatus(conn) != CONNECTION_OK;
            auto error = resultError(result.res, lost);
            if (lost)
                drop();
            throw error;
        }
    } catch (...) {
        if (ending)
            m_inTransaction = false;
        throw;
    }
    if (ending)
        m_inTransaction = false;
}

void PostgresDatabase::begin()
{
    // The flag is set only after BEGIN succeeded, so BEGIN itself may still reconnect.
    exec("BEGIN");
    m_inTransaction = true;
}

std::shared_ptr<Statement> PostgresDatabase::prepare(const std::string& sql)
{
    // Nothing is cached here: each call gives a fresh statement without bindings that refers to
    // this database and must not outlive it.
    return std::make_shared<PostgresStatement>(*this, sql);
}

} // namespace penlet::server
