/*
 * Shares up to m_size database connections between threads, opening each lazily with the Opener
 * and recycling it through an idle list under a mutex. acquire waits on a condition variable until
 * a connection is idle or a slot is still unopened. Each Lease gives its connection back through
 * release when destroyed.
 */
#include "storage/ConnectionPool.h"

namespace penlet::server {

ConnectionPool::Lease::~Lease()
{
    // A moved-from Lease holds no connection and returns nothing.
    if (m_db)
        m_pool->release(std::move(m_db));
}

ConnectionPool::ConnectionPool(std::size_t size, Opener open)
    : m_size(size == 0 ? 1 : size), m_open(std::move(open))
{
}

ConnectionPool::Lease ConnectionPool::acquire()
{
    std::unique_lock lock(m_mutex);
    m_returned.wait(lock, [this] { return !m_idle.empty() || m_opened < m_size; });
    if (!m_idle.empty()) {
        auto db = std::move(m_idle.back());
        m_idle.pop_back();
        return Lease(*this, std::move(db));
    }
    // The slot is claimed before unlocking, so other threads cannot open past m_size while this
    // one opens outside the lock.
    ++m_opened;
    lock.unlock();
    try {
        return Lease(*this, m_open());
    } catch (...) {
        // A failed open gives the slot back and wakes one waiter to try again.
        lock.lock();
        --m_opened;
        m_returned.notify_one();
        throw;
    }
}

void ConnectionPool::release(std::unique_ptr<Database> db)
{
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(std::move(db));
    }
    m_returned.notify_one();
}

} // namespace penlet::server
