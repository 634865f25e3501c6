#pragma once
#include "auth/Identity.h"
#include "http/Responses.h"
#include "realtime/Hub.h"
#include "rest/QueryString.h"
#include "storage/Database.h"

namespace penlet::server::rest {

// The table subset of the REST interface under /rest/v1. Every statement is scoped to the
// caller's rows: reads and writes filter on user_id, and written rows must carry the caller's id.
class RestHandler {
public:
    RestHandler(Database& db, const auth::Identity& identity, realtime::Hub& hub);
    Response handle(const Request& request, const Target& target);

private:
    Database& m_db;
    const auth::Identity& m_identity;
    realtime::Hub& m_hub;
};

} // namespace penlet::server::rest
