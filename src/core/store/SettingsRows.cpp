/*
 * Reads and writes app_settings rows, each carrying updated_at and a sync_status of 'dirty' or
 * 'synced'. Local edits are written dirty, getDirtySettings lists them for a push, and
 * markSettingSynced clears one only while its stamp still equals the pushed one; restampSetting
 * moves a dirty stamp under the same guard. applyRemoteSettings writes remote rows as synced, and
 * only over an older local stamp.
 */
#include "core/store/SettingsRows.h"

#include "core/bridge/Connection.h"
#include "core/common/Clock.h"

using namespace Qt::StringLiterals;

namespace penlet::store {
namespace {

// One statement inserts a new key or replaces value, stamp and status of an existing one.
void upsert(bridge::Connection& db, const QString& key, const QString& value, const QString& updatedAt,
            const QString& status)
{
    db.run(u"INSERT INTO app_settings (key, value, updated_at, sync_status) VALUES (?, ?, ?, ?) "
           "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at, "
           "sync_status = excluded.sync_status"_s,
           {key, value, updatedAt, status});
}

} // namespace

std::optional<QString> getSetting(bridge::Connection& db, const QString& key)
{
    const auto row = db.first(u"SELECT value FROM app_settings WHERE key = ?"_s, {key});
    if (!row)
        return std::nullopt;
    return row->value(u"value"_s).toString();
}

void setSetting(bridge::Connection& db, const Clock& clock, const QString& key, const QString& value)
{
    // Dirty rows are what getDirtySettings returns; setSettingLocal writes synced so its rows are
    // never listed there.
    upsert(db, key, value, nowIso(clock), u"dirty"_s);
}

void setSettingLocal(bridge::Connection& db, const Clock& clock, const QString& key, const QString& value)
{
    upsert(db, key, value, nowIso(clock), u"synced"_s);
}

QList<SettingRow> getDirtySettings(bridge::Connection& db)
{
    QList<SettingRow> rows;
    for (const auto& row :
         db.all(u"SELECT * FROM app_settings WHERE sync_status = 'dirty' ORDER BY key ASC"_s)) {
        rows.append(SettingRow{row.value(u"key"_s).toString(), row.value(u"value"_s).toString(),
                               row.value(u"updated_at"_s).toString(),
                               row.value(u"sync_status"_s).toString()});
    }
    return rows;
}

void markSettingSynced(bridge::Connection& db, const QString& key, const QString& pushedUpdatedAt)
{
    // If the setting was edited again after the push read it, its stamp no longer matches and the
    // row stays dirty.
    db.run(u"UPDATE app_settings SET sync_status = 'synced' WHERE key = ? AND updated_at = ?"_s,
           {key, pushedUpdatedAt});
}

bool restampSetting(bridge::Connection& db, const QString& key, const QString& from, const QString& to)
{
    // True only when the row is still dirty and still stamped `from`; an edit or a push since then
    // makes it false.
    return db.run(
                 u"UPDATE app_settings SET updated_at = ? WHERE key = ? AND updated_at = ? AND sync_status = 'dirty'"_s,
                 {to, key, from})
               .changes > 0;
}

void applyRemoteSettings(bridge::Connection& db, const QList<RemoteSetting>& rows)
{
    for (const auto& remote : rows) {
        const auto local = db.first(u"SELECT updated_at FROM app_settings WHERE key = ?"_s, {remote.key});
        // Stamps compare as text: a local stamp equal to or later than the remote one keeps the
        // local row, dirty or not; a key with no local row always takes the remote value.
        if (local && local->value(u"updated_at"_s).toString() >= remote.updatedAt)
            continue;
        upsert(db, remote.key, remote.value, remote.updatedAt, u"synced"_s);
    }
}

} // namespace penlet::store
