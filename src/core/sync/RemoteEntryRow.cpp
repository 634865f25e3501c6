/*
 * Reads backend entry rows into store::RemoteVersion, filling defaults for absent columns, and
 * picks the first row out of a REST answer whether it came as an array or as a single object.
 */
#include "core/sync/RemoteEntryRow.h"

#include <QJsonArray>

namespace penlet::sync {

namespace {

// Only a JSON string counts; null, a number or a missing column give nullopt, while an empty
// string stays "".
std::optional<QString> optionalString(const QJsonObject& row, const QString& column)
{
    const QJsonValue value = row.value(column);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

store::RemoteVersion remoteVersionFromJson(const QJsonObject& row)
{
    store::RemoteVersion remote;
    // Required columns read through toString, so a missing or non-string value becomes an empty
    // string.
    remote.id = row.value(QStringLiteral("id")).toString();
    remote.date = optionalString(row, QStringLiteral("date"));
    const QString type = row.value(QStringLiteral("entry_type")).toString();
    remote.entryType = type.isEmpty() ? QStringLiteral("journal") : type;
    remote.encryptedBlob = row.value(QStringLiteral("encrypted_blob")).toString();
    remote.nonce = row.value(QStringLiteral("nonce")).toString();
    remote.updatedAt = row.value(QStringLiteral("updated_at")).toString();
    const QString created = row.value(QStringLiteral("created_at")).toString();
    // A row with updated_at "X" and no created_at gets createdAt "X".
    remote.createdAt = created.isEmpty() ? remote.updatedAt : created;
    remote.deletedAt = optionalString(row, QStringLiteral("deleted_at"));
    remote.icon = optionalString(row, QStringLiteral("icon"));
    remote.pinnedAt = optionalString(row, QStringLiteral("pinned_at"));
    return remote;
}

std::optional<QJsonObject> firstRow(const QJsonValue& data)
{
    if (data.isObject())
        return data.toObject();
    // Only the first element is checked: an empty array, or one starting with a non-object, gives
    // nullopt.
    if (data.isArray() && !data.toArray().isEmpty() && data.toArray().first().isObject())
        return data.toArray().first().toObject();
    return std::nullopt;
}

} // namespace penlet::sync
