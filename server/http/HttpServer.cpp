/*
 * Runs the listening socket and one coroutine per accepted connection on the shared io_context.
 * bind must come before start. acceptLoop spawns a session for each socket and ends when stop
 * closes the acceptor. A session reads requests one at a time under the configured timeout and
 * body limit, and passes each to the Router along with the client address resolved through trusted
 * proxies. It turns exceptions into 503 or 500 JSON answers and loops while keep-alive holds. A
 * request on the realtime websocket path is instead checked for the key and serializer version,
 * then upgraded and given to a PhoenixSocket.
 */
#include "http/HttpServer.h"

#include "http/ClientAddress.h"
#include "realtime/PhoenixSocket.h"
#include "storage/Database.h"
#include "util/Log.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/range/iterator_range.hpp>

#include <chrono>

namespace penlet::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

std::string pathOnly(std::string_view target)
{
    // Drops the query string, so logs and the websocket path check see only the path.
    return std::string(target.substr(0, target.find('?')));
}

} // namespace

HttpServer::HttpServer(asio::io_context& io, const Config& config, Router& router,
                       const auth::Identity& identity, realtime::Hub& hub)
    : m_io(io), m_config(config), m_router(router), m_identity(identity), m_hub(hub), m_acceptor(io)
{
}

std::uint16_t HttpServer::bind()
{
    // listenHost must be a literal address: make_address does not resolve names and throws on bad
    // text.
    const tcp::endpoint endpoint(asio::ip::make_address(m_config.listenHost), m_config.listenPort);
    m_acceptor.open(endpoint.protocol());
    // reuse_address lets a restarted server bind the port while old connections still linger in
    // TIME_WAIT.
    m_acceptor.set_option(asio::socket_base::reuse_address(true));
    m_acceptor.bind(endpoint);
    m_acceptor.listen(asio::socket_base::max_listen_connections);
    return m_acceptor.local_endpoint().port();
}

void HttpServer::start()
{
    // Detached: the loop runs until the acceptor is closed, not for the duration of this call.
    asio::co_spawn(m_io, acceptLoop(), asio::detached);
}

void HttpServer::stop()
{
    boost::system::error_code ignored;
    // Closing the acceptor aborts the pending async_accept, which makes acceptLoop return;
    // connections already open are left running.
    m_acceptor.close(ignored);
}

asio::awaitable<void> HttpServer::acceptLoop()
{
    for (;;) {
        boost::system::error_code ec;
        tcp::socket socket = co_await m_acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
        // is_open is checked as well, so a socket accepted just before stop is not served.
        if (ec == asio::error::operation_aborted || !m_acceptor.is_open())
            co_return;
        if (ec) {
            // Out of descriptors and the like: back off instead of spinning.
            log::error("accept failed: " + ec.message());
            asio::steady_timer pause(m_io, std::chrono::milliseconds(100));
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            continue;
        }
        // Turns off Nagle's algorithm so small responses leave at once; a failure here is ignored.
        socket.set_option(tcp::no_delay(true), ec);
        asio::co_spawn(m_io, session(std::move(socket)), asio::detached);
    }
}

asio::awaitable<void> HttpServer::session(tcp::socket socket)
{
    boost::system::error_code ec;
    // If the peer cannot be read, a default address is used and the connection is still served.
    const std::string peer = socket.remote_endpoint(ec).address().to_string();
    beast::tcp_stream stream(std::move(socket));
    // One buffer per connection, reused across requests, so bytes read beyond one request become
    // the start of the next.
    beast::flat_buffer buffer;
    try {
        for (;;) {
            // A fresh parser for each request; its limits must be set before the read starts.
            http::request_parser<http::string_body> parser;
            parser.header_limit(64 * 1024);
            parser.body_limit(m_config.maxBodyBytes);
            // The deadline covers the whole read of headers and body, not just idle time.
            stream.expires_after(m_config.requestTimeout);
            co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
            // Oversized requests get a 413, and the connection is then closed because the rest of
            // the request is still unread on the socket.
            if (ec == http::error::body_limit || ec == http::error::header_limit) {
                // The request was never fully parsed, so a stub set to HTTP/1.1 supplies the
                // version for the answer.
                Request stub;
                stub.version(11);
                Response r = jsonResponse(stub, http::status::payload_too_large,
                                          std::string(R"({"code":"PGRST413","details":null,"hint":null,)"
                                                      R"("message":"Payload Too Large"})"));
                r.keep_alive(false);
                r.prepare_payload();
                stream.expires_after(std::chrono::seconds(5));
                co_await http::async_write(stream, r, asio::redirect_error(asio::use_awaitable, ec));
                log::request(parser.get().method_string(), pathOnly(parser.get().target()), 413, 0);
                break;
            }
            if (ec)
                break; // closed, timed out or unparsable: drop the connection
            Request request = parser.release();
            const auto started = std::chrono::steady_clock::now();

            // Only this exact path is upgraded; an upgrade request for any other path is routed as
            // plain HTTP.
            if (websocket::is_upgrade(request) && pathOnly(request.target()) == "/realtime/v1/websocket") {
                const auto target = parseTarget(request.target());
                std::string key;
                // Here the header is x-api-key rather than apikey; the apikey query parameter is
                // the fallback.
                if (auto it = request.find("x-api-key"); it != request.end())
                    key = std::string(it->value());
                else if (const auto* p = target ? findParam(target->params, "apikey") : nullptr)
                    key = *p;
                const auto* vsnParam = target ? findParam(target->params, "vsn") : nullptr;
                const std::string vsn = vsnParam ? *vsnParam : "1.0.0";
                std::string refusal;
                if (key.empty())
                    refusal = "API key is missing";
                else if (!m_identity.isPublishableKey(key))
                    refusal = "Invalid API key";
                // A key problem answers 401 with its reason; a good key with a vsn other than
                // 1.0.0 or 2.0.0 answers 400.
                if (!refusal.empty() || (vsn != "1.0.0" && vsn != "2.0.0")) {
                    const auto status =
                        refusal.empty() ? http::status::bad_request : http::status::unauthorized;
                    Response r = jsonResponse(
                        request, status,
                        nlohmann::ordered_json{
                            {"error", refusal.empty() ? "Unsupported serializer version" : refusal}});
                    r.keep_alive(false);
                    r.prepare_payload();
                    co_await http::async_write(stream, r, asio::redirect_error(asio::use_awaitable, ec));
                    log::request("GET", "/realtime/v1/websocket", static_cast<unsigned>(status), 0);
                    break;
                }
                // The HTTP deadline is lifted; from here on, the websocket's own handshake and
                // idle timeouts apply.
                stream.expires_never();
                realtime::PhoenixSocket::WebSocket ws(std::move(stream));
                ws.read_message_max(1024 * 1024);
                websocket::stream_base::timeout timeouts{};
                timeouts.handshake_timeout = m_config.requestTimeout;
                timeouts.idle_timeout = m_config.websocketIdleTimeout;
                // Without server pings, a client that sends nothing for websocketIdleTimeout is
                // dropped.
                timeouts.keep_alive_pings = false;
                ws.set_option(timeouts);
                co_await ws.async_accept(request, asio::redirect_error(asio::use_awaitable, ec));
                log::request("GET", "/realtime/v1/websocket", ec ? 400 : 101, 0);
                if (ec)
                    co_return;
                auto phoenix = std::make_shared<realtime::PhoenixSocket>(
                    std::move(ws), vsn == "2.0.0" ? realtime::Vsn::V2 : realtime::Vsn::V1, m_identity, m_hub);
                co_await phoenix->run();
                // The stream now belongs to the websocket, so returning here also skips the
                // shutdown at the end of this function.
                co_return;
            }

            std::string forwardedFor;
            // X-Forwarded-For is gathered only when proxies are configured. Repeated headers are
            // joined with commas in order, so the right-to-left walk sees one list.
            if (!m_config.trustedProxies.empty())
                for (const auto& field : boost::make_iterator_range(request.equal_range("X-Forwarded-For")))
                    forwardedFor += (forwardedFor.empty() ? "" : ",") + std::string(field.value());
            ClientInfo client;
            client.address = clientAddress(peer, forwardedFor, m_config.trustedProxies);

            Response response;
            bool failed = false, unavailable = false;
            try {
                // Exceptions from routing are caught here, so one failing request becomes an error
                // answer instead of ending the connection.
                response = co_await m_router.route(request, client);
            } catch (const StorageError& e) {
                // PostgreSQL restarting or out of reach: the request may be retried shortly.
                log::error(std::string("request failed: ") + e.what());
                (e.kind() == StorageError::Kind::Unavailable ? unavailable : failed) = true;
            } catch (const std::exception& e) {
                log::error(std::string("request failed: ") + e.what());
                failed = true;
            }
            // Unavailable maps to 503, which clients may retry; every other failure is a 500 that
            // carries no detail of the error.
            if (unavailable)
                response = jsonResponse(
                    request, http::status::service_unavailable,
                    std::string(R"({"code":"service_unavailable","message":"Database unavailable"})"));
            if (failed)
                response =
                    jsonResponse(request, http::status::internal_server_error,
                                 std::string(R"({"code":"unexpected_failure","message":"Internal error"})"));
            // The connection stays open only if the request asked for it; prepare_payload then
            // sets Content-Length or chunking to fit the body.
            response.keep_alive(request.keep_alive());
            response.prepare_payload();
            if (request.method() == http::verb::head) {
                // HEAD announces the length a GET would send, but any body bytes would be read
                // as the start of the next answer on this connection.
                const auto length = response.body().size();
                response.body().clear();
                // For example, a 120-byte JSON body is cleared and Content-Length stays 120.
                if (response.has_content_length())
                    response.content_length(length);
            }
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            log::request(request.method_string(), pathOnly(request.target()), response.result_int(), ms);
            // The write gets a fresh deadline, since routing may have used up most of the one set
            // before the read.
            stream.expires_after(m_config.requestTimeout);
            co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, ec));
            // A write error or a closing answer ends the loop; otherwise the next request is read
            // on the same connection.
            if (ec || !response.keep_alive())
                break;
        }
    } catch (const std::exception& e) {
        log::error(std::string("connection ended by an error: ") + e.what());
    }
    // Shuts down the sending side before closing, so the client sees an orderly end; errors are
    // ignored because the peer may already be gone.
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream.socket().close(ec);
}

} // namespace penlet::server
