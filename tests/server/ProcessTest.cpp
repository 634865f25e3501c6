#include "support/ServerProcess.h"
#include "support/TestClient.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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
    // On PostgreSQL the secrets are settings in the database, shared by every server on it: the
    // data folder holds none of them.
    for (const char* file : {"/jwt_secret", "/publishable_key", "/penlet-server.db"}) {
        struct stat st{};
        if (ServerProcess::onPostgres()) {
            EXPECT_NE(stat((dir + file).c_str(), &st), 0) << file;
            continue;
        }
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

// The database restarting under a running server: requests fail with 503 meanwhile (REST in the
// PostgREST shape, auth in the auth shape), then the server reconnects by itself.
TEST(ServerProcessTest, DatabaseOutageAnswersUnavailableThenRecoversWithoutARestart)
{
    if (!ServerProcess::onPostgres())
        GTEST_SKIP() << "PostgreSQL only: the embedded store cannot go away";
    // A cluster of its own, so stopping it disturbs no other test.
    const std::string state = makeTempDir();
    const auto cluster = [&](const std::string& action) {
        return std::system((std::string(PENLET_PG_CLUSTER) + " " + action + " " + state + " >/dev/null").c_str());
    };
    ASSERT_EQ(cluster("start"), 0);
    std::string socket;
    std::getline(std::ifstream(state + "/socket"), socket);
    {
        ServerProcess server({"--database", "postgresql:///postgres?host=" + socket + "&user=penlet"});
        Client client(server);
        const Session s = client.signIn("outage@example.org");
        const std::string id = newUuid();
        ASSERT_EQ(client.post(s.accessToken, "/rest/v1/encrypted_entries",
                              {{"id", id}, {"encrypted_blob", "b"}, {"nonce", "n"}}).status, 201);

        ASSERT_EQ(cluster("halt"), 0);
        const auto rest = client.get(s.accessToken, "/rest/v1/encrypted_entries?select=id");
        EXPECT_EQ(rest.status, 503) << rest.body;
        EXPECT_EQ(rest.json().value("code", ""), "PGRST000") << rest.body;
        const auto otp = client.otp("outage@example.org");
        EXPECT_EQ(otp.status, 503) << otp.body;
        EXPECT_EQ(otp.json().value("message", ""), "Database unavailable") << otp.body;

        ASSERT_EQ(cluster("resume"), 0);
        const auto again = client.get(s.accessToken, "/rest/v1/encrypted_entries?select=id");
        ASSERT_EQ(again.status, 200) << again.body;
        EXPECT_EQ(again.json(), nlohmann::json::parse(R"([{"id":")" + id + R"("}])"));
        EXPECT_EQ(server.stop(), 0);
    }
    EXPECT_EQ(cluster("stop"), 0);
    std::filesystem::remove_all(state);
}
