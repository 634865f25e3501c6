/*
 * Declares the backend-backed key-verification store: a thin adapter over a REST client whose two
 * coroutines read and insert records.
 */
#pragma once

#include "core/keys/KeyVerificationStore.h"

namespace penlet::sync {
class RestClient;
}

namespace penlet::session {

// The key-verification records in the backend's `key_verification` table.
class BackendKeyVerification : public keys::KeyVerificationStore
{
public:
    explicit BackendKeyVerification(sync::RestClient& rest) : m_rest(rest) {}

    QCoro::Task<std::optional<QJsonValue>> readRecord(QString userId) override;
    QCoro::Task<bool> insertRecord(QJsonObject record) override;

private:
    // Held by reference, so the client must outlive this object; in the session it is the
    // backend's client, which is declared earlier.
    sync::RestClient& m_rest;
};

} // namespace penlet::session
