#pragma once
#include "realtime/Change.h"

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace penlet::server {
class Database;
}

namespace penlet::server::realtime {

class PeerLink;
class PhoenixSocket;

// Routes committed changes to the sockets that have a channel joined as the row's owner.
// Everything but announce() runs on the I/O thread, so changes reach each socket's queue in commit
// order.
// With a peer link, what happens here is told to the other servers on the same database, and
// what they tell comes in through deliver() and endSessionsHere().
class Hub
{
public:
    void setPeerLink(PeerLink* link) { m_peers = link; }
    void setUsers(PhoenixSocket* socket, const std::set<std::string>& userIds);
    void remove(PhoenixSocket* socket);
    // Changes being written by this server, inside the writing transaction: told to the peers, who
    // hear of them at commit. Thread-safe (workers write side by side).
    void announce(Database& db, const std::vector<Change>& changes);
    // Changes committed by this server: delivered to its own subscribers.
    void publish(const std::vector<Change>& changes) { deliver(changes); }
    // Some of the user's sessions ended: channels joined with their tokens are closed, here and
    // on the peers.
    void sessionsEnded(const std::string& userId);
    void deliver(const std::vector<Change>& changes);
    void endSessionsHere(const std::string& userId);
    std::size_t socketCount() const { return m_usersOf.size(); }

private:
    PeerLink* m_peers = nullptr;
    std::unordered_map<std::string, std::set<PhoenixSocket*>> m_socketsOf;
    std::unordered_map<PhoenixSocket*, std::set<std::string>> m_usersOf;
};

} // namespace penlet::server::realtime
