/*
 * Drives the root frame with keys, clicks and window sizes to check narrow-layout navigation,
 * feature switches, the global search shortcuts and the overlay scroll bars. Each test builds a
 * Shell fixture, and narrow() shrinks its window below the three-pane layout before any
 * narrow-only controls are used. Widgets are found by accessible name through findByName, so a
 * null result is how a test confirms that something was removed or hidden. Where an AppStore or
 * FeatureSwitches object is attached to the frame, the tests check that the frame's location and
 * the store's state change together.
 */
#include "Find.h"
#include "ShellFixture.h"

#include "core/shell/AppStore.h"
#include "core/shell/FeatureSwitches.h"
#include "ui/frame/RootFrame.h"
#include "ui/theme/OverlayScrollStyle.h"
#include "ui/theme/ScrollActivity.h"
#include "ui/theme/ThemeService.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace penlet::ui {
namespace {

// 767 px is the narrow width used throughout. The Ctrl+F table shows that 768 px already behaves
// differently.
void narrow(Shell& s)
{
    s.window.resize(767, 700);
    QTest::qWait(0);
    ASSERT_FALSE(s.app->frame().isThreePane());
}

// Each row gets a fresh Shell and store, so sheet state and history from one row never carry into
// the next.
TEST(NarrowFrame, OthersSheetRowsCloseItFirstAndFollowTheStore)
{
    struct Row
    {
        const char* item;
        const char* location; // where the frame is afterwards
        bool searchOpen;
    };
    for (const Row row : {Row{"Search", "/journal", true}, Row{"Trash", "/trash", false},
                          Row{"Settings", "/settings", false}}) {
        SCOPED_TRACE(row.item);
        Shell s;
        shell::AppStore store(s.prefs);
        // Binding the store makes the sheet's open state readable from the store, which the checks
        // below rely on.
        s.app->frame().bindAppStore(store);
        // The database is marked ready so the frame shows its normal content rather than the
        // loading skeleton.
        s.app->frame().setDatabaseState(DatabaseState::ready());
        narrow(s);
        QTest::mouseClick(test::findByName<QAbstractButton>(&s.window, QStringLiteral("Others")),
                          Qt::LeftButton);
        EXPECT_TRUE(store.othersSheetOpen());
        EXPECT_EQ(s.app->frame().location().toString(), QLatin1String("/journal")); // a sheet, not a route
        ASSERT_NE(test::findByName(&s.window, QStringLiteral("More")), nullptr);

        // Choosing a row closes the sheet first. Search opens the palette while staying on
        // /journal, whereas Trash and Settings navigate away.
        QTest::mouseClick(test::findByName<QAbstractButton>(&s.window, QString::fromLatin1(row.item)),
                          Qt::LeftButton);
        QTest::qWait(0);
        EXPECT_FALSE(store.othersSheetOpen());
        EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Close more menu")), nullptr);
        EXPECT_EQ(s.app->frame().location().toString(), QString::fromLatin1(row.location));
        EXPECT_EQ(store.searchOpen(), row.searchOpen);
        // Trash and Settings are new history steps.
        EXPECT_EQ(s.app->frame().canGoBack(), !row.searchOpen);
    }
}

TEST(NarrowFrame, OthersSheetClosesOnItsBackdropAndEscape)
{
    Shell s;
    narrow(s);
    // Both ways of closing run in the same shell, and the sheet is reopened at the start of each
    // pass.
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        QTest::mouseClick(test::findByName<QAbstractButton>(&s.window, QStringLiteral("Others")),
                          Qt::LeftButton);
        QWidget* backdrop = test::findByName(&s.window, QStringLiteral("Close more menu"));
        ASSERT_NE(backdrop, nullptr);
        if (escape)
            QTest::keyClick(backdrop, Qt::Key_Escape);
        else
            QTest::mouseClick(backdrop, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::qWait(0);
        EXPECT_FALSE(s.app->frame().othersSheetOpen());
        EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Close more menu")), nullptr);
    }
}

TEST(NarrowFrame, SwitchedOffSurfacesLoseTheirTabAndRedirect)
{
    struct Row
    {
        const char* journalKey;
        const char* notesKey;
        const char* start;
        const char* expected;
        bool journalTab, notesTab;
    };
    // The switches are stored as the strings "true" or "false". Turning one surface off sends its
    // routes to the other, and turning both off brings Journal back, so the user is never left
    // with neither.
    const Row rows[] = {
        {"false", "true", "/journal?id=j1", "/notes", false, true},
        {"true", "false", "/notes?tag=work", "/journal", true, false},
        {"false", "false", "/notes", "/journal", true, false}, // never both off: Journal comes back
        {"true", "true", "/journal?id=j1", "/journal?id=j1", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.start);
        Shell s;
        narrow(s);
        s.prefs.setItem(shell::FEATURES_STORAGE_KEYS().journal, QString::fromLatin1(row.journalKey));
        s.prefs.setItem(shell::FEATURES_STORAGE_KEYS().notes, QString::fromLatin1(row.notesKey));
        shell::FeatureSwitches switches(s.prefs, s.clock);
        RootFrame& frame = s.app->frame();
        frame.setFeatureSwitches(&switches);
        // The location is set before load() so the test can check that nothing is redirected while
        // the switches are unloaded.
        frame.setLocation(shell::Location::parse(QString::fromLatin1(row.start)));
        // Until the switches are loaded both surfaces are drawn and nothing moves.
        EXPECT_EQ(frame.location().toString(), QString::fromLatin1(row.start));
        EXPECT_NE(test::findByName(&s.window, QStringLiteral("Journal")), nullptr);

        // Loading applies the stored switches at once: the location is redirected and the tabs
        // change without waiting on the event loop.
        switches.load();
        EXPECT_EQ(frame.location().toString(), QString::fromLatin1(row.expected));
        EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Journal")) != nullptr, row.journalTab);
        EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Notes")) != nullptr, row.notesTab);
        // Later navigation is redirected too, in the three-pane layout as well.
        s.window.resize(1100, 700);
        QTest::qWait(0);
        // The start location is set again at 1100 px to check that the redirect also holds in the
        // three-pane layout.
        frame.setLocation(shell::Location::parse(QString::fromLatin1(row.start)));
        EXPECT_EQ(frame.location().toString(), QString::fromLatin1(row.expected));
    }
}

TEST(GlobalInput, CtrlKTogglesSearchAnywhereEvenInATextField)
{
    Shell s;
    RootFrame& frame = s.app->frame();
    // The chord is sent to the window, not to a text field, so the palette opens from anywhere.
    QTest::keyClick(&s.window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(frame.searchOpen());
    auto* field = test::findByName<QLineEdit>(&s.window, QStringLiteral("Search notes"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 1000));
    // A line edit's own Ctrl+K would delete to the end of the line; the toggle wins.
    field->setText(QStringLiteral("abc"));
    // With the cursor at 1, a line edit's own delete-to-end would remove "bc", which is what the
    // text check below would catch.
    field->setCursorPosition(1);
    // Adding Shift still toggles the palette. Adding Alt does not, as checked further down.
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(frame.searchOpen());
    EXPECT_EQ(field->text(), QLatin1String("abc"));
    QTest::qWait(0);
    // Closing the palette removes its search field from the visible widgets.
    EXPECT_EQ(test::findByName<QLineEdit>(&s.window, QStringLiteral("Search notes")), nullptr);

    // Alt+Ctrl+K is not the chord; Escape and the backdrop close the palette.
    QTest::keyClick(&s.window, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(frame.searchOpen());
    // The palette is reopened directly so that each closing path is tested on its own.
    frame.setSearchOpen(true);
    QTest::keyClick(test::findByName<QLineEdit>(&s.window, QStringLiteral("Search notes")), Qt::Key_Escape);
    EXPECT_FALSE(frame.searchOpen());
    frame.setSearchOpen(true);
    QTest::mouseClick(test::findByName(&s.window, QStringLiteral("Close search")), Qt::LeftButton, {},
                      QPoint(5, 5));
    EXPECT_FALSE(frame.searchOpen());
}

TEST(GlobalInput, CtrlFOpensSearchOnlyInSingleColumnLists)
{
    struct Row
    {
        int width;
        const char* path;
        bool opens;
    };
    // Ctrl+F opens search only at 767 px on the four list routes. Settings, a 768 px window and an
    // unknown path all leave it closed.
    const Row rows[] = {{767, "/journal", true}, {767, "/notes", true},     {767, "/pinned", true},
                        {767, "/trash", true},   {767, "/settings", false}, {768, "/journal", false},
                        {767, "/nowhere", false}};
    Shell s;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + row.path);
        // One shell is reused across the rows, so search is reset before each one.
        s.app->frame().setSearchOpen(false);
        s.window.resize(row.width, 700);
        s.app->frame().setLocation(shell::Location::parse(QString::fromLatin1(row.path)));
        QTest::qWait(0);
        QTest::keyClick(&s.window, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(s.app->frame().searchOpen(), row.opens);
    }
}

TEST(OverlayScrollBars, ThinOverTheContentAndVisibleOnlyWhileScrollingOrHovered)
{
    Shell s;
    s.app->theme().state().setThemeMode(shell::ThemePreference::Light);
    auto* area = new QScrollArea(&s.window);
    auto* tall = new QWidget;
    tall->setFixedSize(200, 2000);
    area->setWidget(tall);
    area->setGeometry(10, 40, 240, 300);
    area->show();
    QTest::qWait(0);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->width(), OverlayScrollStyle::kExtent);
    // The viewport keeps the area's full inner width, which shows the scroll bar is drawn over the
    // content rather than taking space beside it.
    EXPECT_EQ(area->viewport()->width(), area->width() - 2 * area->frameWidth()); // drawn over, not beside

    const auto thumbPixel = [&] {
        const QImage image = bar->grab().toImage();
        // The sample is the middle column near the top, where the thumb sits while the view is
        // scrolled to the top.
        return image.pixelColor(image.width() / 2, image.height() / 20);
    };
    // The test first waits for any scrolling from showing the area to settle, so the resting
    // colour is the idle look.
    ASSERT_TRUE(QTest::qWaitFor([] { return !ScrollActivity::instance().isScrolling(); }, 3000));
    const QColor resting = thumbPixel();

    // Moving to 1 and back to 0 counts as scrolling while leaving the thumb where it is sampled.
    bar->setValue(1); // any scroll, not only the wheel
    bar->setValue(0);
    EXPECT_TRUE(ScrollActivity::instance().isScrolling());
    // The thumb fades in over 200 ms: the dark ink tint on a light ground.
    EXPECT_TRUE(QTest::qWaitFor([&] { return thumbPixel().lightness() < resting.lightness() - 30; }, 1000));

    ASSERT_TRUE(QTest::qWaitFor([] { return !ScrollActivity::instance().isScrolling(); }, 3000));
    // Once scrolling stops, the thumb must return to exactly the resting pixel.
    EXPECT_TRUE(QTest::qWaitFor([&] { return thumbPixel() == resting; }, 1000));
}

} // namespace
} // namespace penlet::ui
