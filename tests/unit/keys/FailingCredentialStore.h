/*
 * Wraps a CredentialStore for tests. Each public flag makes its matching keychain call throw an
 * Error before the wrapped store is touched. When the flag is off, the call is forwarded and
 * awaited. The flags can be flipped between calls, so one test can fail set, get and delete in
 * turn.
 */
#pragma once

#include "core/common/Error.h"
#include "core/keys/CredentialStore.h"

namespace penlet::keys::test {

// Forwards to a real credential store, except for the operations told to fail.
class FailingCredentialStore final : public CredentialStore
{
public:
    // Keeps only a reference, so the wrapped store must outlive this object.
    explicit FailingCredentialStore(CredentialStore& real) : m_real(real) {}

    bool failSet = false;
    bool failGet = false;
    bool failDelete = false;

    QCoro::Task<void> keychainSet(QString account, QString secret) override
    {
        // Throwing before forwarding leaves the real entry unchanged. The "keychain set: " prefix
        // is what the key store's log line is matched against.
        if (failSet)
            throw Error(QStringLiteral("keychain set: Platform secure storage failure: injected"));
        auto inner = m_real.keychainSet(std::move(account), std::move(secret));
        co_await inner;
    }

    QCoro::Task<std::optional<QString>> keychainGet(QString account) override
    {
        // A failed read reaches the caller as an Error raised by the awaited task, not as an empty
        // value.
        if (failGet)
            throw Error(QStringLiteral("keychain get: Couldn't access platform secure storage: injected"));
        auto inner = m_real.keychainGet(std::move(account));
        auto value = co_await inner;
        co_return value;
    }

    QCoro::Task<void> keychainDelete(QString account) override
    {
        if (failDelete)
            throw Error(QStringLiteral("keychain delete: Platform secure storage failure: injected"));
        auto inner = m_real.keychainDelete(std::move(account));
        co_await inner;
    }

private:
    CredentialStore& m_real;
};

} // namespace penlet::keys::test
