/*
 * Wraps libsodium's crypto_secretbox_easy and crypto_secretbox_open_easy for Qt byte views. Each
 * call checks the nonce size and then the key size, and initialises libsodium before touching it.
 */
#include "core/crypto/Secretbox.h"

#include "core/common/Error.h"
#include "core/crypto/CryptoConstants.h"
#include "core/crypto/KeyChecks.h"
#include "core/crypto/Sodium.h"

#include <sodium.h>

// These assertions tie the project's size constants to libsodium's, so the size guards and the
// buffer arithmetic below match what the library expects.
static_assert(penlet::crypto::KEY_BYTES == crypto_secretbox_KEYBYTES);
static_assert(penlet::crypto::NONCE_BYTES == crypto_secretbox_NONCEBYTES);
static_assert(penlet::crypto::MAC_BYTES == crypto_secretbox_MACBYTES);

namespace penlet::crypto {

namespace {

const unsigned char* bytesOf(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char*>(view.data());
}

} // namespace

QByteArray secretboxSeal(QByteArrayView message, QByteArrayView nonce, QByteArrayView key)
{
    requireNonceSize(nonce);
    requireKeySize(key);
    ensureSodium();
    // The output is the message plus MAC_BYTES; for example, a 22-byte message seals to 38 bytes.
    QByteArray sealed(message.size() + MAC_BYTES, Qt::Uninitialized);
    if (crypto_secretbox_easy(reinterpret_cast<unsigned char*>(sealed.data()), bytesOf(message),
                              static_cast<unsigned long long>(message.size()), bytesOf(nonce),
                              bytesOf(key)) != 0)
        throw Error(QStringLiteral("Encryption failed"));
    return sealed;
}

QByteArray secretboxOpen(QByteArrayView sealed, QByteArrayView nonce, QByteArrayView key)
{
    requireNonceSize(nonce);
    requireKeySize(key);
    ensureSodium();
    // Input shorter than the authenticator cannot be valid, and rejecting it here keeps the
    // subtraction below from going negative.
    if (sealed.size() < MAC_BYTES)
        throw Error(QStringLiteral("Decryption failed - wrong key or corrupted data"));
    // A 16-byte sealed value opens to an empty message when its authenticator matches.
    QByteArray message(sealed.size() - MAC_BYTES, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()), bytesOf(sealed),
                                   static_cast<unsigned long long>(sealed.size()), bytesOf(nonce),
                                   bytesOf(key)) != 0)
        throw Error(QStringLiteral("Decryption failed - wrong key or corrupted data"));
    return message;
}

} // namespace penlet::crypto
