/*
 * Hands out one shared database handle, opening and migrating the file on first use. getDb returns
 * the cached handle, joins an opening already under way through its shared future, or starts one
 * with open, which fulfils the promise behind that future. A generation counter lets resetDbState
 * keep an opening still in flight from storing its result.
 */
#include "core/store/LocalDb.h"

#include "core/store/Migrations.h"

#include <QPromise>

namespace penlet::store {

LocalDb::LocalDb(bridge::DatabaseAdapter& adapter, QString fileName)
    : m_adapter(adapter), m_fileName(std::move(fileName))
{
}

QCoro::Task<bridge::DatabaseHandle> LocalDb::getDb()
{
    if (m_handle) {
        // A copy: QCoro 0.8 moves from a non-const lvalue that is co_returned, which would empty
        // the member.
        const bridge::DatabaseHandle handle = *m_handle;
        co_return handle;
    }
    QFuture<bridge::DatabaseHandle> opening;
    // Joining the running opening means overlapping callers share one open and one migration.
    if (m_opening) {
        opening = *m_opening;
    } else {
        auto promise = std::make_shared<QPromise<bridge::DatabaseHandle>>();
        promise->start();
        opening = promise->future();
        m_opening = opening;
        // May finish before it returns (every step already done), resetting m_opening: hence the
        // local copy of the future.
        open(promise, m_generation);
    }
    const bridge::DatabaseHandle handle = co_await opening;
    co_return handle;
}

QCoro::Task<void> LocalDb::open(std::shared_ptr<QPromise<bridge::DatabaseHandle>> promise, quint64 generation)
{
    try {
        bridge::DatabaseHandle handle = co_await m_adapter.openDatabaseAsync(m_fileName);
        const QFuture<void> migrated = handle.job([](bridge::Connection& db) { runMigrations(db); });
        co_await migrated;
        // If resetDbState ran meanwhile, the handle is not cached and m_opening, which may belong
        // to a newer opening, is left alone; the promise still gets the handle so its waiters
        // resume.
        if (generation == m_generation) {
            m_handle = handle;
            m_opening.reset();
        }
        promise->addResult(handle);
    } catch (...) {
        // Clearing m_opening lets the next getDb start a fresh attempt; the exception goes to the
        // promise, so every waiter of this opening receives it.
        if (generation == m_generation)
            m_opening.reset();
        promise->setException(std::current_exception());
    }
    // Reached on success and failure alike, so waiters are always released.
    promise->finish();
}

void LocalDb::resetDbState()
{
    // The generation is bumped first so an opening still in flight no longer writes m_handle or
    // m_opening.
    ++m_generation;
    m_handle.reset();
    m_opening.reset();
}

QCoro::Task<void> LocalDb::wipeLocalDb()
{
    const bridge::DatabaseHandle db = co_await getDb();
    // _meta is left untouched, so the stored schema version survives and the next opening runs no
    // rebuild.
    const QFuture<void> wiped = db.execAsync(QStringLiteral("DELETE FROM entries;\n"
                                         "DELETE FROM entry_tags;\n"
                                         "DELETE FROM pending_deletions;\n"
                                         "DELETE FROM tag_order;\n"
                                         "DELETE FROM app_settings;"));
    co_await wiped;
}

} // namespace penlet::store
