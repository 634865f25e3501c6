/*
 * Decrypts entry bodies with the master key, builds search documents from them and analyses them
 * into AnalyzedBatch objects. analyzeRange does the work for one index range. The entry points run
 * it on the calling thread, as one pool task, or as one task per slice, whose batches are awaited
 * in slice order. The abandoned callback is polled before each entry, so stopping leaves a batch
 * with only the entries already done.
 */
#include "core/search/EntryAnalysis.h"

#include "core/common/Async.h"
#include "core/common/Error.h"
#include "core/crypto/MasterKey.h"
#include "core/search/SearchDocument.h"
#include "core/store/EntryBody.h"

#include <QCoroFuture>

namespace penlet::search {
namespace {

void analyzeRange(const QList<store::EntryRecord>& entries, qsizetype first, qsizetype last,
                  const crypto::MasterKey& key, const std::function<bool()>& abandoned, AnalyzedBatch& batch)
{
    DocumentAnalyzer analyzer(batch);
    // One document is reserved per entry; an entry whose body fails to decrypt leaves its space
    // unused.
    batch.documents.reserve(std::size_t(last - first));
    for (qsizetype i = first; i < last; ++i) {
        if (abandoned && abandoned())
            return;
        const store::EntryRecord& entry = entries.at(i);
        QString body;
        try {
            body = store::readEntryContent(entry, key.view());
        } catch (const Error&) {
            continue; // a body this key cannot open is not searchable
        }
        analyzer.add(makeSearchDocument(entry, std::move(body)));
    }
}

} // namespace

AnalyzedBatch analyzeEntriesHere(const QList<store::EntryRecord>& entries, const crypto::MasterKey& key,
                                 const std::function<bool()>& abandoned)
{
    AnalyzedBatch batch;
    analyzeRange(entries, 0, entries.size(), key, abandoned, batch);
    return batch;
}

QFuture<std::shared_ptr<AnalyzedBatch>> analyzeOnPool(QThreadPool& pool, QList<store::EntryRecord> entries,
                                                      SharedKey key, std::function<bool()> abandoned)
{
    return runOnPool(pool,
                     [entries = std::move(entries), key = std::move(key), abandoned = std::move(abandoned)] {
                         auto batch = std::make_shared<AnalyzedBatch>();
                         analyzeRange(entries, 0, entries.size(), *key, abandoned, *batch);
                         return batch;
                     });
}

QCoro::Task<std::vector<AnalyzedBatch>> analyzeEntries(QThreadPool& pool, QList<store::EntryRecord> entries,
                                                       SharedKey key, std::function<bool()> abandoned)
{
    // The entry list moves into one shared const copy, so every slice task reads the same list,
    // and that list lives until the last task releases it.
    const auto shared = std::make_shared<const QList<store::EntryRecord>>(std::move(entries));
    const qsizetype count = shared->size();
    // There is one slice per pool thread, never more slices than entries and never fewer than one:
    // 3 entries on an 8-thread pool make 3 slices, and 0 entries make one empty slice.
    const qsizetype slices = std::clamp<qsizetype>(pool.maxThreadCount(), 1, std::max<qsizetype>(count, 1));
    std::vector<QFuture<std::shared_ptr<AnalyzedBatch>>> running;
    for (qsizetype s = 0; s < slices; ++s) {
        // The integer bounds split the entries with no gaps or overlaps: 10 entries in 4 slices
        // give [0,2), [2,5), [5,7) and [7,10).
        const qsizetype first = count * s / slices;
        const qsizetype last = count * (s + 1) / slices;
        running.push_back(runOnPool(pool, [shared, first, last, key, abandoned] {
            auto batch = std::make_shared<AnalyzedBatch>();
            analyzeRange(*shared, first, last, *key, abandoned, *batch);
            return batch;
        }));
    }
    std::vector<AnalyzedBatch> batches;
    batches.reserve(running.size());
    for (QFuture<std::shared_ptr<AnalyzedBatch>>& future : running) {
        // Awaiting in slice order keeps the batches in entry order even when later slices finish
        // first.
        const std::shared_ptr<AnalyzedBatch> batch = co_await future;
        batches.push_back(std::move(*batch));
    }
    co_return batches;
}

} // namespace penlet::search
