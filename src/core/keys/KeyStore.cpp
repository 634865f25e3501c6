#include "core/keys/KeyStore.h"

#include "core/common/Error.h"
#include "core/common/PreferenceStorage.h"
#include "core/crypto/RecoveryPhrase.h"
#include "core/crypto/WipeBytes.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace penlet::keys {
namespace {

// Logs a fixed phrase and the error's text; the key itself never reaches the log.
void logFailure(const char* phrase, const std::exception& error)
{
    const auto* known = dynamic_cast<const Error*>(&error);
    qWarning().noquote() << QLatin1String(phrase)
                         << (known ? known->message() : QString::fromUtf8(error.what()));
}

} // namespace

KeyStore::KeyStore(CredentialStore& credentials, PreferenceStorage& preferences)
    : m_credentials(credentials), m_preferences(preferences)
{
}

void KeyStore::removeLegacyItem() noexcept
{
    try {
        m_preferences.removeItem(LEGACY_MASTER_KEY_ITEM.toString());
    } catch (...) {
        // The key is already in the credential store; a leftover item is migrated again later.
    }
}

QCoro::Task<void> KeyStore::storeMasterKey(const crypto::MasterKey& key)
{
    QString phrase = crypto::masterKeyToRecoveryPhrase(key.view());
    bool stored = true;
    try {
        auto set = m_credentials.keychainSet(MASTER_KEY_ACCOUNT.toString(), phrase);
        co_await set;
    } catch (const std::exception& error) {
        logFailure("[keystore] keychain persist failed", error);
        stored = false;
    }
    crypto::wipeText(&phrase);
    if (!stored)
        throw Error(KEYCHAIN_UNAVAILABLE.toString());
    removeLegacyItem();
}

QCoro::Task<std::optional<crypto::MasterKey>> KeyStore::getMasterKey()
{
    std::optional<QString> stored;
    bool readFailed = false;
    try {
        auto get = m_credentials.keychainGet(MASTER_KEY_ACCOUNT.toString());
        stored = co_await get;
    } catch (const std::exception& error) {
        logFailure("[keystore] keychain read failed", error);
        readFailed = true;
    }
    if (readFailed)
        co_return std::nullopt;
    if (stored) {
        // A stored text that is not a 32-byte key fails here rather than giving a wrong key.
        std::optional<crypto::MasterKey> key;
        try {
            key = crypto::recoveryPhraseToMasterKey(*stored);
        } catch (...) {
            crypto::wipeText(&*stored);
            throw;
        }
        crypto::wipeText(&*stored);
        co_return key;
    }

    std::optional<QString> legacy;
    try {
        const QString item = m_preferences.getItem(LEGACY_MASTER_KEY_ITEM.toString());
        // A copy of our own: the storage keeps its item until the move has succeeded.
        if (!item.isNull())
            legacy = QString(item.constData(), item.size());
    } catch (...) {
        legacy.reset(); // storage that cannot be read holds no key
    }
    if (!legacy)
        co_return std::nullopt;

    // Decoded before it is moved, so a damaged item is never copied into the credential store.
    std::optional<crypto::MasterKey> key = crypto::recoveryPhraseToMasterKey(*legacy);
    bool migrated = true;
    try {
        auto set = m_credentials.keychainSet(MASTER_KEY_ACCOUNT.toString(), *legacy);
        co_await set;
    } catch (const std::exception& error) {
        logFailure("[keystore] keychain migration failed", error);
        migrated = false;
    }
    crypto::wipeText(&*legacy);
    if (!migrated)
        throw Error(KEYCHAIN_UNAVAILABLE.toString());
    removeLegacyItem();
    co_return key;
}

QCoro::Task<void> KeyStore::clearMasterKey()
{
    auto remove = m_credentials.keychainDelete(MASTER_KEY_ACCOUNT.toString());
    co_await remove;
    removeLegacyItem();
}

} // namespace penlet::keys
