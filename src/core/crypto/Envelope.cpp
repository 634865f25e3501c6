/*
 * encrypt seals the UTF-8 text with secretbox under a random nonce and Base64-encodes both parts;
 * decrypt undoes each step in reverse order.
 */
#include "core/crypto/Envelope.h"

#include "core/crypto/Base64.h"
#include "core/crypto/CryptoConstants.h"
#include "core/crypto/KeyChecks.h"
#include "core/crypto/Secretbox.h"
#include "core/crypto/Sodium.h"
#include "core/crypto/Utf8.h"

#include <sodium.h>

#include <array>

namespace penlet::crypto {

EncryptedEnvelope encrypt(const QString& plaintext, QByteArrayView key)
{
    requireKeySize(key);
    ensureSodium();
    std::array<char, NONCE_BYTES> nonce;
    // A fresh random nonce on every call, so encrypting the same text twice gives different
    // ciphertexts.
    randombytes_buf(nonce.data(), nonce.size());
    const QByteArrayView nonceView(nonce.data(), NONCE_BYTES);
    const QByteArray sealed = secretboxSeal(plaintext.toUtf8(), nonceView, key);
    return {encodeBase64(sealed), encodeBase64(nonceView)};
}

QString decrypt(const EncryptedEnvelope& envelope, QByteArrayView key)
{
    // Both fields are decoded before opening, so non-canonical Base64 fails before any size or
    // authenticator check.
    const QByteArray sealed = decodeBase64(envelope.ciphertext);
    const QByteArray nonce = decodeBase64(envelope.nonce);
    return decodeUtf8Strict(secretboxOpen(sealed, nonce, key));
}

} // namespace penlet::crypto
