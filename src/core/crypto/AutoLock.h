#pragma once

#include <functional>

// Locking forgets the master key so that the passphrase must be typed again. The desktop
// application never locks by itself (the key stays until sign-out), so every operation here is
// inert; the module exists so that the key flow, start-up and the root layout call one API.
namespace penlet::crypto {

inline constexpr int DEFAULT_AUTO_LOCK_MINUTES = 15;
inline constexpr int AUTO_LOCK_MS = DEFAULT_AUTO_LOCK_MINUTES * 60 * 1000;

void bumpLastActive();
void markSessionEnded();
void clearLockMetadata();
// Always false on the desktop, whatever lock markers the preference storage holds.
bool shouldStartLocked();

// What startAutoLockWatcher gives: stop() ends the watcher (nothing runs on the desktop).
class AutoLockWatcher
{
public:
    void stop() {}
};

// Starts nothing on the desktop: `onLock` is never called.
AutoLockWatcher startAutoLockWatcher(std::function<void()> onLock, int idleMinutes = DEFAULT_AUTO_LOCK_MINUTES);

} // namespace penlet::crypto
