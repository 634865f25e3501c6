/*
 * Drives the theme service, its pickers and the brand mark, mostly inside a shown window built by
 * Shell. Theme and font choices go either through the ThemeService state or through an AppStore
 * the service follows. They are written to the in-memory preferences and read back by a newly
 * built AppInterface over the same preferences. The icon check paints into a bare image instead.
 * Several tests save window grabs to artifact paths for people to inspect.
 */
#include "Find.h"
#include "ShellFixture.h"

#include "core/common/Clock.h"
#include "core/common/MemoryPreferenceStorage.h"
#include "core/shell/AppStore.h"
#include "support/TempDir.h"
#include "ui/brand/PenletIcon.h"
#include "ui/frame/AppInterface.h"
#include "ui/frame/MainWindow.h"
#include "ui/theme/FontLibrary.h"
#include "ui/theme/FontPickerSheet.h"
#include "ui/theme/ThemePickerSheet.h"
#include "ui/theme/ThemeService.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace penlet::ui {
namespace {

TEST(Theme, EveryBundledFamilyIsRegistered)
{
    // Registration must succeed before any lookup. Each family in both the sans and mono lists
    // must then be known to the font database and be what a font built for it resolves to.
    ASSERT_TRUE(FontLibrary::registerBundledFonts());
    const QStringList families = QFontDatabase::families();
    for (const auto* list : {&shell::SANS_FONTS(), &shell::MONO_FONTS()})
        for (const shell::FontOption& font : *list) {
            SCOPED_TRACE(font.family.toStdString());
            EXPECT_TRUE(families.contains(font.family));
            // QFontInfo reports the family actually matched, so a silent fallback to another
            // family shows up as a mismatch.
            EXPECT_EQ(QFontInfo(FontLibrary::font(font.family, 14)).family(), font.family);
        }
}

TEST(Theme, AutoModeFollowsTheSystemAppearanceLive)
{
    // The application palette is global, so it is saved here and restored at the end for the tests
    // that follow.
    const QPalette original = QGuiApplication::palette();
    Shell s;
    // Auto mode is what makes the service react to the system palette set below.
    s.app->theme().state().setThemeMode(shell::ThemePreference::Auto);
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    // A dark window colour with light text must read as a dark system appearance.
    QGuiApplication::setPalette(dark);
    // processEvents delivers the palette change, so the service has switched before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.app->theme().isDark());
    // The window takes the theme's own dark colour, not the system colour just set.
    EXPECT_EQ(s.window.palette().color(QPalette::Window), QColor(0x14, 0x12, 0x0F)); // Ink
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
    light.setColor(QPalette::WindowText, QColor(0x10, 0x10, 0x10));
    QGuiApplication::setPalette(light);
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.app->theme().isDark());
    EXPECT_EQ(s.window.palette().color(QPalette::Window), QColor(0xF4, 0xEA, 0xD9)); // Paper
    QGuiApplication::setPalette(original);
}

TEST(Theme, PickerCardsSelectAndReportSelection)
{
    Shell s;
    // The sheet is parented to the window. With animation off, open shows it at once.
    auto* picker = new ThemePickerSheet(&s.window, s.app->theme());
    picker->setAnimated(false);
    picker->open();
    auto* sage = test::findByName<ThemeCard>(&s.window, QStringLiteral("Sage theme"));
    ASSERT_NE(sage, nullptr);
    EXPECT_FALSE(sage->isChecked());
    // On fresh preferences the Paper card is the checked one.
    EXPECT_TRUE(test::findByName<ThemeCard>(&s.window, QStringLiteral("Paper theme"))->isChecked());
    QTest::mouseClick(sage, Qt::LeftButton);
    EXPECT_TRUE(sage->isChecked());
    // The chosen card's id is stored under the light theme key.
    EXPECT_EQ(s.prefs.getItem(shell::themeKeys::lightThemeId), QLatin1String("sage"));
    // A card click leaves the picker open.
    ASSERT_NE(test::findByName(&s.window, QStringLiteral("Close theme picker")), nullptr); // stays open

    // A click at (5, 5) on the element named Close theme picker closes the sheet, after which that
    // name is no longer found.
    QTest::mouseClick(test::findByName(&s.window, QStringLiteral("Close theme picker")), Qt::LeftButton, {},
                      QPoint(5, 5));
    EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Close theme picker")), nullptr);

    QString chosen;
    bool closed = false;
    // The constructor takes a title, a font list, the id currently chosen, a callback for the
    // chosen id and one for closing.
    auto* fonts = new FontPickerSheet(&s.window, QStringLiteral("Monospace font"), shell::MONO_FONTS(),
                                      QStringLiteral("jetbrains"), [&](const QString& id) { chosen = id; },
                                      [&] { closed = true; });
    fonts->setAnimated(false);
    fonts->open();
    auto* fira = test::findByName<FontRow>(&s.window, QStringLiteral("Fira Code"));
    ASSERT_NE(fira, nullptr);
    // The row for the current id starts checked.
    EXPECT_TRUE(test::findByName<FontRow>(&s.window, QStringLiteral("JetBrains Mono"))->isChecked());
    QTest::mouseClick(fira, Qt::LeftButton);
    EXPECT_EQ(chosen, QLatin1String("fira"));
    // Choosing a row both reports its id and closes the sheet.
    EXPECT_TRUE(closed);
}

TEST(Theme, FontPickerChoicesPersistSyncAndApplyLive)
{
    // Each row ties a font setting to the label of the row to click, the settings key and id
    // expected to be stored, and a getter for the family the service then uses.
    struct Row
    {
        FontSetting setting;
        const char* choose;    // row label
        const char* key;       // settings row key
        const char* id;
        std::function<QString(const ThemeService&)> applied; // family in use
    };
    const Row rows[] = {
        {FontSetting::Product, "Inter", "productFontId", "inter", [](const ThemeService& t) { return t.productFont().family; }},
        {FontSetting::Editor, "Open Sans", "editorFontId", "open-sans", [](const ThemeService& t) { return t.editorFont().family; }},
        {FontSetting::Monospace, "IBM Plex Mono", "monoFontId", "ibm-plex-mono", [](const ThemeService& t) { return t.monoFont().family; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        Shell s;
        shell::AppStore store(s.prefs);
        QList<QPair<QString, QString>> rowWrites;
        // The settings-row writer is a coroutine that records each key and value it is given. The
        // second member is left empty.
        store.setSettingsRows({[&](QString key, QString value) -> QCoro::Task<void> {
                                   rowWrites.append({key, value});
                                   co_return;
                               },
                               {}});
        // followSettings makes the service apply font choices made through the store.
        s.app->theme().followSettings(store);
        int fontSignals = 0;
        QObject::connect(&s.app->theme(), &ThemeService::fontsChanged, [&] { ++fontSignals; });

        // openFor builds the picker for one setting and checks the row of the store's current
        // choice. The first time through, that is not the row clicked below.
        FontPickerSheet* picker = FontPickerSheet::openFor(&s.window, row.setting, store);
        picker->setAnimated(false);
        EXPECT_NE(test::findByName(&s.window, FontPickerSheet::title(row.setting)), nullptr);
        auto* chosen = test::findByName<FontRow>(&s.window, QString::fromLatin1(row.choose));
        ASSERT_NE(chosen, nullptr);
        EXPECT_FALSE(chosen->isChecked());
        QTest::mouseClick(chosen, Qt::LeftButton);
        // A zero wait lets queued work run before the checks, such as the recorded write and the
        // sheet closing.
        QTest::qWait(0);

        EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Close font picker")), nullptr); // closed
        // The preference key is the settings key with a "penlet." prefix, for example
        // penlet.productFontId.
        EXPECT_EQ(s.prefs.getItem(QStringLiteral("penlet.") + QString::fromLatin1(row.key)), QLatin1String(row.id));
        // Exactly one settings-row write follows each choice.
        ASSERT_EQ(rowWrites.size(), 1);
        EXPECT_EQ(rowWrites[0], qMakePair(QString::fromLatin1(row.key), QString::fromLatin1(row.id)));
        EXPECT_EQ(row.applied(s.app->theme()), QString::fromLatin1(row.choose));
        // fontsChanged fires once per choice.
        EXPECT_EQ(fontSignals, 1);
        if (row.setting == FontSetting::Product) {
            // The product font is also the window's own font.
            EXPECT_EQ(s.window.font().family(), QLatin1String("Inter"));
        }

        // The next start (a reload) uses it from the first paint, before any store exists.
        s.app.reset();
        s.app = std::make_unique<AppInterface>(s.window, s.prefs, s.clock);
        EXPECT_EQ(row.applied(s.app->theme()), QString::fromLatin1(row.choose));
        picker = FontPickerSheet::openFor(&s.window, row.setting, store);
        picker->setAnimated(false);
        EXPECT_TRUE(test::findByName<FontRow>(&s.window, QString::fromLatin1(row.choose))->isChecked());
        picker->closeSheet();
    }
}

TEST(Theme, EditorFontSizeFromTheStoreIsClamped)
{
    Shell s;
    shell::AppStore store(s.prefs);
    s.app->theme().followSettings(store);
    // Sizes are rounded and capped: 12.6 becomes 13, 40 is cut to 22 and 18.4 becomes 18.
    for (const auto& [given, applied] : {std::pair{12.6, 13}, {40.0, 22}, {18.4, 18}}) {
        store.setEditorFontSize(given);
        EXPECT_EQ(s.app->theme().editorFontSize(), applied) << given;
    }
}

TEST(Brand, MonoVariantIsBlackAndWhiteOnly)
{
    // The image starts fully transparent, and an untouched pixel has equal channels, so it passes
    // the grey check.
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        PenletIcon::Colors colors;
        // A coloured accent is set on purpose: the mono variant must ignore it.
        colors.accent = QColor(0xD9, 0x77, 0x42);
        PenletIcon::paint(painter, QRectF(0, 0, 100, 100), PenletIcon::Variant::Mono, colors);
    }
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Equal red, green and blue means grey. Any tint from the accent would fail at that
            // pixel, and the message names it.
            ASSERT_TRUE(c.red() == c.green() && c.green() == c.blue()) << x << "," << y; // greys only
        }
    EXPECT_EQ(image.pixelColor(60, 40), QColor(Qt::white)); // the right eye too
    // The pixel at (50, 10) must be pure black.
    EXPECT_EQ(image.pixelColor(50, 10), QColor(Qt::black));
}

// Screenshots of the empty frame and both pickers in every theme, for people to look at.
TEST(Theme, ScreenshotsInEveryTheme)
{
    Shell s;
    // Each theme is shown by setting the matching mode together with that mode's theme id.
    for (const shell::Theme& theme : shell::THEMES()) {
        const bool light = theme.mode == shell::ThemeMode::Light;
        s.app->theme().state().setThemeMode(light ? shell::ThemePreference::Light : shell::ThemePreference::Dark);
        if (light)
            s.app->theme().state().setLightThemeId(theme.id);
        else
            s.app->theme().state().setDarkThemeId(theme.id);
        // A zero wait lets the restyle happen before the grab.
        QTest::qWait(0);
        const QString stem = QStringLiteral("shell-") + theme.id;
        s.window.grab().save(test::artifactPath(stem + QStringLiteral("-frame.png")));

        auto* picker = new ThemePickerSheet(&s.window, s.app->theme());
        picker->setAnimated(false);
        picker->open();
        QTest::qWait(0);
        s.window.grab().save(test::artifactPath(stem + QStringLiteral("-theme-picker.png")));
        // Each picker is closed before the next one opens, so each grab shows one sheet.
        picker->closeSheet();

        auto* fonts = new FontPickerSheet(&s.window, QStringLiteral("Editor font"), shell::SANS_FONTS(),
                                          QStringLiteral("lexend"), {}, {});
        fonts->setAnimated(false);
        fonts->open();
        QTest::qWait(0);
        s.window.grab().save(test::artifactPath(stem + QStringLiteral("-font-picker.png")));
        fonts->closeSheet();
        QTest::qWait(0);
        // After all the sheets, the active theme is still the one set for this round.
        EXPECT_EQ(s.app->theme().state().activeTheme().id, theme.id);
    }
}

} // namespace
} // namespace penlet::ui
