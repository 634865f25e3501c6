/*
 * Tests JsonPreferenceStorage, which keeps string preferences in one JSON object file. getItem
 * returns a null QString for anything absent or unreadable, and setItem and removeItem write
 * through to disk. Two instances on one path see each other's changes when they write. Unreadable
 * files are replaced on write, and when the folder cannot be written, values are still kept for
 * the current run.
 */
#include "core/common/JsonPreferenceStorage.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace penlet {
namespace {

// ASSERT_TRUE in a void helper leaves only this helper on failure; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(JsonPreferenceStorage, WhatAFileOnDiskReadsAs)
{
    struct Case
    {
        const char* label;
        std::optional<QByteArray> content; // nothing: no file
        const char* key;
        std::optional<const char*> expected; // nothing: absent
    };
    // Any file that is not a JSON object reads as empty. Inside one, only string members count,
    // and other types read as absent.
    const Case cases[] = {
        {"no file", std::nullopt, "penlet.editorFontSize", std::nullopt},
        {"empty file", QByteArray(), "a", std::nullopt},
        {"malformed JSON", QByteArray("{\"a\":\"1\""), "a", std::nullopt},
        {"an array", QByteArray("[\"a\"]"), "a", std::nullopt},
        {"binary garbage", QByteArray("\x00\xff\xfe", 3), "a", std::nullopt},
        {"string member", QByteArray(R"({"a":"1","b":2})"), "a", "1"},
        {"number member is skipped", QByteArray(R"({"a":"1","b":2})"), "b", std::nullopt},
        {"null member is skipped", QByteArray(R"({"a":null})"), "a", std::nullopt},
        {"empty string is a value", QByteArray(R"({"a":""})"), "a", ""},
        {"text kept unchanged", QByteArray(R"({"k":" é\n\u0000 "})"), "k", " \xc3\xa9\n"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        if (c.content)
            writeFile(path, *c.content);
        const JsonPreferenceStorage storage(path);
        const QString value = storage.getItem(QString::fromUtf8(c.key));
        if (!c.expected) {
            EXPECT_TRUE(value.isNull()) << c.label;
        } else if (QByteArray(c.label) == "text kept unchanged") {
            EXPECT_EQ(value, QStringLiteral(" é\n") + QChar(0) + u' ') << c.label;
        } else {
            EXPECT_EQ(value, QString::fromUtf8(*c.expected)) << c.label;
            // An empty string member must stay distinct from absence by being non-null.
            EXPECT_FALSE(value.isNull()) << c.label;
        }
    }
}

TEST(JsonPreferenceStorage, WritesSurviveReopeningAndReplaceUnreadableFiles)
{
    test::TempDir dir;
    // The nested folder does not exist yet; writing creates it.
    const QString path = dir.filePath(QStringLiteral("nested/preferences.json"));
    {
        JsonPreferenceStorage storage(path);
        storage.setItem(QStringLiteral("penlet.editorFontSize"), QStringLiteral("19"));
        storage.setItem(QStringLiteral("gone"), QStringLiteral("x"));
        storage.removeItem(QStringLiteral("gone"));
        storage.removeItem(QStringLiteral("never-there"));
    }
    JsonPreferenceStorage reopened(path);
    EXPECT_EQ(reopened.getItem(QStringLiteral("penlet.editorFontSize")), QStringLiteral("19"));
    EXPECT_TRUE(reopened.getItem(QStringLiteral("gone")).isNull());
    // No temporary files are left beside it.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("nested"))).entryList(QDir::Files), QStringList{QStringLiteral("preferences.json")});
    // The file must not be readable by group or others.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    writeFile(path, "not json");
    JsonPreferenceStorage broken(path);
    // A write over an unreadable file replaces it with a fresh object.
    broken.setItem(QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(JsonPreferenceStorage(path).getItem(QStringLiteral("a")), QStringLiteral("b"));
}

// The app and penlet-cli keep one file: a change by one must not undo the other's.
TEST(JsonPreferenceStorage, ProcessesSharingTheFileKeepEachOthersChanges)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    JsonPreferenceStorage app(path);
    JsonPreferenceStorage cli(path);
    app.setItem(QStringLiteral("other"), QStringLiteral("kept"));
    cli.setItem(QStringLiteral("session"), QStringLiteral("rotated"));
    app.setItem(QStringLiteral("theme"), QStringLiteral("dark"));
    // app's write merged in cli's earlier change, so app sees it without a reload.
    EXPECT_EQ(app.getItem(QStringLiteral("session")), QStringLiteral("rotated")); // seen while writing
    // cli removes a key it never read, and the removal still reaches the file.
    cli.removeItem(QStringLiteral("theme")); // never read by this one, but on disk
    const JsonPreferenceStorage onDisk(path);
    EXPECT_EQ(onDisk.getItem(QStringLiteral("session")), QStringLiteral("rotated"));
    EXPECT_EQ(onDisk.getItem(QStringLiteral("other")), QStringLiteral("kept"));
    EXPECT_TRUE(onDisk.getItem(QStringLiteral("theme")).isNull());
    // The reload makes app read the file again, picking up cli's removal.
    app.reload();
    EXPECT_TRUE(app.getItem(QStringLiteral("theme")).isNull());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("preferences.json")});
}

TEST(JsonPreferenceStorage, UnwritableFolderKeepsValuesForThisRun)
{
    test::TempDir dir;
    writeFile(dir.filePath(QStringLiteral("blocker")), "file, not folder");
    // The parent path is a file, so the folder cannot be created and the write fails.
    JsonPreferenceStorage storage(dir.filePath(QStringLiteral("blocker/preferences.json")));
    storage.setItem(QStringLiteral("a"), QStringLiteral("1"));
    // The value is still returned from memory.
    EXPECT_EQ(storage.getItem(QStringLiteral("a")), QStringLiteral("1"));
}

} // namespace
} // namespace penlet
