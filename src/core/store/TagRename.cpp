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

TagChangeResult rewriteBodies(bridge::Connection& db, const Clock& clock, const QString& path, QByteArrayView key,
                              const std::function<QString(const QString&)>& transform)
{
    const auto entries = getEntriesForTag(db, path, MAX_AFFECTED_ENTRIES, 0);
    return db.transaction([&] {
        const QString now = nowIso(clock);
        TagChangeResult result;
        // The old rows go first, trashed entries' included (their bodies keep the old tag and are
        // re-indexed when restored). Dropping them after the re-index would also drop new rows that
        // still fall under the old path (renaming a to a/b).
        db.run(u"DELETE FROM entry_tags WHERE "_s + descendantMatchSql(u"tag"_s), descendantMatchParams(path));
        for (const auto& entry : entries) {
            const QString before = readEntryContent(entry, key);
            const QString after = transform(before);
            if (after == before)
                continue;
            const auto body = crypto::encrypt(after, key);
            db.run(u"UPDATE entries SET encrypted_blob = ?, nonce = ?, updated_at = ?, sync_status = 'dirty', "
                   "tags_indexed_at = ? WHERE id = ?"_s,
                   {body.ciphertext, body.nonce, now, now, entry.id});
            replaceEntryTagRows(db, entry.id, extractTags(after));
            ++result.affectedCount;
        }
        return result;
    });
}

} // namespace

TagChangeResult renameTag(bridge::Connection& db, const Clock& clock, const QString& oldPath,
                          const QString& newPath, QByteArrayView key)
{
    if (oldPath == newPath)
        return {};
    const TagNameCheck check = validateTagName(newPath);
    if (!check.ok)
        throw Error(*check.reason);
    // The name was checked trimmed; the bodies get it trimmed too.
    const QString target = newPath.trimmed();
    const TagChangeResult result = rewriteBodies(db, clock, oldPath, key, [&](const QString& text) {
        return rewriteTagInContent(text, oldPath, target);
    });
    try {
        renameTagOrderPath(db, clock, oldPath, target);
    } catch (const std::exception& error) {
        qWarning().noquote() << u"renameTagOrderPath failed:"_s << QString::fromUtf8(error.what());
    }
    return result;
}

TagChangeResult deleteTag(bridge::Connection& db, const Clock& clock, const QString& path, QByteArrayView key)
{
    const TagChangeResult result = rewriteBodies(db, clock, path, key, [&](const QString& text) {
        return cleanTagRemovalLines(removeTagFromContent(text, path));
    });
    try {
        deleteTagOrderSubtree(db, path);
    } catch (const std::exception& error) {
        qWarning().noquote() << u"deleteTagOrderSubtree failed:"_s << QString::fromUtf8(error.what());
    }
    return result;
}

} // namespace penlet::store
