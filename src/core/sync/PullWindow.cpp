/*
 * Works out where a pull starts and when a dirty row's version stamp must be renewed before a
 * push, and prunes remembered versions once they fall below a pull floor.
 */
#include "core/sync/PullWindow.h"

#include "core/common/Clock.h"

#include <cstdlib>

namespace penlet::sync {

QString pullFloor(const QString& mark)
{
    if (mark.isEmpty())
        return mark;
    const QDateTime time = QDateTime::fromString(mark, Qt::ISODateWithMs);
    // A mark five minutes past some instant yields a floor at that instant; a mark that does not
    // parse is returned unchanged.
    return time.isValid() ? toIsoTimestamp(time.addMSecs(-PULL_OVERLAP_MS)) : mark;
}

bool needsFreshStamp(const QString& updatedAt, const std::optional<QString>& base, const QDateTime& serverNow)
{
    // Stamps compare as text here, so a stamp equal to its base also needs renewal.
    if (base && updatedAt <= *base)
        return true;
    const QDateTime stamp = QDateTime::fromString(updatedAt, Qt::ISODateWithMs);
    return !stamp.isValid() || std::llabs(stamp.msecsTo(serverNow)) > STAMP_TOLERANCE_MS;
}

void KnownVersions::forgetUpTo(const QString& floor)
{
    for (auto it = m_versions.begin(); it != m_versions.end();) {
        // Versions compare against the floor as text, the same way stamps compare with their base
        // above.
        if (it.value() <= floor)
            it = m_versions.erase(it);
        else
            ++it;
    }
}

} // namespace penlet::sync
