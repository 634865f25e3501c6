/*
 * Combines the sync status and the conflict count into one indicator state, label and pulse flag.
 * Conflicts win over any status, a stale conflict status reads as idle, and any unrecognised
 * status becomes idle with the Synced label. Only syncing and conflict pulse.
 */
#include "core/sync/SyncIndicatorState.h"

using namespace Qt::StringLiterals;

namespace penlet::sync {

SyncIndicatorState syncIndicatorState(const QString& syncStatus, int conflictCount)
{
    QString state = syncStatus;
    if (conflictCount > 0)
        state = u"conflict"_s;
    else if (syncStatus == u"conflict")
        state = u"idle"_s;
    SyncIndicatorState out;
    out.state = state;
    if (state == u"syncing")
        out.label = u"Syncing..."_s;
    else if (state == u"error")
        out.label = u"Sync error"_s;
    else if (state == u"offline")
        out.label = u"Offline"_s;
    else if (state == u"conflict")
        out.label = u"Conflict - tap to resolve"_s;
    else {
        out.state = u"idle"_s;
        out.label = u"Synced"_s;
    }
    out.pulses = out.state == u"syncing" || out.state == u"conflict";
    return out;
}

} // namespace penlet::sync
