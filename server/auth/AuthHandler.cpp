/*
 * Serves the e-mail code sign-in endpoints under /auth/v1. handle dispatches by path and method,
 * and a per-address limiter guards otp, verify and token. requestCode mails a six-digit code and
 * stores only its HMAC. verify checks a code inside a transaction and opens a session.
 * issueSession signs an HS256 access token and stores the SHA-256 of a fresh refresh token, which
 * refresh then rotates. logout and currentUser authenticate the bearer through requireCaller.
 * Sessions ended by refresh reuse or logout are reported through the sessionsEnded callback.
 */
#include "auth/AuthHandler.h"

#include "auth/AuthErrors.h"
#include "auth/Jwt.h"
#include "mail/MailDispatch.h"
#include "storage/Database.h"
#include "util/BoundedJson.h"
#include "util/Crypto.h"
#include "util/Log.h"
#include "util/Text.h"
#include "util/Time.h"

#include <algorithm>

namespace penlet::server::auth {
namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// verify deletes the code when failedAttempts + 1 reaches this value, so the fifth wrong guess
// removes it for good.
constexpr int maxFailedAttempts = 5;

// The burst is capped at 30 requests: a limit of 100 gives 30, and a limit of 10 gives 10.
double burstFor(int limit)
{
    return std::min(limit, 30);
}

// Deliberately strict: no quoting, comments or characters that could reach a mail header.
bool validEmail(const std::string& email)
{
    if (email.size() > 254)
        return false;
    const auto at = email.find('@');
    // Requires exactly one '@', and it may not be the first character.
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos)
        return false;
    const std::string domain = email.substr(at + 1);
    const auto dot = domain.rfind('.');
    if (domain.empty() || dot == std::string::npos || dot == 0 || dot + 1 == domain.size())
        return false;
    // Rejects space, control characters, DEL and the listed specials anywhere in the address, the
    // local part included.
    for (unsigned char c : email)
        if (c <= ' ' || c == 127 ||
            std::string_view("<>()[]\\,;:\"").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    return true;
}

std::optional<json> parseObject(const Request& request)
{
    // Parsing uses the bounded auth-body limits. Anything other than a JSON object, such as an
    // array or a number, becomes nullopt and then bad_json.
    auto body = boundedjson::parse(request.body(), boundedjson::authBody);
    if (!body || !body->is_object())
        return std::nullopt;
    return body;
}

std::string stringField(const json& body, const char* name)
{
    const auto it = body.find(name);
    // A missing field or a non-string value yields "". Paired with fieldHasWrongType, this means
    // an explicit null acts as absent.
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only strings and null pass: {"phone": null} is accepted, while {"email": 5} makes this return
// true.
bool fieldHasWrongType(const json& body, std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        const auto it = body.find(n);
        if (it != body.end() && !it->is_string() && !it->is_null())
            return true;
    }
    return false;
}

Response badJson(const Request& request)
{
    return errorResponse(request, 400, "bad_json", "Could not parse request body as JSON");
}

Response rateLimited(const Request& request)
{
    return errorResponse(request, 429, "over_request_rate_limit", "Request rate limit reached");
}

} // namespace

AuthHandler::AuthHandler(const Config& config, const Secrets& secrets, AuthStore& store,
                         const Identity& identity, Mailer& mailer, boost::asio::thread_pool& pool,
                         SessionsEnded sessionsEnded, SharedRateBuckets* sharedBuckets)
    : m_config(config), m_secrets(secrets), m_store(store), m_identity(identity), m_mailer(mailer),
      m_pool(pool), m_otpLimiter(config.otpRateLimit, std::chrono::seconds(300),
                                 burstFor(config.otpRateLimit), sharedBuckets, "otp"),
      m_verifyLimiter(config.verifyRateLimit, std::chrono::seconds(300), burstFor(config.verifyRateLimit),
                      sharedBuckets, "verify"),
      m_tokenLimiter(config.tokenRateLimit, std::chrono::seconds(300), burstFor(config.tokenRateLimit),
                     sharedBuckets, "token"),
      m_sessionsEnded(std::move(sessionsEnded))
{
}

boost::asio::awaitable<Response> AuthHandler::handle(const Request& request, const Target& target,
                                                     const ClientInfo& client)
{
    const std::string_view path = target.path;
    const auto method = request.method();
    // The limiter runs before the body is parsed, so rejected requests cost no parsing. logout and
    // user are not rate limited.
    if (path == "/auth/v1/otp" && method == http::verb::post) {
        if (!m_otpLimiter.allow(client.address))
            co_return rateLimited(request);
        co_return co_await requestCode(request, target);
    }
    if (path == "/auth/v1/verify" && method == http::verb::post) {
        if (!m_verifyLimiter.allow(client.address))
            co_return rateLimited(request);
        co_return verify(request);
    }
    if (path == "/auth/v1/token" && method == http::verb::post) {
        if (!m_tokenLimiter.allow(client.address))
            co_return rateLimited(request);
        co_return refresh(request, target);
    }
    if (path == "/auth/v1/logout" && method == http::verb::post)
        co_return logout(request, target);
    if (path == "/auth/v1/user" && method == http::verb::get)
        co_return currentUser(request);
    co_return errorResponse(request, 404, "not_found", "Not Found");
}

std::string AuthHandler::codeHash(const std::string& email, const std::string& code) const
{
    // The newline separates email from code. The key makes the stored hash useless without
    // codeKey, and the email makes the same code hash differently for different users.
    return crypto::hmacSha256(m_secrets.codeKey, email + '\n' + code);
}

boost::asio::awaitable<Response> AuthHandler::requestCode(const Request& request, const Target& target)
{
    const auto body = parseObject(request);
    if (!body || fieldHasWrongType(*body, {"email", "phone"}))
        co_return badJson(request);
    // verify normalises the email in the same way, so both sides compute the same HMAC input.
    const std::string email = text::lower(text::trim(stringField(*body, "email")));
    const std::string phone = stringField(*body, "phone");
    // A phone number without an email gets 422. When both are given, the email is used and the
    // phone is ignored.
    if (email.empty() && !phone.empty())
        co_return errorResponse(request, 422, "phone_provider_disabled", "Unsupported phone provider");
    if (email.empty())
        co_return errorResponse(request, 400, "validation_failed", "One of email or phone must be set");
    if (!validEmail(email))
        co_return errorResponse(request, 400, "validation_failed",
                                "Unable to validate email address: invalid format");
    bool createUser = true;
    // create_user defaults to true, and a non-boolean value leaves that default in place.
    if (const auto it = body->find("create_user"); it != body->end() && it->is_boolean())
        createUser = it->get<bool>();

    auto user = m_store.userByEmail(email);
    if (!user) {
        if (!createUser)
            co_return errorResponse(request, 422, "otp_disabled", "Signups not allowed for otp");
        // The user row is created before delivery and stays even if the mail fails.
        user = m_store.createUser(email);
    }
    const std::int64_t now = time::nowSeconds();
    // A codeSentAt of 0 means no code is pending a resend wait. For example, sent at 1000 with a
    // 60-second interval and now 1030, the wait is 30 seconds.
    if (user->codeSentAt > 0 && now < user->codeSentAt + m_config.resendIntervalSeconds) {
        const auto wait = user->codeSentAt + m_config.resendIntervalSeconds - now;
        co_return errorResponse(request, 429, "over_email_send_rate_limit",
                                "For security purposes, you can only request this after " +
                                    std::to_string(wait) + " seconds.");
    }

    // A redirect address only decides the link printed in the mail; anything off-site falls back.
    // Without a configured site nothing is on-site: no link at all.
    std::string site = m_config.siteUrl;
    // The redirect is used only if it starts with the configured site URL, a prefix test via rfind
    // at position 0.
    if (const auto* redirect = findParam(target.params, "redirect_to");
        redirect && !site.empty() && redirect->rfind(m_config.siteUrl, 0) == 0)
        site = *redirect;

    const std::string code = crypto::randomDigits(6);
    // Reserve the send slot before awaiting delivery, so concurrent requests cannot both mail.
    const std::int64_t previousSentAt = user->codeSentAt;
    m_store.setCodeSentAt(user->id, now);
    MailMessage message{email, "Your Penlet sign-in code",
                        signInMailBody(code, std::max(1, m_config.codeLifetimeSeconds / 60), site), code};
    const bool delivered = co_await deliverMail(m_mailer, m_pool, std::move(message));
    if (!delivered) {
        // Restoring the old timestamp lets the user retry at once instead of waiting out the
        // interval for a mail that never left.
        m_store.setCodeSentAt(user->id, previousSentAt);
        const bool confirmed = !user->emailConfirmedAt.empty();
        co_return errorResponse(request, 500, "unexpected_failure",
                                confirmed ? "Error sending magic link email"
                                          : "Error sending confirmation email");
    }
    // The code is stored only after delivery succeeds. storeCode replaces any earlier code for
    // this email and resets its failed attempts.
    m_store.storeCode(email, codeHash(email, code), now + m_config.codeLifetimeSeconds);
    Response r = jsonResponse(request, http::status::ok, std::string("{}"));
    echoApiVersion(request, r);
    co_return r;
}

Response AuthHandler::verify(const Request& request)
{
    const auto body = parseObject(request);
    if (!body || fieldHasWrongType(*body, {"email", "phone", "token", "token_hash", "type"}))
        return badJson(request);
    const std::string type = stringField(*body, "type");
    const std::string rawToken = stringField(*body, "token");
    const std::string token(text::trim(rawToken));
    const std::string tokenHash = stringField(*body, "token_hash");
    const std::string email = text::lower(text::trim(stringField(*body, "email")));
    const std::string phone = stringField(*body, "phone");
    if (type.empty())
        return errorResponse(request, 400, "validation_failed", "Verify requires a verification type");
    if (token.empty() && tokenHash.empty())
        return errorResponse(request, 400, "validation_failed",
                             "Verify requires either a token or a token hash");
    if (!email.empty() && !phone.empty())
        return errorResponse(request, 400, "validation_failed",
                             "Only an email address or phone number should be provided on verify");
    if (type != "email" && type != "magiclink" && type != "signup")
        return errorResponse(request, 400, "validation_failed", "Unsupported verification type");
    // A missing, expired, exhausted or wrong code all get this same 403, so the answer does not
    // tell them apart.
    const auto expired = [&request] {
        return errorResponse(request, 403, "otp_expired", "Token has expired or is invalid");
    };
    // Only codes are issued here; a link hash can never match.
    if (token.empty())
        return expired();
    if (!validEmail(email))
        return errorResponse(request, 422, "validation_failed", "Invalid email format");

    // Reading the code, counting a failure or deleting it, and creating the session happen inside
    // this one transaction.
    Transaction tx(m_store.database());
    const auto stored = m_store.code(email);
    if (!stored)
        return expired();
    // An expired or exhausted code is deleted, so later attempts find nothing.
    if (stored->expiresAt <= time::nowSeconds() || stored->failedAttempts >= maxFailedAttempts) {
        m_store.deleteCode(email);
        tx.commit();
        return expired();
    }
    // A constant-time comparison keeps the comparison time from depending on how many leading
    // bytes match.
    if (!crypto::constantTimeEqual(stored->hash, codeHash(email, token))) {
        if (stored->failedAttempts + 1 >= maxFailedAttempts)
            m_store.deleteCode(email);
        else
            m_store.recordFailedAttempt(email);
        tx.commit();
        return expired();
    }
    // Deleting on success makes each code usable once.
    m_store.deleteCode(email);
    auto user = m_store.userByEmail(email);
    if (!user) {
        tx.commit();
        return expired();
    }
    m_store.confirmSignIn(user->id);
    const std::string sessionId = m_store.createSession(user->id);
    // The user is re-read so that the response carries the timestamps confirmSignIn just wrote.
    Response r = issueSession(request, *m_store.userById(user->id), sessionId);
    tx.commit();
    return r;
}

Response AuthHandler::refresh(const Request& request, const Target& target)
{
    const auto* grant = findParam(target.params, "grant_type");
    if (!grant || *grant != "refresh_token")
        return errorResponse(request, 400, "invalid_credentials", "unsupported_grant_type");
    const auto body = parseObject(request);
    if (!body || fieldHasWrongType(*body, {"refresh_token"}))
        return badJson(request);
    const std::string token = stringField(*body, "refresh_token");
    // Tokens shorter than 12 characters are refused before any lookup; issued tokens have 32
    // characters.
    if (token.size() < 12)
        return errorResponse(request, 400, "validation_failed", "Refresh token is not valid");
    Transaction tx(m_store.database());
    const std::string hash = crypto::sha256(token);
    const auto stored = m_store.refreshToken(hash);
    if (!stored)
        return errorResponse(request, 400, "refresh_token_not_found",
                             "Invalid Refresh Token: Refresh Token Not Found");
    // markRefreshTokenUsed fails when a concurrent request marked the token between the read and
    // the update, so that case joins the already-used path.
    if (stored->used || !m_store.markRefreshTokenUsed(hash)) {
        // Just rotated: another process holding the same stored session refreshed at the same
        // time. It gets a token of its own on the session.
        if (time::nowSeconds() < stored->usedAt + m_config.refreshReuseIntervalSeconds) {
            // Inside the reuse window the late caller gets its own new token on the same session.
            // With a 10-second interval and usedAt 500, a request at 505 succeeds.
            if (const auto user = m_store.userById(stored->userId)) {
                Response r = issueSession(request, *user, stored->sessionId);
                tx.commit();
                return r;
            }
        }
        // Later, a used token means two parties hold it and one of them stole it: whoever
        // refreshed first must not keep the session.
        m_store.deleteSession(stored->sessionId);
        tx.commit();
        // Called after the commit, so realtime channels close only once the session is gone from
        // the database.
        m_sessionsEnded(stored->userId);
        return errorResponse(request, 400, "refresh_token_already_used",
                             "Invalid Refresh Token: Already Used");
    }
    const auto user = m_store.userById(stored->userId);
    if (!user)
        return errorResponse(request, 400, "session_not_found",
                             "Invalid Refresh Token: No Valid Session Found");
    // The presented token is already marked used; issueSession adds the replacement on the same
    // session.
    Response r = issueSession(request, *user, stored->sessionId);
    tx.commit();
    return r;
}

Response AuthHandler::issueSession(const Request& request, const User& user, const std::string& sessionId)
{
    const std::int64_t now = time::nowSeconds();
    // For example, now 1000 with a 3600-second lifetime gives exp 4600, which is also returned as
    // expires_at.
    const std::int64_t exp = now + m_config.jwtLifetimeSeconds;
    const ojson u = userJson(user);
    ojson claims;
    claims["iss"] = "penlet-server/auth/v1";
    claims["sub"] = user.id;
    claims["aud"] = "authenticated";
    claims["exp"] = exp;
    claims["iat"] = now;
    claims["email"] = user.email;
    claims["phone"] = "";
    claims["app_metadata"] = u["app_metadata"];
    claims["user_metadata"] = u["user_metadata"];
    claims["role"] = "authenticated";
    claims["aal"] = "aal1";
    // The amr timestamp is the session's creation time in seconds, or 0 if the session row is
    // missing.
    claims["amr"] =
        ojson::array({ojson{{"method", "otp"}, {"timestamp", m_store.sessionCreatedAt(sessionId)}}});
    claims["session_id"] = sessionId;
    claims["is_anonymous"] = false;

    // Only the SHA-256 of the token is stored. The plain token appears once, in this response.
    const std::string refreshToken = crypto::randomAlphanumeric(32);
    m_store.addRefreshToken(sessionId, crypto::sha256(refreshToken));

    ojson body;
    body["access_token"] = jwt::signHs256(claims, m_secrets.jwtSecret);
    body["token_type"] = "bearer";
    body["expires_in"] = m_config.jwtLifetimeSeconds;
    body["expires_at"] = exp;
    body["refresh_token"] = refreshToken;
    body["user"] = u;
    Response r = jsonResponse(request, http::status::ok, body);
    r.set(http::field::cache_control, "no-store");
    echoApiVersion(request, r);
    return r;
}

std::variant<Caller, Response> AuthHandler::requireCaller(const Request& request) const
{
    // Checks run in order: no token gives 401, the publishable key gives 403, then a missing
    // session is reported before an invalid signature.
    const auto token = Identity::bearerToken(request);
    if (!token)
        return errorResponse(request, 401, "no_authorization", "This endpoint requires a valid Bearer token");
    const auto check = m_identity.checkToken(*token);
    if (check.outcome == TokenOutcome::Anonymous)
        return errorResponse(
            request, 403, "bad_jwt",
            "invalid JWT: unable to parse or verify signature, invalid claim: missing sub claim");
    if (check.sessionMissing)
        return errorResponse(request, 403, "session_not_found",
                             "Session from session_id claim in JWT does not exist");
    if (check.outcome == TokenOutcome::Invalid)
        return errorResponse(request, 403, "bad_jwt",
                             "invalid JWT: unable to parse or verify signature, " + check.verified.detail);
    return check.caller;
}

Response AuthHandler::logout(const Request& request, const Target& target)
{
    // The scope is validated only after authentication, so an unauthenticated caller gets 401 or
    // 403 even with a bad scope.
    std::string scope = "global";
    if (const auto* s = findParam(target.params, "scope"))
        scope = *s;
    auto caller = requireCaller(request);
    if (auto* refused = std::get_if<Response>(&caller))
        return std::move(*refused);
    const Caller& who = std::get<Caller>(caller);
    if (scope != "global" && scope != "local" && scope != "others")
        return errorResponse(request, 400, "validation_failed", "Unsupported logout scope \"" + scope + "\"");
    // An empty exception id removes every session of the user. "others" passes the caller's own
    // session id, which keeps that session.
    if (scope == "global")
        m_store.deleteSessionsOfUser(who.userId, std::string());
    else if (scope == "local")
        m_store.deleteSession(who.sessionId);
    else
        m_store.deleteSessionsOfUser(who.userId, who.sessionId);
    // The callback fires for every scope, including "local".
    m_sessionsEnded(who.userId);
    Response r = makeResponse(request, http::status::no_content);
    echoApiVersion(request, r);
    return r;
}

Response AuthHandler::currentUser(const Request& request)
{
    auto caller = requireCaller(request);
    if (auto* refused = std::get_if<Response>(&caller))
        return std::move(*refused);
    // A token can outlive its user, so a missing user still gets a 403 here.
    const auto user = m_store.userById(std::get<Caller>(caller).userId);
    if (!user)
        return errorResponse(request, 403, "user_not_found", "User from sub claim in JWT does not exist");
    Response r = jsonResponse(request, http::status::ok, userJson(*user));
    echoApiVersion(request, r);
    return r;
}

// The confirmation fields appear only once the email is confirmed. The single email identity
// reuses the user id for identity_id, id and user_id.
nlohmann::ordered_json userJson(const User& user)
{
    ojson u;
    u["id"] = user.id;
    u["aud"] = "authenticated";
    u["role"] = "authenticated";
    u["email"] = user.email;
    if (!user.emailConfirmedAt.empty())
        u["email_confirmed_at"] = user.emailConfirmedAt;
    u["phone"] = "";
    if (!user.emailConfirmedAt.empty())
        u["confirmed_at"] = user.emailConfirmedAt;
    if (!user.lastSignInAt.empty())
        u["last_sign_in_at"] = user.lastSignInAt;
    u["app_metadata"] = ojson{{"provider", "email"}, {"providers", ojson::array({"email"})}};
    u["user_metadata"] = ojson{{"email", user.email},
                               {"email_verified", !user.emailConfirmedAt.empty()},
                               {"phone_verified", false},
                               {"sub", user.id}};
    ojson identity;
    identity["identity_id"] = user.id;
    identity["id"] = user.id;
    identity["user_id"] = user.id;
    identity["identity_data"] = u["user_metadata"];
    identity["provider"] = "email";
    identity["created_at"] = user.createdAt;
    identity["updated_at"] = user.updatedAt;
    identity["email"] = user.email;
    u["identities"] = ojson::array({identity});
    u["created_at"] = user.createdAt;
    u["updated_at"] = user.updatedAt;
    u["is_anonymous"] = false;
    return u;
}

} // namespace penlet::server::auth
