#pragma once
#include <cstdint>
#include <string>

namespace penlet::server {
class Database;
}

namespace penlet::server::auth {

// Token buckets kept in the database, so that servers sharing one PostgreSQL database share the
// limits too: a client cannot multiply its allowance by spreading requests over the servers.
// Each take is one atomic statement, so racing servers never hand out the same token twice.
class SharedRateBuckets
{
public:
    explicit SharedRateBuckets(Database& db);
    // Takes one token from `bucket` (refilled at `ratePerSecond`, holding at most `burst`); false
    // when none is left.
    bool take(const std::string& bucket, double ratePerSecond, double burst, std::int64_t nowMillis);

private:
    Database& m_db;
    unsigned m_takes = 0;
};

} // namespace penlet::server::auth
