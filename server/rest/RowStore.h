#pragma once
#include "rest/SqlCompiler.h"
#include "rest/Tables.h"
#include "storage/Database.h"

#include <cstdint>
#include <vector>

namespace penlet::server::rest {

struct StoredRow {
    std::vector<SqlValue> values; // in table column order
};

// Runs compiled statements. Store refusals of a write become the errors PostgREST gives for them,
// naming the offending row's values; any other store failure passes on as a StorageError.
std::vector<StoredRow> fetchRows(Database& db, const Table& table, const CompiledSql& statement);
std::int64_t fetchCount(Database& db, const CompiledSql& statement);
// `row` is the written row in table order, for the texts of duplicate-key errors.
void executeWrite(Database& db, const Table& table, const CompiledSql& statement, const std::vector<SqlValue>& row);

} // namespace penlet::server::rest
