/*
 * Starts the penlet-server binary as a child process whose stdout and stderr share one pipe, read
 * by a thread that appends to m_output under m_mutex and wakes m_changed. The constructor waits on
 * that to learn the port and publishable key the server prints. When PENLET_TEST_PG names a state
 * folder, each data folder maps to its own PostgreSQL database: postgresUrl creates it, and the
 * destructor drops it only for folders this object made. stop and crash reap the child before
 * joining the reader, so the output is complete once they return.
 */
#include "support/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace penlet::test {

std::string makeTempDir()
{
    // mkdtemp replaces the trailing XXXXXX in place, so the buffer itself becomes the path of the
    // created folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "penlet-server-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

namespace {

std::string postgresSocket()
{
    // Empty when the variable is unset or empty, which callers take to mean SQLite; when it is
    // set, the first line of its socket file must name the socket directory, or this throws.
    const char* state = std::getenv("PENLET_TEST_PG");
    if (!state || !*state)
        return {};
    std::ifstream in(std::string(state) + "/socket");
    std::string socket;
    std::getline(in, socket);
    if (socket.empty())
        throw std::runtime_error("PENLET_TEST_PG is set but no test PostgreSQL runs (support/pg-cluster)");
    return socket;
}

std::string databaseName(const std::string& dataDir)
{
    std::string name = "t_";
    // Keeps ASCII letters and digits, lower-cased, and turns everything else into an underscore,
    // so the name is a plain unquoted identifier: a folder named penlet-server-test-AbC123 gives
    // t_penlet_server_test_abc123.
    for (const char c : std::filesystem::path(dataDir).filename().string())
        name += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
    return name;
}

// One administrative statement on the cluster's "postgres" database.
void administer(const std::string& socket, const std::string& sql, bool tolerateFailure)
{
    // tolerateFailure only hides a failed statement; a failed connection keeps its message in
    // error and still throws.
    PGconn* conn = PQconnectdb(("host=" + socket + " user=penlet dbname=postgres").c_str());
    const bool ok = PQstatus(conn) == CONNECTION_OK;
    std::string error = PQerrorMessage(conn);
    if (ok) {
        PGresult* res = PQexec(conn, sql.c_str());
        if (PQresultStatus(res) != PGRES_COMMAND_OK && !tolerateFailure)
            error = PQresultErrorMessage(res);
        else
            error.clear();
        PQclear(res);
    }
    PQfinish(conn);
    if (!error.empty())
        throw std::runtime_error("test PostgreSQL: " + error);
}

pid_t spawn(const std::vector<std::string>& args, int& readFd)
{
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the exec'd program; the copies dup2 makes on fds 1 and
    // 2 lack that flag, so only they survive in the child.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        std::vector<char*> argv;
        std::string binary = PENLET_SERVER_BINARY;
        argv.push_back(binary.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        // Reached only when execv fails; the parent then reads end of file at once and sees exit
        // status 127.
        _exit(127);
    }
    // The parent closes its write end, or its reads would never see end of file after the child
    // exits.
    close(fds[1]);
    readFd = fds[0];
    return pid;
}

} // namespace

bool ServerProcess::onPostgres() { return !postgresSocket().empty(); }

std::string ServerProcess::postgresUrl(const std::string& dataDir)
{
    const std::string socket = postgresSocket();
    if (socket.empty())
        return {};
    const std::string name = databaseName(dataDir);
    // Tolerating failure lets a peer server, or a restart on the same folder, reuse a database
    // that already exists.
    administer(socket, "CREATE DATABASE " + name, true); // already there after a restart
    return "postgresql:///" + name + "?host=" + socket + "&user=penlet";
}

ServerProcess::ServerProcess(std::vector<std::string> extraArgs, std::string dataDir)
    : m_dataDir(std::move(dataDir))
{
    if (m_dataDir.empty()) {
        m_dataDir = makeTempDir();
        m_ownsDir = true;
    }
    // Port 0 lets the system pick a free port; the real one is read back from the server's output
    // below.
    std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--data", m_dataDir, "--dev"};
    if (const std::string url = postgresUrl(m_dataDir); !url.empty()) {
        m_database = databaseName(m_dataDir);
        args.insert(args.end(), {"--database", url});
    }
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    int fd = -1;
    m_pid = spawn(args, fd);
    m_reader = std::thread([this, fd] {
        char buf[4096];
        for (;;) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            // Each chunk is appended under the mutex and announced, so the constructor's wait
            // rechecks its pattern after every read.
            std::lock_guard lock(m_mutex);
            m_output.append(buf, static_cast<std::size_t>(n));
            m_changed.notify_all();
        }
        close(fd);
    });
    std::unique_lock lock(m_mutex);
    const std::regex listening(R"(listening on http://127\.0\.0\.1:(\d+))");
    const std::regex key(R"(publishable key: (\S+))");
    std::smatch m;
    // The predicate runs with the lock held on each notification; after 15 seconds without the
    // listening line, the child is stopped and its output so far goes into the exception.
    const bool up = m_changed.wait_for(lock, std::chrono::seconds(15),
                                       [&] { return std::regex_search(m_output, m, listening); });
    if (!up) {
        const std::string seen = m_output;
        // The lock is released first because stop joins the reader thread, which needs the mutex
        // to finish.
        lock.unlock();
        stop();
        throw std::runtime_error("penlet-server did not start: " + seen);
    }
    m_port = std::stoi(m[1]);
    // The key is found only if its line is already in the output when the listening line appears;
    // otherwise m_key stays empty.
    if (std::regex_search(m_output, m, key))
        m_key = m[1];
}

ServerProcess::~ServerProcess()
{
    stop();
    // Only databases for folders this object created are dropped; FORCE ends sessions still open
    // on it, and errors are swallowed so the destructor does not throw.
    if (m_ownsDir && !m_database.empty()) {
        try {
            administer(postgresSocket(), "DROP DATABASE IF EXISTS " + m_database + " WITH (FORCE)", true);
        } catch (const std::exception&) {
        }
    }
    if (m_ownsDir) {
        std::error_code ec;
        std::filesystem::remove_all(m_dataDir, ec);
    }
}

std::string ServerProcess::output()
{
    std::lock_guard lock(m_mutex);
    return m_output;
}

int ServerProcess::stop()
{
    // With no running child this returns -1 and sends no signal, so a second call, or a call after
    // crash, has no effect.
    if (m_pid <= 0)
        return -1;
    kill(m_pid, SIGTERM);
    int status = 0;
    // Reaping before joining means the reader reaches end of file, so m_output holds everything
    // the server wrote.
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    if (m_reader.joinable())
        m_reader.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ServerProcess::crash()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    if (m_reader.joinable())
        m_reader.join();
}

std::string ServerProcess::latestCode(const std::string& email) const
{
    std::string newest;
    // Throws if the outbox folder is absent. Among files whose names contain the address, the
    // lexicographically greatest name counts as the newest.
    for (const auto& entry : std::filesystem::directory_iterator(m_dataDir + "/outbox")) {
        const std::string name = entry.path().filename().string();
        if (name.find(email) != std::string::npos && name > newest)
            newest = name;
    }
    if (newest.empty())
        return {};
    std::ifstream in(m_dataDir + "/outbox/" + newest);
    std::stringstream ss;
    ss << in.rdbuf();
    std::smatch m;
    const std::string text = ss.str();
    // A line of exactly six digits indented by four spaces is taken as the code; the first match
    // wins.
    static const std::regex code(R"(\n    (\d{6})\n)");
    return std::regex_search(text, m, code) ? std::string(m[1]) : std::string();
}

int ServerProcess::outboxCount() const
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m_dataDir + "/outbox"))
        ++n;
    return n;
}

int ServerProcess::runToEnd(const std::vector<std::string>& args, std::string& output)
{
    int fd = -1;
    // There is no reader thread here: this reads in place until the child closes its output, then
    // reaps it. output is appended to, not replaced.
    const pid_t pid = spawn(args, fd);
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        output.append(buf, static_cast<std::size_t>(n));
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace penlet::test
