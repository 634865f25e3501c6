#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace penlet::server {

using QueryParams = std::vector<std::pair<std::string, std::string>>;

struct Target {
    std::string path;   // percent-decoded path
    QueryParams params; // in order, '+' read as a space, then percent-decoded
};

// Nothing when the target has a broken percent escape.
std::optional<Target> parseTarget(std::string_view target);
const std::string* findParam(const QueryParams& params, std::string_view name);

} // namespace penlet::server
