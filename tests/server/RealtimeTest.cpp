#include "support/ServerProcess.h"
#include "support/TestClient.h"
#include "support/WsClient.h"

#include <gtest/gtest.h>

#include <set>

using namespace penlet::test;
using nlohmann::json;

namespace {

class ServerRealtimeTest : public ::testing::Test {
protected:
    ServerProcess server{{"--resend-interval", "0"}}; // one user may sign in on two devices
    Client client{server};
    Session ann = client.signIn("ann@example.org");
    Session eve = client.signIn("eve@example.org");

    std::unique_ptr<WsClient> subscribe(const Session& who, const std::string& filterUser, const std::string& vsn = "2.0.0")
    {
        auto ws = std::make_unique<WsClient>(server.port(), "apikey=" + server.key() + "&vsn=" + vsn);
        ws->send(joinFrame("realtime:entries:" + who.userId, who.accessToken, filterUser));
        const json reply = ws->receive();
        EXPECT_EQ(reply[3], "phx_reply");
        EXPECT_EQ(reply[4]["status"], "ok");
        const json system = ws->receive();
        EXPECT_EQ(system[3], "system");
        EXPECT_EQ(system[4]["status"], "ok");
        EXPECT_EQ(system[4]["message"], "Subscribed to PostgreSQL");
        return ws;
    }

    std::string insert(const Session& who, const std::string& updatedAt)
    {
        const std::string id = newUuid();
        const auto r = client.post(who.accessToken, "/rest/v1/encrypted_entries",
                                   {{"id", id}, {"encrypted_blob", "b"}, {"nonce", "n"}, {"updated_at", updatedAt}});
        EXPECT_EQ(r.status, 201) << r.body;
        return id;
    }
};

} // namespace

TEST_F(ServerRealtimeTest, JoinReplyEchoesBindingsWithIds)
{
    WsClient ws(server.port(), "apikey=" + server.key() + "&vsn=2.0.0");
    ws.send(joinFrame("realtime:entries:x", ann.accessToken, ann.userId, "3"));
    const json reply = ws.receive();
    EXPECT_EQ(reply[0], "3");
    EXPECT_EQ(reply[1], "3");
    EXPECT_EQ(reply[2], "realtime:entries:x");
    const json binding = reply[4]["response"]["postgres_changes"][0];
    EXPECT_TRUE(binding["id"].is_number_integer());
    EXPECT_EQ(binding["event"], "*");
    EXPECT_EQ(binding["schema"], "public");
    EXPECT_EQ(binding["table"], "encrypted_entries");
    EXPECT_EQ(binding["filter"], "user_id=eq." + ann.userId);
    const json system = ws.receive();
    EXPECT_EQ(system[4]["channel"], "entries:x");

    ws.send(json::array({nullptr, "4", "phoenix", "heartbeat", json::object()}));
    EXPECT_EQ(ws.receive(), json::parse(R"([null,"4","phoenix","phx_reply",{"status":"ok","response":{}}])"));
}

TEST_F(ServerRealtimeTest, InsertUpdateDeleteArriveInCommitOrderInTheClientsShape)
{
    auto ws = subscribe(ann, ann.userId);
    const std::string id = insert(ann, "v0");
    for (int i = 1; i <= 20; ++i)
        ASSERT_EQ(client.patch(ann.accessToken, "/rest/v1/encrypted_entries?id=eq." + id,
                               {{"updated_at", "v" + std::to_string(i)}})
                      .status,
                  204);
    ASSERT_EQ(client.del(ann.accessToken, "/rest/v1/encrypted_entries?id=eq." + id).status, 204);

    const json first = ws->receiveEvent("postgres_changes");
    EXPECT_TRUE(first[0].is_null());
    const json data = first[4]["data"];
    EXPECT_EQ(data["type"], "INSERT");
    EXPECT_EQ(data["schema"], "public");
    EXPECT_EQ(data["table"], "encrypted_entries");
    EXPECT_EQ(data["record"]["id"], id);
    EXPECT_EQ(data["record"]["user_id"], ann.userId);
    EXPECT_FALSE(data.contains("old_record"));
    EXPECT_TRUE(data["errors"].is_null());
    EXPECT_EQ(data["commit_timestamp"].get<std::string>().size(), 24u);
    EXPECT_EQ(data["columns"][0], (json{{"name", "id"}, {"type", "uuid"}}));
    EXPECT_EQ(first[4]["ids"].size(), 1u);
    for (int i = 1; i <= 20; ++i) {
        const json update = ws->receiveEvent("postgres_changes")[4]["data"];
        EXPECT_EQ(update["type"], "UPDATE");
        EXPECT_EQ(update["record"]["updated_at"], "v" + std::to_string(i));
        EXPECT_EQ(update["old_record"]["updated_at"], "v" + std::to_string(i - 1));
    }
    const json deleted = ws->receiveEvent("postgres_changes")[4]["data"];
    EXPECT_EQ(deleted["type"], "DELETE");
    EXPECT_EQ(deleted["old_record"], (json{{"id", id}}));
    EXPECT_FALSE(deleted.contains("record"));
}

TEST_F(ServerRealtimeTest, ChangesReachOnlyTheOwnersSubscribers)
{
    // Eve subscribes with a filter naming Ann: she must still see nothing of Ann's.
    auto eveSpy = subscribe(eve, ann.userId);
    auto eveOwn = subscribe(eve, eve.userId);
    auto annWs = subscribe(ann, ann.userId);
    const std::string annRow = insert(ann, "a1");
    const std::string eveRow = insert(eve, "e1");
    EXPECT_EQ(annWs->receiveEvent("postgres_changes")[4]["data"]["record"]["id"], annRow);
    // Eve's own change is the first thing either of her sockets receives.
    EXPECT_EQ(eveOwn->receiveEvent("postgres_changes")[4]["data"]["record"]["id"], eveRow);
    ASSERT_EQ(client.del(ann.accessToken, "/rest/v1/encrypted_entries?id=eq." + annRow).status, 204);
    eveSpy->send(json::array({nullptr, "9", "phoenix", "heartbeat", json::object()}));
    EXPECT_EQ(eveSpy->receive()[1], "9");
}

TEST_F(ServerRealtimeTest, ObjectSerializerAndLeave)
{
    WsClient ws(server.port(), "apikey=" + server.key() + "&vsn=1.0.0");
    json join = joinFrame("realtime:one", ann.accessToken, ann.userId);
    ws.send({{"topic", join[2]}, {"event", "phx_join"}, {"payload", join[4]}, {"ref", "1"}, {"join_ref", "1"}});
    const json reply = ws.receive();
    EXPECT_EQ(reply["event"], "phx_reply");
    EXPECT_EQ(reply["topic"], "realtime:one");
    EXPECT_EQ(reply["payload"]["status"], "ok");
    ws.receiveEvent("system");
    insert(ann, "x1");
    EXPECT_EQ(ws.receiveEvent("postgres_changes")["payload"]["data"]["type"], "INSERT");

    ws.send({{"topic", "realtime:one"}, {"event", "phx_leave"}, {"payload", json::object()}, {"ref", "2"}, {"join_ref", "1"}});
    EXPECT_EQ(ws.receive()["payload"]["status"], "ok");
    EXPECT_EQ(ws.receive()["event"], "phx_close");
    insert(ann, "x2");
    ws.send({{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", json::object()}, {"ref", "3"}});
    EXPECT_EQ(ws.receive()["ref"], "3");
}

TEST_F(ServerRealtimeTest, BadTokensEndOrRefuseTheChannel)
{
    WsClient ws(server.port(), "apikey=" + server.key() + "&vsn=2.0.0");
    ws.send(joinFrame("realtime:bad", "not-a-jwt", ann.userId));
    const json refused = ws.receive();
    EXPECT_EQ(refused[4]["status"], "error");
    EXPECT_EQ(refused[4]["response"]["reason"], "The token provided is not a valid JWT");

    auto good = subscribe(ann, ann.userId);
    good->send(json::array({"1", "5", "realtime:entries:" + ann.userId, "access_token", {{"access_token", "x.y.z"}}}));
    const json system = good->receiveEvent("system");
    EXPECT_EQ(system[4]["status"], "error");
    EXPECT_EQ(good->receive()[3], "phx_close");

    good->send(json::array({"1", "6", "realtime:nowhere", "broadcast", json::object()}));
    EXPECT_EQ(good->receive()[4]["response"]["reason"], "unmatched topic");
}

TEST_F(ServerRealtimeTest, HandshakeNeedsTheKey)
{
    for (const std::string& query : {std::string("vsn=2.0.0"), std::string("apikey=wrong&vsn=2.0.0")}) {
        const auto r = httpRequest(server.port(), "GET", "/realtime/v1/websocket?" + query,
                                   {{"Connection", "Upgrade"}, {"Upgrade", "websocket"}, {"Sec-WebSocket-Version", "13"},
                                    {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}});
        EXPECT_EQ(r.status, 401) << query;
        EXPECT_TRUE(r.json().contains("error"));
    }
}

TEST_F(ServerRealtimeTest, SigningOutEndsTheChannelsJoinedWithThatSession)
{
    const Session annElsewhere = client.signIn("ann@example.org");
    auto ended = subscribe(ann, ann.userId);
    auto kept = subscribe(annElsewhere, ann.userId);
    const auto out = client.raw("POST", "/auth/v1/logout?scope=local",
                                {{"apikey", server.key()}, {"Authorization", "Bearer " + ann.accessToken}});
    ASSERT_EQ(out.status, 204);

    const json system = ended->receiveEvent("system");
    EXPECT_EQ(system[4]["status"], "error");
    EXPECT_EQ(system[4]["extension"], "system");
    EXPECT_EQ(ended->receive()[3], "phx_close");

    const std::string row = insert(annElsewhere, "after-signout");
    EXPECT_EQ(kept->receiveEvent("postgres_changes")[4]["data"]["record"]["id"], row);
    // The ended channel hears nothing more: the heartbeat's reply is the next frame.
    ended->send(json::array({nullptr, "9", "phoenix", "heartbeat", json::object()}));
    EXPECT_EQ(ended->receive()[1], "9");
}

TEST_F(ServerRealtimeTest, SubscriptionFiltersReadAsTheRestFiltersDo)
{
    const std::string filter = R"(entry_type=in.("a,b",c),updated_at=not.eq.skip)";
    WsClient ws(server.port(), "apikey=" + server.key() + "&vsn=2.0.0");
    json join = joinFrame("realtime:typed", ann.accessToken, ann.userId);
    join[4]["config"]["postgres_changes"][0]["filter"] = filter;
    ws.send(join);
    EXPECT_EQ(ws.receive()[4]["status"], "ok");
    EXPECT_EQ(ws.receiveEvent("system")[4]["status"], "ok");

    std::set<std::string> expected;
    for (const auto& [type, updatedAt] : std::vector<std::pair<std::string, std::string>>{
             {"a,b", "1"}, {"a", "2"}, {"c", "3"}, {"c", "skip"}, {"d", "4"}}) {
        const std::string id = newUuid();
        ASSERT_EQ(client.post(ann.accessToken, "/rest/v1/encrypted_entries",
                              {{"id", id}, {"entry_type", type}, {"encrypted_blob", "b"}, {"nonce", "n"},
                               {"updated_at", updatedAt}})
                      .status,
                  201);
        if ((type == "a,b" || type == "c") && updatedAt != "skip")
            expected.insert(id);
    }
    std::set<std::string> viaRest;
    const auto rows = client.get(ann.accessToken, "/rest/v1/encrypted_entries?select=id&entry_type=in.(%22a%2Cb%22%2Cc)"
                                                  "&updated_at=not.eq.skip");
    ASSERT_EQ(rows.status, 200) << rows.body;
    for (const auto& row : rows.json())
        viaRest.insert(row["id"]);
    EXPECT_EQ(viaRest, expected);
    std::set<std::string> viaRealtime;
    for (std::size_t i = 0; i < expected.size(); ++i)
        viaRealtime.insert(ws.receiveEvent("postgres_changes")[4]["data"]["record"]["id"].get<std::string>());
    EXPECT_EQ(viaRealtime, expected);
    // Nothing else was delivered: the heartbeat's reply comes next.
    ws.send(json::array({nullptr, "9", "phoenix", "heartbeat", json::object()}));
    EXPECT_EQ(ws.receive()[1], "9");
}
