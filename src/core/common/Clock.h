#pragma once

#include <QDateTime>
#include <QString>

namespace penlet {

// Where the core reads the time. Production code takes a Clock& so that timestamps, debounces,
// back-off and relative labels are tested without sleeping (tests use ManualClock).
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Milliseconds on a clock that never jumps back, for intervals and timers.
    virtual qint64 monotonicMs() const = 0;
};

// The real clock.
Clock& systemClock();

// A clock that only moves when told to.
class ManualClock : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime::fromString(QStringLiteral("2024-05-14T12:00:00.000Z"),
                                                                 Qt::ISODateWithMs));
    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonicMs; }
    void advanceMs(qint64 ms);
    void set(const QDateTime& now) { m_now = now; }

private:
    QDateTime m_now;
    qint64 m_monotonicMs = 0;
};

// A timestamp as every table stores it: ISO 8601 UTC with milliseconds and "Z", 24 characters,
// so that text order is time order.
QString toIsoTimestamp(const QDateTime& time);
inline QString nowIso(const Clock& clock) { return toIsoTimestamp(clock.now()); }

} // namespace penlet
