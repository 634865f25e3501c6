#pragma once

#include "core/sync/RestClient.h"

#include <optional>

namespace penlet {
class Clock;
}

namespace penlet::sync {

struct RemotePreferences
{
    bool journalEnabled = true;
    bool notesEnabled = true;
    QString updatedAt;
};

// The user's row of "user_preferences"; nothing when there is none or anything failed.
QCoro::Task<std::optional<RemotePreferences>> fetchPreferences(RestClient& rest, QString userId);
// Upserts the row with `updated_at` now; true on success, failures swallowed.
QCoro::Task<bool> pushPreferences(RestClient& rest, const Clock& clock, QString userId, bool journalEnabled,
                                  bool notesEnabled);

} // namespace penlet::sync
