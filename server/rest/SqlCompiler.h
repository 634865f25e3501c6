#pragma once
#include "rest/RestQuery.h"
#include "rest/Tables.h"
#include "storage/Database.h"

#include <string>
#include <vector>

namespace penlet::server::rest {

// One statement and the values for its "?" parameters, in order.
struct CompiledSql
{
    std::string sql;
    std::vector<SqlValue> binds;
};

// Turns a parsed request into statements for one table in one dialect. Names in the SQL come only
// from the table description; every value travels as a parameter. A row is addressed by its
// primary key, which both stores have (no rowid).
class SqlCompiler
{
public:
    SqlCompiler(Dialect dialect, const Table& table) : m_dialect(dialect), m_table(table) {}

    // The owner's rows the query's filters select; with `window`, in the query's order and limits.
    CompiledSql selectOwned(const std::string& ownerId, const RestQuery& query, bool window) const;
    CompiledSql countOwned(const std::string& ownerId, const RestQuery& query) const;
    // Rows whose `columns` equal the same columns of `row` (a full row in table order).
    CompiledSql selectMatching(const std::vector<std::string>& columns,
                               const std::vector<SqlValue>& row) const;
    CompiledSql selectByKey(const std::vector<SqlValue>& row) const;
    CompiledSql insert(const std::vector<SqlValue>& row) const;
    // The same insert, doing nothing when a row with the same `key` exists already or is being
    // written by another transaction (which it waits for), instead of failing on the duplicate.
    CompiledSql insertUnlessConflicting(const std::vector<SqlValue>& row, const UniqueKey& key) const;
    // Sets the masked columns of the row `old` to their values in `row`; empty SQL when none is masked.
    CompiledSql update(const std::vector<SqlValue>& old, const std::vector<SqlValue>& row,
                       const std::vector<bool>& mask) const;
    CompiledSql remove(const std::vector<SqlValue>& row) const;
    // The same selection, its rows locked until the transaction ends. Two writers that both read a
    // row's old version must not both go on to change it (a version-checked update would be lost):
    // on PostgreSQL the second waits and then sees the row anew, or not at all when it no longer
    // matches. SQLite's write transaction already holds the whole file.
    CompiledSql lockedForWrite(CompiledSql select) const;

private:
    std::string whereOwned(const std::string& ownerId, const RestQuery& query,
                           std::vector<SqlValue>& binds) const;
    std::string whereEqual(const std::vector<std::string>& columns, const std::vector<SqlValue>& row,
                           std::vector<SqlValue>& binds) const;
    std::string selectFrom() const;
    std::string limitSql(const RestQuery& query) const;

    Dialect m_dialect;
    const Table& m_table;
};

// " AND <predicate>..." for the filters, appending their values to `binds`. The realtime change
// feed evaluates the same filters in memory; this is their SQL form.
std::string filterSql(const std::vector<Filter>& filters, std::vector<SqlValue>& binds);
std::string orderSql(const std::vector<OrderTerm>& order);
std::string quoted(const std::string& identifier);

} // namespace penlet::server::rest
