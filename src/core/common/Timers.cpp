/*
 * Provides two timer factories. One gives QTimer-backed timers for the event loop. ManualTimers
 * gives timers that add themselves to the owner's list and fire only from advanceMs. The owner and
 * its timers unlink each other on destruction, so either may go first.
 */
#include "core/common/Timers.h"

#include "core/common/Clock.h"

#include <QTimer>

#include <algorithm>
#include <climits>

namespace penlet {
namespace {

class QtOneShotTimer final : public OneShotTimer
{
public:
    QtOneShotTimer()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            // The callback may restart or destroy this timer; it runs last.
            const auto callback = m_callback;
            if (callback)
                callback();
        });
    }
    void start(qint64 ms, std::function<void()> callback) override
    {
        m_callback = std::move(callback);
        // QTimer takes an int, so a negative delay becomes 0 and anything longer than INT_MAX ms
        // (about 24.8 days) is cut to that.
        m_timer.start(static_cast<int>(std::clamp<qint64>(ms, 0, INT_MAX)));
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_callback;
};

class QtTimerFactory final : public TimerFactory
{
public:
    std::unique_ptr<OneShotTimer> createTimer() override { return std::make_unique<QtOneShotTimer>(); }
};

} // namespace

TimerFactory& systemTimers()
{
    static QtTimerFactory factory;
    return factory;
}

class ManualTimers::Timer final : public OneShotTimer
{
public:
    explicit Timer(ManualTimers& owner) : m_owner(&owner) { owner.m_timers.push_back(this); }
    ~Timer() override
    {
        if (m_owner)
            std::erase(m_owner->m_timers, this);
    }
    void start(qint64 ms, std::function<void()> callback) override
    {
        m_callback = std::move(callback);
        m_dueAt = (m_owner ? m_owner->m_clock.monotonicMs() : 0) + std::max<qint64>(ms, 0);
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    ManualTimers* m_owner;
    std::function<void()> m_callback;
    qint64 m_dueAt = 0;
    bool m_active = false;
};

ManualTimers::~ManualTimers()
{
    // Timers may outlive the factory; clearing m_owner keeps their destructors off the freed list.
    for (Timer* timer : m_timers)
        timer->m_owner = nullptr;
}

std::unique_ptr<OneShotTimer> ManualTimers::createTimer()
{
    return std::make_unique<Timer>(*this);
}

qint64 ManualTimers::nextDueInMs() const
{
    qint64 next = -1;
    for (const Timer* timer : m_timers) {
        if (timer->m_active && (next < 0 || timer->m_dueAt < next))
            next = timer->m_dueAt;
    }
    // Relative to now, e.g. a deadline of 1500 at clock 1000 gives 500.
    return next < 0 ? -1 : next - m_clock.monotonicMs();
}

void ManualTimers::advanceMs(qint64 ms)
{
    const qint64 target = m_clock.monotonicMs() + ms;
    for (;;) {
        Timer* due = nullptr;
        for (Timer* timer : m_timers) {
            // Takes the earliest deadline not past target; on a tie the earlier-created timer wins
            // because of the strict comparison.
            if (timer->m_active && timer->m_dueAt <= target && (!due || timer->m_dueAt < due->m_dueAt))
                due = timer;
        }
        if (!due)
            break;
        // The clock moves to the deadline before the callback, so the callback sees its own fire
        // time; max covers a deadline already behind the clock.
        m_clock.advanceMs(std::max<qint64>(due->m_dueAt - m_clock.monotonicMs(), 0));
        // Marked inactive before the call, so a callback that restarts this timer leaves it
        // active.
        due->m_active = false;
        // Copied because the callback may restart or destroy its own timer.
        const auto callback = due->m_callback;
        callback();
    }
    // The clock always ends on target, even when nothing fired.
    m_clock.advanceMs(target - m_clock.monotonicMs());
}

} // namespace penlet
