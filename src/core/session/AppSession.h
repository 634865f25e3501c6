#pragma once

#include "core/account/AuthState.h"
#include "core/bridge/DatabaseAdapter.h"
#include "core/bridge/SqlBridge.h"
#include "core/common/Clock.h"
#include "core/common/JsonPreferenceStorage.h"
#include "core/keys/KeyStore.h"
#include "core/keys/MasterKeySetup.h"
#include "core/keys/QtKeychainStore.h"
#include "core/search/SearchService.h"
#include "core/session/BackendKeyVerification.h"
#include "core/shell/AppStore.h"
#include "core/shell/FeatureSwitches.h"
#include "core/shell/LaunchConfig.h"
#include "core/shell/NavigationState.h"
#include "core/store/EntryChangeFeed.h"
#include "core/store/LocalDb.h"
#include "core/sync/BackendClient.h"
#include "core/sync/EntryObservers.h"
#include "core/sync/ServerClock.h"
#include "core/sync/SyncController.h"
#include "core/sync/SyncEngine.h"

#include <QObject>
#include <QThreadPool>

#include <memory>

namespace penlet::session {

// The objects one run of Penlet shares, wired once for the windowed app and for penlet-cli alike:
// the data folder's preference storage and database, the backend client, the OS credential
// store behind the key store, the application store and the auth state. Members are declared in
// dependency order; the pool goes first on destruction so no derivation outlives its owners.
class AppSession : public QObject
{
    Q_OBJECT

public:
    explicit AppSession(const shell::LaunchConfig& config, const Clock& clock = systemClock());
    ~AppSession() override;

    shell::LaunchConfig config;
    JsonPreferenceStorage preferences;
    // The device clock corrected to the backend's, learnt from its answers.
    sync::ServerClock serverTime;
    // What everything of the session stamps and judges expiry with: the server's time, so that a
    // device whose clock is off writes stamps the other devices pull.
    const Clock& clock;
    sync::BackendClient backend;
    // The accounts' key-verification records, as the master-key set-up reads and writes them.
    BackendKeyVerification keyRecords{backend.rest()};
    bridge::SqlBridge bridge;
    bridge::DatabaseAdapter adapter;
    store::LocalDb localDb;
    shell::AppStore app;
    keys::QtKeychainStore credentials;
    keys::KeyStore keyStore;
    account::AuthState auth;
    shell::FeatureSwitches features;
    // What the navigation pane and the journal calendar have open, for as long as the process runs.
    shell::NavigationState navigation;
    // Every writer of entries tells this feed which rows changed; the lists follow it.
    store::EntryChangeFeed entryChanges;
    // The open entries; sync asks them to write their pending edits before it runs.
    sync::EntryObservers openEntries;
    QThreadPool pool;
    // The full-text index of the decrypted entries; built on first use, refreshed after every
    // change of syncVersion and cleared when the key goes (followSignedInUser).
    search::SearchService search{localDb, pool};

    // What the master key form needs: derivation on the pool, the key store, and the local
    // database for the plaintext migration and the welcome note.
    keys::MasterKeySubmitContext masterKeyContext();

    // The interface's rules: the database is opened (and the synced settings adopted) each time
    // a session and a master key are both present, and only then; the feature switches follow
    // the signed-in user's row; the sync controller runs while all of that holds; a built search
    // index follows every change and is dropped on sign-out or when the key goes. The command
    // line opens the database and syncs on demand instead.
    void followSignedInUser();

    // The interface's sync: null until followSignedInUser().
    sync::SyncController* syncController() const { return m_syncController.get(); }

    // Stops syncing for good, cancels the backend requests in flight and waits until the run or
    // pull that made them, and a session refresh, have ended (promptly: nothing is left to wait
    // for on the network). Await it before destroying the session: the run works with the
    // engine, the backend and the database.
    QCoro::Task<void> shutDown();

Q_SIGNALS:
    // A refresh of the search index has finished (an open search palette queries again).
    void searchIndexChanged();

private:
    QCoro::Task<void> writeSettingRow(QString key, QString value);
    QCoro::Task<std::optional<QString>> readSettingRow(QString key);
    void onUnlockChanged();
    void refreshSearch(const QStringList& changedIds);

    std::unique_ptr<sync::SyncEngine> m_syncEngine;
    std::unique_ptr<sync::SyncController> m_syncController;
    bool m_following = false;
    bool m_wasUnlocked = false;
};

} // namespace penlet::session
