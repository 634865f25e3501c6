#pragma once

#include <QHash>
#include <QString>

#include <deque>
#include <limits>
#include <utility>

namespace penlet {
class Clock;
}

namespace penlet::sync {

// The versions this device pushed in the last few seconds, so that their echo (a pull or a
// realtime message carrying our own write) is not applied again. A version is held while its
// write is under way and until its acknowledgement is recorded (a long push records them in
// batches), then kept for 5 s: applied before the local row knows it reached the backend, our own
// version would read as another device's. Entries expire by the clock, so tests move time
// instead of waiting.
class RecentlyPushed
{
public:
    static constexpr qint64 HOLD_MS = 5000;

    explicit RecentlyPushed(const Clock& clock) : m_clock(clock) {}

    // Held without expiry until remember() or releaseHeld().
    void hold(const QString& id, const QString& updatedAt);
    // Kept for HOLD_MS from now.
    void remember(const QString& id, const QString& updatedAt);
    // Every version still held starts its HOLD_MS now (a push that ended without recording them).
    void releaseHeld();
    bool contains(const QString& id, const QString& updatedAt);

private:
    static constexpr qint64 HELD = std::numeric_limits<qint64>::max();
    struct Held
    {
        QString updatedAt;
        qint64 expiresAtMs = 0; // HELD: until acknowledged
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
