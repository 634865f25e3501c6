/*
 * Checks the theme and font catalogues. THEMES holds eight themes, four light then four dark, each
 * with an accent and a tint. The destructive, saving and synced colours depend only on the mode.
 * Lookups by an unknown or wrong-mode id fall back to the first theme of the requested mode. Font
 * lookups fall back to the default of their own list.
 */
#include "core/shell/Fonts.h"
#include "core/shell/Themes.h"

#include <gtest/gtest.h>

namespace penlet::shell {
namespace {

TEST(Themes, CatalogueOrderModesAndDerivedTints)
{
    struct Row
    {
        const char* id;
        ThemeMode mode;
        const char* accent;
        const char* accentLight;
    };
    // The tints are the published values for every theme of the catalogue.
    const Row rows[] = {
        {"paper", ThemeMode::Light, "#D97742", "#f0e2db"},  {"honey", ThemeMode::Light, "#B26A28", "#f0e5db"},
        {"sage", ThemeMode::Light, "#8A5A7A", "#ebe0e7"},   {"mist", ThemeMode::Light, "#4A7AA3", "#dce6ef"},
        {"cocoa", ThemeMode::Dark, "#F6C95A", "#453b21"},   {"ink", ThemeMode::Dark, "#E48450", "#452e21"},
        {"forest", ThemeMode::Dark, "#8FBE8F", "#254125"},  {"midnight", ThemeMode::Dark, "#7DB4D6", "#213745"},
    };
    // The rows are matched by position, so catalogue order is checked too; the ASSERT stops the
    // loop from reading past a shorter catalogue.
    ASSERT_EQ(THEMES().size(), 8);
    for (int i = 0; i < 8; ++i) {
        const Theme& theme = THEMES().at(i);
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(theme.id, QLatin1String(rows[i].id));
        EXPECT_EQ(theme.mode, rows[i].mode);
        EXPECT_EQ(theme.colors.accent, QLatin1String(rows[i].accent));
        EXPECT_EQ(theme.colors.accentLight, QLatin1String(rows[i].accentLight));
        const bool light = rows[i].mode == ThemeMode::Light;
        EXPECT_EQ(theme.colors.destructive, light ? QLatin1String("#CE5E4D") : QLatin1String("#E58B7A"));
        EXPECT_EQ(theme.colors.saving, light ? QLatin1String("#C08B3A") : QLatin1String("#D8AC63"));
        EXPECT_EQ(theme.colors.synced, light ? QLatin1String("#5B8F63") : QLatin1String("#86BE8E"));
    }
    EXPECT_EQ(LIGHT_THEMES().size(), 4);
    EXPECT_EQ(DARK_THEMES().first().id, QLatin1String("cocoa"));
    // "ink" is a dark theme, so asking for it as light gives the first light theme, "paper".
    EXPECT_EQ(getLightTheme(QStringLiteral("ink")).id, QLatin1String("paper"));
    EXPECT_EQ(getDarkTheme(QStringLiteral("nope")).id, QLatin1String("cocoa"));
    EXPECT_EQ(getDarkTheme(QStringLiteral("midnight")).colors.bg, QLatin1String("#0E1320"));
}

TEST(Themes, GreyAccentHasNoHueAndAlphaSuffix)
{
    // Grey has no hue, so its tint stays grey, lighter for a light theme and darker for a dark
    // one, and comes out in lower case.
    EXPECT_EQ(deriveAccentLight(QStringLiteral("#808080"), ThemeMode::Light), QLatin1String("#e6e6e6"));
    EXPECT_EQ(deriveAccentLight(QStringLiteral("#808080"), ThemeMode::Dark), QLatin1String("#333333"));
    // withAlpha appends the alpha as two hex digits, 0x33 giving "33".
    EXPECT_EQ(withAlpha(QStringLiteral("#D97742"), 0x33), QLatin1String("#D9774233"));
}

TEST(Fonts, CatalogueDefaultsAndFallbacks)
{
    EXPECT_EQ(SANS_FONTS().size(), 5);
    EXPECT_EQ(MONO_FONTS().size(), 5);
    EXPECT_EQ(findSansFont(DEFAULT_PRODUCT_FONT_ID).family, QLatin1String("Lexend"));
    EXPECT_EQ(findMonoFont(DEFAULT_MONO_FONT_ID).family, QLatin1String("JetBrains Mono"));
    EXPECT_EQ(findSansFont(QStringLiteral("comic-sans")).label, QLatin1String("Lexend"));
    // "inter" is a sans font, so the mono lookup falls back to the default mono font.
    EXPECT_EQ(findMonoFont(QStringLiteral("inter")).id, QLatin1String("jetbrains")); // wrong list
    EXPECT_EQ(findSansFont(QStringLiteral("open-sans")).weights, (QList<int>{400, 500, 600, 700}));
    // The default editor font size must lie strictly between the bounds.
    EXPECT_LT(MIN_EDITOR_FONT_SIZE, DEFAULT_EDITOR_FONT_SIZE);
    EXPECT_LT(DEFAULT_EDITOR_FONT_SIZE, MAX_EDITOR_FONT_SIZE);
}

} // namespace
} // namespace penlet::shell
