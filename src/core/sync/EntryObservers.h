#pragma once

#include "core/store/EntryRecord.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace penlet::sync {

// What an open editor offers to sync: save its unsaved edit now, say whether one waits, and show
// a newer stored version that a pull brought in.
struct EntryObserver
{
    std::function<QCoro::Task<void>()> flushPending;
    std::function<bool()> isPending;
    std::function<void(const store::EntryRecord&)> applyRemote;
};

// The open editors by entry, plus the one operation the scheduler installs to start a sync.
class EntryObservers
{
public:
    // Answers the operation that removes the observer again.
    std::function<void()> registerObserver(const QString& id, EntryObserver observer);
    // A flush that has not completed by then no longer holds up sync; it goes on by itself.
    static constexpr int FLUSH_BOUND_MS = 10000;

    // Every observer's flush, all started at once; failures are ignored. Completes when all
    // have, or after FLUSH_BOUND_MS at the latest.
    QCoro::Task<void> flushAllPending(int boundMs = FLUSH_BOUND_MS);
    bool hasPendingForEntry(const QString& id) const;
    void notifyRemoteApplied(const QString& id, const store::EntryRecord& row) const;

    void setSyncTrigger(std::function<void()> trigger) { m_trigger = std::move(trigger); }
    void triggerSync() const;

private:
    using Held = std::shared_ptr<const EntryObserver>;
    QHash<QString, QList<Held>> m_observers;
    std::function<void()> m_trigger;
};

} // namespace penlet::sync
