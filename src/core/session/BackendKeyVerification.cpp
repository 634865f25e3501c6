/*
 * Backs the key-verification store with the backend's REST table helpers, reducing each result to
 * the plain outcome the interface expects.
 */
#include "core/session/BackendKeyVerification.h"

#include "core/sync/BackendTables.h"

namespace penlet::session {

// Any failed request reads as no record, so the caller gets the same nullopt for a failure as for
// an absent row.
QCoro::Task<std::optional<QJsonValue>> BackendKeyVerification::readRecord(QString userId)
{
    auto reading = sync::selectKeyVerification(m_rest, userId);
    const sync::RestResult result = co_await reading;
    if (!result.ok())
        co_return std::nullopt;
    co_return result.data;
}

// Only success or failure reaches the caller; the result's data is dropped.
QCoro::Task<bool> BackendKeyVerification::insertRecord(QJsonObject record)
{
    auto inserting = sync::insertKeyVerification(m_rest, record);
    const sync::RestResult result = co_await inserting;
    co_return result.ok();
}

} // namespace penlet::session
