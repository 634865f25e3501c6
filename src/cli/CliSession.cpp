#include "cli/CliSession.h"

#include "core/common/Clock.h"

namespace penlet::cli {

CliSession::CliSession(const shell::LaunchConfig& launch, const Clock& clock)
    : config(launch)
    , preferences(launch.preferencesFile)
    , backend(launch.backendUrl, launch.backendKey, preferences, clock)
    , bridge(launch.databaseDir)
    , adapter(bridge)
    , localDb(adapter)
    , app(preferences)
    , keyStore(credentials, preferences)
    , auth(backend.auth(), app, localDb, preferences,
           account::AuthKeyAccess{
               [this]() { return keyStore.getMasterKey(); },
               [this]() { return keyStore.clearMasterKey(); },
               {},
           })
{
    // A command-line run is short; the background refresh ticker is not needed.
    backend.auth().setAutoRefreshIntervalMs(24 * 3600 * 1000);
}

} // namespace penlet::cli
