#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QFuture>

#include <exception>
#include <optional>
#include <utility>

namespace penlet::test {

// Blocks a test until a future is done, rethrowing its failure. Pool futures need no event loop.
template <typename T>
T await(QFuture<T> future)
{
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// Runs a coroutine to completion in a local event loop and rethrows what it threw.
// (QCoro 0.8's waitFor never returns when the task throws.)
template <typename T>
T await(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    std::exception_ptr failure;
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto runner = [&](QCoro::Task<T> inner) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
            } else {
                T value = co_await std::move(inner);
                result.emplace(std::move(value));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner(std::move(task));
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace penlet::test
