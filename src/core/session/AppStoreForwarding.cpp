/*
 * Connects the application store to the sync controller and to the auth state through Qt signals.
 * makeSyncController builds a controller over the engine, database and timers. It connects the
 * controller's reports into the store before handing it the store's current conditions, then hands
 * them over again whenever the database, auth or key flag changes. forwardAuth turns the auth
 * state's session and key signals into store updates, and its forget signal into the removal of
 * the feature-switch preferences.
 */
#include "core/session/AppStoreForwarding.h"

#include "core/account/AuthState.h"
#include "core/common/PreferenceStorage.h"
#include "core/shell/AppStore.h"
#include "core/shell/FeatureSwitches.h"

namespace penlet::session {

// Reads the four flags at call time; a store with no user id gives an empty string rather than
// none.
sync::SyncConditions syncConditionsOf(const shell::AppStore& app)
{
    return sync::SyncConditions{app.isDbReady(), app.isAuthenticated(), app.hasMasterKey(),
                                app.userId().value_or(QString())};
}

std::unique_ptr<sync::SyncController> makeSyncController(sync::SyncEngine& engine, shell::AppStore& app,
                                                          store::LocalDb& localDb, TimerFactory& timers,
                                                          sync::RealtimeClient* realtime)
{
    // The hydration callback holds the store by reference, so the store must outlive the returned
    // controller.
    auto controller = std::make_unique<sync::SyncController>(sync::SyncControllerContext{
        engine, localDb, timers, realtime, [&app] { return app.hydrateSyncedSettings(); }});
    sync::SyncController* c = controller.get();
    // Reports first: meeting the conditions below may start a run at once.
    QObject::connect(c, &sync::SyncController::statusChanged, &app, &shell::AppStore::setSyncStatus);
    QObject::connect(c, &sync::SyncController::conflictCountChanged, &app, &shell::AppStore::setConflictCount);
    QObject::connect(c, &sync::SyncController::entriesPulled, &app, &shell::AppStore::bumpSyncVersion);
    QObject::connect(c, &sync::SyncController::tagsChanged, &app, &shell::AppStore::bumpTagVersion);
    // One lambda serves all three signals: each one re-reads every condition, so the controller
    // always gets the full current set whichever flag moved.
    const auto follow = [c, &app] { c->setConditions(syncConditionsOf(app)); };
    QObject::connect(&app, &shell::AppStore::dbChanged, c, follow);
    QObject::connect(&app, &shell::AppStore::authChanged, c, follow);
    QObject::connect(&app, &shell::AppStore::masterKeyChanged, c, follow);
    // The connections fire only on later changes; this call hands over the state the store already
    // has, and that may start a run at once.
    follow();
    return controller;
}

void forwardAuth(account::AuthState& auth, shell::AppStore& app, PreferenceStorage& preferences)
{
    // A published session without a user id means signed out: authenticated follows whether the id
    // is present.
    QObject::connect(&auth, &account::AuthState::sessionPublished, &app,
                     [&app](const std::optional<QString>& userId) { app.setAuth(userId.has_value(), userId); });
    // The store keeps its own clone; the key passed with the signal stays with the auth state.
    QObject::connect(&auth, &account::AuthState::masterKeyRestored, &app,
                     [&app](const crypto::MasterKey& key) { app.setMasterKey(key.clone()); });
    // An empty key locks the store: setSharedMasterKey stores an empty key as null.
    QObject::connect(&auth, &account::AuthState::masterKeyDropped, &app, [&app] { app.setMasterKey({}); });
    // Only the two feature-switch preference keys go; the in-memory switches are not touched here.
    QObject::connect(&auth, &account::AuthState::accountForgotten, &app, [&preferences] {
        preferences.removeItem(shell::FEATURES_STORAGE_KEYS().journal);
        preferences.removeItem(shell::FEATURES_STORAGE_KEYS().notes);
    });
}

} // namespace penlet::session
