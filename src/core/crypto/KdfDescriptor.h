#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace penlet::crypto {

// How a passphrase becomes one account's master key. `algo` is "argon2id" or "pbkdf2_sha256";
// every other field is optional because stored records may lack any of them.
struct KdfDescriptor
{
    QString algo;
    // Argon2id: the random salt drawn at account setup. PBKDF2: the UTF-8 bytes of the user id.
    std::optional<QByteArray> salt;
    std::optional<quint32> iterations; // PBKDF2 only
    std::optional<quint32> m;          // Argon2id memory in KiB
    std::optional<quint32> t;          // Argon2id passes
    std::optional<quint32> p;          // Argon2id lanes
};

inline const QString ALGO_ARGON2ID = QStringLiteral("argon2id");
inline const QString ALGO_PBKDF2_SHA256 = QStringLiteral("pbkdf2_sha256");

} // namespace penlet::crypto
