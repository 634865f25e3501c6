#pragma once
#include <string>

namespace penlet::server {

class Database;

struct Secrets
{
    std::string jwtSecret;      // raw bytes; HS256 signing key
    std::string codeKey;        // raw bytes; keys the hashes of stored sign-in codes
    std::string publishableKey; // public client key
};

// Reads DIR/jwt_secret and DIR/publishable_key, creating them (owner-only) on first start.
// A configured publishable key wins over the stored one.
Secrets loadOrCreateSecrets(const std::string& dataDir, const std::string& configuredKey);

// Several servers on one PostgreSQL database share the signing secret and the publishable key as
// settings kept in it: the first server to start stores them (from DIR's files when it has them, so
// that tokens issued before a move onto the database stay valid); the others read them. A
// configured publishable key still wins.
Secrets loadOrCreateSharedSecrets(Database& db, const std::string& dataDir, const std::string& configuredKey);

} // namespace penlet::server
