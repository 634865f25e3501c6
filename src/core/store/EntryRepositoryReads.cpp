/*
 * Read queries over entries and pending_deletions. Most are built from a live filter (deleted_at
 * IS NULL), an optional entry-type clause, and the shared list ordering. The type clause's
 * parameter is appended while the text is built. Results come back as EntryRecord values through
 * entriesFromRows. Count queries alias COUNT(*) as n so that countOf can read it.
 */
#include "core/bridge/Connection.h"
#include "core/store/EntryRepository.h"

using namespace Qt::StringLiterals;

namespace penlet::store {
namespace {

const QString LIVE = u"deleted_at IS NULL"_s;

// " AND entry_type = ?" when a type is given, with its parameter appended.
QString typeFilter(const std::optional<QString>& entryType, bridge::SqlParams& params)
{
    // The parameter must be appended as the clause is added because placeholders bind by position.
    // getEntries then appends limit and offset after it.
    if (!entryType)
        return {};
    params.append(*entryType);
    return u" AND entry_type = ?"_s;
}

qint64 countOf(bridge::Connection& db, const QString& sql, const bridge::SqlParams& params = {})
{
    const auto row = db.first(sql, params);
    // If no row comes back, the count is 0.
    return row ? row->value(u"n"_s).toLongLong() : 0;
}

} // namespace

std::optional<EntryRecord> getEntryById(bridge::Connection& db, const QString& id)
{
    // There is no live filter, so soft-deleted rows are returned as well.
    const auto row = db.first(u"SELECT * FROM entries WHERE id = ?"_s, {id});
    if (!row)
        return std::nullopt;
    return entryFromRow(*row);
}

QList<EntryRecord> getEntries(bridge::Connection& db, int limit, int offset,
                              const std::optional<QString>& entryType, const std::optional<EntrySort>& sort)
{
    bridge::SqlParams params;
    // With a type, the text reads "... WHERE deleted_at IS NULL AND entry_type = ? <order> LIMIT ?
    // OFFSET ?", and params become [type, limit, offset].
    const QString sql = u"SELECT * FROM entries WHERE "_s + LIVE + typeFilter(entryType, params)
                        + entryListOrderBy(sort) + u" LIMIT ? OFFSET ?"_s;
    params << limit << offset;
    return entriesFromRows(db.all(sql, params));
}

QStringList getEntryIds(bridge::Connection& db)
{
    QStringList ids;
    // Only the id column is read, row by row, so no body is loaded. The order clause is the one
    // getEntries uses when no sort is given.
    db.forEachRow(u"SELECT id FROM entries WHERE "_s + LIVE + entryListOrderBy(std::nullopt), {},
                  [&](const bridge::RowReader& row) { ids << row.text(0); });
    return ids;
}

QList<EntryRecord> getAllEntries(bridge::Connection& db, const std::optional<QString>& entryType)
{
    bridge::SqlParams params;
    // There is no ORDER BY or LIMIT, so every live row comes back in whatever order SQLite
    // returns.
    const QString sql = u"SELECT * FROM entries WHERE "_s + LIVE + typeFilter(entryType, params);
    return entriesFromRows(db.all(sql, params));
}

qint64 getEntryCount(bridge::Connection& db, const std::optional<QString>& entryType)
{
    bridge::SqlParams params;
    const QString sql = u"SELECT COUNT(*) AS n FROM entries WHERE "_s + LIVE + typeFilter(entryType, params);
    return countOf(db, sql, params);
}

QList<EntryRecord> getPinnedEntries(bridge::Connection& db, int limit, int offset)
{
    // This is the pin list order: newest pin first, with id ascending as the tie-break that
    // getPinnedNeighbor's comparisons follow.
    return entriesFromRows(db.all(u"SELECT * FROM entries WHERE deleted_at IS NULL AND pinned_at IS NOT NULL "
                                  "ORDER BY pinned_at DESC, id ASC LIMIT ? OFFSET ?"_s,
                                  {limit, offset}));
}

qint64 getPinnedEntryCount(bridge::Connection& db)
{
    return countOf(db, u"SELECT COUNT(*) AS n FROM entries WHERE deleted_at IS NULL AND pinned_at IS NOT NULL"_s);
}

QList<EntryRecord> getDeletedEntries(bridge::Connection& db, int limit, int offset)
{
    // The trash lists the most recently deleted entries first, with no type filter.
    return entriesFromRows(db.all(u"SELECT * FROM entries WHERE deleted_at IS NOT NULL "
                                  "ORDER BY deleted_at DESC LIMIT ? OFFSET ?"_s,
                                  {limit, offset}));
}

qint64 getDeletedEntryCount(bridge::Connection& db)
{
    return countOf(db, u"SELECT COUNT(*) AS n FROM entries WHERE deleted_at IS NOT NULL"_s);
}

QStringList getPendingDeletionIds(bridge::Connection& db)
{
    QStringList ids;
    for (const auto& row : db.all(u"SELECT id FROM pending_deletions"_s))
        ids.append(row.value(u"id"_s).toString());
    return ids;
}

bool isPendingDeletion(bridge::Connection& db, const QString& id)
{
    // Only existence matters; the selected constant is never read.
    return db.first(u"SELECT 1 AS one FROM pending_deletions WHERE id = ?"_s, {id}).has_value();
}

} // namespace penlet::store
