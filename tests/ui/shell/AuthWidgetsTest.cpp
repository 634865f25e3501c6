/*
 * Checks the sign-in and recovery widgets one at a time: the code field's digit filter, the
 * strength meter's painted segments and text, the recovery phrase box's hiding, revealing and
 * copying, and the save dialog's choice of starting folder. Each widget is built alone, shown and
 * waited on until exposed before any pixels are grabbed, so colour checks read what was actually
 * painted. The save-dialog test points HOME and XDG_CONFIG_HOME at a temporary folder and restores
 * both at the end, so later tests see the environment they started with.
 */
#include "core/common/MemoryPreferenceStorage.h"
#include "support/TempDir.h"
#include "ui/auth/AuthPage.h"
#include "ui/auth/PhraseBox.h"
#include "ui/auth/SignInScreen.h"
#include "ui/auth/StrengthMeter.h"
#include "ui/common/SaveFileDialog.h"
#include "ui/theme/ThemeService.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace penlet::ui {
namespace {

TEST(AuthWidgets, CodeFieldKeepsAtMostSixAsciiDigits)
{
    // Each row pairs typed text with the code that should survive: only ASCII 0 to 9 are kept, in
    // order, and at most six of them, so "12a-3 4b56" becomes "123456".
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
        // codeDigits is static, so the filter is checked without building a screen.
        EXPECT_EQ(SignInScreen::codeDigits(row.typed), row.kept);
    }
}

// The meter's segments and line follow the verdict: filled up to the strength, accent from 3 on,
// the warning colour below.
TEST(AuthWidgets, StrengthMeterColoursFollowTheVerdict)
{
    // The theme reads from a fresh in-memory preference store, so the expected colours do not
    // depend on any saved settings.
    MemoryPreferenceStorage prefs;
    ThemeService theme(prefs);
    const UiColors c = theme.colors();
    StrengthMeter meter;
    // The 400 px width fixes the segment geometry that the sampling below relies on.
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
        // A zero wait lets the repaint queued by setVerdict run before the grab.
        QTest::qWait(0);
        const QImage image = meter.grab().toImage();
        const QColor filled = row.strength >= 3 ? c.accent : c.destructive;
        // Four segments share 400 px less three 6 px gaps (18 px), so each is 95.5 px wide.
        // Segment i is sampled at x = (i-1)*101.5 + 47.75, which truncates to 47, 149, 250 and
        // 352, and at y = 5 near the top.
        const qreal segment = (400 - 18) / 4.0;
        for (int i = 1; i <= 4; ++i) {
            const QColor seen = image.pixelColor(int((i - 1) * (segment + 6) + segment / 2), 5);
            // Segments up to the strength take the verdict colour and the rest take the border
            // colour. At strength 0 all four show the border colour.
            EXPECT_EQ(seen, i <= row.strength ? filled : c.border) << "segment " << i;
        }
        // A passing verdict always shows the fixed "Looks good" text. A failing one shows its
        // reason word for word.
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
    // Any QLabel or QTextEdit child that holds the phrase's first eight characters counts as
    // readable, so even a partial plain-text copy in the widget tree is caught.
    const auto readable = [&] {
        for (const QLabel* label : box.findChildren<QLabel*>())
            if (label->text().contains(phrase.left(8)))
                return true;
        for (const QTextEdit* text : box.findChildren<QTextEdit*>())
            if (text->toPlainText().contains(phrase.left(8)))
                return true;
        return false;
    };
    EXPECT_TRUE(box.shownText().isEmpty());
    EXPECT_FALSE(readable());
    bool asked = false;
    QObject::connect(&box, &PhraseBox::revealRequested, [&] { asked = true; });
    // The click only raises revealRequested. The test then reveals the phrase itself with
    // setRevealed, as a listener would.
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_TRUE(asked);
    box.setRevealed(true);
    EXPECT_EQ(box.shownText(), phrase);
    EXPECT_TRUE(readable());
    // After clear the phrase must be gone from every child, not just hidden from view.
    box.clear();
    EXPECT_FALSE(readable());
}

// Revealed, the phrase reads in groups of four over two lines, in a face that tells 0 from O and
// l from I; the groups are spacing only, so a selection copies the exact 44 characters.
TEST(AuthWidgets, RevealedPhraseIsGroupedButCopiesExactly)
{
    // The phrase opens with easily confused characters, so the font check below is about telling
    // them apart.
    const QString phrase = QStringLiteral("lI1O0o8B/+Zz2d0m0O0aQp8xX3yLk0AQ9Zr1n6VYmYb=");
    ASSERT_EQ(phrase.size(), 44);
    PhraseBox box;
    box.setPhrase(phrase);
    box.resize(420, 110);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.setRevealed(true);
    auto* text = box.findChild<QTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->font().family(), QLatin1String("JetBrains Mono"));
    EXPECT_EQ(text->accessibleName(), QLatin1String("Recovery phrase"));

    const QTextLayout* layout = text->document()->firstBlock().layout();
    // The 44 characters make 11 groups of four. The first line holds six groups (24 characters)
    // and the second holds the other 20. textLength counting only phrase characters shows that no
    // separator characters were inserted.
    ASSERT_EQ(layout->lineCount(), 2);
    EXPECT_EQ(layout->lineAt(0).textLength(), 24);
    const QTextLine first = layout->lineAt(0);
    // Positions 2 to 3 are a step inside a group and 3 to 4 cross a group boundary, so the extra
    // gap must make the second step more than 1.5 times the first.
    const qreal inGroup = first.cursorToX(3) - first.cursorToX(2);
    const qreal acrossGroups = first.cursorToX(4) - first.cursorToX(3);
    EXPECT_GT(acrossGroups, inGroup * 1.5) << inGroup << " " << acrossGroups;
    box.grab().save(test::artifactPath(QStringLiteral("auth-phrase-grouped.png")));

    text->selectAll();
    text->copy();
    // This uses the real system clipboard and overwrites whatever it held.
    EXPECT_EQ(QApplication::clipboard()->text(), phrase);
    EXPECT_EQ(box.shownText(), phrase);
}

// The save dialog starts in a folder that exists: the one asked for, else the downloads folder,
// else home, never the folder the app was started from.
TEST(AuthWidgets, SaveDialogStartsInAnExistingFolder)
{
    test::TempDir home;
    // The old values are kept so the environment can be put back at the end.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    // Config lookups are pointed inside the temporary home as well, not only HOME.
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    const QString gone = home.filePath(QStringLiteral("gone"));
    // With no Downloads folder yet, both a missing requested folder and no argument fall back to
    // home.
    EXPECT_EQ(SaveFileDialog::initialFolder(gone), home.path());
    EXPECT_EQ(SaveFileDialog::initialFolder(), home.path());
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Downloads")));
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    // Once Downloads exists, a missing requested folder falls back to it ahead of home.
    EXPECT_EQ(SaveFileDialog::initialFolder(gone), home.filePath(QStringLiteral("Downloads")));
    // A requested folder that exists is used exactly as given.
    EXPECT_EQ(SaveFileDialog::initialFolder(home.filePath(QStringLiteral("Documents"))),
              home.filePath(QStringLiteral("Documents")));
    qputenv("HOME", oldHome);
    // isNull separates "was unset" from "was set to empty". An unset variable is restored by
    // removing it.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

} // namespace
} // namespace penlet::ui
