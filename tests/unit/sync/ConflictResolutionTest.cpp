/*
 * Tests resolveConflict and undoResolution on a real store. A fixture makes an entry whose local
 * text differs from an encrypted remote copy marked on it; each resolution is then applied and
 * undone. Checks cover the row's sync status, decrypted body, stamps, leftover remote blob and
 * tags, and that a second resolve finds nothing. A last test drives the follow-up step that
 * recounts conflicts, reloads and then triggers a sync, checking that order and when the app
 * status leaves "conflict".
 */
#include "core/sync/ConflictResolution.h"

#include "core/crypto/Envelope.h"
#include "core/editing/ConflictFollowUp.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "core/store/SyncBookkeeping.h"
#include "core/store/TagIndex.h"
#include "core/sync/EntryObservers.h"
#include "support/OpenStore.h"

namespace penlet::sync {
namespace {

using namespace Qt::StringLiterals;
using test::await;

// Helpers run their work as database jobs through onDb, so each lambda captures copies of the
// values it needs and the clock by reference.
class ConflictResolutionTest : public test::OpenStore
{
protected:
    const QString remoteStamp = u"2030-01-01T00:00:00.000Z"_s;

    // An entry whose text here is `mine` while the backend holds `theirs`.
    QString conflict(const QString& mine, const QString& theirs)
    {
        const QByteArray k = keyBytes;
        const Clock& c = clock;
        const QString stamp = remoteStamp;
        // The entry is created and given `mine` and the tag "here". It is then marked in conflict
        // with `theirs`, encrypted under the same key and stamped remoteStamp.
        return onDb([&c, k, mine, theirs, stamp](bridge::Connection& db) {
            const store::EntryRecord entry = store::createEntry(db, c, std::nullopt, u"note"_s, k);
            store::updateEntryContent(db, c, entry.id, mine, k);
            store::updateEntryTags(db, entry.id, {u"here"_s});
            const crypto::EncryptedEnvelope remote = crypto::encrypt(theirs, k);
            store::markEntryConflict(db, entry.id, {remote.ciphertext, remote.nonce, stamp});
            return entry.id;
        });
    }

    // With the default empty key a Merged resolution is refused (see the second test); the other
    // arguments go straight to resolveConflict.
    std::optional<store::EntryRecord> resolve(const QString& id, Resolution how, const QString& merged = {},
                                              QByteArray key = {})
    {
        const Clock& c = clock;
        return onDb([&c, id, how, merged, key](bridge::Connection& db) {
            return resolveConflict(db, c, id, how, merged, key);
        });
    }

    store::EntryRecord row(const QString& id)
    {
        // Dereferences the lookup, so it is only called for ids known to exist.
        return *onDb([id](bridge::Connection& db) { return store::getEntryById(db, id); });
    }

    QStringList tags(const QString& id)
    {
        // getTagsByEntry answers a map keyed by entry id; value() gives an empty list when the
        // entry has no tags.
        return onDb([id](bridge::Connection& db) { return store::getTagsByEntry(db, {id}).value(id); });
    }
};

// Each way out leaves the row, its body and its tags as the user chose; the undo puts all of it back.
TEST_F(ConflictResolutionTest, EachResolutionAndItsUndo)
{
    const struct
    {
        Resolution how;
        QString status, body, tag, message;
        bool remoteStamp;
    } cases[] = {
        {Resolution::KeepMine, u"dirty"_s, u"mine #here\n"_s, u"here"_s, u"Kept your version."_s, false},
        {Resolution::UseRemote, u"synced"_s, u"theirs #there\n"_s, u"there"_s, u"Replaced with remote version."_s, true},
        {Resolution::Merged, u"dirty"_s, u"merged #both\n"_s, u"both"_s, u"Saved merged version."_s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Each body carries one hashtag, so the tag list shows which text the entry ended up with.
        const QString id = conflict(u"mine #here\n"_s, u"theirs #there\n"_s);
        const store::EntryRecord original = row(id);
        // Moving the clock a second makes any stamp written by the resolution differ from the
        // original row's.
        clock.advanceMs(1000);
        const auto before = resolve(id, c.how, u"merged #both\n"_s, keyBytes);
        ASSERT_TRUE(before.has_value());
        // The returned record is the row as it stood before resolving, which is what
        // undoResolution takes back.
        EXPECT_EQ(*before, original);
        EXPECT_EQ(resolutionMessage(c.how), c.message);
        const store::EntryRecord after = row(id);
        EXPECT_EQ(after.syncStatus, c.status);
        EXPECT_EQ(store::readEntryContent(after, keyBytes), c.body);
        // Every resolution records the remote stamp as the base, but only UseRemote also takes it
        // as updatedAt.
        EXPECT_EQ(after.baseUpdatedAt, remoteStamp);
        EXPECT_EQ(after.updatedAt == remoteStamp, c.remoteStamp);
        EXPECT_FALSE(after.conflictRemoteBlob.has_value());
        EXPECT_EQ(tags(id), QStringList{c.tag});
        // A second decision finds no conflict and changes nothing.
        EXPECT_FALSE(resolve(id, Resolution::UseRemote, {}, keyBytes).has_value());

        const QByteArray k = keyBytes;
        // The undo returns the row to conflict with its own body, tags and remote stamp.
        onDb([before, k](bridge::Connection& db) { undoResolution(db, *before, k); });
        EXPECT_EQ(row(id).syncStatus, u"conflict"_s);
        EXPECT_EQ(store::readEntryContent(row(id), keyBytes), u"mine #here\n"_s);
        EXPECT_EQ(row(id).conflictRemoteUpdatedAt, remoteStamp);
        EXPECT_EQ(tags(id), QStringList{u"here"_s});
    }
}

TEST_F(ConflictResolutionTest, AMergeNeedsTheKeyAndAMissingEntryIsLeftAlone)
{
    const QString id = conflict(u"a\n"_s, u"b\n"_s);
    // Merged without a key returns nothing and the entry stays in conflict; an unknown id also
    // returns nothing.
    EXPECT_FALSE(resolve(id, Resolution::Merged, u"c\n"_s).has_value());
    EXPECT_EQ(row(id).syncStatus, u"conflict"_s);
    EXPECT_FALSE(resolve(u"no-such-entry"_s, Resolution::KeepMine).has_value());
}

// The status leaves "conflict" only with the last conflict, and only "conflict" is cleared; the
// entry is reloaded before the sync is asked for.
TEST_F(ConflictResolutionTest, FollowUpRecountsThenReloadsThenSyncs)
{
    const QString first = conflict(u"a\n"_s, u"b\n"_s);
    const QString second = conflict(u"c\n"_s, u"d\n"_s);
    app.setSyncStatus(u"conflict"_s);
    QStringList steps;
    EntryObservers observers;
    observers.setSyncTrigger([&] { steps << u"sync"_s; });
    const auto followUp = [&] {
        // The reload callback records its step and the sync trigger records "sync", so steps shows
        // the order they ran in.
        await(editing::followUpResolution(localDb, app, observers, [&] { steps << u"reload"_s; }));
    };

    resolve(first, Resolution::KeepMine);
    followUp();
    EXPECT_EQ(app.conflictCount(), 1);
    EXPECT_EQ(app.syncStatus(), u"conflict"_s);
    // After the first resolution one conflict remains, so the status stays "conflict" while reload
    // and sync still run, in that order.
    EXPECT_EQ(steps, (QStringList{u"reload"_s, u"sync"_s}));

    resolve(second, Resolution::KeepMine);
    followUp();
    EXPECT_EQ(app.conflictCount(), 0);
    EXPECT_EQ(app.syncStatus(), u"idle"_s);

    // A recount leaves a status other than "conflict" as it is, even with no conflicts left.
    app.setSyncStatus(u"offline"_s);
    EXPECT_EQ(await(editing::recountConflicts(localDb, app)), 0);
    EXPECT_EQ(app.syncStatus(), u"offline"_s);
}

} // namespace
} // namespace penlet::sync
