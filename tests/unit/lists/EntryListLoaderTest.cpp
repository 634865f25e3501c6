/*
 * Drives EntryListLoader over the OpenStore fixture's encrypted database. Helpers write entries
 * through onDb and advance a ManualClock one second after each write, so create and edit times are
 * strictly ordered. load sets params and then awaits settled(). The tests cover each list kind's
 * order, paging by thirty, following the change feed while keeping the loaded window, and rows
 * whose bodies can't be read.
 */
#include "core/lists/EntryListLoader.h"
#include "core/store/EntryRepository.h"
#include "core/store/EntrySave.h"
#include "support/OpenStore.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace penlet::lists::test {
namespace {

class EntryListLoaderTest : public penlet::test::OpenStore
{
protected:
    // One entry a second: notes titled by their body, journal entries on consecutive days.
    QString add(const QString& type, const QString& body, const std::optional<QString>& date = std::nullopt)
    {
        // The lambda captures a copy of the key and a pointer to the clock rather than the fixture
        // itself.
        const QByteArray key = keyBytes;
        ManualClock* c = &clock;
        const QString id = onDb([=](bridge::Connection& db) {
            const store::EntryRecord entry = store::createEntry(db, *c, date, type, key);
            store::saveEntryBody(db, *c, entry.id, body, key);
            return entry.id;
        });
        // Spacing writes one second apart makes the edit-time and creation-time orders
        // deterministic.
        clock.advanceMs(1000);
        return id;
    }

    template <typename Fn> void write(Fn fn)
    {
        ManualClock* c = &clock;
        onDb([fn, c](bridge::Connection& db) { fn(db, *c); });
        clock.advanceMs(1000);
    }

    QStringList bodies(const EntryListLoader& loader)
    {
        QStringList out;
        for (const ListRow& row : loader.rows())
            out.append(row.content);
        return out;
    }

    void load(EntryListLoader& loader, const ListParams& params)
    {
        loader.setParams(params);
        penlet::test::await(loader.settled());
    }
};

ListParams notes(const QString& key, const QString& dir)
{
    ListParams p;
    p.kind = ListKind::Notes;
    p.sortKey = key;
    p.sortDir = dir;
    return p;
}

TEST_F(EntryListLoaderTest, EveryKindListsItsRowsInItsOrder)
{
    // Created in the order b, a, c; b is pinned afterwards and gone is moved to Trash.
    const QString b = add(u"note"_s, u"item10"_s);
    const QString a = add(u"note"_s, u"Item2"_s);
    const QString c = add(u"note"_s, u"apple #work/plans"_s);
    const QString j1 = add(u"journal"_s, u"day one"_s, u"2024-05-01T09:00:00.000Z"_s);
    const QString j2 = add(u"journal"_s, u"day two"_s, u"2024-05-02T09:00:00.000Z"_s);
    const QString undated = add(u"journal"_s, u"no date"_s);
    const QString gone = add(u"note"_s, u"binned"_s);
    write([&](bridge::Connection& db, const Clock& clk) { store::softDeleteEntry(db, clk, gone); });
    write([&](bridge::Connection& db, const Clock& clk) { store::pinEntry(db, clk, b); });

    struct Case
    {
        const char* name;
        ListParams params;
        QStringList expected;
    };
    ListParams journal;
    ListParams tag;
    tag.kind = ListKind::Tag;
    tag.tag = u"work"_s;
    ListParams pinned;
    pinned.kind = ListKind::Pinned;
    ListParams trash;
    trash.kind = ListKind::Trash;
    // The pinned b ("item10") leads every notes order. Edit time descending then gives c before a,
    // creation ascending a before c, and name ascending "apple" before "Item2" regardless of case.
    // A default ListParams lists journal entries.
    const QList<Case> cases = {
        {"journal: dated first, newest day first", journal, {u"day two"_s, u"day one"_s, u"no date"_s}},
        {"notes by edit time, newest first, pins first",
         notes(u"editTime"_s, u"desc"_s),
         {u"item10"_s, u"apple #work/plans"_s, u"Item2"_s}},
        {"notes by creation, oldest first",
         notes(u"createTime"_s, u"asc"_s),
         {u"item10"_s, u"Item2"_s, u"apple #work/plans"_s}},
        {"notes by name in natural order",
         notes(u"name"_s, u"asc"_s),
         {u"item10"_s, u"apple #work/plans"_s, u"Item2"_s}},
        {"notes by name, descending",
         notes(u"name"_s, u"desc"_s),
         {u"item10"_s, u"Item2"_s, u"apple #work/plans"_s}},
        {"a tag lists its subtree", tag, {u"apple #work/plans"_s}},
        {"pinned", pinned, {u"item10"_s}},
        {"trash", trash, {u"binned"_s}},
    };
    for (const Case& test : cases) {
        // A fresh loader for each case, so no case sees another's state.
        EntryListLoader loader(localDb, app, changes);
        load(loader, test.params);
        EXPECT_EQ(bodies(loader), test.expected) << test.name;
        EXPECT_EQ(loader.totalCount(), test.expected.size()) << test.name;
        EXPECT_FALSE(loader.hasMore()) << test.name;
    }
    Q_UNUSED(a);
    Q_UNUSED(c);
    Q_UNUSED(j1);
    Q_UNUSED(j2);
    Q_UNUSED(undated);
}

TEST_F(EntryListLoaderTest, PagesOfThirtyUntilTheEnd)
{
    // 65 notes give pages of 30, 60 and then 65 rows; newest first puts note 64 at the top and
    // note 0 at the end.
    for (int i = 0; i < 65; ++i)
        add(u"note"_s, u"note %1"_s.arg(i));
    EntryListLoader loader(localDb, app, changes);
    load(loader, notes(u"editTime"_s, u"desc"_s));
    EXPECT_EQ(loader.rows().size(), 30);
    EXPECT_TRUE(loader.hasMore());
    EXPECT_EQ(loader.totalCount(), 65);
    EXPECT_EQ(loader.rows().first().content, u"note 64"_s);

    loader.loadMore();
    penlet::test::await(loader.settled());
    EXPECT_EQ(loader.rows().size(), 60);
    loader.loadMore();
    penlet::test::await(loader.settled());
    EXPECT_EQ(loader.rows().size(), 65);
    EXPECT_FALSE(loader.hasMore());
    EXPECT_EQ(loader.rows().last().content, u"note 0"_s);
}

TEST_F(EntryListLoaderTest, FollowsTheChangeFeedKeepingTheLoadedWindow)
{
    QStringList ids;
    // 40 notes: the first page holds 30 and loadMore brings in the last 10.
    for (int i = 0; i < 40; ++i)
        ids.append(add(u"note"_s, u"note %1"_s.arg(i)));
    EntryListLoader loader(localDb, app, changes);
    load(loader, notes(u"editTime"_s, u"desc"_s));
    loader.loadMore();
    penlet::test::await(loader.settled());
    ASSERT_EQ(loader.rows().size(), 40);

    // An edit moves the oldest note to the top; a trashed note leaves; the window stays loaded.
    const QByteArray key = keyBytes;
    // Editing note 0, the oldest, moves it to the top; trashing note 39, the newest, leaves note
    // 38 second.
    write([&](bridge::Connection& db, const Clock& clk) {
        store::saveEntryBody(db, clk, ids[0], u"edited"_s, key);
    });
    write([&](bridge::Connection& db, const Clock& clk) { store::softDeleteEntry(db, clk, ids[39]); });
    // One publication can carry several ids. The reload keeps all 39 remaining rows instead of
    // falling back to a single page of 30.
    changes.publish(QStringList{ids[0], ids[39]});
    penlet::test::await(loader.settled());
    ASSERT_EQ(loader.rows().size(), 39);
    EXPECT_EQ(loader.rows().first().content, u"edited"_s);
    EXPECT_EQ(loader.rows().at(1).content, u"note 38"_s);
    EXPECT_EQ(loader.totalCount(), 39);

    // A new entry is picked up too.
    const QString fresh = add(u"note"_s, u"fresh"_s);
    // A single id works too; the new note takes the top and the count returns to 40.
    changes.publish(fresh);
    penlet::test::await(loader.settled());
    EXPECT_EQ(loader.rows().first().content, u"fresh"_s);
    EXPECT_EQ(loader.rows().size(), 40);

    // Rows decrypted now and rows reused from the last read alike hold the body once, without its ciphertext.
    for (const ListRow& row : loader.rows())
        EXPECT_TRUE(row.entry.encryptedBlob.isEmpty() && row.entry.nonce.isEmpty()) << row.content.toStdString();
}

TEST_F(EntryListLoaderTest, UnreadableBodiesAndALockedStoreListAsEmpty)
{
    add(u"note"_s, u"readable"_s);
    EntryListLoader loader(localDb, app, changes);
    // With an empty master key the entry is still listed, with empty content.
    app.setMasterKey(crypto::MasterKey());
    load(loader, notes(u"editTime"_s, u"desc"_s));
    EXPECT_EQ(bodies(loader), QStringList{QString()});

    // Setting the key triggers a reload without a new setParams; awaiting settled is enough.
    app.setMasterKey(crypto::MasterKey::fromBytes(keyBytes));
    penlet::test::await(loader.settled());
    EXPECT_EQ(bodies(loader), QStringList{u"readable"_s});

    // A tag list with no tag name yields no rows.
    ListParams tagWithoutName;
    tagWithoutName.kind = ListKind::Tag;
    load(loader, tagWithoutName);
    EXPECT_TRUE(loader.rows().isEmpty());
}

} // namespace
} // namespace penlet::lists::test
