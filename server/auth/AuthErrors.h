#pragma once
#include "http/Responses.h"

#include <string_view>

namespace penlet::server::auth {

// The error body shape follows the request's X-Supabase-Api-Version header: from 2024-01-01 on
// {"code","message"} with the header echoed; otherwise the older {"code":<status>,"error_code","msg"}.
Response errorResponse(const Request& request, unsigned status, std::string_view code, std::string_view message);
// Successful answers echo the API version too, so clients keep reading string codes.
void echoApiVersion(const Request& request, Response& response);

} // namespace penlet::server::auth
