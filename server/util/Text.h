#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace penlet::server::text {

std::string lower(std::string_view s);
bool iequals(std::string_view a, std::string_view b);
std::string_view trim(std::string_view s);
// Canonical lower-case hyphenated form, or nothing when the text is not a UUID.
std::optional<std::string> canonicalUuid(std::string_view s);
// Percent-decoding; with plusAsSpace a '+' is a space (form encoding, as query strings are read).
std::optional<std::string> percentDecode(std::string_view s, bool plusAsSpace);

} // namespace penlet::server::text
