/*
 * Keeps two mirrored maps, user id to sockets and socket to user ids, which setUsers and remove
 * keep in step. Through them each change reaches the sockets of its owner, and a user's sockets
 * recheck that user's sessions.
 */
#include "realtime/Hub.h"

#include "realtime/ChangePayload.h"
#include "realtime/PeerLink.h"
#include "realtime/PhoenixSocket.h"

namespace penlet::server::realtime {

void Hub::setUsers(PhoenixSocket* socket, const std::set<std::string>& userIds)
{
    // Replacing starts with a full removal. An empty set leaves the socket unregistered, so
    // socketCount counts only sockets that have a user.
    remove(socket);
    if (userIds.empty())
        return;
    m_usersOf[socket] = userIds;
    for (const auto& u : userIds)
        m_socketsOf[u].insert(socket);
}

void Hub::remove(PhoenixSocket* socket)
{
    const auto it = m_usersOf.find(socket);
    if (it == m_usersOf.end())
        return;
    for (const auto& u : it->second) {
        auto s = m_socketsOf.find(u);
        if (s != m_socketsOf.end()) {
            s->second.erase(socket);
            // Emptied user entries are erased, so the map holds only users with at least one
            // socket.
            if (s->second.empty())
                m_socketsOf.erase(s);
        }
    }
    m_usersOf.erase(it);
}

void Hub::announce(Database& db, const std::vector<Change>& changes)
{
    if (m_peers && !changes.empty())
        m_peers->announceChanges(db, changes);
}

void Hub::sessionsEnded(const std::string& userId)
{
    endSessionsHere(userId);
    if (m_peers)
        m_peers->sendSessionsEnded(userId);
}

void Hub::deliver(const std::vector<Change>& changes)
{
    for (const auto& change : changes) {
        const auto it = m_socketsOf.find(change.ownerId);
        if (it == m_socketsOf.end())
            continue;
        // Copy: delivering may close a channel and change the registry.
        const std::vector<PhoenixSocket*> targets(it->second.begin(), it->second.end());
        // One payload per change, shared by all its targets, so its data text is serialised at
        // most once.
        ChangePayload payload(change);
        for (auto* socket : targets)
            if (m_usersOf.count(socket))
                socket->deliver(payload);
    }
}

void Hub::endSessionsHere(const std::string& userId)
{
    const auto it = m_socketsOf.find(userId);
    if (it == m_socketsOf.end())
        return;
    // Copy: ending a channel changes the registry.
    const std::vector<PhoenixSocket*> targets(it->second.begin(), it->second.end());
    for (auto* socket : targets)
        if (m_usersOf.count(socket))
            socket->recheckSessions(userId);
}

} // namespace penlet::server::realtime
