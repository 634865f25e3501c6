#include "support/ServerProcess.h"
#include "support/TestClient.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace penlet::test;

TEST(ServerProcessTest, RefusesToStartWithoutAnyWayToDeliverCodes)
{
    const std::string dir = makeTempDir();
    std::string output;
    EXPECT_EQ(ServerProcess::runToEnd({"--listen", "127.0.0.1:0", "--data", dir}, output), 2);
    EXPECT_NE(output.find("--dev"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(ServerProcessTest, HelpNamesEveryMainOption)
{
    std::string output;
    EXPECT_EQ(ServerProcess::runToEnd({"--help"}, output), 0);
    for (const char* flag : {"--listen", "--data", "--publishable-key", "--site-url", "--smtp-url", "--smtp-from", "--dev"})
        EXPECT_NE(output.find(flag), std::string::npos) << flag;
    output.clear();
    EXPECT_EQ(ServerProcess::runToEnd({"--no-such-flag"}, output), 2);
}

TEST(ServerProcessTest, SecretsAreOwnerOnlyAndSurviveARestartWithAcknowledgedWrites)
{
    const std::string dir = makeTempDir();
    Session session;
    std::string key;
    const std::string id = newUuid();
    {
        ServerProcess server({}, dir);
        key = server.key();
        EXPECT_EQ(key.size(), 46u);
        Client client(server);
        session = client.signIn("keep@example.org");
        const auto r = client.post(session.accessToken, "/rest/v1/encrypted_entries",
                                   {{"id", id}, {"encrypted_blob", "b"}, {"nonce", "n"}, {"updated_at", "t1"}});
        ASSERT_EQ(r.status, 201);
        EXPECT_EQ(server.stop(), 0);
    }
    for (const char* file : {"/jwt_secret", "/penlet-server.db"}) {
        if (ServerProcess::onPostgres() && std::string(file) == "/penlet-server.db")
            continue;
        struct stat st{};
        ASSERT_EQ(stat((dir + file).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
    ServerProcess again({}, dir);
    EXPECT_EQ(again.key(), key);
    Client client(again);
    const auto rows = client.get(session.accessToken, "/rest/v1/encrypted_entries?select=id,updated_at");
    ASSERT_EQ(rows.status, 200) << rows.body;
    EXPECT_EQ(rows.json(), nlohmann::json::parse(R"([{"id":")" + id + R"(","updated_at":"t1"}])"));
    std::filesystem::remove_all(dir);
}

TEST(ServerProcessTest, LogsOneLinePerRequestWithoutTokensOrCodes)
{
    ServerProcess server;
    Client client(server);
    const Session s = client.signIn("log@example.org");
    client.get(s.accessToken, "/rest/v1/encrypted_entries?select=id&apikey=" + server.key());
    // The line of a request may be written just after its response; stopping reads every line.
    EXPECT_EQ(server.stop(), 0);
    const std::string out = server.output();
    EXPECT_NE(out.find("POST /auth/v1/verify 200"), std::string::npos);
    EXPECT_NE(out.find("GET /rest/v1/encrypted_entries 200"), std::string::npos);
    EXPECT_EQ(out.find(s.accessToken), std::string::npos);
    EXPECT_EQ(out.find(s.refreshToken), std::string::npos);
    EXPECT_EQ(out.find("apikey="), std::string::npos);
    // The code appears once: on the development outbox line, never in a request line.
    const std::string code = server.latestCode("log@example.org");
    const auto first = out.find(code);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(out.find(code, first + 1), std::string::npos);
}
