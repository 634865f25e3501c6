/*
 * Tests ThemeState, which loads the theme mode and the chosen light and dark theme ids from
 * preference storage and checks each id against the catalogue. It moves an id found under the
 * earlier single key into the slot of its own mode, then removes the earlier keys. Setters
 * validate, persist and emit changed. Only Auto mode follows the system's dark setting. A storage
 * that throws on every call shows that loading and setting still take effect in memory.
 */
#include "core/shell/ThemeState.h"
#include "core/common/MemoryPreferenceStorage.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace penlet::shell {
namespace {

// stored is written into storage before load; mode, light and dark are what load should end with.
struct LoadCase
{
    const char* name;
    QList<QPair<QString, QString>> stored;
    ThemePreference mode;
    const char* light;
    const char* dark;
};

TEST(ThemeState, LoadAdoptsValidChoicesAndMigratesTheEarlierId)
{
    const QString mode = themeKeys::themeMode, light = themeKeys::lightThemeId, dark = themeKeys::darkThemeId,
                  legacy = themeKeys::legacyThemeId;
    // An unknown mode reads as Auto. A dark id under the light key is refused, so the light
    // default "paper" stays. An earlier id fills the slot of its own mode, unless the current key
    // for that slot already holds a valid id.
    const QList<LoadCase> cases{
        {"fresh device", {}, ThemePreference::Auto, "paper", "ink"},
        {"valid choices", {{mode, QStringLiteral("dark")}, {light, QStringLiteral("mist")}, {dark, QStringLiteral("forest")}},
         ThemePreference::Dark, "mist", "forest"},
        {"unknown mode", {{mode, QStringLiteral("sepia")}}, ThemePreference::Auto, "paper", "ink"},
        {"dark id stored as light", {{light, QStringLiteral("ink")}}, ThemePreference::Auto, "paper", "ink"},
        {"dark id as light, earlier light id", {{light, QStringLiteral("ink")}, {legacy, QStringLiteral("sage")}},
         ThemePreference::Auto, "sage", "ink"},
        {"earlier dark id", {{legacy, QStringLiteral("forest")}}, ThemePreference::Auto, "paper", "forest"},
        {"current id beats earlier", {{dark, QStringLiteral("cocoa")}, {legacy, QStringLiteral("forest")}},
         ThemePreference::Auto, "paper", "cocoa"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferenceStorage storage;
        for (const auto& [key, value] : c.stored)
            storage.setItem(key, value);
        // The earlier accent colour is stored in every case, to show load removes it whatever else
        // is stored.
        storage.setItem(themeKeys::legacyAccentColor, QStringLiteral("#ff0000"));
        ThemeState state(storage);
        state.load();
        EXPECT_TRUE(state.isLoaded());
        EXPECT_EQ(state.themeMode(), c.mode);
        EXPECT_EQ(state.lightThemeId(), QLatin1String(c.light));
        EXPECT_EQ(state.darkThemeId(), QLatin1String(c.dark));
        // The earlier keys are removed even when the current id wins over them.
        EXPECT_FALSE(storage.contains(legacy));
        EXPECT_FALSE(storage.contains(themeKeys::legacyAccentColor));
    }
}

class FailingStorage : public PreferenceStorage
{
public:
    // Every call throws std::runtime_error.
    QString getItem(const QString&) const override { throw std::runtime_error("disk gone"); }
    void setItem(const QString&, const QString&) override { throw std::runtime_error("disk gone"); }
    void removeItem(const QString&) override { throw std::runtime_error("disk gone"); }
};

TEST(ThemeState, StorageFailuresStillLoadDefaultsAndSettersStillApply)
{
    FailingStorage storage;
    ThemeState state(storage);
    // Any exception escaping load would fail this test, so load must end loaded, with defaults,
    // despite the failing reads.
    state.load();
    EXPECT_TRUE(state.isLoaded());
    EXPECT_EQ(state.activeTheme().id, QLatin1String("paper"));
    state.setThemeMode(ThemePreference::Dark);
    // The mode still changes in memory even though the write throws.
    EXPECT_EQ(state.activeTheme().id, QLatin1String("ink"));
}

TEST(ThemeState, AutoFollowsTheSystemAndSettersValidateAndPersist)
{
    MemoryPreferenceStorage storage;
    ThemeState state(storage);
    state.load();
    QSignalSpy changed(&state, &ThemeState::changed);

    // The default Auto mode follows the system, so dark picks the default dark theme, whose
    // background is #14120F.
    state.setSystemDark(true);
    EXPECT_EQ(state.resolvedMode(), ThemeMode::Dark);
    EXPECT_EQ(state.colors().bg, QLatin1String("#14120F"));
    state.setSystemDark(false);
    EXPECT_EQ(state.activeTheme().id, QLatin1String("paper"));
    // Each change of the system setting emitted changed once.
    EXPECT_EQ(changed.count(), 2);

    // An invalid id is ignored and nothing is written; valid ids are stored under their own keys.
    state.setLightThemeId(QStringLiteral("midnight")); // not a light theme
    EXPECT_EQ(state.lightThemeId(), QLatin1String("paper"));
    EXPECT_FALSE(storage.contains(themeKeys::lightThemeId));
    state.setLightThemeId(QStringLiteral("honey"));
    EXPECT_EQ(storage.getItem(themeKeys::lightThemeId), QLatin1String("honey"));
    state.setDarkThemeId(QStringLiteral("midnight"));
    EXPECT_EQ(storage.getItem(themeKeys::darkThemeId), QLatin1String("midnight"));

    state.setThemeMode(ThemePreference::Light);
    state.setSystemDark(true); // a fixed mode ignores the system
    EXPECT_EQ(state.activeTheme().id, QLatin1String("honey"));
    state.setThemeMode(ThemePreference::Dark);
    EXPECT_EQ(state.activeTheme().id, QLatin1String("midnight"));
    // The mode is stored as the text "dark".
    EXPECT_EQ(storage.getItem(themeKeys::themeMode), QLatin1String("dark"));
}

} // namespace
} // namespace penlet::shell
