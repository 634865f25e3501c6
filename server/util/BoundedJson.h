#pragma once
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

// Every JSON text that comes from outside (request bodies, realtime frames, filter values, token
// parts, stored jsonb) is read through here. nlohmann's parser is iterative, but copying, dumping
// and comparing a value recurse, and an insertion-ordered object checks each new key against all
// earlier ones; so depth, key counts and size are checked by a cheap scan before anything is parsed.
namespace penlet::server::boundedjson {

struct Limits {
    std::size_t maxBytes;
    std::size_t maxDepth;
    std::size_t maxKeysPerObject;
    std::size_t maxKeys; // in the whole text
};

// Request bodies of the REST interface: rows, and arrays of rows.
inline constexpr Limits restBody{std::size_t(1) << 30, 64, 1000, 1000000};
// A jsonb value, as written or as a filter compares it.
inline constexpr Limits jsonbValue{std::size_t(1) << 30, 64, 1000, 100000};
// Auth request bodies and token headers and claims: a handful of fields.
inline constexpr Limits authBody{std::size_t(1) << 20, 32, 256, 2048};
// One realtime frame: a join carries a token and a few bindings.
inline constexpr Limits realtimeFrame{std::size_t(1) << 20, 32, 256, 4096};

// True when the text stays within the limits. It does not validate the JSON; the parser does.
bool withinLimits(std::string_view text, const Limits& limits);
// Nothing when the text breaks the limits or is not JSON.
std::optional<nlohmann::json> parse(std::string_view text, const Limits& limits);
// The same value with insertion-ordered objects (keys in sorted order), built in linear time.
nlohmann::ordered_json toOrdered(const nlohmann::json& value);

} // namespace penlet::server::boundedjson
