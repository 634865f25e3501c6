#pragma once
#include "realtime/PeerLink.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <memory>
#include <string>

struct pg_conn;

namespace penlet::server {
class Database;
}

namespace penlet::server::realtime {

class Hub;

// Realtime across servers on one PostgreSQL database. A change is written to a relay table and
// announced with NOTIFY in the same statement, so the announcement is sent when the row is
// visible and peers receive announcements in commit order; the table carries what does not fit
// in a notification (an entry's ciphertext can be megabytes). Each server LISTENs on a
// connection of its own, watched by the I/O loop, and hands what other servers wrote to its hub.
// A lost listening connection is opened again after a second; what was announced meanwhile is
// not replayed (clients catch up by pulling when they next sync).
class PostgresPeerLink final : public PeerLink {
public:
    PostgresPeerLink(boost::asio::io_context& io, std::string url, Database& db, Hub& hub);
    ~PostgresPeerLink() override;
    PostgresPeerLink(const PostgresPeerLink&) = delete;
    PostgresPeerLink& operator=(const PostgresPeerLink&) = delete;

    // Starts listening; a database that cannot be reached yet is tried again until it can.
    void start();
    void sendChanges(const std::vector<Change>& changes) override;
    void sendSessionsEnded(const std::string& userId) override;

private:
    void send(const std::string& message);
    void connect();
    void waitForNotifications();
    void readNotifications();
    // False when the listening connection was lost while handling it.
    bool handle(const std::string& payload);
    void lost(std::string why);

    boost::asio::io_context& m_io;
    std::string m_url;
    Database& m_db;
    Hub& m_hub;
    const std::string m_origin; // this process, so that it skips its own announcements
    pg_conn* m_conn = nullptr;
    std::unique_ptr<boost::asio::posix::stream_descriptor> m_socket;
    boost::asio::steady_timer m_retry;
    unsigned m_sent = 0;
    bool m_reportedLoss = false;
};

} // namespace penlet::server::realtime
