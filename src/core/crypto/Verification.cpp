/*
 * Seals and checks the fixed VERIFICATION_TEXT to test whether a key is the account's key.
 */
#include "core/crypto/Verification.h"

#include "core/crypto/Envelope.h"

namespace penlet::crypto {

EncryptedEnvelope createVerificationBlob(QByteArrayView key)
{
    return encrypt(QString(VERIFICATION_TEXT), key);
}

bool verifyMasterKey(const EncryptedEnvelope& blob, QByteArrayView key) noexcept
{
    try {
        // Any failure, such as a wrong key, bad sizes or invalid UTF-8, counts as a mismatch.
        return decrypt(blob, key) == VERIFICATION_TEXT;
    } catch (...) {
        return false;
    }
}

} // namespace penlet::crypto
