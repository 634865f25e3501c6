#pragma once

#include <QtGlobal>

namespace penlet::crypto {

// Length of the master key and of every derived key: the secretbox key length.
inline constexpr qsizetype KEY_BYTES = 32;
// Secretbox (XSalsa20-Poly1305) nonce length.
inline constexpr qsizetype NONCE_BYTES = 24;
// Poly1305 authenticator that prefixes every sealed value.
inline constexpr qsizetype MAC_BYTES = 16;

// Iteration count assumed for an account whose record names none; changing it locks those
// accounts out.
inline constexpr quint32 PBKDF2_ITERATIONS_LEGACY = 100000;

struct Argon2idCost
{
    quint32 m; // memory in KiB
    quint32 t; // passes
    quint32 p; // lanes
};

// Cost for new accounts and the fallback for each value a stored record lacks.
inline constexpr Argon2idCost ARGON2ID_DEFAULTS{19456, 2, 1};

inline constexpr qsizetype ARGON2ID_SALT_BYTES = 16;

} // namespace penlet::crypto
