#pragma once

#include "core/store/EntryRecord.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace penlet {
class Clock;
}
namespace penlet::bridge {
class Connection;
}

// The three ways out of a conflict, shared by the conflict screen and `penlet-cli resolve` so both
// leave the row and the tag index alike (what follows is editing/ConflictFollowUp.h).
namespace penlet::sync {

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

} // namespace penlet::sync
