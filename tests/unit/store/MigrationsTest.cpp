/*
 * Checks runMigrations, which brings a SQLite file from any earlier layout to schema 11. Legacy
 * layouts come from the SQL scripts below and are migrated either directly on a Connection or
 * through StoreFixture's openDb; the results are checked for tables, ordered columns, indexes,
 * _meta markers and row values. The markers dates_iso_v4 and migrated_v5 record one-time data
 * steps, so later runs skip them. schema_version is written as 11 even when the stored value is
 * higher. A concurrent test runs the migrations from four threads on one file.
 */
#include "StoreFixture.h"

#include "core/bridge/Connection.h"
#include "core/store/Migrations.h"

#include <string>
#include <thread>
#include <vector>

namespace penlet::store::test {
namespace {

using bridge::Connection;

// The entries columns in table order. Comparing ordered lists means that a column placed in
// another position, or missing, fails the test.
const QStringList kCurrentColumns = {
    QStringLiteral("id"), QStringLiteral("date"), QStringLiteral("entry_type"), QStringLiteral("encrypted_blob"),
    QStringLiteral("nonce"), QStringLiteral("created_at"), QStringLiteral("updated_at"),
    QStringLiteral("sync_status"), QStringLiteral("deleted_at"), QStringLiteral("icon"),
    QStringLiteral("base_updated_at"), QStringLiteral("conflict_remote_blob"),
    QStringLiteral("conflict_remote_nonce"), QStringLiteral("conflict_remote_updated_at"),
    QStringLiteral("tags_indexed_at"), QStringLiteral("pinned_at")};

// The first release: one entry per day, a unique date and a plaintext body.
const QString kLayout1 = QStringLiteral(
    "CREATE TABLE entries (id TEXT PRIMARY KEY, date TEXT NOT NULL UNIQUE, content TEXT NOT NULL,\n"
    "  created_at TEXT NOT NULL, updated_at TEXT NOT NULL, sync_status TEXT DEFAULT 'dirty');\n"
    "INSERT INTO entries VALUES ('a1', '2024-01-02', '# Day one', '2024-01-02T08:00:00.000Z', "
    "'2024-01-02T09:00:00.000Z', 'synced');\n"
    "INSERT INTO entries VALUES ('a2', '2024-01-03', 'second; day', '2024-01-03T08:00:00.000Z', "
    "'2024-01-03T09:00:00.000Z', 'dirty');\n");

// Envelope columns, still one entry per day.
const QString kLayout2 = QStringLiteral(
    "CREATE TABLE _meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "INSERT INTO _meta VALUES ('schema_version', '2');\n"
    "CREATE TABLE entries (id TEXT PRIMARY KEY, date TEXT NOT NULL, encrypted_blob TEXT NOT NULL,\n"
    "  nonce TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, sync_status TEXT DEFAULT 'dirty');\n"
    "CREATE UNIQUE INDEX idx_entries_date ON entries(date);\n"
    "INSERT INTO entries VALUES ('b1', '2024-02-01', 'Y2lwaGVy', 'bm9uY2U=', '2024-02-01T08:00:00.000Z', "
    "'2024-02-01T09:00:00.000Z', 'synced');\n");

// Entry types and optional dates, before the trash and the tag index.
const QString kLayout3 = QStringLiteral(
    "CREATE TABLE _meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "INSERT INTO _meta VALUES ('schema_version', '3');\n"
    "CREATE TABLE entries (id TEXT PRIMARY KEY, date TEXT, entry_type TEXT NOT NULL DEFAULT 'journal',\n"
    "  encrypted_blob TEXT NOT NULL, nonce TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL,\n"
    "  sync_status TEXT DEFAULT 'dirty');\n"
    "CREATE INDEX idx_entries_date_type ON entries(date, entry_type);\n"
    "INSERT INTO entries VALUES ('c1', '2024-03-01', 'journal', 'x', 'n', 't0', '2024-03-01T10:00:00.000Z', 'synced');\n"
    "INSERT INTO entries VALUES ('c2', '2024-03-02T12:00:00.000Z', 'journal', 'x', 'n', 't0', 'u2', 'dirty');\n"
    "INSERT INTO entries VALUES ('c3', NULL, 'note', 'x', 'n', 't0', 'u3', 'synced');\n"
    "INSERT INTO entries VALUES ('c4', '2024-3-4', 'journal', 'x', 'n', 't0', 'u4', 'dirty');\n"
    "INSERT INTO entries VALUES ('c5', '2024-03T05', 'journal', 'x', 'n', 't0', 'u5', 'dirty');\n");

TEST_F(StoreFixture, FreshDatabaseGetsTheWholeLayout)
{
    onDb([](Connection& db) {
        // The six expected table names, in the order tableNames returns them.
        EXPECT_EQ(tableNames(db), (QStringList{QStringLiteral("_meta"), QStringLiteral("app_settings"),
                                               QStringLiteral("entries"), QStringLiteral("entry_tags"),
                                               QStringLiteral("pending_deletions"), QStringLiteral("tag_order")}));
        const QStringList indexes = indexNames(db);
        for (const char* name : {"idx_entries_date_type", "idx_entry_tags_tag", "idx_tag_order_parent",
                                 "idx_tag_order_dirty"})
            EXPECT_TRUE(indexes.contains(QString::fromLatin1(name))) << name;
        EXPECT_EQ(entryColumns(db), kCurrentColumns);
        EXPECT_EQ(metaValue(db, QStringLiteral("schema_version")), QStringLiteral("11"));
        EXPECT_EQ(metaValue(db, QStringLiteral("dates_iso_v4")), QStringLiteral("1"));
        EXPECT_EQ(metaValue(db, QStringLiteral("migrated_v5")), QStringLiteral("1"));
        // A fresh database must also be switched to WAL journaling.
        EXPECT_EQ(db.first(QStringLiteral("PRAGMA journal_mode"))->value(QStringLiteral("journal_mode")),
                  QVariant(QStringLiteral("wal")));
    });
}

TEST_F(StoreFixture, ReopeningACurrentDatabaseChangesNothing)
{
    seed(kLayout3);
    openDb();
    const auto before = onDb([](Connection& db) { return dump(db, QStringLiteral("entries")); });
    for (int i = 0; i < 2; ++i) {
        // resetDbState forces the next openDb to run all the checks again on an already current
        // file. The entries dump must stay identical, so no step rewrites data on a rerun.
        local.resetDbState();
        openDb();
    }
    onDb([&](Connection& db) {
        EXPECT_EQ(dump(db, QStringLiteral("entries")), before);
        EXPECT_EQ(metaValue(db, QStringLiteral("schema_version")), QStringLiteral("11"));
    });
}

TEST_F(StoreFixture, HigherStampIsWrittenBackAsEleven)
{
    // A stamp above 11 does not stop the opening. The migrations finish the layout and write the
    // stamp back as 11.
    seed(kLayout3 + QStringLiteral("UPDATE _meta SET value = '14' WHERE key = 'schema_version';"));
    onDb([](Connection& db) {
        EXPECT_EQ(metaValue(db, QStringLiteral("schema_version")), QStringLiteral("11"));
        EXPECT_EQ(entryColumns(db), kCurrentColumns);
    });
}

// One seed script per case, named for SCOPED_TRACE.
struct LegacyCase
{
    const char* name;
    QString script;
};

TEST(Migrations, Layout1And2KeepEveryRowThroughBothRebuilds)
{
    const LegacyCase cases[] = {
        {"layout 1 without a stamp", kLayout1},
        {"layout 1 stamped 1", kLayout1 + QStringLiteral("CREATE TABLE _meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
                                                         "INSERT INTO _meta VALUES ('schema_version', '1');")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        penlet::test::TempDir dir;
        auto db = Connection::open(dir.filePath(QStringLiteral("penlet.db")));
        db->execScript(c.script);
        runMigrations(*db);

        EXPECT_EQ(entryColumns(*db), kCurrentColumns);
        const auto rows = db->all(QStringLiteral("SELECT * FROM entries ORDER BY id"));
        ASSERT_EQ(rows.size(), 2);
        // The old content text is carried into encrypted_blob unchanged; the semicolon inside
        // "second; day" must survive the table rebuilds.
        EXPECT_EQ(rows[0].value(QStringLiteral("encrypted_blob")).toString(), QStringLiteral("# Day one"));
        EXPECT_EQ(rows[1].value(QStringLiteral("encrypted_blob")).toString(), QStringLiteral("second; day"));
        for (const auto& row : rows) {
            // Every migrated row gets the nonce text "PLAINTEXT", type journal and no tag-index
            // time.
            EXPECT_EQ(row.value(QStringLiteral("nonce")).toString(), QStringLiteral("PLAINTEXT"));
            EXPECT_EQ(row.value(QStringLiteral("entry_type")).toString(), QStringLiteral("journal"));
            EXPECT_FALSE(row.value(QStringLiteral("tags_indexed_at")).isValid());
        }
        EXPECT_EQ(rows[0].value(QStringLiteral("date")).toString(), QStringLiteral("2024-01-02T00:00:00.000Z"));
        // Synced rows are based on their own version; dirty ones wait to be pushed as new.
        EXPECT_EQ(rows[0].value(QStringLiteral("base_updated_at")).toString(), QStringLiteral("2024-01-02T09:00:00.000Z"));
        EXPECT_FALSE(rows[1].value(QStringLiteral("base_updated_at")).isValid());
        // The old unique index on date is gone; the insert below, on a date already used by a1,
        // must succeed.
        EXPECT_FALSE(indexNames(*db).contains(QStringLiteral("idx_entries_date")));
        // Several entries may share a day now.
        EXPECT_NO_THROW(db->run(QStringLiteral("INSERT INTO entries (id, date, encrypted_blob, nonce, created_at, "
                                               "updated_at) VALUES ('z', '2024-01-02T00:00:00.000Z', 'b', 'n', 't', 't')")));
    }
}

TEST(Migrations, Layout2RebuildsIntoEntryTypes)
{
    penlet::test::TempDir dir;
    auto db = Connection::open(dir.filePath(QStringLiteral("penlet.db")));
    db->execScript(kLayout2);
    runMigrations(*db);
    EXPECT_EQ(entryColumns(*db), kCurrentColumns);
    EXPECT_EQ(dump(*db, QStringLiteral("entries")).size(), 1);
    const auto row = db->first(QStringLiteral("SELECT * FROM entries"));
    // The layout-2 blob and nonce are opaque values that must come through the rebuild unchanged.
    EXPECT_EQ(row->value(QStringLiteral("encrypted_blob")).toString(), QStringLiteral("Y2lwaGVy"));
    EXPECT_EQ(row->value(QStringLiteral("nonce")).toString(), QStringLiteral("bm9uY2U="));
    EXPECT_EQ(row->value(QStringLiteral("entry_type")).toString(), QStringLiteral("journal"));
    // The unique date index of layout 2 is dropped as well.
    EXPECT_FALSE(indexNames(*db).contains(QStringLiteral("idx_entries_date")));
}

TEST(Migrations, WidensOnlyDateOnlyValuesAndOnlyOnce)
{
    penlet::test::TempDir dir;
    auto db = Connection::open(dir.filePath(QStringLiteral("penlet.db")));
    db->execScript(kLayout3);
    runMigrations(*db);
    auto dateOf = [&](const char* id) {
        const auto v = db->first(QStringLiteral("SELECT date FROM entries WHERE id = ?"), {QString::fromLatin1(id)})
                           ->value(QStringLiteral("date"));
        return v.isValid() ? v.toString() : QStringLiteral("NULL");
    };
    // Widening applies only to values that are exactly ten characters long and contain no T. Here
    // 2024-03-01 becomes midnight UTC, and the cases below, each noted with its reason, stay as
    // stored.
    EXPECT_EQ(dateOf("c1"), QStringLiteral("2024-03-01T00:00:00.000Z"));
    EXPECT_EQ(dateOf("c2"), QStringLiteral("2024-03-02T12:00:00.000Z")); // holds a T
    EXPECT_EQ(dateOf("c3"), QStringLiteral("NULL"));
    EXPECT_EQ(dateOf("c4"), QStringLiteral("2024-3-4"));                 // not ten characters
    EXPECT_EQ(dateOf("c5"), QStringLiteral("2024-03T05"));               // ten characters with a T

    // A date-only value written after the widening is never widened again.
    db->run(QStringLiteral("UPDATE entries SET date = '2024-03-09' WHERE id = 'c1'"));
    // The second run finds the widening already recorded and leaves c1's new date-only value as it
    // is.
    runMigrations(*db);
    EXPECT_EQ(dateOf("c1"), QStringLiteral("2024-03-09"));
}

TEST(Migrations, StampsBaseTimesOfSyncedRowsAndTagIndexTimesOfTaggedRows)
{
    penlet::test::TempDir dir;
    auto db = Connection::open(dir.filePath(QStringLiteral("penlet.db")));
    // A layout-5 database: trash and tag index exist, nothing later.
    db->execScript(kLayout3 + QStringLiteral(
        "INSERT INTO _meta VALUES ('dates_iso_v4', '1');\n"
        "INSERT INTO _meta VALUES ('migrated_v5', '1');\n"
        "UPDATE _meta SET value = '5' WHERE key = 'schema_version';\n"
        "ALTER TABLE entries ADD COLUMN deleted_at TEXT;\n"
        "CREATE TABLE entry_tags (entry_id TEXT NOT NULL, tag TEXT NOT NULL, PRIMARY KEY (entry_id, tag));\n"
        "INSERT INTO entry_tags VALUES ('c2', 'work');\n"
        "INSERT INTO entry_tags VALUES ('c2', 'work/x');\n"));
    runMigrations(*db);

    EXPECT_EQ(entryColumns(*db), kCurrentColumns);
    const auto rows = db->all(QStringLiteral("SELECT id, base_updated_at, tags_indexed_at, updated_at FROM entries ORDER BY id"));
    QStringList base, indexed;
    for (const auto& row : rows) {
        base.append(row.value(QStringLiteral("base_updated_at")).isValid() ? row.value(QStringLiteral("base_updated_at")).toString() : QStringLiteral("-"));
        indexed.append(row.value(QStringLiteral("tags_indexed_at")).isValid() ? row.value(QStringLiteral("tags_indexed_at")).toString() : QStringLiteral("-"));
    }
    // base_updated_at is copied from updated_at for the synced rows c1 and c3 only; the dirty rows
    // c2, c4 and c5 get none.
    EXPECT_EQ(base, (QStringList{QStringLiteral("2024-03-01T10:00:00.000Z"), QStringLiteral("-"), QStringLiteral("u3"),
                                 QStringLiteral("-"), QStringLiteral("-")}));
    // Only c2 has tag rows, so only c2 gets tags_indexed_at, taken from its updated_at "u2"; its
    // two tags give one stamp.
    EXPECT_EQ(indexed, (QStringList{QStringLiteral("-"), QStringLiteral("u2"), QStringLiteral("-"), QStringLiteral("-"),
                                    QStringLiteral("-")}));
    // The legacy date stays: widening was recorded as done before.
    EXPECT_EQ(db->first(QStringLiteral("SELECT date FROM entries WHERE id = 'c1'"))->value(QStringLiteral("date")).toString(),
              QStringLiteral("2024-03-01"));
}

TEST(Migrations, FreshAndMigratedDatabasesHaveIdenticalColumns)
{
    penlet::test::TempDir dir;
    auto fresh = Connection::open(dir.filePath(QStringLiteral("fresh.db")));
    runMigrations(*fresh);
    auto old = Connection::open(dir.filePath(QStringLiteral("old.db")));
    old->execScript(kLayout1);
    runMigrations(*old);
    // Compares each column's name, type, not-null flag, default and key position in declared
    // order, so a rebuilt table must match a freshly created one exactly, not merely hold the same
    // column names.
    const QString shape = QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid");
    for (const char* table : {"entries", "entry_tags", "pending_deletions", "tag_order", "app_settings", "_meta"}) {
        const QString name = QString::fromLatin1(table);
        EXPECT_EQ(fresh->all(shape, {name}), old->all(shape, {name})) << table;
    }
}

// Several processes (the app and penlet-cli instances) may open one new or old database at once:
// each must find the layout complete, none may fail on a step another has just taken.
TEST(Migrations, ConnectionsOpeningOneDatabaseAtOnceEachFindItComplete)
{
    // An empty script means a fresh file with no seed. Rounds alternate between that and layout 1,
    // so each is raced four times.
    const QString layouts[] = {QString(), kLayout1};
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        penlet::test::TempDir dir;
        const QString path = dir.filePath(QStringLiteral("penlet.db"));
        const QString& seedScript = layouts[round % 2];
        if (!seedScript.isEmpty())
            Connection::open(path)->execScript(seedScript);
        // Each thread writes only its own slot, so no lock is needed; an empty string means that
        // thread's migration succeeded.
        std::vector<std::string> failures(4);
        std::vector<std::thread> openers;
        for (std::size_t i = 0; i < failures.size(); ++i) {
            openers.emplace_back([&, i] {
                try {
                    auto db = Connection::open(path);
                    runMigrations(*db);
                } catch (const std::exception& error) {
                    failures[i] = error.what();
                }
            });
        }
        for (auto& opener : openers)
            opener.join();
        for (const auto& failure : failures)
            EXPECT_EQ(failure, std::string());
        auto db = Connection::open(path);
        EXPECT_EQ(entryColumns(*db), kCurrentColumns);
        // A fresh file must end with no rows and the layout-1 file with exactly its two, so
        // overlapping migrations neither lose nor duplicate rows.
        EXPECT_EQ(dump(*db, QStringLiteral("entries")).size(), seedScript.isEmpty() ? 0 : 2);
    }
}

} // namespace
} // namespace penlet::store::test
