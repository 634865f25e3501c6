#pragma once
#include <string>

namespace penlet::server {

struct Secrets {
    std::string jwtSecret;      // raw bytes; HS256 signing key
    std::string codeKey;        // raw bytes; keys the hashes of stored sign-in codes
    std::string publishableKey; // public client key
};

// Reads DIR/jwt_secret and DIR/publishable_key, creating them (owner-only) on first start.
// A configured publishable key wins over the stored one.
Secrets loadOrCreateSecrets(const std::string& dataDir, const std::string& configuredKey);

} // namespace penlet::server
