#pragma once
#include <utility>

#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

namespace penlet::server {

namespace http = boost::beast::http;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

struct ClientInfo
{
    std::string address;
};

inline constexpr const char* jsonContentType = "application/json; charset=utf-8";

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::string httpDate(std::chrono::system_clock::time_point when);
// An answer with the headers every answer carries (Server, Date, CORS).
Response makeResponse(const Request& request, http::status status);
Response jsonResponse(const Request& request, http::status status, const std::string& body);
Response jsonResponse(const Request& request, http::status status, const nlohmann::ordered_json& body);
// Serialises without throwing on invalid UTF-8 (replaced), for values that came from storage.
std::string dumpJson(const nlohmann::ordered_json& value);
// Browsers may call from another origin; every answer carries the CORS headers.
void addCorsHeaders(Response& response);

} // namespace penlet::server
