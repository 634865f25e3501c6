/*
 * Checks splitSqlScript against a table of scripts and the statements each should yield.
 */
#include "core/bridge/SqlScript.h"

#include <gtest/gtest.h>

namespace penlet::bridge {
namespace {

struct SplitCase
{
    const char* name;
    const char* script;
    QStringList statements;
};

TEST(SqlScript, SplitsOnlyAtLineEndingSemicolons)
{
    // A semicolon splits only when nothing but spaces, tabs or CR follows it before the line feed
    // or the end. The semicolon and surrounding blanks are dropped and empty pieces vanish. A
    // semicolon mid-line stays, as the last row shows.
    const SplitCase cases[] = {
        {"empty script", "", {}},
        {"blank pieces dropped", " ;\n ;\n", {}},
        {"pragma then multi-line create",
         "PRAGMA journal_mode = WAL;\nCREATE TABLE t (\n  a TEXT,\n  b TEXT\n);",
         {QStringLiteral("PRAGMA journal_mode = WAL"), QStringLiteral("CREATE TABLE t (\n  a TEXT,\n  b TEXT\n)")}},
        {"last statement without semicolon", "SELECT 1;\nSELECT 2",
         {QStringLiteral("SELECT 1"), QStringLiteral("SELECT 2")}},
        {"spaces, tabs and CR before the line feed", "SELECT 1; \t\r\nSELECT 2;",
         {QStringLiteral("SELECT 1"), QStringLiteral("SELECT 2")}},
        {"semicolon inside a line does not split", "INSERT INTO t VALUES ('a;b'); SELECT 2;\n",
         {QStringLiteral("INSERT INTO t VALUES ('a;b'); SELECT 2")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitSqlScript(QString::fromUtf8(c.script)), c.statements) << c.name;
}

} // namespace
} // namespace penlet::bridge
