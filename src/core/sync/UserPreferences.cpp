/*
 * Reads and writes the user's journal and notes toggles in the backend preferences row through the
 * selectUserPreferences and upsertUserPreferences helpers.
 */
#include "core/sync/UserPreferences.h"

#include "core/common/Clock.h"
#include "core/sync/BackendTables.h"

#include <QJsonObject>

namespace penlet::sync {

QCoro::Task<std::optional<RemotePreferences>> fetchPreferences(RestClient& rest, QString userId)
{
    auto reading = selectUserPreferences(rest, userId);
    const RestResult result = co_await reading;
    // A failed request and a reply that is not an object both yield nothing.
    if (!result.ok() || !result.data.isObject())
        co_return std::nullopt;
    const QJsonObject row = result.data.toObject();
    RemotePreferences prefs;
    // A field that is missing or not a boolean reads as enabled.
    prefs.journalEnabled = row.value(QStringLiteral("journal_enabled")).toBool(true);
    prefs.notesEnabled = row.value(QStringLiteral("notes_enabled")).toBool(true);
    prefs.updatedAt = row.value(QStringLiteral("updated_at")).toString();
    co_return prefs;
}

QCoro::Task<bool> pushPreferences(RestClient& rest, const Clock& clock, QString userId, bool journalEnabled,
                                  bool notesEnabled)
{
    // updated_at is stamped with the clock's current time on every push; the result tells only
    // whether the upsert succeeded.
    const QJsonObject row{
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("journal_enabled"), journalEnabled},
        {QStringLiteral("notes_enabled"), notesEnabled},
        {QStringLiteral("updated_at"), nowIso(clock)},
    };
    auto writing = upsertUserPreferences(rest, row);
    const RestResult result = co_await writing;
    co_return result.ok();
}

} // namespace penlet::sync
