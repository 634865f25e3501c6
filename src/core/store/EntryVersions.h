#pragma once

#include "core/store/EntryRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace penlet::bridge {
class Connection;
}

// Light reads for keeping a copy of the live entries up to date (the search index): which
// entries exist at which `updated_at`, and the full rows of just the ones that changed.
namespace penlet::store {

struct EntryVersion
{
    QString id;
    QString updatedAt;
};

// id and updated_at of every live entry, in no particular order.
QList<EntryVersion> getLiveEntryVersions(bridge::Connection& db);

// Every live entry with the columns a reader of bodies needs (id, date, entry_type,
// encrypted_blob, nonce, updated_at); the other fields stay empty. What getAllEntries answers for
// those columns, read without a map per row.
QList<EntryRecord> getLiveEntryBodies(bridge::Connection& db);

// The live entries among `ids`, in no particular order; unknown and trashed ids are left out.
// Read in chunks of 500 identifiers (SQLite's limit on bound parameters).
QList<EntryRecord> getLiveEntriesByIds(bridge::Connection& db, const QStringList& ids);

} // namespace penlet::store
