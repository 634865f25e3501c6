#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

namespace penlet {

class ManualClock;

// A one-shot timer behind an interface, so that schedules (periodic sync, back-off) are tested by
// moving a manual clock instead of waiting.
class OneShotTimer
{
public:
    virtual ~OneShotTimer() = default;
    // Calls `callback` once after `ms`; replaces a running countdown.
    virtual void start(qint64 ms, std::function<void()> callback) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class TimerFactory
{
public:
    virtual ~TimerFactory() = default;
    virtual std::unique_ptr<OneShotTimer> createTimer() = 0;
};

// QTimer-backed timers on the calling thread's event loop.
TimerFactory& systemTimers();

// Timers that fire only when advanceMs moves their manual clock past their deadline, in deadline
// order (a callback may start timers that are then due within the same advance).
class ManualTimers : public TimerFactory
{
public:
    explicit ManualTimers(ManualClock& clock) : m_clock(clock) {}
    ~ManualTimers() override;

    std::unique_ptr<OneShotTimer> createTimer() override;
    void advanceMs(qint64 ms);
    // Milliseconds until the next active timer fires, or -1 when none runs.
    qint64 nextDueInMs() const;

private:
    class Timer;
    friend class Timer;
    ManualClock& m_clock;
    std::vector<Timer*> m_timers;
};

} // namespace penlet
