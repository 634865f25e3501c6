/*
 * Serves one Phoenix realtime connection. run() reads frames and handles heartbeats, joins, leaves
 * and token updates, while a detached writer coroutine drains an outgoing queue, so only that
 * coroutine writes to the socket. Each joined channel keeps the caller's user id, token expiry and
 * postgres_changes bindings. refreshHub registers those user ids with the Hub, whose deliver calls
 * back here, where each channel's bindings pick the matching frames. A read failure, a write
 * failure or an over-full queue sets m_closed, unregisters from the hub and wakes the writer so it
 * ends.
 */
#include "realtime/PhoenixSocket.h"

#include "util/Text.h"
#include "util/Time.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>

namespace penlet::server::realtime {

namespace asio = boost::asio;
namespace beast = boost::beast;
using ojson = nlohmann::ordered_json;

namespace {

// Joining a new topic beyond 100 channels is refused, while rejoining a topic already held is
// still allowed.
constexpr std::size_t maxChannels = 100;
// A subscriber that stops reading is cut off rather than buffered without bound.
constexpr std::size_t maxQueuedBytes = 16 * 1024 * 1024;

// The id depends only on the four strings, so the same binding gets the same id on every join. The
// 0xFF step between fields makes ("ab","c") and ("a","bc") hash apart. The result lies in
// 1..134217727 and is never 0.
std::int64_t bindingId(const std::string& event, const std::string& schema, const std::string& table,
                       const std::string& filter)
{
    // FNV-1a over the binding's fields, folded to a positive 27-bit number.
    std::uint64_t h = 1469598103934665603ULL;
    for (const std::string* s : {&event, &schema, &table, &filter}) {
        for (unsigned char c : *s) {
            h ^= c;
            h *= 1099511628211ULL;
        }
        h ^= 0xFF;
        h *= 1099511628211ULL;
    }
    return static_cast<std::int64_t>(h % 134217727ULL) + 1;
}

// A missing or non-string member gives an empty string, so callers treat absent and wrongly typed
// values alike.
std::string field(const ojson& o, const char* name)
{
    const auto it = o.find(name);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "realtime:room1" gives "room1"; a topic without the prefix is returned unchanged.
std::string channelName(const std::string& topic)
{
    return topic.rfind("realtime:", 0) == 0 ? topic.substr(9) : topic;
}

} // namespace

PhoenixSocket::PhoenixSocket(WebSocket ws, Vsn vsn, const auth::Identity& identity, Hub& hub)
    : m_ws(std::move(ws)), m_vsn(vsn), m_identity(identity), m_hub(hub),
      m_wake(m_ws.get_executor(), asio::steady_timer::time_point::max())
{
}

PhoenixSocket::~PhoenixSocket()
{
    // Unregistering here keeps the hub from holding a pointer to a destroyed socket.
    m_hub.remove(this);
}

asio::awaitable<void> PhoenixSocket::run()
{
    // The writer holds its own shared pointer, so the socket outlives whichever of the two
    // coroutines ends first.
    auto self = shared_from_this();
    asio::co_spawn(
        m_ws.get_executor(), [self]() { return self->writer(); }, asio::detached);
    beast::flat_buffer buffer;
    for (;;) {
        boost::system::error_code ec;
        // Cleared each time so one message is not appended to the previous one.
        buffer.clear();
        co_await m_ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
        // m_closed may have been set by closeNow during the read, for example after a failed write
        // or an over-full queue.
        if (ec || m_closed)
            break;
        // Binary messages are ignored.
        if (!m_ws.got_text())
            continue;
        // Frames that fail to decode are dropped without a reply.
        if (const auto frame = decodeFrame(beast::buffers_to_string(buffer.data()), m_vsn))
            handle(*frame);
    }
    m_closed = true;
    m_hub.remove(this);
    // Waking the writer lets it see m_closed and return.
    m_wake.cancel();
}

asio::awaitable<void> PhoenixSocket::writer()
{
    auto self = shared_from_this();
    while (!m_closed) {
        // With nothing queued, the writer sleeps on a timer that never fires by itself. enqueue
        // and close cancel it, and the loop then looks at m_closed and the queue again.
        if (m_queue.empty()) {
            boost::system::error_code ec;
            m_wake.expires_at(asio::steady_timer::time_point::max());
            co_await m_wake.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            continue;
        }
        std::string message = std::move(m_queue.front());
        m_queue.pop_front();
        // The counter covers only text not yet taken for writing.
        m_queuedBytes -= message.size();
        boost::system::error_code ec;
        // Every message goes out as a text frame.
        m_ws.text(true);
        co_await m_ws.async_write(asio::buffer(message), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            // A failed write closes the whole connection.
            closeNow();
            break;
        }
    }
}

void PhoenixSocket::closeNow()
{
    // Calls after the first do nothing, so every close path can call it.
    if (m_closed)
        return;
    m_closed = true;
    m_hub.remove(this);
    boost::system::error_code ignored;
    // Shutting down and closing the TCP socket makes the pending read in run() fail, which ends
    // its loop. Errors here are ignored.
    beast::get_lowest_layer(m_ws).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(m_ws).socket().close(ignored);
    m_wake.cancel();
}

void PhoenixSocket::push(Frame frame)
{
    if (!m_closed)
        enqueue(encodeFrame(frame, m_vsn));
}

void PhoenixSocket::enqueue(std::string text)
{
    if (m_closed)
        return;
    m_queuedBytes += text.size();
    m_queue.push_back(std::move(text));
    // The limit is checked after the push. With 16 MiB (16,777,216 bytes) minus 10 already queued,
    // a 20-byte frame crosses it and the connection closes without sending it.
    if (m_queuedBytes > maxQueuedBytes) {
        closeNow();
        return;
    }
    // Wakes the writer to send the new text.
    m_wake.cancel();
}

void PhoenixSocket::reply(const Frame& to, const std::string& status, ojson response)
{
    // The reply reuses the request's join ref, ref and topic, with a {status, response} payload.
    push({to.joinRef, to.ref, to.topic, "phx_reply",
          ojson{{"status", status}, {"response", std::move(response)}}});
}

void PhoenixSocket::handle(const Frame& frame)
{
    // On the "phoenix" topic only heartbeat is answered; other events there are ignored.
    if (frame.topic == "phoenix") {
        if (frame.event == "heartbeat")
            reply(frame, "ok", ojson::object());
        return;
    }
    // A join is handled before the channel lookup, because its topic is not yet a channel.
    if (frame.event == "phx_join") {
        join(frame);
        return;
    }
    const auto it = m_channels.find(frame.topic);
    if (it == m_channels.end()) {
        // An access_token for a topic that is not joined is ignored; other events on such a topic
        // get an error reply.
        if (frame.event != "access_token")
            reply(frame, "error", ojson{{"reason", "unmatched topic"}});
        return;
    }
    if (frame.event == "phx_leave")
        leave(frame);
    else if (frame.event == "access_token")
        updateToken(frame);
    // Broadcast and presence are not offered; their pushes are ignored.
}

void PhoenixSocket::join(const Frame& frame)
{
    // The topic must start with "realtime:" and hold more than that: size 9 is the bare prefix.
    if (frame.topic.rfind("realtime:", 0) != 0 || frame.topic.size() == 9) {
        reply(frame, "error", ojson{{"reason", "You must provide a topic name"}});
        return;
    }
    // Rejoining a held topic does not count against the limit and replaces the channel.
    if (!m_channels.count(frame.topic) && m_channels.size() >= maxChannels) {
        reply(frame, "error", ojson{{"reason", "ChannelRateLimitReached: Too many channels"}});
        return;
    }
    Channel channel;
    channel.topic = frame.topic;
    // A null join ref falls back to the frame's ref.
    channel.joinRef = frame.joinRef.is_null() ? frame.ref : frame.joinRef;
    const std::string token = field(frame.payload, "access_token");
    // An empty token or one starting with "sb_" is not checked, so the channel has no user id and
    // refreshHub does not register it.
    if (!token.empty() && token.rfind("sb_", 0) != 0) {
        const auto check = m_identity.checkToken(token);
        // Only an Invalid outcome refuses the join. Any other outcome records the caller's user id
        // and expiry.
        if (check.outcome == auth::TokenOutcome::Invalid) {
            std::string reason = "The token provided is not a valid JWT";
            // The reason is chosen in order: expired, missing claims, missing session, otherwise
            // the generic text.
            if (check.verified.failure == jwt::Failure::Expired)
                reason = "InvalidJWTToken: Token has expired " +
                         std::to_string(check.verified.expiredSecondsAgo) + " seconds ago";
            else if (check.verified.failure == jwt::Failure::MissingClaims)
                reason = "InvalidJWTToken: Fields `role` and `exp` are required in JWT";
            else if (check.sessionMissing)
                reason = "InvalidJWTToken: Session from session_id claim in JWT does not exist";
            reply(frame, "error", ojson{{"reason", reason}});
            return;
        }
        channel.userId = check.caller.userId;
        channel.expiresAt = check.caller.expiresAt;
        channel.token = token;
    }

    ojson echoed = ojson::array();
    bool allValid = true;
    std::string description;
    // A missing or wrongly shaped config joins the channel with no bindings. It is answered ok,
    // and no system message follows.
    const ojson* config = frame.payload.contains("config") ? &frame.payload["config"] : nullptr;
    if (config && config->is_object() && config->contains("postgres_changes") &&
        (*config)["postgres_changes"].is_array()) {
        for (const auto& b : (*config)["postgres_changes"]) {
            // Non-object entries are skipped, and they are not echoed.
            if (!b.is_object())
                continue;
            Binding binding;
            // The event is lowercased for matching, so "INSERT" is accepted. The id is still
            // computed from the event as sent.
            binding.event = text::lower(field(b, "event"));
            const std::string schema = field(b, "schema");
            binding.table = field(b, "table");
            const std::string filter = field(b, "filter");
            binding.id = bindingId(field(b, "event"), schema, binding.table, filter);
            const rest::Table* table = rest::findTable(binding.table);
            const bool eventOk = binding.event == "*" || binding.event == "insert" ||
                                 binding.event == "update" || binding.event == "delete";
            // Only the entries table is published to the change feed.
            if (eventOk && schema == "public" && table && table->name == "encrypted_entries") {
                // A filter that fails to parse leaves the binding invalid.
                if (auto parsed = parseChangeFilter(*table, filter)) {
                    binding.filter = std::move(*parsed);
                    binding.valid = true;
                }
            }
            // An invalid binding is still kept and echoed, but deliver never matches it.
            // description keeps only the last invalid binding.
            if (!binding.valid) {
                allValid = false;
                description = "[event: " + field(b, "event") + ", schema: " + schema +
                              ", table: " + binding.table + ", filters: [" + filter + "]]";
            }
            ojson e;
            e["id"] = binding.id;
            // The echo copies only the keys the client sent, plus the id.
            for (const char* key : {"event", "schema", "table", "filter"})
                if (b.contains(key))
                    e[key] = b[key];
            echoed.push_back(e);
            channel.bindings.push_back(std::move(binding));
        }
    }
    // Read before the channel is moved into the map.
    const bool hasBindings = !channel.bindings.empty();
    m_channels[frame.topic] = std::move(channel);
    // The hub is told before the ok reply is queued. Since all of this runs on the I/O thread, the
    // reply and the system message are queued ahead of any later change frame.
    refreshHub();
    reply(frame, "ok", ojson{{"postgres_changes", echoed}});
    if (hasBindings) {
        ojson system;
        system["extension"] = "postgres_changes";
        system["status"] = allValid ? "ok" : "error";
        system["message"] =
            allValid ? "Subscribed to PostgreSQL"
                     : "Unable to subscribe to changes with given parameters. Please check Realtime is "
                       "enabled for the given connect parameters: " +
                           description;
        system["channel"] = channelName(frame.topic);
        // The system message carries the channel's join ref and a null ref.
        push({m_channels[frame.topic].joinRef, nullptr, frame.topic, "system", system});
    }
}

void PhoenixSocket::leave(const Frame& frame)
{
    // handle() has already found this topic, so operator[] reads the existing channel. Its join
    // ref is taken before the erase and serves as both refs of phx_close.
    const auto joinRef = m_channels[frame.topic].joinRef;
    m_channels.erase(frame.topic);
    refreshHub();
    reply(frame, "ok", ojson::object());
    push({joinRef, joinRef, frame.topic, "phx_close", ojson::object()});
}

void PhoenixSocket::updateToken(const Frame& frame)
{
    Channel& channel = m_channels[frame.topic];
    const std::string token = field(frame.payload, "access_token");
    // An empty, "sb_" or unchanged token is ignored, and the channel keeps its current identity.
    if (token.empty() || token.rfind("sb_", 0) == 0 || token == channel.token)
        return;
    const auto check = m_identity.checkToken(token);
    // Unlike join, only a User outcome is accepted here; anything else ends the channel.
    if (check.outcome != auth::TokenOutcome::User) {
        std::string message = "The token provided is not a valid JWT";
        if (check.verified.failure == jwt::Failure::Expired)
            message =
                "Token has expired " + std::to_string(check.verified.expiredSecondsAgo) + " seconds ago";
        endChannel(frame.topic, message);
        return;
    }
    channel.userId = check.caller.userId;
    channel.expiresAt = check.caller.expiresAt;
    channel.token = token;
    refreshHub();
}

void PhoenixSocket::endChannel(const std::string& topic, const std::string& message)
{
    const auto it = m_channels.find(topic);
    // A topic that is already gone is left alone.
    if (it == m_channels.end())
        return;
    const auto joinRef = it->second.joinRef;
    m_channels.erase(it);
    refreshHub();
    // The client gets a system error with the reason, then phx_close.
    push({joinRef, nullptr, topic, "system",
          ojson{{"extension", "system"},
                {"status", "error"},
                {"message", message},
                {"channel", channelName(topic)}}});
    push({joinRef, joinRef, topic, "phx_close", ojson::object()});
}

void PhoenixSocket::recheckSessions(const std::string& userId)
{
    std::vector<std::string> ended;
    // Topics are collected first, because endChannel erases from m_channels and would break this
    // loop.
    for (const auto& [topic, channel] : m_channels)
        if (channel.userId == userId && m_identity.checkToken(channel.token).sessionMissing)
            ended.push_back(topic);
    for (const auto& topic : ended)
        endChannel(topic, "Session from session_id claim in JWT does not exist");
}

void PhoenixSocket::refreshHub()
{
    // The set is rebuilt from all channels, so an empty result unregisters the socket from the
    // hub.
    std::set<std::string> users;
    for (const auto& [topic, channel] : m_channels)
        if (!channel.userId.empty())
            users.insert(channel.userId);
    m_hub.setUsers(this, users);
}

void PhoenixSocket::deliver(ChangePayload& payload)
{
    if (m_closed)
        return;
    const Change& change = payload.change();
    const std::int64_t now = time::nowSeconds();
    // Expiry is checked when a change arrives. Expired channels are ended after the loop, since
    // endChannel erases from the map.
    std::vector<std::string> expired;
    // Lowercased to compare with binding events, so UPDATE becomes "update".
    const std::string event = text::lower(typeName(change.type));
    for (auto& [topic, channel] : m_channels) {
        // A row reaches only channels joined as its owner, whatever their filter says.
        if (channel.userId != change.ownerId)
            continue;
        if (channel.expiresAt <= now) {
            expired.push_back(topic);
            continue;
        }
        // A DELETE is filtered on the old row; inserts and updates are filtered on the new one.
        const ojson& image = change.type == ChangeType::Delete ? change.oldRecord : change.record;
        ojson ids = ojson::array();
        for (const auto& b : channel.bindings) {
            if (!b.valid || b.table != change.table->name)
                continue;
            if (b.event != "*" && b.event != event)
                continue;
            if (b.filter.matches(image))
                ids.push_back(b.id);
        }
        // One frame per channel lists the ids of all matching bindings; a channel with no match
        // gets nothing.
        if (!ids.empty())
            enqueue(payload.frame(m_vsn, topic, ids));
    }
    for (const auto& topic : expired) {
        const auto& channel = m_channels[topic];
        // With expiresAt 1000 and now 1030, the message reads "Token has expired 30 seconds ago".
        endChannel(topic, "Token has expired " + std::to_string(now - channel.expiresAt) + " seconds ago");
    }
}

} // namespace penlet::server::realtime
