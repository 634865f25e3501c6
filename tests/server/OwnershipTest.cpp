#include "support/ServerProcess.h"
#include "support/TestClient.h"

#include <gtest/gtest.h>

using namespace penlet::test;
using nlohmann::json;

// A second signed-in user tries every operation on the first user's rows.
TEST(ServerOwnershipTest, ASecondUserCannotReachTheFirstUsersRows)
{
    ServerProcess server;
    Client client(server);
    const Session ann = client.signIn("ann@example.org");
    const Session eve = client.signIn("eve@example.org");
    const std::string id = newUuid();
    const json annEntry = {{"id", id}, {"user_id", ann.userId}, {"encrypted_blob", "secret"}, {"nonce", "n"},
                           {"updated_at", "v1"}};
    ASSERT_EQ(client.post(ann.accessToken, "/rest/v1/encrypted_entries", annEntry).status, 201);
    ASSERT_EQ(client.post(ann.accessToken, "/rest/v1/app_settings", {{"key", "k"}, {"value", "ann"}}).status, 201);
    ASSERT_EQ(client.post(ann.accessToken, "/rest/v1/key_verification",
                          {{"encrypted_blob", "b"}, {"nonce", "n"}, {"kdf_algo", "argon2id"}})
                  .status,
              201);
    const Headers rep = {{"Prefer", "return=representation"}};

    // Reads: by id, by owner, by encoded names, across every table.
    for (const std::string& q : std::vector<std::string>{"/rest/v1/encrypted_entries?select=*", "/rest/v1/encrypted_entries?id=eq." + id,
                                 "/rest/v1/encrypted_entries?user_id=eq." + ann.userId,
                                 "/rest/v1/encrypted_entries?%75ser_id=eq." + ann.userId,
                                 "/rest/v1/encrypted_entries?id=in.(" + id + ")",
                                 "/rest/v1/encrypted_entries?nonce=eq.n&user_id=neq." + eve.userId,
                                 "/rest/v1/app_settings?select=*", "/rest/v1/key_verification?select=*",
                                 "/rest/v1/encrypted_entries?user_id=is.null"}) {
        const auto r = client.get(eve.accessToken, q);
        EXPECT_EQ(r.status, 200) << q;
        EXPECT_EQ(r.json(), json::array()) << q;
    }
    // Writes by id: update and delete match nothing.
    const auto patched = client.patch(eve.accessToken, "/rest/v1/encrypted_entries?id=eq." + id,
                                      {{"encrypted_blob", "owned"}}, rep);
    EXPECT_EQ(patched.json(), json::array());
    EXPECT_EQ(client.del(eve.accessToken, "/rest/v1/encrypted_entries?id=eq." + id).status, 204);
    EXPECT_EQ(client.del(eve.accessToken, "/rest/v1/app_settings?key=eq.k").status, 204);

    // Inserts and upserts naming the other user, or colliding with their row, are refused.
    struct Attempt {
        std::string path;
        json body;
        Headers headers;
        int status;
        const char* code;
    };
    const Attempt attempts[] = {
        {"/rest/v1/encrypted_entries",
         {{"id", newUuid()}, {"user_id", ann.userId}, {"encrypted_blob", "x"}, {"nonce", "n"}}, {}, 403, "42501"},
        {"/rest/v1/encrypted_entries?on_conflict=id",
         {{"id", id}, {"user_id", eve.userId}, {"encrypted_blob", "x"}, {"nonce", "n"}},
         {{"Prefer", "resolution=merge-duplicates"}}, 403, "42501"},
        {"/rest/v1/encrypted_entries",
         {{"id", id}, {"user_id", eve.userId}, {"encrypted_blob", "x"}, {"nonce", "n"}}, {}, 409, "23505"},
        {"/rest/v1/app_settings?on_conflict=user_id,key", {{"user_id", ann.userId}, {"key", "k"}, {"value", "eve"}},
         {{"Prefer", "resolution=merge-duplicates"}}, 403, "42501"},
        {"/rest/v1/key_verification", {{"user_id", ann.userId}, {"encrypted_blob", "b"}, {"nonce", "n"}}, {}, 403, "42501"},
    };
    for (const auto& a : attempts) {
        const auto r = client.post(eve.accessToken, a.path, a.body, a.headers);
        EXPECT_EQ(r.status, a.status) << a.path << " " << r.body;
        EXPECT_EQ(r.json()["code"], a.code) << a.path;
    }
    // Moving one's own row to the other user is refused too.
    const std::string eveId = newUuid();
    ASSERT_EQ(client.post(eve.accessToken, "/rest/v1/encrypted_entries",
                          {{"id", eveId}, {"encrypted_blob", "e"}, {"nonce", "n"}})
                  .status,
              201);
    const auto moved = client.patch(eve.accessToken, "/rest/v1/encrypted_entries?id=eq." + eveId,
                                    {{"user_id", ann.userId}});
    EXPECT_EQ(moved.status, 403);

    // Ann's rows are untouched.
    const auto mine = client.get(ann.accessToken, "/rest/v1/encrypted_entries?select=encrypted_blob,user_id");
    EXPECT_EQ(mine.json(), (json::array({{{"encrypted_blob", "secret"}, {"user_id", ann.userId}}})));
    EXPECT_EQ(client.get(ann.accessToken, "/rest/v1/app_settings?select=value").json(), json::parse(R"([{"value":"ann"}])"));
}

TEST(ServerOwnershipTest, FilterValuesAreDataNotSql)
{
    ServerProcess server;
    Client client(server);
    const Session ann = client.signIn("ann@example.org");
    ASSERT_EQ(client.post(ann.accessToken, "/rest/v1/app_settings", {{"key", "k"}, {"value", "v"}}).status, 201);
    struct Case {
        std::string query;
        int status;
    };
    const Case cases[] = {
        {"key=eq.k'%20OR%20'1'%3D'1", 200},
        {"key=eq.k%22%20OR%201%3D1--", 200},
        {"value=like.*%27%20OR%201%3D1--", 200},
        {"user_id=eq.x'%20OR%201%3D1--", 400},
        {"order=key;DROP%20TABLE%20app_settings", 400},
        {"select=key,(select%201)", 400},
    };
    for (const auto& c : cases) {
        const auto r = client.get(ann.accessToken, "/rest/v1/app_settings?" + c.query);
        EXPECT_EQ(r.status, c.status) << c.query << " " << r.body;
        if (c.status == 200) {
            EXPECT_EQ(r.json(), json::array()) << c.query;
        }
    }
    EXPECT_EQ(client.get(ann.accessToken, "/rest/v1/app_settings?select=key").json().size(), 1u);
}
