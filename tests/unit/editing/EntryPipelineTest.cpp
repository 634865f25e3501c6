/*
 * Runs EntryPipeline against a real store from the OpenStore fixture, with a manual clock and
 * manual timers, so save delays are stepped by hand instead of waited for. Notes are created
 * through onDb; a pipeline is opened and polled through stateChanged until it stops loading; rows
 * are then read back and decrypted to see what reached the database. The cases cover a write half
 * a second after the last keystroke, writes forced by switching entry, destroying the pipeline or
 * a sync flush, tag reindexing, remote versions that apply only without a pending edit, CRLF
 * bodies, and the locked state.
 */
#include "core/editing/EntryPipeline.h"
#include "core/crypto/Envelope.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "core/store/TagIndex.h"
#include "core/sync/EntryObservers.h"
#include "support/OpenStore.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace penlet::editing::test {
namespace {

class EntryPipelineTest : public penlet::test::OpenStore
{
protected:
    // Observers outlive each pipeline, so a test can query or flush pending edits after a pipeline
    // has gone.
    sync::EntryObservers observers;

    std::unique_ptr<EntryPipeline> openPipeline(const QString& id)
    {
        // The context bundles the fixture's database, app, observers, change feed, clock and
        // timers.
        auto pipeline = std::make_unique<EntryPipeline>(
            EntryPipelineContext{localDb, app, observers, changes, clock, timers});
        pipeline->open(id);
        waitLoaded(*pipeline);
        return pipeline;
    }

    void waitLoaded(EntryPipeline& pipeline)
    {
        QSignalSpy spy(&pipeline, &EntryPipeline::stateChanged);
        // stateChanged can fire without loading having ended, so the loop keeps waiting; each wait
        // is capped at 5 s.
        while (pipeline.loading())
            ASSERT_TRUE(spy.wait(5000));
    }

    QString createNote(const QString& body)
    {
        // The lambda runs through onDb, so it takes the key by value and the clock by pointer
        // instead of capturing the fixture.
        const QByteArray key = keyBytes;
        ManualClock* c = &clock;
        const QString id = onDb([key, c, body](bridge::Connection& db) {
            const store::EntryRecord entry = store::createEntry(db, *c, std::nullopt, u"note"_s, key);
            store::updateEntryContent(db, *c, entry.id, body, key);
            return entry.id;
        });
        // Moving the clock on 1 s makes a later save's updatedAt differ from the creation stamp.
        clock.advanceMs(1000);
        return id;
    }

    store::EntryRecord row(const QString& id)
    {
        return *onDb([id](bridge::Connection& db) { return store::getEntryById(db, id); });
    }

    // Decrypts the stored blob with the fixture key, showing what was actually written.
    QString stored(const QString& id) { return store::readEntryContent(row(id), keyBytes); }

    // Moves time on by `ms` and lets what the timers started reach the database.
    void elapse(EntryPipeline& pipeline, qint64 ms)
    {
        timers.advanceMs(ms);
        // Advancing the timers only starts a save; awaiting writesSettled lets it finish before
        // the test checks.
        penlet::test::await(pipeline.writesSettled());
    }
};

TEST_F(EntryPipelineTest, LoadsTheDecryptedBodyAndRegistersWithTheOpenEntries)
{
    const QString id = createNote(u"# Plans\nfirst line"_s);
    auto pipeline = openPipeline(id);
    ASSERT_TRUE(pipeline->entry());
    EXPECT_EQ(pipeline->content(), u"# Plans\nfirst line"_s);
    EXPECT_FALSE(pipeline->error());

    // An unknown id ends with no entry and no loading, so waitLoaded returns instead of hanging.
    auto missing = openPipeline(u"00000000-0000-4000-8000-000000000000"_s);
    EXPECT_FALSE(missing->entry());
    EXPECT_FALSE(missing->loading());

    pipeline->updateContent(u"typed"_s);
    // An edit registers as pending with the observers, which sync queries before applying remote
    // changes.
    EXPECT_TRUE(observers.hasPendingForEntry(id));
}

TEST_F(EntryPipelineTest, ContinuousTypingWritesOnceHalfASecondAfterTheLastKey)
{
    const QString id = createNote(u"a"_s);
    auto pipeline = openPipeline(id);
    QSignalSpy written(&changes, &store::EntryChangeFeed::entriesChanged);
    const QString before = row(id).updatedAt;

    QString text = u"a"_s;
    // Each of the six keys lands 400 ms after the one before, resetting the 500 ms delay, so after
    // 2400 ms nothing is written; 100 ms more completes the delay, and one write stores "abbbbbb".
    for (int key = 0; key < 6; ++key) {
        text += u'b';
        pipeline->updateContent(text);
        elapse(*pipeline, 400); // less than the delay between keys
    }
    EXPECT_EQ(written.count(), 0);
    EXPECT_EQ(row(id).updatedAt, before);
    EXPECT_TRUE(pipeline->isPending());

    elapse(*pipeline, 100);
    EXPECT_EQ(written.count(), 1);
    EXPECT_EQ(stored(id), u"abbbbbb"_s);
    EXPECT_FALSE(pipeline->isPending());
    EXPECT_FALSE(pipeline->saving());
    // The new stamp is taken in without showing the body again.
    EXPECT_EQ(pipeline->entry()->updatedAt, row(id).updatedAt);
    EXPECT_EQ(row(id).syncStatus, u"dirty"_s);
}

TEST_F(EntryPipelineTest, SelectingAnotherEntrySoonAfterAKeystrokeWritesToTheFirst)
{
    const QString first = createNote(u"first"_s);
    const QString second = createNote(u"second"_s);
    auto pipeline = openPipeline(first);
    pipeline->updateContent(u"first, edited"_s);
    // At only 100 ms the delay has not elapsed; opening the second entry must write the pending
    // edit to the first.
    timers.advanceMs(100);

    pipeline->open(second);
    waitLoaded(*pipeline);
    penlet::test::await(pipeline->writesSettled());
    EXPECT_EQ(stored(first), u"first, edited"_s);
    EXPECT_EQ(stored(second), u"second"_s);
    EXPECT_EQ(pipeline->content(), u"second"_s);

    // The old timer writes nothing to the new entry.
    elapse(*pipeline, 1000);
    EXPECT_EQ(stored(second), u"second"_s);
    EXPECT_FALSE(observers.hasPendingForEntry(first));
}

TEST_F(EntryPipelineTest, ThePendingEditIsWrittenWhenThePipelineGoesOrSyncFlushes)
{
    const QString a = createNote(u"a"_s);
    const QString b = createNote(u"b"_s);
    auto first = openPipeline(a);
    first->updateContent(u"a2"_s);
    penlet::test::await(observers.flushAllPending());
    EXPECT_EQ(stored(a), u"a2"_s);

    auto second = openPipeline(b);
    second->updateContent(u"b2"_s);
    QSignalSpy written(&changes, &store::EntryChangeFeed::entriesChanged);
    // Destroying the pipeline writes its pending edit; the signal may already have fired by the
    // time reset returns, hence the count check before waiting.
    second.reset(); // the pane closes within the save delay
    ASSERT_TRUE(written.count() == 1 || written.wait(5000));
    EXPECT_EQ(stored(b), u"b2"_s);
}

TEST_F(EntryPipelineTest, SavesReindexTheTagsOfTheWholeBody)
{
    const QString id = createNote(u"x #old"_s);
    auto pipeline = openPipeline(id);
    pipeline->updateContent(u"x #new/child and #other"_s);
    penlet::test::await(pipeline->flushSave());
    const auto tags = onDb([id](bridge::Connection& db) { return store::getTagsByEntry(db, {id}); });
    EXPECT_EQ(tags.value(id), (QStringList{u"new/child"_s, u"other"_s}));
}

TEST_F(EntryPipelineTest, ARemoteVersionReplacesTheShownBodyOnlyWithoutAPendingEdit)
{
    const QString id = createNote(u"mine"_s);
    auto pipeline = openPipeline(id);
    QSignalSpy replaced(pipeline.get(), &EntryPipeline::contentReplaced);

    store::EntryRecord remote = row(id);
    // The remote copy gets a later stamp and a body encrypted with the same key, as sync would
    // deliver it.
    remote.updatedAt = u"2030-01-01T00:00:00.000Z"_s;
    const auto body = crypto::encrypt(u"theirs"_s, keyBytes);
    remote.encryptedBlob = body.ciphertext;
    remote.nonce = body.nonce;

    // What the sync engine does: it asks first and tells only entries without a pending edit.
    auto deliver = [&] {
        if (!observers.hasPendingForEntry(id))
            observers.notifyRemoteApplied(id, remote);
    };
    pipeline->updateContent(u"mine, typing"_s);
    deliver();
    EXPECT_EQ(pipeline->content(), u"mine, typing"_s);
    EXPECT_EQ(replaced.count(), 0);

    // Once flushed there is no pending edit, so the delivery replaces the body, emits
    // contentReplaced once and takes the remote stamp.
    penlet::test::await(pipeline->flushSave());
    deliver();
    EXPECT_EQ(pipeline->content(), u"theirs"_s);
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_EQ(pipeline->entry()->updatedAt, remote.updatedAt);
}

TEST_F(EntryPipelineTest, AnotherWritersChangeIsShownOnTheNextSyncVersion)
{
    const QString id = createNote(u"before"_s);
    auto pipeline = openPipeline(id);
    QSignalSpy replaced(pipeline.get(), &EntryPipeline::contentReplaced);
    const QByteArray key = keyBytes;
    ManualClock* c = &clock;
    // The write happens outside the pipeline; only bumpSyncVersion makes it reload and show the
    // new body.
    onDb([id, key, c](bridge::Connection& db) { store::updateEntryContent(db, *c, id, u"after"_s, key); });
    app.bumpSyncVersion();
    // The answer may already be in when the bump returns.
    ASSERT_TRUE(replaced.count() == 1 || replaced.wait(5000));
    EXPECT_EQ(pipeline->content(), u"after"_s);
}

TEST_F(EntryPipelineTest, CrlfBodiesKeepTheirLineEndingsAndUneditedBodiesAreNeverRewritten)
{
    const QString id = createNote(u"# Title\r\nline one\r\nline two"_s);
    const store::EntryRecord before = row(id);
    auto pipeline = openPipeline(id);
    // The body is shown with LF line endings. A flush plus 2 s without edits must leave the row
    // byte-identical, and an edited body is saved back with CRLF.
    EXPECT_EQ(pipeline->content(), u"# Title\nline one\nline two"_s);

    penlet::test::await(pipeline->flushSave());
    elapse(*pipeline, 2000);
    pipeline.reset();
    EXPECT_EQ(row(id), before);

    pipeline = openPipeline(id);
    pipeline->updateContent(u"# Title\nline one\nline 2\nthree"_s);
    penlet::test::await(pipeline->flushSave());
    EXPECT_EQ(stored(id), u"# Title\r\nline one\r\nline 2\r\nthree"_s);
}

TEST_F(EntryPipelineTest, NothingIsLoadedOrWrittenWithoutTheKey)
{
    const QString id = createNote(u"locked"_s);
    // An empty master key leaves the app locked, so open loads nothing and edits are dropped;
    // setting the key later loads the entry.
    app.setMasterKey(crypto::MasterKey());
    EntryPipeline pipeline(EntryPipelineContext{localDb, app, observers, changes, clock, timers});
    pipeline.open(id);
    EXPECT_FALSE(pipeline.entry());
    pipeline.updateContent(u"ignored"_s);
    EXPECT_FALSE(pipeline.isPending());

    app.setMasterKey(crypto::MasterKey::fromBytes(keyBytes)); // unlocking loads it
    waitLoaded(pipeline);
    EXPECT_EQ(pipeline.content(), u"locked"_s);
}

TEST(EntryObserversTest, AFlushThatNeverCompletesDoesNotHoldUpSyncForGood)
{
    sync::EntryObservers observers;
    QPromise<void> never;
    never.start();
    const QFuture<void> hanging = never.future();
    bool quickDone = false;
    sync::EntryObserver stuck;
    stuck.flushPending = [hanging]() -> QCoro::Task<void> { co_await hanging; };
    sync::EntryObserver quick;
    quick.flushPending = [&quickDone]() -> QCoro::Task<void> {
        quickDone = true;
        co_return;
    };
    auto unregisterStuck = observers.registerObserver(u"a"_s, stuck);
    auto unregisterQuick = observers.registerObserver(u"b"_s, quick);
    penlet::test::await(observers.flushAllPending(50));
    EXPECT_TRUE(quickDone);
    // Finishing the promise releases the hanging future before the test's objects are destroyed.
    never.finish();
}

} // namespace
} // namespace penlet::editing::test
