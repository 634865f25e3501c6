/*
 * Keeps the tag list and the sorted tag tree in memory and keeps entries' tag index current, both
 * driven by AppStore signals. refreshTagIndex and reindex each start their coroutine only when
 * none of that kind is running. A request made during a run sets an "again" flag, so the run loops
 * once more and requests coalesce. A re-index that updated entries triggers a reload. settled()
 * hands out promises that releaseWaiters finishes only once neither run is active.
 */
#include "core/tags/TagIndex.h"

#include "core/bridge/Connection.h"
#include "core/common/Error.h"
#include "core/shell/AppStore.h"
#include "core/store/LocalDb.h"
#include "core/store/TagIndex.h"
#include "core/store/TagOrder.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>

namespace penlet::tags {

namespace {

// Result of one database job, moved into the members only if the object still exists.
struct Loaded
{
    QStringList tags;
    QList<store::TagNode> tree;
};

} // namespace

TagIndex::TagIndex(store::LocalDb& localDb, shell::AppStore& app, QObject* parent)
    : QObject(parent), m_localDb(localDb), m_app(app), m_sortMode(app.settings().tagsSortMode)
{
    connect(&app, &shell::AppStore::dbChanged, this, [this] {
        reindex();
        refreshTagIndex();
    });
    // A key change alone only re-indexes; the tree reload follows only if entries were updated.
    connect(&app, &shell::AppStore::masterKeyChanged, this, &TagIndex::reindex);
    connect(&app, &shell::AppStore::syncVersionChanged, this, [this] {
        reindex();
        refreshTagIndex();
    });
    connect(&app, &shell::AppStore::tagVersionChanged, this, &TagIndex::refreshTagIndex);
    connect(&app, &shell::AppStore::settingsChanged, this, [this] {
        if (m_app.settings().tagsSortMode == m_sortMode)
            return;
        m_sortMode = m_app.settings().tagsSortMode;
        refreshTagIndex();
    });
    // Both return at once until the database is ready, and reindex also until the key is present.
    reindex();
    refreshTagIndex();
}

void TagIndex::refreshTagIndex()
{
    if (!m_app.isDbReady())
        return;
    if (m_reloading) {
        m_reloadAgain = true;
        return;
    }
    runReload();
}

QCoro::Task<void> TagIndex::runReload()
{
    // Detects that the object was destroyed while this coroutine was suspended at an await.
    QPointer<TagIndex> self(this);
    m_reloading = true;
    do {
        m_reloadAgain = false;
        // The mode is read on each pass, so a sort change made during a read applies to the
        // repeat.
        const store::TagSortMode mode = store::tagSortModeFromText(m_sortMode);
        try {
            auto opening = m_localDb.getDb();
            const bridge::DatabaseHandle db = co_await opening;
            auto reading = db.job([mode](bridge::Connection& c) {
                Loaded loaded;
                loaded.tags = store::getAllTags(c);
                const store::TagOrderMap order = store::getTagOrderMap(c);
                loaded.tree = store::sortTagTree(store::buildTagTree(loaded.tags), mode, order);
                return loaded;
            });
            Loaded loaded = co_await reading;
            if (!self)
                co_return;
            m_tags = std::move(loaded.tags);
            m_tree = std::move(loaded.tree);
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            // A failed read leaves m_tags and m_tree as they were, and the loop still repeats if
            // another request came in.
            qWarning() << "Failed to load tag index:" << errorMessage(e);
        }
    } while (m_reloadAgain);
    m_reloading = false;
    // Cleared after the first run even if it failed.
    m_loading = false;
    Q_EMIT changed();
    // Returns early inside releaseWaiters while a re-index is still running.
    if (self)
        releaseWaiters();
}

void TagIndex::reindex()
{
    if (!m_app.isDbReady() || !m_app.hasMasterKey())
        return;
    if (m_indexing) {
        m_indexAgain = true;
        return;
    }
    runReindex();
}

QCoro::Task<void> TagIndex::runReindex()
{
    QPointer<TagIndex> self(this);
    m_indexing = true;
    // Accumulates over repeated passes, so one reload covers them all.
    bool updated = false;
    do {
        m_indexAgain = false;
        const crypto::SharedKey key = m_app.sharedMasterKey();
        // Without a key the run stops, but the flags are still reset and the waiters released
        // below.
        if (!key)
            break;
        try {
            auto opening = m_localDb.getDb();
            const bridge::DatabaseHandle db = co_await opening;
            auto indexing = db.job([key](bridge::Connection& c) { return store::indexDirtyEntryTags(c, key->view()); });
            const int count = co_await indexing;
            if (!self)
                co_return;
            updated = updated || count > 0;
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            qWarning() << "indexDirtyEntryTags failed:" << errorMessage(e);
        }
    } while (m_indexAgain);
    m_indexing = false;
    // runReload sets m_reloading before its first await, so the waiters released next keep waiting
    // for this reload.
    if (updated)
        refreshTagIndex();
    releaseWaiters();
}

QCoro::Task<void> TagIndex::settled()
{
    // Completes at once when nothing is running.
    if (!m_reloading && !m_indexing)
        co_return;
    // The promise is started so its future stays pending until releaseWaiters finishes it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_waiters.append(promise);
    const QFuture<void> idle = promise->future();
    co_await idle;
}

void TagIndex::releaseWaiters()
{
    if (m_reloading || m_indexing)
        return;
    // The list is emptied before finishing, so a resumed waiter that calls settled again gets a
    // fresh entry.
    const auto waiters = std::exchange(m_waiters, {});
    for (const auto& waiter : waiters)
        waiter->finish();
}

} // namespace penlet::tags
