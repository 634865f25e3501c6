#pragma once
#include "app/Secrets.h"
#include "auth/Jwt.h"
#include "http/Responses.h"
#include "rest/QueryString.h"

#include <optional>
#include <string>

namespace penlet::server::auth {
class AuthStore;

struct Caller
{
    std::string userId;
    std::string sessionId;
    std::string email;
    std::int64_t expiresAt = 0;
};

enum class TokenOutcome { Anonymous, User, Invalid };

struct TokenCheck
{
    TokenOutcome outcome = TokenOutcome::Anonymous;
    Caller caller;
    jwt::Verified verified;
    bool sessionMissing = false;
};

// Who is calling: the publishable key (anonymous) or a user's access token, checked against the
// signing secret, its claims and the live session (a signed-out session's tokens stop working).
class Identity
{
public:
    Identity(const Secrets& secrets, AuthStore& store);

    bool isPublishableKey(std::string_view key) const;
    // The gateway check every HTTP request passes: an `apikey` header or query parameter equal to the key.
    std::optional<Response> checkApiKey(const Request& request, const QueryParams& params) const;
    static std::optional<std::string> bearerToken(const Request& request);
    TokenCheck checkToken(const std::string& token) const;
    // The same, with the live-session lookup on the given store (a worker's own connection).
    TokenCheck checkToken(const std::string& token, AuthStore& store) const;

private:
    const Secrets& m_secrets;
    AuthStore& m_store;
};

} // namespace penlet::server::auth
