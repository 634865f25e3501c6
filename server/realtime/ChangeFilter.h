#pragma once
#include "rest/RestQuery.h"
#include "rest/Tables.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace penlet::server::realtime {

// "user_id=eq.<uuid>" style subscription filters; several, separated by commas, are ANDed.
// Each is read by the REST filter parser, so quoting and value casts are the same in both.
struct ChangeFilter {
    std::vector<rest::Filter> conditions; // eq neq lt lte gt gte in, each possibly negated
    bool matches(const nlohmann::ordered_json& record) const;
};

std::optional<ChangeFilter> parseChangeFilter(const rest::Table& table, const std::string& text);

} // namespace penlet::server::realtime
