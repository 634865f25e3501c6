#pragma once

#include "core/bridge/DatabaseAdapter.h"
#include "core/store/LocalDb.h"
#include "support/Await.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace penlet::store::test {

// A data folder with the real bridge, adapter and local database over "penlet.db".
class StoreFixture : public ::testing::Test
{
protected:
    penlet::test::TempDir dir;
    bridge::SqlBridge bridge{dir.path()};
    bridge::DatabaseAdapter adapter{bridge};
    LocalDb local{adapter};

    QString dbPath() const { return dir.filePath(QStringLiteral("penlet.db")); }

    // Writes an older layout straight into the file before the app opens it.
    void seed(const QString& script);

    bridge::DatabaseHandle openDb() { return penlet::test::await(local.getDb()); }

    // Runs a synchronous function on the database thread.
    template <typename Fn>
    auto onDb(Fn fn)
    {
        const bridge::DatabaseHandle db = openDb();
        return penlet::test::await(db.job(std::move(fn)));
    }
};

QStringList entryColumns(bridge::Connection& db);
QStringList tableNames(bridge::Connection& db);
QStringList indexNames(bridge::Connection& db);
QString metaValue(bridge::Connection& db, const QString& key);
// Every row of a table as text, for before/after comparisons.
QStringList dump(bridge::Connection& db, const QString& table);

} // namespace penlet::store::test
