#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace penlet::test {

// The real penlet-server, started on 127.0.0.1 with port 0 and a throw-away data folder. With
// PENLET_TEST_PG set (the state folder of support/pg-cluster) it keeps its data in PostgreSQL
// instead: one database per data folder, so a restart on the same folder finds its rows again.
class ServerProcess {
public:
    // The URL of the PostgreSQL database for this data folder, created when missing; empty when
    // the tests run on SQLite.
    static std::string postgresUrl(const std::string& dataDir);
    static bool onPostgres();

    explicit ServerProcess(std::vector<std::string> extraArgs = {}, std::string dataDir = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return m_port; }
    const std::string& key() const { return m_key; }
    const std::string& dataDir() const { return m_dataDir; }
    std::string output();
    // Sends SIGTERM and gives the exit code (-1 when it did not exit normally).
    int stop();
    // Kills it without warning (SIGKILL), as a crash or a power cut would.
    void crash();
    // The code of the newest outbox message to this address (empty when none).
    std::string latestCode(const std::string& email) const;
    int outboxCount() const;

    // Runs the binary to completion with these arguments; gives exit code and output.
    static int runToEnd(const std::vector<std::string>& args, std::string& output);

private:
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_key;
    std::string m_dataDir;
    bool m_ownsDir = false;
    std::string m_database;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_output;
    std::thread m_reader;
};

std::string makeTempDir();

} // namespace penlet::test
