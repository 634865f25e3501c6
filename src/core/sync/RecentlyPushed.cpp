/*
 * Keeps pushed versions by id, each with an expiry. hold() pins one with the HELD sentinel, while
 * remember() and releaseHeld() give it a monotonic deadline and queue that deadline. contains()
 * matches both id and stamp while the version is unexpired. Every public call first runs
 * dropExpired(), which pops due deadlines off the queue front.
 */
#include "core/sync/RecentlyPushed.h"

#include "core/common/Clock.h"

#include <QList>

namespace penlet::sync {

void RecentlyPushed::hold(const QString& id, const QString& updatedAt)
{
    dropExpired();
    // Replaces any earlier version of this id, and queues nothing since HELD never comes due; an
    // older queued deadline for the id no longer matches and so cannot erase it.
    m_held.insert(id, Held{updatedAt, HELD});
}

void RecentlyPushed::releaseHeld()
{
    // Collected first because remember() inserts into m_held, which would invalidate the iterators
    // of a loop over it.
    QList<std::pair<QString, QString>> held;
    for (auto it = m_held.cbegin(); it != m_held.cend(); ++it)
        if (it->expiresAtMs == HELD)
            held.append({it.key(), it->updatedAt});
    for (const auto& [id, updatedAt] : held)
        remember(id, updatedAt);
}

void RecentlyPushed::remember(const QString& id, const QString& updatedAt)
{
    dropExpired();
    const qint64 expiresAtMs = m_clock.monotonicMs() + HOLD_MS;
    m_held.insert(id, Held{updatedAt, expiresAtMs});
    m_expiries.emplace_back(expiresAtMs, id);
}

bool RecentlyPushed::contains(const QString& id, const QString& updatedAt)
{
    dropExpired();
    const auto it = m_held.constFind(id);
    return it != m_held.constEnd() && it->updatedAt == updatedAt && it->expiresAtMs > m_clock.monotonicMs();
}

void RecentlyPushed::dropExpired()
{
    const qint64 now = m_clock.monotonicMs();
    while (!m_expiries.empty() && m_expiries.front().first <= now) {
        const auto& [expiresAtMs, id] = m_expiries.front();
        // A version remembered again since holds a later expiry and stays.
        const auto it = m_held.find(id);
        // A stale deadline is only popped, so a version re-held or remembered again since stays.
        if (it != m_held.end() && it->expiresAtMs == expiresAtMs)
            m_held.erase(it);
        m_expiries.pop_front();
    }
}

} // namespace penlet::sync
