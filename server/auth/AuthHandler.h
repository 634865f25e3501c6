#pragma once
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include <functional>
#include <variant>

#include "app/Config.h"
#include "app/Secrets.h"
#include "auth/AuthStore.h"
#include "auth/Identity.h"
#include "auth/RateLimiter.h"
#include "http/Responses.h"
#include "mail/Mailer.h"
#include "rest/QueryString.h"

namespace penlet::server::auth {

// The e-mail code sign-in subset of the auth API under /auth/v1.
class AuthHandler
{
public:
    // Told the user whenever sessions end, so that realtime channels joined with them close too.
    using SessionsEnded = std::function<void(const std::string& userId)>;

    // `sharedBuckets`, when given, keeps the rate limits in the database shared with other servers.
    AuthHandler(const Config& config, const Secrets& secrets, AuthStore& store, const Identity& identity,
                Mailer& mailer, boost::asio::thread_pool& pool, SessionsEnded sessionsEnded,
                SharedRateBuckets* sharedBuckets = nullptr);

    boost::asio::awaitable<Response> handle(const Request& request, const Target& target,
                                            const ClientInfo& client);

private:
    boost::asio::awaitable<Response> requestCode(const Request& request, const Target& target);
    Response verify(const Request& request);
    Response refresh(const Request& request, const Target& target);
    Response logout(const Request& request, const Target& target);
    Response currentUser(const Request& request);
    // The signed-in caller of /user and /logout, or the answer for everyone else: 401 without a
    // token, 403 for the publishable key, a bad token or one whose session has ended.
    std::variant<Caller, Response> requireCaller(const Request& request) const;

    Response issueSession(const Request& request, const User& user, const std::string& sessionId);
    std::string codeHash(const std::string& email, const std::string& code) const;

    const Config& m_config;
    const Secrets& m_secrets;
    AuthStore& m_store;
    const Identity& m_identity;
    Mailer& m_mailer;
    boost::asio::thread_pool& m_pool;
    RateLimiter m_otpLimiter;
    RateLimiter m_verifyLimiter;
    RateLimiter m_tokenLimiter;
    SessionsEnded m_sessionsEnded;
};

nlohmann::ordered_json userJson(const User& user);

} // namespace penlet::server::auth
