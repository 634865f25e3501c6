#pragma once

#include "core/crypto/KdfDescriptor.h"
#include "core/crypto/MasterKey.h"

#include <QByteArray>
#include <QString>

namespace penlet::crypto {

// Derives the 32-byte master key from the passphrase's UTF-8 bytes. "argon2id" runs Argon2id
// v1.3 (no secret, no associated data) with m/t/p falling back to ARGON2ID_DEFAULTS one by one;
// any other algo runs PBKDF2-HMAC-SHA256. Throws "Argon2id requires a salt",
// "PBKDF2 requires iterations", "PBKDF2 requires salt", or an Argon2id failure such as a salt
// shorter than 8 bytes. Slow by design: run it off the UI thread.
MasterKey deriveMasterKeyV2(const QString& passphrase, const KdfDescriptor& descriptor);

// ARGON2ID_SALT_BYTES fresh random bytes for a new account.
QByteArray generateKdfSalt();

} // namespace penlet::crypto
