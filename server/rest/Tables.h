#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The tables the REST interface exposes. Column names in SQL come only from here, never from a request.
namespace penlet::server::rest {

enum class ColumnType { Uuid, Text, Int4, Bool, Jsonb, Bytea };

enum class DefaultKind { Null, Now, CallerId, Literal };

struct Column {
    std::string name;
    ColumnType type;
    bool notNull = false;
    DefaultKind defaultKind = DefaultKind::Null;
    std::string defaultLiteral; // text of the default for DefaultKind::Literal ("journal", "1")
};

struct UniqueKey {
    std::string constraintName; // as PostgreSQL would name it, for duplicate-key messages
    std::vector<std::string> columns;
};

struct Table {
    std::string name;
    std::vector<Column> columns;
    std::vector<UniqueKey> keys; // keys[0] is the primary key
    const Column* column(std::string_view name) const;
    const UniqueKey* keyWithColumns(const std::vector<std::string>& columns) const;
    // The position of one of this table's columns in `columns` (and in a stored row's values).
    std::size_t indexOf(const Column* c) const { return static_cast<std::size_t>(c - columns.data()); }
};

const std::vector<Table>& tables();
const Table* findTable(std::string_view name);
std::string_view typeName(ColumnType type);
// The column that names a row's owner, in every table.
inline constexpr std::string_view ownerColumn = "user_id";

} // namespace penlet::server::rest
