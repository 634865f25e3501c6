#pragma once
#include "rest/Tables.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace penlet::server::realtime {

enum class ChangeType { Insert, Update, Delete };

// One committed row change, as the change feed announces it.
struct Change {
    const rest::Table* table = nullptr;
    ChangeType type = ChangeType::Insert;
    std::string ownerId;
    nlohmann::ordered_json record;    // INSERT, UPDATE
    nlohmann::ordered_json oldRecord; // UPDATE, DELETE
    std::int64_t commitMillis = 0;
};

} // namespace penlet::server::realtime
