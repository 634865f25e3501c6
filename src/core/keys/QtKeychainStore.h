#pragma once

#include "core/keys/CredentialStore.h"

namespace penlet::keys {

// The credential store through QtKeychain: Secret Service or KWallet on Linux, the Credential
// Manager on Windows, the Keychain on macOS. Jobs run on the calling thread's event loop.
class QtKeychainStore final : public CredentialStore
{
public:
    explicit QtKeychainStore(QString service = KEYCHAIN_SERVICE.toString());

    QCoro::Task<void> keychainSet(QString account, QString secret) override;
    QCoro::Task<std::optional<QString>> keychainGet(QString account) override;
    QCoro::Task<void> keychainDelete(QString account) override;

private:
    QString m_service;
};

} // namespace penlet::keys
