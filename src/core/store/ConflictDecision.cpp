/*
 * Decides whether a remote version and a local row can be joined without the user. Both bodies are
 * read with the key and compared, ignoring one trailing newline. Only equal bodies fast-forward,
 * and their metadata is then chosen by last writer wins.
 */
#include "core/store/ConflictDecision.h"

#include "core/store/EntryBody.h"

namespace penlet::store {
namespace {

// Only one trailing newline is dropped: "a\n\n" becomes "a\n", so it still differs from "a".
QStringView withoutFinalNewline(const QString& text)
{
    QStringView view(text);
    if (view.endsWith(u'\n'))
        view.chop(1);
    return view;
}

} // namespace

EntryMetadata metadataOf(const EntryRecord& row)
{
    return {row.pinnedAt, row.icon, row.entryType, row.date, row.deletedAt};
}

bool plaintextEquals(const QString& a, const QString& b)
{
    return withoutFinalNewline(a) == withoutFinalNewline(b);
}

MetadataMerge pickMetadataLWW(const EntryRecord& local, const RemoteVersion& remote)
{
    const EntryMetadata mine = metadataOf(local);
    // updated_at values compare as text. On a tie the remote side wins, so equal stamps take the
    // remote metadata.
    const EntryMetadata merged = local.updatedAt > remote.updatedAt ? mine : remote.metadata();
    return {merged, merged != mine, merged != remote.metadata()};
}

ConflictOutcome decideConflictOutcome(const EntryRecord& local, const RemoteVersion& remote, QByteArrayView key)
{
    // A default ConflictOutcome has kind RealConflict, so every early return here reports a real
    // conflict.
    if (key.isEmpty())
        return {};
    QString mine;
    QString theirs;
    // Any exception from either read, such as a wrong key or damaged envelope, becomes a real
    // conflict and does not propagate.
    try {
        mine = readBody(local.encryptedBlob, local.nonce, key);
        theirs = readBody(remote.encryptedBlob, remote.nonce, key);
    } catch (const std::exception&) {
        return {};
    }
    if (!plaintextEquals(mine, theirs))
        return {};
    const MetadataMerge merge = pickMetadataLWW(local, remote);
    return {ConflictOutcome::Kind::FastForward, merge.merged, merge.changed, merge.remoteStale};
}

} // namespace penlet::store
