#include "auth/SharedRateBuckets.h"

#include "storage/Database.h"

#include <string>

namespace penlet::server::auth {
namespace {

// A bucket untouched for an hour is full again under every limit the server sets (their windows
// are minutes long), so its row says nothing and may go.
constexpr std::int64_t idleBucketMillis = 3600 * 1000;
constexpr unsigned takesBetweenSweeps = 500;

std::string number(double value)
{
    return std::to_string(value);
}

} // namespace

SharedRateBuckets::SharedRateBuckets(Database& db) : m_db(db) {}

bool SharedRateBuckets::take(const std::string& bucket, double ratePerSecond, double burst,
                             std::int64_t nowMillis)
{
    if (++m_takes % takesBetweenSweeps == 0)
        m_db.prepare("DELETE FROM auth_rate_buckets WHERE updated_ms < CAST(?1 AS BIGINT)")
            ->bind(1, nowMillis - idleBucketMillis)
            .step();
    // The refilled level is computed in the statement from the stored one; when it is below one
    // token the row is left as it was and nothing comes back.
    auto st = m_db.prepare(R"sql(
INSERT INTO auth_rate_buckets AS b (bucket, tokens, updated_ms)
VALUES (?1, CAST(?2 AS DOUBLE PRECISION) - 1, CAST(?4 AS BIGINT))
ON CONFLICT (bucket) DO UPDATE SET
  tokens = LEAST(CAST(?2 AS DOUBLE PRECISION),
                 b.tokens + (CAST(?4 AS BIGINT) - b.updated_ms) / 1000.0 * CAST(?3 AS DOUBLE PRECISION)) - 1,
  updated_ms = CAST(?4 AS BIGINT)
WHERE LEAST(CAST(?2 AS DOUBLE PRECISION),
            b.tokens + (CAST(?4 AS BIGINT) - b.updated_ms) / 1000.0 * CAST(?3 AS DOUBLE PRECISION)) >= 1
RETURNING tokens)sql");
    st->bind(1, bucket).bind(2, number(burst)).bind(3, number(ratePerSecond)).bind(4, nowMillis);
    return st->step();
}

} // namespace penlet::server::auth
