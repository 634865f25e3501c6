#pragma once
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>

#include "auth/Identity.h"
#include "realtime/Change.h"
#include "realtime/ChangeFilter.h"
#include "realtime/ChangePayload.h"
#include "realtime/Hub.h"
#include "realtime/Serializer.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace penlet::server::realtime {

// One realtime websocket speaking Phoenix channels: join with postgres_changes bindings,
// heartbeat, access-token updates and leave. Outgoing frames go through one queue, so a
// socket's changes are sent in commit order.
class PhoenixSocket : public std::enable_shared_from_this<PhoenixSocket>
{
public:
    using WebSocket = boost::beast::websocket::stream<boost::beast::tcp_stream>;

    PhoenixSocket(WebSocket ws, Vsn vsn, const auth::Identity& identity, Hub& hub);
    ~PhoenixSocket();

    // Reads until the peer goes away; the writer runs beside it.
    boost::asio::awaitable<void> run();
    void deliver(ChangePayload& payload);
    // Ends this user's channels whose token no longer belongs to a live session (signed out, or
    // revoked after a refresh-token replay), as an expired token ends them.
    void recheckSessions(const std::string& userId);

private:
    struct Binding
    {
        std::int64_t id = 0;
        std::string event;
        std::string table;
        bool valid = false;
        ChangeFilter filter;
    };
    struct Channel
    {
        std::string topic;
        nlohmann::json joinRef;
        std::vector<Binding> bindings;
        std::string userId; // empty: anonymous, receives no rows
        std::int64_t expiresAt = 0;
        std::string token;
    };

    boost::asio::awaitable<void> writer();
    void handle(const Frame& frame);
    void join(const Frame& frame);
    void leave(const Frame& frame);
    void updateToken(const Frame& frame);
    void reply(const Frame& to, const std::string& status, nlohmann::ordered_json response);
    void push(Frame frame);
    void enqueue(std::string text);
    void endChannel(const std::string& topic, const std::string& message);
    void refreshHub();
    void closeNow();

    WebSocket m_ws;
    Vsn m_vsn;
    const auth::Identity& m_identity;
    Hub& m_hub;
    std::map<std::string, Channel> m_channels;
    std::deque<std::string> m_queue;
    std::size_t m_queuedBytes = 0;
    boost::asio::steady_timer m_wake;
    bool m_closed = false;
};

} // namespace penlet::server::realtime
