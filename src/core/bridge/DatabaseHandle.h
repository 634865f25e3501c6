#pragma once

#include "core/bridge/SqlBridge.h"

#include <QCoroFuture>
#include <QCoroTask>

#include <optional>

namespace penlet::bridge {

// What the local store holds: a loaded database addressed through the bridge. The four async
// operations are for callers on the UI thread (co_await the future); `job` runs a synchronous
// store function on the database thread and is how grouped statements stay together.
class DatabaseHandle
{
public:
    DatabaseHandle() = default; // an empty handle; only assigned over
    DatabaseHandle(SqlBridge* bridge, QString connection)
        : m_bridge(bridge), m_connection(std::move(connection))
    {
    }

    QFuture<void> execAsync(const QString& script) const;
    QFuture<RunResult> runAsync(const QString& sql, const SqlParams& params = {}) const;
    QFuture<std::optional<SqlRow>> getFirstAsync(const QString& sql, const SqlParams& params = {}) const;
    QFuture<QList<SqlRow>> getAllAsync(const QString& sql, const SqlParams& params = {}) const;

    template <typename Fn>
    auto job(Fn fn) const
    {
        return m_bridge->job(m_connection, std::move(fn));
    }

    const QString& connection() const { return m_connection; }

private:
    SqlBridge* m_bridge = nullptr;
    QString m_connection;
};

} // namespace penlet::bridge
