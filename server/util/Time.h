#pragma once
#include <cstdint>
#include <string>

namespace penlet::server::time {

std::int64_t nowSeconds();
std::int64_t nowMillis();
// "2024-05-14T21:30:00.123Z": the form JavaScript's toISOString gives and the change feed uses.
std::string isoNowMillis();
std::string isoMillis(std::int64_t unixMillis);
// "2024-05-14T21:30:00.123456Z": user records carry microseconds, as the auth service writes them.
std::string isoNowMicros();

} // namespace penlet::server::time
