#pragma once
#include <chrono>
#include <string>
#include <unordered_map>

namespace penlet::server::auth {

class SharedRateBuckets;

// Token buckets per key (client address): `limit` requests per `window`, at most `burst` at once.
// Kept in memory, or in `shared` (under `scope`) when several servers share one database.
class RateLimiter
{
public:
    RateLimiter(double limit, std::chrono::seconds window, double burst, SharedRateBuckets* shared = nullptr,
                std::string scope = {});
    bool allow(const std::string& key);

private:
    SharedRateBuckets* m_shared;
    std::string m_scope;
    struct Bucket
    {
        double tokens;
        std::chrono::steady_clock::time_point updated;
    };
    double m_ratePerSecond;
    double m_burst;
    std::unordered_map<std::string, Bucket> m_buckets;
};

} // namespace penlet::server::auth
