#include "core/sync/SyncEngine.h"

#include "core/common/Clock.h"
#include "core/store/SyncBookkeeping.h"

#include <QtDebug>

namespace penlet::sync {

SyncEngine::SyncEngine(SyncEngineContext context) : m_ctx(std::move(context)), m_recent(m_ctx.clock) {}

QCoro::Task<std::optional<QString>> SyncEngine::userId()
{
    auto reading = m_ctx.session();
    const std::optional<Session> session = co_await reading;
    if (!session || session->userId().isEmpty())
        co_return std::nullopt;
    const std::optional<QString> user = session->userId();
    co_return user;
}

QCoro::Task<std::optional<QString>> SyncEngine::stampForPush(QString updatedAt, std::optional<QString> base,
                                                             Restamp restamp)
{
    if (!needsFreshStamp(updatedAt, base, m_ctx.clock.now()))
        co_return updatedAt;
    const QString fresh = store::stampAfter(m_ctx.clock, base.value_or(QString()));
    auto restamping =
        onDb([restamp, updatedAt, fresh](bridge::Connection& db) { return restamp(db, updatedAt, fresh); });
    const bool moved = co_await restamping;
    if (!moved)
        co_return std::nullopt;
    co_return fresh;
}

QCoro::Task<FullSyncResult> SyncEngine::fullSync()
{
    auto flushing = observers().flushAllPending();
    co_await flushing;

    auto deleting = flushPendingDeletions();
    co_await deleting;

    const crypto::SharedKey key = m_ctx.masterKey();
    if (key) {
        const Clock& clock = m_ctx.clock;
        try {
            auto dbWork0 = onDb([&clock, key](bridge::Connection& db) {
                return store::healIdenticalConflicts(db, clock, key->view());
            });
            co_await dbWork0;
        } catch (const std::exception& error) {
            qWarning() << "healIdenticalConflicts failed:" << error.what();
        }
    }

    FullSyncResult result;
    auto pushing = pushDirtyEntries();
    result.pushed = co_await pushing;
    auto pulling = pullRemoteEntries();
    const PullResult pull = co_await pulling;
    result.pulled = pull.pulled;
    auto dbWork1 = onDb([](bridge::Connection& db) { return store::getConflictCount(db); });
    result.conflictCount = co_await dbWork1;

    // Settings and tag order pull before they push: the backend's upsert overwrites whatever it
    // holds, so a row changed here earlier than on another device must first lose to that newer
    // row locally (the pull keeps only newer local rows), or it would overwrite it on the backend
    // while the other device keeps its own value.
    try {
        auto settingsIn = pullRemoteSettings();
        co_await settingsIn;
        auto settingsOut = pushDirtySettings();
        co_await settingsOut;
        auto orderIn = pullRemoteTagOrder();
        co_await orderIn;
        auto orderOut = pushDirtyTagOrder();
        co_await orderOut;
    } catch (const std::exception& error) {
        qWarning() << "Tag order / settings sync failed:" << error.what();
    }
    const FullSyncResult done = result;
    co_return done;
}

} // namespace penlet::sync
