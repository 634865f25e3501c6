#include "core/store/SyncBookkeeping.h"

#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/crypto/Envelope.h"
#include "core/store/EntryRepository.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace penlet::store {

QList<EntryRecord> getDirtyEntries(bridge::Connection& db)
{
    return entriesFromRows(
        db.all(u"SELECT * FROM entries WHERE sync_status = 'dirty' ORDER BY updated_at ASC"_s));
}

QList<EntryRecord> getConflictEntries(bridge::Connection& db)
{
    return entriesFromRows(
        db.all(u"SELECT * FROM entries WHERE sync_status = 'conflict' ORDER BY updated_at DESC"_s));
}

qint64 getConflictCount(bridge::Connection& db)
{
    const auto row = db.first(u"SELECT COUNT(*) AS n FROM entries WHERE sync_status = 'conflict'"_s);
    return row ? row->value(u"n"_s).toLongLong() : 0;
}

qint64 getUnsyncedEntryCount(bridge::Connection& db)
{
    const auto row =
        db.first(u"SELECT COUNT(*) AS n FROM entries WHERE sync_status IN ('dirty', 'conflict')"_s);
    return row ? row->value(u"n"_s).toLongLong() : 0;
}

void markEntrySynced(bridge::Connection& db, const QString& id, const QString& pushedUpdatedAt)
{
    // The updated_at guard keeps an edit made during the push from being marked synced; the status
    // guard keeps a conflict that a pull stashed meanwhile from being hidden.
    db.run(u"UPDATE entries SET sync_status = 'synced', base_updated_at = ? "
           "WHERE id = ? AND updated_at = ? AND sync_status = 'dirty'"_s,
           {pushedUpdatedAt, id, pushedUpdatedAt});
    db.run(u"UPDATE entries SET base_updated_at = ? WHERE id = ? "
           "AND (base_updated_at IS NULL OR base_updated_at < ?)"_s,
           {pushedUpdatedAt, id, pushedUpdatedAt});
}

void markEntryConflict(bridge::Connection& db, const QString& id, const ConflictStash& remote)
{
    db.run(
        u"UPDATE entries SET sync_status = 'conflict', conflict_remote_blob = ?, conflict_remote_nonce = ?, "
        "conflict_remote_updated_at = ? WHERE id = ?"_s,
        {remote.encryptedBlob, remote.nonce, remote.updatedAt, id});
}

QString stampAfter(const Clock& clock, const QString& previous)
{
    const QString now = nowIso(clock);
    if (now > previous)
        return now;
    const QDateTime before = QDateTime::fromString(previous, Qt::ISODateWithMs);
    return before.isValid() ? toIsoTimestamp(before.addMSecs(1)) : now;
}

bool restampEntry(bridge::Connection& db, const QString& id, const QString& from, const QString& to)
{
    return db.run(
                 u"UPDATE entries SET updated_at = ? WHERE id = ? AND updated_at = ? AND sync_status = 'dirty'"_s,
                 {to, id, from})
               .changes > 0;
}

bool applyConflictFastForward(bridge::Connection& db, const Clock& clock, const QString& id,
                              const QString& localUpdatedAt, const QString& remoteUpdatedAt,
                              const EntryMetadata& merged, bool push)
{
    // Both sides hold the same text, so the local ciphertext stays. A row that must be pushed gets
    // a stamp newer than the remote one even when this device's clock lags behind the writer's:
    // otherwise the other devices would take the push for an older version and never apply it.
    // An edit saved since the decision was read is newer than both sides: marking it synced at the
    // remote stamp would keep it from ever being pushed.
    return db.run(u"UPDATE entries SET pinned_at = ?, icon = ?, entry_type = ?, date = ?, deleted_at = ?, "
                  "base_updated_at = ?, conflict_remote_blob = NULL, conflict_remote_nonce = NULL, "
                  "conflict_remote_updated_at = NULL, sync_status = ?, updated_at = ? "
                  "WHERE id = ? AND updated_at = ?"_s,
                  {sqlText(merged.pinnedAt), sqlText(merged.icon), sqlText(merged.entryType),
                   sqlText(merged.date), sqlText(merged.deletedAt), remoteUpdatedAt,
                   push ? u"dirty"_s : u"synced"_s,
                   push ? stampAfter(clock, remoteUpdatedAt) : remoteUpdatedAt, id, localUpdatedAt})
               .changes > 0;
}

ApplyOutcome applyRemoteEntry(bridge::Connection& db, const Clock& clock, const RemoteVersion& r,
                              QByteArrayView key)
{
    using Kind = ApplyOutcome::Kind;
    if (isPendingDeletion(db, r.id))
        return {}; // deleted here for good: never brought back

    const auto local = getEntryById(db, r.id);
    if (!local) {
        db.run(u"INSERT INTO entries (id, date, entry_type, encrypted_blob, nonce, created_at, updated_at, "
               "sync_status, deleted_at, icon, base_updated_at, pinned_at) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, 'synced', ?, ?, ?, ?)"_s,
               {r.id, sqlText(r.date), r.entryType, r.encryptedBlob, r.nonce, r.createdAt, r.updatedAt,
                sqlText(r.deletedAt), sqlText(r.icon), r.updatedAt, sqlText(r.pinnedAt)});
        auto inserted = getEntryById(db, r.id);
        if (!inserted)
            return {};
        return {Kind::Inserted, std::move(inserted), std::nullopt};
    }

    if (local->syncStatus == SYNC_CONFLICT)
        return {}; // the stash waits for the user's decision

    if (local->syncStatus == SYNC_SYNCED) {
        if (r.updatedAt == local->updatedAt) {
            if (local->baseUpdatedAt != r.updatedAt)
                db.run(u"UPDATE entries SET base_updated_at = ? WHERE id = ?"_s, {r.updatedAt, r.id});
            return {};
        }
        if (r.updatedAt < local->updatedAt)
            return {};
        db.run(u"UPDATE entries SET date = ?, entry_type = ?, encrypted_blob = ?, nonce = ?, created_at = ?, "
               "updated_at = ?, deleted_at = ?, icon = ?, pinned_at = ?, sync_status = 'synced', "
               "base_updated_at = ?, tags_indexed_at = NULL WHERE id = ?"_s,
               {sqlText(r.date), r.entryType, r.encryptedBlob, r.nonce, r.createdAt, r.updatedAt,
                sqlText(r.deletedAt), sqlText(r.icon), sqlText(r.pinnedAt), r.updatedAt, r.id});
        return {Kind::Applied, getEntryById(db, r.id), local};
    }

    // A local change that the backend has not seen yet.
    if (local->baseUpdatedAt && *local->baseUpdatedAt == r.updatedAt)
        return {}; // the backend still holds the version the local change builds on
    const ConflictOutcome decision = decideConflictOutcome(*local, r, key);
    if (decision.kind == ConflictOutcome::Kind::FastForward) {
        applyConflictFastForward(db, clock, r.id, local->updatedAt, r.updatedAt, decision.metadata,
                                 decision.mustPush());
        if (!decision.metadataChanged)
            return {}; // re-stamped at most: nothing visible changed
        return {Kind::Applied, getEntryById(db, r.id), local};
    }
    markEntryConflict(db, r.id, {r.encryptedBlob, r.nonce, r.updatedAt});
    return {Kind::Conflict, getEntryById(db, r.id), std::nullopt};
}

QStringList versionsToFetch(bridge::Connection& db, const QList<VersionStamp>& versions)
{
    // One statement for the whole list (an overlap can hold every entry of a library), the ids
    // passed as one JSON array.
    QJsonArray ids;
    for (const VersionStamp& version : versions)
        ids.append(version.id);
    QStringList needed;
    db.forEachRow(
        u"SELECT CAST(v.key AS INTEGER), e.sync_status, e.updated_at, e.base_updated_at, "
        "p.id IS NOT NULL FROM json_each(?) AS v "
        "LEFT JOIN entries AS e ON e.id = v.value LEFT JOIN pending_deletions AS p ON p.id = v.value"_s,
        {QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact))},
        [&](const bridge::RowReader& row) {
            const VersionStamp& version = versions.at(row.integer(0));
            if (row.integer(4) != 0)
                return; // deleted here for good: never brought back
            if (row.isNull(1)) {
                needed.append(version.id);
                return;
            }
            const QString status = row.text(1);
            const QString updatedAt = row.text(2);
            const QString base = row.isNull(3) ? QString() : row.text(3);
            // The same rules as applyRemoteEntry(); a synced row at this stamp whose
            // base lags is fetched, so that the base is set right.
            const bool held =
                status == SYNC_CONFLICT ||
                (status == SYNC_SYNCED
                     ? updatedAt > version.updatedAt || (updatedAt == version.updatedAt && base == updatedAt)
                     : base == version.updatedAt);
            if (!held)
                needed.append(version.id);
        });
    return needed;
}

int healIdenticalConflicts(bridge::Connection& db, const Clock& clock, QByteArrayView key)
{
    const auto rows = entriesFromRows(
        db.all(u"SELECT * FROM entries WHERE sync_status = 'conflict' AND conflict_remote_blob IS NOT NULL "
               "AND conflict_remote_nonce IS NOT NULL AND conflict_remote_updated_at IS NOT NULL"_s));
    int healed = 0;
    for (const auto& row : rows) {
        RemoteVersion stashed;
        stashed.id = row.id;
        stashed.encryptedBlob = *row.conflictRemoteBlob;
        stashed.nonce = *row.conflictRemoteNonce;
        stashed.updatedAt = *row.conflictRemoteUpdatedAt;
        stashed.createdAt = row.createdAt;
        stashed.date = row.date;
        stashed.entryType = row.entryType;
        stashed.deletedAt = row.deletedAt;
        stashed.icon = row.icon;
        stashed.pinnedAt = row.pinnedAt;
        const ConflictOutcome decision = decideConflictOutcome(row, stashed, key);
        if (decision.kind != ConflictOutcome::Kind::FastForward)
            continue;
        if (applyConflictFastForward(db, clock, row.id, row.updatedAt, stashed.updatedAt, decision.metadata,
                                     decision.mustPush()))
            ++healed;
    }
    return healed;
}

namespace {

bool hasFullStash(const EntryRecord& row)
{
    return row.conflictRemoteBlob && row.conflictRemoteNonce && row.conflictRemoteUpdatedAt;
}

} // namespace

std::optional<EntryRecord> resolveConflictKeepMine(bridge::Connection& db, const Clock& clock,
                                                   const QString& id)
{
    const auto before = getEntryById(db, id);
    if (!before)
        return std::nullopt;
    // Without a stashed time the row keeps its base rather than losing it: a NULL base would make
    // the next push insert an entry the backend already holds.
    db.run(u"UPDATE entries SET sync_status = 'dirty', updated_at = ?, "
           "base_updated_at = COALESCE(conflict_remote_updated_at, base_updated_at), "
           "conflict_remote_blob = NULL, conflict_remote_nonce = NULL, conflict_remote_updated_at = NULL "
           "WHERE id = ?"_s,
           {nowIso(clock), id});
    return before;
}

std::optional<EntryRecord> resolveConflictUseRemote(bridge::Connection& db, const QString& id)
{
    const auto before = getEntryById(db, id);
    if (!before || !hasFullStash(*before))
        return std::nullopt;
    db.run(u"UPDATE entries SET sync_status = 'synced', encrypted_blob = ?, nonce = ?, updated_at = ?, "
           "base_updated_at = ?, conflict_remote_blob = NULL, conflict_remote_nonce = NULL, "
           "conflict_remote_updated_at = NULL, tags_indexed_at = NULL WHERE id = ?"_s,
           {*before->conflictRemoteBlob, *before->conflictRemoteNonce, *before->conflictRemoteUpdatedAt,
            *before->conflictRemoteUpdatedAt, id});
    return before;
}

std::optional<EntryRecord> resolveConflictWithMerged(bridge::Connection& db, const Clock& clock,
                                                     const QString& id, const QString& mergedMarkdown,
                                                     QByteArrayView key)
{
    const auto before = getEntryById(db, id);
    if (!before || !hasFullStash(*before))
        return std::nullopt;
    const auto body = crypto::encrypt(mergedMarkdown, key);
    db.run(u"UPDATE entries SET sync_status = 'dirty', encrypted_blob = ?, nonce = ?, updated_at = ?, "
           "base_updated_at = ?, conflict_remote_blob = NULL, conflict_remote_nonce = NULL, "
           "conflict_remote_updated_at = NULL WHERE id = ?"_s,
           {body.ciphertext, body.nonce, nowIso(clock), *before->conflictRemoteUpdatedAt, id});
    return before;
}

void restoreConflictState(bridge::Connection& db, const EntryRecord& before)
{
    db.run(
        u"UPDATE entries SET sync_status = ?, encrypted_blob = ?, nonce = ?, updated_at = ?, base_updated_at "
        u"= ?, "
        "conflict_remote_blob = ?, conflict_remote_nonce = ?, conflict_remote_updated_at = ? WHERE id = ?"_s,
        {before.syncStatus, before.encryptedBlob, before.nonce, before.updatedAt,
         sqlText(before.baseUpdatedAt), sqlText(before.conflictRemoteBlob),
         sqlText(before.conflictRemoteNonce), sqlText(before.conflictRemoteUpdatedAt), before.id});
}

} // namespace penlet::store
