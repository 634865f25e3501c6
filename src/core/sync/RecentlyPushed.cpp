#include "core/sync/RecentlyPushed.h"

#include "core/common/Clock.h"

namespace penlet::sync {

void RecentlyPushed::remember(const QString& id, const QString& updatedAt)
{
    dropExpired();
    m_held.insert(id, Held{updatedAt, m_clock.monotonicMs() + HOLD_MS});
}

bool RecentlyPushed::contains(const QString& id, const QString& updatedAt)
{
    dropExpired();
    const auto it = m_held.constFind(id);
    return it != m_held.constEnd() && it->updatedAt == updatedAt;
}

void RecentlyPushed::dropExpired()
{
    const qint64 now = m_clock.monotonicMs();
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (it->expiresAtMs <= now)
            it = m_held.erase(it);
        else
            ++it;
    }
}

} // namespace penlet::sync
