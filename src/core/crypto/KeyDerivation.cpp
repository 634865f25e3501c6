/*
 * Turns a passphrase and a stored KdfDescriptor into a MasterKey with Argon2id or
 * PBKDF2-HMAC-SHA256, and draws fresh salts for new accounts. deriveMasterKeyV2 checks the
 * descriptor, copies the passphrase to UTF-8 in a PassphraseBytes holder and hands it to one
 * algorithm. Both algorithms write into deriveInto's stack buffer, which is zeroed whether
 * derivation returns or throws. Missing Argon2id costs fall back to ARGON2ID_DEFAULTS one by one,
 * while PBKDF2 needs both a salt and a non-zero iteration count.
 */
#include "core/crypto/KeyDerivation.h"

#include "core/common/Error.h"
#include "core/crypto/CryptoConstants.h"
#include "core/crypto/Sodium.h"
#include "core/crypto/WipeBytes.h"

#include <argon2.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <limits>
#include <thread>

namespace penlet::crypto {

namespace {

// Owns the passphrase's UTF-8 copy so that it is wiped however derivation ends.
class PassphraseBytes
{
public:
    explicit PassphraseBytes(const QString& passphrase) : m_bytes(passphrase.toUtf8()) {}
    ~PassphraseBytes() { wipeBytes(&m_bytes); }
    PassphraseBytes(const PassphraseBytes&) = delete;
    PassphraseBytes& operator=(const PassphraseBytes&) = delete;

    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Derives into a stack buffer that is wiped after it is copied into the key.
template <typename Derive> MasterKey deriveInto(Derive derive)
{
    // Zero-initialised, so the buffer holds no leftover stack contents before the derivation
    // writes to it.
    std::array<unsigned char, KEY_BYTES> out{};
    try {
        derive(out.data());
    } catch (...) {
        // The partial output is wiped before the error leaves; the bare rethrow keeps the original
        // Error and its message.
        sodium_memzero(out.data(), out.size());
        throw;
    }
    MasterKey key = MasterKey::fromBytes(
        QByteArrayView(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size())));
    // fromBytes has already copied the bytes into the key's inline storage, so the stack copy is
    // no longer needed.
    sodium_memzero(out.data(), out.size());
    return key;
}

MasterKey deriveArgon2id(const QByteArray& passphrase, const KdfDescriptor& descriptor)
{
    // Dereferenced without a check because deriveMasterKeyV2 rejects a missing salt before calling
    // here.
    const QByteArray& salt = *descriptor.salt;
    // Threads range from 1 up to the lane count. With 8 hardware threads and p = 4, Argon2id runs
    // 4 threads; with p = 0 the upper bound becomes 1.
    const quint32 lanes = descriptor.p.value_or(ARGON2ID_DEFAULTS.p);
    // The result does not depend on the thread count; cap it so an odd record cannot spawn
    // hundreds of threads.
    const quint32 threads =
        std::clamp<quint32>(std::max(1U, std::thread::hardware_concurrency()), 1U, std::max(lanes, 1U));
    return deriveInto([&](unsigned char* out) {
        argon2_context context{};
        context.out = out;
        context.outlen = KEY_BYTES;
        context.pwd = reinterpret_cast<uint8_t*>(const_cast<char*>(passphrase.constData()));
        context.pwdlen = static_cast<uint32_t>(passphrase.size());
        context.salt = reinterpret_cast<uint8_t*>(const_cast<char*>(salt.constData()));
        context.saltlen = static_cast<uint32_t>(salt.size());
        context.t_cost = descriptor.t.value_or(ARGON2ID_DEFAULTS.t);
        context.m_cost = descriptor.m.value_or(ARGON2ID_DEFAULTS.m);
        context.lanes = lanes;
        context.threads = threads;
        context.version = ARGON2_VERSION_13;
        context.flags = ARGON2_DEFAULT_FLAGS;
        const int result = argon2_ctx(&context, Argon2_id);
        if (result != ARGON2_OK)
            throw Error(QStringLiteral("Argon2id derivation failed: ") +
                        QString::fromLatin1(argon2_error_message(result)));
    });
}

MasterKey derivePbkdf2(const QByteArray& passphrase, const KdfDescriptor& descriptor)
{
    const QByteArray& salt = *descriptor.salt;
    const quint32 iterations = *descriptor.iterations;
    return deriveInto([&](unsigned char* out) {
        // Counts above INT_MAX cannot fit OpenSSL's int parameter and get the same error before
        // any hashing. For example, 3000000000 is refused outright.
        if (iterations > static_cast<quint32>(std::numeric_limits<int>::max()) ||
            PKCS5_PBKDF2_HMAC(passphrase.constData(), static_cast<int>(passphrase.size()),
                              reinterpret_cast<const unsigned char*>(salt.constData()),
                              static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                              KEY_BYTES, out) != 1)
            throw Error(QStringLiteral("PBKDF2 derivation failed"));
    });
}

} // namespace

MasterKey deriveMasterKeyV2(const QString& passphrase, const KdfDescriptor& descriptor)
{
    if (descriptor.algo == ALGO_ARGON2ID) {
        if (!descriptor.salt)
            throw Error(QStringLiteral("Argon2id requires a salt"));
        // The temporary PassphraseBytes lives until this return statement ends, so its UTF-8 copy
        // is wiped after the derivation finishes or throws.
        return deriveArgon2id(PassphraseBytes(passphrase).bytes(), descriptor);
    }
    // Every other algo is the legacy derivation; accounts from before Argon2id carry no algo.
    if (!descriptor.iterations || *descriptor.iterations == 0)
        throw Error(QStringLiteral("PBKDF2 requires iterations"));
    // Iterations are checked before the salt, so a record missing both reports the iterations
    // error.
    if (!descriptor.salt)
        throw Error(QStringLiteral("PBKDF2 requires salt"));
    return derivePbkdf2(PassphraseBytes(passphrase).bytes(), descriptor);
}

QByteArray generateKdfSalt()
{
    // libsodium has to be initialised before randombytes_buf may be called.
    ensureSodium();
    QByteArray salt(ARGON2ID_SALT_BYTES, Qt::Uninitialized);
    randombytes_buf(salt.data(), static_cast<size_t>(salt.size()));
    return salt;
}

} // namespace penlet::crypto
