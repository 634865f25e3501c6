#pragma once

#include "core/bridge/Connection.h"
#include "core/crypto/SharedKey.h"
#include "core/store/ConflictDecision.h"
#include "core/store/EntryChangeFeed.h"
#include "core/store/LocalDb.h"
#include "core/store/SyncBookkeeping.h"
#include "core/sync/EntryObservers.h"
#include "core/sync/PagedSelect.h"
#include "core/sync/PullWindow.h"
#include "core/sync/RecentlyPushed.h"
#include "core/sync/RestClient.h"
#include "core/sync/Session.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QJsonObject>

#include <array>
#include <functional>
#include <optional>
#include <type_traits>

namespace penlet {
class Clock;
}

namespace penlet::sync {

struct SyncEngineContext
{
    store::LocalDb& localDb;
    RestClient& rest;
    // The current session (refreshed when due); null when signed out.
    std::function<QCoro::Task<std::optional<Session>>()> session;
    // The held master key, or null while locked.
    std::function<crypto::SharedKey()> masterKey;
    const Clock& clock;
    // The open entries, owned by the session; the engine keeps a registry of its own without.
    EntryObservers* observers = nullptr;
    // Told which entries a pull changed.
    store::EntryChangeFeed* changes = nullptr;
};

struct FullSyncResult
{
    int pushed = 0;
    int pulled = 0;
    qint64 conflictCount = 0;
};

struct PullResult
{
    int pulled = 0;
    QList<store::ApplyOutcome> outcomes;
};

// Moves entry changes, permanent deletions, synchronised settings and the tag order between the
// local store and the backend tables. Runs on the UI thread; the store work runs on the database
// thread through the handle's jobs.
class SyncEngine
{
public:
    explicit SyncEngine(SyncEngineContext context);

    QCoro::Task<FullSyncResult> fullSync();
    QCoro::Task<int> pushDirtyEntries();
    // A full sync reaches behind the watermark for rows that landed late (PullWindow.h); a pull
    // that answers one realtime change takes only what is newer, as a burst of changes from
    // another device would otherwise fetch the same window again for each of them.
    enum class Reach { BehindWatermark, FromWatermark };
    QCoro::Task<PullResult> pullRemoteEntries(std::optional<QString> mark = std::nullopt,
                                              Reach reach = Reach::BehindWatermark);
    QCoro::Task<int> flushPendingDeletions();
    QCoro::Task<int> pushDirtySettings();
    QCoro::Task<int> pullRemoteSettings();
    QCoro::Task<int> pushDirtyTagOrder();
    QCoro::Task<int> pullRemoteTagOrder();

    bool wasRecentlyPushed(const QString& id, const QString& updatedAt)
    {
        return m_recent.contains(id, updatedAt);
    }
    // Forgets which optional columns the backend lacks (they are probed again on the next write).
    void resetColumnAwareCache() { m_columns.fill(Column::Unknown); }
    EntryObservers& observers() { return m_ctx.observers ? *m_ctx.observers : m_ownObservers; }
    // The key the engine works with; null while locked.
    crypto::SharedKey masterKey() const { return m_ctx.masterKey ? m_ctx.masterKey() : nullptr; }

private:
    enum class Column { Unknown, Present, Absent };
    enum class Write { Insert, Update };
    struct Acknowledgement
    {
        QString id;
        QString updatedAt;
    };
    struct PushQueue;

    // Several entries are written at once, each with its own checks as before; the column probe
    // goes first and alone so that parallel writes never learn about an absent column together.
    static constexpr int PUSHES_IN_FLIGHT = 6;
    static constexpr qsizetype ACKNOWLEDGEMENTS_PER_JOB = 200;

    QCoro::Task<void> pushWorker(PushQueue* queue, qsizetype end);
    QCoro::Task<bool> pushEntry(QString userId, store::EntryRecord local, crypto::SharedKey key);
    QCoro::Task<bool> recoverFromMissingBase(QString userId, store::EntryRecord local, crypto::SharedKey key);
    QCoro::Task<bool> fastForwardOrStash(QString userId, store::EntryRecord local,
                                         std::optional<QJsonObject> remote, crypto::SharedKey key);
    QCoro::Task<void> stashConflict(QString userId, QString id);
    // The stamp a dirty row goes out with: its own, or a fresh one written in its place when
    // needsFreshStamp() asks for it. Nothing when the row changed since it was read: that snapshot
    // would go out with its stale stamp, and the newer row goes on the next run.
    using Restamp = std::function<bool(bridge::Connection&, const QString& from, const QString& to)>;
    QCoro::Task<std::optional<QString>> stampForPush(QString updatedAt, std::optional<QString> base,
                                                     Restamp restamp);
    QCoro::Task<RestResult> writeEntry(Write kind, QJsonObject row, QString userId, QString baseUpdatedAt);
    QCoro::Task<RestResult> sendEntry(Write kind, QJsonObject row, QString userId, QString baseUpdatedAt);
    QCoro::Task<std::optional<QJsonObject>> fetchRemote(QString userId, QString id, QString* failure);
    QJsonObject outgoingRow(const store::EntryRecord& entry, const QString& userId) const;
    // Queues the acknowledgement of a write that succeeded; recordAcknowledgements() marks the
    // queued entries synced in one database job.
    bool acknowledge(const QString& id, const QString& pushedUpdatedAt);
    QCoro::Task<void> recordAcknowledgements();
    QCoro::Task<std::optional<QString>> userId();
    // The user's rows stamped after `floor`, oldest first: whole when newer than `mark`, and
    // between the two only those this device does not hold yet.
    QCoro::Task<QList<QJsonObject>> fetchRowsSince(QString userId, QString floor, QString mark);
    // Settings and tag order come down the same way: the user's rows newer than the table's
    // watermark, handed to the store in one job that also moves the watermark.
    // `key` orders the table's pages: updated_at, then the columns that name a row.
    using ApplyRows = std::function<void(bridge::Connection&, const QList<QJsonObject>&)>;
    QCoro::Task<int> pullTable(QString table, QStringList key, QString markKey, const char* failurePhrase,
                               ApplyRows apply);

    template <typename Fn> QCoro::Task<std::invoke_result_t<Fn, bridge::Connection&>> onDb(Fn fn);

    SyncEngineContext m_ctx;
    RecentlyPushed m_recent;
    EntryObservers m_ownObservers;
    std::array<Column, 4> m_columns{Column::Unknown, Column::Unknown, Column::Unknown, Column::Unknown};
    QList<Acknowledgement> m_unrecorded;
    KnownVersions m_known;
    // Shared by every paged read, so that a backend's row cap is learned once.
    PageSize m_pages;
};

template <typename Fn> QCoro::Task<std::invoke_result_t<Fn, bridge::Connection&>> SyncEngine::onDb(Fn fn)
{
    using R = std::invoke_result_t<Fn, bridge::Connection&>;
    auto opening = m_ctx.localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    auto future = db.job(std::move(fn));
    if constexpr (std::is_void_v<R>) {
        co_await future;
    } else {
        const R result = co_await future;
        co_return result;
    }
}

} // namespace penlet::sync
