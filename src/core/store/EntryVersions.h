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

// A page of live entries in storage order, with the columns a reader of bodies needs (id, date,
// entry_type, encrypted_blob, nonce, updated_at; the other fields stay empty), and where the next
// page starts.
struct EntryBodyPage
{
    QList<EntryRecord> entries;
    qint64 lastRowId = 0;
};

// At most `limit` live entries stored after `afterRowId` (0: from the start), read without a map
// per row. Reading page by page lets a caller start on the bodies before the last one is read.
EntryBodyPage getLiveEntryBodies(bridge::Connection& db, qint64 afterRowId, int limit);

// The live entries among `ids`, in no particular order; unknown and trashed ids are left out.
// Read in chunks of 500 identifiers (SQLite's limit on bound parameters).
QList<EntryRecord> getLiveEntriesByIds(bridge::Connection& db, const QStringList& ids);

} // namespace penlet::store
