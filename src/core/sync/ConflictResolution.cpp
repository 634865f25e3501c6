#include "core/sync/ConflictResolution.h"

#include "core/bridge/Connection.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "core/store/SyncBookkeeping.h"
#include "core/store/TagIndex.h"
#include "core/store/TagText.h"

namespace penlet::sync {

QString resolutionMessage(Resolution resolution)
{
    switch (resolution) {
    case Resolution::KeepMine:
        return QStringLiteral("Kept your version.");
    case Resolution::UseRemote:
        return QStringLiteral("Replaced with remote version.");
    case Resolution::Merged:
        break;
    }
    return QStringLiteral("Saved merged version.");
}

namespace {

void reindexTags(bridge::Connection& db, const store::EntryRecord& row, QByteArrayView key)
{
    if (key.isEmpty())
        return;
    std::optional<QString> body;
    try {
        body = store::readEntryContent(row, key);
    } catch (const std::exception&) {
        // An unreadable body keeps its old tags until it can be read.
    }
    if (body)
        store::updateEntryTags(db, row.id, store::extractTags(*body));
}

} // namespace

std::optional<store::EntryRecord> resolveConflict(bridge::Connection& db, const Clock& clock, const QString& id,
                                                  Resolution resolution, const QString& merged, QByteArrayView key)
{
    const auto current = store::getEntryById(db, id);
    // A resolution of a row that is not in conflict would rebase it on nothing.
    if (!current || current->syncStatus != store::SYNC_CONFLICT)
        return std::nullopt;
    if (resolution == Resolution::Merged && key.isEmpty())
        return std::nullopt;
    std::optional<store::EntryRecord> before;
    switch (resolution) {
    case Resolution::KeepMine:
        return store::resolveConflictKeepMine(db, clock, id);
    case Resolution::UseRemote:
        before = store::resolveConflictUseRemote(db, id);
        break;
    case Resolution::Merged:
        before = store::resolveConflictWithMerged(db, clock, id, merged, key);
        break;
    }
    // The body changed: its tags follow now rather than at the next sync.
    if (before)
        reindexTags(db, *store::getEntryById(db, id), key);
    return before;
}

void undoResolution(bridge::Connection& db, const store::EntryRecord& before, QByteArrayView key)
{
    store::restoreConflictState(db, before);
    reindexTags(db, before, key);
}

} // namespace penlet::sync
