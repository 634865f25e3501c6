#pragma once

#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/store/EntryRecord.h"
#include "support/TempDir.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <memory>

namespace penlet::store::test {

// A migrated database used synchronously, as store operations run on the database thread, with a
// manual clock and a fixed master key.
class StoreTestDb : public ::testing::Test
{
protected:
    StoreTestDb();

    penlet::test::TempDir dir;
    std::unique_ptr<bridge::Connection> conn;
    bridge::Connection& db;
    ManualClock clock;
    const QByteArray key = QByteArray(32, '\x11');
    const QByteArray otherKey = QByteArray(32, '\x22');

    // Inserts a row directly; fields left empty take simple defaults.
    void insertRow(const EntryRecord& row);
    // A row with an encrypted body, dated and stamped as given.
    EntryRecord makeRow(const QString& id, const QString& body, const QString& updatedAt,
                        const QString& syncStatus = QStringLiteral("synced"));
    EntryRecord row(const QString& id);
    QString body(const QString& id);
    QString now() const { return nowIso(clock); }
};

// Every row of one table as text (StoreFixture.cpp), and of every table the store writes.
QStringList dump(bridge::Connection& db, const QString& table);
QStringList dump(bridge::Connection& db);

} // namespace penlet::store::test
