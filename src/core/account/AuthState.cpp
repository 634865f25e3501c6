/*
 * Holds the signed-in session for the application. It restores the session and the stored key in
 * start(), then follows the auth client's events through onAuthEvent, publishing each change
 * through signals. When a session ends, a clean-up pauses sync through the injected callbacks,
 * then wipes the local database or keeps it under a preference marker naming its owner, and drops
 * the key. signOut() does the same clearing for a user-requested sign-out and then waits, through
 * m_cleanupsRunning and signedOutCleanupDone, until every clean-up started beside it has finished.
 */
#include "core/account/AuthState.h"

#include "core/common/PreferenceStorage.h"
#include "core/store/LocalDb.h"
#include "core/store/SyncBookkeeping.h"
#include "core/sync/AuthClient.h"

#include <QCoroSignal>
#include <QDebug>

namespace penlet::account {

AuthState::AuthState(sync::AuthClient& auth, store::LocalDb& localDb, PreferenceStorage& storage,
                     AuthKeyAccess keys, QObject* parent)
    : QObject(parent)
    , m_auth(auth)
    , m_localDb(localDb)
    , m_storage(storage)
    , m_keys(std::move(keys))
{
    connect(&m_auth, &sync::AuthClient::authStateChanged, this, &AuthState::onAuthEvent);
}

// The session is stored before either signal fires, so handlers that read session() see the new
// value; sessionPublished is emitted before changed.
void AuthState::publish(const std::optional<sync::Session>& session)
{
    m_session = session;
    Q_EMIT sessionPublished(session ? std::optional(session->userId()) : std::nullopt);
    Q_EMIT changed();
}

QCoro::Task<void> AuthState::start()
{
    // A second call returns at once, even while the first is still waiting on the auth client.
    if (m_started)
        co_return;
    m_started = true;
    auto initializing = m_auth.initialize();
    co_await initializing;
    // A database kept for a different account is handled here, before the session is published.
    if (const auto& stored = m_auth.currentSession())
        takeOverKeptDatabase(stored->userId());
    publish(m_auth.currentSession());
    if (m_session && m_keys.getMasterKey) {
        // The desktop never starts locked, so the stored key is always read.
        try {
            auto reading = m_keys.getMasterKey();
            std::optional<crypto::MasterKey> key = co_await reading;
            // An absent or empty key emits nothing. A failing key store is only logged, and
            // start-up still completes.
            if (key && !key->isEmpty())
                Q_EMIT masterKeyRestored(*key);
        } catch (const std::exception& e) {
            qWarning() << "[auth] getMasterKey failed" << e.what();
        }
    }
    // Until this point INITIAL_SESSION events are ignored, since this method publishes that
    // session itself.
    m_loading = false;
    Q_EMIT changed();
}

void AuthState::onAuthEvent(const QString& event, const std::optional<sync::Session>& session)
{
    if (m_loading && event == u"INITIAL_SESSION")
        return; // start() publishes it together with the key
    // The user whose session ends is read before publish() overwrites m_session, because the
    // clean-up needs that account to decide whether to keep its database.
    const std::optional<QString> endedUser = m_session ? std::optional(m_session->userId()) : std::nullopt;
    if (session)
        takeOverKeptDatabase(session->userId());
    publish(session);
    if (event == u"SIGNED_OUT")
        cleanUpAfterSignOut(endedUser);
}

void AuthState::setSyncPause(std::function<QCoro::Task<void>()> suspendAndWait, std::function<void()> resume)
{
    m_suspendSync = std::move(suspendAndWait);
    m_resumeSync = std::move(resume);
}

QCoro::Task<void> AuthState::pauseSync()
{
    if (!m_suspendSync)
        co_return;
    auto pausing = m_suspendSync();
    co_await pausing;
}

void AuthState::resumeSync()
{
    if (m_resumeSync)
        m_resumeSync();
}

// Answers true when the count is above zero, and also when the count cannot be read.
QCoro::Task<bool> AuthState::hasUnsyncedEntries()
{
    try {
        auto opening = m_localDb.getDb();
        const bridge::DatabaseHandle db = co_await opening;
        auto counting = db.job([](bridge::Connection& c) { return store::getUnsyncedEntryCount(c); });
        const qint64 count = co_await counting;
        co_return count > 0;
    } catch (const std::exception& e) {
        // Unknown is treated as unsynced: keeping the database loses nothing.
        qWarning() << "[auth] could not count unsynced entries" << e.what();
        co_return true;
    }
}

// There are three cases: with no marker nothing happens; the marker's own account just drops the
// marker and keeps the database; any other account causes the kept database to be wiped.
void AuthState::takeOverKeptDatabase(const QString& userId)
{
    const QString owner = m_storage.getItem(KEPT_DATABASE_OWNER_KEY);
    if (owner.isEmpty())
        return;
    if (owner == userId) {
        m_storage.removeItem(KEPT_DATABASE_OWNER_KEY); // the same account continues with it
        return;
    }
    wipeKeptDatabase();
}

QCoro::Task<void> AuthState::wipeKeptDatabase()
{
    // The counter lets signOut() wait for this wipe as well.
    ++m_cleanupsRunning;
    try {
        auto wiping = m_localDb.wipeLocalDb();
        co_await wiping;
        // Only once it is empty: until then the next start still knows whose it is.
        m_storage.removeItem(KEPT_DATABASE_OWNER_KEY);
    } catch (const std::exception& e) {
        qWarning() << "[auth] wipeLocalDb failed" << e.what();
    }
    // The state reset and index clearing run even when the wipe failed. The marker then stays, so
    // the next sign-in of another account tries the wipe again.
    m_localDb.resetDbState();
    if (m_keys.clearSearchIndex)
        m_keys.clearSearchIndex();
    --m_cleanupsRunning;
    Q_EMIT signedOutCleanupDone();
}

// The database is kept only when the user did not ask to sign out, the ended account is known, and
// entries are unsynced or the count failed. In every case the key is cleared, with errors ignored,
// and masterKeyDropped is emitted.
QCoro::Task<void> AuthState::cleanUpAfterSignOut(std::optional<QString> endedUser)
{
    ++m_cleanupsRunning;
    auto pausing = pauseSync();
    co_await pausing;
    bool keep = false;
    // While signOut() is running, the flag is set, so a SIGNED_OUT event raised by its own backend
    // sign-out never keeps the database it has just wiped.
    if (!m_userSigningOut && endedUser && !endedUser->isEmpty()) {
        auto counting = hasUnsyncedEntries();
        keep = co_await counting;
    }
    if (keep) {
        qWarning() << "[auth] the session ended with entries not yet synced; the local database is kept";
        m_storage.setItem(KEPT_DATABASE_OWNER_KEY, *endedUser);
    } else {
        try {
            auto wiping = m_localDb.wipeLocalDb();
            co_await wiping;
        } catch (const std::exception&) {
        }
    }
    m_localDb.resetDbState();
    if (m_keys.clearMasterKey) {
        try {
            auto clearing = m_keys.clearMasterKey();
            co_await clearing;
        } catch (const std::exception&) {
        }
    }
    Q_EMIT masterKeyDropped();
    resumeSync();
    --m_cleanupsRunning;
    Q_EMIT signedOutCleanupDone();
}

// The email is trimmed, and the redirect URL is passed for sign-in links opened from the mail. A
// result without a value means the request succeeded.
QCoro::Task<std::optional<sync::BackendError>> AuthState::requestOtp(const QString& email)
{
    auto sending = m_auth.signInWithOtp(email.trimmed(), true, AUTH_REDIRECT_URL);
    std::optional<sync::BackendError> error = co_await sending;
    co_return error;
}

QCoro::Task<std::optional<sync::BackendError>> AuthState::verifyOtp(const QString& email, const QString& code)
{
    auto verifying = m_auth.verifyOtp(email.trimmed(), code.trimmed());
    std::optional<sync::BackendError> error = co_await verifying;
    co_return error;
}

// The order is fixed: sync is paused before the wipe, and the backend sign-out comes after the
// local database is cleared. The flag stays set across the backend sign-out. A key-store failure
// throws after the database and session are already gone, and before the signals are emitted.
QCoro::Task<void> AuthState::signOut()
{
    m_userSigningOut = true;
    auto pausing = pauseSync();
    co_await pausing;
    try {
        auto wiping = m_localDb.wipeLocalDb();
        co_await wiping;
    } catch (const std::exception& e) {
        qWarning() << "[auth] wipeLocalDb failed" << e.what();
    }
    m_storage.removeItem(KEPT_DATABASE_OWNER_KEY);
    m_localDb.resetDbState();
    auto signingOut = m_auth.signOut();
    co_await signingOut;
    m_userSigningOut = false;
    resumeSync();
    if (m_keys.clearSearchIndex)
        m_keys.clearSearchIndex();
    if (m_keys.clearMasterKey) {
        auto clearing = m_keys.clearMasterKey();
        co_await clearing; // a failure ends sign-out here, as promised to the caller
    }
    Q_EMIT accountForgotten();
    Q_EMIT masterKeyDropped();
    publish(std::nullopt);
    // The event's clean-up runs beside this one; finish only when it has, so that nothing is
    // still working on the device after sign-out returns.
    while (m_cleanupsRunning > 0) {
        // The counter is checked again after each signal, because more than one clean-up can be
        // counted at once.
        auto cleaned = qCoro(this, &AuthState::signedOutCleanupDone);
        co_await cleaned;
    }
}

} // namespace penlet::account
