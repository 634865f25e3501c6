/*
 * Keeps the open editors' callbacks per entry and lets sync reach them: flush every unsaved edit,
 * ask whether an entry has one, and pass on a row that a pull applied. Observers are held by
 * shared pointer, so the removal function can find its own registration by identity and a running
 * flush keeps its observer alive. flushAllPending shares one FlushRound between the flush
 * coroutines and a timer, and whichever settles it first ends the wait.
 */
#include "core/sync/EntryObservers.h"

#include <QCoroFuture>
#include <QPromise>
#include <QTimer>
#include <QtDebug>

#include <exception>

namespace penlet::sync {

namespace {

// Settled once: by the last flush to complete or by the bound, whichever comes first.
struct FlushRound
{
    QPromise<void> promise;
    int remaining = 0;
    // Both the timer and the last flush call settle; this flag lets only the first one finish the
    // promise.
    bool settled = false;

    void settle()
    {
        if (settled)
            return;
        settled = true;
        promise.finish();
    }
};

// Both pointers are taken by value, so the coroutine frame keeps the observer and the round alive
// after flushAllPending has returned.
QCoro::Task<void> flushIgnoringFailure(std::shared_ptr<const EntryObserver> observer, std::shared_ptr<FlushRound> round)
{
    try {
        // An observer without a flush function counts as done at once.
        if (observer->flushPending) {
            auto flushing = observer->flushPending();
            co_await flushing;
        }
    } catch (...) {
        // A failed save leaves the edit pending; the sync goes on with what is stored.
    }
    // The count drops even after a failure, so a failed flush still lets the round settle.
    if (--round->remaining == 0)
        round->settle();
}

} // namespace

std::function<void()> EntryObservers::registerObserver(const QString& id, EntryObserver observer)
{
    auto held = std::make_shared<const EntryObserver>(std::move(observer));
    m_observers[id].append(held);
    // The returned function captures this, so it must run while this object lives. It removes only
    // this registration, even when the id has others; a second call finds nothing and does
    // nothing.
    return [this, id, held]() {
        auto it = m_observers.find(id);
        if (it == m_observers.end())
            return;
        it->removeAll(held);
        if (it->isEmpty())
            m_observers.erase(it);
    };
}

QCoro::Task<void> EntryObservers::flushAllPending(int boundMs)
{
    QList<Held> all;
    for (const auto& list : std::as_const(m_observers))
        all.append(list);
    if (all.isEmpty())
        co_return;
    auto round = std::make_shared<FlushRound>();
    round->promise.start();
    round->remaining = static_cast<int>(all.size());
    const QFuture<void> settled = round->promise.future();
    // The timer holds its own reference to the round. At the bound it settles the round and, if
    // the round was still open, logs how many flushes had not answered.
    QTimer::singleShot(boundMs, [round] {
        if (!round->settled)
            qWarning() << "Flush save failed:" << "no answer within" << round->remaining << "open entries";
        round->settle();
    });
    for (const Held& observer : all)
        flushIgnoringFailure(observer, round);
    co_await settled;
}

bool EntryObservers::hasPendingForEntry(const QString& id) const
{
    const auto it = m_observers.constFind(id);
    if (it == m_observers.constEnd())
        return false;
    for (const Held& observer : *it)
        if (observer->isPending && observer->isPending())
            return true;
    return false;
}

void EntryObservers::notifyRemoteApplied(const QString& id, const store::EntryRecord& row) const
{
    const auto it = m_observers.constFind(id);
    if (it == m_observers.constEnd())
        return;
    const QList<Held> observers = *it; // an observer may unregister itself while being told
    for (const Held& observer : observers) {
        try {
            if (observer->applyRemote)
                observer->applyRemote(row);
        } catch (const std::exception& error) {
            qWarning() << "applyRemote observer failed:" << error.what();
        }
    }
}

void EntryObservers::triggerSync() const
{
    if (m_trigger)
        m_trigger();
}

} // namespace penlet::sync
