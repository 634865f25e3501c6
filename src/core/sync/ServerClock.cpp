#include "core/sync/ServerClock.h"

#include "core/common/PreferenceStorage.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <cstdlib>

namespace penlet::sync {

namespace {

// A stored offset is rewritten only when it moved this far: the preference file is shared with
// other processes and rewritten whole.
constexpr qint64 STORE_STEP_MS = 1000;

} // namespace

std::optional<QDateTime> parseHttpDate(const QByteArray& value)
{
    // IMF-fixdate, the one form a current server sends; English names whatever the locale, and
    // read without the local time zone in between.
    static const QRegularExpression form(QStringLiteral(
        "^(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun), (\\d{2}) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
        "(\\d{4}) (\\d{2}):(\\d{2}):(\\d{2}) GMT$"));
    static const QStringList months{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                    QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                    QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                    QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(value.trimmed()));
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const QDate day(number(3), static_cast<int>(months.indexOf(match.captured(2))) + 1, number(1));
    const QTime time(number(4), number(5), number(6));
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, QTimeZone::utc());
}

OffsetEstimate OffsetEstimate::next(qint64 sampleMs) const
{
    const auto near = [sampleMs](qint64 other) { return std::llabs(sampleMs - other) <= SMOOTHING_LIMIT_MS; };
    if (!offsetMs)
        return {sampleMs, std::nullopt};
    if (near(*offsetMs))
        return {*offsetMs + (sampleMs - *offsetMs) / 8, std::nullopt};
    if (candidateMs && near(*candidateMs))
        return {sampleMs, std::nullopt};
    return {offsetMs, sampleMs};
}

qint64 OffsetEstimate::effectiveMs() const
{
    const qint64 offset = offsetMs.value_or(0);
    return std::llabs(offset) < IN_STEP_MS ? 0 : offset;
}

ServerClock::ServerClock(const Clock& device, PreferenceStorage* storage)
    : m_device(device), m_storage(storage)
{
    if (!m_storage)
        return;
    bool ok = false;
    const qint64 stored = m_storage->getItem(QString::fromLatin1(STORAGE_KEY)).toLongLong(&ok);
    if (ok) {
        m_estimate.offsetMs = stored;
        m_storedOffsetMs = stored;
        m_offsetMs = m_estimate.effectiveMs();
    }
}

QDateTime ServerClock::now() const
{
    return m_device.now().addMSecs(offsetMs());
}

void ServerClock::observeDateHeader(const QByteArray& value)
{
    const std::optional<QDateTime> server = parseHttpDate(value);
    if (!server)
        return;
    // The header is cut to the second: the server's time lay within the half second either side
    // of its middle.
    const qint64 sample = server->toMSecsSinceEpoch() + 500 - m_device.now().toMSecsSinceEpoch();
    const bool first = !m_estimate.offsetMs;
    m_estimate = m_estimate.next(sample);
    m_offsetMs = m_estimate.effectiveMs();
    const qint64 offset = *m_estimate.offsetMs;
    if (m_storage && (first || std::llabs(offset - m_storedOffsetMs) >= STORE_STEP_MS)) {
        m_storage->setItem(QString::fromLatin1(STORAGE_KEY), QString::number(offset));
        m_storedOffsetMs = offset;
    }
}

} // namespace penlet::sync
