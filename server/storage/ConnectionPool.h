#pragma once
#include "storage/Database.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace penlet::server {

// A fixed number of connections shared between threads. Each is opened on first need, so a database
// that is down at that moment fails that one request (Unavailable) instead of losing the slot.
class ConnectionPool
{
public:
    using Opener = std::function<std::unique_ptr<Database>()>;

    // Gives its connection back to the pool when it goes.
    class Lease
    {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<Database> db) : m_pool(&pool), m_db(std::move(db)) {}
        ~Lease();
        Lease(Lease&& other) noexcept = default;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        Database& operator*() const { return *m_db; }
        Database* operator->() const { return m_db.get(); }

    private:
        ConnectionPool* m_pool;
        std::unique_ptr<Database> m_db;
    };

    ConnectionPool(std::size_t size, Opener open);
    // Waits while every connection is in use.
    Lease acquire();
    std::size_t size() const { return m_size; }

private:
    void release(std::unique_ptr<Database> db);

    const std::size_t m_size;
    Opener m_open;
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<std::unique_ptr<Database>> m_idle;
    std::size_t m_opened = 0;
};

} // namespace penlet::server
