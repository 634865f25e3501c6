// The realtime client against penlet-server: joining, heartbeats, the row changes the sync
// controller consumes, token updates, leaving, and reconnecting after the server went away.
#include "SyncDevice.h"

#include "core/common/Ids.h"
#include "core/sync/RealtimeClient.h"

#include <QSignalSpy>

namespace penlet {
namespace {

class RealtimeTest : public ::testing::Test
{
protected:
    // Declared first because members are initialized in declaration order and `device` below needs
    // this server running; it is held by pointer so a test can stop it and start another on the
    // same port and data directory.
    std::unique_ptr<penlet::test::ServerProcess> server = std::make_unique<penlet::test::ServerProcess>();
    Device device{*server, QStringLiteral("feed@example.org")};
    sync::RealtimeClient& realtime = device.session->backend.realtime();
    QString userId = device.session->app.userId().value_or(QString());
    // Filled by the slot connected in subscribe(), in arrival order; nextChange() takes from its
    // front.
    QList<sync::RealtimeChange> changes;

    // Subscribes to changes of this user's encrypted_entries rows and returns once the channel
    // reports SUBSCRIBED, so changes made after the call are delivered.
    sync::RealtimeChannel* subscribe()
    {
        sync::PostgresChangesBinding binding;
        binding.table = QStringLiteral("encrypted_entries");
        binding.filter = QStringLiteral("user_id=eq.") + userId;
        sync::RealtimeChannel* channel = realtime.subscribe(
            QStringLiteral("encrypted_entries_changes:") + userId + u':' + newEntryId(), binding);
        QObject::connect(channel, &sync::RealtimeChannel::change,
                         [this](const sync::RealtimeChange& change) { changes.append(change); });
        // EXPECT rather than ASSERT because gtest's fatal assertions only compile in void
        // functions; the channel is returned even if it never subscribed.
        EXPECT_TRUE(waitUntil([&] { return channel->status() == u"SUBSCRIBED"; }));
        return channel;
    }

    // The next change, waited for.
    std::optional<sync::RealtimeChange> nextChange()
    {
        // Gives up after 5000 ms and returns nullopt, so callers assert on it; takeFirst removes
        // the change, so each call yields the next one.
        if (!waitUntil([&] { return !changes.isEmpty(); }, 5000))
            return std::nullopt;
        return changes.takeFirst();
    }
};

TEST_F(RealtimeTest, RowChangesArriveWhileHeartbeatsKeepTheChannel)
{
    // Beats every 100 ms, so the 600 ms wait below spans about six of them.
    realtime.setHeartbeatIntervalMs(100);
    sync::RealtimeChannel* channel = subscribe();
    // Counts every toggle of the connection from here on; zero means the socket never dropped.
    QSignalSpy drops(&realtime, &sync::RealtimeClient::connectedChanged);

    const QString id = device.create(QStringLiteral("first"));
    device.sync();
    device.edit(id, QStringLiteral("second"));
    device.sync();
    // The permanent delete is the step whose sync the feed must report as DELETE.
    device.onDb([&](bridge::Connection& db) { store::permanentlyDeleteEntry(db, device.clock, id); });
    device.sync();

    const struct
    {
        QString type;
        bool carriesRow;
    } expected[] = {{QStringLiteral("INSERT"), true},
                    {QStringLiteral("UPDATE"), true},
                    {QStringLiteral("DELETE"), false}};
    QStringList stamps;
    for (const auto& e : expected) {
        SCOPED_TRACE(e.type.toStdString());
        const auto change = nextChange();
        ASSERT_TRUE(change);
        EXPECT_EQ(change->eventType, e.type);
        EXPECT_EQ(change->table, QStringLiteral("encrypted_entries"));
        // INSERT and UPDATE carry the new row; DELETE carries only the old one, so the id is read
        // from oldRecord in that case.
        EXPECT_EQ(change->newRecord.isEmpty(), !e.carriesRow);
        const QJsonObject& row = e.carriesRow ? change->newRecord : change->oldRecord;
        EXPECT_EQ(row.value(QStringLiteral("id")).toString(), id);
        if (e.carriesRow)
            stamps << row.value(QStringLiteral("updated_at")).toString();
    }
    // The update's updated_at must sort after the insert's; stamps is filled only for the two
    // row-carrying changes.
    EXPECT_LT(stamps.value(0), stamps.value(1));
    // The echo check compares exactly what the feed carries with what was pushed last.
    EXPECT_TRUE(device.engine->wasRecentlyPushed(id, stamps.value(1)));

    // Several unanswered beats would have closed the socket.
    waitUntil([] { return false; }, 600);
    // The never-true wait above just spins the event loop for 600 ms while heartbeats go out and
    // come back.
    EXPECT_TRUE(realtime.isConnected());
    EXPECT_EQ(drops.count(), 0);

    realtime.removeChannel(channel);
    // Removing the only channel disconnects; the entry created after this must produce no change.
    EXPECT_TRUE(waitUntil([&] { return !realtime.isConnected(); }));
    device.create(QStringLiteral("after leaving"));
    device.sync();
    // A 300 ms event-loop spin gives a stray change time to arrive before checking.
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(RealtimeTest, ANewTokenKeepsTheFeedAndABadOneEndsTheChannel)
{
    sync::RealtimeChannel* channel = subscribe();

    // A refreshed session hands its token on; changes keep coming.
    waitUntil([] { return false; }, 1100); // a token issued in another second
    const QString before = device.session->backend.auth().currentSession()->accessToken();
    const auto failed = await(device.session->backend.auth().refreshSession());
    // `failed` holds an error only when the refresh fails, and its message is printed then.
    ASSERT_FALSE(failed) << failed->message.toStdString();
    EXPECT_NE(device.session->backend.auth().currentSession()->accessToken(), before);
    device.create(QStringLiteral("after the refresh"));
    device.sync();
    // A change arriving after the refresh shows the feed continued with the new token.
    ASSERT_TRUE(nextChange());

    // A token the server refuses ends the channel; a good one brings it back without waiting for
    // the back-off.
    const QString good = device.session->backend.auth().currentSession()->accessToken();
    realtime.setAuth(QStringLiteral("not-a-token"));
    EXPECT_TRUE(waitUntil([&] { return channel->status() == u"CLOSED"; }));
    realtime.setAuth(good);
    // The 500 ms limit is what shows the rejoin did not wait out a back-off.
    EXPECT_TRUE(waitUntil([&] { return channel->status() == u"SUBSCRIBED"; }, 500));
    device.create(QStringLiteral("with the good token again"));
    device.sync();
    EXPECT_TRUE(nextChange());
}

TEST_F(RealtimeTest, ReconnectsWithBackOffWhenTheServerComesBack)
{
    sync::RealtimeChannel* channel = subscribe();
    const int port = server->port();
    // Kept before stopping so the new server listens where the client reconnects and still holds
    // the account's data.
    const std::string dataDir = server->dataDir();
    server->stop();
    EXPECT_TRUE(waitUntil([&] { return !realtime.isConnected(); }));
    // A dropped socket leaves the channel in CHANNEL_ERROR, not CLOSED.
    EXPECT_TRUE(waitUntil([&] { return channel->status() == u"CHANNEL_ERROR"; }));

    // Down for a while: the client keeps trying, ever more slowly, without giving up.
    waitUntil([] { return false; }, 2500);
    penlet::test::ServerProcess again({"--listen", "127.0.0.1:" + std::to_string(port)}, dataDir);
    ASSERT_EQ(again.port(), port);
    // 15 s allows for the retry interval having grown during 2.5 s of failed attempts.
    EXPECT_TRUE(waitUntil([&] { return channel->status() == u"SUBSCRIBED"; }, 15000));

    device.create(QStringLiteral("after the restart"));
    device.sync();
    const auto change = nextChange();
    ASSERT_TRUE(change);
    EXPECT_EQ(change->eventType, QStringLiteral("INSERT"));
    // Stops the replacement here; the fixture's own server was already stopped above.
    again.stop();
}

} // namespace
} // namespace penlet
