#pragma once

#include "core/bridge/DatabaseHandle.h"

#include <QHash>

namespace penlet::bridge {

// The interface's side of the bridge: opens databases by file name. A pending load is shared by
// every caller; a failed load is dropped so that the next open asks the host again.
class DatabaseAdapter
{
public:
    explicit DatabaseAdapter(SqlBridge& bridge)
        : m_bridge(bridge)
    {
    }

    QCoro::Task<DatabaseHandle> openDatabaseAsync(QString name);

private:
    struct Load
    {
        QFuture<QString> future;
        quint64 serial = 0;
    };

    SqlBridge& m_bridge;
    QHash<QString, Load> m_loads;
    quint64 m_nextSerial = 0;
};

// The native host always provides the bridge.
constexpr bool isDesktopHost() { return true; }

} // namespace penlet::bridge
