#pragma once

#include "core/crypto/EncryptedEnvelope.h"

#include <QByteArrayView>
#include <QString>

namespace penlet::crypto {

// Encrypts the UTF-8 bytes of `plaintext` under a fresh random nonce. Throws a size error for a
// key other than 32 bytes and "Encryption failed" if sealing fails.
EncryptedEnvelope encrypt(const QString& plaintext, QByteArrayView key);

// Throws "Invalid Base64 encoding" for a field that is not canonical Base64, a size error for a
// nonce or key of the wrong length, "Decryption failed - wrong key or corrupted data" when the
// authenticator does not match, and "Decrypted data is not valid UTF-8" for a body that is not
// UTF-8. Bodies marked "PLAINTEXT" are the caller's business, not this function's.
QString decrypt(const EncryptedEnvelope& envelope, QByteArrayView key);

} // namespace penlet::crypto
