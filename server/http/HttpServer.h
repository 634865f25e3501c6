#pragma once
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "app/Config.h"
#include "auth/Identity.h"
#include "http/Router.h"
#include "realtime/Hub.h"

namespace penlet::server {

// Accepts connections and runs one coroutine per connection: keep-alive HTTP with a deadline
// per request and a body limit, or the realtime websocket after an upgrade.
class HttpServer {
public:
    HttpServer(boost::asio::io_context& io, const Config& config, Router& router, const auth::Identity& identity,
               realtime::Hub& hub);
    // Binds and returns the port actually bound (useful with port 0).
    std::uint16_t bind();
    void start();
    void stop();

private:
    boost::asio::awaitable<void> acceptLoop();
    boost::asio::awaitable<void> session(boost::asio::ip::tcp::socket socket);

    boost::asio::io_context& m_io;
    const Config& m_config;
    Router& m_router;
    const auth::Identity& m_identity;
    realtime::Hub& m_hub;
    boost::asio::ip::tcp::acceptor m_acceptor;
};

} // namespace penlet::server
