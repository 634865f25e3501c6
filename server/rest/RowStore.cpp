/*
 * Runs compiled statements against a Database and turns store refusals into PostgREST-style
 * errors. Each function prepares the SQL, binds the compiled values to parameters numbered from 1,
 * steps, then resets the statement. fetchRows reads as many result columns as the table has, so
 * its statement must select every column in table order. executeWrite passes any StorageError
 * through constraintError, which either builds a RestError or rethrows the original.
 */
#include "rest/RowStore.h"

#include "rest/RestErrors.h"
#include "rest/Values.h"

namespace penlet::server::rest {
namespace {

// A unique failure names the key whose columns match the reported ones, or the table name plus
// "_key" when none does. It shows the written values only when `values` is a full row; otherwise
// each shown value is empty.
RestError constraintError(const StorageError& e, const Table& table, const std::vector<SqlValue>& values)
{
    using K = StorageError::Kind;
    if (e.kind() == K::Unique) {
        const auto& cols = e.columns();
        const UniqueKey* key = table.keyWithColumns(cols);
        std::string names, shown;
        for (const auto& c : cols) {
            names += (names.empty() ? "" : ", ") + c;
            const Column* column = table.column(c);
            shown += (shown.empty() ? "" : ", ")
                + (column && values.size() == table.columns.size() ? displayText(*column, values[table.indexOf(column)])
                                                                   : std::string());
        }
        return RestError(409, "23505",
                         "duplicate key value violates unique constraint \""
                             + (key ? key->constraintName : table.name + "_key") + "\"",
                         "Key (" + names + ")=(" + shown + ") already exists.");
    }
    if (e.kind() == K::NotNull) {
        // An empty column list gives an empty column name in the message rather than a failure.
        const std::string column = e.columns().empty() ? std::string() : e.columns().front();
        return RestError(400, "23502", "null value in column \"" + column + "\" of relation \"" + table.name
                                           + "\" violates not-null constraint");
    }
    // The constraint name is always built as <table>_user_id_fkey, whatever columns the store
    // reported.
    if (e.kind() == K::ForeignKey)
        return RestError(409, "23503", "insert or update on table \"" + table.name
                                           + "\" violates foreign key constraint \"" + table.name + "_user_id_fkey\"");
    throw e; // not the request's fault: answered as a database error
}

} // namespace

std::vector<StoredRow> fetchRows(Database& db, const Table& table, const CompiledSql& statement)
{
    auto st = db.prepare(statement.sql);
    for (std::size_t i = 0; i < statement.binds.size(); ++i)
        st->bind(static_cast<int>(i + 1), statement.binds[i]);
    std::vector<StoredRow> rows;
    while (st->step()) {
        StoredRow row;
        // Result column c lands at values[c], the same position Table::indexOf gives for that
        // column.
        for (std::size_t c = 0; c < table.columns.size(); ++c)
            row.values.push_back(st->value(static_cast<int>(c)));
        rows.push_back(std::move(row));
    }
    st->reset();
    return rows;
}

std::int64_t fetchCount(Database& db, const CompiledSql& statement)
{
    auto st = db.prepare(statement.sql);
    for (std::size_t i = 0; i < statement.binds.size(); ++i)
        st->bind(static_cast<int>(i + 1), statement.binds[i]);
    // COUNT(*) without GROUP BY yields exactly one row, so step()'s result is not checked.
    st->step();
    const auto n = st->integer(0);
    st->reset();
    return n;
}

void executeWrite(Database& db, const Table& table, const CompiledSql& statement, const std::vector<SqlValue>& row)
{
    // An empty statement, which SqlCompiler::update returns when no column is masked, writes
    // nothing.
    if (statement.sql.empty())
        return;
    auto st = db.prepare(statement.sql);
    for (std::size_t i = 0; i < statement.binds.size(); ++i)
        st->bind(static_cast<int>(i + 1), statement.binds[i]);
    try {
        st->step();
    } catch (const StorageError& e) {
        // Only StorageError is translated; any other exception from step() passes through
        // unchanged.
        throw constraintError(e, table, row);
    }
    st->reset();
}

} // namespace penlet::server::rest
