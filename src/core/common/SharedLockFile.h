#pragma once

#include <QCoroTask>
#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

namespace penlet {

// A lock file that processes sharing a data folder take in turn, waited for without blocking the
// event loop. A holder that died leaves it behind: QLockFile takes it over at once when the
// holder's process is gone, or once it is older than `staleAfterMs`. Released on destruction.
class SharedLockFile
{
public:
    SharedLockFile(const QString& path, int staleAfterMs);
    ~SharedLockFile();
    SharedLockFile(const SharedLockFile&) = delete;
    SharedLockFile& operator=(const SharedLockFile&) = delete;

    // Waits until the lock is held (true), or gives up (false): when `stop()` answers true, after
    // `timeoutMs`, or at once when the file cannot be made at all (no folder, no permission).
    // The lock lives apart from this object's owner, so the owner may check `stop()` for its own
    // survival.
    QCoro::Task<bool> acquire(int timeoutMs, std::function<bool()> stop);
    bool isHeld() const { return m_lock->isLocked(); }

private:
    std::shared_ptr<QLockFile> m_lock;
};

} // namespace penlet
