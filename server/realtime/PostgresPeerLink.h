#pragma once
#include "realtime/PeerLink.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <memory>
#include <string>

struct pg_conn;

namespace penlet::server {
class Database;
}

namespace penlet::server::realtime {

class Hub;

// Realtime across servers on one PostgreSQL database. Changes are announced with NOTIFY inside the
// transaction that writes them, on the writer's own connection: PostgreSQL sends the notice only
// if the write commits, and delivers notices in commit order. A message that fits travels in the
// notice itself; a larger one (an entry's ciphertext can be megabytes) is written to a relay table
// in the same transaction and the notice names its row. Each server LISTENs on a connection of
// its own, watched by the I/O loop, and hands what other servers wrote to its hub.
// A lost listening connection is opened again after a second; what was announced meanwhile is
// not replayed (clients catch up by pulling when they next sync).
class PostgresPeerLink final : public PeerLink
{
public:
    PostgresPeerLink(boost::asio::io_context& io, std::string url, Database& db, Hub& hub);
    ~PostgresPeerLink() override;
    PostgresPeerLink(const PostgresPeerLink&) = delete;
    PostgresPeerLink& operator=(const PostgresPeerLink&) = delete;

    // Starts listening; a database that cannot be reached yet is tried again until it can.
    void start();
    void announceChanges(Database& db, const std::vector<Change>& changes) override;
    void sendSessionsEnded(const std::string& userId) override;

private:
    void announce(Database& db, const std::string& message);
    void connect();
    void waitForNotifications();
    void readNotifications();
    // False when the listening connection was lost while handling it.
    bool handle(const std::string& payload);
    // Hands a message from another server to the hub.
    void pass(const std::string& message);
    void lost(std::string why);

    boost::asio::io_context& m_io;
    std::string m_url;
    Database& m_db;
    Hub& m_hub;
    const std::string m_origin; // this process, so that it skips its own announcements
    pg_conn* m_conn = nullptr;
    std::unique_ptr<boost::asio::posix::stream_descriptor> m_socket;
    boost::asio::steady_timer m_retry;
    std::atomic<unsigned> m_stored{0}; // messages written to the relay table, for its sweeps
    bool m_reportedLoss = false;
};

} // namespace penlet::server::realtime
