#pragma once

#include "core/session/AppSession.h"

namespace penlet::cli {

// Everything one command needs, wired exactly as the application wires it (the shared session):
// the same data folder, preference storage, credential store, backend and rules.
class CliSession : public session::AppSession
{
public:
    explicit CliSession(const shell::LaunchConfig& config, const Clock& clock = systemClock());
};

} // namespace penlet::cli
