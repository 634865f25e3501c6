#include "EngineFixture.h"

#include "core/common/MemoryPreferenceStorage.h"
#include "core/session/AppStoreForwarding.h"
#include "core/shell/AppStore.h"
#include "core/store/SyncBookkeeping.h"
#include "core/sync/SyncController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace penlet::sync::test {
namespace {

class SyncControllerTest : public EngineFixture
{
protected:
    MemoryPreferenceStorage preferences;
    shell::AppStore app{preferences};
    std::unique_ptr<SyncController> owned = session::makeSyncController(engine, app, localDb, timers);
    SyncController& controller = *owned;

    // Signed in, unlocked and the database open: the controller starts and runs at once.
    void becomeReady()
    {
        penlet::test::await(localDb.getDb());
        app.setAuth(true, USER);
        app.setMasterKey(crypto::MasterKey::fromBytes(key));
        app.setDbReady(true);
        settle();
    }

    // Lets a run started by a timer or a signal finish.
    void settle()
    {
        QElapsedTimer waited;
        waited.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        } while (controller.isRunning() && waited.elapsed() < 10000);
        QCoreApplication::processEvents();
    }

    void advance(qint64 ms)
    {
        timers.advanceMs(ms);
        settle();
    }

    // Each pull asks once for the whole rows newer than its watermark (and may first list versions).
    int pulls() const
    {
        int count = 0;
        for (const HttpRequest& request : backend.requests)
            if (request.method == "GET" && request.url.path().endsWith(u"/encrypted_entries") &&
                request.url.query().contains(u"encrypted_blob") && !request.url.query().contains(u"id=in."))
                ++count;
        return count;
    }

    // A run whose database jobs are all done and whose backend answers at once can end before the
    // call that started it returns; a test that looks at a run in flight holds its first request.
    void holdTheNextRun()
    {
        backend.holdIf = [](const HttpRequest&) { return true; };
    }
    void releaseTheRun()
    {
        backend.holdIf = nullptr;
        backend.release();
    }
};

TEST_F(SyncControllerTest, RunsWhenReadyThenEveryThirtySeconds)
{
    EXPECT_FALSE(controller.isReady());
    penlet::test::await(controller.runSync());
    EXPECT_EQ(backend.requests.size(), 0); // not ready: nothing happens

    QStringList statuses; // each change once (the signal also fires for the conflict count)
    QObject::connect(&app, &shell::AppStore::syncStatusChanged, [&] {
        if (statuses.isEmpty() || statuses.last() != app.syncStatus())
            statuses << app.syncStatus();
    });
    const QString id = createNote(QStringLiteral("hello"));
    becomeReady();
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("syncing"), QStringLiteral("idle")}));
    EXPECT_EQ(row(id)->syncStatus, QStringLiteral("synced"));
    EXPECT_TRUE(controller.periodicPending());
    EXPECT_FALSE(controller.retryPending());
    EXPECT_EQ(timers.nextDueInMs(), SyncController::PERIODIC_MS);

    const int before = pulls();
    advance(SyncController::PERIODIC_MS - 1);
    EXPECT_EQ(pulls(), before);
    advance(1);
    EXPECT_EQ(pulls(), before + 1);
    EXPECT_EQ(timers.nextDueInMs(), SyncController::PERIODIC_MS);

    // The engine's trigger is the controller's forced run; signing out unregisters it and stops
    // both timers.
    engine.observers().triggerSync();
    settle();
    EXPECT_EQ(pulls(), before + 2);
    app.setAuth(false, std::nullopt);
    EXPECT_FALSE(controller.periodicPending());
    engine.observers().triggerSync();
    settle();
    EXPECT_EQ(pulls(), before + 2);
}

TEST_F(SyncControllerTest, FailuresBackOffAndReportOfflineOrError)
{
    struct Case
    {
        const char* name;
        std::function<void()> breakIt;
        QString status;
    };
    const Case cases[] = {
        {"no connection", [&] { backend.offline = true; }, QStringLiteral("offline")},
        {"the backend refuses",
         [&] {
             backend.intercept = [](const HttpRequest&) -> std::optional<HttpResponse> {
                 return jsonResponse(
                     500, QJsonObject{{QStringLiteral("message"), QStringLiteral("internal error")}});
             };
         },
         QStringLiteral("error")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        if (!controller.isReady())
            becomeReady();
        else
            penlet::test::await(controller.forceSync());
        EXPECT_EQ(app.syncStatus(), c.status);
        EXPECT_FALSE(controller.periodicPending());
        // 2, 4, 8 … 256 s, then every 5 minutes.
        for (const qint64 delay : {2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 300000, 300000}) {
            ASSERT_EQ(timers.nextDueInMs(), delay);
            const int before = static_cast<int>(backend.requests.size());
            advance(delay);
            EXPECT_GT(static_cast<int>(backend.requests.size()), before);
            EXPECT_EQ(app.syncStatus(), c.status);
        }
        // Pressing the indicator retries now and restarts the series.
        penlet::test::await(controller.forceSync());
        EXPECT_EQ(timers.nextDueInMs(), 2000);
        advance(2000);
        EXPECT_EQ(timers.nextDueInMs(), 4000);
        // Showing the window does the same.
        penlet::test::await(controller.setVisible(true));
        EXPECT_EQ(timers.nextDueInMs(), 2000);

        backend.offline = false;
        backend.intercept = nullptr;
        advance(2000);
        EXPECT_EQ(app.syncStatus(), QStringLiteral("idle"));
        EXPECT_TRUE(controller.periodicPending());
        EXPECT_FALSE(controller.retryPending());
        EXPECT_EQ(controller.nextRetryDelayMs(), 2000);
    }
}

TEST_F(SyncControllerTest, ARunInProgressDropsFurtherRequests)
{
    becomeReady();
    const int before = pulls();
    holdTheNextRun();
    auto first = controller.runSync();
    ASSERT_TRUE(backend.waitForHeld());
    auto second = controller.forceSync(); // cancels the timers, starts nothing
    EXPECT_FALSE(controller.periodicPending());
    releaseTheRun();
    penlet::test::await(std::move(first));
    penlet::test::await(std::move(second));
    EXPECT_EQ(pulls(), before + 1);
    EXPECT_TRUE(controller.periodicPending()); // the run that ended set its own timer
}

TEST_F(SyncControllerTest, ConflictsShowAndHealthyRunsKeepShowingThem)
{
    const QString id = createNote(QStringLiteral("mine"));
    becomeReady();
    backend.entries().first() =
        remoteRow(id, QStringLiteral("theirs"), QStringLiteral("2030-01-01T00:00:00.000Z"));
    edit(id, QStringLiteral("mine, edited"));
    penlet::test::await(controller.forceSync());
    EXPECT_EQ(app.syncStatus(), QStringLiteral("conflict"));
    EXPECT_EQ(app.conflictCount(), 1);

    QStringList statuses;
    QObject::connect(&app, &shell::AppStore::syncStatusChanged, [&] { statuses << app.syncStatus(); });
    penlet::test::await(controller.forceSync());
    EXPECT_FALSE(statuses.contains(QStringLiteral("syncing"))); // a run in conflict keeps showing it

    // Failing while in conflict still shows the conflict.
    backend.offline = true;
    penlet::test::await(controller.forceSync());
    EXPECT_EQ(app.syncStatus(), QStringLiteral("conflict"));

    backend.offline = false;
    onDb([id](bridge::Connection& db) { store::resolveConflictUseRemote(db, id); });
    penlet::test::await(controller.forceSync());
    EXPECT_EQ(app.syncStatus(), QStringLiteral("idle"));
    EXPECT_EQ(app.conflictCount(), 0);
}

TEST_F(SyncControllerTest, RealtimeChangesPullUnlessTheyEchoOurOwnPush)
{
    const QString id = createNote(QStringLiteral("mine"));
    becomeReady();
    const QJsonObject pushed = *remote(id);
    quint64 version = app.syncVersion();

    // Our own push coming back within the echo window: nothing is pulled.
    int before = pulls();
    penlet::test::await(controller.handleRealtimeChange({QStringLiteral("UPDATE"), {}, {}, pushed, {}}));
    EXPECT_EQ(pulls(), before);

    // Another device's write: pulled and announced, and an open editor without a pending edit is
    // shown the new row (once); one with a pending edit is left alone.
    const QString other = QStringLiteral("22222222-2222-4222-8222-222222222222");
    bool pending = false;
    QStringList shown;
    int flushes = 0;
    const auto unregister = engine.observers().registerObserver(
        other, EntryObserver{[&]() -> QCoro::Task<void> {
                                 ++flushes;
                                 co_return;
                             },
                             [&] { return pending; },
                             [&](const store::EntryRecord& row) { shown << row.updatedAt; }});
    backend.entries().append(
        remoteRow(other, QStringLiteral("from elsewhere"), QStringLiteral("2030-01-01T00:00:00.000Z")));
    penlet::test::await(
        controller.handleRealtimeChange({QStringLiteral("INSERT"), {}, {}, backend.entries().last(), {}}));
    EXPECT_EQ(pulls(), before + 1);
    EXPECT_EQ(text(other), QStringLiteral("from elsewhere"));
    EXPECT_GT(app.syncVersion(), version);
    EXPECT_EQ(flushes, 1); // editors save first
    EXPECT_EQ(shown, QStringList{QStringLiteral("2030-01-01T00:00:00.000Z")});
    pending = true;
    *remote(other) = remoteRow(other, QStringLiteral("again"), QStringLiteral("2030-01-02T00:00:00.000Z"));
    penlet::test::await(
        controller.handleRealtimeChange({QStringLiteral("UPDATE"), {}, {}, *remote(other), {}}));
    EXPECT_EQ(shown.size(), 1);
    unregister();

    // A deletion carries no row: a pull that finds nothing new.
    version = app.syncVersion();
    before = pulls();
    penlet::test::await(controller.handleRealtimeChange({QStringLiteral("DELETE"), {}, {}, {}, pushed}));
    EXPECT_EQ(pulls(), before + 1);
    EXPECT_EQ(app.syncVersion(), version);

    // Past 5 s the same version is no longer recognised as an echo.
    clock.advanceMs(5000);
    before = pulls();
    penlet::test::await(controller.handleRealtimeChange({QStringLiteral("UPDATE"), {}, {}, pushed, {}}));
    EXPECT_EQ(pulls(), before + 1);

    // A failed realtime pull is only logged.
    backend.offline = true;
    penlet::test::await(controller.handleRealtimeChange({QStringLiteral("UPDATE"), {}, {}, {}, {}}));
    EXPECT_EQ(app.syncStatus(), QStringLiteral("idle"));
}

TEST(RealtimeBackoff, OneTwoFiveThenTenSeconds)
{
    const int expected[] = {1000, 2000, 5000, 10000, 10000, 10000};
    for (int attempt = 0; attempt < 6; ++attempt)
        EXPECT_EQ(realtimeBackoffMs(attempt), expected[attempt]) << attempt;
}

TEST(SyncIndicator, StateAndLabel)
{
    const struct
    {
        QString status;
        int conflicts;
        QString state;
        QString label;
    } cases[] = {
        {QStringLiteral("idle"), 0, QStringLiteral("idle"), QStringLiteral("Synced")},
        {QStringLiteral("syncing"), 0, QStringLiteral("syncing"), QStringLiteral("Syncing...")},
        {QStringLiteral("syncing"), 2, QStringLiteral("conflict"),
         QStringLiteral("Conflict - tap to resolve")},
        {QStringLiteral("conflict"), 0, QStringLiteral("idle"), QStringLiteral("Synced")},
        {QStringLiteral("offline"), 0, QStringLiteral("offline"), QStringLiteral("Offline")},
        {QStringLiteral("error"), 0, QStringLiteral("error"), QStringLiteral("Sync error")},
    };
    for (const auto& c : cases) {
        const QString state = syncIndicatorState(c.status, c.conflicts);
        EXPECT_EQ(state, c.state) << c.status.toStdString();
        EXPECT_EQ(syncIndicatorLabel(state), c.label);
    }
}

// Closing: a run in flight keeps the controller busy until it ends; after shutDown nothing starts
// again, whatever the readiness does.
TEST_F(SyncControllerTest, ShutDownStopsForGoodAndBusyCoversTheRunInFlight)
{
    becomeReady();
    EXPECT_FALSE(controller.isBusy());
    holdTheNextRun();
    auto running = controller.forceSync();
    ASSERT_TRUE(backend.waitForHeld());
    EXPECT_TRUE(controller.isBusy());
    controller.shutDown();
    releaseTheRun();
    penlet::test::await(std::move(running));
    EXPECT_FALSE(controller.isBusy());
    EXPECT_FALSE(controller.isReady());
    EXPECT_FALSE(controller.periodicPending());
    EXPECT_FALSE(controller.retryPending());

    const int before = pulls();
    app.setDbReady(false);
    app.setDbReady(true);
    settle();
    penlet::test::await(controller.forceSync());
    advance(SyncController::PERIODIC_MS);
    EXPECT_EQ(pulls(), before);
}

} // namespace
} // namespace penlet::sync::test
