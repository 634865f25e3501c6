#pragma once

#include "core/crypto/MasterKey.h"
#include "core/keys/CredentialStore.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace penlet {
class PreferenceStorage;
}

namespace penlet::keys {

// The credential-store account, and the preference item where earlier releases kept the key.
inline constexpr QStringView MASTER_KEY_ACCOUNT = u"penlet_master_key";
inline constexpr QStringView LEGACY_MASTER_KEY_ITEM = u"penlet_master_key";

// Shown when the key cannot be stored: the application refuses to run without a safe place for it.
inline constexpr QStringView KEYCHAIN_UNAVAILABLE =
    u"Penlet could not reach this computer's OS keychain, so it cannot securely store your encryption key. On "
    u"Linux, install and start a Secret Service provider (e.g. GNOME Keyring or KWallet) and restart Penlet. On "
    u"macOS or Windows the keychain should be available by default \u2014 please report this as a bug. We're "
    u"sorry, but we won't operate on a device we can't keep safe.";

// Keeps the master key, as its recovery-phrase text, in the OS credential store, and moves a key
// left in the preference storage by earlier releases into it.
class KeyStore
{
public:
    KeyStore(CredentialStore& credentials, PreferenceStorage& preferences);

    // Fails with KEYCHAIN_UNAVAILABLE when the credential store refuses the key.
    QCoro::Task<void> storeMasterKey(const crypto::MasterKey& key);
    // Nothing when no key is stored or the store cannot be read; fails when the stored text is
    // not a key, or when a legacy key cannot be moved into the store.
    QCoro::Task<std::optional<crypto::MasterKey>> getMasterKey();
    // Fails when the credential store fails to delete; a missing entry is fine.
    QCoro::Task<void> clearMasterKey();

private:
    void removeLegacyItem() noexcept;

    CredentialStore& m_credentials;
    PreferenceStorage& m_preferences;
};

} // namespace penlet::keys
