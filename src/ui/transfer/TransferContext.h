#pragma once

class QThreadPool;

namespace penlet {
class Clock;
namespace shell {
class AppStore;
}
namespace store {
class EntryChangeFeed;
class LocalDb;
} // namespace store
} // namespace penlet

namespace penlet::ui {

// What import and export reach: the store, the key in the application store, the change feed the
// lists follow, time, and the pool for packing and parsing.
struct TransferContext
{
    store::LocalDb& localDb;
    shell::AppStore& app;
    store::EntryChangeFeed& changes;
    const Clock& clock;
    QThreadPool& pool;
};

} // namespace penlet::ui
