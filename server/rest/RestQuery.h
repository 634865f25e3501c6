#pragma once
#include "rest/QueryString.h"
#include "rest/Tables.h"
#include "storage/Database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace penlet::server::rest {

struct SelectItem {
    std::string outputName;
    const Column* column;
};

struct Filter {
    const Column* column;
    std::string op; // eq neq gt gte lt lte like ilike in is
    bool negate = false;
    std::vector<SqlValue> values;
    std::string isValue; // null | true | false | unknown
};

struct OrderTerm {
    const Column* column;
    bool descending = false;
    std::optional<bool> nullsFirst;
};

// A request's query string read against one table. Every name resolves to a whitelisted column.
struct RestQuery {
    std::vector<SelectItem> select;
    std::vector<Filter> filters;
    std::vector<OrderTerm> order;
    std::optional<std::int64_t> limit;
    std::optional<std::int64_t> offset;
    std::optional<std::vector<std::string>> columns;
    std::optional<std::vector<std::string>> onConflict;
};

RestQuery parseQuery(const Table& table, const QueryParams& params);
// One filter: a column name and the text after "=" ("eq.5", "not.in.(a,\"b,c\")"). The realtime
// change feed reads its subscription filters with this too, so both read one syntax alike.
Filter parseFilter(const Table& table, const std::string& columnName, const std::string& text);
// Splits on commas outside double quotes and parentheses; strips the quotes unless asked to keep them.
std::vector<std::string> splitList(const std::string& text, bool keepQuotes = false);

} // namespace penlet::server::rest
