/*
 * Runs several writers on parallel threads against one server to check that racing writes to a
 * single row resolve atomically. In the first test, eight writers per round PATCH a row filtered
 * by its id and its current updated_at, and exactly one must match. In the second, eight writers
 * held at a latch upsert a key that does not exist yet, using merge-duplicates; one must get 201
 * and the rest 200. All threads share one Client. Each thread writes only its own slot of the
 * results vector, which is read after all threads are joined.
 */
#include "support/ServerProcess.h"
#include "support/TestClient.h"

#include <gtest/gtest.h>

#include <latch>
#include <set>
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
    // The row is seeded with version v0, the version round 0 expects.
    ASSERT_EQ(client
                  .post(me.accessToken, "/rest/v1/encrypted_entries",
                        {{"id", id}, {"encrypted_blob", "b"}, {"nonce", "n"}, {"updated_at", "v0"}})
                  .status,
              201);
    constexpr int writers = 8;
    for (int round = 0; round < 4; ++round) {
        // Round r starts from v(r*8), giving v0, v8, v16 and v24. Writer w proposes v(r*8+w+1), so
        // in round 1 writers propose v9 to v16 and no two proposals are equal.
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
            // A loser's filter no longer matches, so it still gets 200 but with an empty array.
            // Only the winner's representation has a row.
            ASSERT_EQ(r.status, 200) << r.body;
            if (!r.json().empty()) {
                ++wins;
                winner = r.json()[0]["updated_at"];
            }
        }
        ASSERT_EQ(wins, 1) << "round " << round;
        const auto now =
            client.get(me.accessToken, "/rest/v1/encrypted_entries?select=updated_at&id=eq." + id);
        // The stored version must be the one the single winner reported.
        ASSERT_EQ(now.json()[0]["updated_at"], winner);
        // The next round starts from a version every writer agrees on.
        ASSERT_EQ(client
                      .patch(me.accessToken, "/rest/v1/encrypted_entries?id=eq." + id,
                             {{"updated_at", "v" + std::to_string((round + 1) * writers)}})
                      .status,
                  204);
    }
}

// Clients upsert with on_conflict and merge-duplicates; when several write a key that is new, one
// inserts and the others merge into its row, as INSERT … ON CONFLICT DO UPDATE does: none is
// refused as a duplicate, whoever of them reached the store first.
TEST(ServerConcurrentWriteTest, UpsertsRacingToCreateOneKeyAllSucceed)
{
    ServerProcess server;
    Client client(server);
    const Session me = client.signIn("upsert-race@example.org");
    struct Case
    {
        std::string table, onConflict, keyColumn, valueColumn;
        nlohmann::json fixed; // the rest of a valid row
    };
    const Case cases[] = {
        {"encrypted_entries", "id", "id", "encrypted_blob", {{"nonce", "n"}, {"updated_at", "v"}}},
        {"app_settings", "user_id,key", "key", "value", {{"updated_at", "v"}}},
    };
    constexpr int writers = 8;
    for (const auto& c : cases) {
        for (int round = 0; round < 4; ++round) {
            // A fresh UUID each round keeps every round's key new to the store.
            const std::string key = newUuid();
            std::vector<HttpResult> results(writers);
            // The latch releases all eight threads together once each has built its row, so the
            // posts arrive as close together as the threads allow.
            std::latch ready(writers);
            std::vector<std::thread> threads;
            for (int w = 0; w < writers; ++w)
                threads.emplace_back([&, w] {
                    nlohmann::json row = c.fixed;
                    row[c.keyColumn] = key;
                    row[c.valueColumn] = "writer " + std::to_string(w);
                    ready.arrive_and_wait();
                    results[w] =
                        client.post(me.accessToken, "/rest/v1/" + c.table + "?on_conflict=" + c.onConflict,
                                    nlohmann::json::array({row}),
                                    {{"Prefer", "resolution=merge-duplicates,return=representation"}});
                });
            for (auto& t : threads)
                t.join();
            int created = 0;
            std::set<std::string> answered;
            for (const auto& r : results) {
                ASSERT_TRUE(r.status == 201 || r.status == 200)
                    << c.table << ": " << r.status << " " << r.body;
                // A status of 201 marks the writer whose row was inserted; 200 marks a merge into
                // an existing row.
                created += r.status == 201;
                answered.insert(r.json()[0][c.valueColumn].get<std::string>());
            }
            EXPECT_EQ(created, 1) << c.table << " round " << round;
            // Each writer's returned representation must show its own value, so eight distinct
            // values are collected.
            EXPECT_EQ(answered.size(), static_cast<std::size_t>(writers)) << "each writer saw its own write";
            const auto stored =
                client.get(me.accessToken, "/rest/v1/" + c.table + "?select=" + c.valueColumn + "&" +
                                               c.keyColumn + "=eq." + key);
            ASSERT_EQ(stored.json().size(), 1u) << stored.body;
            // Exactly one row exists, and it holds a value that one of the writers was told it
            // wrote.
            EXPECT_EQ(answered.count(stored.json()[0][c.valueColumn].get<std::string>()), 1u);
        }
    }
}
