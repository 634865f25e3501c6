#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace penlet::server::jwt {

std::string signHs256(const nlohmann::ordered_json& claims, const std::string& secret);

enum class Failure { None, Malformed, BadSignature, Expired, MissingClaims };

struct Verified {
    Failure failure = Failure::None;
    std::string detail;      // library-style text for error messages; never contains the token
    nlohmann::json claims;   // set when the signature verified (also when expired)
    std::int64_t expiredSecondsAgo = 0;
};

// Only HS256 is accepted; "none" and every other algorithm are refused.
Verified verifyHs256(const std::string& token, const std::string& secret, std::int64_t now);

} // namespace penlet::server::jwt
