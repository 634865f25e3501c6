#include "core/transfer/ParallelFor.h"

#include "core/common/Async.h"

#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <exception>
#include <memory>

namespace penlet::transfer {

void parallelFor(QThreadPool& pool, qsizetype count, qsizetype batch,
                 const std::function<void(qsizetype)>& fn)
{
    struct Shared
    {
        const std::function<void(qsizetype)>* fn;
        qsizetype count;
        qsizetype batch;
        qsizetype batches;
        std::atomic<qsizetype> next{0};
        qsizetype finished = 0; // guarded by mutex
        std::exception_ptr failure;
        QMutex mutex;
        QWaitCondition allDone;
    };
    auto shared = std::make_shared<Shared>();
    shared->fn = &fn;
    shared->count = count;
    shared->batch = std::max<qsizetype>(batch, 1);
    shared->batches = (count + shared->batch - 1) / shared->batch;
    if (shared->batches == 0)
        return;

    // `fn` lives on the caller's stack; a worker that starts after all batches are taken returns
    // without touching it, and the caller waits for every batch that was taken.
    auto work = [shared] {
        for (;;) {
            const qsizetype index = shared->next.fetch_add(1);
            if (index >= shared->batches)
                return;
            std::exception_ptr failure;
            try {
                const qsizetype end = std::min((index + 1) * shared->batch, shared->count);
                for (qsizetype i = index * shared->batch; i < end; ++i)
                    (*shared->fn)(i);
            } catch (...) {
                failure = std::current_exception();
            }
            QMutexLocker lock(&shared->mutex);
            if (failure && !shared->failure)
                shared->failure = failure;
            if (++shared->finished == shared->batches)
                shared->allDone.wakeAll();
        }
    };
    const qsizetype helpers =
        std::min<qsizetype>(std::max(pool.maxThreadCount() - 1, 0), shared->batches - 1);
    for (qsizetype i = 0; i < helpers; ++i)
        runOnPool(pool, work);
    work();
    QMutexLocker lock(&shared->mutex);
    while (shared->finished < shared->batches)
        shared->allDone.wait(&shared->mutex);
    if (shared->failure)
        std::rethrow_exception(shared->failure);
}

void parallelFor(QThreadPool* pool, qsizetype count, qsizetype batch,
                 const std::function<void(qsizetype)>& fn)
{
    if (pool) {
        parallelFor(*pool, count, batch, fn);
        return;
    }
    for (qsizetype i = 0; i < count; ++i)
        fn(i);
}

} // namespace penlet::transfer
