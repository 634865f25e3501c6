/*
 * Tests the search service against a real local database in a temporary directory. Entries are
 * created and changed through the store's functions under a manual clock. The service then builds
 * or refreshes its index on a thread pool and is queried. The cases cover which entries are
 * indexed, paging of live bodies, overlapping build and refresh requests, refreshes limited to
 * listed ids, and clearing while work is running.
 */
#include "SearchTestCorpus.h"

#include "core/bridge/Connection.h"
#include "core/bridge/DatabaseAdapter.h"
#include "core/common/Clock.h"
#include "core/crypto/Envelope.h"
#include "core/crypto/MasterKey.h"
#include "core/search/SearchService.h"
#include "core/store/EntryRepository.h"
#include "core/store/EntryVersions.h"
#include "core/store/LocalDb.h"
#include "support/Await.h"
#include "support/TempDir.h"

#include <QCoroFuture>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace penlet::search {
namespace {

using test::idsOf;

// Waits in an event loop: the service resumes its work on this thread.
void finish(QFuture<void> future)
{
    // The future is awaited inside a QCoro task, and penlet::test::await runs until that task
    // ends.
    penlet::test::await([](QFuture<void> f) -> QCoro::Task<void> { co_await f; }(std::move(future)));
}

class SearchServiceTest : public ::testing::Test
{
protected:
    // Members are built in declaration order: bridge uses dir's path, adapter uses bridge, local
    // uses adapter, and search uses local and pool. That is why search comes last.
    penlet::test::TempDir dir;
    bridge::SqlBridge bridge{dir.path()};
    bridge::DatabaseAdapter adapter{bridge};
    store::LocalDb local{adapter};
    QThreadPool pool;
    // Time moves only when advanced. Each create or change step advances it by a second, so every
    // write gets a distinct update time.
    ManualClock clock;
    // One fixed key both encrypts the bodies written here and is handed to build and refresh to
    // read them back.
    SharedKey key =
        std::make_shared<const crypto::MasterKey>(crypto::MasterKey::fromBytes(QByteArray(32, '\x11')));
    SearchService search{local, pool};

    // Gets the database handle, runs fn as a job on it and waits for its result, so the test reads
    // synchronously.
    template <typename Fn> auto onDb(Fn fn)
    {
        const bridge::DatabaseHandle db = penlet::test::await(local.getDb());
        return penlet::test::await(db.job(std::move(fn)));
    }
    QString create(const QString& body)
    {
        clock.advanceMs(1000);
        return onDb([&](bridge::Connection& c) {
            // An entry is created empty and then given its body, which is stored encrypted with
            // the shared key.
            const store::EntryRecord entry =
                store::createEntry(c, clock, std::nullopt, u"note"_s, key->view());
            store::updateEntryContent(c, clock, entry.id, body, key->view());
            return entry.id;
        });
    }
    template <typename Change> void change(Change fn)
    {
        clock.advanceMs(1000);
        onDb([&](bridge::Connection& c) { fn(c); });
    }
    QStringList found(const QString& query) { return idsOf(search.query(query)); }
};

TEST_F(SearchServiceTest, BuildIndexesLiveReadableEntriesOffTheCallingThread)
{
    const QString live = create(u"# Garden\nplant tomatoes\n"_s);
    const QString trashed = create(u"# Old garden\ntomatoes\n"_s);
    const QString foreign = create(u"# Stranger\ntomatoes\n"_s);
    change([&](bridge::Connection& c) {
        store::softDeleteEntry(c, clock, trashed);
        // A body sealed with another key cannot be read here: it is left out, not an error.
        const auto sealed = crypto::encrypt(u"tomatoes"_s, QByteArray(32, '\x22'));
        c.run(u"UPDATE entries SET encrypted_blob = ?, nonce = ? WHERE id = ?"_s,
              {sealed.ciphertext, sealed.nonce, foreign});
    });

    // Before any build, the service is not ready and a query returns an empty list rather than
    // failing.
    EXPECT_FALSE(search.isReady());
    EXPECT_TRUE(search.query(u"tomatoes"_s).isEmpty());
    finish(search.build(key));
    EXPECT_TRUE(search.isReady());
    EXPECT_FALSE(search.isBuilding());
    EXPECT_EQ(found(u"tomatoes"_s), QStringList{live});
    // Only the live entry is counted: the trashed one and the one that cannot be decrypted are
    // both left out.
    EXPECT_EQ(search.index()->documentCount(), 1);
}

TEST_F(SearchServiceTest, ResultsCarryTheRowsTypeDateAndUpdateTime)
{
    const QString note = create(u"# Errands\nbuy stamps\n"_s);
    clock.advanceMs(1000);
    // A journal entry with an explicit date. It is re-read from the store so the compared date and
    // updatedAt are the stored values.
    const store::EntryRecord journal = onDb([&](bridge::Connection& c) {
        const store::EntryRecord made =
            store::createEntry(c, clock, u"2024-05-14T08:00:00.000Z"_s, u"journal"_s, key->view());
        store::updateEntryContent(c, clock, made.id, u"# Monday\nbought stamps\n"_s, key->view());
        return *store::getEntryById(c, made.id);
    });
    finish(search.build(key));
    QList<SearchResult> results = search.query(u"stamps"_s);
    ASSERT_EQ(results.size(), 2);
    // Putting the note first fixes the order for the checks, because both entries match and their
    // relative rank is not what is tested here.
    std::stable_partition(results.begin(), results.end(),
                          [&](const SearchResult& r) { return r.id == note; });
    EXPECT_EQ(results[0].entryType, u"note"_s);
    EXPECT_EQ(results[0].date, std::nullopt);
    EXPECT_EQ(results[0].title, u"Errands"_s);
    EXPECT_EQ(results[1].id, journal.id);
    EXPECT_EQ(results[1].entryType, u"journal"_s);
    EXPECT_EQ(results[1].date, journal.date);
    EXPECT_EQ(results[1].updatedAt, journal.updatedAt);
    EXPECT_EQ(results[1].title, u"Monday"_s);
}

// The build reads the store page by page; every live entry must come exactly once.
TEST_F(SearchServiceTest, LiveEntryBodiesArePagedWithoutGapsOrRepeats)
{
    QStringList live;
    for (int i = 0; i < 5; ++i)
        live.append(create(u"# Entry\nbody\n"_s));
    // takeAt(2) removes the third id from the expected list and trashes that entry, leaving four
    // live entries.
    change([&](bridge::Connection& c) { store::softDeleteEntry(c, clock, live.takeAt(2)); });
    const QStringList paged = onDb([](bridge::Connection& c) {
        QStringList ids;
        qint64 after = 0;
        // Pages of at most two rows, starting after row id 0. Four live entries give pages of 2, 2
        // and then an empty page that ends the loop.
        for (store::EntryBodyPage page; !(page = store::getLiveEntryBodies(c, after, 2)).entries.isEmpty();) {
            EXPECT_LE(page.entries.size(), 2);
            for (const store::EntryRecord& e : page.entries) {
                EXPECT_FALSE(e.encryptedBlob.isEmpty());
                ids.append(e.id);
            }
            // The next page starts after this page's last row id, so no row is skipped or read
            // twice.
            after = page.lastRowId;
        }
        return ids;
    });
    // The paged ids must also come back in creation order.
    EXPECT_EQ(paged, live);
}

TEST_F(SearchServiceTest, TypingWhileBuildingFindsNothingUntilTheIndexIsInstalled)
{
    const QString id = create(u"# Recipes\nlemon cake\n"_s);
    // The build is not awaited, so it is still running for the checks that follow.
    const QFuture<void> building = search.build(key);
    EXPECT_TRUE(search.isBuilding());
    EXPECT_FALSE(search.isReady());
    EXPECT_TRUE(search.query(u"lemon"_s).isEmpty());
    // A second request while it runs is the same build.
    const QFuture<void> again = search.build(key);
    // Finishing the second future also finishes the first, which shows the two requests are one
    // build.
    finish(again);
    EXPECT_TRUE(building.isFinished());
    EXPECT_FALSE(search.isBuilding());
    EXPECT_EQ(found(u"lemon"_s), QStringList{id});
}

TEST_F(SearchServiceTest, WithoutAKeyNothingIsBuilt)
{
    create(u"# Note\ntext\n"_s);
    // With a null key the returned future still completes, but no index is installed.
    finish(search.build(nullptr));
    EXPECT_FALSE(search.isReady());
    EXPECT_FALSE(search.isBuilding());
}

TEST_F(SearchServiceTest, RefreshFollowsEditsTrashAndRestore)
{
    const QString edited = create(u"# Plans\nvisit the coast\n"_s);
    const QString trashed = create(u"# Coast trip\npack bags\n"_s);
    const QString untouched = create(u"# Coast road\nscenic drive\n"_s);
    finish(search.build(key));
    ASSERT_EQ(found(u"coast"_s).size(), 3);

    change([&](bridge::Connection& c) {
        store::updateEntryContent(c, clock, edited, u"# Plans\nvisit the mountains\n"_s, key->view());
        store::softDeleteEntry(c, clock, trashed);
        // Proof that unchanged entries are not decrypted again: this body could no longer be read,
        // but its updated_at is the indexed one.
        c.run(u"UPDATE entries SET encrypted_blob = 'AAAA' WHERE id = ?"_s, {untouched});
    });
    // A refresh without a list compares the whole store against the index: edits are re-read and
    // trashed entries dropped.
    finish(search.refresh(key));
    EXPECT_EQ(found(u"coast"_s), QStringList{untouched});
    EXPECT_EQ(found(u"mountains"_s), QStringList{edited});
    EXPECT_TRUE(found(u"bags"_s).isEmpty());

    change([&](bridge::Connection& c) { store::restoreEntry(c, clock, trashed); });
    // A restored entry is indexed again on the next refresh.
    finish(search.refresh(key));
    EXPECT_EQ(found(u"bags"_s), QStringList{trashed});
}

TEST_F(SearchServiceTest, RefreshTakesAListOfChangedAndRemovedIds)
{
    const QString edited = create(u"# One\napple\n"_s);
    const QString trashed = create(u"# Two\napple\n"_s);
    const QString deleted = create(u"# Three\napple\n"_s);
    const QString other = create(u"# Four\napple\n"_s);
    finish(search.build(key));
    change([&](bridge::Connection& c) {
        store::updateEntryContent(c, clock, edited, u"# One\npear\n"_s, key->view());
        store::softDeleteEntry(c, clock, trashed);
        store::permanentlyDeleteEntry(c, clock, deleted);
        store::updateEntryContent(c, clock, other, u"# Four\nplum\n"_s, key->view());
    });
    // Only what the list names is looked at: `other` keeps its indexed text until a full refresh.
    finish(search.refresh(key, EntryChanges{{edited, trashed}, {deleted}}));
    EXPECT_EQ(found(u"apple"_s), QStringList{other});
    EXPECT_EQ(found(u"pear"_s), QStringList{edited});
    // A refresh without a list then picks up `other`'s edit as well.
    finish(search.refresh(key));
    EXPECT_TRUE(found(u"apple"_s).isEmpty());
    EXPECT_EQ(found(u"plum"_s), QStringList{other});
}

TEST_F(SearchServiceTest, OverlappingRefreshesRunInTurnAndSeeTheNewestState)
{
    const QString id = create(u"# Draft\nfirst\n"_s);
    finish(search.build(key));
    change([&](bridge::Connection& c) {
        store::updateEntryContent(c, clock, id, u"# Draft\nsecond\n"_s, key->view());
    });
    // The first refresh starts after the second version is written. The third version is written
    // while it is pending.
    const QFuture<void> first = search.refresh(key);
    change([&](bridge::Connection& c) {
        store::updateEntryContent(c, clock, id, u"# Draft\nthird\n"_s, key->view());
    });
    const QFuture<void> second = search.refresh(key);
    // The second refresh runs after the first, and the third joins it instead of queueing another
    // run.
    const QFuture<void> third = search.refresh(key); // merged with the waiting one
    finish(first);
    finish(second);
    EXPECT_TRUE(third.isFinished());
    // Only the newest body is indexed, so the refresh that ran last read the third version.
    EXPECT_EQ(found(u"third"_s), QStringList{id});
    EXPECT_TRUE(found(u"second"_s).isEmpty());
}

TEST_F(SearchServiceTest, ClearAbandonsARunningBuildOrRefresh)
{
    const QString id = create(u"# Journal\nquiet morning\n"_s);

    // A build started before a clear never installs anything after it, nor ends the newer build
    // started after the clear. The pool is held shut so the newer one cannot finish first.
    QSemaphore gate;
    // With a single thread taken by the gated task, neither build can do its pool work until the
    // gate opens.
    pool.setMaxThreadCount(1);
    pool.start([&gate] { gate.acquire(); });
    const QFuture<void> abandoned = search.build(key);
    // Clearing drops the running build at once: isBuilding is false right away, before that
    // build's future ends.
    search.clearSearchIndex();
    EXPECT_FALSE(search.isBuilding());
    const QFuture<void> newer = search.build(key);
    EXPECT_FALSE(search.isReady());
    EXPECT_TRUE(search.isBuilding());
    // The abandoned build may need the pool too: it is waited for only once the pool is open
    // (waiting before could hang for good, depending on how far it got before the clear).
    gate.release();
    // Both futures end once the pool is open. Only the newer build installs an index.
    finish(abandoned);
    finish(newer);
    EXPECT_TRUE(search.isReady());
    EXPECT_FALSE(search.isBuilding());

    // The same for a refresh.
    change([&](bridge::Connection& c) {
        store::updateEntryContent(c, clock, id, u"# Journal\nloud evening\n"_s, key->view());
    });
    const QFuture<void> refreshing = search.refresh(key);
    // Clearing during a refresh leaves no index, even after that refresh completes.
    search.clear();
    finish(refreshing);
    EXPECT_FALSE(search.isReady());
    EXPECT_TRUE(search.query(u"morning"_s).isEmpty());
    // A refresh without an index does nothing.
    finish(search.refresh(key));
    EXPECT_FALSE(search.isReady());

    // A fresh build after the clear reads the current body, "loud evening".
    finish(search.build(key));
    EXPECT_EQ(found(u"evening"_s), QStringList{id});
}

} // namespace
} // namespace penlet::search
