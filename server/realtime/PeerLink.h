#pragma once
#include "realtime/Change.h"

#include <string>
#include <vector>

namespace penlet::server::realtime {

// Carries what this server's hub announces to the other servers on the same database. What they
// announce comes back into this server's hub through Hub::deliver and Hub::endSessionsHere.
class PeerLink {
public:
    virtual ~PeerLink() = default;
    virtual void sendChanges(const std::vector<Change>& changes) = 0;
    virtual void sendSessionsEnded(const std::string& userId) = 0;
};

} // namespace penlet::server::realtime
