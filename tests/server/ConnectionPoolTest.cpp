/*
 * Tests ConnectionPool and QueryWorkers directly, without a server process. The tests cover a
 * failed open giving back its slot, leases returning the same connection, slow queries running in
 * parallel on worker threads while coroutines resume on the io_context thread, errors crossing
 * co_await, and replacing a connection PostgreSQL terminated. The PostgreSQL tests skip when
 * testDatabase yields an empty URL.
 */
#include "storage/ConnectionPool.h"
#include "storage/PostgresDatabase.h"
#include "storage/QueryWorkers.h"
#include "storage/SqliteDatabase.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace penlet::server;
using namespace penlet::test;
namespace asio = boost::asio;

namespace {

// The directory is removed at once, leaving only a unique name for postgresUrl to turn into a
// database URL.
std::string testDatabase()
{
    const std::string dir = makeTempDir();
    std::filesystem::remove_all(dir); // only its name is wanted: one database per test
    return ServerProcess::postgresUrl(dir);
}

// The backend pid identifies the server process behind a connection, so a different pid shows the
// connection was replaced.
std::int64_t backendPid(Database& db)
{
    auto st = db.prepare("SELECT pg_backend_pid()");
    st->step();
    return st->integer(0);
}

} // namespace

TEST(ConnectionPoolTest, AFailedOpenFreesItsSlotForTheNextCaller)
{
    int attempts = 0;
    // The pool has one slot. The first open throws, and later opens return an in-memory SQLite
    // database.
    ConnectionPool pool(1, [&]() -> std::unique_ptr<Database> {
        if (++attempts == 1)
            throw StorageError(StorageError::Kind::Unavailable, "cannot connect");
        return std::make_unique<SqliteDatabase>(":memory:");
    });
    // The next acquire can only succeed if this failed one gave back the single slot.
    EXPECT_THROW(pool.acquire(), StorageError);
    Database* first = nullptr;
    {
        // The lease ends with this scope, returning its connection to the pool.
        auto lease = pool.acquire();
        first = &*lease;
    }
    auto again = pool.acquire(); // the same connection again, not a new one
    EXPECT_EQ(&*again, first);
    // Two attempts were made: the failed one and the one that built the kept connection.
    EXPECT_EQ(attempts, 2);
}

TEST(ConnectionPoolTest, SlowQueriesRunSideBySideAndResumeOnTheCallersThread)
{
    const std::string url = testDatabase();
    if (url.empty())
        GTEST_SKIP() << "PostgreSQL only";
    // Two worker connections let two slow queries run at once.
    QueryWorkers workers(2, [&] { return std::make_unique<PostgresDatabase>(url); });
    asio::io_context io;
    const auto ioThread = std::this_thread::get_id();
    int finished = 0;
    bool resumedOnIo = true;
    std::string failure;
    const auto slowQuery = [&]() -> asio::awaitable<void> {
        auto slept = workers.run([](Database& db) {
            db.prepare("SELECT pg_sleep(0.6)")->step();
            return std::this_thread::get_id();
        });
        const auto worker = co_await std::move(slept);
        // After co_await the coroutine must be back on the io thread, while the query itself ran
        // on another thread.
        resumedOnIo = resumedOnIo && std::this_thread::get_id() == ioThread && worker != ioThread;
        ++finished;
    };
    const auto failing = [&]() -> asio::awaitable<void> {
        auto bad = workers.run([](Database& db) {
            db.exec("SELECT * FROM no_such_table");
            return 0;
        });
        try {
            co_await std::move(bad);
        } catch (const StorageError& e) {
            failure = e.what();
        }
    };
    const auto started = std::chrono::steady_clock::now();
    asio::co_spawn(io, slowQuery(), asio::detached);
    asio::co_spawn(io, slowQuery(), asio::detached);
    // run returns once both detached coroutines have finished.
    io.run();
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(finished, 2);
    EXPECT_TRUE(resumedOnIo);
    // One after the other they would take 1.2 s.
    EXPECT_LT(elapsed, std::chrono::milliseconds(1100));

    // io_context must be restarted after run returns before it can run again.
    io.restart();
    asio::co_spawn(io, failing(), asio::detached);
    io.run();
    // The storage error raised on the worker reaches the awaiting coroutine with the missing table
    // named in its message.
    EXPECT_NE(failure.find("no_such_table"), std::string::npos) << failure;
}

TEST(ConnectionPoolTest, AConnectionTheServerEndedIsReplacedBeforeItsNextStatement)
{
    const std::string url = testDatabase();
    if (url.empty())
        GTEST_SKIP() << "PostgreSQL only";
    // With a single slot, the next acquire must hand back that connection or its replacement.
    ConnectionPool pool(1, [&] { return std::make_unique<PostgresDatabase>(url); });
    std::int64_t ended = 0;
    {
        auto lease = pool.acquire();
        ended = backendPid(*lease);
    }
    PostgresDatabase admin(url);
    // The termination is issued from a separate, unpooled connection.
    admin.prepare("SELECT pg_terminate_backend(CAST(?1 AS INTEGER))")->bind(1, ended).step();
    // The backend is gone once the server no longer lists it.
    for (int i = 0; i < 100; ++i) {
        auto st = admin.prepare("SELECT count(*) FROM pg_stat_activity WHERE pid = CAST(?1 AS INTEGER)");
        st->bind(1, ended).step();
        if (st->integer(0) == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto lease = pool.acquire();
    std::int64_t replacement = 0;
    // A statement on the new lease must run rather than throw on the dead connection.
    ASSERT_NO_THROW(replacement = backendPid(*lease));
    EXPECT_NE(replacement, ended);
}
