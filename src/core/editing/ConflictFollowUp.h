#pragma once

#include <QCoroTask>

#include <functional>

namespace penlet::shell {
class AppStore;
}
namespace penlet::store {
class LocalDb;
}
namespace penlet::sync {
class EntryObservers;
}

// What follows a decision on a conflict, on the screen and on the command line alike.
namespace penlet::editing {

// The store's conflict count taken from the database; the status goes back to "idle" when none
// is left while it shows "conflict". Answers the count.
QCoro::Task<qint64> recountConflicts(store::LocalDb& localDb, shell::AppStore& app);

// What follows every resolution: the recount, then `reload` (the open entry is read again), then
// a sync so the decision reaches the backend at once.
QCoro::Task<void> followUpResolution(store::LocalDb& localDb, shell::AppStore& app,
                                     const sync::EntryObservers& observers,
                                     std::function<void()> reload = {});

} // namespace penlet::editing
