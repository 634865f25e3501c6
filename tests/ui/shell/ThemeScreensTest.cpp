#include "Find.h"
#include "ShellFixture.h"

#include "core/common/Clock.h"
#include "core/shell/MemoryPreferenceStorage.h"
#include "support/TempDir.h"
#include "ui/brand/PenletIcon.h"
#include "ui/frame/AppInterface.h"
#include "ui/frame/MainWindow.h"
#include "ui/theme/FontLibrary.h"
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
    ASSERT_TRUE(FontLibrary::registerBundledFonts());
    const QStringList families = QFontDatabase::families();
    for (const auto* list : {&shell::SANS_FONTS(), &shell::MONO_FONTS()})
        for (const shell::FontOption& font : *list) {
            SCOPED_TRACE(font.family.toStdString());
            EXPECT_TRUE(families.contains(font.family));
            EXPECT_EQ(QFontInfo(FontLibrary::font(font.family, 14)).family(), font.family);
        }
}

TEST(Theme, AutoModeFollowsTheSystemAppearanceLive)
{
    const QPalette original = QGuiApplication::palette();
    Shell s;
    s.app->theme().state().setThemeMode(shell::ThemePreference::Auto);
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    QGuiApplication::setPalette(dark);
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.app->theme().isDark());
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
    auto* picker = new ThemePickerSheet(&s.window, s.app->theme());
    picker->setAnimated(false);
    picker->open();
    auto* sage = test::findByName<ThemeCard>(&s.window, QStringLiteral("Sage theme"));
    ASSERT_NE(sage, nullptr);
    EXPECT_FALSE(sage->isChecked());
    EXPECT_TRUE(test::findByName<ThemeCard>(&s.window, QStringLiteral("Paper theme"))->isChecked());
    QTest::mouseClick(sage, Qt::LeftButton);
    EXPECT_TRUE(sage->isChecked());
    EXPECT_EQ(s.prefs.getItem(shell::themeKeys::lightThemeId), QLatin1String("sage"));
    ASSERT_NE(test::findByName(&s.window, QStringLiteral("Close theme picker")), nullptr); // stays open

    QTest::mouseClick(test::findByName(&s.window, QStringLiteral("Close theme picker")), Qt::LeftButton, {},
                      QPoint(5, 5));
    EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Close theme picker")), nullptr);

    QString chosen;
    bool closed = false;
    auto* fonts = new FontPickerSheet(&s.window, QStringLiteral("Monospace font"), shell::MONO_FONTS(),
                                      QStringLiteral("jetbrains"), [&](const QString& id) { chosen = id; },
                                      [&] { closed = true; });
    fonts->setAnimated(false);
    fonts->open();
    auto* fira = test::findByName<FontRow>(&s.window, QStringLiteral("Fira Code"));
    ASSERT_NE(fira, nullptr);
    EXPECT_TRUE(test::findByName<FontRow>(&s.window, QStringLiteral("JetBrains Mono"))->isChecked());
    QTest::mouseClick(fira, Qt::LeftButton);
    EXPECT_EQ(chosen, QLatin1String("fira"));
    EXPECT_TRUE(closed);
}

TEST(Brand, MonoVariantIsBlackAndWhiteOnly)
{
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        PenletIcon::Colors colors;
        colors.accent = QColor(0xD9, 0x77, 0x42);
        PenletIcon::paint(painter, QRectF(0, 0, 100, 100), PenletIcon::Variant::Mono, colors);
    }
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const QColor c = image.pixelColor(x, y);
            ASSERT_TRUE(c.red() == c.green() && c.green() == c.blue()) << x << "," << y; // greys only
        }
    EXPECT_EQ(image.pixelColor(60, 40), QColor(Qt::white)); // the right eye too
    EXPECT_EQ(image.pixelColor(50, 10), QColor(Qt::black));
}

// Screenshots of the empty frame and both pickers in every theme, for people to look at.
TEST(Theme, ScreenshotsInEveryTheme)
{
    Shell s;
    for (const shell::Theme& theme : shell::THEMES()) {
        const bool light = theme.mode == shell::ThemeMode::Light;
        s.app->theme().state().setThemeMode(light ? shell::ThemePreference::Light : shell::ThemePreference::Dark);
        if (light)
            s.app->theme().state().setLightThemeId(theme.id);
        else
            s.app->theme().state().setDarkThemeId(theme.id);
        QTest::qWait(0);
        const QString stem = QStringLiteral("shell-") + theme.id;
        s.window.grab().save(test::artifactPath(stem + QStringLiteral("-frame.png")));

        auto* picker = new ThemePickerSheet(&s.window, s.app->theme());
        picker->setAnimated(false);
        picker->open();
        QTest::qWait(0);
        s.window.grab().save(test::artifactPath(stem + QStringLiteral("-theme-picker.png")));
        picker->closeSheet();

        auto* fonts = new FontPickerSheet(&s.window, QStringLiteral("Editor font"), shell::SANS_FONTS(),
                                          QStringLiteral("lexend"), {}, {});
        fonts->setAnimated(false);
        fonts->open();
        QTest::qWait(0);
        s.window.grab().save(test::artifactPath(stem + QStringLiteral("-font-picker.png")));
        fonts->closeSheet();
        QTest::qWait(0);
        EXPECT_EQ(s.app->theme().state().activeTheme().id, theme.id);
    }
}

} // namespace
} // namespace penlet::ui
