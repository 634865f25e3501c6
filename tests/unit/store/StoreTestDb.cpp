/*
 * Builds the synchronous store fixture: the constructor opens penlet.db in the temporary folder
 * and migrates it, and the helpers then write entries rows directly, make rows whose bodies are
 * encrypted with the fixed key, and read a row or its decrypted body back. The table-less dump
 * joins the per-table dumps of every table the store writes into one snapshot for before/after
 * checks.
 */
#include "StoreTestDb.h"

#include "core/crypto/Envelope.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "core/store/Migrations.h"

using namespace Qt::StringLiterals;

namespace penlet::store::test {

// The header declares dir before conn and conn before db, so the folder exists when the file is
// opened and db binds to a connection that is already set.
StoreTestDb::StoreTestDb()
    : conn(bridge::Connection::open(dir.filePath(u"penlet.db"_s)))
    , db(*conn)
{
    // Tests start with the full schema already in place.
    runMigrations(db);
}

void StoreTestDb::insertRow(const EntryRecord& r)
{
    // Empty fields take defaults here: entry type "journal", created_at equal to updated_at, and
    // status "dirty"; the optional fields go through sqlText.
    db.run(u"INSERT INTO entries (id, date, entry_type, encrypted_blob, nonce, created_at, updated_at, sync_status, "
           "deleted_at, icon, base_updated_at, conflict_remote_blob, conflict_remote_nonce, "
           "conflict_remote_updated_at, tags_indexed_at, pinned_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"_s,
           {r.id, sqlText(r.date), r.entryType.isEmpty() ? u"journal"_s : r.entryType, r.encryptedBlob, r.nonce,
            r.createdAt.isEmpty() ? r.updatedAt : r.createdAt, r.updatedAt,
            r.syncStatus.isEmpty() ? u"dirty"_s : r.syncStatus, sqlText(r.deletedAt), sqlText(r.icon),
            sqlText(r.baseUpdatedAt), sqlText(r.conflictRemoteBlob), sqlText(r.conflictRemoteNonce),
            sqlText(r.conflictRemoteUpdatedAt), sqlText(r.tagsIndexedAt), sqlText(r.pinnedAt)});
}

EntryRecord StoreTestDb::makeRow(const QString& id, const QString& text, const QString& updatedAt,
                                 const QString& syncStatus)
{
    // The body is encrypted with the fixture's key, so body() and readEntryContent can read it
    // back with the same key.
    const auto envelope = crypto::encrypt(text, key);
    EntryRecord r;
    r.id = id;
    r.entryType = u"note"_s;
    r.encryptedBlob = envelope.ciphertext;
    r.nonce = envelope.nonce;
    r.createdAt = updatedAt;
    r.updatedAt = updatedAt;
    r.syncStatus = syncStatus;
    // Only a synced row builds on its own stamp; any other status leaves baseUpdatedAt empty, like
    // a row that was never pushed.
    if (syncStatus == u"synced")
        r.baseUpdatedAt = updatedAt;
    return r;
}

EntryRecord StoreTestDb::row(const QString& id)
{
    const auto found = getEntryById(db, id);
    // A missing row throws, which ends the current test with an error instead of handing back an
    // empty record.
    if (!found)
        throw std::runtime_error("no such row");
    return *found;
}

QString StoreTestDb::body(const QString& id)
{
    return readEntryContent(row(id), key);
}

QStringList dump(bridge::Connection& db)
{
    QStringList all;
    // The tables are dumped in a fixed order, so two snapshots compare line by line.
    for (const QString& table : {u"entries"_s, u"entry_tags"_s, u"pending_deletions"_s, u"tag_order"_s, u"app_settings"_s})
        all += dump(db, table);
    return all;
}

} // namespace penlet::store::test
