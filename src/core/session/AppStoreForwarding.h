#pragma once

#include "core/sync/SyncController.h"

#include <memory>

namespace penlet {
class PreferenceStorage;
class TimerFactory;
} // namespace penlet
namespace penlet::account {
class AuthState;
}
namespace penlet::shell {
class AppStore;
}

namespace penlet::session {

// The sync conditions as the application store holds them.
sync::SyncConditions syncConditionsOf(const shell::AppStore& app);

// A sync controller that follows the application store's flags (from now on) and reports into it:
// status, conflict count, and the syncVersion and tagVersion counters. It re-reads the synced
// settings after each successful run.
std::unique_ptr<sync::SyncController> makeSyncController(sync::SyncEngine& engine, shell::AppStore& app,
                                                          store::LocalDb& localDb, TimerFactory& timers,
                                                          sync::RealtimeClient* realtime = nullptr);

// The auth state's outcomes into the application store (the signed-in user, the key); on the
// user's sign-out the account's feature switches leave the preferences.
void forwardAuth(account::AuthState& auth, shell::AppStore& app, PreferenceStorage& preferences);

} // namespace penlet::session
