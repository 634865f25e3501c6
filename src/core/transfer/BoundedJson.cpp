/*
 * Parses JSON only after a single linear pass has rejected input that is too large, nested too
 * deeply or holds too many separators, so nothing is built for such input.
 */
#include "core/transfer/BoundedJson.h"

#include "core/transfer/TransferLimits.h"

namespace penlet::transfer {
namespace {

constexpr int MAX_DEPTH = 64;
constexpr qsizetype MAX_VALUES = 1'000'000;

// Values are approximated by counting ',' and ':' outside strings: {"a":1,"b":2} counts 3. Each
// '{' or '[' deepens the nesting, and a 65th open level answers false.
bool withinBounds(QByteArrayView text)
{
    int depth = 0;
    qsizetype values = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash skips the next character, so \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            if (++depth > MAX_DEPTH)
                return false;
            break;
        case '}':
        case ']':
            --depth;
            break;
        case ',':
        case ':':
            if (++values > MAX_VALUES)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace

std::optional<QJsonDocument> parseBoundedJson(QByteArrayView utf8)
{
    // The size is checked first, so oversized input is never scanned.
    if (utf8.size() > MAX_MEMBER_BYTES || !withinBounds(utf8))
        return std::nullopt;
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(utf8.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

} // namespace penlet::transfer
