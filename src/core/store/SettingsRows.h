#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace penlet {
class Clock;
}
namespace penlet::bridge {
class Connection;
}

// Key–value rows of `app_settings`: synced preferences (last writer wins, equal times keep the
// local row) and the sync watermarks, which are written "synced" so they are never pushed.
namespace penlet::store {

struct SettingRow
{
    QString key;
    QString value;
    QString updatedAt;
    QString syncStatus;

    friend bool operator==(const SettingRow&, const SettingRow&) = default;
};

struct RemoteSetting
{
    QString key;
    QString value;
    QString updatedAt;
};

std::optional<QString> getSetting(bridge::Connection& db, const QString& key);
void setSetting(bridge::Connection& db, const Clock& clock, const QString& key, const QString& value);
void setSettingLocal(bridge::Connection& db, const Clock& clock, const QString& key, const QString& value);
QList<SettingRow> getDirtySettings(bridge::Connection& db);
void markSettingSynced(bridge::Connection& db, const QString& key, const QString& pushedUpdatedAt);
// Gives a dirty row a new stamp unless it changed since it was read (its stamp is no longer `from`).
bool restampSetting(bridge::Connection& db, const QString& key, const QString& from, const QString& to);
void applyRemoteSettings(bridge::Connection& db, const QList<RemoteSetting>& rows);

} // namespace penlet::store
