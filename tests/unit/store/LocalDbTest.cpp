/*
 * Checks how the fixture's local store opens the database. Overlapping getDb calls share one
 * opening, and later calls reuse the open handle. An opening that fails partway through migration
 * is not kept, so the next call resumes it. A file that is not a database fails the same way on
 * every attempt and is left as it was. Wiping clears data tables but keeps _meta.
 */
#include "StoreFixture.h"

#include "core/bridge/Connection.h"
#include "core/common/Error.h"

#include <QFile>

namespace penlet::store::test {
namespace {

using bridge::Connection;

TEST_F(StoreFixture, OverlappingCallsShareOneOpening)
{
    // Both calls start before either is awaited, so the second must join the opening already in
    // progress instead of starting another; bridge.openCount stays at 1.
    auto first = local.getDb();
    auto second = local.getDb();
    const auto a = penlet::test::await(std::move(first));
    const auto b = penlet::test::await(std::move(second));
    EXPECT_EQ(a.connection(), b.connection());
    // Later calls hand out the same open handle, again and again.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(openDb().connection(), QStringLiteral("sqlite:penlet.db"));
    EXPECT_EQ(bridge.openCount(), 1);
}

TEST_F(StoreFixture, FailureMidSequenceIsResumedByTheNextOpening)
{
    // A layout-1 file whose bookkeeping refuses one marker, as a full disk might.
    seed(QStringLiteral(
        "CREATE TABLE entries (id TEXT PRIMARY KEY, date TEXT NOT NULL UNIQUE, content TEXT NOT NULL,\n"
        "  created_at TEXT NOT NULL, updated_at TEXT NOT NULL, sync_status TEXT DEFAULT 'dirty');\n"
        "INSERT INTO entries VALUES ('a1', '2024-01-02', 'body', 't', 'u', 'synced');\n"
        "CREATE TABLE _meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
        "CREATE TRIGGER refuse BEFORE INSERT ON _meta WHEN NEW.key = 'migrated_v5'\n"
        "  BEGIN SELECT RAISE(ABORT, 'disk trouble'); END;"));

    try {
        openDb();
        FAIL() << "the opening should fail";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("disk trouble"));
    }

    // Steps before the failing one stay done; the failing step is undone whole (it ran holding the
    // write lock in a transaction of its own); the stamp is not written.
    const auto direct = penlet::test::await(adapter.openDatabaseAsync(QStringLiteral("penlet.db")));
    // Opens the file through the adapter without the store's migration path, so the state left by
    // the failed opening can be inspected as it is. "<missing>" is what metaValue gives for an
    // absent key.
    penlet::test::await(direct.job([](Connection& db) {
        EXPECT_TRUE(entryColumns(db).contains(QStringLiteral("entry_type")));
        EXPECT_FALSE(entryColumns(db).contains(QStringLiteral("deleted_at")));
        EXPECT_EQ(metaValue(db, QStringLiteral("dates_iso_v4")), QStringLiteral("1"));
        EXPECT_EQ(metaValue(db, QStringLiteral("schema_version")), QStringLiteral("<missing>"));
        // Dropping the trigger lets the next opening finish. The store must retry because the
        // failed opening was not cached.
        db.run(QStringLiteral("DROP TRIGGER refuse"));
    }));

    // The resumed opening reaches schema 11 with all 16 columns. The layout-1 date is widened to
    // midnight UTC, and the old content column's text now sits in encrypted_blob.
    onDb([](Connection& db) {
        EXPECT_EQ(metaValue(db, QStringLiteral("schema_version")), QStringLiteral("11"));
        EXPECT_EQ(entryColumns(db).size(), 16);
        const auto row = db.first(QStringLiteral("SELECT * FROM entries"));
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->value(QStringLiteral("date")).toString(), QStringLiteral("2024-01-02T00:00:00.000Z"));
        EXPECT_EQ(row->value(QStringLiteral("encrypted_blob")).toString(), QStringLiteral("body"));
    });
}

TEST_F(StoreFixture, FileThatIsNotADatabaseFailsClearlyAndIsLeftAlone)
{
    {
        // The file is closed when this block ends, before the store tries to open it.
        QFile junk(dbPath());
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(8192, 'j'));
    }
    for (int attempt = 0; attempt < 2; ++attempt) { // each call tries again and fails the same way
        try {
            openDb();
            FAIL() << "the opening should fail";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("file is not a database"));
        }
    }
    QFile junk(dbPath());
    ASSERT_TRUE(junk.open(QIODevice::ReadOnly));
    // The file must match byte for byte afterwards, so a failed opening writes nothing into it.
    EXPECT_EQ(junk.readAll(), QByteArray(8192, 'j'));
}

TEST_F(StoreFixture, WipeEmptiesEveryTableButMeta)
{
    onDb([](Connection& db) {
        db.run(QStringLiteral("INSERT INTO entries (id, encrypted_blob, nonce, created_at, updated_at) "
                              "VALUES ('e', 'b', 'n', 't', 't')"));
        db.run(QStringLiteral("INSERT INTO entry_tags VALUES ('e', 'tag')"));
        db.run(QStringLiteral("INSERT INTO pending_deletions VALUES ('d', 't')"));
        db.run(QStringLiteral("INSERT INTO tag_order (parent_path, name, position, updated_at) VALUES ('', 'a', 0, 't')"));
        db.run(QStringLiteral("INSERT INTO app_settings (key, value, updated_at) VALUES ('k', 'v', 't')"));
    });
    // Each of the five data tables holds a row before the wipe. resetDbState then makes the next
    // onDb rerun its checks on the loaded connection.
    penlet::test::await(local.wipeLocalDb());
    local.resetDbState();
    onDb([](Connection& db) {
        for (const char* table : {"entries", "entry_tags", "pending_deletions", "tag_order", "app_settings"})
            EXPECT_TRUE(dump(db, QString::fromLatin1(table)).isEmpty()) << table;
        // _meta survives the wipe, so the rerun finds schema 11 and has no migration to redo.
        EXPECT_EQ(metaValue(db, QStringLiteral("schema_version")), QStringLiteral("11"));
    });
    EXPECT_EQ(bridge.openCount(), 1); // the loaded database is reused, only the checks rerun
}

} // namespace
} // namespace penlet::store::test
