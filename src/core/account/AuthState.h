#pragma once

#include "core/common/PreferenceStorage.h"

#include "core/crypto/MasterKey.h"
#include "core/sync/BackendError.h"
#include "core/sync/Session.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace penlet::store {
class LocalDb;
}
namespace penlet::sync {
class AuthClient;
}

namespace penlet::account {

// Where sign-in mails link to when opened instead of typing the code.
inline const QString AUTH_REDIRECT_URL = QStringLiteral("https://penlet.app/auth/callback");
// Preference key: the account whose local database was kept when its session ended on its own
// while entries had not reached the backend.
inline const QString KEPT_DATABASE_OWNER_KEY = QStringLiteral("penlet.keptDatabaseOwner");

// What the auth state needs from the key store and the search index.
struct AuthKeyAccess
{
    std::function<QCoro::Task<std::optional<crypto::MasterKey>>()> getMasterKey; // throws on failure
    std::function<QCoro::Task<void>()> clearMasterKey;                           // throws on failure
    std::function<void()> clearSearchIndex;                                      // optional
};

// The one holder of the signed-in state: restores the session and the stored key at start-up,
// follows the backend's auth events, and clears the device on sign-out or when the backend ends
// the session. Preferences stay on the device; only what the owner drops on accountForgotten() goes.
// What it decides reaches the application through its signals; the owner forwards them.
// A session that ends without the user signing out (expiry, a refused or revoked token) never
// deletes entries that have not reached the backend: the encrypted database stays, the key goes,
// and the same account continues with it after signing in again; another account's sign-in or
// the user's own sign-out clears it.
class AuthState : public QObject
{
    Q_OBJECT

public:
    AuthState(sync::AuthClient& auth, store::LocalDb& localDb, PreferenceStorage& storage, AuthKeyAccess keys,
              QObject* parent = nullptr);

    bool loading() const { return m_loading; }
    const std::optional<sync::Session>& session() const { return m_session; }

    // Start-up: reads the stored session (and, with one, the stored key). Runs once.
    QCoro::Task<void> start();

    // Failures carry the backend's error (callers map them with the message tables).
    QCoro::Task<std::optional<sync::BackendError>> requestOtp(const QString& email);
    QCoro::Task<std::optional<sync::BackendError>> verifyOtp(const QString& email, const QString& code);
    // Throws the key store's error when the stored key could not be deleted.
    QCoro::Task<void> signOut();

    // Sync must stop, and a run in flight end, before the device is cleared: a pull answered
    // afterwards would bring the old account's rows into the emptied database.
    void setSyncPause(std::function<QCoro::Task<void>()> suspendAndWait, std::function<void()> resume);

Q_SIGNALS:
    void changed();
    // Published before changed(): the signed-in user, or nothing once signed out.
    void sessionPublished(const std::optional<QString>& userId);
    // The stored key was read at start-up.
    void masterKeyRestored(const penlet::crypto::MasterKey& key);
    // The key is gone from the device (sign-out, or the session ended).
    void masterKeyDropped();
    // The user signed out: what belonged to the account on this device, beyond the database and
    // the key, goes now (before masterKeyDropped()).
    void accountForgotten();
    // The "SIGNED_OUT" clean-up has finished.
    void signedOutCleanupDone();

private:
    void onAuthEvent(const QString& event, const std::optional<sync::Session>& session);
    void publish(const std::optional<sync::Session>& session);
    QCoro::Task<void> cleanUpAfterSignOut(std::optional<QString> endedUser);
    QCoro::Task<bool> hasUnsyncedEntries();
    // A new session: a database kept for another account is emptied first.
    void takeOverKeptDatabase(const QString& userId);
    QCoro::Task<void> wipeKeptDatabase();
    QCoro::Task<void> pauseSync();
    void resumeSync();

    sync::AuthClient& m_auth;
    store::LocalDb& m_localDb;
    PreferenceStorage& m_storage;
    AuthKeyAccess m_keys;
    std::optional<sync::Session> m_session;
    bool m_loading = true;
    bool m_started = false;
    int m_cleanupsRunning = 0;
    bool m_userSigningOut = false;
    std::function<QCoro::Task<void>()> m_suspendSync;
    std::function<void()> m_resumeSync;
};

} // namespace penlet::account
