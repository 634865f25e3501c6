#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace penlet::server {
class Database;
}

namespace penlet::server::auth {

struct User
{
    std::string id;
    std::string email;
    std::string createdAt;
    std::string updatedAt;
    std::string emailConfirmedAt; // empty: not confirmed yet
    std::string lastSignInAt;
    std::int64_t codeSentAt = 0; // unix seconds; 0: never
};

struct StoredCode
{
    std::string hash;
    std::int64_t expiresAt = 0;
    int failedAttempts = 0;
};

struct RefreshToken
{
    std::string sessionId;
    std::string userId;
    bool used = false;
    std::int64_t usedAt = 0; // unix seconds of the first use
};

// Accounts, codes, sessions and refresh tokens. Codes and refresh tokens are stored hashed only.
class AuthStore
{
public:
    explicit AuthStore(Database& db);

    std::optional<User> userByEmail(const std::string& email);
    std::optional<User> userById(const std::string& id);
    User createUser(const std::string& email);
    void setCodeSentAt(const std::string& userId, std::int64_t when);
    void confirmSignIn(const std::string& userId);

    void storeCode(const std::string& email, const std::string& hash, std::int64_t expiresAt);
    std::optional<StoredCode> code(const std::string& email);
    void recordFailedAttempt(const std::string& email);
    void deleteCode(const std::string& email);

    std::string createSession(const std::string& userId);
    bool sessionExists(const std::string& sessionId);
    std::int64_t sessionCreatedAt(const std::string& sessionId);
    void deleteSession(const std::string& sessionId);
    void deleteSessionsOfUser(const std::string& userId, const std::string& exceptSessionId);

    void addRefreshToken(const std::string& sessionId, const std::string& tokenHash);
    std::optional<RefreshToken> refreshToken(const std::string& tokenHash);
    // True when this call turned the token from unused to used (so two racing refreshes cannot both win).
    bool markRefreshTokenUsed(const std::string& tokenHash);

    Database& database() { return m_db; }

private:
    std::optional<User> readUser(const std::string& sql, const std::string& key);
    Database& m_db;
};

} // namespace penlet::server::auth
