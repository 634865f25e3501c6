#pragma once

#include <QHash>
#include <QString>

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
};

} // namespace penlet::sync
