/*
 * Tests the synced settings. readSyncedSettings builds them from local preference storage, falling
 * back per field to its default when a value is missing or not allowed. acceptRowValue judges a
 * value that comes from a settings row and returns nothing unless the value is exactly allowed.
 * clampEditorFontSize rounds and bounds sizes. The last test holds back one row read of
 * AppStore::hydrateSyncedSettings, to show that a setting changed during hydration keeps its newer
 * value.
 */
#include "core/shell/SyncedSettings.h"
#include "MemoryStorage.h"

#include "core/common/MemoryPreferenceStorage.h"
#include "core/shell/AppStore.h"
#include "support/Await.h"

#include <QCoroFuture>
#include <QPromise>

#include <gtest/gtest.h>

namespace penlet::shell {
namespace {

TEST(SyncedSettings, FreshDeviceHasTheDefaults)
{
    // Empty storage yields exactly a default-constructed SyncedSettings; the checks below pin what
    // those defaults are.
    const SyncedSettings s = readSyncedSettings(test::MemoryStorage());
    EXPECT_EQ(s, SyncedSettings());
    EXPECT_EQ(s.editorViewMode, QStringLiteral("simple"));
    EXPECT_FALSE(s.showLineNumbers);
    EXPECT_EQ(s.editorMaxWidth, QStringLiteral("wide"));
    EXPECT_TRUE(s.editorTextWrap);
    EXPECT_EQ(s.editorFontSize, 17);
    EXPECT_EQ(s.productFontId + u'/' + s.editorFontId + u'/' + s.monoFontId, QStringLiteral("lexend/lexend/jetbrains"));
    EXPECT_EQ(s.notesSortKey + u' ' + s.notesSortDir + u' ' + s.tagsSortMode, QStringLiteral("editTime desc name"));
    EXPECT_EQ(s.dateTimeFormat, QStringLiteral("verbose-12h"));
}

TEST(SyncedSettings, LocalReadingRules)
{
    // Local values are matched case-sensitively: "RAW" gives the default "simple". Booleans accept
    // only "true" or "false". Font ids must come from the list of their own kind, so a mono id as
    // a product font falls back. For the font size, "15px" reads as 15, " 9" reads as 9 and is
    // raised to 13, "40" is lowered to 22, and text with no number, or nothing at all, gives the
    // default 17.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"editorViewMode", "raw", "raw"},          {"editorViewMode", "RAW", "simple"},
        {"showLineNumbers", "true", "true"},        {"showLineNumbers", "yes", "false"},
        {"editorMaxWidth", "narrow", "narrow"},     {"editorMaxWidth", "huge", "wide"},
        {"editorTextWrap", "false", "false"},       {"editorTextWrap", "no", "true"},
        {"editorFontSize", "40", "22"},             {"editorFontSize", "abc", "17"},
        {"editorFontSize", "15px", "15"},           {"editorFontSize", " 9", "13"},
        {"editorFontSize", "-3", "13"},             {"editorFontSize", "", "17"},
        {"productFontId", "poppins", "poppins"},    {"productFontId", "jetbrains", "lexend"},
        {"monoFontId", "fira", "fira"},             {"monoFontId", "inter", "jetbrains"},
        {"notesSortKey", "name", "name"},           {"notesSortKey", "size", "editTime"},
        {"notesSortDir", "asc", "asc"},             {"notesSortDir", "up", "desc"},
        {"tagsSortMode", "custom", "custom"},       {"tagsSortMode", "x", "name"},
        {"dateTimeFormat", "iso", "iso"},           {"dateTimeFormat", "rfc", "verbose-12h"},
    };
    for (const auto& [name, stored, expected] : cases) {
        test::MemoryStorage storage;
        // preferenceKey maps a setting name to its storage key; settingText reads the field back
        // as text, so one table covers every type.
        storage.setItem(preferenceKey(QString::fromUtf8(name)), QString::fromUtf8(stored));
        EXPECT_EQ(settingText(readSyncedSettings(storage), QString::fromUtf8(name)), QString::fromUtf8(expected))
            << name << "=" << stored;
    }
}

TEST(SyncedSettings, RowValuesAreTakenStrictly)
{
    // Row values get no default. "yes", "False", "fancy" and "letters" are rejected outright, as
    // is an unknown name. A number out of range is still accepted and clamped, so "40" becomes
    // "22".
    const std::tuple<const char*, const char*, std::optional<const char*>> cases[] = {
        {"showLineNumbers", "yes", std::nullopt}, {"showLineNumbers", "true", "true"},
        {"editorTextWrap", "false", "false"},     {"editorTextWrap", "False", std::nullopt},
        {"editorViewMode", "raw", "raw"},         {"editorViewMode", "fancy", std::nullopt},
        {"editorFontSize", "40", "22"},           {"editorFontSize", "letters", std::nullopt},
        {"monoFontId", "ibm-plex-mono", "ibm-plex-mono"}, {"monoFontId", "lexend", std::nullopt},
        {"dateTimeFormat", "verbal-24h", "verbal-24h"},   {"dateTimeFormat", "nope", std::nullopt},
        {"unknownSetting", "x", std::nullopt},
    };
    for (const auto& [name, value, expected] : cases) {
        const auto accepted = acceptRowValue(QString::fromUtf8(name), QString::fromUtf8(value));
        EXPECT_EQ(accepted.has_value(), expected.has_value()) << name << "=" << value;
        if (accepted && expected) {
            EXPECT_EQ(*accepted, QString::fromUtf8(*expected)) << name;
        }
    }
}

TEST(SyncedSettings, FontSizeRoundsAndClamps)
{
    // Halves round up (17.5 to 18) before clamping to 13 to 22, so 17.49 stays 17 and 100 becomes
    // 22.
    const std::pair<double, int> cases[] = {{12.6, 13}, {17.5, 18}, {17.49, 17}, {100, 22}, {-1, 13}};
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(clampEditorFontSize(input), expected) << input;
}

// The value read from the row before the wait, as a database job read ahead of a later write.
QCoro::Task<std::optional<QString>> readAfter(std::optional<QString> value, QFuture<void> gate)
{
    // Suspends until gate finishes, then returns the value captured when the read started.
    co_await gate;
    co_return value;
}

TEST(SyncedSettings, AHydrationDoesNotUndoAChangeMadeMeanwhile)
{
    MemoryPreferenceStorage storage;
    AppStore app(storage);
    QHash<QString, QString> rows{{QStringLiteral("notesSortDir"), QStringLiteral("asc")},
                                 {QStringLiteral("tagsSortMode"), QStringLiteral("custom")}};
    QPromise<void> gate;
    gate.start();
    // The first function writes a row and the second reads one. A key absent from rows reads as
    // nullopt, which leaves that setting alone.
    app.setSettingsRows(SettingsRowAccess{
        [&rows](QString key, QString value) -> QCoro::Task<void> {
            rows.insert(key, value);
            co_return;
        },
        [&rows, &gate](QString key) {
            // The last row waits, so the change below lands after the earlier rows were read.
            const bool last = key == syncedSettingNames().last();
            return readAfter(rows.contains(key) ? std::optional(rows.value(key)) : std::nullopt,
                             last ? gate.future() : QtFuture::makeReadyFuture());
        },
    });
    // The returned task has started its reads; every read but the last completes at once, and the
    // last waits on the gate.
    auto hydrating = app.hydrateSyncedSettings();
    // This change is made while the hydration waits; the row still says "asc".
    app.setNotesSortDir(QStringLiteral("desc"));
    gate.finish();
    // Runs the remaining hydration to completion before the checks.
    penlet::test::await(std::move(hydrating));
    EXPECT_EQ(app.settings().notesSortDir, QStringLiteral("desc"));
    EXPECT_EQ(readSyncedSettings(storage).notesSortDir, QStringLiteral("desc"));
    EXPECT_EQ(app.settings().tagsSortMode, QStringLiteral("custom")); // the others are adopted
}

} // namespace
} // namespace penlet::shell
