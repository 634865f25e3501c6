#pragma once
#include "realtime/Change.h"

#include <string>
#include <vector>

namespace penlet::server {
class Database;
}

namespace penlet::server::realtime {

// Carries what this server's hub announces to the other servers on the same database. What they
// announce comes back into this server's hub through Hub::deliver and Hub::endSessionsHere.
class PeerLink
{
public:
    virtual ~PeerLink() = default;
    // Called inside the transaction that writes the changes, on whichever thread runs it: the other
    // servers hear of them when, and only if, it commits, and in the order the writes committed.
    virtual void announceChanges(Database& db, const std::vector<Change>& changes) = 0;
    virtual void sendSessionsEnded(const std::string& userId) = 0;
};

} // namespace penlet::server::realtime
