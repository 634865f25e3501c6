#include "core/store/TagRename.h"

#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/crypto/Envelope.h"
#include "core/store/EntryBody.h"
#include "core/store/TagIndex.h"
#include "core/store/TagMatch.h"
#include "core/store/TagOrder.h"
#include "core/store/TagText.h"

#include <QDebug>

#include <functional>

using namespace Qt::StringLiterals;

namespace penlet::store {
namespace {

constexpr int MAX_AFFECTED_ENTRIES = 100000;

TagChangeResult rewriteBodies(bridge::Connection& db, const Clock& clock, const QString& path,
                              QByteArrayView key, const std::function<QString(const QString&)>& transform)
{
    const auto entries = getEntriesForTag(db, path, MAX_AFFECTED_ENTRIES, 0);
    return db.transaction([&] {
        const QString now = nowIso(clock);
        TagChangeResult result;
        // The old rows go first, trashed entries' included (their bodies keep the old tag and are
        // re-indexed when restored). Dropping them after the re-index would also drop new rows that
        // still fall under the old path (renaming a to a/b).
        db.run(u"DELETE FROM entry_tags WHERE "_s + descendantMatchSql(u"tag"_s),
               descendantMatchParams(path));
        for (const auto& entry : entries) {
            const QString before = readEntryContent(entry, key);
            const QString after = transform(before);
            if (after == before) {
                // Its rows went with the old path: read them again from the unchanged body, so
                // that the index never holds less than the body says.
                replaceEntryTagRows(db, entry.id, extractTags(before));
                continue;
            }
            const auto body = crypto::encrypt(after, key);
            db.run(
                u"UPDATE entries SET encrypted_blob = ?, nonce = ?, updated_at = ?, sync_status = 'dirty', "
                "tags_indexed_at = ? WHERE id = ?"_s,
                {body.ciphertext, body.nonce, now, now, entry.id});
            replaceEntryTagRows(db, entry.id, extractTags(after));
            ++result.affectedCount;
        }
        return result;
    });
}

// The path a rename or delete starts from, checked like a new name: an empty one would match
// every top-level tag.
QString requireExistingPath(const QString& path)
{
    const TagNameCheck check = validateTagName(path);
    if (!check.ok)
        throw Error(*check.reason);
    return path.trimmed();
}

} // namespace

TagChangeResult renameTag(bridge::Connection& db, const Clock& clock, const QString& oldPath,
                          const QString& newPath, QByteArrayView key)
{
    const QString source = requireExistingPath(oldPath);
    const TagNameCheck check = validateTagName(newPath);
    if (!check.ok)
        throw Error(*check.reason);
    // The names were checked trimmed; the bodies get them trimmed too.
    const QString target = newPath.trimmed();
    if (source == target)
        return {};
    const TagChangeResult result = rewriteBodies(db, clock, source, key, [&](const QString& text) {
        return rewriteTagInContent(text, source, target);
    });
    try {
        renameTagOrderPath(db, clock, source, target);
    } catch (const std::exception& error) {
        qWarning().noquote() << u"renameTagOrderPath failed:"_s << QString::fromUtf8(error.what());
    }
    return result;
}

TagChangeResult deleteTag(bridge::Connection& db, const Clock& clock, const QString& path, QByteArrayView key)
{
    const QString source = requireExistingPath(path);
    const TagChangeResult result = rewriteBodies(db, clock, source, key, [&](const QString& text) {
        return cleanTagRemovalLines(removeTagFromContent(text, source));
    });
    try {
        deleteTagOrderSubtree(db, source);
    } catch (const std::exception& error) {
        qWarning().noquote() << u"deleteTagOrderSubtree failed:"_s << QString::fromUtf8(error.what());
    }
    return result;
}

} // namespace penlet::store
