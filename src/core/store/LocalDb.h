#pragma once

#include "core/bridge/DatabaseAdapter.h"

#include <QFuture>

#include <optional>

namespace penlet::store {

// The one shared handle of the local database "penlet.db", opened and migrated on first use.
// State: none → opening → open; a failed opening goes back to none so the next call retries, and
// overlapping callers share one opening.
class LocalDb
{
public:
    explicit LocalDb(bridge::DatabaseAdapter& adapter, QString fileName = QStringLiteral("penlet.db"));

    QCoro::Task<bridge::DatabaseHandle> getDb();
    // Forgets the handle (without closing the database) so the next getDb migrates again.
    void resetDbState();
    // Empties every table but _meta; the layout stays.
    QCoro::Task<void> wipeLocalDb();

private:
    QCoro::Task<void> open(std::shared_ptr<QPromise<bridge::DatabaseHandle>> promise, quint64 generation);

    bridge::DatabaseAdapter& m_adapter;
    QString m_fileName;
    std::optional<bridge::DatabaseHandle> m_handle;
    std::optional<QFuture<bridge::DatabaseHandle>> m_opening;
    quint64 m_generation = 0;
};

} // namespace penlet::store
