#include "core/store/EntryVersions.h"

#include "core/bridge/Connection.h"

using namespace Qt::StringLiterals;

namespace penlet::store {

QList<EntryVersion> getLiveEntryVersions(bridge::Connection& db)
{
    const QList<bridge::SqlRow> rows =
        db.all(u"SELECT id, updated_at FROM entries WHERE deleted_at IS NULL"_s);
    QList<EntryVersion> versions;
    versions.reserve(rows.size());
    const QString id = u"id"_s;
    const QString updatedAt = u"updated_at"_s;
    for (const bridge::SqlRow& row : rows)
        versions.append({row.value(id).toString(), row.value(updatedAt).toString()});
    return versions;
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
