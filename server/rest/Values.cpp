/*
 * Converts between request values, stored SqlValues and response JSON for each column type,
 * following PostgreSQL's input rules. fromJson and fromText check and normalize incoming values,
 * throwing RestError with PostgreSQL error codes for bad input. Booleans are stored as the
 * integers 0 and 1, uuids as canonical text, jsonb as serialized text and bytea as a Blob; toJson
 * renders each of these back. defaultValue and displayText build on the same conversions.
 */
#include "rest/Values.h"

#include "rest/RestErrors.h"
#include "util/BoundedJson.h"
#include "util/Crypto.h"
#include "util/Text.h"
#include "util/Time.h"

#include <charconv>
#include <climits>
#include <cstdint>

namespace penlet::server::rest {
namespace {

SqlValue parseInt4(const std::string& text)
{
    const std::string_view t = text::trim(text);
    long long v = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Surrounding whitespace is allowed, but empty text or a trailing character is a syntax error,
    // checked before range; e.g. "12abc" is invalid input, not out of range.
    if (t.empty() || p != t.data() + t.size())
        throw invalidInput("integer", text);
    // Values past long long and values past the 32-bit range both give 22003. For example,
    // "3000000000" parses but exceeds INT32_MAX.
    if (ec == std::errc::result_out_of_range || v < INT32_MIN || v > INT32_MAX)
        throw RestError(400, "22003", "value \"" + text + "\" is out of range for type integer");
    if (ec != std::errc())
        throw invalidInput("integer", text);
    return static_cast<std::int64_t>(v);
}

SqlValue parseBool(const std::string& text)
{
    const std::string t = text::lower(text::trim(text));
    // Matching is case-insensitive after trimming, so " TRUE " and "Yes" both become 1.
    if (t == "t" || t == "true" || t == "yes" || t == "on" || t == "1" || t == "y")
        return std::int64_t{1};
    if (t == "f" || t == "false" || t == "no" || t == "off" || t == "0" || t == "n")
        return std::int64_t{0};
    throw invalidInput("boolean", text);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

SqlValue parseBytea(const std::string& text)
{
    std::string out;
    // In the hex format, whitespace between byte pairs is skipped. Example: "\x41 42" gives the
    // bytes 0x41 and 0x42.
    if (text.size() >= 2 && text[0] == '\\' && text[1] == 'x') {
        for (std::size_t i = 2; i < text.size();) {
            if (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r') {
                ++i;
                continue;
            }
            const int hi = hexDigit(text[i]);
            if (hi < 0)
                throw RestError(400, "22023", "invalid hexadecimal digit: \"" + std::string(1, text[i]) + "\"");
            // A final digit with no partner gives the odd-digits error.
            if (i + 1 >= text.size())
                throw RestError(400, "22023", "invalid hexadecimal data: odd number of digits");
            const int lo = hexDigit(text[i + 1]);
            if (lo < 0)
                throw RestError(400, "22023", "invalid hexadecimal digit: \"" + std::string(1, text[i + 1]) + "\"");
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        return Blob{out};
    }
    // The escape format: "\\" is a backslash, "\ooo" an octal byte, everything else is itself.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' && text[i + 2] >= '0' && text[i + 2] <= '7'
                   && text[i + 3] >= '0' && text[i + 3] <= '7') {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            // A lone backslash or an incomplete escape is invalid input.
            throw invalidInput("bytea", text);
        }
    }
    return Blob{out};
}

} // namespace

SqlValue fromText(const Column& column, const std::string& text)
{
    switch (column.type) {
    case ColumnType::Uuid: {
        const auto uuid = text::canonicalUuid(text);
        if (!uuid)
            throw invalidInput("uuid", text);
        return *uuid;
    }
    case ColumnType::Text: return text;
    case ColumnType::Int4: return parseInt4(text);
    case ColumnType::Bool: return parseBool(text);
    case ColumnType::Jsonb: {
        const auto parsed = boundedjson::parse(text, boundedjson::jsonbValue);
        if (!parsed)
            throw invalidInput("json", text.size() > 200 ? text.substr(0, 200) + "..." : text);
        // The value is stored re-serialized from the parsed form, not with the client's original
        // spacing.
        return parsed->dump();
    }
    case ColumnType::Bytea: return parseBytea(text);
    }
    return text;
}

SqlValue fromJson(const Column& column, const nlohmann::json& value)
{
    if (value.is_null())
        return nullptr;
    // For jsonb columns, any JSON value is stored as its serialization, including a string, which
    // stays a JSON string rather than being parsed as JSON text.
    if (column.type == ColumnType::Jsonb)
        return value.dump();
    // Strings go through the text rules, so "42" is accepted for int4 and "t" for bool.
    if (value.is_string())
        return fromText(column, value.get<std::string>());
    if (column.type == ColumnType::Bool && value.is_boolean())
        return std::int64_t{value.get<bool>() ? 1 : 0};
    if (column.type == ColumnType::Int4 && value.is_number_float()) {
        // 5.0 is a valid integer in JSON input; 5.5 is not.
        const double d = value.get<double>();
        // The round trip through long long detects a fractional part. 5.0 becomes the text "5" and
        // then gets the int4 range check.
        if (d != static_cast<double>(static_cast<long long>(d)))
            throw invalidInput("integer", value.dump());
        return parseInt4(std::to_string(static_cast<long long>(d)));
    }
    // Other values are read from their serialized form: the number 7 becomes "7", while JSON true
    // for an int4 column becomes "true", which parseInt4 rejects.
    return fromText(column, value.dump());
}

nlohmann::ordered_json toJson(const Column& column, const SqlValue& value)
{
    if (std::holds_alternative<std::nullptr_t>(value))
        return nullptr;
    switch (column.type) {
    case ColumnType::Int4:
        if (const auto* i = std::get_if<std::int64_t>(&value))
            return *i;
        break;
    case ColumnType::Bool:
        if (const auto* i = std::get_if<std::int64_t>(&value))
            return *i != 0;
        break;
    case ColumnType::Jsonb:
        if (const auto* s = std::get_if<std::string>(&value)) {
            // Sorted-map parsing and a linear copy: a value stored with very many keys (before
            // writes were capped) still reads in n log n. Writes never stored anything deeper.
            constexpr boundedjson::Limits stored{SIZE_MAX, 64, SIZE_MAX, SIZE_MAX};
            if (const auto parsed = boundedjson::parse(*s, stored))
                return boundedjson::toOrdered(*parsed);
            // Stored text that no longer parses is returned as a JSON string instead of failing
            // the read.
            return *s;
        }
        break;
    case ColumnType::Bytea:
        if (const auto* b = std::get_if<Blob>(&value))
            return "\\x" + crypto::toHex(b->bytes);
        break;
    default:
        break;
    }
    // When the variant does not match the column type, the value is rendered by what the variant
    // holds.
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    if (const auto* b = std::get_if<Blob>(&value))
        return "\\x" + crypto::toHex(b->bytes);
    return nullptr;
}

SqlValue defaultValue(const Column& column, const std::string& callerId)
{
    switch (column.defaultKind) {
    case DefaultKind::Null: return nullptr;
    case DefaultKind::Now: return time::isoNowMillis();
    case DefaultKind::CallerId: return callerId;
    // Literal defaults pass through the column's input rules, so "true" is stored as 1 and "0" as
    // the integer 0.
    case DefaultKind::Literal: return fromText(column, column.defaultLiteral);
    }
    return nullptr;
}

std::string displayText(const Column& column, const SqlValue& value)
{
    const auto j = toJson(column, value);
    // Strings are shown without quotes and anything else in serialized form; e.g. an int4 5 shows
    // as 5 and a null as null.
    return j.is_string() ? j.get<std::string>() : j.dump();
}

} // namespace penlet::server::rest
