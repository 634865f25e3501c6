#pragma once
#include "realtime/Change.h"

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace penlet::server::realtime {

class PhoenixSocket;

// Routes committed changes to the sockets that have a channel joined as the row's owner.
// Everything runs on the I/O thread, so changes reach each socket's queue in commit order.
class Hub {
public:
    void setUsers(PhoenixSocket* socket, const std::set<std::string>& userIds);
    void remove(PhoenixSocket* socket);
    void publish(const std::vector<Change>& changes);
    // Some of the user's sessions ended: channels joined with their tokens are closed.
    void sessionsEnded(const std::string& userId);
    std::size_t socketCount() const { return m_usersOf.size(); }

private:
    std::unordered_map<std::string, std::set<PhoenixSocket*>> m_socketsOf;
    std::unordered_map<PhoenixSocket*, std::set<std::string>> m_usersOf;
};

} // namespace penlet::server::realtime
