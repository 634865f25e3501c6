#pragma once

#include <QString>

namespace penlet::crypto {

// The encrypted form of one text. Both fields are standard padded Base64 and are always stored
// side by side, never concatenated: `ciphertext` is the 16-byte authenticator followed by the
// encrypted UTF-8 bytes, `nonce` the 24 random bytes (32 characters).
struct EncryptedEnvelope
{
    QString ciphertext;
    QString nonce;

    friend bool operator==(const EncryptedEnvelope&, const EncryptedEnvelope&) = default;
};

} // namespace penlet::crypto
