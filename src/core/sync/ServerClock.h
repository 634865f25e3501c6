#pragma once

#include "core/common/Clock.h"

#include <QByteArray>

#include <atomic>

#include <optional>

namespace penlet {
class PreferenceStorage;
}

namespace penlet::sync {

// Server time minus device time, in ms, learnt from samples. Date headers carry whole seconds, so
// samples scatter by about a second: close ones are smoothed. One sample far from the estimate is
// only a candidate (a cached answer carries the Date of its first sending); a second one that
// agrees with it means the device clock was set, and is taken as it is.
struct OffsetEstimate
{
    std::optional<qint64> offsetMs;
    std::optional<qint64> candidateMs;

    OffsetEstimate next(qint64 sampleMs) const;
    // Within the scatter of the samples a device clock counts as right and is used unchanged, so
    // the stamps of a device in step with the server do not jitter.
    qint64 effectiveMs() const;

    static constexpr qint64 SMOOTHING_LIMIT_MS = 3000;
    static constexpr qint64 IN_STEP_MS = 2000;
};

// The backend's time, as far as this device can tell: the device clock plus an offset learnt
// from the Date header of every backend answer. Version stamps and token expiry follow it, so a
// device whose clock is off by hours or days still writes stamps that other devices pull and
// judges its access token as the server does. The offset is kept in preference storage so that a
// short command-line run starts with it before its first request.
class ServerClock final : public Clock
{
public:
    static constexpr const char* STORAGE_KEY = "penlet_server_clock_offset";

    explicit ServerClock(const Clock& device, PreferenceStorage* storage = nullptr);

    QDateTime now() const override;
    qint64 monotonicMs() const override { return m_device.monotonicMs(); }

    // Takes one answer's Date header ("Sun, 06 Nov 1994 08:49:37 GMT"); anything unreadable is
    // ignored.
    void observeDateHeader(const QByteArray& value);
    // What now() adds to the device clock.
    qint64 offsetMs() const { return m_offsetMs.load(std::memory_order_relaxed); }

private:
    const Clock& m_device;
    PreferenceStorage* m_storage;
    // Learnt on the UI thread; read also by database jobs that stamp rows.
    OffsetEstimate m_estimate;
    std::atomic<qint64> m_offsetMs{0};
    qint64 m_storedOffsetMs = 0;
};

// The server time a Date header names, or nothing when it is not an HTTP date.
std::optional<QDateTime> parseHttpDate(const QByteArray& value);

} // namespace penlet::sync
