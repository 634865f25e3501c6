#include "core/common/Error.h"
#include "core/store/EntryRepository.h"
#include "core/sync/BackendTables.h"
#include "core/sync/SyncEngine.h"

#include <QtDebug>

namespace penlet::sync {

QCoro::Task<int> SyncEngine::flushPendingDeletions()
{
    const std::optional<QString> user = co_await userId();
    if (!user)
        co_return 0;
    auto dbWork0 = onDb([](bridge::Connection& db) { return store::getPendingDeletionIds(db); });
    const QStringList ids = co_await dbWork0;
    int confirmed = 0;
    for (const QString& id : ids) {
        try {
            auto deleting = deleteEncryptedEntry(m_ctx.rest, *user, id);
            const RestResult result = co_await deleting;
            if (result.ok()) {
                // Also when no row matched: the backend no longer has it either way.
                auto dbWork1 = onDb([id](bridge::Connection& db) { store::clearPendingDeletion(db, id); });
                co_await dbWork1;
                ++confirmed;
                continue;
            }
            qWarning() << "Pending delete failed for" << id << result.error->message;
            // Offline: the rest waits for the next sync. Any other refusal stays queued.
            if (isNetworkError(result.error))
                throw BackendFailure(*result.error);
        } catch (const std::exception& error) {
            qWarning() << "Pending delete exception for" << id << error.what();
            throw;
        }
    }
    co_return confirmed;
}

} // namespace penlet::sync
