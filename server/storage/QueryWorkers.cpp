/*
 * Builds the thread pool after the connection pool, sized from its count, and joins on
 * destruction.
 */
#include "storage/QueryWorkers.h"

namespace penlet::server {

QueryWorkers::QueryWorkers(std::size_t size, ConnectionPool::Opener open)
    : m_pool(size, std::move(open)), m_threads(m_pool.size())
{
}

QueryWorkers::~QueryWorkers()
{
    join();
}

void QueryWorkers::join()
{
    m_threads.join();
}

} // namespace penlet::server
