/*
 * Signs and verifies HS256 JSON Web Tokens. signHs256 base64url-encodes a fixed header and the
 * dumped claims, then appends the HMAC-SHA256 of "header.payload" under the secret. verifyHs256
 * checks, in order: exactly three dot-separated parts, base64url decoding, an HS256 header, the
 * signature, a JSON object payload, the presence of exp and role, and expiry against `now`. It
 * stops at the first failure with the matching Failure and detail text.
 */
#include "auth/Jwt.h"

#include "util/BoundedJson.h"
#include "util/Crypto.h"

namespace penlet::server::jwt {

std::string signHs256(const nlohmann::ordered_json& claims, const std::string& secret)
{
    const std::string header = crypto::base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
    const std::string payload = crypto::base64UrlEncode(claims.dump());
    const std::string input = header + "." + payload;
    // The MAC covers the encoded text exactly as sent, which is what verifyHs256 recomputes from
    // token.substr(0, second).
    return input + "." + crypto::base64UrlEncode(crypto::hmacSha256(secret, input));
}

Verified verifyHs256(const std::string& token, const std::string& secret, std::int64_t now)
{
    Verified v;
    const auto first = token.find('.');
    const auto second = first == std::string::npos ? std::string::npos : token.find('.', first + 1);
    // Exactly two dots are required; a third dot is refused here instead of being left inside the
    // signature part.
    if (first == std::string::npos || second == std::string::npos ||
        token.find('.', second + 1) != std::string::npos) {
        v.failure = Failure::Malformed;
        // Parts are counted as dots plus one, so "a.b" reports 2 and "a.b.c.d" reports 4.
        std::size_t parts = 1;
        for (char c : token)
            parts += c == '.';
        v.detail = "Expected 3 parts in JWT; got " + std::to_string(parts);
        return v;
    }
    std::string headerJson, payloadJson, signature;
    if (!crypto::base64UrlDecode(token.substr(0, first), headerJson) ||
        !crypto::base64UrlDecode(token.substr(first + 1, second - first - 1), payloadJson) ||
        !crypto::base64UrlDecode(token.substr(second + 1), signature)) {
        v.failure = Failure::Malformed;
        v.detail = "token is malformed: could not base64 decode";
        return v;
    }
    // The header is read before the signature is checked, so it is as untrusted as any body.
    const auto header = boundedjson::parse(headerJson, boundedjson::authBody);
    // Only alg is read. Comparing it with the string "HS256" refuses "none", every other algorithm
    // and a non-string alg.
    if (!header || !header->is_object() || !header->contains("alg") || (*header)["alg"] != "HS256") {
        v.failure = Failure::BadSignature;
        v.detail = "token is unverifiable: signing method is invalid";
        return v;
    }
    // The MAC is recomputed over the raw encoded header and payload, dot included, before the
    // payload is parsed at all.
    const std::string expected = crypto::hmacSha256(secret, token.substr(0, second));
    if (!crypto::constantTimeEqual(expected, signature)) {
        v.failure = Failure::BadSignature;
        v.detail = "token signature is invalid: signature is invalid";
        return v;
    }
    auto parsedClaims = boundedjson::parse(payloadJson, boundedjson::authBody);
    if (!parsedClaims || !parsedClaims->is_object()) {
        v.failure = Failure::Malformed;
        v.detail = "token is malformed: could not JSON decode claim";
        return v;
    }
    const nlohmann::json& claims = *parsedClaims;
    // Stored before the claim checks, so callers can still read the claims of an expired token or
    // one missing claims.
    v.claims = claims;
    if (!claims.contains("exp") || !claims["exp"].is_number() || !claims.contains("role") ||
        !claims["role"].is_string()) {
        v.failure = Failure::MissingClaims;
        v.detail = "Fields `role` and `exp` are required in JWT";
        return v;
    }
    const auto exp = claims["exp"].get<double>();
    // exp equal to now already counts as expired: exp 1000 at now 1000 gives Expired with
    // expiredSecondsAgo 0, and at now 1003 it gives 3.
    if (exp <= static_cast<double>(now)) {
        v.failure = Failure::Expired;
        v.expiredSecondsAgo = now - static_cast<std::int64_t>(exp);
        v.detail = "token has invalid claims: token is expired";
        return v;
    }
    return v;
}

} // namespace penlet::server::jwt
