/*
 * Decides who is calling. checkApiKey gates each request on the publishable key, taken from the
 * `apikey` header or query parameter. bearerToken pulls the token out of an Authorization header,
 * and checkToken classifies that token. The publishable key itself counts as anonymous; anything
 * else must verify as an HS256 JWT under the signing secret at the current time. A user outcome
 * also needs the token's session to still exist in the store, so deleting a session stops its
 * unexpired tokens.
 */
#include "auth/Identity.h"

#include "auth/AuthStore.h"
#include "util/Crypto.h"
#include "util/Text.h"
#include "util/Time.h"

namespace penlet::server::auth {

Identity::Identity(const Secrets& secrets, AuthStore& store) : m_secrets(secrets), m_store(store) {}

bool Identity::isPublishableKey(std::string_view key) const
{
    // Compared in constant time, so the time taken does not show how many leading characters
    // matched.
    return crypto::constantTimeEqual(key, m_secrets.publishableKey);
}

std::optional<Response> Identity::checkApiKey(const Request& request, const QueryParams& params) const
{
    std::string key;
    // The header takes precedence, and the query parameter is read only when the header is absent,
    // so an empty header counts as no key.
    if (auto it = request.find("apikey"); it != request.end())
        key = std::string(it->value());
    else if (const auto* p = findParam(params, "apikey"))
        key = *p;
    nlohmann::ordered_json body;
    if (key.empty()) {
        body["message"] = "No API key found in request";
        body["hint"] = "No `apikey` request header or url param was found.";
    } else if (!isPublishableKey(key)) {
        body["message"] = "Invalid API key";
        body["hint"] = "Double check your Supabase `anon` or `service_role` API key.";
    } else {
        // nullopt means the request may go on; any other result is the 401 answer to send back.
        return std::nullopt;
    }
    return jsonResponse(request, http::status::unauthorized, body);
}

std::optional<std::string> Identity::bearerToken(const Request& request)
{
    const auto it = request.find(http::field::authorization);
    if (it == request.end())
        return std::nullopt;
    const std::string_view value = it->value();
    // The scheme and its single space are matched case-insensitively: "bearer abc" and "Bearer
    // abc" both give "abc", while "Bearer" alone (6 chars) is refused.
    if (value.size() < 7 || !text::iequals(value.substr(0, 7), "bearer "))
        return std::nullopt;
    // Surrounding whitespace is trimmed, so "Bearer    " gives nullopt rather than an empty token.
    const std::string token(text::trim(value.substr(7)));
    if (token.empty())
        return std::nullopt;
    return token;
}

TokenCheck Identity::checkToken(const std::string& token) const
{
    return checkToken(token, m_store);
}

TokenCheck Identity::checkToken(const std::string& token, AuthStore& store) const
{
    TokenCheck check;
    // The publishable key is accepted as a bearer token and gives an anonymous caller without any
    // JWT check.
    if (isPublishableKey(token)) {
        check.outcome = TokenOutcome::Anonymous;
        return check;
    }
    check.verified = jwt::verifyHs256(token, m_secrets.jwtSecret, time::nowSeconds());
    // Invalid is the default from here on, and only the Anonymous and User returns below change
    // it; verified keeps the failure and detail for the caller's error message.
    check.outcome = TokenOutcome::Invalid;
    if (check.verified.failure != jwt::Failure::None)
        return check;
    const auto& c = check.verified.claims;
    const auto str = [&c](const char* name) {
        return c.contains(name) && c[name].is_string() ? c[name].get<std::string>() : std::string();
    };
    // A signed token with role anon is anonymous even if it also carries sub or session claims.
    if (str("role") == "anon") {
        check.outcome = TokenOutcome::Anonymous;
        return check;
    }
    // sub must pass canonicalUuid, and the canonical form rather than the raw claim becomes the
    // caller's id.
    const auto sub = text::canonicalUuid(str("sub"));
    if (str("role") != "authenticated" || str("aud") != "authenticated" || !sub) {
        check.verified.failure = jwt::Failure::MissingClaims;
        check.verified.detail = "token has invalid claims";
        return check;
    }
    check.caller.userId = *sub;
    check.caller.sessionId = str("session_id");
    check.caller.email = str("email");
    // verifyHs256 has already required exp to be a number; fractional seconds are truncated here.
    check.caller.expiresAt = static_cast<std::int64_t>(c["exp"].get<double>());
    // A token whose session is gone is still well signed: the outcome stays Invalid, and
    // sessionMissing lets the caller say why. A token without session_id is looked up under the
    // empty string.
    if (!store.sessionExists(check.caller.sessionId)) {
        check.sessionMissing = true;
        return check;
    }
    check.outcome = TokenOutcome::User;
    return check;
}

} // namespace penlet::server::auth
