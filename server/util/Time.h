#pragma once
#include <cstdint>
#include <string>

namespace penlet::server::time {

// The server's clock: the system clock, moved forward by advance(). Every expiry (codes, tokens,
// sessions, refresh reuse) and every timestamp the server writes reads it.
std::int64_t nowSeconds();
std::int64_t nowMillis();
// Moves the clock forward, so tests see codes and tokens expire without waiting (--dev only).
void advance(std::int64_t millis);
// "2024-05-14T21:30:00.123Z": the form JavaScript's toISOString gives and the change feed uses.
std::string isoNowMillis();
std::string isoMillis(std::int64_t unixMillis);
// "2024-05-14T21:30:00.123456Z": user records carry microseconds, as the auth service writes them.
std::string isoNowMicros();

} // namespace penlet::server::time
