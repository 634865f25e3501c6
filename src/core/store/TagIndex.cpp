/*
 * Keeps `entry_tags` in step with the tags written inside encrypted entry bodies, and answers tag
 * lookups from those rows. An entry's index counts as fresh while its tags_indexed_at equals its
 * updated_at: updateEntryTags makes them equal after writing rows, and indexDirtyEntryTags finds
 * live entries where they differ, decrypts each body, extracts its tags and rewrites the rows.
 * Every tag query reads through taggedLiveEntries, so it sees only entries with no deleted_at that
 * hold the tag or one of its descendants.
 */
#include "core/store/TagIndex.h"

#include "core/bridge/Connection.h"
#include "core/store/EntryBody.h"
#include "core/store/TagMatch.h"
#include "core/store/TagText.h"

using namespace Qt::StringLiterals;

namespace penlet::store {
namespace {

// Caps the number of bound ids in one IN list: 1200 ids become three queries of 500, 500 and 200.
constexpr qsizetype ID_CHUNK = 500;
// Stale entries are written in batches, one transaction each, so that ten thousand entries do
// not cost ten thousand journal commits; each entry keeps its own savepoint so a failure skips
// only that entry.
constexpr qsizetype INDEX_BATCH = 500;

// The returned clause holds the three placeholders of descendantMatchSql, so callers must bind
// descendantMatchParams(tag) before any other value. The IN subquery lists an entry once even when
// it holds both "a" and "a/b".
QString taggedLiveEntries()
{
    return u"FROM entries WHERE deleted_at IS NULL AND id IN (SELECT entry_id FROM entry_tags WHERE "_s +
           descendantMatchSql(u"tag"_s) + u')';
}

} // namespace

void addNewEntryTagRows(bridge::Connection& db, const QString& entryId, const QStringList& tags)
{
    // OR IGNORE turns a constraint violation on a row into a skipped row instead of an error.
    for (const QString& tag : tags)
        db.run(u"INSERT OR IGNORE INTO entry_tags (entry_id, tag) VALUES (?, ?)"_s, {entryId, tag});
}

namespace {

void markTagsIndexed(bridge::Connection& db, const QString& entryId)
{
    // Copies updated_at inside the statement, so the index is marked fresh for whatever version
    // the row holds at that moment.
    db.run(u"UPDATE entries SET tags_indexed_at = updated_at WHERE id = ?"_s, {entryId});
}

} // namespace

void replaceEntryTagRows(bridge::Connection& db, const QString& entryId, const QStringList& tags)
{
    // Deleting first makes tags that left the body disappear from the index. The two statements
    // run without a transaction of their own.
    db.run(u"DELETE FROM entry_tags WHERE entry_id = ?"_s, {entryId});
    addNewEntryTagRows(db, entryId, tags);
}

void updateEntryTags(bridge::Connection& db, const QString& entryId, const QStringList& tags)
{
    replaceEntryTagRows(db, entryId, tags);
    markTagsIndexed(db, entryId);
}

int indexDirtyEntryTags(bridge::Connection& db, QByteArrayView key)
{
    // NULL means never indexed; a mismatch means the body changed after the last indexing.
    const auto stale =
        db.all(u"SELECT id, encrypted_blob, nonce, updated_at FROM entries "
               "WHERE deleted_at IS NULL AND (tags_indexed_at IS NULL OR tags_indexed_at != updated_at)"_s);
    if (stale.isEmpty())
        return 0;
    int count = 0;
    // 1200 stale rows give three transactions: rows 0–499, 500–999 and 1000–1199.
    for (qsizetype start = 0; start < stale.size(); start += INDEX_BATCH) {
        db.transaction([&] {
            for (qsizetype i = start; i < std::min(start + INDEX_BATCH, stale.size()); ++i) {
                const auto& row = stale.at(i);
                const QString id = row.value(u"id"_s).toString();
                QStringList tags;
                try {
                    // Decryption and extraction happen before the savepoint, so a body that fails
                    // leaves the database untouched.
                    tags = extractTags(readBody(row.value(u"encrypted_blob"_s).toString(),
                                                row.value(u"nonce"_s).toString(), key));
                } catch (const std::exception&) {
                    continue; // stays stale for the next run
                }
                db.run(u"SAVEPOINT index_entry"_s);
                try {
                    replaceEntryTagRows(db, id, tags);
                    // Writes the updated_at read by the SELECT, not the current column: if the
                    // entry was edited after that read, the stamps differ again and the entry is
                    // picked up by the next run.
                    db.run(u"UPDATE entries SET tags_indexed_at = ? WHERE id = ?"_s,
                           {row.value(u"updated_at"_s), id});
                    db.run(u"RELEASE index_entry"_s);
                    ++count;
                } catch (const std::exception&) {
                    // Undoes only this entry's partial delete and insert; ROLLBACK TO keeps the
                    // savepoint open, so RELEASE is still needed before the batch goes on to the
                    // next entry.
                    db.run(u"ROLLBACK TO index_entry"_s);
                    db.run(u"RELEASE index_entry"_s);
                }
            }
        });
    }
    return count;
}

// Tags of trashed entries are left out; DISTINCT gives each tag once, sorted.
QStringList getAllTags(bridge::Connection& db)
{
    QStringList tags;
    for (const auto& row :
         db.all(u"SELECT DISTINCT t.tag AS tag FROM entry_tags t JOIN entries e ON e.id = t.entry_id "
                "WHERE e.deleted_at IS NULL ORDER BY t.tag"_s))
        tags.append(row.value(u"tag"_s).toString());
    return tags;
}

QHash<QString, QStringList> getTagsByEntry(bridge::Connection& db, const QStringList& entryIds)
{
    QHash<QString, QStringList> byEntry;
    for (qsizetype start = 0; start < entryIds.size(); start += ID_CHUNK) {
        const QStringList chunk = entryIds.mid(start, ID_CHUNK);
        // Builds one "?" per id in the chunk; a chunk is never empty, because the loop runs only
        // while ids remain. An empty id list sends no query and answers an empty hash.
        QString placeholders = u"?"_s;
        for (qsizetype i = 1; i < chunk.size(); ++i)
            placeholders += u",?"_s;
        bridge::SqlParams params;
        params.reserve(chunk.size());
        for (const QString& id : chunk)
            params.append(id);
        const auto rows = db.all(u"SELECT entry_id, tag FROM entry_tags WHERE entry_id IN ("_s +
                                     placeholders + u") ORDER BY tag"_s,
                                 params);
        for (const auto& row : rows)
            byEntry[row.value(u"entry_id"_s).toString()].append(row.value(u"tag"_s).toString());
    }
    return byEntry;
}

QList<EntryRecord> getEntriesForTag(bridge::Connection& db, const QString& tag, int limit, int offset,
                                    const std::optional<EntrySort>& sort)
{
    // The match values come first because taggedLiveEntries' placeholders come before LIMIT and
    // OFFSET in the statement.
    bridge::SqlParams params = descendantMatchParams(tag);
    params << limit << offset;
    return entriesFromRows(db.all(
        u"SELECT * "_s + taggedLiveEntries() + entryListOrderBy(sort) + u" LIMIT ? OFFSET ?"_s, params));
}

QList<EntryRecord> getAllEntriesForTag(bridge::Connection& db, const QString& tag)
{
    return entriesFromRows(db.all(u"SELECT * "_s + taggedLiveEntries(), descendantMatchParams(tag)));
}

qint64 getEntryCountForTag(bridge::Connection& db, const QString& tag)
{
    const auto row = db.first(u"SELECT COUNT(*) AS n "_s + taggedLiveEntries(), descendantMatchParams(tag));
    // Zero when the query answers no row.
    return row ? row->value(u"n"_s).toLongLong() : 0;
}

} // namespace penlet::store
