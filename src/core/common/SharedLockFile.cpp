/*
 * Implements the lock file by polling. acquire() tries the QLockFile without waiting and sleeps 25
 * ms on a coroutine timer between tries, so the event loop keeps running. Each wait works on its
 * own copy of the shared pointer.
 */
#include "core/common/SharedLockFile.h"

#include <QCoroTimer>
#include <QElapsedTimer>

namespace penlet {

namespace {

constexpr auto POLL_INTERVAL = std::chrono::milliseconds(25);

} // namespace

SharedLockFile::SharedLockFile(const QString& path, int staleAfterMs)
    : m_lock(std::make_shared<QLockFile>(path))
{
    m_lock->setStaleLockTime(staleAfterMs);
}

SharedLockFile::~SharedLockFile()
{
    if (m_lock->isLocked())
        m_lock->unlock();
}

QCoro::Task<bool> SharedLockFile::acquire(int timeoutMs, std::function<bool()> stop)
{
    // Only the shared lock is used after a wait: this object may be gone by then.
    const std::shared_ptr<QLockFile> lock = m_lock;
    QElapsedTimer waited;
    waited.start();
    while (!lock->tryLock(0)) {
        // Only LockFailedError (someone else holds it) is worth waiting for; any other error ends
        // the wait at once.
        if (lock->error() != QLockFile::LockFailedError || waited.elapsed() >= timeoutMs)
            co_return false;
        auto pausing = QCoro::sleepFor(POLL_INTERVAL);
        co_await pausing;
        if (stop && stop()) {
            co_return false;
        }
    }
    // Checked again after winning, so an owner that went away during the last sleep does not keep
    // the lock.
    if (stop && stop()) {
        lock->unlock();
        co_return false;
    }
    co_return true;
}

} // namespace penlet
