#pragma once

#include "core/crypto/SharedKey.h"
#include "core/search/DocumentAnalyzer.h"
#include "core/store/EntryRecord.h"

#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <vector>

namespace penlet::search {

using SharedKey = crypto::SharedKey;

// Decrypts and analyses entries on the pool, one slice per pool thread. An entry whose body cannot
// be read is left out. `abandoned` (called from the workers) is checked between entries; once it
// answers true the slices stop and the result is incomplete, for the caller to drop.
QCoro::Task<std::vector<AnalyzedBatch>> analyzeEntries(QThreadPool& pool, QList<store::EntryRecord> entries,
                                                       SharedKey key, std::function<bool()> abandoned);

// Decrypts and analyses one slice of entries as one pool task.
QFuture<std::shared_ptr<AnalyzedBatch>> analyzeOnPool(QThreadPool& pool, QList<store::EntryRecord> entries,
                                                      SharedKey key, std::function<bool()> abandoned);

// The same for a few entries on the calling thread (tests, and refreshes too small to split).
AnalyzedBatch analyzeEntriesHere(const QList<store::EntryRecord>& entries, const crypto::MasterKey& key,
                                 const std::function<bool()>& abandoned = {});

} // namespace penlet::search
