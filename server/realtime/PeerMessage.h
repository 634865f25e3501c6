#pragma once
#include "realtime/Change.h"

#include <string>
#include <string_view>
#include <vector>

namespace penlet::server::realtime {

// What one server tells the others: committed changes, or that a user's sessions ended.
struct PeerMessage {
    std::vector<Change> changes;
    std::string sessionsEndedFor; // a user id; empty for changes
};

std::string encodeChanges(const std::vector<Change>& changes);
std::string encodeSessionsEnded(const std::string& userId);
// Throws std::invalid_argument for a message this server cannot read (another version, an
// unknown table).
PeerMessage decodePeerMessage(std::string_view text);

} // namespace penlet::server::realtime
