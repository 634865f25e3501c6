/*
 * Builds the REST interface's error replies. One function turns a RestError into a JSON response
 * with matching headers; the others create the errors for common failures, each with a fixed
 * status, code and message text.
 */
#include "rest/RestErrors.h"

namespace penlet::server::rest {

Response restErrorResponse(const Request& request, const RestError& error)
{
    nlohmann::ordered_json body;
    body["code"] = error.code;
    body["details"] = error.details;
    body["hint"] = error.hint;
    body["message"] = error.message;
    Response r = jsonResponse(request, static_cast<http::status>(error.status), body);
    // Every error names its code here, e.g. "PostgREST; error=PGRST102".
    r.set("Proxy-Status", "PostgREST; error=" + error.code);
    // rfind at position 0 is a prefix test: only a 401 whose code starts with "PGRST3" gets a
    // Bearer challenge, with the message as its description.
    if (error.status == 401 && error.code.rfind("PGRST3", 0) == 0)
        r.set(http::field::www_authenticate,
              "Bearer error=\"invalid_token\", error_description=\"" + error.message + "\"");
    return r;
}

RestError invalidBody() { return RestError(400, "PGRST102", "Empty or invalid json"); }

RestError parseFailure(const std::string& what, const std::string& text, const std::string& detail)
{
    return RestError(400, "PGRST100", "\"failed to parse " + what + " (" + text + ")\" (line 1, column 1)", detail);
}

RestError unknownColumn(const std::string& table, const std::string& column)
{
    return RestError(400, "42703", "column " + table + "." + column + " does not exist");
}

RestError unknownBodyColumn(const std::string& table, const std::string& column)
{
    return RestError(400, "PGRST204", "Could not find the '" + column + "' column of '" + table + "' in the schema cache");
}

RestError invalidInput(const std::string& type, const std::string& value)
{
    return RestError(400, "22P02", "invalid input syntax for type " + type + ": \"" + value + "\"");
}

RestError rowSecurity(const std::string& table, bool usingExpression)
{
    // With usingExpression the message adds " (USING expression)"; the handler asks for that when
    // the row at stake already exists and belongs to someone else.
    return RestError(403, "42501",
                     std::string("new row violates row-level security policy")
                         + (usingExpression ? " (USING expression)" : "") + " for table \"" + table + "\"");
}

} // namespace penlet::server::rest
