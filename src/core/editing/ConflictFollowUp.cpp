/*
 * Bookkeeping after a conflict decision. A database job recounts the conflicts into the AppStore,
 * then the caller's reload runs, then a sync starts.
 */
#include "core/editing/ConflictFollowUp.h"

#include "core/bridge/Connection.h"
#include "core/shell/AppStore.h"
#include "core/store/EntryRecord.h"
#include "core/store/LocalDb.h"
#include "core/store/SyncBookkeeping.h"
#include "core/sync/EntryObservers.h"

#include <QCoroFuture>

namespace penlet::editing {

QCoro::Task<qint64> recountConflicts(store::LocalDb& localDb, shell::AppStore& app)
{
    auto opening = localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    auto counting = db.job([](bridge::Connection& c) { return store::getConflictCount(c); });
    const qint64 count = co_await counting;
    // The 64-bit count is narrowed to int for the store.
    app.setConflictCount(static_cast<int>(count));
    // Only a "conflict" status is reset to idle; any other status is left as it is.
    if (count == 0 && app.syncStatus() == store::SYNC_CONFLICT)
        app.setSyncStatus(QStringLiteral("idle"));
    co_return count;
}

QCoro::Task<void> followUpResolution(store::LocalDb& localDb, shell::AppStore& app,
                                     const sync::EntryObservers& observers, std::function<void()> reload)
{
    auto counting = recountConflicts(localDb, app);
    // An exception from the recount propagates from this await, and then neither the reload nor
    // the sync runs.
    co_await counting;
    if (reload)
        reload();
    observers.triggerSync();
}

} // namespace penlet::editing
