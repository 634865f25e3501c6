/*
 * Dispatches each request in a fixed order: an unparsable target gets 400, an OPTIONS preflight
 * and /health are answered without any key, and paths outside /auth/v1/, /rest/v1/ and the enabled
 * dev clock get 404. Only then is the API key checked, and the request goes to the dev clock, the
 * auth handler or the REST handler, each of them awaited.
 */
#include "http/Router.h"

#include "rest/QueryString.h"
#include "util/BoundedJson.h"
#include "util/Time.h"

namespace penlet::server {

Router::Router(const auth::Identity& identity, auth::AuthHandler& auth, rest::RestHandler& rest,
               bool devClock)
    : m_identity(identity), m_auth(auth), m_rest(rest), m_devClock(devClock)
{
}

boost::asio::awaitable<Response> Router::route(const Request& request, const ClientInfo& client)
{
    const auto target = parseTarget(request.target());
    if (!target)
        co_return jsonResponse(request, http::status::bad_request,
                               std::string(R"({"message":"Invalid request target"})"));
    // The preflight is answered for any path and before the key check, because the browser sends
    // it without the headers it asks to use. A max age of 86400 seconds lets the browser reuse the
    // answer for a day.
    if (request.method() == http::verb::options) {
        Response r = makeResponse(request, http::status::no_content);
        r.set(http::field::access_control_allow_methods, "GET, HEAD, POST, PATCH, DELETE, OPTIONS");
        r.set(http::field::access_control_allow_headers,
              "apikey, authorization, content-type, prefer, accept, accept-profile, content-profile, "
              "x-client-info, "
              "x-supabase-api-version, x-retry-count");
        r.set(http::field::access_control_max_age, "86400");
        co_return r;
    }
    if (target->path == "/health")
        co_return jsonResponse(request, http::status::ok, std::string(R"({"status":"ok"})"));

    // rfind at position 0 matches only at the start, so "/x/auth/v1/" is neither auth nor REST.
    const bool isAuth = target->path.rfind("/auth/v1/", 0) == 0;
    const bool isRest = target->path.rfind("/rest/v1/", 0) == 0;
    const bool isClock =
        m_devClock && target->path == "/dev/v1/clock" && request.method() == http::verb::post;
    if (!isAuth && !isRest && !isClock)
        co_return jsonResponse(request, http::status::not_found,
                               std::string(R"({"message":"no Route matched with those values"})"));
    // A refused key is answered with the checker's own response as it stands.
    if (auto refused = m_identity.checkApiKey(request, target->params))
        co_return std::move(*refused);
    if (isClock) {
        const auto body = boundedjson::parse(request.body(), boundedjson::authBody);
        const auto* advance = body && body->is_object() && body->contains("advance_seconds")
                                  ? &(*body)["advance_seconds"]
                                  : nullptr;
        // The upper bound is 100*365*86400 = 3,153,600,000 seconds. A missing key, a float, a
        // negative number or a larger one gets 400, and the clock is not moved.
        if (!advance || !advance->is_number_integer() || advance->get<std::int64_t>() < 0 ||
            advance->get<std::int64_t>() > 100LL * 365 * 86400)
            co_return jsonResponse(request, http::status::bad_request,
                                   std::string(R"({"message":"expecting {\"advance_seconds\":N}, N >= 0"})"));
        time::advance(advance->get<std::int64_t>() * 1000);
        co_return jsonResponse(request, http::status::ok, nlohmann::ordered_json{{"now", time::nowMillis()}});
    }
    if (isAuth)
        co_return co_await m_auth.handle(request, *target, client);
    auto answered = m_rest.handle(request, *target);
    Response response = co_await std::move(answered);
    co_return response;
}

} // namespace penlet::server
