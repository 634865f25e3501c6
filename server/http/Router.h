#pragma once
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "auth/AuthHandler.h"
#include "auth/Identity.h"
#include "http/Responses.h"
#include "rest/RestHandler.h"

namespace penlet::server {

// Sends each plain HTTP request to its service after the API-key check every service shares.
class Router
{
public:
    // devClock: answer POST /dev/v1/clock {"advance_seconds":N}, which moves the server clock
    // forward (development mode only: tests use it instead of sleeping).
    Router(const auth::Identity& identity, auth::AuthHandler& auth, rest::RestHandler& rest, bool devClock);
    boost::asio::awaitable<Response> route(const Request& request, const ClientInfo& client);

private:
    const auth::Identity& m_identity;
    auth::AuthHandler& m_auth;
    rest::RestHandler& m_rest;
    bool m_devClock;
};

} // namespace penlet::server
