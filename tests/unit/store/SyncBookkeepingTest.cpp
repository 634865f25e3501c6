/*
 * Tests the sync bookkeeping for entries: how local edits, push acknowledgements, pulled versions,
 * conflict stashes, resolutions and permanent deletion move one entry between synced, dirty and
 * conflict states, and which base stamp each leaves. The table-driven tests wipe entries and
 * pending_deletions for each case, rebuild a starting state with enter(), run one action and check
 * the single row left. All cases share one ID, the fixture key and the ordered stamps T1, T2 and
 * T3. Other tests cover decideConflictOutcome, undoing resolutions, incomplete stashes and the
 * order of dirty rows.
 */
#include "StoreTestDb.h"

#include "core/crypto/Envelope.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "core/store/SyncBookkeeping.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace penlet::store::test {
namespace {

// Same-width UTC stamps, so comparing them as text matches time order: T1 < T2 < T3.
const QString T1 = u"2024-01-01T00:00:00.000Z"_s;
const QString T2 = u"2024-01-02T00:00:00.000Z"_s;
const QString T3 = u"2024-01-03T00:00:00.000Z"_s;
const QString ID = u"11111111-1111-4111-8111-111111111111"_s;

using Kind = ApplyOutcome::Kind;

class SyncBookkeepingTest : public StoreTestDb
{
protected:
    enum class State { None, Synced, Dirty, Conflict };

    // An empty withKey means the fixture key, so a foreign key has to be passed on purpose, such
    // as otherKey.
    RemoteVersion remote(const QString& text, const QString& updatedAt, const QByteArray& withKey = {})
    {
        const auto envelope = crypto::encrypt(text, withKey.isEmpty() ? key : withKey);
        RemoteVersion r;
        r.id = ID;
        r.entryType = u"note"_s;
        r.encryptedBlob = envelope.ciphertext;
        r.nonce = envelope.nonce;
        r.createdAt = T1;
        r.updatedAt = updatedAt;
        return r;
    }

    // synced: "text" at T1; dirty: "mine" at T2 on base T1; conflict: dirty plus "theirs" at T3.
    void enter(State state)
    {
        if (state == State::None)
            return;
        // makeRow runs as synced so it fills the row; the base is then set to T1 for every state.
        EntryRecord r = makeRow(ID, state == State::Synced ? u"text"_s : u"mine"_s,
                                state == State::Synced ? T1 : T2, u"synced"_s);
        r.baseUpdatedAt = T1;
        r.createdAt = T1;
        // Dirty and conflict rows change only their status, so T1 stays the version that both
        // sides started from.
        if (state != State::Synced)
            r.syncStatus = u"dirty"_s;
        insertRow(r);
        if (state == State::Conflict) {
            const RemoteVersion theirs = remote(u"theirs"_s, T3);
            // The stash holds a blob, a nonce and T3 together, so the conflict is complete.
            markEntryConflict(db, ID, {theirs.encryptedBlob, theirs.nonce, theirs.updatedAt});
        }
    }

    std::optional<EntryRecord> current() { return getEntryById(db, ID); }
};

TEST_F(SyncBookkeepingTest, TransitionTable)
{
    // Nothing in the cases moves the clock, so every row re-stamped by an action must equal this
    // one value.
    const QString NOW = now();
    struct Case
    {
        const char* event;
        State from;
        std::function<void()> act;
        // An empty status means the action left no row.
        QString status; // "" = row gone
        std::optional<QString> base;
        // Whether a pending deletion for the entry must exist afterwards.
        bool queued = false;
    };
    // For example, "remote with another text": dirty "mine" at T2 on base T1 meets "other" at T3,
    // becomes a conflict and keeps base T1 while the stash records T3; "keep mine" then turns the
    // row dirty on base T3.
    const Case cases[] = {
        {"local create", State::None,
         [&] { createEntry(db, clock, {}, u"note"_s, key); },
         u"dirty"_s, std::nullopt},
        {"remote arrives", State::None, [&] { applyRemoteEntry(db, clock, remote(u"x"_s, T2), key); }, u"synced"_s, T2},
        {"local change", State::Synced, [&] { updateEntryIcon(db, clock, ID, u"star"_s); }, u"dirty"_s, T1},
        {"newer remote", State::Synced, [&] { applyRemoteEntry(db, clock, remote(u"new"_s, T3), key); }, u"synced"_s, T3},
        {"push acknowledged", State::Dirty, [&] { markEntrySynced(db, ID, T2); }, u"synced"_s, T2},
        {"push acknowledged after an edit", State::Dirty,
         [&] {
             // The edit lands before the acknowledgement, so the base moves to T2 but the row
             // stays dirty and carries the newer edit.
             updateEntryContent(db, clock, ID, u"again"_s, key);
             markEntrySynced(db, ID, T2);
         },
         u"dirty"_s, T2},
        // A pull stashed another device's version while the acknowledgement was on its way.
        {"push acknowledged after a conflict was stashed", State::Conflict, [&] { markEntrySynced(db, ID, T2); },
         u"conflict"_s, T2},
        {"remote with the same text", State::Dirty,
         [&] { applyRemoteEntry(db, clock, remote(u"mine\n"_s, T3), key); }, u"synced"_s, T3},
        {"remote with the same text, newer pin", State::Dirty,
         [&] {
             // The texts match, but only the remote has a pin, so its metadata are taken and the
             // row stays dirty, re-stamped on base T3.
             RemoteVersion r = remote(u"mine"_s, T3);
             r.pinnedAt = T3;
             applyRemoteEntry(db, clock, r, key);
         },
         u"dirty"_s, T3},
        {"remote with another text", State::Dirty, [&] { applyRemoteEntry(db, clock, remote(u"other"_s, T3), key); },
         u"conflict"_s, T1},
        {"any remote while in conflict", State::Conflict,
         [&] { applyRemoteEntry(db, clock, remote(u"mine"_s, u"2024-02-01T00:00:00.000Z"_s), key); }, u"conflict"_s,
         T1},
        {"healing with the same text", State::Conflict,
         [&] {
             // Stashing a copy with the same text lets healIdenticalConflicts settle the row as
             // synced on T3.
             const RemoteVersion same = remote(u"mine"_s, T3);
             markEntryConflict(db, ID, {same.encryptedBlob, same.nonce, T3});
             healIdenticalConflicts(db, clock, key);
         },
         u"synced"_s, T3},
        {"keep mine", State::Conflict, [&] { resolveConflictKeepMine(db, clock, ID); }, u"dirty"_s, T3},
        {"merged text", State::Conflict, [&] { resolveConflictWithMerged(db, clock, ID, u"m"_s, key); }, u"dirty"_s, T3},
        {"use remote", State::Conflict, [&] { resolveConflictUseRemote(db, ID); }, u"synced"_s, T3},
        {"deleted for good, synced", State::Synced, [&] { permanentlyDeleteEntry(db, clock, ID); }, u""_s, {}, true},
        {"deleted for good, in conflict", State::Conflict, [&] { permanentlyDeleteEntry(db, clock, ID); }, u""_s, {},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // Each case starts from an empty store, since all cases reuse ID and a leftover pending
        // deletion would block later remote versions.
        db.execScript(u"DELETE FROM entries;\nDELETE FROM pending_deletions;"_s);
        enter(c.from);
        c.act();
        const auto rows = db.all(u"SELECT * FROM entries"_s);
        if (c.status.isEmpty()) {
            EXPECT_TRUE(rows.isEmpty());
        } else {
            ASSERT_EQ(rows.size(), 1);
            const EntryRecord r = entryFromRow(rows.first());
            EXPECT_EQ(r.syncStatus, c.status);
            EXPECT_EQ(r.baseUpdatedAt, c.base);
            // Only rows in conflict carry a stash.
            EXPECT_EQ(r.conflictRemoteBlob.has_value(), c.status == u"conflict");
            EXPECT_EQ(r.conflictRemoteUpdatedAt.has_value(), c.status == u"conflict");
            // Rows made dirty by changing an existing entry must carry NOW; the freshly created
            // row is not checked.
            if (c.status == u"dirty" && c.from != State::None) {
                EXPECT_EQ(r.updatedAt, NOW);
            }
        }
        // Only permanent deletion queues the entry's ID.
        EXPECT_EQ(!getPendingDeletionIds(db).isEmpty(), c.queued);
    }
}

TEST_F(SyncBookkeepingTest, ApplyRemoteOutcomes)
{
    struct Case
    {
        const char* name;
        State from;
        std::function<RemoteVersion()> version;
        Kind kind;
        std::function<void(const ApplyOutcome&)> check;
        // The fixture key's bytes; two cases pass an empty key or otherKey instead.
        QByteArray useKey = QByteArray(32, '\x11');
    };
    const auto none = [](const ApplyOutcome&) {};
    const Case cases[] = {
        {"pending deletion", State::None,
         [&] {
             // A deletion queued for ID blocks the pulled version: Noop, and no row is created.
             db.run(u"INSERT INTO pending_deletions VALUES (?, ?)"_s, {ID, T1});
             return remote(u"x"_s, T2);
         },
         Kind::Noop, [&](const ApplyOutcome&) { EXPECT_FALSE(current()); }},
        {"new row", State::None, [&] { return remote(u"x"_s, T2); }, Kind::Inserted,
         [&](const ApplyOutcome& o) {
             EXPECT_EQ(o.entry, current());
             EXPECT_EQ(readEntryContent(*o.entry, key), u"x"_s);
         }},
        {"synced, same time, base missing", State::Synced,
         [&] {
             // With the base cleared, a remote at the row's own stamp T1 changes nothing, and the
             // base is set back to T1.
             db.run(u"UPDATE entries SET base_updated_at = NULL"_s);
             return remote(u"other"_s, T1);
         },
         Kind::Noop, [&](const ApplyOutcome&) { EXPECT_EQ(current()->baseUpdatedAt, T1); }},
        {"synced, older remote", State::Synced,
         [&] { return remote(u"old"_s, u"2023-01-01T00:00:00.000Z"_s); }, Kind::Noop,
         [&](const ApplyOutcome&) { EXPECT_EQ(body(ID), u"text"_s); }},
        {"synced, newer remote", State::Synced,
         [&] {
             // tags_indexed_at is set so the check can show that applying a newer version clears
             // it.
             db.run(u"UPDATE entries SET tags_indexed_at = updated_at"_s);
             RemoteVersion r = remote(u"new"_s, T3);
             r.icon = u"star"_s;
             // Icon and trash stamp come along with the newer version and replace the local ones.
             r.deletedAt = T3;
             return r;
         },
         Kind::Applied,
         [&](const ApplyOutcome& o) {
             // previous holds the row as it was before the remote was applied.
             EXPECT_EQ(readEntryContent(*o.previous, key), u"text"_s);
             EXPECT_EQ(o.entry, current());
             EXPECT_EQ(body(ID), u"new"_s);
             EXPECT_EQ(o.entry->icon, u"star"_s);
             EXPECT_EQ(o.entry->deletedAt, T3);
             EXPECT_FALSE(o.entry->tagsIndexedAt);
         }},
        {"dirty on the remote's version", State::Dirty, [&] { return remote(u"other"_s, T1); }, Kind::Noop,
         [&](const ApplyOutcome&) { EXPECT_EQ(current()->syncStatus, u"dirty"_s); }},
        {"dirty, same text, same metadata", State::Dirty, [&] { return remote(u"mine\n"_s, T3); }, Kind::Noop,
         [&](const ApplyOutcome&) { EXPECT_EQ(current()->updatedAt, T3); }},
        {"dirty, same text, remote pinned", State::Dirty,
         [&] {
             // The text matches the dirty row, but the pin exists only remotely: Applied, pin
             // taken, and the row is re-stamped with now().
             RemoteVersion r = remote(u"mine"_s, T3);
             r.pinnedAt = T3;
             return r;
         },
         Kind::Applied,
         [&](const ApplyOutcome& o) {
             EXPECT_EQ(o.entry->pinnedAt, T3);
             EXPECT_FALSE(o.previous->pinnedAt);
             EXPECT_EQ(o.entry->updatedAt, now());
         }},
        {"dirty, same text, remote pinned by a clock ahead of ours", State::Dirty,
         [&] {
             // This remote stamp is later than the manual clock, so the row cannot be re-stamped
             // with now(); it gets the remote stamp plus 1 ms, 2030-01-01T00:00:00.000Z becoming
             // .001Z.
             RemoteVersion r = remote(u"mine"_s, u"2030-01-01T00:00:00.000Z"_s);
             r.pinnedAt = r.updatedAt;
             return r;
         },
         Kind::Applied,
         [&](const ApplyOutcome& o) {
             // The re-stamped row must still read as newer than the version it builds on.
             EXPECT_EQ(o.entry->updatedAt, u"2030-01-01T00:00:00.001Z"_s);
             EXPECT_EQ(o.entry->syncStatus, u"dirty"_s);
         }},
        {"dirty and newer, same text, remote with other metadata", State::Dirty,
         [&] {
             // The remote's 12:00 falls between base T1 and local T2, so the local row is newer
             // and its empty pin wins.
             RemoteVersion r = remote(u"mine"_s, u"2024-01-01T12:00:00.000Z"_s);
             r.pinnedAt = r.updatedAt;
             return r;
         },
         Kind::Noop,
         [&](const ApplyOutcome&) {
             // Our metadata win but the backend has not seen them: pushed again, on the remote's base.
             EXPECT_EQ(current()->syncStatus, u"dirty"_s);
             EXPECT_FALSE(current()->pinnedAt);
             EXPECT_EQ(current()->baseUpdatedAt, u"2024-01-01T12:00:00.000Z"_s);
             EXPECT_EQ(current()->updatedAt, now());
         }},
        {"dirty, other text", State::Dirty, [&] { return remote(u"other"_s, T3); }, Kind::Conflict,
         [&](const ApplyOutcome& o) {
             // Different texts: the local body stays "mine" and the remote's T3 goes into the
             // stash.
             EXPECT_EQ(o.entry, current());
             EXPECT_EQ(body(ID), u"mine"_s);
             EXPECT_EQ(o.entry->conflictRemoteUpdatedAt, T3);
         }},
        {"dirty, same text, no key", State::Dirty, [&] { return remote(u"mine"_s, T3); }, Kind::Conflict, none,
         QByteArray()},
        {"dirty, remote under another key", State::Dirty, [&] { return remote(u"mine"_s, T3, otherKey); },
         Kind::Conflict, none},
        {"conflict", State::Conflict, [&] { return remote(u"mine"_s, T3); }, Kind::Noop,
         [&](const ApplyOutcome&) { EXPECT_EQ(current()->syncStatus, u"conflict"_s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case, as in TransitionTable.
        db.execScript(u"DELETE FROM entries;\nDELETE FROM pending_deletions;"_s);
        enter(c.from);
        const RemoteVersion version = c.version();
        const ApplyOutcome outcome = applyRemoteEntry(db, clock, version, c.useKey);
        EXPECT_EQ(outcome.kind, c.kind);
        // Every kind except Noop returns the row, and only Applied also returns the row as it was
        // before.
        EXPECT_EQ(outcome.entry.has_value(), c.kind != Kind::Noop);
        EXPECT_EQ(outcome.previous.has_value(), c.kind == Kind::Applied);
        c.check(outcome);
    }
}

TEST_F(SyncBookkeepingTest, ConflictDecisionMergesMetadataByLastWriter)
{
    // The local row stays at T2 while each case swaps its body, so a remote at T1 is older, at T3
    // newer, and at T2 equal.
    EntryRecord local = makeRow(ID, u"a"_s, T2, u"dirty"_s);
    struct Case
    {
        const char* name;
        QString localText;
        QString remoteText;
        QString remoteUpdated;
        std::optional<QString> remotePin;
        QByteArray useKey;
        ConflictOutcome::Kind kind;
        bool changed;
        bool remoteStale = false;
    };
    // Equal texts fast-forward, forgiving one trailing newline; "a" against "a\n\n" is a real
    // conflict, and so is any remote that cannot be decrypted with the given key. In "local newer,
    // remote pinned", the local row at T2 beats the remote at T1, so no metadata change but
    // remoteStale.
    const Case cases[] = {
        {"local newer, trailing newline", u"a"_s, u"a\n"_s, T1, {}, key, ConflictOutcome::Kind::FastForward, false},
        {"local newer, remote pinned", u"a"_s, u"a"_s, T1, T1, key, ConflictOutcome::Kind::FastForward, false, true},
        {"remote newer and pinned", u"a\n"_s, u"a"_s, T3, T3, key, ConflictOutcome::Kind::FastForward, true},
        {"equal times: remote wins", u"a"_s, u"a"_s, T2, T3, key, ConflictOutcome::Kind::FastForward, true},
        {"two newlines differ", u"a"_s, u"a\n\n"_s, T3, {}, key, ConflictOutcome::Kind::RealConflict, false},
        {"no key", u"a"_s, u"a"_s, T3, {}, {}, ConflictOutcome::Kind::RealConflict, false},
        {"wrong key", u"a"_s, u"a"_s, T3, {}, otherKey, ConflictOutcome::Kind::RealConflict, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mine = crypto::encrypt(c.localText, key);
        local.encryptedBlob = mine.ciphertext;
        local.nonce = mine.nonce;
        RemoteVersion r = remote(c.remoteText, c.remoteUpdated);
        r.pinnedAt = c.remotePin;
        const ConflictOutcome outcome = decideConflictOutcome(local, r, c.useKey);
        EXPECT_EQ(outcome.kind, c.kind);
        if (c.kind == ConflictOutcome::Kind::FastForward) {
            EXPECT_EQ(outcome.metadataChanged, c.changed);
            EXPECT_EQ(outcome.remoteStale, c.remoteStale);
            // Metadata come from the local row only when it is strictly newer; on equal stamps the
            // remote's win.
            EXPECT_EQ(outcome.metadata, local.updatedAt > r.updatedAt ? metadataOf(local) : r.metadata());
        }
    }
    // A row stored as plain text, blob "a" with PLAINTEXT_NONCE, still matches an encrypted remote
    // "a".
    EntryRecord plain = local;
    plain.encryptedBlob = u"a"_s;
    plain.nonce = PLAINTEXT_NONCE.toString();
    EXPECT_EQ(decideConflictOutcome(plain, remote(u"a"_s, T3), key).kind, ConflictOutcome::Kind::FastForward);
    // Only a bare trailing "\n" is ignored; "\r\n" counts as different text.
    EXPECT_TRUE(plaintextEquals(u"x\n"_s, u"x"_s));
    EXPECT_FALSE(plaintextEquals(u"x\r\n"_s, u"x"_s));
}

TEST_F(SyncBookkeepingTest, ResolutionsAnswerThePriorRowAndCanBeUndone)
{
    using Resolve = std::function<std::optional<EntryRecord>()>;
    // Each resolution returns the row as it stood before, and writing that back with
    // restoreConflictState must restore it field for field.
    const std::pair<const char*, Resolve> resolutions[] = {
        {"keep mine", [&] { return resolveConflictKeepMine(db, clock, ID); }},
        {"use remote", [&] { return resolveConflictUseRemote(db, ID); }},
        {"merged", [&] { return resolveConflictWithMerged(db, clock, ID, u"merged"_s, key); }},
    };
    for (const auto& [name, resolve] : resolutions) {
        SCOPED_TRACE(name);
        db.run(u"DELETE FROM entries"_s);
        enter(State::Conflict);
        const EntryRecord before = *current();
        const auto answered = resolve();
        ASSERT_TRUE(answered);
        EXPECT_EQ(*answered, before);
        // Resolving keeps whatever pin the row had.
        EXPECT_EQ(current()->pinnedAt, before.pinnedAt);
        restoreConflictState(db, *answered);
        EXPECT_EQ(*current(), before);
    }
    db.run(u"DELETE FROM entries"_s);
    enter(State::Conflict);
    EXPECT_EQ(resolveConflictUseRemote(db, ID), current());
    // Using the remote takes the stashed text and the stashed stamp T3.
    EXPECT_EQ(body(ID), u"theirs"_s);
    EXPECT_EQ(current()->updatedAt, T3);

    db.run(u"DELETE FROM entries"_s);
    enter(State::Conflict);
    resolveConflictWithMerged(db, clock, ID, u"merged"_s, key);
    EXPECT_EQ(body(ID), u"merged"_s);

    // An unknown ID resolves to nothing.
    EXPECT_FALSE(resolveConflictKeepMine(db, clock, u"missing"_s));
}

TEST_F(SyncBookkeepingTest, AnIncompleteStashOrDifferentTextsAreLeftAlone)
{
    enter(State::Conflict);
    // Without its nonce the stash is incomplete: "use remote", "merged" and healing all refuse,
    // and the dump shows nothing written.
    db.run(u"UPDATE entries SET conflict_remote_nonce = NULL"_s);
    const auto before = dump(db);
    EXPECT_FALSE(resolveConflictUseRemote(db, ID));
    EXPECT_FALSE(resolveConflictWithMerged(db, clock, ID, u"m"_s, key));
    EXPECT_EQ(healIdenticalConflicts(db, clock, key), 0);
    EXPECT_EQ(dump(db), before);

    db.run(u"DELETE FROM entries"_s);
    enter(State::Conflict); // "mine" against "theirs"
    const auto stillDifferent = dump(db);
    // Different texts are not healed, and the row still counts as one conflict.
    EXPECT_EQ(healIdenticalConflicts(db, clock, key), 0);
    EXPECT_EQ(dump(db), stillDifferent);
    EXPECT_EQ(getConflictCount(db), 1);
    EXPECT_EQ(getConflictEntries(db).size(), 1);
}

TEST_F(SyncBookkeepingTest, DirtyRowsComeOldestFirstIncludingTheTrash)
{
    // Rows go in out of order; dirty rows come back by stamp, c at T1, b at T2, then the trashed a
    // at T3, while the synced s is left out.
    insertRow(makeRow(u"b"_s, u"x"_s, T2, u"dirty"_s));
    EntryRecord trashed = makeRow(u"a"_s, u"x"_s, T3, u"dirty"_s);
    trashed.deletedAt = T3;
    insertRow(trashed);
    insertRow(makeRow(u"c"_s, u"x"_s, T1, u"dirty"_s));
    insertRow(makeRow(u"s"_s, u"x"_s, T1, u"synced"_s));
    QStringList order;
    for (const auto& e : getDirtyEntries(db))
        order.append(e.id);
    EXPECT_EQ(order, (QStringList{u"c"_s, u"b"_s, u"a"_s}));
}

} // namespace
} // namespace penlet::store::test
