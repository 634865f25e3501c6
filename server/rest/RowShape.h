#pragma once
#include "rest/RestQuery.h"
#include "rest/RowStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace penlet::server::rest {

// Stored rows as the client receives them: the selected columns under their output names, or the
// whole record for the realtime feed.
nlohmann::ordered_json project(const Table& table, const StoredRow& row, const std::vector<SelectItem>& select);
nlohmann::ordered_json fullRecord(const Table& table, const StoredRow& row);
// The body of a rows answer: an array, or the single object asked for with the object media type.
std::string rowsBody(const Table& table, const std::vector<StoredRow>& rows, const std::vector<SelectItem>& select,
                     bool object);
// Content-Range for `count` rows from `first` of `total` ("*" when not counted).
std::string contentRange(std::int64_t first, std::size_t count, const std::string& total);

} // namespace penlet::server::rest
