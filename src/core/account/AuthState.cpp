#include "core/account/AuthState.h"

#include "core/shell/AppStore.h"
#include "core/shell/FeatureSwitches.h"
#include "core/shell/PreferenceStorage.h"
#include "core/store/LocalDb.h"
#include "core/sync/AuthClient.h"

#include <QCoroSignal>
#include <QDebug>

namespace penlet::account {

AuthState::AuthState(sync::AuthClient& auth, shell::AppStore& app, store::LocalDb& localDb,
                     PreferenceStorage& storage, AuthKeyAccess keys, QObject* parent)
    : QObject(parent)
    , m_auth(auth)
    , m_app(app)
    , m_localDb(localDb)
    , m_storage(storage)
    , m_keys(std::move(keys))
{
    connect(&m_auth, &sync::AuthClient::authStateChanged, this, &AuthState::onAuthEvent);
}

void AuthState::publish(const std::optional<sync::Session>& session)
{
    m_session = session;
    m_app.setAuth(session.has_value(), session ? std::optional(session->userId()) : std::nullopt);
    Q_EMIT changed();
}

QCoro::Task<void> AuthState::start()
{
    if (m_started)
        co_return;
    m_started = true;
    auto initializing = m_auth.initialize();
    co_await initializing;
    publish(m_auth.currentSession());
    if (m_session && m_keys.getMasterKey) {
        // The desktop never starts locked, so the stored key is always read.
        try {
            auto reading = m_keys.getMasterKey();
            std::optional<crypto::MasterKey> key = co_await reading;
            if (key && !key->isEmpty())
                m_app.setMasterKey(std::move(*key));
        } catch (const std::exception& e) {
            qWarning() << "[auth] getMasterKey failed" << e.what();
        }
    }
    m_loading = false;
    Q_EMIT changed();
}

void AuthState::onAuthEvent(const QString& event, const std::optional<sync::Session>& session)
{
    if (m_loading && event == u"INITIAL_SESSION")
        return; // start() publishes it together with the key
    publish(session);
    if (event == u"SIGNED_OUT")
        cleanUpAfterSignOut();
}

QCoro::Task<void> AuthState::cleanUpAfterSignOut()
{
    ++m_cleanupsRunning;
    try {
        auto wiping = m_localDb.wipeLocalDb();
        co_await wiping;
    } catch (const std::exception&) {
    }
    m_localDb.resetDbState();
    if (m_keys.clearMasterKey) {
        try {
            auto clearing = m_keys.clearMasterKey();
            co_await clearing;
        } catch (const std::exception&) {
        }
    }
    m_app.setMasterKey({});
    --m_cleanupsRunning;
    Q_EMIT signedOutCleanupDone();
}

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

QCoro::Task<void> AuthState::signOut()
{
    try {
        auto wiping = m_localDb.wipeLocalDb();
        co_await wiping;
    } catch (const std::exception& e) {
        qWarning() << "[auth] wipeLocalDb failed" << e.what();
    }
    m_localDb.resetDbState();
    auto signingOut = m_auth.signOut();
    co_await signingOut;
    if (m_keys.clearSearchIndex)
        m_keys.clearSearchIndex();
    if (m_keys.clearMasterKey) {
        auto clearing = m_keys.clearMasterKey();
        co_await clearing; // a failure ends sign-out here, as promised to the caller
    }
    m_storage.removeItem(shell::FEATURES_STORAGE_KEYS().journal);
    m_storage.removeItem(shell::FEATURES_STORAGE_KEYS().notes);
    m_app.setMasterKey({});
    publish(std::nullopt);
    // The event's clean-up runs beside this one; finish only when it has, so that nothing is
    // still working on the device after sign-out returns.
    while (m_cleanupsRunning > 0) {
        auto cleaned = qCoro(this, &AuthState::signedOutCleanupDone);
        co_await cleaned;
    }
}

} // namespace penlet::account
