#include "core/transfer/ParallelFor.h"

#include "core/common/Async.h"

#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <exception>

namespace penlet::transfer {

struct BackgroundFor::Shared
{
    std::function<void(qsizetype)> fn;
    qsizetype count = 0;
    qsizetype batch = 1;
    qsizetype batches = 0;
    std::atomic<qsizetype> next{0};
    qsizetype finished = 0; // guarded by mutex
    std::exception_ptr failure;
    QMutex mutex;
    QWaitCondition allDone;

    // Takes batches until none is left. A worker that starts after all are taken returns without
    // calling `fn`, whose captures may live on the starting thread's stack.
    void work()
    {
        for (;;) {
            const qsizetype index = next.fetch_add(1);
            if (index >= batches)
                return;
            std::exception_ptr thrown;
            try {
                const qsizetype end = std::min((index + 1) * batch, count);
                for (qsizetype i = index * batch; i < end; ++i)
                    fn(i);
            } catch (...) {
                thrown = std::current_exception();
            }
            QMutexLocker lock(&mutex);
            if (thrown && !failure)
                failure = thrown;
            if (++finished == batches)
                allDone.wakeAll();
        }
    }

    // Joins in, waits for every batch that was taken, and answers the first failure.
    std::exception_ptr join()
    {
        work();
        QMutexLocker lock(&mutex);
        while (finished < batches)
            allDone.wait(&mutex);
        return failure;
    }
};

namespace {

// Starts the loop on `helpers` pool threads; a caller that joins in at once takes one share itself.
std::shared_ptr<BackgroundFor::Shared> startLoop(QThreadPool& pool, qsizetype helpers, qsizetype count,
                                                 qsizetype batch, std::function<void(qsizetype)> fn)
{
    auto shared = std::make_shared<BackgroundFor::Shared>();
    shared->fn = std::move(fn);
    shared->count = count;
    shared->batch = std::max<qsizetype>(batch, 1);
    shared->batches = (count + shared->batch - 1) / shared->batch;
    for (qsizetype i = 0; i < std::min(helpers, shared->batches); ++i)
        runOnPool(pool, [shared] { shared->work(); });
    return shared;
}

} // namespace

void parallelFor(QThreadPool& pool, qsizetype count, qsizetype batch,
                 const std::function<void(qsizetype)>& fn)
{
    const qsizetype batches = (count + std::max<qsizetype>(batch, 1) - 1) / std::max<qsizetype>(batch, 1);
    const qsizetype helpers = std::min<qsizetype>(std::max(pool.maxThreadCount() - 1, 0), batches - 1);
    const auto shared = startLoop(pool, helpers, count, batch, fn);
    if (const std::exception_ptr failure = shared->join())
        std::rethrow_exception(failure);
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

BackgroundFor::BackgroundFor(QThreadPool& pool, qsizetype count, qsizetype batch,
                             std::function<void(qsizetype)> fn)
    : m_shared(startLoop(pool, pool.maxThreadCount(), count, batch, std::move(fn)))
{
}

BackgroundFor::~BackgroundFor()
{
    if (!m_finished)
        m_shared->join();
}

void BackgroundFor::finish()
{
    m_finished = true;
    if (const std::exception_ptr failure = m_shared->join())
        std::rethrow_exception(failure);
}

} // namespace penlet::transfer
