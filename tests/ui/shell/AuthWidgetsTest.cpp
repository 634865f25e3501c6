#include "core/common/MemoryPreferenceStorage.h"
#include "ui/auth/AuthPage.h"
#include "ui/auth/PhraseBox.h"
#include "ui/auth/SignInScreen.h"
#include "ui/auth/StrengthMeter.h"
#include "ui/theme/ThemeService.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace penlet::ui {
namespace {

TEST(AuthWidgets, CodeFieldKeepsAtMostSixAsciiDigits)
{
    const struct
    {
        QString typed, kept;
    } rows[] = {
        {QStringLiteral("123456"), QStringLiteral("123456")},
        {QStringLiteral("12a-3 4b56"), QStringLiteral("123456")},
        {QStringLiteral("1234567"), QStringLiteral("123456")}, // a seventh digit is dropped
        {QStringLiteral(" 98 76 "), QStringLiteral("9876")},
        {QStringLiteral("abc"), QString()},
        {QStringLiteral("\u0661\u0662\u0663456"),
         QStringLiteral("456")},                     // other scripts' digits are not code digits
        {QStringLiteral("\uFF11\uFF12"), QString()}, // nor are full-width ones
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed.toStdString());
        EXPECT_EQ(SignInScreen::codeDigits(row.typed), row.kept);
    }
}

// The meter's segments and line follow the verdict: filled up to the strength, accent from 3 on,
// the warning colour below.
TEST(AuthWidgets, StrengthMeterColoursFollowTheVerdict)
{
    MemoryPreferenceStorage prefs;
    ThemeService theme(prefs);
    const UiColors c = theme.colors();
    StrengthMeter meter;
    meter.resize(400, 40);
    meter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&meter));
    const struct
    {
        int strength;
        bool ok;
        QString reason;
    } rows[] = {
        {0, false, QStringLiteral("Master key must be at least 12 characters.")},
        {2, false, QStringLiteral("Mix at least three of: lowercase, UPPERCASE, digits, and symbols.")},
        {3, true, {}},
        {4, true, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.strength);
        crypto::PassphraseVerdict verdict;
        verdict.ok = row.ok;
        verdict.strength = row.strength;
        if (!row.ok)
            verdict.reason = row.reason;
        meter.setVerdict(verdict);
        QTest::qWait(0);
        const QImage image = meter.grab().toImage();
        const QColor filled = row.strength >= 3 ? c.accent : c.destructive;
        const qreal segment = (400 - 18) / 4.0;
        for (int i = 1; i <= 4; ++i) {
            const QColor seen = image.pixelColor(int((i - 1) * (segment + 6) + segment / 2), 5);
            EXPECT_EQ(seen, i <= row.strength ? filled : c.border) << "segment " << i;
        }
        EXPECT_EQ(meter.verdictText(), row.ok ? QStringLiteral("Looks good") : row.reason);
    }
}

TEST(AuthWidgets, HiddenPhraseIsNotInTheWidgetTree)
{
    const QString phrase = QStringLiteral("q9Zr1n6VYmYbH1XW6fO6i3Fz2d0m0O0aQp8xX3yLk0A=");
    PhraseBox box;
    box.setPhrase(phrase);
    box.resize(420, 90);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const auto readable = [&] {
        for (const QLabel* label : box.findChildren<QLabel*>())
            if (label->text().contains(phrase.left(8)))
                return true;
        return false;
    };
    EXPECT_TRUE(box.shownText().isEmpty());
    EXPECT_FALSE(readable());
    bool asked = false;
    QObject::connect(&box, &PhraseBox::revealRequested, [&] { asked = true; });
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_TRUE(asked);
    box.setRevealed(true);
    EXPECT_EQ(box.shownText(), phrase);
    EXPECT_TRUE(readable());
    box.clear();
    EXPECT_FALSE(readable());
}

} // namespace
} // namespace penlet::ui
