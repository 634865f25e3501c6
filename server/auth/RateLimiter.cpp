/*
 * Token bucket per key. Each key starts full at burst and refills at limit/window tokens per
 * second, up to burst. Each allowed request spends one token. With a SharedRateBuckets, the whole
 * decision goes to the database under "scope key"; otherwise buckets live in this process's map,
 * timed by the steady clock.
 */
#include "auth/RateLimiter.h"

#include "auth/SharedRateBuckets.h"
#include "util/Time.h"

#include <algorithm>

namespace penlet::server::auth {

// For example, a limit of 30 over a 300 s window gives 0.1 tokens per second.
RateLimiter::RateLimiter(double limit, std::chrono::seconds window, double burst, SharedRateBuckets* shared,
                         std::string scope)
    : m_shared(shared), m_scope(std::move(scope)),
      m_ratePerSecond(limit / static_cast<double>(window.count())), m_burst(burst)
{
}

bool RateLimiter::allow(const std::string& key)
{
    if (m_shared)
        return m_shared->take(m_scope + " " + key, m_ratePerSecond, m_burst, time::nowMillis());
    const auto now = std::chrono::steady_clock::now();
    // Keep memory bounded under address churn: full buckets carry no information.
    if (m_buckets.size() > 50000) {
        for (auto it = m_buckets.begin(); it != m_buckets.end();) {
            const double elapsed = std::chrono::duration<double>(now - it->second.updated).count();
            if (it->second.tokens + elapsed * m_ratePerSecond >= m_burst)
                it = m_buckets.erase(it);
            else
                ++it;
        }
    }
    // A new key starts full and is charged below, so with burst of at least 1 its first request
    // passes.
    auto [it, inserted] = m_buckets.try_emplace(key, Bucket{m_burst, now});
    Bucket& b = it->second;
    if (!inserted) {
        const double elapsed = std::chrono::duration<double>(now - b.updated).count();
        b.tokens = std::min(m_burst, b.tokens + elapsed * m_ratePerSecond);
        b.updated = now;
    }
    if (b.tokens < 1.0)
        return false;
    b.tokens -= 1.0;
    return true;
}

} // namespace penlet::server::auth
