#pragma once

#include "core/crypto/MasterKey.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace penlet::shell {
class PreferenceStorage;
}

namespace penlet::keys {

inline const QString KEYCHAIN_ACCOUNT = QStringLiteral("penlet_master_key");
inline const QString KEYCHAIN_UNAVAILABLE = QStringLiteral(
    "Penlet could not reach this computer's OS keychain, so it cannot securely store your encryption key. On Linux, "
    "install and start a Secret Service provider (e.g. GNOME Keyring or KWallet) and restart Penlet. On macOS or "
    "Windows the keychain should be available by default — please report this as a bug. We're sorry, but we won't "
    "operate on a device we can't keep safe.");

// The operating system's credential store, one secret per account name. Failures throw
// penlet::Error with the store's own text.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;
    virtual QCoro::Task<void> setSecret(QString account, QString secret) = 0;
    // Nothing when no entry exists.
    virtual QCoro::Task<std::optional<QString>> getSecret(QString account) = 0;
    // Succeeds when no entry exists.
    virtual QCoro::Task<void> deleteSecret(QString account) = 0;
};

// QtKeychain under the service "com.penlet.desktop".
class KeychainCredentialStore : public CredentialStore
{
public:
    QCoro::Task<void> setSecret(QString account, QString secret) override;
    QCoro::Task<std::optional<QString>> getSecret(QString account) override;
    QCoro::Task<void> deleteSecret(QString account) override;
};

// The master key in the credential store as its recovery-phrase text. A key left in preference
// storage by earlier releases is moved over on read and removed on store and delete.
class KeyStore
{
public:
    KeyStore(CredentialStore& credentials, shell::PreferenceStorage& storage);

    // Throws KEYCHAIN_UNAVAILABLE when the credential store refuses.
    QCoro::Task<void> storeMasterKey(const crypto::MasterKey& key);
    // Nothing when none is stored or the credential store cannot be read; throws when the stored
    // text is not a key.
    QCoro::Task<std::optional<crypto::MasterKey>> getMasterKey();
    // Throws when the credential store refuses.
    QCoro::Task<void> clearMasterKey();

private:
    CredentialStore& m_credentials;
    shell::PreferenceStorage& m_storage;
};

} // namespace penlet::keys
