#pragma once

#include "core/store/EntryRecord.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

// Whether a remote version and a locally changed row can be joined without asking the user: only
// a difference in the body text is a real conflict; metadata is merged by last writer wins.
namespace penlet::store {

// The five metadata fields, in their fixed order; an absent value is null.
struct EntryMetadata
{
    std::optional<QString> pinnedAt;
    std::optional<QString> icon;
    std::optional<QString> entryType;
    std::optional<QString> date;
    std::optional<QString> deletedAt;

    friend bool operator==(const EntryMetadata&, const EntryMetadata&) = default;
};

// One backend row as the sync engine hands it over.
struct RemoteVersion
{
    QString id;
    std::optional<QString> date;
    QString entryType = QStringLiteral("journal");
    QString encryptedBlob;
    QString nonce;
    QString createdAt;
    QString updatedAt;
    std::optional<QString> deletedAt;
    std::optional<QString> icon;
    std::optional<QString> pinnedAt;

    EntryMetadata metadata() const { return {pinnedAt, icon, entryType, date, deletedAt}; }
};

EntryMetadata metadataOf(const EntryRecord& row);

struct MetadataMerge
{
    EntryMetadata merged;
    bool changed = false;     // differs from the local row's
    bool remoteStale = false; // differs from the remote version's
};

struct ConflictOutcome
{
    enum class Kind { RealConflict, FastForward };
    Kind kind = Kind::RealConflict;
    EntryMetadata metadata;       // fast-forward only
    bool metadataChanged = false; // fast-forward only: the local row takes other metadata
    // Fast-forward only: the backend holds other metadata than the merged ones (the local side won
    // with a change the backend has not seen), so they have to be pushed even when the local row
    // keeps its own.
    bool remoteStale = false;

    // Whether the fast-forwarded row has to travel to the backend again.
    bool mustPush() const { return metadataChanged || remoteStale; }
};

// Equal after removing at most one final "\n" from each.
bool plaintextEquals(const QString& a, const QString& b);
// The local row's metadata when its updated_at is greater (as text), the remote's otherwise.
MetadataMerge pickMetadataLWW(const EntryRecord& local, const RemoteVersion& remote);
// An empty key means no key: always a real conflict. A body that cannot be read is one too.
ConflictOutcome decideConflictOutcome(const EntryRecord& local, const RemoteVersion& remote, QByteArrayView key);

} // namespace penlet::store
