/*
 * Keeps the server clock as system time plus an atomic microsecond offset that advance adds to in
 * milliseconds, and formats instants as UTC ISO 8601 with a fixed number of fractional digits.
 */
#include "util/Time.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace penlet::server::time {
namespace {

std::string format(std::int64_t seconds, long fraction, int digits)
{
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    // %0*ld zero-pads the fraction to digits places: isoMillis(1500) gives seconds 1 and fraction
    // 500, so "1970-01-01T00:00:01.500Z".
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%0*ldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, digits, fraction);
    return buf;
}

std::atomic<std::int64_t> offsetMicros{0};

std::int64_t nowMicros()
{
    using namespace std::chrono;
    // The offset is read atomically, so a call to advance from another thread needs no lock.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() + offsetMicros.load();
}

} // namespace

std::int64_t nowSeconds() { return nowMicros() / 1000000; }
std::int64_t nowMillis() { return nowMicros() / 1000; }

void advance(std::int64_t millis) { offsetMicros += millis * 1000; }

std::string isoMillis(std::int64_t unixMillis)
{
    return format(unixMillis / 1000, static_cast<long>(unixMillis % 1000), 3);
}

std::string isoNowMillis() { return isoMillis(nowMillis()); }

std::string isoNowMicros()
{
    const auto us = nowMicros();
    return format(us / 1000000, static_cast<long>(us % 1000000), 6);
}

} // namespace penlet::server::time
