#include "core/common/Timers.h"
#include "core/crypto/Envelope.h"
#include "core/store/EntryRepository.h"
#include "core/store/SettingsRows.h"
#include "core/store/SyncBookkeeping.h"
#include "core/store/TagOrder.h"
#include "core/sync/SyncEngine.h"
#include "SharedServerTest.h"
#include "support/Await.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "SyncDevice.h"

#include <gtest/gtest.h>

namespace penlet {
namespace {

using penlet::test::await;

using SyncTest = penlet::test::SharedServerTest;

TEST_F(SyncTest, EditsTravelBothWays)
{
    Device a(*server, QStringLiteral("travel@example.org"));
    Device b(*server, QStringLiteral("travel@example.org"));
    const QString id = a.create(QStringLiteral("# From A\nfirst"));

    const sync::FullSyncResult first = a.sync();
    EXPECT_EQ(first.pushed, 1);
    EXPECT_EQ(first.pulled, 0); // the echo of its own push is skipped
    EXPECT_EQ(a.row(id)->syncStatus, QStringLiteral("synced"));

    EXPECT_EQ(b.sync().pulled, 1);
    EXPECT_EQ(b.text(id), QStringLiteral("# From A\nfirst"));
    EXPECT_EQ(b.sync().pulled, 0); // nothing newer than the mark

    b.edit(id, QStringLiteral("# From A\nand B"));
    EXPECT_EQ(b.sync().pushed, 1);
    EXPECT_EQ(a.sync().pulled, 1);
    EXPECT_EQ(a.text(id), QStringLiteral("# From A\nand B"));
    EXPECT_EQ(a.row(id)->syncStatus, QStringLiteral("synced"));
}

TEST_F(SyncTest, ConcurrentBodyEditsBecomeAConflictKeepingBothTexts)
{
    Device a(*server, QStringLiteral("conflict@example.org"));
    Device b(*server, QStringLiteral("conflict@example.org"));
    const QString id = a.create(QStringLiteral("base"));
    a.sync();
    b.sync();

    a.edit(id, QStringLiteral("written on A"));
    b.edit(id, QStringLiteral("written on B"));
    EXPECT_EQ(a.sync().pushed, 1);
    const sync::FullSyncResult second = b.sync();
    EXPECT_EQ(second.pushed, 0);
    EXPECT_EQ(second.conflictCount, 1);

    const store::EntryRecord local = *b.row(id);
    EXPECT_EQ(local.syncStatus, QStringLiteral("conflict"));
    EXPECT_EQ(b.text(id), QStringLiteral("written on B"));
    ASSERT_TRUE(local.conflictRemoteBlob && local.conflictRemoteNonce);
    EXPECT_EQ(crypto::decrypt({*local.conflictRemoteBlob, *local.conflictRemoteNonce}, b.key),
              QStringLiteral("written on A"));
    EXPECT_EQ(a.text(id), QStringLiteral("written on A")); // nothing overwrote A's version
}

// B stamps its entry before A's, but it reaches the server after A's pull moved past that stamp.
TEST_F(SyncTest, ARowThatLandsBehindTheWatermarkStillArrives)
{
    Device a(*server, QStringLiteral("late@example.org"));
    Device b(*server, QStringLiteral("late@example.org"));
    const QString late = b.create(QStringLiteral("stamped first, sent last"));
    a.clock.set(b.clock.now().addSecs(30));
    const QString early = a.create(QStringLiteral("stamped last, sent first"));
    a.sync();
    EXPECT_EQ(b.sync().pulled, 1);

    const sync::FullSyncResult again = a.sync();
    EXPECT_EQ(again.pulled, 1);
    EXPECT_EQ(a.text(late), QStringLiteral("stamped first, sent last"));
    EXPECT_EQ(a.row(early)->syncStatus, QStringLiteral("synced"));
    EXPECT_EQ(a.sync().pulled, 0);
}

// A pin on one device and an icon on the other, same body: no conflict; the later writer's
// metadata win on both devices, whichever of the two pushes first.
TEST_F(SyncTest, MetadataOnlyDifferencesFastForward)
{
    struct Case
    {
        const char* name;
        qint64 pinAtMs;  // on A, which pushes first
        qint64 iconAtMs; // on B, which pushes second
    };
    const Case cases[] = {
        {"the second pusher wrote later", 1000, 2000},
        {"the first pusher wrote later", 2000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString email = QStringLiteral("metadata-%1@example.org").arg(c.pinAtMs);
        Device a(*server, email);
        Device b(*server, email);
        const QString id = a.create(QStringLiteral("same body"));
        b.clock.set(a.clock.now()); // one time line, so that "later" is decided by the table alone
        a.sync();
        b.sync();

        a.clock.advanceMs(c.pinAtMs);
        a.onDb([&a, id](bridge::Connection& db) { store::pinEntry(db, a.clock, id); });
        b.clock.advanceMs(c.iconAtMs);
        b.onDb([&b, id](bridge::Connection& db) {
            store::updateEntryIcon(db, b.clock, id, QStringLiteral("star"));
        });
        a.sync();
        EXPECT_EQ(b.sync().conflictCount, 0);

        for (Device* d : {&a, &b})
            d->clock.advanceMs(6000); // past the echo window
        a.sync();
        b.sync();
        const store::EntryRecord onA = *a.row(id);
        const store::EntryRecord onB = *b.row(id);
        EXPECT_EQ(onA.syncStatus, QStringLiteral("synced"));
        EXPECT_EQ(onB.syncStatus, QStringLiteral("synced"));
        EXPECT_EQ(onA.updatedAt, onB.updatedAt);
        const bool iconWins = c.iconAtMs > c.pinAtMs;
        for (const store::EntryRecord& row : {onA, onB}) {
            EXPECT_EQ(row.icon.has_value(), iconWins);
            EXPECT_EQ(row.pinnedAt.has_value(), !iconWins);
        }
        EXPECT_EQ(a.text(id), QStringLiteral("same body"));
        EXPECT_EQ(b.text(id), QStringLiteral("same body"));
    }
}

// A device without its key cannot compare texts and stashes a conflict; once the key is back the
// next sync finds both texts equal and heals it without asking anybody.
TEST_F(SyncTest, IdenticalTextsHeal)
{
    Device a(*server, QStringLiteral("heal@example.org"));
    Device b(*server, QStringLiteral("heal@example.org"));
    const QString id = a.create(QStringLiteral("base"));
    a.sync();
    b.sync();

    a.edit(id, QStringLiteral("same words"));
    b.edit(id, QStringLiteral("same words\n"));
    a.sync();
    const QByteArray key = b.key;
    b.key.clear();
    EXPECT_EQ(b.sync().conflictCount, 1);

    b.key = key;
    EXPECT_EQ(b.sync().conflictCount, 0);
    const store::EntryRecord healed = *b.row(id);
    EXPECT_EQ(healed.syncStatus, QStringLiteral("synced"));
    EXPECT_EQ(healed.updatedAt, a.row(id)->updatedAt);
    EXPECT_EQ(healed.baseUpdatedAt, healed.updatedAt);
    EXPECT_EQ(b.text(id), QStringLiteral("same words\n")); // its own body stays
}

// B's controller runs with real timers; A's edits reach it through the realtime feed alone, long
// before its next periodic run. B's own pushes come back over the feed too, and cause no pull.
TEST_F(SyncTest, RealtimeBringsEditsWithinTwoSecondsAndIgnoresOurOwnEcho)
{
    Device a(*server, QStringLiteral("live@example.org"));
    Device b(*server, QStringLiteral("live@example.org"));
    b.clock.set(a.clock.now());
    sync::SyncController& controller = b.startController(systemTimers());
    ASSERT_TRUE(waitUntil([&] {
        return controller.channel() && controller.channel()->status() == u"SUBSCRIBED" &&
               !controller.isRunning();
    }));
    int realtimePulls = 0;
    QObject::connect(&controller, &sync::SyncController::realtimePulled, [&](int) { ++realtimePulls; });

    const QString id = a.create(QStringLiteral("# Live\nfrom A"));
    a.sync();
    QElapsedTimer arrival;
    arrival.start();
    ASSERT_TRUE(waitUntil([&] { return b.row(id).has_value(); }, 2000));
    EXPECT_LT(arrival.elapsed(), 2000);
    EXPECT_EQ(b.text(id), QStringLiteral("# Live\nfrom A"));
    // The row is stored before the pull that brought it has ended and announced itself.
    EXPECT_TRUE(waitUntil([&] { return realtimePulls == 1; }, 2000));
    EXPECT_EQ(realtimePulls, 1);
    EXPECT_TRUE(controller.periodicPending()); // no full run was needed

    a.edit(id, QStringLiteral("# Live\nedited on A"));
    a.sync();
    ASSERT_TRUE(waitUntil([&] { return b.text(id) == u"# Live\nedited on A"; }, 2000));
    EXPECT_TRUE(waitUntil([&] { return realtimePulls == 2; }, 2000));
    const int before = realtimePulls;

    b.clock.set(a.clock.now()); // clocks that agree: B's edit is the newest version
    b.edit(id, QStringLiteral("# Live\nedited on B"));
    await(controller.forceSync());
    EXPECT_EQ(b.row(id)->syncStatus, QStringLiteral("synced"));
    waitUntil([] { return false; }, 1000); // the echo arrives meanwhile
    EXPECT_EQ(realtimePulls, before);
    EXPECT_EQ(b.session->app.syncStatus(), QStringLiteral("idle"));
}

TEST_F(SyncTest, DeletedForeverStaysDeleted)
{
    Device a(*server, QStringLiteral("forever@example.org"));
    Device b(*server, QStringLiteral("forever@example.org"));
    const QString id = a.create(QStringLiteral("short-lived"));
    a.sync();
    b.sync();

    a.clock.advanceMs(1000);
    a.onDb([&a, id](bridge::Connection& db) { store::permanentlyDeleteEntry(db, a.clock, id); });
    a.sync();
    EXPECT_TRUE(a.onDb([](bridge::Connection& db) { return store::getPendingDeletionIds(db); }).isEmpty());

    // B still has it as last pulled; its later edit cannot be pushed and never comes back to A.
    EXPECT_EQ(b.sync().pulled, 0);
    ASSERT_TRUE(b.row(id));
    b.edit(id, QStringLiteral("edited after the deletion"));
    EXPECT_EQ(b.sync().pushed, 0);
    EXPECT_EQ(b.row(id)->syncStatus, QStringLiteral("dirty"));

    a.sync();
    await(a.engine->pullRemoteEntries(QString())); // from the very beginning
    EXPECT_FALSE(a.row(id));
}

// Both change the same entry before syncing; the second to sync keeps both texts in conflict.
// Each way of resolving it is pushed and ends with one text on both devices.
TEST_F(SyncTest, ResolvedConflictsPushAndConverge)
{
    using Resolve = std::function<void(bridge::Connection&, Device&, const QString&)>;
    const struct
    {
        const char* name;
        Resolve resolve;
        QString expected;
        int pushed;
    } cases[] = {
        {"keep mine",
         [](bridge::Connection& db, Device& d, const QString& id) {
             store::resolveConflictKeepMine(db, d.clock, id);
         },
         QStringLiteral("written on B"), 1},
        {"use remote",
         [](bridge::Connection& db, Device&, const QString& id) { store::resolveConflictUseRemote(db, id); },
         QStringLiteral("written on A"), 0},
        {"merged",
         [](bridge::Connection& db, Device& d, const QString& id) {
             store::resolveConflictWithMerged(db, d.clock, id, QStringLiteral("written on A\nwritten on B"),
                                              d.key);
         },
         QStringLiteral("written on A\nwritten on B"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString email = QStringLiteral("resolve-%1@example.org").arg(c.pushed * 10 + c.expected.size());
        Device a(*server, email);
        Device b(*server, email);
        const QString id = a.create(QStringLiteral("base"));
        b.clock.set(a.clock.now());
        a.sync();
        b.sync();
        a.edit(id, QStringLiteral("written on A"));
        b.edit(id, QStringLiteral("written on B"));
        a.sync();
        ASSERT_EQ(b.sync().conflictCount, 1);

        b.clock.advanceMs(1000);
        b.onDb([&](bridge::Connection& db) { c.resolve(db, b, id); });
        const sync::FullSyncResult pushed = b.sync();
        EXPECT_EQ(pushed.pushed, c.pushed);
        EXPECT_EQ(pushed.conflictCount, 0);
        for (Device* d : {&a, &b})
            d->clock.advanceMs(6000); // past the echo window
        a.sync();
        b.sync();
        for (Device* d : {&a, &b}) {
            EXPECT_EQ(d->text(id), c.expected);
            EXPECT_EQ(d->row(id)->syncStatus, QStringLiteral("synced"));
        }
        EXPECT_EQ(a.row(id)->updatedAt, b.row(id)->updatedAt);
    }
}

// A synchronised setting and the tag order, changed on both devices: whichever changed last wins
// everywhere, whichever device syncs first.
TEST_F(SyncTest, SettingsAndTagOrderConvergeToTheLastWriter)
{
    const struct
    {
        const char* name;
        qint64 aAtMs;
        qint64 bAtMs;
    } cases[] = {{"the device syncing second wrote later", 1000, 2000},
                 {"the device syncing first wrote later", 2000, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString email = QStringLiteral("settings-%1@example.org").arg(c.aAtMs);
        Device a(*server, email);
        Device b(*server, email);
        b.clock.set(a.clock.now());
        const auto write = [](Device& d, qint64 atMs, const QString& size, const QStringList& order) {
            d.clock.advanceMs(atMs);
            d.onDb([&](bridge::Connection& db) {
                store::setSetting(db, d.clock, QStringLiteral("editorFontSize"), size);
                store::setTagOrder(db, d.clock, QString(), order);
            });
        };
        write(a, c.aAtMs, QStringLiteral("18"), {QStringLiteral("alpha"), QStringLiteral("beta")});
        write(b, c.bAtMs, QStringLiteral("20"), {QStringLiteral("beta"), QStringLiteral("alpha")});
        a.sync();
        b.sync();
        a.sync();
        const bool bWins = c.bAtMs > c.aAtMs;
        for (Device* d : {&a, &b}) {
            EXPECT_EQ(d->onDb([](bridge::Connection& db) {
                return store::getSetting(db, QStringLiteral("editorFontSize"));
            }),
                      bWins ? QStringLiteral("20") : QStringLiteral("18"));
            const store::TagOrderMap order =
                d->onDb([](bridge::Connection& db) { return store::getTagOrderMap(db); });
            EXPECT_EQ(order.value(QString()).indexOf(QStringLiteral("beta")), bWins ? 0 : 1);
        }
    }
}

// A server that goes away: "offline", retries after 2, 4, 8 s on the controller's clock, the edit
// kept, and everything converges once the server is back.
TEST(SyncRecoveryTest, OfflineRetriesThenConverges)
{
    penlet::test::ServerProcess server({"--resend-interval", "0"});
    Device a(server, QStringLiteral("offline@example.org"));
    Device b(server, QStringLiteral("offline@example.org"));
    ManualTimers timers(a.clock);
    sync::SyncController& controller = a.startController(timers, false);
    ASSERT_EQ(a.session->app.syncStatus(), QStringLiteral("idle"));

    const int port = server.port();
    server.stop();
    const QString id = a.create(QStringLiteral("written while offline"));
    await(controller.forceSync());
    EXPECT_EQ(a.session->app.syncStatus(), QStringLiteral("offline"));
    for (const qint64 delay : {2000, 4000, 8000}) {
        ASSERT_EQ(timers.nextDueInMs(), delay);
        timers.advanceMs(delay);
        a.settle();
        EXPECT_EQ(a.session->app.syncStatus(), QStringLiteral("offline"));
        EXPECT_EQ(a.row(id)->syncStatus, QStringLiteral("dirty"));
    }

    penlet::test::ServerProcess again({"--listen", "127.0.0.1:" + std::to_string(port)}, server.dataDir());
    timers.advanceMs(16000);
    a.settle();
    EXPECT_EQ(a.session->app.syncStatus(), QStringLiteral("idle"));
    EXPECT_EQ(a.row(id)->syncStatus, QStringLiteral("synced"));
    EXPECT_TRUE(controller.periodicPending());
    EXPECT_EQ(b.sync().pulled, 1);
    EXPECT_EQ(b.text(id), QStringLiteral("written while offline"));
}

// The server stored a push but died before answering it: the device still holds the entry as
// unsent. Its next push must recognise its own write: no duplicate, nothing lost.
TEST(SyncRecoveryTest, APushWhoseAnswerWasLostIsNotRepeated)
{
    const struct
    {
        const char* name;
        bool known; // an update of an entry the server had, else a first insert
    } cases[] = {{"insert", false}, {"update", true}};
    penlet::test::ServerProcess server({"--resend-interval", "0"});
    const int port = server.port();
    std::unique_ptr<penlet::test::ServerProcess> running;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const penlet::test::ServerProcess& current = running ? *running : server;
        const QString email = QStringLiteral("lost-%1@example.org").arg(c.known);
        Device a(current, email);
        Device b(current, email);
        const QString id = a.create(QStringLiteral("first"));
        QString base;
        if (c.known) {
            a.sync();
            base = a.row(id)->updatedAt;
            a.edit(id, QStringLiteral("second"));
        }
        a.sync();
        // Back to the state before the answer arrived.
        a.onDb([&](bridge::Connection& db) {
            db.run(
                QStringLiteral("UPDATE entries SET sync_status = 'dirty', base_updated_at = ? WHERE id = ?"),
                {c.known ? QVariant(base) : QVariant(), id});
        });
        if (running)
            running->crash();
        else
            server.crash();
        running = std::make_unique<penlet::test::ServerProcess>(
            std::vector<std::string>{"--listen", "127.0.0.1:" + std::to_string(port), "--resend-interval",
                                     "0"},
            server.dataDir());

        a.clock.advanceMs(6000); // past the echo window
        const sync::FullSyncResult again = a.sync();
        EXPECT_EQ(again.conflictCount, 0);
        const store::EntryRecord mine = *a.row(id);
        EXPECT_EQ(mine.syncStatus, QStringLiteral("synced"));
        EXPECT_EQ(mine.baseUpdatedAt, mine.updatedAt);
        EXPECT_EQ(b.sync().pulled, 1); // one row, not two
        EXPECT_EQ(b.text(id), a.text(id));
        EXPECT_EQ(b.row(id)->updatedAt, mine.updatedAt);
    }
}

} // namespace
} // namespace penlet
