#pragma once
#include <string_view>

// One line per event on standard output, flushed at once so supervisors and tests see it live.
// Callers never pass tokens, codes or bodies here; the request line carries the path only.
namespace penlet::server::log {

void info(std::string_view message);
void error(std::string_view message);
void request(std::string_view method, std::string_view path, unsigned status, double millis);

} // namespace penlet::server::log
