#pragma once

#include <QString>

namespace penlet::sync {

// What the sync indicator shows for the store's status and conflict count: entries in conflict
// win over any status, and a "conflict" status with none left reads as synced.
struct SyncIndicatorState
{
    QString state; // "idle", "syncing", "offline", "error", "conflict"
    QString label; // "Synced", "Syncing...", …
    bool pulses = false;

    QString accessibleName() const { return QStringLiteral("Sync status: ") + label; }
};

SyncIndicatorState syncIndicatorState(const QString& syncStatus, int conflictCount);

} // namespace penlet::sync
