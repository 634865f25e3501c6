/*
 * Initialises libsodium once through a function-local static. A failed sodium_init is remembered,
 * so every later call throws too.
 */
#include "core/crypto/Sodium.h"

#include "core/common/Error.h"

#include <sodium.h>

namespace penlet::crypto {

void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Error(QStringLiteral("The cryptography library could not be initialised"));
}

} // namespace penlet::crypto
