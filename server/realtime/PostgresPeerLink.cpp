#include "realtime/PostgresPeerLink.h"

#include "realtime/Hub.h"
#include "realtime/PeerMessage.h"
#include "storage/Database.h"
#include "util/Crypto.h"
#include "util/Log.h"
#include "util/Time.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace penlet::server::realtime {
namespace {

constexpr const char* channel = "penlet_realtime";
// Peers read a relayed message right after its announcement; a minute covers a slow peer.
constexpr std::int64_t relayKeepMillis = 60 * 1000;
constexpr unsigned storesBetweenSweeps = 200;
// A notice's payload must stay under 8000 bytes; the origin and a space go before the message.
constexpr std::size_t maxInlineBytes = 7900;

void ignoreNotice(void*, const char*) {}

} // namespace

PostgresPeerLink::PostgresPeerLink(boost::asio::io_context& io, std::string url, Database& db, Hub& hub)
    : m_io(io), m_url(std::move(url)), m_db(db), m_hub(hub), m_origin(crypto::toHex(crypto::randomBytes(8))),
      m_retry(io)
{
}

PostgresPeerLink::~PostgresPeerLink()
{
    m_socket.reset();
    if (m_conn)
        PQfinish(m_conn);
}

void PostgresPeerLink::start()
{
    connect();
}

void PostgresPeerLink::announceChanges(Database& db, const std::vector<Change>& changes)
{
    // Inside the writer's transaction: a failure here fails the write, which is then not committed
    // either, so no committed change goes unannounced.
    announce(db, encodeChanges(changes));
}

void PostgresPeerLink::sendSessionsEnded(const std::string& userId)
{
    // The sessions are already gone from the database; a relay that fails only leaves the channels
    // joined on the other servers open until their tokens expire.
    try {
        announce(m_db, encodeSessionsEnded(userId));
    } catch (const StorageError& e) {
        log::error(std::string("realtime relay: a change was not passed on to the other servers: ") +
                   e.what());
    }
}

void PostgresPeerLink::announce(Database& db, const std::string& message)
{
    if (message.size() <= maxInlineBytes) {
        db.prepare("SELECT pg_notify('penlet_realtime', ?1)")->bind(1, m_origin + " " + message).step();
        return;
    }
    const std::int64_t now = time::nowMillis();
    if (m_stored++ % storesBetweenSweeps == 0)
        // SKIP LOCKED: a writer's transaction never waits for another writer's sweep.
        db.prepare("DELETE FROM realtime_relay WHERE id IN (SELECT id FROM realtime_relay "
                   "WHERE created_ms < CAST(?1 AS BIGINT) FOR UPDATE SKIP LOCKED)")
            ->bind(1, now - relayKeepMillis)
            .step();
    auto st = db.prepare("WITH sent AS (INSERT INTO realtime_relay (origin, message, created_ms) "
                         "VALUES (?1, ?2, CAST(?3 AS BIGINT)) RETURNING origin, id) "
                         "SELECT pg_notify('penlet_realtime', origin || ' ' || id) FROM sent");
    st->bind(1, m_origin).bind(2, message).bind(3, now);
    st->step();
}

void PostgresPeerLink::connect()
{
    m_conn = PQconnectdb(m_url.c_str());
    if (PQstatus(m_conn) != CONNECTION_OK) {
        lost(PQerrorMessage(m_conn));
        return;
    }
    PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
    PGresult* listening = PQexec(m_conn, (std::string("LISTEN ") + channel).c_str());
    const bool ok = PQresultStatus(listening) == PGRES_COMMAND_OK;
    PQclear(listening);
    if (!ok) {
        lost(PQerrorMessage(m_conn));
        return;
    }
    // A descriptor of our own: libpq closes its socket in PQfinish, Asio closes this one.
    const int fd = ::dup(PQsocket(m_conn));
    if (fd < 0) {
        lost("cannot watch the connection");
        return;
    }
    m_socket = std::make_unique<boost::asio::posix::stream_descriptor>(m_io, fd);
    if (m_reportedLoss)
        log::info("realtime relay: listening to the other servers again");
    m_reportedLoss = false;
    waitForNotifications();
}

void PostgresPeerLink::waitForNotifications()
{
    m_socket->async_wait(boost::asio::posix::stream_descriptor::wait_read,
                         [this](const boost::system::error_code& ec) {
                             if (!ec)
                                 readNotifications();
                         });
}

void PostgresPeerLink::readNotifications()
{
    if (!PQconsumeInput(m_conn)) {
        lost(PQerrorMessage(m_conn));
        return;
    }
    while (PGnotify* notification = PQnotifies(m_conn)) {
        const std::string payload = notification->extra;
        PQfreemem(notification);
        if (!handle(payload))
            return;
    }
    waitForNotifications();
}

bool PostgresPeerLink::handle(const std::string& payload)
{
    const auto space = payload.find(' ');
    if (space == std::string::npos || payload.compare(0, space, m_origin) == 0)
        return true;
    // "ORIGIN {…}" carries the message; "ORIGIN ID" names its row in the relay table.
    if (payload.compare(space + 1, 1, "{") == 0) {
        pass(payload.substr(space + 1));
        return true;
    }
    const std::string id = payload.substr(space + 1);
    const char* values[] = {id.c_str()};
    PGresult* read = PQexecParams(m_conn, "SELECT message FROM realtime_relay WHERE id = $1::bigint", 1,
                                  nullptr, values, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(read) == PGRES_TUPLES_OK;
    const std::string message = ok && PQntuples(read) == 1 ? PQgetvalue(read, 0, 0) : "";
    PQclear(read);
    if (!ok) {
        if (PQstatus(m_conn) != CONNECTION_OK) {
            lost(PQerrorMessage(m_conn));
            return false;
        }
        log::error("realtime relay: cannot read a relayed change: " + std::string(PQerrorMessage(m_conn)));
        return true;
    }
    if (!message.empty()) // else swept before we came to it
        pass(message);
    return true;
}

void PostgresPeerLink::pass(const std::string& message)
{
    try {
        const PeerMessage decoded = decodePeerMessage(message);
        if (!decoded.sessionsEndedFor.empty())
            m_hub.endSessionsHere(decoded.sessionsEndedFor);
        else
            m_hub.deliver(decoded.changes);
    } catch (const std::invalid_argument& e) {
        log::error(std::string("realtime relay: skipped a message this server cannot read: ") + e.what());
    }
}

void PostgresPeerLink::lost(std::string why)
{
    while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
        why.pop_back(); // libpq ends its messages with a line break
    if (!m_reportedLoss)
        log::error("realtime relay: no connection to the database (" + why + "); trying again every second");
    m_reportedLoss = true;
    m_socket.reset();
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_retry.expires_after(std::chrono::seconds(1));
    m_retry.async_wait([this](const boost::system::error_code& ec) {
        if (!ec)
            connect();
    });
}

} // namespace penlet::server::realtime
