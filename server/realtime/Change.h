#pragma once
#include "rest/Tables.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace penlet::server::realtime {

enum class ChangeType { Insert, Update, Delete };

// "INSERT", "UPDATE" or "DELETE", as frames and peer messages spell it.
inline const char* typeName(ChangeType type)
{
    switch (type) {
    case ChangeType::Insert:
        return "INSERT";
    case ChangeType::Update:
        return "UPDATE";
    case ChangeType::Delete:
        return "DELETE";
    }
    return "UPDATE";
}

// One committed row change, as the change feed announces it.
struct Change
{
    const rest::Table* table = nullptr;
    ChangeType type = ChangeType::Insert;
    std::string ownerId;
    nlohmann::ordered_json record;    // INSERT, UPDATE
    nlohmann::ordered_json oldRecord; // UPDATE, DELETE
    std::int64_t commitMillis = 0;
};

} // namespace penlet::server::realtime
