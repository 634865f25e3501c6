/*
 * Sends a fast mailer inline. A slow one runs on the pool while the calling coroutine waits on a
 * timer that the pool's completion cancels.
 */
#include "mail/MailDispatch.h"

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>

namespace penlet::server {

namespace asio = boost::asio;

asio::awaitable<bool> deliverMail(Mailer& mailer, asio::thread_pool& pool, MailMessage message)
{
    if (!mailer.isSlow())
        co_return mailer.send(message);
    auto executor = co_await asio::this_coro::executor;
    struct State {
        // A timer set to the maximum time never fires by itself, so only cancel() ends the wait.
        explicit State(asio::any_io_executor ex)
            : timer(ex, asio::steady_timer::time_point::max()) {}
        asio::steady_timer timer;
        bool ok = false;
    };
    auto state = std::make_shared<State>(executor);
    // The mailer is captured by reference and must outlive the send. The shared state keeps the
    // timer alive for both sides.
    asio::post(pool, [&mailer, message = std::move(message), state, executor]() {
        const bool ok = mailer.send(message);
        // ok is set before cancel, on the caller's executor, so the woken coroutine reads the
        // result.
        asio::post(executor, [state, ok]() {
            state->ok = ok;
            state->timer.cancel();
        });
    });
    boost::system::error_code ec;
    co_await state->timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    co_return state->ok;
}

} // namespace penlet::server
