/*
 * Checks that resolveLaunchConfig merges its sources field by field, each later one winning:
 * built-in defaults, a backend.json file in the data directory, environment variables, then the
 * argument list. The steps share one environment and directory, so each check also depends on the
 * layers added before it.
 */
#include "core/common/Error.h"
#include "core/shell/LaunchConfig.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace penlet::shell {
namespace {

TEST(LaunchConfig, SourcesInOrder)
{
    test::TempDir dir;
    QProcessEnvironment env;
    // With only the data directory set, both paths derive from it and the backend falls back to
    // the local default URL with an empty key.
    env.insert(QStringLiteral("PENLET_DATA_DIR"), dir.path());
    {
        const LaunchConfig config = resolveLaunchConfig({}, env);
        EXPECT_EQ(config.databaseDir, dir.path());
        EXPECT_EQ(config.preferencesFile, dir.filePath(QStringLiteral("preferences.json")));
        EXPECT_EQ(config.backendUrl, QUrl(QStringLiteral("http://127.0.0.1:54321")));
        EXPECT_TRUE(config.backendKey.isEmpty());
    }
    QFile file(dir.filePath(QStringLiteral("backend.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"url":"https://project.example.org","key":"sb_publishable_file"})");
    file.close();
    EXPECT_EQ(resolveLaunchConfig({}, env).backendKey, QStringLiteral("sb_publishable_file"));
    // The environment key replaces the file's key while the file's URL still applies.
    env.insert(QStringLiteral("PENLET_BACKEND_KEY"), QStringLiteral("env-key"));
    const LaunchConfig fromEnv = resolveLaunchConfig({}, env);
    EXPECT_EQ(fromEnv.backendKey, QStringLiteral("env-key"));
    EXPECT_EQ(fromEnv.backendUrl, QUrl(QStringLiteral("https://project.example.org")));
    const LaunchConfig fromArgs =
        resolveLaunchConfig({QString(), QStringLiteral("http://localhost:9"), QStringLiteral("arg-key")}, env);
    EXPECT_EQ(fromArgs.backendUrl, QUrl(QStringLiteral("http://localhost:9")));
    EXPECT_EQ(fromArgs.backendKey, QStringLiteral("arg-key"));
    // A URL argument with an empty key argument throws, even though the environment and the file
    // both hold a key.
    EXPECT_THROW(resolveLaunchConfig({QString(), QStringLiteral("http://example.org"), QString()}, env), Error);
}

} // namespace
} // namespace penlet::shell
