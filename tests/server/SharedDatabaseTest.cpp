// Several servers on one PostgreSQL database, each with a data folder of its own, as behind a load
// balancer: a client may reach any of them on any request.
#include "support/ServerProcess.h"
#include "support/TestClient.h"
#include "support/WsClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace penlet::test;
using nlohmann::json;

namespace {

class SharedDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!ServerProcess::onPostgres())
            GTEST_SKIP() << "servers share a database on PostgreSQL only";
    }

    // Another server with a data folder of its own on `first`'s database.
    static std::unique_ptr<ServerProcess> peerOf(ServerProcess& first, std::vector<std::string> args = {})
    {
        args.insert(args.end(), {"--database", ServerProcess::postgresUrl(first.dataDir())});
        return std::make_unique<ServerProcess>(args);
    }

    static std::unique_ptr<WsClient> subscribe(ServerProcess& server, const Session& who)
    {
        auto ws = std::make_unique<WsClient>(server.port(), "apikey=" + server.key() + "&vsn=2.0.0");
        ws->send(joinFrame("realtime:entries:" + who.userId, who.accessToken, who.userId));
        EXPECT_EQ(ws->receive()[4]["status"], "ok");
        EXPECT_EQ(ws->receiveEvent("system")[4]["status"], "ok");
        return ws;
    }
};

} // namespace

TEST_F(SharedDatabaseTest, TheSigningSecretAndKeyAreSharedSettings)
{
    ServerProcess a({"--resend-interval", "0"});
    const auto b = peerOf(a);
    EXPECT_EQ(a.key(), b->key());
    Client onA(a), onB(*b);
    const Session ann = onA.signIn("ann@example.org");
    EXPECT_EQ(onB.get(ann.accessToken, "/auth/v1/user").status, 200);
    EXPECT_EQ(onB.get(ann.accessToken, "/rest/v1/encrypted_entries?select=id").status, 200);
}

TEST_F(SharedDatabaseTest, RealtimeReachesSubscribersOfEveryServer)
{
    ServerProcess a({"--resend-interval", "0"});
    const auto b = peerOf(a, {"--resend-interval", "0"});
    Client onA(a), onB(*b);
    const Session ann = onA.signIn("ann@example.org");
    const Session annElsewhere = onB.signIn("ann@example.org");
    const Session eve = onB.signIn("eve@example.org");
    auto onOther = subscribe(*b, ann);
    auto onSame = subscribe(a, annElsewhere);
    auto eveWs = subscribe(*b, eve);

    // A big row travels too: it does not fit in one notification.
    const std::string id = newUuid();
    const std::string blob(20000, 'x');
    ASSERT_EQ(onA.post(ann.accessToken, "/rest/v1/encrypted_entries",
                       {{"id", id}, {"encrypted_blob", blob}, {"nonce", "n"}, {"updated_at", "v0"}})
                  .status,
              201);
    ASSERT_EQ(
        onA.patch(ann.accessToken, "/rest/v1/encrypted_entries?id=eq." + id, {{"updated_at", "v1"}}).status,
        204);
    ASSERT_EQ(onA.del(ann.accessToken, "/rest/v1/encrypted_entries?id=eq." + id).status, 204);
    for (auto* ws : {onOther.get(), onSame.get()}) {
        const json inserted = ws->receiveEvent("postgres_changes")[4]["data"];
        EXPECT_EQ(inserted["type"], "INSERT");
        EXPECT_EQ(inserted["record"]["encrypted_blob"], blob);
        const json updated = ws->receiveEvent("postgres_changes")[4]["data"];
        EXPECT_EQ(updated["type"], "UPDATE");
        EXPECT_EQ(updated["old_record"]["updated_at"], "v0");
        EXPECT_EQ(ws->receiveEvent("postgres_changes")[4]["data"]["type"], "DELETE");
    }
    // Nothing of Ann's reached Eve on the other server: her heartbeat's reply is her next frame.
    eveWs->send(json::array({nullptr, "9", "phoenix", "heartbeat", json::object()}));
    EXPECT_EQ(eveWs->receive()[1], "9");

    // Signing out on one server ends the channels joined with that session on the others.
    ASSERT_EQ(onA.raw("POST", "/auth/v1/logout?scope=local",
                      {{"apikey", a.key()}, {"Authorization", "Bearer " + ann.accessToken}})
                  .status,
              204);
    EXPECT_EQ(onOther->receiveEvent("system")[4]["status"], "error");
    EXPECT_EQ(onOther->receive()[3], "phx_close");
}

TEST_F(SharedDatabaseTest, ConcurrentWritesReachEveryServerInTheOrderTheyCommitted)
{
    ServerProcess a;
    const auto b = peerOf(a);
    Client onA(a);
    const Session ann = onA.signIn("ann@example.org");
    auto here = subscribe(a, ann);
    auto there = subscribe(*b, ann);

    // Writers side by side on one server: its query workers commit them in some order, and every
    // subscriber, on this server or another, must see that one order.
    constexpr int writers = 4, steps = 12;
    const auto version = [](int w, int step) { return "w" + std::to_string(w) + "-" + std::to_string(step); };
    std::vector<std::string> ids(writers);
    for (int w = 0; w < writers; ++w) {
        ids[w] = newUuid();
        ASSERT_EQ(
            onA.post(ann.accessToken, "/rest/v1/encrypted_entries",
                     {{"id", ids[w]}, {"encrypted_blob", "b"}, {"nonce", "n"}, {"updated_at", version(w, 0)}})
                .status,
            201);
    }
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            for (int step = 1; step <= steps; ++step)
                EXPECT_EQ(onA.patch(ann.accessToken, "/rest/v1/encrypted_entries?id=eq." + ids[w],
                                    {{"updated_at", version(w, step)}})
                              .status,
                          204);
        });
    for (auto& t : threads)
        t.join();

    const auto sequence = [&](WsClient& ws) {
        std::vector<std::string> seen;
        for (int i = 0; i < writers * (steps + 1); ++i)
            seen.push_back(ws.receiveEvent("postgres_changes")[4]["data"]["record"]["updated_at"]);
        return seen;
    };
    const std::vector<std::string> seenHere = sequence(*here);
    EXPECT_EQ(sequence(*there), seenHere);
    // Each entry's versions arrive in the order its writer made them.
    for (int w = 0; w < writers; ++w) {
        std::vector<std::string> own, expected;
        for (const auto& v : seenHere)
            if (v.rfind("w" + std::to_string(w) + "-", 0) == 0)
                own.push_back(v);
        for (int step = 0; step <= steps; ++step)
            expected.push_back(version(w, step));
        EXPECT_EQ(own, expected);
    }
}

TEST_F(SharedDatabaseTest, RateLimitsAreSharedAcrossServers)
{
    ServerProcess a({"--otp-rate-limit", "2"});
    const auto b = peerOf(a, {"--otp-rate-limit", "2"});
    Client onA(a), onB(*b);
    const auto otp = [](Client& client, int n) {
        return client.raw("POST", "/auth/v1/otp", client.authHeaders(),
                          json{{"email", "p" + std::to_string(n) + "@example.org"}}.dump());
    };
    EXPECT_EQ(otp(onA, 1).status, 200);
    EXPECT_EQ(otp(onB, 2).status, 200);
    EXPECT_EQ(otp(onA, 3).status, 429);
    EXPECT_EQ(otp(onB, 4).status, 429);
}
