#pragma once

namespace penlet::crypto {

// Initialises libsodium once per process (thread-safe); every function here that touches
// libsodium calls it first, so callers never have to.
void ensureSodium();

} // namespace penlet::crypto
