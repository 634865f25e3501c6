/*
 * Drives a realtime WebSocket to a test server with blocking Boost.Beast calls kept behind Impl,
 * and builds the join frame the tests send. Frames are read one at a time and parsed as JSON;
 * receiveEvent discards unrelated frames until the wanted event arrives.
 */
#include "support/WsClient.h"

#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/socket.h>
#include <sys/time.h>

namespace penlet::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

struct WsClient::Impl {
    asio::io_context io;
    websocket::stream<asio::ip::tcp::socket> ws{io};
};

WsClient::WsClient(int port, const std::string& query)
    : m_impl(std::make_unique<Impl>())
{
    auto& sock = m_impl->ws.next_layer();
    sock.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    timeval tv{5, 0};
    // The five-second receive timeout makes a read with nothing to receive fail with an error
    // instead of hanging the test.
    setsockopt(sock.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    m_impl->ws.handshake("127.0.0.1", "/realtime/v1/websocket?" + query);
}

WsClient::~WsClient()
{
    beast::error_code ec;
    // Closes the TCP socket directly, with no WebSocket close handshake, and ignores any error.
    m_impl->ws.next_layer().close(ec);
}

void WsClient::sendText(const std::string& text)
{
    m_impl->ws.text(true);
    m_impl->ws.write(asio::buffer(text));
}

nlohmann::json WsClient::receive()
{
    beast::flat_buffer buffer;
    m_impl->ws.read(buffer);
    // Throws if the message is not valid JSON.
    return nlohmann::json::parse(beast::buffers_to_string(buffer.data()));
}

nlohmann::json WsClient::receiveEvent(const std::string& event)
{
    // At most 100 frames are read; frames for other events are dropped, not kept for later calls,
    // and the loop throws once the limit is reached.
    for (int i = 0; i < 100; ++i) {
        auto frame = receive();
        // Array frames carry the event name at index 3, as in the layout joinFrame builds; object
        // frames carry it under "event".
        if (frame.is_array() && frame[3] == event)
            return frame;
        if (frame.is_object() && frame["event"] == event)
            return frame;
    }
    throw std::runtime_error("event not received: " + event);
}

bool WsClient::isOpen() const { return m_impl->ws.is_open(); }

nlohmann::json joinFrame(const std::string& topic, const std::string& token, const std::string& filterUser,
                         const std::string& ref)
{
    nlohmann::json binding = {{"event", "*"}, {"schema", "public"}, {"table", "encrypted_entries"},
                              {"filter", "user_id=eq." + filterUser}};
    nlohmann::json payload = {{"config",
                               {{"broadcast", {{"ack", false}, {"self", false}}},
                                {"presence", {{"key", ""}, {"enabled", false}}},
                                {"postgres_changes", nlohmann::json::array({binding})},
                                {"private", false}}},
                              {"access_token", token}};
    // The same ref fills both ref slots; the binding asks for every change to encrypted_entries
    // rows whose user_id equals filterUser.
    return nlohmann::json::array({ref, ref, topic, "phx_join", payload});
}

} // namespace penlet::test
