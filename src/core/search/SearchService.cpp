/*
 * Builds and refreshes the search index away from the caller: build reads live entry bodies page
 * by page through the database handle, has the pool analyse each page and assemble the index, then
 * installs it with a map of indexed updated_at values. refresh plans on the database thread from a
 * copy of that map, analyses only the changed rows and applies removals and upserts here. State is
 * shared with the coroutines so they can outlive the service; each captures its starting
 * generation and, once clear moves it on, returns without changing State. Refreshes run one at a
 * time through the refreshing flag and one merged waiting pass.
 */
#include "core/search/SearchService.h"

#include "core/bridge/Connection.h"
#include "core/common/Async.h"
#include "core/crypto/MasterKey.h"
#include "core/store/EntryVersions.h"
#include "core/store/LocalDb.h"

#include <QCoroFuture>
#include <QSet>

namespace penlet::search {
namespace {

// Entries read and handed to the pool at a time while building.
constexpr int BUILD_PAGE_SIZE = 1000;

// What a refresh must do, as read from the store.
struct RefreshPlan
{
    QList<store::EntryRecord> changed; // live rows to (re-)index
    QStringList removed;               // indexed ids to drop
};

// Runs on the database thread. `known` maps the indexed ids to their indexed `updated_at`.
RefreshPlan planRefresh(bridge::Connection& db, const QHash<QString, QString>& known,
                        const std::optional<EntryChanges>& changes)
{
    RefreshPlan plan;
    // Without a change list, every live entry's updated_at is compared with the indexed one; an id
    // absent from known or indexed with a different value is read again.
    if (!changes) {
        const QList<store::EntryVersion> versions = store::getLiveEntryVersions(db);
        QStringList changedIds;
        qsizetype stillLive = 0;
        // Example: known {a: t1, b: t2} and live a at t1, c at t3 give stillLive 1 and changedIds
        // [c]; since 1 < 2, the scan below finds b and removes it.
        for (const store::EntryVersion& v : versions) {
            const auto it = known.constFind(v.id);
            if (it != known.cend())
                ++stillLive;
            if (it == known.cend() || *it != v.updatedAt)
                changedIds.append(v.id);
        }
        // Only when some indexed id is missing is it worth finding which.
        if (stillLive < known.size()) {
            QSet<QString> live;
            live.reserve(versions.size());
            for (const store::EntryVersion& v : versions)
                live.insert(v.id);
            for (auto it = known.cbegin(); it != known.cend(); ++it) {
                if (!live.contains(it.key()))
                    plan.removed.append(it.key());
            }
        }
        plan.changed = store::getLiveEntriesByIds(db, changedIds);
        return plan;
    }
    // With a change list only the listed ids are read; an id from either list that does not come
    // back live but is indexed is removed once, and one that comes back live stays even if it is
    // also listed as removed.
    plan.changed = store::getLiveEntriesByIds(db, changes->changed);
    QSet<QString> live;
    for (const store::EntryRecord& row : plan.changed)
        live.insert(row.id);
    for (const QStringList* ids : {&changes->changed, &changes->removed}) {
        for (const QString& id : *ids) {
            if (!live.contains(id) && known.contains(id) && !plan.removed.contains(id))
                plan.removed.append(id);
        }
    }
    // A listed row whose updated_at equals the indexed one needs no re-analysis. Example: known
    // {a: t1, b: t2}, changed [a, c], removed [b], live rows a at t1 and c at t3: removed becomes
    // [b] and changed keeps only c.
    plan.changed.removeIf([&](const store::EntryRecord& row) {
        const auto it = known.constFind(row.id);
        return it != known.cend() && *it == row.updatedAt;
    });
    return plan;
}

// Finishes a promise however the coroutine that owns it ends.
struct Finisher
{
    std::shared_ptr<QPromise<void>> promise;
    // Finishing in the destructor means the promise is finished when the coroutine frame ends,
    // whether by an early co_return on abandonment, a normal end or after the catch has set an
    // exception.
    ~Finisher() { promise->finish(); }
};

// Shared, so the future handed to the caller and the coroutine that finishes it refer to one
// promise that lives as long as either holds it.
std::shared_ptr<QPromise<void>> startedPromise()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

} // namespace

// One refresh request: the key to decrypt with, the optional change list, and the promise whose
// future every caller merged into this pass receives.
struct SearchService::Pass
{
    SharedKey key;
    std::optional<EntryChanges> changes; // none: compare every live entry
    std::shared_ptr<QPromise<void>> promise;
};

// Held through a shared_ptr by the service and by every coroutine it starts, so coroutines still
// running keep it alive after the service is gone.
struct SearchService::State
{
    std::shared_ptr<SearchIndex> index;
    QHash<QString, QString> indexedAt; // id → the updated_at that was indexed
    // Lets a second build() join the running one; reset when that build installs its index or
    // fails, and by clear.
    std::optional<QFuture<void>> build;
    // Read by pool workers too, to stop early.
    std::shared_ptr<std::atomic<quint64>> generation = std::make_shared<std::atomic<quint64>>(0);
    // True while a runRefreshes loop owns the queue; requests made meanwhile go to waiting.
    bool refreshing = false;
    std::optional<Pass> waiting; // the refresh asked for while one runs

    quint64 current() const { return generation->load(); }
    // Captures the counter's shared_ptr rather than the State, so pool workers can poll it and it
    // stays valid on its own; true once any clear has run since `started`.
    std::function<bool()> abandonedSince(quint64 started) const
    {
        return [counter = generation, started] { return counter->load() != started; };
    }
};

SearchService::SearchService(store::LocalDb& localDb, QThreadPool& pool)
    : m_localDb(localDb), m_pool(pool), m_state(std::make_shared<State>())
{
}

SearchService::~SearchService()
{
    // Work still in flight sees a new generation and lets go without touching anything.
    clear();
}

QFuture<void> SearchService::build(SharedKey key)
{
    State& s = *m_state;
    // A running build is shared rather than started twice, even when this call passes a different
    // key.
    if (s.build)
        return *s.build;
    // Without a usable key nothing is built and the index stays as it is.
    if (!key || key->isEmpty())
        return QtFuture::makeReadyFuture();
    auto promise = startedPromise();
    const QFuture<void> future = promise->future();
    // Stored before runBuild is called, because runBuild resets s.build when it installs its index
    // or fails.
    s.build = future;
    // The returned task is not kept; the coroutine carries on by itself, holding m_state and the
    // promise.
    runBuild(m_state, m_localDb, m_pool, std::move(key), promise, s.current());
    return future;
}

QCoro::Task<void> SearchService::runBuild(std::shared_ptr<State> state, store::LocalDb& localDb,
                                          QThreadPool& pool, SharedKey key,
                                          std::shared_ptr<QPromise<void>> promise, quint64 generation)
{
    // Declared first so it is destroyed last: the promise finishes after any setException in the
    // catch and on every early co_return.
    const Finisher finisher{promise};
    const auto abandoned = state->abandonedSince(generation);
    try {
        auto opening = localDb.getDb();
        const bridge::DatabaseHandle db = co_await opening;
        // Each await is followed by this check because clear may have run meanwhile; an abandoned
        // build leaves State alone, since a newer generation may already own it.
        if (abandoned())
            co_return;
        // Page by page, so the pool decrypts and tokenises one page while the next is read, and
        // no more than a page of ciphertext is held at once.
        std::vector<QFuture<std::shared_ptr<AnalyzedBatch>>> analysing;
        // Row id after which the next page starts; the first page is read with 0.
        qint64 after = 0;
        for (;;) {
            auto reading = db.job([after](bridge::Connection& c) {
                return store::getLiveEntryBodies(c, after, BUILD_PAGE_SIZE);
            });
            store::EntryBodyPage page = co_await reading;
            if (abandoned())
                co_return;
            // An empty page ends the read; pages are analysed concurrently while their futures are
            // kept in read order.
            if (page.entries.isEmpty())
                break;
            after = page.lastRowId;
            analysing.push_back(analyzeOnPool(pool, std::move(page.entries), key, abandoned));
        }
        auto batches = std::make_shared<std::vector<AnalyzedBatch>>();
        // Awaited in order, so batches keep page order whatever order the pool finished them in.
        for (QFuture<std::shared_ptr<AnalyzedBatch>>& future : analysing) {
            const std::shared_ptr<AnalyzedBatch> batch = co_await future;
            if (abandoned())
                co_return;
            batches->push_back(std::move(*batch));
        }
        struct Built
        {
            std::shared_ptr<SearchIndex> index;
            QHash<QString, QString> indexedAt;
        };
        // Assembly runs on the pool too; the map and the index come from the same batches.
        auto assembling = runOnPool(pool, [batches] {
            auto built = std::make_shared<Built>();
            for (const AnalyzedBatch& batch : *batches) {
                for (const AnalyzedDocument& document : batch.documents)
                    built->indexedAt.insert(document.id, document.updatedAt);
            }
            built->index = std::make_shared<SearchIndex>(SearchIndex::fromBatches(*batches));
            // The batches are freed as soon as the index holds their data, not when the coroutine
            // frame ends.
            batches->clear();
            return built;
        });
        const std::shared_ptr<Built> built = co_await assembling;
        if (abandoned())
            co_return;
        // Only now, still in the starting generation, does the new index replace any old one.
        state->index = built->index;
        state->indexedAt = std::move(built->indexedAt);
        state->build.reset();
    } catch (...) {
        // After a clear, s.build may belong to a newer build, so it is left alone; the promise
        // still fails with the error.
        if (!abandoned())
            state->build.reset();
        promise->setException(std::current_exception());
    }
}

QFuture<void> SearchService::refresh(SharedKey key)
{
    return requestRefresh(std::move(key), std::nullopt);
}

QFuture<void> SearchService::refresh(SharedKey key, EntryChanges changes)
{
    return requestRefresh(std::move(key), std::move(changes));
}

QFuture<void> SearchService::requestRefresh(SharedKey key, std::optional<EntryChanges> changes)
{
    State& s = *m_state;
    // Refreshing needs a built index; before one exists, or without a key, the future is ready at
    // once.
    if (!s.index || !key || key->isEmpty())
        return QtFuture::makeReadyFuture();
    // While a pass runs, requests fold into one waiting pass that runs next; the latest key wins
    // and every caller gets the same future. Example: refresh(k, {[a]}) then refresh(k, {[b],
    // [c]}) waits as changed [a, b], removed [c]; a later refresh(k) turns it into a full
    // comparison.
    if (s.refreshing) {
        if (!s.waiting) {
            s.waiting = Pass{std::move(key), std::move(changes), startedPromise()};
        } else {
            s.waiting->key = std::move(key);
            // A full comparison covers any list of ids; two lists add up.
            if (!changes || !s.waiting->changes) {
                s.waiting->changes.reset();
            } else {
                s.waiting->changes->changed += changes->changed;
                s.waiting->changes->removed += changes->removed;
            }
        }
        return s.waiting->promise->future();
    }
    // Set before the loop starts, so requests arriving while it is suspended queue instead of
    // starting a second loop.
    s.refreshing = true;
    Pass pass{std::move(key), std::move(changes), startedPromise()};
    const QFuture<void> future = pass.promise->future();
    // The generation is captured now, so a clear during any pass of this loop ends the whole loop.
    runRefreshes(m_state, m_localDb, m_pool, std::move(pass), s.current());
    return future;
}

QCoro::Task<void> SearchService::runRefreshes(std::shared_ptr<State> state, store::LocalDb& localDb,
                                              QThreadPool& pool, Pass pass, quint64 generation)
{
    for (;;) {
        try {
            // An error fails only this pass's future; the loop still goes on to a waiting pass.
            auto once = refreshOnce(state, localDb, pool, pass, generation);
            co_await once;
        } catch (...) {
            pass.promise->setException(std::current_exception());
        }
        // Finished whether the pass succeeded, failed or was abandoned.
        pass.promise->finish();
        // After a clear the queue belongs to the new generation.
        if (state->current() != generation)
            co_return;
        // With nothing queued the loop ends and the next request starts a new one; otherwise the
        // queued pass is taken and the queue emptied for later requests.
        if (!state->waiting) {
            state->refreshing = false;
            co_return;
        }
        pass = std::move(*state->waiting);
        state->waiting.reset();
    }
}

QCoro::Task<void> SearchService::refreshOnce(std::shared_ptr<State> state, store::LocalDb& localDb,
                                             QThreadPool& pool, const Pass& pass, quint64 generation)
{
    const auto abandoned = state->abandonedSince(generation);
    // gone also covers a lost index, since a pass without one has nothing to update.
    const auto gone = [&] { return abandoned() || !state->index; };
    auto opening = localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    if (gone())
        co_return;
    // The job gets copies of indexedAt and the change list, so the database thread never reads the
    // map that this coroutine changes afterwards.
    auto reading = db.job([known = state->indexedAt, changes = pass.changes](bridge::Connection& c) {
        return planRefresh(c, known, changes);
    });
    RefreshPlan plan = co_await reading;
    if (gone())
        co_return;
    std::vector<AnalyzedBatch> batches;
    if (!plan.changed.isEmpty()) {
        // Analysis is skipped when nothing changed, so a pass that only removes never uses the
        // pool.
        auto analysing = analyzeEntries(pool, std::move(plan.changed), pass.key, abandoned);
        batches = co_await analysing;
        if (gone())
            co_return;
    }
    // The plan is applied after the last await, so removals and upserts land with no other code on
    // this thread running between them.
    SearchIndex& index = *state->index;
    for (const QString& id : std::as_const(plan.removed)) {
        index.remove(id);
        // indexedAt changes in step with the index, so the next plan compares against what is
        // actually indexed.
        state->indexedAt.remove(id);
    }
    for (const AnalyzedBatch& batch : batches) {
        index.upsert(batch);
        for (const AnalyzedDocument& document : batch.documents)
            state->indexedAt.insert(document.id, document.updatedAt);
    }
}

QList<SearchResult> SearchService::query(QStringView text, int limit) const
{
    if (!m_state->index)
        return {};
    return m_state->index->query(text, limit);
}

bool SearchService::isReady() const
{
    return m_state->index != nullptr;
}

bool SearchService::isBuilding() const
{
    return m_state->build.has_value();
}

const SearchIndex* SearchService::index() const
{
    return m_state->index.get();
}

void SearchService::clear()
{
    State& s = *m_state;
    // Bumped first: every in-flight build, refresh and pool worker compares against it and stops
    // without writing.
    ++*s.generation;
    s.index.reset();
    s.indexedAt.clear();
    // The old build's promise is not finished here; its coroutine's Finisher does that once it
    // checks and returns.
    s.build.reset();
    // The old runRefreshes loop sees the new generation and exits without touching this flag or
    // the queue.
    s.refreshing = false;
    if (s.waiting) {
        // Queued callers get a future finished without an exception, since their pass will never
        // run.
        s.waiting->promise->finish();
        s.waiting.reset();
    }
}

} // namespace penlet::search
