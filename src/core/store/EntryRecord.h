#pragma once

#include "core/bridge/SqlTypes.h"

#include <QString>

#include <optional>

namespace penlet::store {

// The nonce text that marks a body still stored as plain Markdown by the earliest layout.
inline constexpr QStringView PLAINTEXT_NONCE = u"PLAINTEXT";

inline constexpr QStringView SYNC_DIRTY = u"dirty";
inline constexpr QStringView SYNC_SYNCED = u"synced";
inline constexpr QStringView SYNC_CONFLICT = u"conflict";

inline constexpr QStringView ENTRY_TYPE_JOURNAL = u"journal";
inline constexpr QStringView ENTRY_TYPE_NOTE = u"note";

// One row of `entries`, every column by its own name. Nullable columns are optionals so that a
// row written back (undo of a conflict resolution) keeps NULL apart from the empty text.
struct EntryRecord
{
    QString id;
    std::optional<QString> date;
    QString entryType;
    QString encryptedBlob;
    QString nonce;
    QString createdAt;
    QString updatedAt;
    QString syncStatus;
    std::optional<QString> deletedAt;
    std::optional<QString> icon;
    std::optional<QString> baseUpdatedAt;
    std::optional<QString> conflictRemoteBlob;
    std::optional<QString> conflictRemoteNonce;
    std::optional<QString> conflictRemoteUpdatedAt;
    std::optional<QString> tagsIndexedAt;
    std::optional<QString> pinnedAt;

    bool isLive() const { return !deletedAt.has_value(); }
    bool isPinned() const { return pinnedAt.has_value(); }

    friend bool operator==(const EntryRecord&, const EntryRecord&) = default;
};

EntryRecord entryFromRow(const bridge::SqlRow& row);
QList<EntryRecord> entriesFromRows(const QList<bridge::SqlRow>& rows);

// Helpers for reading and binding nullable text.
std::optional<QString> optionalText(const bridge::SqlRow& row, const QString& column);
inline QVariant sqlText(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace penlet::store
