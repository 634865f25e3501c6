#pragma once

#include "core/store/EntryRecord.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace penlet {
class Clock;
}
namespace penlet::bridge {
class Connection;
}
namespace penlet::shell {
class AppStore;
}
namespace penlet::store {
class LocalDb;
}

// The three ways out of a conflict and what follows each, shared by the conflict screen and
// `penlet-cli resolve` so both leave the row, the tag index and the sync status alike.
namespace penlet::sync {

class EntryObservers;

enum class Resolution { KeepMine, UseRemote, Merged };

// "Kept your version.", "Replaced with remote version." or "Saved merged version."
QString resolutionMessage(Resolution resolution);

// Resolves the conflict of entry `id` and re-indexes the tags of a body that changed. Answers the
// row as it was before (for the undo), or null when nothing was done: the entry is gone or not in
// conflict, or (remote, merged) its stashed version is incomplete. `merged` is only read for a
// merge, which needs the key.
std::optional<store::EntryRecord> resolveConflict(bridge::Connection& db, const Clock& clock, const QString& id,
                                                  Resolution resolution, const QString& merged, QByteArrayView key);

// Puts the row back as it was before a resolution, its conflict and stash included, with the tags
// of that body (when the key can read it).
void undoResolution(bridge::Connection& db, const store::EntryRecord& before, QByteArrayView key);

// The store's conflict count taken from the database; the status goes back to "idle" when none
// is left while it shows "conflict". Answers the count.
QCoro::Task<qint64> recountConflicts(store::LocalDb& localDb, shell::AppStore& app);

// What follows every resolution: the recount, then `reload` (the open entry is read again), then
// a sync so the decision reaches the backend at once.
QCoro::Task<void> followUpResolution(store::LocalDb& localDb, shell::AppStore& app, const EntryObservers& observers,
                                     std::function<void()> reload = {});

} // namespace penlet::sync
