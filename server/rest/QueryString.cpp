/*
 * Splits a request target into a percent-decoded path and query parameters kept in their order,
 * and looks a parameter up by name.
 */
#include "rest/QueryString.h"

#include "util/Text.h"

namespace penlet::server {

std::optional<Target> parseTarget(std::string_view target)
{
    Target t;
    const auto q = target.find('?');
    // In the path a '+' stays literal; in keys and values (the true flag) it reads as a space.
    auto path = text::percentDecode(target.substr(0, q), false);
    if (!path)
        return std::nullopt;
    t.path = *path;
    if (q == std::string_view::npos)
        return t;
    std::string_view query = target.substr(q + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        // Empty pieces, as in "a=1&&b=2" or after a trailing '&', are skipped.
        if (part.empty())
            continue;
        const auto eq = part.find('=');
        auto key = text::percentDecode(part.substr(0, eq), true);
        // A part without '=' gives an empty value, so "?flag" yields the pair ("flag", "").
        auto value = text::percentDecode(eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1), true);
        if (!key || !value)
            return std::nullopt;
        t.params.emplace_back(std::move(*key), std::move(*value));
    }
    return t;
}

// The first match in order wins; the pointer points into params.
const std::string* findParam(const QueryParams& params, std::string_view name)
{
    for (const auto& [k, v] : params)
        if (k == name)
            return &v;
    return nullptr;
}

} // namespace penlet::server
