/*
 * Schedules the engine's full syncs and realtime pulls, and turns how they end into a status and
 * signals. setConditions, suspendAndWait, resume and shutDown all lead to updateReadiness, whose
 * transitions call start (engine trigger, realtime subscription, first run) or stop (trigger
 * cleared, both timers stopped, channel removed). Each run ends in afterSuccess, which arms the
 * periodic timer, or in afterFailure, which arms the retry timer with a doubling delay; both
 * timers call runSync again. Work in flight is counted through a shared counter held by BusyGuard.
 * Every coroutine checks a shared alive flag after each suspension, so it stops touching the
 * controller once the controller is destroyed.
 */
#include "core/sync/SyncController.h"

#include "core/common/Ids.h"
#include "core/common/Timers.h"
#include "core/store/SyncBookkeeping.h"
#include "core/store/TagIndex.h"
#include "core/sync/BackendError.h"

#include <QCoroSignal>
#include <QtDebug>

namespace penlet::sync {

namespace {

// Status strings sent through statusChanged and compared by the indicator helpers at the end of
// this file.
const QString IDLE = QStringLiteral("idle");
const QString SYNCING = QStringLiteral("syncing");
const QString OFFLINE = QStringLiteral("offline");
const QString ERROR_STATE = QStringLiteral("error");
const QString CONFLICT = QStringLiteral("conflict");

// Counts a piece of work for as long as the coroutine frame holding it lives.
class BusyGuard
{
public:
    // The counter is shared by shared_ptr, so a guard in a frame that outlives the controller
    // still decrements live memory.
    BusyGuard(std::shared_ptr<int> count, SyncController* controller)
        : m_count(std::move(count)), m_controller(controller)
    {
        ++*m_count;
    }
    // Only the guard that brings the count to zero posts idle. The queued lambda checks isBusy
    // again when it runs, because new work may have started in between; suspendAndWait waits on
    // this signal.
    ~BusyGuard()
    {
        // Announced from the event loop, not from inside the ending coroutine's frame.
        if (--*m_count == 0 && m_controller)
            QMetaObject::invokeMethod(
                m_controller.data(),
                [controller = m_controller] {
                    if (controller && !controller->isBusy())
                        Q_EMIT controller->idle();
                },
                Qt::QueuedConnection);
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    std::shared_ptr<int> m_count;
    QPointer<SyncController> m_controller; // gone when the work outlives the controller
};

} // namespace

SyncController::SyncController(SyncControllerContext context, QObject* parent)
    : QObject(parent), m_ctx(context), m_periodic(context.timers.createTimer()),
      m_retry(context.timers.createTimer())
{
}

void SyncController::setConditions(const SyncConditions& conditions)
{
    m_conditions = conditions;
    updateReadiness();
}

void SyncController::setStatus(const QString& status)
{
    m_status = status;
    Q_EMIT statusChanged(status);
}

// The flag is cleared first, so every suspended coroutine returns at its next check instead of
// touching the destroyed controller; stop runs only if start did.
SyncController::~SyncController()
{
    *m_alive = false;
    if (m_ready)
        stop();
}

bool SyncController::periodicPending() const
{
    return m_periodic->isActive();
}

bool SyncController::retryPending() const
{
    return m_retry->isActive();
}

// m_ready is cleared before stop. The permanent m_shutDown flag then keeps updateReadiness from
// ever finding a way back to ready.
void SyncController::shutDown()
{
    m_shutDown = true;
    if (m_ready) {
        m_ready = false;
        stop();
    }
}

QCoro::Task<void> SyncController::shutDownAndWait()
{
    shutDown();
    auto waiting = suspendAndWait();
    co_await waiting;
}

// Each call adds one suspension, which one resume undoes. The loop checks isBusy again after each
// idle signal, because a run or pull can begin before this coroutine resumes; when nothing is in
// flight it returns without waiting.
QCoro::Task<void> SyncController::suspendAndWait()
{
    ++m_suspended;
    updateReadiness();
    while (isBusy()) {
        auto ended = qCoro(this, &SyncController::idle);
        co_await ended;
    }
}

void SyncController::resume()
{
    // Extra resume calls are ignored, so the count never goes below zero.
    if (m_suspended > 0)
        --m_suspended;
    updateReadiness();
}

void SyncController::updateReadiness()
{
    // Example: signed in with the key held but one suspension pending gives false; only the
    // matching resume makes it true and calls start.
    const bool ready = !m_shutDown && m_suspended == 0 && m_conditions.dbReady && m_conditions.signedIn &&
                       m_conditions.keyHeld;
    if (ready == m_ready) {
        // Another user may have signed in without the flags ever dropping.
        if (ready && m_channel && !m_channel->topic().contains(m_conditions.userId)) {
            unsubscribeRealtime();
            subscribeRealtime();
        }
        return;
    }
    m_ready = ready;
    if (ready)
        start();
    else
        stop();
}

// Resets the engine's column probes, routes the engine's sync trigger to forceSync, subscribes and
// launches the first run.
void SyncController::start()
{
    m_ctx.engine.resetColumnAwareCache();
    m_ctx.engine.observers().setSyncTrigger([this] { forceSync(); });
    subscribeRealtime();
    runSync();
}

void SyncController::stop()
{
    // The trigger is cleared first, so engine observers cannot call forceSync on a stopped
    // controller.
    m_ctx.engine.observers().setSyncTrigger({});
    m_periodic->stop();
    m_retry->stop();
    unsubscribeRealtime();
}

void SyncController::subscribeRealtime()
{
    const QString userId = m_conditions.userId;
    // Nothing happens without a realtime client or a user, or when a channel already exists; to
    // replace a channel, callers unsubscribe first.
    if (!m_ctx.realtime || userId.isEmpty() || m_channel)
        return;
    PostgresChangesBinding binding;
    binding.table = QStringLiteral("encrypted_entries");
    // Limits the feed to this user's rows; the topic also embeds the user id that updateReadiness
    // checks.
    binding.filter = QStringLiteral("user_id=eq.") + userId;
    m_channel = m_ctx.realtime->subscribe(
        QStringLiteral("encrypted_entries_changes:") + userId + u':' + newEntryId(), binding);
    connect(m_channel, &RealtimeChannel::change, this,
            [this](const RealtimeChange& change) { handleRealtimeChange(change); });
}

void SyncController::unsubscribeRealtime()
{
    if (m_ctx.realtime && m_channel)
        m_ctx.realtime->removeChannel(m_channel);
    m_channel.clear();
}

void SyncController::startPeriodic()
{
    m_periodic->start(PERIODIC_MS, [this] { runSync(); });
}

// Delays go 2000, 4000, 8000 … 256000 ms, then stay at 300000; m_pendingRetryMs records the delay
// just armed, while m_retryDelayMs already holds the next one.
void SyncController::startRetry()
{
    const qint64 delay = m_retryDelayMs;
    m_pendingRetryMs = delay;
    m_retryDelayMs = std::min(m_retryDelayMs * 2, LONGEST_RETRY_MS);
    m_retry->start(delay, [this] { runSync(); });
}

// Both timers are stopped before the run, so no timer fires a second run afterwards. If a run is
// already going, runSync returns at once and that run arms its own timer when it ends.
QCoro::Task<void> SyncController::forceSync()
{
    m_retryDelayMs = FIRST_RETRY_MS;
    m_periodic->stop();
    m_retry->stop();
    auto running = runSync();
    co_await running;
}

// Hiding does nothing. Showing while ready restarts the retry series and runs; the periodic timer
// is left as it is.
QCoro::Task<void> SyncController::setVisible(bool visible)
{
    if (!visible || !m_ready)
        co_return;
    m_retryDelayMs = FIRST_RETRY_MS;
    m_retry->stop();
    auto running = runSync();
    co_await running;
}

QCoro::Task<void> SyncController::runSync()
{
    // A request during a run is dropped, not queued: the run sets its own timer when it ends.
    if (!m_ready || m_running)
        co_return;
    m_running = true;
    // The guard and the alive copy live in this frame. isBusy stays true until the coroutine ends,
    // and the flag stays readable even if the controller is destroyed during an await.
    const BusyGuard busy(m_busy, this);
    const std::shared_ptr<bool> alive = m_alive;
    // A conflict status is kept through the run rather than replaced by syncing.
    if (m_status != CONFLICT)
        setStatus(SYNCING);

    std::optional<FullSyncResult> result;
    QString failure;
    try {
        auto syncing = m_ctx.engine.fullSync();
        result = co_await syncing;
    } catch (const std::exception& error) {
        // Any std::exception becomes the failure text; an empty result sends the run down the
        // failure path below.
        failure = QString::fromUtf8(error.what());
    }
    if (!*alive)
        co_return;
    if (!result && m_shutDown) {
        // Stopped by the shut-down (its requests were cancelled), not a failure to show or retry.
        m_running = false;
        co_return;
    }
    if (result) {
        auto finishing = afterSuccess(*result);
        co_await finishing;
    } else {
        auto finishing = afterFailure(failure);
        co_await finishing;
    }
    if (!*alive)
        co_return;
    m_running = false;
    // A failed run reports a zeroed result.
    Q_EMIT runFinished(result.has_value(), result.value_or(FullSyncResult{}));
}

// Does nothing while locked. Indexing errors are only logged with the given phrase, so they never
// turn a successful pull into a failure. The key is copied into the job, which runs on the
// database thread.
QCoro::Task<void> SyncController::reindexTags(const char* failurePhrase)
{
    const crypto::SharedKey key = m_ctx.engine.masterKey();
    if (!key)
        co_return;
    try {
        auto opening = m_ctx.localDb.getDb();
        const bridge::DatabaseHandle db = co_await opening;
        auto indexing =
            db.job([key](bridge::Connection& c) { return store::indexDirtyEntryTags(c, key->view()); });
        co_await indexing;
    } catch (const std::exception& error) {
        qWarning() << failurePhrase << error.what();
    }
}

// Errors from opening the database or from counting propagate; each caller catches them.
QCoro::Task<qint64> SyncController::countConflicts()
{
    auto opening = m_ctx.localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    auto counting = db.job([](bridge::Connection& c) { return store::getConflictCount(c); });
    const qint64 count = co_await counting;
    co_return count;
}

QCoro::Task<void> SyncController::afterSuccess(FullSyncResult result)
{
    // When entries were pulled, tagsChanged is sent twice: once after reindexing and once after
    // the settings step.
    const std::shared_ptr<bool> alive = m_alive;
    if (result.pulled > 0) {
        Q_EMIT entriesPulled();
        auto indexing = reindexTags("Tag indexing after pull failed:");
        co_await indexing;
        if (!*alive)
            co_return;
        Q_EMIT tagsChanged();
    }
    if (m_ctx.adoptSyncedSettings) {
        auto hydrating = m_ctx.adoptSyncedSettings();
        co_await hydrating;
        if (!*alive)
            co_return;
    }
    Q_EMIT tagsChanged();

    Q_EMIT conflictCountChanged(static_cast<int>(result.conflictCount));
    // A success ends the retry series, so the next failure waits 2000 ms again.
    m_retryDelayMs = FIRST_RETRY_MS;
    m_retry->stop();
    setStatus(result.conflictCount > 0 ? CONFLICT : IDLE);
    // Stopped meanwhile (signed out, locked): no timer outlives readiness.
    if (m_ready)
        startPeriodic();
}

QCoro::Task<void> SyncController::afterFailure(QString message)
{
    const std::shared_ptr<bool> alive = m_alive;
    qWarning() << "Sync error:" << message;
    // isNetworkError picks offline over error. A positive local conflict count outranks both, and
    // if the count itself throws, the plain status is used.
    const bool network = isNetworkError(message);
    const QString plain = network ? OFFLINE : ERROR_STATE;
    try {
        auto counting = countConflicts();
        const qint64 count = co_await counting;
        if (!*alive)
            co_return;
        Q_EMIT conflictCountChanged(static_cast<int>(count));
        setStatus(count > 0 ? CONFLICT : plain);
    } catch (const std::exception&) {
        if (!*alive)
            co_return;
        setStatus(plain);
    }
    // After a failure only the retry timer runs, and it is armed only while ready, so a stop
    // during the run leaves no timer.
    m_periodic->stop();
    if (m_ready)
        startRetry();
}

QCoro::Task<void> SyncController::handleRealtimeChange(RealtimeChange change)
{
    // The echo check needs both fields; a change that lacks either is pulled.
    const QString id = change.newRecord.value(QStringLiteral("id")).toString();
    const QString updatedAt = change.newRecord.value(QStringLiteral("updated_at")).toString();
    // The echo of this device's own push.
    if (!id.isEmpty() && !updatedAt.isEmpty() && m_ctx.engine.wasRecentlyPushed(id, updatedAt))
        co_return;
    // There is no m_running check here, so a pull can overlap a full run; the busy guard counts
    // both.
    if (!m_ready)
        co_return;
    const BusyGuard busy(m_busy, this);
    const std::shared_ptr<bool> alive = m_alive;
    try {
        // Pending edits held by the observers are flushed before pulling.
        auto flushing = m_ctx.engine.observers().flushAllPending();
        co_await flushing;
        if (!*alive)
            co_return;
        // The pull itself tells open editors without a pending edit about replaced entries.
        auto pulling = m_ctx.engine.pullRemoteEntries(std::nullopt, SyncEngine::Reach::FromWatermark);
        const PullResult pull = co_await pulling;
        if (!*alive)
            co_return;
        Q_EMIT realtimePulled(pull.pulled);
        if (pull.pulled > 0) {
            Q_EMIT entriesPulled();
            auto indexing = reindexTags("Tag indexing after realtime pull failed:");
            co_await indexing;
            if (!*alive)
                co_return;
            Q_EMIT tagsChanged();
        }
        auto counting = countConflicts();
        const qint64 count = co_await counting;
        if (!*alive)
            co_return;
        Q_EMIT conflictCountChanged(static_cast<int>(count));
        // Only a conflict status is cleared here; offline, error or syncing stay until the next
        // run sets its own.
        if (count > 0)
            setStatus(CONFLICT);
        else if (m_status == CONFLICT)
            setStatus(IDLE);
    } catch (const std::exception& error) {
        // Errors after destruction or shut-down are dropped without a warning.
        if (*alive && !m_shutDown)
            qWarning() << "Realtime sync error:" << error.what();
    }
}

// Example: ("error", 2) gives "conflict", ("conflict", 0) gives "idle" and ("offline", 0) stays
// "offline".
QString syncIndicatorState(const QString& status, int conflictCount)
{
    if (conflictCount > 0)
        return CONFLICT;
    if (status == CONFLICT)
        return IDLE;
    return status;
}

// Any state not listed, "idle" included, reads as "Synced".
QString syncIndicatorLabel(const QString& state)
{
    if (state == SYNCING)
        return QStringLiteral("Syncing...");
    if (state == ERROR_STATE)
        return QStringLiteral("Sync error");
    if (state == OFFLINE)
        return QStringLiteral("Offline");
    if (state == CONFLICT)
        return QStringLiteral("Conflict - tap to resolve");
    return QStringLiteral("Synced");
}

} // namespace penlet::sync
