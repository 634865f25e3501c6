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

QList<EntryRecord> getLiveEntryBodies(bridge::Connection& db)
{
    QList<EntryRecord> entries;
    db.forEachRow(u"SELECT id, date, entry_type, encrypted_blob, nonce, updated_at FROM entries "
                  "WHERE deleted_at IS NULL"_s,
                  {}, [&](const bridge::RowReader& row) {
                      EntryRecord e;
                      e.id = row.text(0);
                      if (!row.isNull(1))
                          e.date = row.text(1);
                      e.entryType = row.text(2);
                      e.encryptedBlob = row.text(3);
                      e.nonce = row.text(4);
                      e.updatedAt = row.text(5);
                      entries.append(std::move(e));
                  });
    return entries;
}

QList<EntryRecord> getLiveEntriesByIds(bridge::Connection& db, const QStringList& ids)
{
    constexpr qsizetype CHUNK = 500;
    QList<EntryRecord> entries;
    for (qsizetype start = 0; start < ids.size(); start += CHUNK) {
        const QStringList chunk = ids.mid(start, CHUNK);
        QString sql = u"SELECT * FROM entries WHERE deleted_at IS NULL AND id IN ("_s;
        bridge::SqlParams params;
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            sql += i == 0 ? u"?"_s : u", ?"_s;
            params.append(chunk.at(i));
        }
        sql += u')';
        entries.append(entriesFromRows(db.all(sql, params)));
    }
    return entries;
}

} // namespace penlet::store
