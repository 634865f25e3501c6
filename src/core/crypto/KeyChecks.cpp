/*
 * Size guards that run before a key or nonce reaches libsodium; each throws an Error giving the
 * expected and actual byte counts. For example, a 31-byte key gives "expected 32 bytes, got 31".
 */
#include "core/crypto/KeyChecks.h"

#include "core/common/Error.h"
#include "core/crypto/CryptoConstants.h"

namespace penlet::crypto {

void requireKeySize(QByteArrayView key)
{
    if (key.size() != KEY_BYTES)
        throw Error(
            QStringLiteral("Invalid key length: expected %1 bytes, got %2").arg(KEY_BYTES).arg(key.size()));
}

void requireNonceSize(QByteArrayView nonce)
{
    if (nonce.size() != NONCE_BYTES)
        throw Error(QStringLiteral("Invalid nonce length: expected %1 bytes, got %2")
                        .arg(NONCE_BYTES)
                        .arg(nonce.size()));
}

} // namespace penlet::crypto
