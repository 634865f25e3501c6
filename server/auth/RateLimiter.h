#pragma once
#include <chrono>
#include <string>
#include <unordered_map>

namespace penlet::server::auth {

// Token buckets per key (client address): `limit` requests per `window`, at most `burst` at once.
class RateLimiter {
public:
    RateLimiter(double limit, std::chrono::seconds window, double burst);
    bool allow(const std::string& key);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point updated;
    };
    double m_ratePerSecond;
    double m_burst;
    std::unordered_map<std::string, Bucket> m_buckets;
};

} // namespace penlet::server::auth
