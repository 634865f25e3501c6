#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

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

// The same loop started on every thread of the pool while the caller does other work; finish()
// then joins in on the batches nobody has taken yet, waits for the running ones and rethrows the
// first exception. The destructor finishes too (dropping any exception), so `fn` and what it
// refers to must outlive the loop.
class BackgroundFor
{
public:
    BackgroundFor(QThreadPool& pool, qsizetype count, qsizetype batch, std::function<void(qsizetype)> fn);
    ~BackgroundFor();
    BackgroundFor(const BackgroundFor&) = delete;
    BackgroundFor& operator=(const BackgroundFor&) = delete;

    void finish();

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    bool m_finished = false;
};

} // namespace penlet::transfer
