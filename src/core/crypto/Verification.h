#pragma once

#include "core/crypto/EncryptedEnvelope.h"

#include <QByteArrayView>
#include <QLatin1StringView>

namespace penlet::crypto {

// The plaintext sealed in every verification blob. PERMANENT: every stored verification record
// was made with this exact text, so changing it makes every existing passphrase check fail.
inline constexpr QLatin1StringView VERIFICATION_TEXT("penlet-key-verified-v1");
static_assert(VERIFICATION_TEXT.size() == 22);

// An envelope of VERIFICATION_TEXT under `key`; throws like encrypt().
EncryptedEnvelope createVerificationBlob(QByteArrayView key);

// True exactly when `blob` opens under `key` and yields VERIFICATION_TEXT. Never throws.
bool verifyMasterKey(const EncryptedEnvelope& blob, QByteArrayView key) noexcept;

} // namespace penlet::crypto
