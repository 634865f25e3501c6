/*
 * Finds a tag among its shown siblings and computes the sibling order after a one-place move, and
 * TagActions runs count, rename, delete and reorder against the local database. Each action awaits
 * the database handle and then runs one job on the connection. Rename and delete first take the
 * master key and wait for the open entries to flush their pending edits, then bump the tag and
 * sync versions and publish a reset on the change feed. Move works from the tree the caller shows
 * and bumps only the tag version.
 */
#include "core/tags/TagActions.h"

#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/shell/AppStore.h"
#include "core/store/EntryChangeFeed.h"
#include "core/store/LocalDb.h"
#include "core/store/TagIndex.h"
#include "core/store/TagOrder.h"
#include "core/store/TagRename.h"
#include "core/sync/EntryObservers.h"

#include <QCoroFuture>

using namespace Qt::StringLiterals;

namespace penlet::tags {

std::optional<TagSiblings> findTagSiblings(const QList<store::TagNode>& tree, const QString& path)
{
    // Each segment is matched by name at the next level down; "work/ideas" looks for "work" at the
    // top, then "ideas" among its children.
    const QStringList segments = path.split(u'/');
    const QList<store::TagNode>* level = &tree;
    QString parentPath;
    for (qsizetype depth = 0; depth < segments.size(); ++depth) {
        const auto found = std::find_if(level->begin(), level->end(),
                                        [&](const store::TagNode& node) { return node.name == segments.at(depth); });
        if (found == level->end())
            return std::nullopt;
        // At the last segment the whole level is the sibling list; for children [a, b, c] of
        // "work" and path "work/b" this gives parentPath "work", names [a, b, c] and index 1.
        if (depth + 1 == segments.size()) {
            TagSiblings siblings{parentPath, {}, found - level->begin()};
            for (const store::TagNode& node : *level)
                siblings.names.append(node.name);
            return siblings;
        }
        // The parent path comes from the node's own fullPath, not from rejoining segments.
        parentPath = found->fullPath;
        level = &found->children;
    }
    return std::nullopt;
}

std::optional<TagSiblings> movedTagOrder(const QList<store::TagNode>& tree, const QString& path, int step)
{
    std::optional<TagSiblings> siblings = findTagSiblings(tree, path);
    if (!siblings)
        return std::nullopt;
    // For names [a, b, c] at index 2, step +1 gives 3, which is past the end, so nothing is
    // returned; step -1 gives 1, and the move yields [a, c, b].
    const qsizetype to = siblings->index + step;
    if (to < 0 || to >= siblings->names.size())
        return std::nullopt;
    siblings->names.move(siblings->index, to);
    siblings->index = to;
    return siblings;
}

TagActions::TagActions(store::LocalDb& localDb, shell::AppStore& app, store::EntryChangeFeed& changes,
                       sync::EntryObservers& openEntries, const Clock& clock)
    : m_localDb(localDb), m_app(app), m_changes(changes), m_openEntries(openEntries), m_clock(clock)
{
}

QCoro::Task<qint64> TagActions::countEntries(QString path)
{
    auto opening = m_localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    auto counting = db.job([path](bridge::Connection& c) { return store::getEntryCountForTag(c, path); });
    const qint64 count = co_await counting;
    co_return count;
}

QCoro::Task<int> TagActions::rename(QString oldPath, QString newPath)
{
    // The key is taken before anything is awaited and captured by the job, which needs it to
    // rewrite encrypted bodies.
    const auto key = shell::requireMasterKey(m_app);
    // An edit still waiting in the editor is written first, so the rewrite sees it and the
    // editor's next save cannot bring the old tag back.
    auto flushing = m_openEntries.flushAllPending();
    co_await flushing;
    auto opening = m_localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    // The job lambda captures a pointer to the clock, so the Clock must outlive the job.
    const Clock* clock = &m_clock;
    auto renaming = db.job([clock, key, oldPath, newPath](bridge::Connection& c) {
        return store::renameTag(c, *clock, oldPath, newPath, key->view());
    });
    const store::TagChangeResult result = co_await renaming;
    // Reached only when the job succeeded; an exception from it propagates and no version is
    // bumped.
    announceBodies();
    co_return result.affectedCount;
}

QCoro::Task<int> TagActions::remove(QString path)
{
    const auto key = shell::requireMasterKey(m_app);
    // Same order as rename: pending edits are flushed before the bodies are rewritten.
    auto flushing = m_openEntries.flushAllPending();
    co_await flushing;
    auto opening = m_localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    const Clock* clock = &m_clock;
    auto deleting = db.job(
        [clock, key, path](bridge::Connection& c) { return store::deleteTag(c, *clock, path, key->view()); });
    const store::TagChangeResult result = co_await deleting;
    announceBodies();
    co_return result.affectedCount;
}

void TagActions::announceBodies()
{
    // The tag version makes TagIndex reload its tree; the sync version also makes it re-index
    // entry tags.
    m_app.bumpTagVersion();
    m_app.bumpSyncVersion();
    // The rewritten bodies are not named one by one: every list starts over.
    m_changes.publishReset();
}

QCoro::Task<bool> TagActions::move(QList<store::TagNode> shownTree, QString path, int step)
{
    // The new order is computed before any await, from the tree as the caller showed it.
    const std::optional<TagSiblings> order = movedTagOrder(shownTree, path, step);
    if (!order)
        co_return false;
    auto opening = m_localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    const Clock* clock = &m_clock;
    // The job answers true only so it yields a value to await.
    auto storing = db.job([clock, order](bridge::Connection& c) {
        store::setTagOrder(c, *clock, order->parentPath, order->names);
        return true;
    });
    co_await storing;
    // Only the order changed, not any body, so no sync bump or feed reset follows.
    m_app.bumpTagVersion();
    co_return true;
}

} // namespace penlet::tags
