#pragma once

#include "core/sync/RealtimeClient.h"
#include "core/sync/SyncEngine.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace penlet {
class OneShotTimer;
class TimerFactory;
} // namespace penlet

namespace penlet::sync {

// What must hold before anything syncs; the owner passes it on whenever it changes.
struct SyncConditions
{
    bool dbReady = false;
    bool signedIn = false;
    bool keyHeld = false;
    QString userId;
};

struct SyncControllerContext
{
    SyncEngine& engine;
    store::LocalDb& localDb;
    TimerFactory& timers;
    // Optional: without it only the timed and requested runs happen.
    RealtimeClient* realtime = nullptr;
    // Optional: re-reads the synced settings after each successful run, before it is reported.
    std::function<QCoro::Task<void>()> adoptSyncedSettings = {};
};

// Decides when the engine syncs and reports how it went through its signals (the owner shows them):
// a run as soon as the database is open, a user signed in and the key present, then 30 s after
// each success, 2 s doubling to 5 min after failures, at once on request or when the window shows
// again, and a pull whenever the realtime feed announces another device's write.
class SyncController : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 PERIODIC_MS = 30000;
    static constexpr qint64 FIRST_RETRY_MS = 2000;
    static constexpr qint64 LONGEST_RETRY_MS = 300000;

    explicit SyncController(SyncControllerContext context, QObject* parent = nullptr);
    ~SyncController() override;

    // One full sync now, unless one is running or the controller is not ready (then nothing).
    QCoro::Task<void> runSync();
    // Restarts the retry series and syncs now; what the indicator and the engine's trigger call.
    QCoro::Task<void> forceSync();
    // The window was shown or hidden; showing it syncs and restarts the retry series.
    QCoro::Task<void> setVisible(bool visible);
    QCoro::Task<void> handleRealtimeChange(RealtimeChange change);

    // Runs start once every condition holds and stop when one goes.
    void setConditions(const SyncConditions& conditions);

    bool isReady() const { return m_ready; }
    // "idle", "syncing", "offline", "error" or "conflict".
    const QString& status() const { return m_status; }
    bool isRunning() const { return m_running; }
    // A run or a realtime pull is in flight; it uses the engine, the backend and the database
    // until it ends, so their owner waits for this to clear before destroying them.
    bool isBusy() const { return *m_busy > 0; }
    // Stops for good: no further runs, timers or realtime, whatever the readiness. A run or pull
    // that fails from now on (its requests cancelled) has stopped: it is neither shown nor retried.
    void shutDown();
    // shutDown(), then waits until no run or realtime pull is in flight any more.
    QCoro::Task<void> shutDownAndWait();
    // Stops until as many resume() calls (sign-out: nothing may sync while the device is cleared)
    // and waits until no run or realtime pull is in flight any more.
    QCoro::Task<void> suspendAndWait();
    void resume();
    bool periodicPending() const;
    bool retryPending() const;
    // The delay the next failure will wait.
    qint64 nextRetryDelayMs() const { return m_retryDelayMs; }
    // The delay of the retry now pending (after the last failure).
    qint64 pendingRetryDelayMs() const { return m_pendingRetryMs; }
    // The realtime channel while subscribed (for tests and diagnostics).
    RealtimeChannel* channel() const { return m_channel; }

Q_SIGNALS:
    // A run finished (successful or not); the CLI's `watch` reports it.
    void runFinished(bool ok, const penlet::sync::FullSyncResult& result);
    // A realtime change led to a pull that brought `pulled` changes.
    void realtimePulled(int pulled);
    // The last run or realtime pull in flight has ended.
    void idle();
    void statusChanged(const QString& status);
    void conflictCountChanged(int count);
    // A run or realtime pull wrote entries; the entry lists and views built on them refresh.
    void entriesPulled();
    // Tag indexes or the synced tag order may have changed.
    void tagsChanged();

private:
    void updateReadiness();
    void start();
    void stop();
    void subscribeRealtime();
    void unsubscribeRealtime();
    void startPeriodic();
    void startRetry();
    QCoro::Task<void> afterSuccess(FullSyncResult result);
    QCoro::Task<void> afterFailure(QString message);
    QCoro::Task<void> reindexTags(const char* failurePhrase);
    QCoro::Task<qint64> countConflicts();
    void setStatus(const QString& status);

    SyncControllerContext m_ctx;
    std::unique_ptr<OneShotTimer> m_periodic;
    std::unique_ptr<OneShotTimer> m_retry;
    qint64 m_retryDelayMs = FIRST_RETRY_MS;
    qint64 m_pendingRetryMs = 0;
    SyncConditions m_conditions;
    QString m_status = QStringLiteral("idle");
    bool m_ready = false;
    bool m_running = false;
    bool m_shutDown = false;
    int m_suspended = 0;
    std::shared_ptr<int> m_busy = std::make_shared<int>(0);
    QPointer<RealtimeChannel> m_channel;
    // Cleared on destruction, so that a run finishing afterwards touches nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// What the indicator shows: "conflict" while entries are in conflict, "idle" for a stale
// "conflict" status, else the status itself; and the label of each state.
QString syncIndicatorState(const QString& status, int conflictCount);
QString syncIndicatorLabel(const QString& state);

} // namespace penlet::sync
