/*
 * Small helpers that treat text as bytes: case folding, trimming, UUID normalization and
 * percent-decoding, with an empty optional returned wherever a form is rejected.
 */
#include "util/Text.h"

#include <cctype>

namespace penlet::server::text {

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Comparing sizes first avoids building two lower-case copies when the lengths already differ.
bool iequals(std::string_view a, std::string_view b) { return a.size() == b.size() && lower(a) == lower(b); }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::optional<std::string> canonicalUuid(std::string_view s)
{
    // Accepts three shapes: 32 hex digits, 36 characters with hyphens at 8, 13, 18 and 23, or that
    // 36-character form wrapped in braces, which are stripped first.
    if (s.size() == 38 && s.front() == '{' && s.back() == '}')
        s = s.substr(1, 36);
    std::string hex;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '-') {
            if (s.size() != 36 || (i != 8 && i != 13 && i != 18 && i != 23))
                return std::nullopt;
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // A 36-character input without hyphens collects 36 digits and fails the hex count; a
    // 32-character one with a hyphen has already failed above.
    if (hex.size() != 32 || (s.size() != 32 && s.size() != 36))
        return std::nullopt;
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) + '-'
        + hex.substr(20);
}

std::optional<std::string> percentDecode(std::string_view s, bool plusAsSpace)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '+' && plusAsSpace) {
            out += ' ';
        } else if (c == '%') {
            // A '%' needs two more characters, so "%4" at the end returns nothing.
            if (i + 2 >= s.size())
                return std::nullopt;
            const auto hexValue = [](char h) -> int {
                if (h >= '0' && h <= '9') return h - '0';
                if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                return -1;
            };
            const int hi = hexValue(s[i + 1]);
            const int lo = hexValue(s[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // "%41" decodes to 'A'; any byte value, zero included, may be produced.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace penlet::server::text
