#pragma once

#include <QtGlobal>

#include <functional>

class QThreadPool;

namespace penlet::transfer {

// Calls fn(i) for every i in [0, count), in batches of `batch` indices, on `pool` and on the
// calling thread together; returns when all are done and rethrows the first exception thrown.
// Workers take batches from one counter, so the caller only ever waits for batches that are
// running — also when it is itself one of the pool's threads.
void parallelFor(QThreadPool& pool, qsizetype count, qsizetype batch,
                 const std::function<void(qsizetype)>& fn);
// The same with an optional pool: without one, every index runs on the calling thread, in order.
void parallelFor(QThreadPool* pool, qsizetype count, qsizetype batch,
                 const std::function<void(qsizetype)>& fn);

} // namespace penlet::transfer
