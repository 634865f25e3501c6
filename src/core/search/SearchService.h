#pragma once

#include "core/search/EntryAnalysis.h"
#include "core/search/SearchIndex.h"

#include <QFuture>
#include <QHash>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

namespace penlet::store {
class LocalDb;
}

namespace penlet::search {

// Entries a caller already knows to have changed (a change feed), so a refresh need not compare
// every entry: `changed` ids are read again (those gone or in the trash leave the index), `removed`
// ids leave it.
struct EntryChanges
{
    QStringList changed;
    QStringList removed;
};

// The process's search: the current index (or none), the `updated_at` each indexed entry had, the
// running build, and a generation that every clear increases. Runs on one thread (the caller's);
// store reads go through the database executor, decryption and tokenising to the pool, and only
// the finished index or the prepared documents are installed here. Work started under an older
// generation never installs or changes anything.
class SearchService
{
public:
    SearchService(store::LocalDb& localDb, QThreadPool& pool);
    ~SearchService();

    SearchService(const SearchService&) = delete;
    SearchService& operator=(const SearchService&) = delete;

    // Builds the index from every live entry; while a build runs, gives that build instead. The
    // future fails with the store's error (the index stays as it was).
    QFuture<void> build(SharedKey key);

    // Brings a built index up to date, re-indexing only entries whose `updated_at` changed and
    // dropping those gone or in the trash; does nothing without an index. Refreshes run one at a
    // time: one asked for meanwhile runs after the current one, merged with any other waiting.
    QFuture<void> refresh(SharedKey key);
    QFuture<void> refresh(SharedKey key, EntryChanges changes);

    // Results best first, at most `limit`; none for blank text or without an index.
    QList<SearchResult> query(QStringView text, int limit = DEFAULT_RESULT_LIMIT) const;

    bool isReady() const;
    bool isBuilding() const;

    // Drops the index and the map, forgets the running build and starts a new generation.
    void clear();
    // The name sign-out calls it by.
    void clearSearchIndex() { clear(); }

    // The installed index, or null (figures, tests).
    const SearchIndex* index() const;

private:
    struct State;
    struct Pass;

    QFuture<void> requestRefresh(SharedKey key, std::optional<EntryChanges> changes);
    static QCoro::Task<void> runBuild(std::shared_ptr<State> state, store::LocalDb& localDb,
                                      QThreadPool& pool, SharedKey key,
                                      std::shared_ptr<QPromise<void>> promise, quint64 generation);
    static QCoro::Task<void> runRefreshes(std::shared_ptr<State> state, store::LocalDb& localDb,
                                          QThreadPool& pool, Pass pass, quint64 generation);
    static QCoro::Task<void> refreshOnce(std::shared_ptr<State> state, store::LocalDb& localDb,
                                         QThreadPool& pool, const Pass& pass, quint64 generation);

    store::LocalDb& m_localDb;
    QThreadPool& m_pool;
    std::shared_ptr<State> m_state;
};

} // namespace penlet::search
