/*
 * Provides the process-wide real clock and the manual clock's advance. The real clock's monotonic
 * reading counts milliseconds from its first use. Advancing the manual clock moves wall time and
 * monotonic time together, and timestamps are formatted in UTC.
 */
#include "core/common/Clock.h"

#include <QElapsedTimer>

namespace penlet {
namespace {

class SystemClock final : public Clock
{
public:
    SystemClock() { m_timer.start(); }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    qint64 monotonicMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

} // namespace

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}

ManualClock::ManualClock(QDateTime start)
    : m_now(std::move(start))
{
}

void ManualClock::advanceMs(qint64 ms)
{
    m_now = m_now.addMSecs(ms);
    m_monotonicMs += ms;
}

QString toIsoTimestamp(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

} // namespace penlet
