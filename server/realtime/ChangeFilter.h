#pragma once
#include "rest/Tables.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace penlet::server::realtime {

// "user_id=eq.<uuid>" style subscription filters; several, separated by commas, are ANDed.
struct Condition {
    const rest::Column* column;
    std::string op; // eq neq lt lte gt gte in
    std::vector<nlohmann::json> values;
};

struct ChangeFilter {
    std::vector<Condition> conditions;
    bool matches(const nlohmann::ordered_json& record) const;
};

std::optional<ChangeFilter> parseChangeFilter(const rest::Table& table, const std::string& text);

} // namespace penlet::server::realtime
