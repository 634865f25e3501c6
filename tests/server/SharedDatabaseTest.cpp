// Several servers on one PostgreSQL database, each with a data folder of its own, as behind a load
// balancer: a client may reach any of them on any request.
#include "support/ServerProcess.h"
#include "support/TestClient.h"
#include "support/WsClient.h"

#include <gtest/gtest.h>

#include <memory>

using namespace penlet::test;
using nlohmann::json;

namespace {

class SharedDatabaseTest : public ::testing::Test {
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
    ASSERT_EQ(onA.patch(ann.accessToken, "/rest/v1/encrypted_entries?id=eq." + id, {{"updated_at", "v1"}}).status, 204);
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
