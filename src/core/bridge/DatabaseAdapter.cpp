/*
 * Starts each database name's load through the bridge once and caches it, so concurrent callers
 * await the same future. A failed load is removed only when its serial still matches, so the next
 * open asks the bridge again.
 */
#include "core/bridge/DatabaseAdapter.h"

namespace penlet::bridge {

QCoro::Task<DatabaseHandle> DatabaseAdapter::openDatabaseAsync(QString name)
{
    auto cached = m_loads.constFind(name);
    const Load load = cached != m_loads.constEnd()
                          ? *cached
                          : *m_loads.insert(name, {m_bridge.load(QStringLiteral("sqlite:") + name), ++m_nextSerial});
    try {
        const QFuture<QString> loading = load.future;
        const QString connection = co_await loading;
        co_return DatabaseHandle(&m_bridge, connection);
    } catch (...) {
        // Only forget the load that failed, not a newer one started meanwhile.
        if (auto it = m_loads.find(name); it != m_loads.end() && it->serial == load.serial)
            m_loads.erase(it);
        throw;
    }
}

} // namespace penlet::bridge
