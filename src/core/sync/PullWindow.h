#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace penlet::sync {

// Watermarks are made of version stamps, and a stamp is taken a little before its row reaches the
// backend: a row can land after another device's pull already moved past its stamp. Each pull
// therefore reaches this far behind its watermark. It covers the time from stamping to landing
// (stamps older than STAMP_TOLERANCE_MS are renewed before a push; a request lasts at most 30 s)
// and the error of the offset between device and server clocks (about a second).
inline constexpr qint64 PULL_OVERLAP_MS = 5 * 60 * 1000;
// A stamp further than this from the server's time is renewed just before it is pushed.
inline constexpr qint64 STAMP_TOLERANCE_MS = 60 * 1000;

// Where a pull starts: the watermark less the overlap; empty (everything) without a watermark.
// A watermark that is not a timestamp is used as it stands.
QString pullFloor(const QString& mark);

// Whether a dirty row must get a new stamp before it is pushed: one at or before its base would
// read as older than the version it replaces, and one far from the server's time was taken on a
// clock that is off, or long ago (offline), and would land behind other devices' watermarks.
bool needsFreshStamp(const QString& updatedAt, const std::optional<QString>& base,
                     const QDateTime& serverNow);

// Versions the local database already holds (applied by a pull, or acknowledged after a push)
// within the overlap, so that a row fetched again is passed over instead of being applied (and
// decided) a second time.
class KnownVersions
{
public:
    bool contains(const QString& id, const QString& updatedAt) const
    {
        return m_versions.value(id) == updatedAt;
    }
    void add(const QString& id, const QString& updatedAt) { m_versions.insert(id, updatedAt); }
    // Forgets versions stamped at or before `floor`: no later pull fetches them again.
    void forgetUpTo(const QString& floor);
    void clear() { m_versions.clear(); }
    qsizetype size() const { return m_versions.size(); }

private:
    QHash<QString, QString> m_versions;
};

} // namespace penlet::sync
