#pragma once

#include <QHash>
#include <QString>

#include <deque>
#include <utility>

namespace penlet {
class Clock;
}

namespace penlet::sync {

// The versions this device pushed in the last few seconds, so that their echo (a pull or a
// realtime message carrying our own write) is not applied again. Entries expire by the clock, so
// tests move time instead of waiting.
class RecentlyPushed
{
public:
    static constexpr qint64 HOLD_MS = 5000;

    explicit RecentlyPushed(const Clock& clock) : m_clock(clock) {}

    void remember(const QString& id, const QString& updatedAt);
    bool contains(const QString& id, const QString& updatedAt);

private:
    struct Held
    {
        QString updatedAt;
        qint64 expiresAtMs = 0;
    };
    void dropExpired();

    const Clock& m_clock;
    QHash<QString, Held> m_held;
    // Expiry → id in the order remembered (the monotonic clock keeps them sorted), so expired
    // versions are dropped from the front instead of by a scan of every held one per call: a
    // push of thousands of entries made that quadratic.
    std::deque<std::pair<qint64, QString>> m_expiries;
};

} // namespace penlet::sync
