#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace penlet::crypto {

// NaCl secretbox (XSalsa20-Poly1305) on raw bytes with a caller-chosen nonce; the building block
// of the envelope. Both throw a size error for a key other than 32 bytes or a nonce other than
// 24 bytes.

// The result is the 16-byte authenticator followed by the encrypted bytes.
// Throws "Encryption failed" if the message cannot be sealed.
QByteArray secretboxSeal(QByteArrayView message, QByteArrayView nonce, QByteArrayView key);

// Throws "Decryption failed - wrong key or corrupted data" when the authenticator does not match
// (including a sealed value shorter than the authenticator).
QByteArray secretboxOpen(QByteArrayView sealed, QByteArrayView nonce, QByteArrayView key);

} // namespace penlet::crypto
