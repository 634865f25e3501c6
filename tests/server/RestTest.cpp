#include "support/ServerProcess.h"
#include "support/TestClient.h"

#include <gtest/gtest.h>

using namespace penlet::test;
using nlohmann::json;

namespace {

const Headers representation = {{"Prefer", "return=representation"}};
const Headers singleObject = {{"Accept", "application/vnd.pgrst.object+json"}};

class ServerRestTest : public ::testing::Test {
protected:
    ServerProcess server;
    Client client{server};
    Session me = client.signIn("rest@example.org");

    json entry(const std::string& id, const std::string& updatedAt)
    {
        return {{"id", id}, {"user_id", me.userId}, {"date", "2024-05-14"}, {"entry_type", "note"},
                {"encrypted_blob", "blob-" + updatedAt}, {"nonce", "nonce"}, {"created_at", updatedAt},
                {"updated_at", updatedAt}, {"deleted_at", nullptr}, {"icon", nullptr}, {"pinned_at", nullptr}};
    }
};

} // namespace

TEST_F(ServerRestTest, TimestampsComeBackExactlyAsWritten)
{
    const std::string spellings[] = {"2024-05-14T21:30:00.120Z", "2024-05-14T21:30:00.000Z", "2024-05-14 21:30:00+00",
                                     "2024-05-14T21:30:00.123456+02:00"};
    for (const auto& t : spellings) {
        const auto r = client.post(me.accessToken, "/rest/v1/encrypted_entries?select=*", entry(newUuid(), t), representation);
        ASSERT_EQ(r.status, 201) << r.body;
        EXPECT_EQ(r.json()[0]["updated_at"], t);
        EXPECT_EQ(r.json()[0]["created_at"], t);
    }
}

TEST_F(ServerRestTest, PullsNewerThanAMarkInAscendingOrderWithColumnList)
{
    for (const char* t : {"2024-01-03T00:00:00.000Z", "2024-01-01T00:00:00.000Z", "2024-01-04T00:00:00.000Z",
                          "2024-01-02T00:00:00.000Z"})
        ASSERT_EQ(client.post(me.accessToken, "/rest/v1/encrypted_entries", entry(newUuid(), t)).status, 201);
    // As the JS client encodes it: every reserved character percent-encoded.
    const auto r = client.get(me.accessToken,
                              "/rest/v1/encrypted_entries?select=id%2Cupdated_at&user_id=eq." + me.userId
                                  + "&updated_at=gt.2024-01-01T00%3A00%3A00.000Z&order=updated_at.asc&limit=2");
    ASSERT_EQ(r.status, 200) << r.body;
    const json rows = r.json();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["updated_at"], "2024-01-02T00:00:00.000Z");
    EXPECT_EQ(rows[1]["updated_at"], "2024-01-03T00:00:00.000Z");
    EXPECT_EQ(rows[0].size(), 2u);
    EXPECT_EQ(r.header("content-range"), "0-1/*");

    const auto counted = client.get(me.accessToken, "/rest/v1/encrypted_entries?select=id&limit=1",
                                    {{"Prefer", "count=exact"}});
    EXPECT_EQ(counted.header("content-range"), "0-0/4");
    const auto desc = client.get(me.accessToken, "/rest/v1/encrypted_entries?select=updated_at&order=updated_at.desc");
    EXPECT_EQ(desc.json()[0]["updated_at"], "2024-01-04T00:00:00.000Z");
}

TEST_F(ServerRestTest, VersionCheckedUpdateAnswersTheChangedRowsOnly)
{
    const std::string id = newUuid();
    ASSERT_EQ(client.post(me.accessToken, "/rest/v1/encrypted_entries", entry(id, "v1")).status, 201);
    const json change = {{"encrypted_blob", "new"}, {"updated_at", "v2"}};
    const auto matched = client.patch(me.accessToken, "/rest/v1/encrypted_entries?id=eq." + id + "&updated_at=eq.v1&select=*",
                                      change, representation);
    ASSERT_EQ(matched.status, 200) << matched.body;
    ASSERT_EQ(matched.json().size(), 1u);
    EXPECT_EQ(matched.json()[0]["encrypted_blob"], "new");

    const auto stale = client.patch(me.accessToken, "/rest/v1/encrypted_entries?id=eq." + id + "&updated_at=eq.v1&select=*",
                                    change, representation);
    EXPECT_EQ(stale.status, 200);
    EXPECT_EQ(stale.json(), json::array());
    const auto minimal = client.patch(me.accessToken, "/rest/v1/encrypted_entries?id=eq." + id, {{"icon", "star"}});
    EXPECT_EQ(minimal.status, 204);
    EXPECT_TRUE(minimal.body.empty());
}

TEST_F(ServerRestTest, SingleObjectSelectAndDelete)
{
    const std::string id = newUuid();
    ASSERT_EQ(client.post(me.accessToken, "/rest/v1/encrypted_entries", entry(id, "v1")).status, 201);
    const auto one = client.get(me.accessToken, "/rest/v1/encrypted_entries?select=id,nonce&id=eq." + id, singleObject);
    ASSERT_EQ(one.status, 200);
    EXPECT_EQ(one.json(), (json{{"id", id}, {"nonce", "nonce"}}));

    const auto gone = client.del(me.accessToken, "/rest/v1/encrypted_entries?id=eq." + id + "&user_id=eq." + me.userId);
    EXPECT_EQ(gone.status, 204);
    EXPECT_EQ(client.del(me.accessToken, "/rest/v1/encrypted_entries?id=eq." + id).status, 204);
    const auto none = client.get(me.accessToken, "/rest/v1/encrypted_entries?select=id&id=eq." + id, singleObject);
    EXPECT_EQ(none.status, 406);
    EXPECT_EQ(none.json()["code"], "PGRST116");
    EXPECT_EQ(none.json()["details"], "The result contains 0 rows");
}

TEST_F(ServerRestTest, DuplicateKeyAndUnknownColumnErrorsNameTheProblem)
{
    const std::string id = newUuid();
    ASSERT_EQ(client.post(me.accessToken, "/rest/v1/encrypted_entries", entry(id, "v1")).status, 201);
    const auto dup = client.post(me.accessToken, "/rest/v1/encrypted_entries", entry(id, "v2"));
    EXPECT_EQ(dup.status, 409);
    EXPECT_EQ(dup.json()["code"], "23505");
    EXPECT_EQ(dup.json()["message"], "duplicate key value violates unique constraint \"encrypted_entries_pkey\"");
    EXPECT_EQ(dup.json()["details"], "Key (id)=(" + id + ") already exists.");

    json withIcon2 = entry(newUuid(), "v1");
    withIcon2["icon2"] = "x";
    const auto unknown = client.post(me.accessToken, "/rest/v1/encrypted_entries", withIcon2);
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.json()["code"], "PGRST204");
    EXPECT_EQ(unknown.json()["message"], "Could not find the 'icon2' column of 'encrypted_entries' in the schema cache");
}

TEST_F(ServerRestTest, UpsertsMergeOnTheirKeys)
{
    struct Case {
        const char* table;
        const char* onConflict;
        json first;
        json second;
    };
    const Case cases[] = {
        {"app_settings", "user_id,key", {{"key", "editorFontSize"}, {"value", "17"}, {"updated_at", "t1"}},
         {{"key", "editorFontSize"}, {"value", "19"}, {"updated_at", "t2"}}},
        {"tag_order", "user_id,parent_path,name",
         {{"parent_path", ""}, {"name", "work"}, {"position", 1}, {"updated_at", "t1"}},
         {{"parent_path", ""}, {"name", "work"}, {"position", 4}, {"updated_at", "t2"}}},
        {"user_preferences", "user_id", {{"journal_enabled", true}, {"notes_enabled", false}, {"updated_at", "t1"}},
         {{"journal_enabled", false}, {"notes_enabled", true}, {"updated_at", "t2"}}},
    };
    const Headers merge = {{"Prefer", "resolution=merge-duplicates"}};
    for (const auto& c : cases) {
        json first = c.first, second = c.second;
        first["user_id"] = me.userId;
        second["user_id"] = me.userId;
        const std::string path = std::string("/rest/v1/") + c.table + "?on_conflict=" + c.onConflict;
        const auto created = client.post(me.accessToken, path, first, merge);
        EXPECT_EQ(created.status, 201) << c.table << created.body;
        EXPECT_TRUE(created.body.empty());
        const auto merged = client.post(me.accessToken, path, second, merge);
        EXPECT_EQ(merged.status, 200) << c.table << merged.body;
        const auto rows = client.get(me.accessToken, std::string("/rest/v1/") + c.table + "?select=*");
        ASSERT_EQ(rows.json().size(), 1u) << c.table;
        for (const auto& [k, v] : second.items())
            EXPECT_EQ(rows.json()[0][k], v) << c.table << "." << k;
    }
    const auto ignored = client.post(me.accessToken, "/rest/v1/app_settings?on_conflict=user_id,key",
                                     {{"key", "editorFontSize"}, {"value", "99"}},
                                     {{"Prefer", "resolution=ignore-duplicates"}});
    EXPECT_EQ(ignored.status, 200);
    EXPECT_EQ(client.get(me.accessToken, "/rest/v1/app_settings?select=value").json()[0]["value"], "19");
    const auto badTarget = client.post(me.accessToken, "/rest/v1/app_settings?on_conflict=value",
                                       {{"key", "k"}, {"value", "v"}}, merge);
    EXPECT_EQ(badTarget.json()["code"], "42P10");
}

TEST_F(ServerRestTest, KeyVerificationKeepsBytesAndJson)
{
    const json record = {{"user_id", me.userId}, {"encrypted_blob", "c"}, {"nonce", "n"}, {"kdf_algo", "argon2id"},
                         {"kdf_salt", "\\x00ff10ab"}, {"kdf_params", {{"m", 65536}, {"t", 3}, {"p", 1}}},
                         {"kdf_iters", nullptr}};
    ASSERT_EQ(client.post(me.accessToken, "/rest/v1/key_verification", record).status, 201);
    const auto r = client.get(me.accessToken,
                              "/rest/v1/key_verification?select=encrypted_blob,nonce,kdf_iters,kdf_algo,kdf_salt,kdf_params"
                              "&user_id=eq." + me.userId);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json()[0]["kdf_salt"], "\\x00ff10ab");
    EXPECT_EQ(r.json()[0]["kdf_params"], (json{{"m", 65536}, {"t", 3}, {"p", 1}}));
    EXPECT_TRUE(r.json()[0]["kdf_iters"].is_null());
}

TEST_F(ServerRestTest, AnonymousCallersAndUnknownTablesAreRefused)
{
    const auto anon = client.get(server.key(), "/rest/v1/encrypted_entries");
    EXPECT_EQ(anon.status, 401);
    EXPECT_EQ(anon.json()["code"], "42501");
    const auto noToken = client.raw("GET", "/rest/v1/encrypted_entries", {{"apikey", server.key()}});
    EXPECT_EQ(noToken.status, 401);
    const auto missing = client.get(me.accessToken, "/rest/v1/auth_users");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.json()["code"], "PGRST205");
    EXPECT_EQ(missing.json()["message"], "Could not find the table 'public.auth_users' in the schema cache");
}
