/*
 * Builds HTTP responses with the headers every answer shares. makeResponse sets the status, the
 * request's HTTP version, the server name, Date and CORS headers. jsonResponse adds the JSON
 * content type and the body, and its ordered_json overload serializes through dumpJson first.
 */
#include "http/Responses.h"

#include <cstdio>
#include <ctime>

namespace penlet::server {

std::string httpDate(std::chrono::system_clock::time_point when)
{
    // IMF-fixdate with English names, whatever the locale.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    // gmtime_r writes into the local utc rather than a shared static buffer.
    gmtime_r(&seconds, &utc);
    char text[64];
    // tm_year counts years since 1900, and tm_mon and tm_wday index the name tables from 0; day
    // and time fields are zero-padded to two digits.
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
                  months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

Response makeResponse(const Request& request, http::status status)
{
    // Uses the request's HTTP version, so an HTTP/1.0 client gets an HTTP/1.0 answer.
    Response r{status, request.version()};
    r.set(http::field::server, "penlet-server");
    // Every answer says when it was made, as HTTP servers do: clients tell from it how far their
    // own clock is off.
    r.set(http::field::date, httpDate(std::chrono::system_clock::now()));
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
    // Compact output; invalid UTF-8 in strings is replaced with U+FFFD instead of throwing.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void addCorsHeaders(Response& r)
{
    // Any origin may read responses. The expose list lets browser scripts read these response
    // headers, which they otherwise could not.
    r.set(http::field::access_control_allow_origin, "*");
    r.set(http::field::access_control_expose_headers,
          "Content-Range, Preference-Applied, X-Supabase-Api-Version, x-sb-error-code, WWW-Authenticate");
}

} // namespace penlet::server
