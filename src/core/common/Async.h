#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace penlet {

// The one way to run work off the UI thread: `fn` runs on `pool`; the returned future carries its
// result or the exception it threw, unchanged, so `co_await` on the UI thread rethrows the core's
// own error type rather than a wrapper.
template <typename Fn>
auto runOnPool(QThreadPool& pool, Fn fn) -> QFuture<std::invoke_result_t<Fn>>
{
    using Result = std::invoke_result_t<Fn>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool.start([promise, fn = std::move(fn)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                fn();
            else
                promise->addResult(fn());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// A future that has already failed with `error`.
template <typename Result, typename E>
QFuture<Result> failedFuture(E error)
{
    QPromise<Result> promise;
    QFuture<Result> future = promise.future();
    promise.start();
    promise.setException(std::make_exception_ptr(std::move(error)));
    promise.finish();
    return future;
}

} // namespace penlet

// Compiler pitfall (g++ 12): a temporary inside an awaited expression in `co_return co_await …`
// can be destroyed twice. Bind the awaitable to a named local, co_await it, then co_return.
// QCoro 0.8 pitfall: `co_return member;` (any non-const lvalue that outlives the coroutine) is
// moved from. Copy into a local first.
