#include "cli/CliSession.h"

namespace penlet::cli {

CliSession::CliSession(const shell::LaunchConfig& launch, const Clock& clock) : AppSession(launch, clock)
{
    // A command-line run is short; the background refresh ticker is not needed.
    backend.auth().setAutoRefreshIntervalMs(24 * 3600 * 1000);
}

} // namespace penlet::cli
