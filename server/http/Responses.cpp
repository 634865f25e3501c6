#include "http/Responses.h"

namespace penlet::server {

Response makeResponse(const Request& request, http::status status)
{
    Response r{status, request.version()};
    r.set(http::field::server, "penlet-server");
    addCorsHeaders(r);
    return r;
}

Response jsonResponse(const Request& request, http::status status, const std::string& body)
{
    Response r = makeResponse(request, status);
    r.set(http::field::content_type, jsonContentType);
    r.body() = body;
    return r;
}

Response jsonResponse(const Request& request, http::status status, const nlohmann::ordered_json& body)
{
    return jsonResponse(request, status, dumpJson(body));
}

std::string dumpJson(const nlohmann::ordered_json& value)
{
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void addCorsHeaders(Response& r)
{
    r.set(http::field::access_control_allow_origin, "*");
    r.set(http::field::access_control_expose_headers,
          "Content-Range, Preference-Applied, X-Supabase-Api-Version, x-sb-error-code, WWW-Authenticate");
}

} // namespace penlet::server
