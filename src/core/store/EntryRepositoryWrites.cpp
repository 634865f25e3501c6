/*
 * Local writes to entries and pending_deletions. Each insert goes through insertNewEntry, which
 * builds the returned EntryRecord and inserts a matching row with sync_status "dirty".
 * Single-column updates go through stampColumnAt, which sets the column together with updated_at
 * and the dirty flag. Bodies are encrypted with crypto::encrypt before they are stored. A
 * permanent delete removes tag rows and the entry, and queues a backend deletion only when the row
 * carried base_updated_at.
 */
#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/common/Ids.h"
#include "core/crypto/Envelope.h"
#include "core/entries/EntryDates.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"

using namespace Qt::StringLiterals;

namespace penlet::store {
namespace {

EntryRecord insertNewEntry(bridge::Connection& db, const QString& now, const std::optional<QString>& date,
                           const QString& entryType, const crypto::EncryptedEnvelope& body,
                           const std::optional<QString>& icon, bool tagsIndexed = false)
{
    EntryRecord e;
    // The record's fields mirror what the INSERT binds, so the returned value matches the stored
    // row without reading it back.
    e.id = newEntryId();
    e.date = date;
    e.entryType = entryType;
    e.encryptedBlob = body.ciphertext;
    e.nonce = body.nonce;
    e.createdAt = now;
    e.updatedAt = now;
    e.syncStatus = SYNC_DIRTY.toString();
    e.icon = icon;
    // Bulk inserts are stamped tag-indexed at creation because the caller writes their tag rows.
    // Every other new entry leaves tags_indexed_at null.
    if (tagsIndexed)
        e.tagsIndexedAt = now;
    db.run(u"INSERT INTO entries (id, date, entry_type, encrypted_blob, nonce, created_at, updated_at, "
           "sync_status, icon, tags_indexed_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'dirty', ?, ?)"_s,
           {e.id, sqlText(e.date), e.entryType, e.encryptedBlob, e.nonce, now, now, sqlText(icon),
            sqlText(e.tagsIndexedAt)});
    return e;
}

// One local metadata change: the column, now, "dirty".
void stampColumnAt(bridge::Connection& db, const QString& now, const QString& id, const QString& column,
                   const QVariant& value)
{
    // The column name is spliced into the SQL text, and every caller in this file passes a fixed
    // literal. The value, the time and the id are bound as parameters.
    db.run(u"UPDATE entries SET "_s + column + u" = ?, updated_at = ?, sync_status = 'dirty' WHERE id = ?"_s,
           {value, now, id});
}

void stampColumn(bridge::Connection& db, const Clock& clock, const QString& id, const QString& column,
                 const QVariant& value)
{
    stampColumnAt(db, nowIso(clock), id, column, value);
}

// A column that records the moment of the change itself gets the same instant as updated_at.
void stampColumnWithNow(bridge::Connection& db, const Clock& clock, const QString& id, const QString& column)
{
    // One clock reading serves both the column and updated_at, so pinned_at or deleted_at equals
    // updated_at exactly.
    const QString now = nowIso(clock);
    stampColumnAt(db, now, id, column, now);
}

} // namespace

EntryRecord createEntry(bridge::Connection& db, const Clock& clock, const std::optional<QString>& date,
                        const QString& entryType, QByteArrayView key, const std::optional<QString>& icon,
                        const std::optional<QString>& tag)
{
    const QString now = nowIso(clock);
    // A new body is a heading line with an empty title. With tag "work" it becomes "#
    // \n#work\n\n", which puts the tag on the second line.
    const QString body = tag ? u"# \n#"_s + *tag + u"\n\n"_s : u"# \n"_s;
    return insertNewEntry(db, now, date, entryType, crypto::encrypt(body, key), icon);
}

EntryRecord insertTagIndexedEntry(bridge::Connection& db, const Clock& clock,
                                  const std::optional<QString>& date, const QString& entryType,
                                  const crypto::EncryptedEnvelope& body)
{
    return insertNewEntry(db, nowIso(clock), date, entryType, body, std::nullopt, true);
}

EntryRecord duplicateEntry(bridge::Connection& db, const Clock& clock, const QString& id, QByteArrayView key)
{
    const auto source = getEntryById(db, id);
    if (!source)
        throw Error(u"Entry "_s + id + u" not found"_s);
    // A plaintext source is read as is, and the copy is always stored encrypted. The copy keeps
    // date, type and icon, but not pin or deletion state, and its timestamps are now.
    const QString body = readEntryContent(*source, key);
    return insertNewEntry(db, nowIso(clock), source->date, source->entryType, crypto::encrypt(body, key),
                          source->icon);
}

void updateEntryContent(bridge::Connection& db, const Clock& clock, const QString& id,
                        const QString& markdown, QByteArrayView key)
{
    // The Markdown overload only encrypts and then defers to the envelope overload, so both stamp
    // and mark the row dirty the same way.
    updateEntryContent(db, clock, id, crypto::encrypt(markdown, key));
}

void updateEntryContent(bridge::Connection& db, const Clock& clock, const QString& id,
                        const crypto::EncryptedEnvelope& body)
{
    db.run(u"UPDATE entries SET encrypted_blob = ?, nonce = ?, updated_at = ?, sync_status = 'dirty' "
           "WHERE id = ?"_s,
           {body.ciphertext, body.nonce, nowIso(clock), id});
}

void updateEntryIcon(bridge::Connection& db, const Clock& clock, const QString& id,
                     const std::optional<QString>& icon)
{
    stampColumn(db, clock, id, u"icon"_s, sqlText(icon));
}

void updateEntryDate(bridge::Connection& db, const Clock& clock, const QString& id,
                     const std::optional<QString>& date)
{
    std::optional<QString> stored = date;
    // A bare YYYY-MM-DD value becomes local midnight as a full ISO timestamp, and an impossible
    // day throws before any write. Null and any other text are stored as given.
    if (date && date->size() == 10 && !date->contains(u'T')) {
        const auto midnight = entries::parseEntryDate(*date);
        if (!midnight)
            throw Error(u"Invalid time value"_s);
        stored = toIsoTimestamp(*midnight);
    }
    stampColumn(db, clock, id, u"date"_s, sqlText(stored));
}

void pinEntry(bridge::Connection& db, const Clock& clock, const QString& id)
{
    stampColumnWithNow(db, clock, id, u"pinned_at"_s);
}

void unpinEntry(bridge::Connection& db, const Clock& clock, const QString& id)
{
    // Unpinning binds an invalid QVariant, that is SQL NULL, so the entry leaves the pin list.
    stampColumn(db, clock, id, u"pinned_at"_s, QVariant());
}

void softDeleteEntry(bridge::Connection& db, const Clock& clock, const QString& id)
{
    stampColumnWithNow(db, clock, id, u"deleted_at"_s);
}

void restoreEntry(bridge::Connection& db, const Clock& clock, const QString& id)
{
    // Restoring binds NULL to deleted_at, so the live filters in the read queries match the row
    // again.
    stampColumn(db, clock, id, u"deleted_at"_s, QVariant());
}

int migratePlaintextEntries(bridge::Connection& db, QByteArrayView key)
{
    // updated_at is left as it was, unlike every other write here, so migrated rows keep their
    // place in the text comparison pickMetadataLWW makes.
    const auto rows = db.all(u"SELECT id, encrypted_blob FROM entries WHERE nonce = 'PLAINTEXT'"_s);
    int count = 0;
    for (const auto& row : rows) {
        // For these rows the blob column holds plain Markdown, so its text is what gets encrypted.
        const auto body = crypto::encrypt(row.value(u"encrypted_blob"_s).toString(), key);
        db.run(u"UPDATE entries SET encrypted_blob = ?, nonce = ?, sync_status = 'dirty' WHERE id = ?"_s,
               {body.ciphertext, body.nonce, row.value(u"id"_s)});
        ++count;
    }
    return count;
}

void permanentlyDeleteEntry(bridge::Connection& db, const Clock& clock, const QString& id)
{
    // base_updated_at has to be read before the DELETE. A non-null value marks a row the backend
    // held, and an unknown id reads as never synced.
    const auto row = db.first(u"SELECT base_updated_at FROM entries WHERE id = ?"_s, {id});
    const bool wasOnBackend = row && optionalText(*row, u"base_updated_at"_s).has_value();
    // Tag rows are removed first so no entry_tags row is left naming the removed entry.
    db.run(u"DELETE FROM entry_tags WHERE entry_id = ?"_s, {id});
    db.run(u"DELETE FROM entries WHERE id = ?"_s, {id});
    if (wasOnBackend) {
        // Deleting an id that is already queued refreshes queued_at and does not fail on the key.
        db.run(u"INSERT INTO pending_deletions (id, queued_at) VALUES (?, ?) "
               "ON CONFLICT(id) DO UPDATE SET queued_at = excluded.queued_at"_s,
               {id, nowIso(clock)});
    }
}

void clearPendingDeletion(bridge::Connection& db, const QString& id)
{
    // Clearing an id that is not queued deletes nothing.
    db.run(u"DELETE FROM pending_deletions WHERE id = ?"_s, {id});
}

} // namespace penlet::store
