#pragma once

#include "core/store/ConflictDecision.h"
#include "core/store/EntryRecord.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace penlet {
class Clock;
}
namespace penlet::bridge {
class Connection;
}

// What the sync engine and the conflict screen do to entry rows: acknowledged pushes, remote
// versions, stashed conflicts and their resolutions. The engine never edits entries with SQL of
// its own.
namespace penlet::store {

struct ConflictStash
{
    QString encryptedBlob;
    QString nonce;
    QString updatedAt;
};

struct ApplyOutcome
{
    enum class Kind { Noop, Inserted, Applied, Conflict };
    Kind kind = Kind::Noop;
    std::optional<EntryRecord> entry;    // inserted, applied, conflict
    std::optional<EntryRecord> previous; // applied
};

QList<EntryRecord> getDirtyEntries(bridge::Connection& db);
QList<EntryRecord> getConflictEntries(bridge::Connection& db);
qint64 getConflictCount(bridge::Connection& db);
// Entries holding changes the backend has not got: dirty or in conflict.
qint64 getUnsyncedEntryCount(bridge::Connection& db);

// "synced" only where the row is still "dirty" with the pushed updated_at (a conflict stashed
// meanwhile stays); the base advances either way.
void markEntrySynced(bridge::Connection& db, const QString& id, const QString& pushedUpdatedAt);
void markEntryConflict(bridge::Connection& db, const QString& id, const ConflictStash& remote);
// An empty key means no key (a changed local row then always becomes a conflict).
ApplyOutcome applyRemoteEntry(bridge::Connection& db, const Clock& clock, const RemoteVersion& remote,
                              QByteArrayView key);
struct VersionStamp
{
    QString id;
    QString updatedAt;
};
// Of these backend versions, the ids whose whole row applyRemoteEntry() would need: for the others
// the local row already is that version or a newer one, builds on it, waits in a conflict, or was
// deleted here for good, and applying them would change nothing.
QStringList versionsToFetch(bridge::Connection& db, const QList<VersionStamp>& versions);
// `push`: the row becomes "dirty" with a stamp newer than the remote one, else "synced" at it.
// Only while the row still has `localUpdatedAt`, the version the decision was made on; false when
// it changed meanwhile (nothing is written).
bool applyConflictFastForward(bridge::Connection& db, const Clock& clock, const QString& id,
                              const QString& localUpdatedAt, const QString& remoteUpdatedAt,
                              const EntryMetadata& merged, bool push);
// Now, or one millisecond after `previous` when the clock is not past it.
QString stampAfter(const Clock& clock, const QString& previous);
// Moves a dirty row's updated_at from `from` to `to` unless it changed meanwhile; true when moved.
bool restampEntry(bridge::Connection& db, const QString& id, const QString& from, const QString& to);
int healIdenticalConflicts(bridge::Connection& db, const Clock& clock, QByteArrayView key);

// Each answers the row as it was before (for the undo), or null when the row is missing or, for
// the two that need it, the stash is incomplete (then nothing changes).
std::optional<EntryRecord> resolveConflictKeepMine(bridge::Connection& db, const Clock& clock,
                                                   const QString& id);
std::optional<EntryRecord> resolveConflictUseRemote(bridge::Connection& db, const QString& id);
std::optional<EntryRecord> resolveConflictWithMerged(bridge::Connection& db, const Clock& clock,
                                                     const QString& id, const QString& mergedMarkdown,
                                                     QByteArrayView key);
void restoreConflictState(bridge::Connection& db, const EntryRecord& before);

} // namespace penlet::store
