#include "support/ServerProcess.h"
#include "support/TestClient.h"

#include <gtest/gtest.h>

#include <thread>

using namespace penlet::test;
using nlohmann::json;

// Requests run side by side on PostgreSQL (a pool of connections); the version check must hold
// there as it does on the embedded file, where writes take turns.
TEST(ServerConcurrentWriteTest, VersionCheckedUpdatesRacingForOneRowLetExactlyOneWin)
{
    ServerProcess server;
    Client client(server);
    const Session me = client.signIn("race@example.org");
    const std::string id = newUuid();
    ASSERT_EQ(client
                  .post(me.accessToken, "/rest/v1/encrypted_entries",
                        {{"id", id}, {"encrypted_blob", "b"}, {"nonce", "n"}, {"updated_at", "v0"}})
                  .status,
              201);
    constexpr int writers = 8;
    for (int round = 0; round < 4; ++round) {
        const std::string from = "v" + std::to_string(round * writers);
        std::vector<HttpResult> results(writers);
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w)
            threads.emplace_back([&, w] {
                results[w] = client.patch(me.accessToken,
                                          "/rest/v1/encrypted_entries?id=eq." + id + "&updated_at=eq." +
                                              from + "&select=updated_at",
                                          {{"updated_at", "v" + std::to_string(round * writers + w + 1)}},
                                          {{"Prefer", "return=representation"}});
            });
        for (auto& t : threads)
            t.join();
        std::string winner;
        int wins = 0;
        for (const auto& r : results) {
            ASSERT_EQ(r.status, 200) << r.body;
            if (!r.json().empty()) {
                ++wins;
                winner = r.json()[0]["updated_at"];
            }
        }
        ASSERT_EQ(wins, 1) << "round " << round;
        const auto now =
            client.get(me.accessToken, "/rest/v1/encrypted_entries?select=updated_at&id=eq." + id);
        ASSERT_EQ(now.json()[0]["updated_at"], winner);
        // The next round starts from a version every writer agrees on.
        ASSERT_EQ(client
                      .patch(me.accessToken, "/rest/v1/encrypted_entries?id=eq." + id,
                             {{"updated_at", "v" + std::to_string((round + 1) * writers)}})
                      .status,
                  204);
    }
}
