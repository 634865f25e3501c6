#include "util/Time.h"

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
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%0*ldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, digits, fraction);
    return buf;
}

} // namespace

std::int64_t nowSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t nowMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string isoMillis(std::int64_t unixMillis)
{
    return format(unixMillis / 1000, static_cast<long>(unixMillis % 1000), 3);
}

std::string isoNowMillis() { return isoMillis(nowMillis()); }

std::string isoNowMicros()
{
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return format(us / 1000000, static_cast<long>(us % 1000000), 6);
}

} // namespace penlet::server::time
