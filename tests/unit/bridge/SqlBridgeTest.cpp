/*
 * Exercises SqlBridge through DatabaseAdapter against real SQLite files in a temporary folder.
 * Opening creates the folder and file, and DatabaseHandle methods run statements with bound
 * parameters and hand back rows as name-to-QVariant maps. Failures surface as Error carrying
 * SQLite's own text. Loads are shared per database name and counted by openCount, so repeated or
 * overlapping opens and retries after a failed load can be checked. Jobs queued on one handle run
 * in arrival order, which keeps a transaction's statements together.
 */
#include "core/bridge/DatabaseAdapter.h"
#include "core/common/Error.h"
#include "support/Await.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace penlet::bridge {
namespace {

// Awaits the pending result and returns the message of the Error it failed with, or a marker text
// when it succeeded, so an expected failure compares as a plain string.
QString errorOf(auto&& pending)
{
    try {
        test::await(std::move(pending));
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

class SqlBridgeTest : public ::testing::Test
{
protected:
    // Members are built top to bottom, so the temporary folder exists as an object before the
    // bridge takes a path from it, and the bridge before the adapter that is given it.
    test::TempDir dir;
    SqlBridge bridge{dir.filePath(QStringLiteral("data"))};
    DatabaseAdapter adapter{bridge};

    // Blocks until the adapter's open finishes; the default name t.db appears as the file
    // data/t.db and as the connection sqlite:t.db.
    DatabaseHandle open(const QString& name = QStringLiteral("t.db"))
    {
        return test::await(adapter.openDatabaseAsync(name));
    }
};

TEST_F(SqlBridgeTest, CreatesFolderAndFileAndRunsStatements)
{
    const DatabaseHandle db = open();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("data/t.db"))));

    test::await(db.execAsync(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, score REAL);")));
    const RunResult inserted = test::await(
        db.runAsync(QStringLiteral("INSERT INTO t (name, score) VALUES (?, ?)"), {QStringLiteral("a"), 1.5}));
    // The first row inserted into an empty table with an INTEGER PRIMARY KEY gets rowid 1.
    EXPECT_EQ(inserted.lastInsertRowId, 1);
    EXPECT_EQ(inserted.changes, 1);

    const RunResult none = test::await(
        db.runAsync(QStringLiteral("UPDATE t SET name = 'x' WHERE id = ?"), {42}));
    // An UPDATE that matches no row is not an error; it reports zero changes.
    EXPECT_EQ(none.changes, 0);

    EXPECT_FALSE(test::await(db.getFirstAsync(QStringLiteral("SELECT * FROM t WHERE id = 42"))).has_value());
    EXPECT_TRUE(test::await(db.getAllAsync(QStringLiteral("SELECT * FROM t WHERE id = 42"))).isEmpty());
}

TEST_F(SqlBridgeTest, BindsAndReturnsEveryType)
{
    const DatabaseHandle db = open();
    test::await(db.execAsync(QStringLiteral("CREATE TABLE v (t TEXT, i INTEGER, r REAL, n TEXT);")));
    // 1 << 40 is 1099511627776, beyond 32 bits, so the integer must survive as 64-bit; an empty
    // QVariant binds SQL NULL.
    test::await(db.runAsync(QStringLiteral("INSERT INTO v VALUES (?, ?, ?, ?)"),
                               {QStringLiteral("héllo ✓"), qint64(1) << 40, 0.25, QVariant()}));
    const auto row = test::await(
        db.getFirstAsync(QStringLiteral("SELECT t, i, r, n, COUNT(*) AS count FROM v")));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->value(QStringLiteral("t")), QVariant(QStringLiteral("héllo ✓")));
    EXPECT_EQ(row->value(QStringLiteral("i")).toLongLong(), qint64(1) << 40);
    // Integers come back as qlonglong, not int or double.
    EXPECT_EQ(row->value(QStringLiteral("i")).metaType().id(), QMetaType::LongLong);
    EXPECT_DOUBLE_EQ(row->value(QStringLiteral("r")).toDouble(), 0.25);
    // NULL reads back as an invalid QVariant rather than an empty string.
    EXPECT_FALSE(row->value(QStringLiteral("n")).isValid());
    EXPECT_EQ(row->value(QStringLiteral("count")).toLongLong(), 1);

    // An integer parameter works where SQLite needs one.
    const auto limited = test::await(
        db.getAllAsync(QStringLiteral("SELECT t FROM v LIMIT ? OFFSET ?"), {1, 0}));
    EXPECT_EQ(limited.size(), 1);
}

TEST_F(SqlBridgeTest, ErrorsCarrySqliteTextsUnchanged)
{
    const DatabaseHandle db = open();
    EXPECT_EQ(errorOf(db.runAsync(QStringLiteral("SELEC 1"))), QStringLiteral("near \"SELEC\": syntax error"));
    EXPECT_EQ(errorOf(db.getAllAsync(QStringLiteral("SELECT * FROM missing"))),
              QStringLiteral("no such table: missing"));
    test::await(db.execAsync(QStringLiteral("CREATE TABLE u (k TEXT PRIMARY KEY);")));
    test::await(db.runAsync(QStringLiteral("INSERT INTO u VALUES ('a')")));
    EXPECT_EQ(errorOf(db.runAsync(QStringLiteral("INSERT INTO u VALUES ('a')"))),
              QStringLiteral("UNIQUE constraint failed: u.k"));
    // A BLOB in a result row is refused with an error instead of being converted.
    EXPECT_EQ(errorOf(db.getAllAsync(QStringLiteral("SELECT x'00' AS b"))),
              QStringLiteral("unsupported datatype: BLOB"));

    // A handle built by hand for a connection that was never loaded fails on each call, and the
    // error names the connection.
    const DatabaseHandle ghost(&bridge, QStringLiteral("sqlite:never.db"));
    EXPECT_EQ(errorOf(ghost.runAsync(QStringLiteral("SELECT 1"))),
              QStringLiteral("database sqlite:never.db not loaded"));
    // A connection string with another scheme is refused by load.
    EXPECT_EQ(errorOf(bridge.load(QStringLiteral("mysql:x"))),
              QStringLiteral("invalid connection url: mysql:x"));
}

TEST_F(SqlBridgeTest, ScriptStopsAtFirstFailureKeepingEarlierStatements)
{
    const DatabaseHandle db = open();
    // Statements run one by one: table a is created, the INSERT fails, and table b is never
    // reached, with no rollback of a.
    EXPECT_EQ(errorOf(db.execAsync(QStringLiteral("CREATE TABLE a (x);\nINSERT INTO nope VALUES (1);\nCREATE TABLE b (x);"))),
              QStringLiteral("no such table: nope"));
    const auto tables = test::await(
        db.getAllAsync(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")));
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables[0].value(QStringLiteral("name")).toString(), QStringLiteral("a"));
}

TEST_F(SqlBridgeTest, SeveralStatementsOnOneLineAllRun)
{
    const DatabaseHandle db = open();
    // Unlike splitSqlScript, which splits only at line ends, execution still runs every statement
    // in one piece.
    test::await(db.execAsync(QStringLiteral("CREATE TABLE a (x); CREATE TABLE b (x);")));
    // Parameters are consumed in order across statements: 1 goes to a, and 2 and 3 go to b.
    test::await(db.runAsync(QStringLiteral("INSERT INTO a VALUES (?); INSERT INTO b VALUES (?), (?);"),
                            {1, 2, 3}));
    const auto rows = test::await(db.getAllAsync(QStringLiteral("SELECT x FROM a UNION ALL SELECT x FROM b")));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].value(QStringLiteral("x")).toInt(), 3);
}

TEST_F(SqlBridgeTest, OverlappingOpensShareOneLoad)
{
    // Both opens start before either is awaited, so the second finds the first load still running.
    auto first = adapter.openDatabaseAsync(QStringLiteral("t.db"));
    auto second = adapter.openDatabaseAsync(QStringLiteral("t.db"));
    EXPECT_EQ(test::await(std::move(first)).connection(), QStringLiteral("sqlite:t.db"));
    EXPECT_EQ(test::await(std::move(second)).connection(), QStringLiteral("sqlite:t.db"));
    open(); // a later open reuses the finished load
    // One load serves all three opens of the same name.
    EXPECT_EQ(bridge.openCount(), 1);
}

TEST(SqlBridgeLoad, FailedLoadIsRetriedByTheNextOpen)
{
    test::TempDir dir;
    // The data folder's path is taken by a plain file, so nothing can be created there.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    SqlBridge bridge(blocked);
    DatabaseAdapter adapter(bridge);
    // The failure carries SQLite's own text.
    EXPECT_EQ(errorOf(adapter.openDatabaseAsync(QStringLiteral("t.db"))), QStringLiteral("unable to open database file"));

    ASSERT_TRUE(QFile::remove(blocked));
    const DatabaseHandle db = test::await(adapter.openDatabaseAsync(QStringLiteral("t.db")));
    // openCount counts the failed attempt too: one failure plus one success gives 2, so a failed
    // load is not kept and reused.
    EXPECT_EQ(bridge.openCount(), 2);
    EXPECT_NO_THROW(test::await(db.runAsync(QStringLiteral("CREATE TABLE t (x)"))));
}

TEST_F(SqlBridgeTest, JobsRunInArrivalOrderSoGroupsStayAtomic)
{
    const DatabaseHandle db = open();
    test::await(db.execAsync(QStringLiteral("CREATE TABLE log (n INTEGER);")));
    // A transaction group in one job and single statements queued around it never interleave.
    QList<QFuture<void>> jobs;
    for (int i = 0; i < 50; ++i) {
        // Fifty jobs are queued without waiting. Job i writes 2i and 2i+1 inside one transaction,
        // so the rows read back in rowid order must be exactly 0 to 99.
        jobs.append(db.job([i](Connection& c) {
            c.transaction([&] {
                c.run(QStringLiteral("INSERT INTO log VALUES (?)"), {i * 2});
                c.run(QStringLiteral("INSERT INTO log VALUES (?)"), {i * 2 + 1});
            });
        }));
    }
    for (auto& job : jobs)
        job.waitForFinished();
    const auto rows = test::await(db.getAllAsync(QStringLiteral("SELECT n FROM log ORDER BY rowid")));
    ASSERT_EQ(rows.size(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(rows[i].value(QStringLiteral("n")).toInt(), i);
}

TEST_F(SqlBridgeTest, TransactionRollsBackWhenItsBodyThrows)
{
    const DatabaseHandle db = open();
    test::await(db.execAsync(QStringLiteral("CREATE TABLE t (x TEXT);")));
    // The transaction rethrows its body's error out of the job, and the first INSERT is undone.
    EXPECT_EQ(errorOf(db.job([](Connection& c) {
                  c.transaction([&] {
                      c.run(QStringLiteral("INSERT INTO t VALUES ('kept?')"));
                      c.run(QStringLiteral("INSERT INTO missing VALUES (1)"));
                  });
              })),
              QStringLiteral("no such table: missing"));
    EXPECT_TRUE(test::await(db.getAllAsync(QStringLiteral("SELECT * FROM t"))).isEmpty());
    // The connection is usable again afterwards (no transaction left open).
    EXPECT_NO_THROW(test::await(db.runAsync(QStringLiteral("BEGIN"))));
    EXPECT_NO_THROW(test::await(db.runAsync(QStringLiteral("COMMIT"))));
}

TEST_F(SqlBridgeTest, FileThatIsNotSqliteGivesSqlitesError)
{
    // The folder is made by hand so the non-SQLite file can be placed in it before the first open.
    QDir().mkpath(bridge.directory());
    QFile junk(QDir(bridge.directory()).filePath(QStringLiteral("junk.db")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // Opening succeeds; SQLite reports the bad file only on the first query.
    const DatabaseHandle db = open(QStringLiteral("junk.db"));
    EXPECT_EQ(errorOf(db.getAllAsync(QStringLiteral("SELECT * FROM sqlite_master"))),
              QStringLiteral("file is not a database"));
    QFile check(junk.fileName());
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray(4096, 'x')); // untouched
}

} // namespace
} // namespace penlet::bridge
