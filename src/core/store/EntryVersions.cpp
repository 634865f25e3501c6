/*
 * Reads live entries (those with deleted_at NULL) in three shapes: id and updated_at pairs for
 * every row, pages of body columns walked by rowid, and full rows for a list of ids. Pages chain:
 * the returned lastRowId is passed back as the next afterRowId.
 */
#include "core/store/EntryVersions.h"

#include "core/bridge/Connection.h"

using namespace Qt::StringLiterals;

namespace penlet::store {

QList<EntryVersion> getLiveEntryVersions(bridge::Connection& db)
{
    QList<EntryVersion> versions;
    db.forEachRow(u"SELECT id, updated_at FROM entries WHERE deleted_at IS NULL"_s, {},
                  [&](const bridge::RowReader& row) {
                      versions.append({row.text(0), row.text(1)});
                  });
    return versions;
}

EntryBodyPage getLiveEntryBodies(bridge::Connection& db, qint64 afterRowId, int limit)
{
    EntryBodyPage page;
    // Starting from afterRowId means a page with no rows hands back the same cursor, so a caller
    // looping until entries is empty stops there.
    page.lastRowId = afterRowId;
    db.forEachRow(u"SELECT rowid, id, date, entry_type, encrypted_blob, nonce, updated_at FROM entries "
                  "WHERE deleted_at IS NULL AND rowid > ? ORDER BY rowid LIMIT ?"_s,
                  {afterRowId, limit}, [&](const bridge::RowReader& row) {
                      // Rows arrive in rowid order, so the last row read sets the cursor; rowids
                      // 4, 9 and 12 leave it at 12.
                      page.lastRowId = row.integer(0);
                      EntryRecord e;
                      e.id = row.text(1);
                      // A NULL date leaves e.date unset rather than holding an empty string.
                      if (!row.isNull(2))
                          e.date = row.text(2);
                      e.entryType = row.text(3);
                      e.encryptedBlob = row.text(4);
                      e.nonce = row.text(5);
                      e.updatedAt = row.text(6);
                      page.entries.append(std::move(e));
                  });
    return page;
}

QList<EntryRecord> getLiveEntriesByIds(bridge::Connection& db, const QStringList& ids)
{
    constexpr qsizetype CHUNK = 500;
    QList<EntryRecord> entries;
    // For 1200 ids this runs three queries of 500, 500 and 200 ids; an empty list runs none and
    // returns an empty list.
    for (qsizetype start = 0; start < ids.size(); start += CHUNK) {
        const QStringList chunk = ids.mid(start, CHUNK);
        QString sql = u"SELECT * FROM entries WHERE deleted_at IS NULL AND id IN ("_s;
        bridge::SqlParams params;
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            // One placeholder per id, "?, ?, ?" for three, with the ids bound in the same order.
            sql += i == 0 ? u"?"_s : u", ?"_s;
            params.append(chunk.at(i));
        }
        sql += u')';
        entries.append(entriesFromRows(db.all(sql, params)));
    }
    return entries;
}

} // namespace penlet::store
