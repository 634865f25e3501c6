/*
 * Builds the auth API's error responses, choosing the JSON shape from the X-Supabase-Api-Version
 * request header. The newer shape applies only when that header is a YYYY-MM-DD date on or after
 * 2024-01-01. Every error also carries its string code in x-sb-error-code.
 */
#include "auth/AuthErrors.h"

#include <regex>

namespace penlet::server::auth {
namespace {

bool newShape(const Request& request)
{
    const auto it = request.find("X-Supabase-Api-Version");
    if (it == request.end())
        return false;
    const std::string value(it->value());
    static const std::regex date(R"(^\d{4}-\d{2}-\d{2}$)");
    // String comparison is enough here because the regex fixes the format to equal-width digits:
    // "2023-12-31" sorts below "2024-01-01" and gets the old shape.
    return std::regex_match(value, date) && value >= "2024-01-01";
}

} // namespace

void echoApiVersion(const Request& request, Response& response)
{
    if (newShape(request))
        response.set("X-Supabase-Api-Version", "2024-01-01");
}

Response errorResponse(const Request& request, unsigned status, std::string_view code, std::string_view message)
{
    nlohmann::ordered_json body;
    if (newShape(request)) {
        body["code"] = code;
        body["message"] = message;
    } else {
        // In the older shape "code" holds the numeric HTTP status, such as 429, and the string
        // code moves to "error_code".
        body["code"] = status;
        body["error_code"] = code;
        body["msg"] = message;
    }
    Response r = jsonResponse(request, static_cast<http::status>(status), body);
    echoApiVersion(request, r);
    r.set("x-sb-error-code", std::string(code));
    return r;
}

} // namespace penlet::server::auth
