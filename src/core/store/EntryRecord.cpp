/*
 * Maps SQL result rows onto EntryRecord by column name. Nullable columns become optionals, and
 * required columns become plain text. The list helper applies the single-row mapping to each row
 * in input order.
 */
#include "core/store/EntryRecord.h"

using namespace Qt::StringLiterals;

namespace penlet::store {

std::optional<QString> optionalText(const bridge::SqlRow& row, const QString& column)
{
    const QVariant value = row.value(column);
    // A missing column (invalid variant) and a SQL NULL both become nullopt, while an empty string
    // stays an empty QString.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

EntryRecord entryFromRow(const bridge::SqlRow& row)
{
    EntryRecord e;
    // Required columns use toString directly, so a NULL there arrives as an empty QString instead
    // of an absent value.
    e.id = row.value(u"id"_s).toString();
    e.date = optionalText(row, u"date"_s);
    e.entryType = row.value(u"entry_type"_s).toString();
    e.encryptedBlob = row.value(u"encrypted_blob"_s).toString();
    e.nonce = row.value(u"nonce"_s).toString();
    e.createdAt = row.value(u"created_at"_s).toString();
    e.updatedAt = row.value(u"updated_at"_s).toString();
    e.syncStatus = row.value(u"sync_status"_s).toString();
    e.deletedAt = optionalText(row, u"deleted_at"_s);
    e.icon = optionalText(row, u"icon"_s);
    e.baseUpdatedAt = optionalText(row, u"base_updated_at"_s);
    e.conflictRemoteBlob = optionalText(row, u"conflict_remote_blob"_s);
    e.conflictRemoteNonce = optionalText(row, u"conflict_remote_nonce"_s);
    e.conflictRemoteUpdatedAt = optionalText(row, u"conflict_remote_updated_at"_s);
    e.tagsIndexedAt = optionalText(row, u"tags_indexed_at"_s);
    e.pinnedAt = optionalText(row, u"pinned_at"_s);
    return e;
}

QList<EntryRecord> entriesFromRows(const QList<bridge::SqlRow>& rows)
{
    QList<EntryRecord> entries;
    // Reserving the full size up front avoids repeated growth while appending one record per row.
    entries.reserve(rows.size());
    for (const auto& row : rows)
        entries.append(entryFromRow(row));
    return entries;
}

} // namespace penlet::store
