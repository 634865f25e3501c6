#include "core/sync/EntryObservers.h"

#include <QtDebug>

#include <exception>
#include <vector>

namespace penlet::sync {

namespace {

QCoro::Task<void> flushIgnoringFailure(std::shared_ptr<const EntryObserver> observer)
{
    try {
        if (observer->flushPending) {
            auto flushing = observer->flushPending();
            co_await flushing;
        }
    } catch (...) {
        // A failed save leaves the edit pending; the sync goes on with what is stored.
    }
}

} // namespace

std::function<void()> EntryObservers::registerObserver(const QString& id, EntryObserver observer)
{
    auto held = std::make_shared<const EntryObserver>(std::move(observer));
    m_observers[id].append(held);
    return [this, id, held]() {
        auto it = m_observers.find(id);
        if (it == m_observers.end())
            return;
        it->removeAll(held);
        if (it->isEmpty())
            m_observers.erase(it);
    };
}

QCoro::Task<void> EntryObservers::flushAllPending()
{
    std::vector<QCoro::Task<void>> running;
    for (const auto& list : std::as_const(m_observers))
        for (const Held& observer : list)
            running.push_back(flushIgnoringFailure(observer));
    for (auto& task : running)
        co_await task;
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
