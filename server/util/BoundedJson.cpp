/*
 * Guards parsing of outside JSON: withinLimits makes one pass over the raw text, counting bytes,
 * nesting depth and object members, and parse hands the text to nlohmann's parser only after that
 * pass accepts it. The parse runs with exceptions off, so malformed JSON comes back as an empty
 * optional rather than a throw. toOrdered then copies a parsed value into ordered_json
 * recursively, keeping the order in which the source object yields its keys.
 */
#include "util/BoundedJson.h"

#include <vector>

namespace penlet::server::boundedjson {

bool withinLimits(std::string_view text, const Limits& limits)
{
    if (text.size() > limits.maxBytes)
        return false;
    // One entry per container still open; keys counts the members seen so far in that object.
    struct Open {
        bool object;
        std::size_t keys;
    };
    std::vector<Open> open;
    std::size_t keys = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside a string a backslash skips the next character, so an escaped quote does not end
        // the string, and brackets or colons inside string text are never counted.
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            // Depth is checked before the push: with maxDepth 32, the 32nd nested container is
            // allowed and the 33rd fails.
            if (open.size() >= limits.maxDepth)
                return false;
            open.push_back({c == '{', 0});
            break;
        case ']':
        case '}':
            // An unmatched closer is ignored here; the parser rejects it later.
            if (!open.empty())
                open.pop_back();
            break;
        case ':':
            // Each member of an object has exactly one colon outside strings.
            if (!open.empty() && open.back().object
                && (++open.back().keys > limits.maxKeysPerObject || ++keys > limits.maxKeys))
                return false;
            break;
        default: break;
        }
    }
    return true;
}

std::optional<nlohmann::json> parse(std::string_view text, const Limits& limits)
{
    if (!withinLimits(text, limits))
        return std::nullopt;
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

nlohmann::ordered_json toOrdered(const nlohmann::json& value)
{
    if (value.is_object()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        // nlohmann::json keeps objects in a std::map, so items() walks the keys in sorted order
        // and the ordered copy keeps that order.
        auto& members = out.get_ref<nlohmann::ordered_json::object_t&>();
        members.reserve(value.size());
        // The keys are unique already; appending skips the ordered map's linear search per key.
        for (const auto& [key, member] : value.items())
            members.emplace_back(key, toOrdered(member));
        return out;
    }
    if (value.is_array()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        auto& items = out.get_ref<nlohmann::ordered_json::array_t&>();
        items.reserve(value.size());
        for (const auto& item : value)
            items.push_back(toOrdered(item));
        return out;
    }
    // Scalars share one representation.
    nlohmann::ordered_json out;
    switch (value.type()) {
    case nlohmann::json::value_t::string: out = value.get_ref<const std::string&>(); break;
    case nlohmann::json::value_t::boolean: out = value.get<bool>(); break;
    case nlohmann::json::value_t::number_integer: out = value.get<std::int64_t>(); break;
    case nlohmann::json::value_t::number_unsigned: out = value.get<std::uint64_t>(); break;
    case nlohmann::json::value_t::number_float: out = value.get<double>(); break;
    case nlohmann::json::value_t::binary: out = nlohmann::ordered_json::binary(value.get_binary()); break;
    default: break; // null, discarded
    }
    return out;
}

} // namespace penlet::server::boundedjson
