#pragma once

#include "core/store/EntryRecord.h"
#include "core/store/EntrySort.h"

#include <QByteArrayView>
#include <QHash>
#include <QStringList>

namespace penlet::bridge {
class Connection;
}

// The tag index `entry_tags` and the queries answered from it. Tag arguments match exactly: the
// tag itself or a descendant ("tag/…"), case-sensitive, "_" and "%" ordinary characters.
namespace penlet::store {

// Replaces the entry's index rows and marks its index fresh (tags_indexed_at = updated_at).
void updateEntryTags(bridge::Connection& db, const QString& entryId, const QStringList& tags);
// Re-indexes every live entry whose index is stale; an entry that fails (e.g. a body the key
// cannot decrypt) is skipped and stays stale. Answers the number re-indexed.
int indexDirtyEntryTags(bridge::Connection& db, QByteArrayView key);

QStringList getAllTags(bridge::Connection& db);
// Entry id → its tags (by tag); entries without tags are absent. Queried in chunks of 500 ids.
QHash<QString, QStringList> getTagsByEntry(bridge::Connection& db, const QStringList& entryIds);
QList<EntryRecord> getEntriesForTag(bridge::Connection& db, const QString& tag, int limit = 50,
                                    int offset = 0, const std::optional<EntrySort>& sort = std::nullopt);
QList<EntryRecord> getAllEntriesForTag(bridge::Connection& db, const QString& tag);
qint64 getEntryCountForTag(bridge::Connection& db, const QString& tag);

// Writes the index rows of one entry without touching tags_indexed_at.
void replaceEntryTagRows(bridge::Connection& db, const QString& entryId, const QStringList& tags);
// Adds index rows to an entry that has none yet (a new one, inserted already marked fresh).
void addNewEntryTagRows(bridge::Connection& db, const QString& entryId, const QStringList& tags);

} // namespace penlet::store
