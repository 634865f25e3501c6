/*
 * Stores the user's order of sibling tags as one `tag_order` row per tag, keyed by its parent path
 * and name, with a position, an updated_at stamp and a sync status. setTagOrder and
 * renameTagOrderPath write rows as "dirty" with the clock's time; deleteTagOrderSubtree removes
 * rows outright. The sync side reads dirty rows with getDirtyTagOrder, then marks them synced or
 * restamps them only while their stamp still matches the one it saw, and applyRemoteTagOrder
 * writes a backend row only over a local row with an older stamp.
 */
#include "core/store/TagOrder.h"

#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/store/TagMatch.h"

using namespace Qt::StringLiterals;

namespace penlet::store {
namespace {

// A tag path cut at its last "/", matching how rows are keyed.
struct SplitPath
{
    QString parent;
    QString name;
};

// "a/b/c" gives parent "a/b" and name "c"; "a" gives an empty parent, the key of top-level tags.
SplitPath splitAtLastSlash(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {QString(u""_s), path};
    return {path.left(slash), path.mid(slash + 1)};
}

} // namespace

// Parent path → names in their stored position order.
TagOrderMap getTagOrderMap(bridge::Connection& db)
{
    TagOrderMap map;
    for (const auto& row :
         db.all(u"SELECT parent_path, name FROM tag_order ORDER BY parent_path, position"_s))
        map[row.value(u"parent_path"_s).toString()].append(row.value(u"name"_s).toString());
    return map;
}

void setTagOrder(bridge::Connection& db, const Clock& clock, const QString& parentPath,
                 const QStringList& names)
{
    const QString now = nowIso(clock);
    // The whole sibling list is replaced at once: names left out of `names` lose their row, and
    // every row gets the same stamp and its index as position.
    db.transaction([&] {
        db.run(u"DELETE FROM tag_order WHERE parent_path = ?"_s, {parentPath});
        for (qsizetype i = 0; i < names.size(); ++i) {
            db.run(u"INSERT INTO tag_order (parent_path, name, position, updated_at, sync_status) "
                   "VALUES (?, ?, ?, ?, 'dirty')"_s,
                   {parentPath, names.at(i), qint64(i), now});
        }
    });
}

void renameTagOrderPath(bridge::Connection& db, const Clock& clock, const QString& oldPath,
                        const QString& newPath)
{
    if (oldPath == newPath)
        return;
    const QString now = nowIso(clock);
    // Example, renaming "a/b" to "c": from = {"a", "b"} and to = {"", "c"}. The row ("a", "b") is
    // taken out, a row under parent "a/b/x" moves to "c" || substr("a/b/x", 5) = "c/x", and the
    // own row comes back as ("", "c") with its old position.
    const SplitPath from = splitAtLastSlash(oldPath);
    const SplitPath to = splitAtLastSlash(newPath);
    db.transaction([&] {
        // The tag's own row is taken out first and written back last, so that moving the rows
        // under the old path can neither catch it (a → a/b) nor overwrite it (a/b → a).
        const auto own = db.first(u"SELECT position FROM tag_order WHERE parent_path = ? AND name = ?"_s,
                                  {from.parent, from.name});
        // With no own row, none is written back.
        if (own)
            db.run(u"DELETE FROM tag_order WHERE parent_path = ? AND name = ?"_s, {from.parent, from.name});
        // Rows under the old path take the new path as their prefix; a row already present under
        // the new path is replaced rather than failing the whole move.
        bridge::SqlParams params{newPath, oldPath, now};
        // Bound in placeholder order: new path, old path, time, then the three match values.
        params += descendantMatchParams(oldPath);
        // substr keeps what follows the old prefix, so a parent of exactly the old path becomes
        // the new path itself.
        db.run(u"UPDATE OR REPLACE tag_order SET parent_path = ? || substr(parent_path, length(?) + 1), "
               "updated_at = ?, sync_status = 'dirty' WHERE "_s +
                   descendantMatchSql(u"parent_path"_s),
               params);
        if (own) {
            db.run(u"INSERT OR REPLACE INTO tag_order (parent_path, name, position, updated_at, sync_status) "
                   "VALUES (?, ?, ?, ?, 'dirty')"_s,
                   {to.parent, to.name, own->value(u"position"_s), now});
        }
    });
}

// The removed rows are not marked, so getDirtyTagOrder never returns them.
void deleteTagOrderSubtree(bridge::Connection& db, const QString& path)
{
    const SplitPath own = splitAtLastSlash(path);
    db.transaction([&] {
        db.run(u"DELETE FROM tag_order WHERE parent_path = ? AND name = ?"_s, {own.parent, own.name});
        db.run(u"DELETE FROM tag_order WHERE "_s + descendantMatchSql(u"parent_path"_s),
               descendantMatchParams(path));
    });
}

QList<TagOrderRow> getDirtyTagOrder(bridge::Connection& db)
{
    QList<TagOrderRow> rows;
    for (const auto& row :
         db.all(u"SELECT * FROM tag_order WHERE sync_status = 'dirty' ORDER BY parent_path, position"_s)) {
        rows.append(TagOrderRow{row.value(u"parent_path"_s).toString(), row.value(u"name"_s).toString(),
                                row.value(u"position"_s).toLongLong(), row.value(u"updated_at"_s).toString(),
                                row.value(u"sync_status"_s).toString()});
    }
    return rows;
}

void markTagOrderSynced(bridge::Connection& db, const QString& parentPath, const QString& name,
                        const QString& pushedUpdatedAt)
{
    // Matching on the pushed stamp leaves a row edited after the push "dirty" for the next push.
    db.run(
        u"UPDATE tag_order SET sync_status = 'synced' WHERE parent_path = ? AND name = ? AND updated_at = ?"_s,
        {parentPath, name, pushedUpdatedAt});
}

bool restampTagOrder(bridge::Connection& db, const QString& parentPath, const QString& name,
                     const QString& from, const QString& to)
{
    // True only when the row was still dirty with stamp `from`.
    return db.run(
                 u"UPDATE tag_order SET updated_at = ? WHERE parent_path = ? AND name = ? AND updated_at = ? "
                 "AND sync_status = 'dirty'"_s,
                 {to, parentPath, name, from})
               .changes > 0;
}

void applyRemoteTagOrder(bridge::Connection& db, const QList<RemoteTagOrderRow>& rows)
{
    for (const auto& remote : rows) {
        const auto local = db.first(u"SELECT updated_at FROM tag_order WHERE parent_path = ? AND name = ?"_s,
                                    {remote.parentPath, remote.name});
        // Stamps are compared as text; an equal or newer local stamp keeps the local row, and a
        // missing local row lets the remote one be inserted.
        if (local && local->value(u"updated_at"_s).toString() >= remote.updatedAt)
            continue;
        // Written as "synced", so it is not pushed back.
        db.run(u"INSERT OR REPLACE INTO tag_order (parent_path, name, position, updated_at, sync_status) "
               "VALUES (?, ?, ?, ?, 'synced')"_s,
               {remote.parentPath, remote.name, remote.position, remote.updatedAt});
    }
}

} // namespace penlet::store
