/*
 * Tests the tag store over a test database: exact tag and descendant lookups, the per-entry tag
 * index and its reindexing of stale rows, and rename and delete, which rewrite live bodies, the
 * index and the saved tag order together. It also covers last-writer-wins sync of tag order rows.
 * The helper tagged inserts a row and writes its index from the body, so index and body start in
 * agreement; tests that need them to disagree write entry_tags directly. Several tests take
 * dump(db) before a call that must fail or do nothing and compare it afterwards, so any partial
 * write fails the test.
 */
#include "StoreTestDb.h"

#include "core/common/Error.h"
#include "core/crypto/Envelope.h"
#include "core/store/EntryRepository.h"
#include "core/store/TagIndex.h"
#include "core/store/TagOrder.h"
#include "core/store/TagRename.h"
#include "core/store/TagText.h"

using namespace Qt::StringLiterals;

namespace penlet::store::test {
namespace {

class TagStoreTest : public StoreTestDb
{
protected:
    // An entry whose index is built from its body.
    void tagged(const QString& id, const QString& text, bool trashed = false)
    {
        // Every row gets the same fixed timestamp; trashed sets deletedAt to updatedAt, moving the
        // row to the trash without changing its time.
        EntryRecord r = makeRow(id, text, u"2024-01-01T00:00:00.000Z"_s);
        if (trashed)
            r.deletedAt = r.updatedAt;
        insertRow(r);
        // The index comes from extractTags of the same text, so it lists exactly the body's tags;
        // the indexing test shows indexDirtyEntryTags does not count such rows again.
        updateEntryTags(db, id, extractTags(text));
    }

    static QStringList ids(const QList<EntryRecord>& entries)
    {
        QStringList out;
        for (const auto& e : entries)
            out.append(e.id);
        out.sort();
        return out;
    }

    // value() yields an empty list for an id absent from the map, so an entry without index rows
    // reads as having no tags.
    QStringList tagsOf(const QString& id) { return getTagsByEntry(db, {id}).value(id); }
};

TEST_F(TagStoreTest, DescendantMatchIsExactForQuotesPercentUnderscoreCaseAndNonAscii)
{
    // Index rows can hold any text (imports, older releases); none of it is a pattern.
    const QStringList tags = {u"work"_s, u"work/a"_s, u"Work/b"_s, u"workx"_s, u"work_2024/notes"_s,
                              u"workx2024/notes"_s, u"100%"_s, u"100x"_s, u"it's"_s, u"it''s"_s,
                              u"café/menu"_s, u"cafe/menu"_s, u"a\"b"_s};
    // Entry e<i> holds only tags[i], written straight into entry_tags so quotes, % and non-ASCII
    // names exist even though the extractor would not produce them; e.g. "work/a" is index 1 and
    // lives on e1.
    for (int i = 0; i < tags.size(); ++i) {
        const QString id = u"e"_s + QString::number(i);
        insertRow(makeRow(id, u"x"_s, u"2024-01-01T00:00:00.000Z"_s));
        db.run(u"INSERT INTO entry_tags VALUES (?, ?)"_s, {id, tags.at(i)});
    }
    struct Case
    {
        QString tag;
        QStringList matches;
    };
    // A tag matches itself and paths under it after a slash, case-sensitively: "work" must miss
    // "workx", and "work_2024" must miss "workx2024/notes", which it would hit if _ were read as a
    // one-character wildcard.
    const Case cases[] = {
        {u"work"_s, {u"work"_s, u"work/a"_s}},
        {u"Work"_s, {u"Work/b"_s}},
        {u"work_2024"_s, {u"work_2024/notes"_s}},
        {u"work%"_s, {}},
        {u"100%"_s, {u"100%"_s}},
        {u"it's"_s, {u"it's"_s}},
        {u"café"_s, {u"café/menu"_s}},
        {u"a\"b"_s, {u"a\"b"_s}},
        {u"%"_s, {}},
        {u"_"_s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag.toStdString());
        QStringList expected;
        for (const QString& t : c.matches)
            expected.append(u"e"_s + QString::number(tags.indexOf(t)));
        expected.sort();
        // The paged list, the full list and the count must agree on one set.
        EXPECT_EQ(ids(getEntriesForTag(db, c.tag)), expected);
        EXPECT_EQ(ids(getAllEntriesForTag(db, c.tag)), expected);
        EXPECT_EQ(getEntryCountForTag(db, c.tag), expected.size());
    }
}

TEST_F(TagStoreTest, QueriesCountEachLiveEntryOnceInListOrder)
{
    // a holds work twice over (itself and work/x) yet counts once; t holds work but is trashed and
    // is left out.
    tagged(u"a"_s, u"#work #work/x"_s);
    tagged(u"b"_s, u"#work/y"_s);
    tagged(u"t"_s, u"#work"_s, true);
    // Pinning b puts it ahead of a although both share one updated time, so the page's first row
    // shows pinned entries lead.
    db.run(u"UPDATE entries SET pinned_at = '2024-01-01T00:00:00.000Z' WHERE id = 'b'"_s);
    const auto page = getEntriesForTag(db, u"work"_s);
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page.at(0).id, u"b"_s);
    EXPECT_EQ(getEntryCountForTag(db, u"work"_s), 2);
    EXPECT_EQ(getAllTags(db), (QStringList{u"work"_s, u"work/x"_s, u"work/y"_s}));
    EXPECT_EQ(tagsOf(u"a"_s), (QStringList{u"work"_s, u"work/x"_s}));
    EXPECT_TRUE(getTagsByEntry(db, {}).isEmpty());
}

TEST_F(TagStoreTest, TagsOfManyEntriesCrossChunkBoundaries)
{
    QStringList idsWanted;
    db.transaction([&] {
        // Of the 1203 ids, the 401 multiples of 3 (0, 3, ..., 1200) stay untagged, leaving 802 in
        // the map.
        for (int i = 0; i < 1203; ++i) {
            const QString id = u"id"_s + QString::number(i);
            idsWanted.append(id);
            if (i % 3 == 0)
                continue; // untagged entries are absent from the map
            // z is inserted before a, yet the expected list is {a, z}: each entry's tags come back
            // sorted, not in insertion order.
            db.run(u"INSERT INTO entry_tags VALUES (?, 'z'), (?, 'a')"_s, {id, id});
        }
    });
    const auto map = getTagsByEntry(db, idsWanted);
    EXPECT_EQ(map.size(), 802);
    EXPECT_EQ(map.value(u"id1202"_s), (QStringList{u"a"_s, u"z"_s}));
    EXPECT_FALSE(map.contains(u"id0"_s));
}

TEST_F(TagStoreTest, IndexingSkipsUndecryptableBodiesAndLeavesThemStale)
{
    // good has a body but no index rows yet, so it is stale.
    insertRow(makeRow(u"good"_s, u"#one #two"_s, u"2024-01-01T00:00:00.000Z"_s));
    EntryRecord foreign = makeRow(u"foreign"_s, u"#three"_s, u"2024-01-01T00:00:00.000Z"_s);
    // foreign is sealed with otherKey, which key cannot open.
    foreign.encryptedBlob = crypto::encrypt(u"#three"_s, otherKey).ciphertext;
    insertRow(foreign);
    EntryRecord plain = makeRow(u"plain"_s, u""_s, u"2024-01-01T00:00:00.000Z"_s);
    // With PLAINTEXT_NONCE the blob is read as the plain body "#legacy" rather than ciphertext.
    plain.encryptedBlob = u"#legacy"_s;
    plain.nonce = PLAINTEXT_NONCE.toString();
    insertRow(plain);
    tagged(u"fresh"_s, u"#kept"_s);

    // 2 counts good and plain; foreign fails to decrypt and is skipped without throwing, and fresh
    // was indexed by tagged.
    EXPECT_EQ(indexDirtyEntryTags(db, key), 2);
    EXPECT_EQ(tagsOf(u"good"_s), (QStringList{u"one"_s, u"two"_s}));
    EXPECT_EQ(tagsOf(u"plain"_s), QStringList{u"legacy"_s});
    // foreign stays unmarked, so it is still stale, yet the next pass reports 0 because it still
    // cannot be read.
    EXPECT_FALSE(row(u"foreign"_s).tagsIndexedAt);
    EXPECT_EQ(row(u"good"_s).tagsIndexedAt, row(u"good"_s).updatedAt);
    EXPECT_EQ(indexDirtyEntryTags(db, key), 0);

    // The later clock makes the edit's updatedAt newer than tagsIndexedAt, so only this row is
    // reindexed, dropping #two.
    clock.advanceMs(5);
    updateEntryContent(db, clock, u"good"_s, u"#one"_s, key);
    EXPECT_EQ(indexDirtyEntryTags(db, key), 1);
    EXPECT_EQ(tagsOf(u"good"_s), QStringList{u"one"_s});
}

TEST_F(TagStoreTest, RenameRewritesLiveBodiesReindexesAndMovesTheOrder)
{
    // The fenced #a must survive; #a/b and #a followed by a period are rewritten.
    tagged(u"a"_s, u"#a/b and #a.\n```\n#a\n```"_s);
    // #ab and #a-1 are other names, so b is untouched and the count is 1.
    tagged(u"b"_s, u"#ab #a-1"_s);
    tagged(u"t"_s, u"#a"_s, true);
    // Root order [z, a] and a's children [c, b]: after the rename a leaves the root list, q gains
    // r, and a's list moves to q/r, with no root row added for q.
    setTagOrder(db, clock, u""_s, {u"z"_s, u"a"_s});
    setTagOrder(db, clock, u"a"_s, {u"c"_s, u"b"_s});
    clock.advanceMs(1000);

    EXPECT_EQ(renameTag(db, clock, u"a"_s, u"q/r"_s, key).affectedCount, 1);
    EXPECT_EQ(body(u"a"_s), u"#q/r/b and #q/r.\n```\n#a\n```"_s);
    // The rewritten entry is stamped with the rename time, marked indexed at that time and marked
    // dirty for sync.
    EXPECT_EQ(row(u"a"_s).updatedAt, now());
    EXPECT_EQ(row(u"a"_s).tagsIndexedAt, now());
    EXPECT_EQ(row(u"a"_s).syncStatus, u"dirty"_s);
    EXPECT_EQ(tagsOf(u"a"_s), (QStringList{u"q/r"_s, u"q/r/b"_s}));
    // The trashed entry keeps its body and is left with no index rows.
    EXPECT_EQ(body(u"t"_s), u"#a"_s);
    EXPECT_TRUE(tagsOf(u"t"_s).isEmpty());
    EXPECT_EQ(getTagOrderMap(db), (TagOrderMap{{u""_s, {u"z"_s}}, {u"q"_s, {u"r"_s}}, {u"q/r"_s, {u"c"_s, u"b"_s}}}));

    EXPECT_EQ(renameTag(db, clock, u"q/r"_s, u"q/r"_s, key).affectedCount, 0);
    try {
        renameTag(db, clock, u"q/r"_s, u"bad name"_s, key);
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), u"Use only letters, numbers, dash, underscore, or /"_s);
    }
}

TEST_F(TagStoreTest, ARenameToTheSameTrimmedNameOrFromAnInvalidPathChangesNothing)
{
    tagged(u"w"_s, u"#work and #work/plans"_s);
    tagged(u"x"_s, u"#other"_s);
    setTagOrder(db, clock, u""_s, {u"work"_s, u"other"_s});
    setTagOrder(db, clock, u"work"_s, {u"plans"_s});
    clock.advanceMs(1000);
    const auto before = dump(db);
    // Names are trimmed before comparing, so "work " and " work" both equal work and nothing is
    // written.
    EXPECT_EQ(renameTag(db, clock, u"work"_s, u"work "_s, key).affectedCount, 0);
    EXPECT_EQ(renameTag(db, clock, u" work"_s, u"work"_s, key).affectedCount, 0);
    EXPECT_EQ(dump(db), before);

    // An empty or invalid old path would match every top-level order row.
    for (const QString& bad : {u""_s, u"#"_s, u"  "_s, u"a b"_s}) {
        // Both calls must throw and leave the database exactly as dumped.
        EXPECT_THROW(renameTag(db, clock, bad, u"x"_s, key), Error) << bad.toStdString();
        EXPECT_THROW(deleteTag(db, clock, bad, key), Error) << bad.toStdString();
        EXPECT_EQ(dump(db), before) << bad.toStdString();
    }
}

TEST_F(TagStoreTest, ARenameNeverLeavesTheIndexEmptierThanTheBodies)
{
    // Tags the index reads that the rewrite does not touch keep their index rows.
    tagged(u"c"_s, u"see `#a` and #a/b"_s);
    // k holds #a only inside a tilde fence, and c's #a is a code span, so only #a/b is rewritten.
    tagged(u"k"_s, u"~~~\n#a\n~~~\nplain"_s);
    renameTag(db, clock, u"a"_s, u"z"_s, key);
    for (const QString& id : {u"c"_s, u"k"_s}) {
        // Expected tags come from the body after the rename, so the index must match whatever the
        // rewrite left.
        QStringList expected = extractTags(body(id));
        expected.sort();
        EXPECT_EQ(tagsOf(id), expected) << id.toStdString();
    }
}

TEST_F(TagStoreTest, RenameIntoOwnDescendantKeepsTheNewIndexAndOrder)
{
    tagged(u"a"_s, u"#a #a/x"_s);
    setTagOrder(db, clock, u""_s, {u"a"_s});
    setTagOrder(db, clock, u"a"_s, {u"x"_s});
    // The new path lies under the old: the body becomes #a/b #a/b/x, a leaves the root list, a
    // gains b, and a's old children [x] move to a/b.
    EXPECT_EQ(renameTag(db, clock, u"a"_s, u"a/b"_s, key).affectedCount, 1);
    EXPECT_EQ(body(u"a"_s), u"#a/b #a/b/x"_s);
    EXPECT_EQ(tagsOf(u"a"_s), (QStringList{u"a/b"_s, u"a/b/x"_s}));
    EXPECT_EQ(getTagOrderMap(db), (TagOrderMap{{u"a"_s, {u"b"_s}}, {u"a/b"_s, {u"x"_s}}}));
}

TEST_F(TagStoreTest, AnInterruptedRenameRewritesNoBody)
{
    tagged(u"e1"_s, u"#a one"_s);
    tagged(u"e2"_s, u"#a two"_s);
    tagged(u"e3"_s, u"#a three"_s);
    // The trigger aborts any update of e2's body, so both calls fail partway through the three
    // entries.
    db.run(u"CREATE TRIGGER interrupt BEFORE UPDATE OF encrypted_blob ON entries WHEN NEW.id = 'e2' "
           "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"_s);
    const auto before = dump(db);
    EXPECT_THROW(renameTag(db, clock, u"a"_s, u"b"_s, key), Error);
    EXPECT_THROW(deleteTag(db, clock, u"a"_s, key), Error);
    EXPECT_EQ(dump(db), before);
}

TEST_F(TagStoreTest, ARenameMeetingAnUndecryptableBodyChangesNothing)
{
    tagged(u"e1"_s, u"#a one"_s);
    insertRow(makeRow(u"e2"_s, u"x"_s, u"2024-01-01T00:00:00.000Z"_s));
    // e2's body is sealed with otherKey while its index row still claims tag a, so the rename must
    // read it and cannot; e1 is not rewritten either.
    db.run(u"UPDATE entries SET encrypted_blob = ? WHERE id = 'e2'"_s, {crypto::encrypt(u"#a"_s, otherKey).ciphertext});
    db.run(u"INSERT INTO entry_tags VALUES ('e2', 'a')"_s);
    const auto before = dump(db);
    EXPECT_THROW(renameTag(db, clock, u"a"_s, u"b"_s, key), Error);
    EXPECT_EQ(dump(db), before);
}

TEST_F(TagStoreTest, DeleteCleansLinesAndLeavesOtherCaseAlone)
{
    // Deleting Work drops it from "one #Work two", collapsing the double space, and promotes
    // Work/a to a.
    tagged(u"upper"_s, u"one #Work two\n#Work/a"_s);
    tagged(u"lower"_s, u"#work/b"_s);
    // Only Work's rows go: the root list loses Work, Work's list is removed, and work keeps [b].
    setTagOrder(db, clock, u""_s, {u"Work"_s, u"work"_s});
    setTagOrder(db, clock, u"work"_s, {u"b"_s});
    setTagOrder(db, clock, u"Work"_s, {u"a"_s});
    EXPECT_EQ(deleteTag(db, clock, u"Work"_s, key).affectedCount, 1);
    EXPECT_EQ(body(u"upper"_s), u"one two\n#a"_s);
    EXPECT_EQ(tagsOf(u"upper"_s), QStringList{u"a"_s});
    EXPECT_EQ(tagsOf(u"lower"_s), QStringList{u"work/b"_s});
    EXPECT_EQ(getTagOrderMap(db), (TagOrderMap{{u""_s, {u"work"_s}}, {u"work"_s, {u"b"_s}}}));
}

TEST_F(TagStoreTest, TagOrderSyncsLastWriterWinsWithLocalWinningTies)
{
    // Both rows under p are dirty and come back in position order: b at 0, a at 1.
    setTagOrder(db, clock, u"p"_s, {u"b"_s, u"a"_s});
    const auto dirty = getDirtyTagOrder(db);
    ASSERT_EQ(dirty.size(), 2);
    EXPECT_EQ(dirty.at(0).name, u"b"_s);
    EXPECT_EQ(dirty.at(1).position, 1);

    markTagOrderSynced(db, u"p"_s, u"b"_s, u"1999-01-01T00:00:00.000Z"_s); // stale push: stays dirty
    // Marking with the row's own time clears dirty, leaving only b.
    markTagOrderSynced(db, u"p"_s, u"a"_s, now());
    EXPECT_EQ(getDirtyTagOrder(db).size(), 1);

    const QString older = u"2024-01-01T00:00:00.000Z"_s;
    const QString newer = u"2030-01-01T00:00:00.000Z"_s;
    applyRemoteTagOrder(db, {{u"p"_s, u"b"_s, 7, now()},      // as old as local: ignored
                             {u"p"_s, u"a"_s, 8, older},      // older: ignored
                             {u"p"_s, u"c"_s, 0, newer},      // new row
                             {u"p"_s, u"a"_s, 9, newer}});    // newer: replaces
    const auto rows = db.all(u"SELECT name, position, sync_status FROM tag_order ORDER BY name"_s);
    QStringList seen;
    for (const auto& r : rows)
        seen.append(r.value(u"name"_s).toString() + u':' + r.value(u"position"_s).toString() + u':'
                    + r.value(u"sync_status"_s).toString());
    // a takes the newer remote position 9 and is synced, b keeps its local 0 and stays dirty, and
    // c arrives synced.
    EXPECT_EQ(seen, (QStringList{u"a:9:synced"_s, u"b:0:dirty"_s, u"c:0:synced"_s}));

    // Every row here has parent p, so removing p's subtree empties the map.
    deleteTagOrderSubtree(db, u"p"_s);
    EXPECT_TRUE(getTagOrderMap(db).isEmpty());
}

} // namespace
} // namespace penlet::store::test
