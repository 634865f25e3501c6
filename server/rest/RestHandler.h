#pragma once
#include "auth/Identity.h"
#include "http/Responses.h"
#include "realtime/Hub.h"
#include "rest/QueryString.h"
#include "storage/Database.h"
#include "storage/QueryWorkers.h"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <mutex>
#include <vector>

namespace penlet::server::rest {

// The table subset of the REST interface under /rest/v1. Every statement is scoped to the
// caller's rows: reads and writes filter on user_id, and written rows must carry the caller's id.
// Commits a write's transaction and hands its changes to realtime.
using CommitAndPublish = std::function<void(Transaction&, std::vector<realtime::Change>)>;

class RestHandler
{
public:
    // With workers, each request runs on a pooled connection away from the I/O thread; without, on db
    // right here (the embedded file, where a hop between threads would cost more than the query).
    // maxRows caps every read's answer (0: no cap), as a hosted project's max rows setting does.
    RestHandler(Database& db, const auth::Identity& identity, realtime::Hub& hub,
                QueryWorkers* workers = nullptr, int maxRows = 0);
    boost::asio::awaitable<Response> handle(const Request& request, const Target& target);

private:
    Response answer(Database& db, const Request& request, const Target& target,
                    const CommitAndPublish& commit);

    Database& m_db;
    const auth::Identity& m_identity;
    realtime::Hub& m_hub;
    QueryWorkers* m_workers;
    int m_maxRows;
    // Held from a worker's COMMIT until its changes are queued on the I/O thread, so subscribers get
    // changes in commit order.
    std::mutex m_commitOrder;
};

} // namespace penlet::server::rest
