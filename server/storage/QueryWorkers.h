#pragma once
#include <utility> // before Asio: its awaitable.hpp needs std::exchange

#include "storage/ConnectionPool.h"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <type_traits>
#include <utility>

namespace penlet::server {

// Runs blocking store work away from the I/O thread: as many worker threads as pooled connections,
// so a worker never waits for a connection and the I/O thread never waits for the database.
class QueryWorkers
{
public:
    QueryWorkers(std::size_t size, ConnectionPool::Opener open);
    ~QueryWorkers();
    QueryWorkers(const QueryWorkers&) = delete;
    QueryWorkers& operator=(const QueryWorkers&) = delete;

    std::size_t size() const { return m_pool.size(); }
    // Finishes the work already handed over and ends the threads.
    void join();

    // Calls work(Database&) on a worker with a pooled connection; the awaiting coroutine resumes on
    // its own executor with the result, or with the exception the work threw.
    template <class Work> boost::asio::awaitable<std::invoke_result_t<Work&, Database&>> run(Work work)
    {
        using Result = std::invoke_result_t<Work&, Database&>;
        auto initiate = [this](auto handler, Work work) {
            // The caller's executor counts this as pending work until the result is posted back.
            auto home = boost::asio::prefer(boost::asio::get_associated_executor(handler),
                                            boost::asio::execution::outstanding_work.tracked);
            boost::asio::post(m_threads, [this, work = std::move(work), handler = std::move(handler),
                                          home = std::move(home)]() mutable {
                std::exception_ptr error;
                Result result{};
                try {
                    auto lease = m_pool.acquire();
                    result = work(*lease);
                } catch (...) {
                    error = std::current_exception();
                }
                boost::asio::post(
                    home, [handler = std::move(handler), error, result = std::move(result)]() mutable {
                        std::move(handler)(error, std::move(result));
                    });
            });
        };
        auto done = boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&,
                                                void(std::exception_ptr, Result)>(
            std::move(initiate), boost::asio::use_awaitable, std::move(work));
        Result result = co_await std::move(done);
        co_return result;
    }

private:
    ConnectionPool m_pool;
    boost::asio::thread_pool m_threads;
};

} // namespace penlet::server
