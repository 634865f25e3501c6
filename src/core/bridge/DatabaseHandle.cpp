/*
 * Wraps single Connection calls as jobs on the database's worker thread. The script, sql and
 * params are copied into each lambda so they outlive the caller, and every returned future carries
 * the result or the thrown Error.
 */
#include "core/bridge/DatabaseHandle.h"

namespace penlet::bridge {

QFuture<void> DatabaseHandle::execAsync(const QString& script) const
{
    return job([script](Connection& db) { db.execScript(script); });
}

QFuture<RunResult> DatabaseHandle::runAsync(const QString& sql, const SqlParams& params) const
{
    return job([sql, params](Connection& db) { return db.run(sql, params); });
}

QFuture<std::optional<SqlRow>> DatabaseHandle::getFirstAsync(const QString& sql, const SqlParams& params) const
{
    return job([sql, params](Connection& db) { return db.first(sql, params); });
}

QFuture<QList<SqlRow>> DatabaseHandle::getAllAsync(const QString& sql, const SqlParams& params) const
{
    return job([sql, params](Connection& db) { return db.all(sql, params); });
}

} // namespace penlet::bridge
