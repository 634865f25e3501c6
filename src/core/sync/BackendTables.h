#pragma once

#include "core/sync/PagedSelect.h"
#include "core/sync/RestClient.h"

#include <QJsonArray>
#include <QJsonObject>

namespace penlet::sync {

// The table operations the application uses, each scoped to the signed-in user's rows.

// key_verification: zero or one record (data null or the row).
QCoro::Task<RestResult> selectKeyVerification(RestClient& rest, const QString& userId);
QCoro::Task<RestResult> insertKeyVerification(RestClient& rest, const QJsonObject& record);

// encrypted_entries
QCoro::Task<RestResult> insertEncryptedEntry(RestClient& rest, const QJsonObject& row);
// Changes the row only while its `updated_at` is still `baseUpdatedAt`; answers the changed rows
// (an empty array when someone else changed it first).
QCoro::Task<RestResult> updateEncryptedEntryIfUnchanged(RestClient& rest, const QString& userId,
                                                        const QString& id, const QString& baseUpdatedAt,
                                                        const QJsonObject& changes);
QCoro::Task<RestResult> selectEncryptedEntry(RestClient& rest, const QString& userId, const QString& id);
// Rows changed after `mark` (all rows without one), oldest first, read in pages.
QCoro::Task<RestResult> selectEncryptedEntriesSince(RestClient& rest, PageSize& pages, const QString& userId,
                                                    const QString& mark);
// Only `id` and `updated_at` of the rows stamped after `from` and at or before `to`, oldest first,
// read in pages: what a pull needs to tell which of them it already holds.
QCoro::Task<RestResult> selectEncryptedEntryVersions(RestClient& rest, PageSize& pages, const QString& userId,
                                                     const QString& from, const QString& to);
// The rows with these ids, whole; at most SMALLEST_ROW_CAP ids, so that no cap shortens the answer.
QCoro::Task<RestResult> selectEncryptedEntriesByIds(RestClient& rest, const QString& userId,
                                                    const QStringList& ids);
QCoro::Task<RestResult> deleteEncryptedEntry(RestClient& rest, const QString& userId, const QString& id);

// tag_order and app_settings
QCoro::Task<RestResult> upsertTagOrder(RestClient& rest, const QJsonArray& rows);
QCoro::Task<RestResult> selectTagOrder(RestClient& rest, const QString& userId);
QCoro::Task<RestResult> upsertAppSettings(RestClient& rest, const QJsonArray& rows);
QCoro::Task<RestResult> selectAppSettings(RestClient& rest, const QString& userId);

// user_preferences: one row per user.
QCoro::Task<RestResult> selectUserPreferences(RestClient& rest, const QString& userId);
QCoro::Task<RestResult> upsertUserPreferences(RestClient& rest, const QJsonObject& row);

} // namespace penlet::sync
