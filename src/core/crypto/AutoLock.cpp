/*
 * Every function is inert: nothing is recorded, start-up is never locked and no watcher runs.
 */
#include "core/crypto/AutoLock.h"

namespace penlet::crypto {

void bumpLastActive() {}
void markSessionEnded() {}
void clearLockMetadata() {}

bool shouldStartLocked()
{
    return false;
}

AutoLockWatcher startAutoLockWatcher(std::function<void()> /*onLock*/, int /*idleMinutes*/)
{
    return {};
}

} // namespace penlet::crypto
