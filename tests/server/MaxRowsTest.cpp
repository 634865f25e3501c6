#include "support/ServerProcess.h"
#include "support/TestClient.h"

#include <gtest/gtest.h>

using namespace penlet::test;
using nlohmann::json;

// --max-rows caps reads as a hosted project's max rows setting does: silently, whatever limit the
// request asks for beyond it; a smaller limit wins, and writes answer every row they wrote.
TEST(ServerMaxRowsTest, ReadsAreCutAtTheCapAndASmallerLimitWins)
{
    ServerProcess server({"--max-rows", "5"});
    Client client{server};
    const Session me = client.signIn("cap@example.org");
    json rows = json::array();
    for (int i = 0; i < 8; ++i) {
        const std::string t = "2024-01-0" + std::to_string(i + 1) + "T00:00:00.000Z";
        rows.push_back({{"id", newUuid()},
                        {"user_id", me.userId},
                        {"date", nullptr},
                        {"entry_type", "note"},
                        {"encrypted_blob", "b"},
                        {"nonce", "n"},
                        {"created_at", t},
                        {"updated_at", t},
                        {"deleted_at", nullptr},
                        {"icon", nullptr},
                        {"pinned_at", nullptr}});
    }
    const auto written = client.post(me.accessToken, "/rest/v1/encrypted_entries?select=id", rows,
                                     {{"Prefer", "return=representation"}});
    ASSERT_EQ(written.status, 201) << written.body;
    EXPECT_EQ(written.json().size(), 8u);

    const struct
    {
        std::string query;
        std::size_t rows;
        std::string range;
    } cases[] = {
        {"", 5, "0-4/*"},
        {"&limit=3", 3, "0-2/*"},
        {"&limit=100", 5, "0-4/*"},
        {"&offset=5", 3, "5-7/*"},
    };
    for (const auto& c : cases) {
        const auto r = client.get(
            me.accessToken, "/rest/v1/encrypted_entries?select=updated_at&order=updated_at.asc" + c.query);
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.json().size(), c.rows) << c.query;
        EXPECT_EQ(r.header("content-range"), c.range) << c.query;
    }
    const auto counted =
        client.get(me.accessToken, "/rest/v1/encrypted_entries?select=id", {{"Prefer", "count=exact"}});
    EXPECT_EQ(counted.header("content-range"), "0-4/8");
}
