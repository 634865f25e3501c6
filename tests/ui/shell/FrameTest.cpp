/*
 * Exercises the windowed shell through a Shell fixture: the layout switch at a window width of
 * 768, collapsible dividers and saved pane widths, the menu bar and link opening, rebuilding the
 * app interface on the same window, and the dialog answer hook. Each test builds its own Shell and
 * drives widgets found by name through test::findByName and QTest input. It then checks both which
 * widgets exist and the state held by the app's frame, panes and preference storage. Screenshots
 * are saved as artifacts along the way.
 */
#include "Find.h"
#include "ShellFixture.h"

#include "core/common/Clock.h"
#include "core/common/MemoryPreferenceStorage.h"
#include "core/shell/PaneLayoutStore.h"
#include "support/TempDir.h"
#include "ui/frame/AppInterface.h"
#include "ui/frame/LinkOpener.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/NativeDialogs.h"
#include "ui/frame/RootFrame.h"

#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace penlet::ui {
namespace {

TEST(Frame, BottomTabsBelow768ThreePanesFrom768)
{
    Shell s;
    struct Row
    {
        int width;
        bool threePane;
    };
    // The widths cross the breakpoint in both directions (767 to 768 up, 768 to 720 down, then up
    // to 1100), so each switch is checked, not only the starting layout.
    for (const Row row : {Row{767, false}, Row{768, true}, Row{720, false}, Row{1100, true}}) {
        SCOPED_TRACE(row.width);
        s.window.resize(row.width, 700);
        // Lets queued resize and layout events run before the frame's width and widgets are read.
        QTest::qWait(0);
        // Confirms the window really took the width; without it the layout checks below would
        // prove nothing.
        ASSERT_EQ(s.app->frame().width(), row.width);
        EXPECT_EQ(s.app->frame().isThreePane(), row.threePane);
        // In three-pane mode the sidebar divider exists and the "Others" tab does not; below the
        // breakpoint it is the other way round.
        EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Resize sidebar")) != nullptr, row.threePane);
        EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Others")) != nullptr, !row.threePane);
    }
    s.window.resize(767, 700);
    QTest::qWait(0);
    s.window.grab().save(test::artifactPath(QStringLiteral("shell-narrow-767.png")));
    // Below the breakpoint, navigation goes through the bottom tabs, so clicking "Notes" must move
    // the frame to /notes.
    QTest::mouseClick(test::findByName<QToolButton>(&s.window, QStringLiteral("Notes")), Qt::LeftButton);
    EXPECT_EQ(s.app->frame().location().toString(), QLatin1String("/notes"));
}

TEST(Frame, DividersCollapseAndTheRestoreButtonBringsBackTheListFirst)
{
    Shell s;
    auto& panes = s.app->panes();
    QWidget* listDivider = test::findByName(&s.window, QStringLiteral("Resize list"));
    ASSERT_NE(listDivider, nullptr);
    EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Restore hidden pane")), nullptr);

    // One double-click on the list divider collapses both the left and middle panes and removes
    // their widgets.
    QTest::mouseDClick(listDivider, Qt::LeftButton);
    EXPECT_TRUE(panes.leftCollapsed());
    EXPECT_TRUE(panes.middleCollapsed());
    EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Navigation pane")), nullptr);
    EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Entry list")), nullptr);
    s.window.grab().save(test::artifactPath(QStringLiteral("shell-collapsed.png")));

    auto* restore = test::findByName<QToolButton>(&s.window, QStringLiteral("Restore hidden pane"));
    ASSERT_NE(restore, nullptr);
    // The restore button brings panes back one at a time: the list on the first click, the
    // navigation pane on the second, after which the button itself disappears.
    QTest::mouseClick(restore, Qt::LeftButton);
    EXPECT_FALSE(panes.middleCollapsed());
    EXPECT_TRUE(panes.leftCollapsed());
    EXPECT_NE(test::findByName(&s.window, QStringLiteral("Entry list")), nullptr);
    QTest::mouseClick(restore, Qt::LeftButton);
    EXPECT_FALSE(panes.leftCollapsed());
    EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Restore hidden pane")), nullptr);

    // Dragging the sidebar divider: start width plus the distance, clamped.
    QWidget* sidebar = test::findByName(&s.window, QStringLiteral("Resize sidebar"));
    ASSERT_NE(sidebar, nullptr);
    QTest::mousePress(sidebar, Qt::LeftButton, {}, QPoint(5, 100));
    QTest::mouseMove(sidebar, QPoint(45, 100));
    // QTest::mouseMove carries no held button, so this explicit move with the left button held is
    // what the divider sees as a drag of 40 pixels from x=5.
    QMouseEvent move(QEvent::MouseMove, QPointF(45, 100), sidebar->mapToGlobal(QPointF(45, 100)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sidebar, &move);
    QTest::mouseRelease(sidebar, Qt::LeftButton, {}, QPoint(45, 100));
    EXPECT_EQ(panes.leftPaneWidth(), 260);
    // The navigation pane's widget width must follow the stored width, not only the panes state.
    EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Navigation pane"))->width(), 260);

    // Writes the pending layout save at once, so the stored JSON can be checked without waiting.
    s.app->flush();
    EXPECT_TRUE(s.prefs.getItem(shell::PaneLayoutStore::STORAGE_KEY).contains(QLatin1String("\"left\":260")));
}

TEST(Frame, MenuReloadAndVisitSite)
{
    Shell s;
    const QList<QAction*> menus = s.window.menuBar()->actions();
    ASSERT_EQ(menus.size(), 4);
    EXPECT_EQ(menus[0]->text(), QLatin1String("&File"));
    EXPECT_EQ(menus[1]->text(), QLatin1String("&Edit"));
    EXPECT_EQ(menus[2]->text(), QLatin1String("&View"));
    EXPECT_EQ(menus[3]->text(), QLatin1String("&Help"));

    auto* reload = s.window.findChild<QAction*>(QStringLiteral("reload"));
    ASSERT_NE(reload, nullptr);
    EXPECT_EQ(reload->text(), QLatin1String("Reload"));
    EXPECT_EQ(reload->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    QSignalSpy reloads(&s.window, &MainWindow::reloadRequested);
    QTest::keyClick(&s.window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(reloads.count(), 1);

    QList<QUrl> opened;
    // Records URLs instead of opening them and reports success, so the test can count what reaches
    // the platform.
    LinkOpener::setHandlerForTests([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    auto* visit = s.window.findChild<QAction*>(QStringLiteral("visit_site"));
    ASSERT_NE(visit, nullptr);
    EXPECT_EQ(visit->text(), QStringLiteral("Visit ") + MainWindow::webDomain());
    visit->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), QLatin1String("https"));

    struct Row
    {
        const char* url;
        bool allowed;
    };
    for (const Row row : {Row{"https://example.org/a", true}, Row{"http://127.0.0.1:5/x", true},
                          Row{"mailto:a@b.c", false}, Row{"tel:+123", false}, Row{"file:///etc/passwd", false},
                          Row{"javascript:alert(1)", false}, Row{"https://", false}}) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(LinkOpener::open(QUrl(QString::fromLatin1(row.url))), row.allowed);
    }
    // One URL comes from the Visit action and two from the allowed rows, so none of the refused
    // URLs reached the handler.
    EXPECT_EQ(opened.size(), 3);
    // Clears the recording handler so later tests get normal link opening.
    LinkOpener::setHandlerForTests({});
}

TEST(Frame, ReloadRebuildsTheInterfaceAndKeepsPendingPaneWidths)
{
    Shell s;
    s.app->panes().setLeftPaneWidth(300);
    s.app.reset(); // tear-down flushes the pending save
    EXPECT_TRUE(s.prefs.getItem(shell::PaneLayoutStore::STORAGE_KEY).contains(QLatin1String("\"left\":300")));
    // A new interface on the same window, storage and clock must read the saved width back and
    // leave exactly one RootFrame.
    s.app = std::make_unique<AppInterface>(s.window, s.prefs, s.clock);
    QTest::qWait(0);
    EXPECT_EQ(s.app->panes().leftPaneWidth(), 300);
    EXPECT_EQ(s.window.findChildren<RootFrame*>().size(), 1);
}

TEST(NativeDialogs, NextAnswerHook)
{
    // Queues the answer the next confirm returns; lastText keeps the text of the latest confirm.
    NativeDialogs::setNextAnswer(true);
    EXPECT_TRUE(NativeDialogs::confirm(nullptr, QStringLiteral("Discard merged text?")));
    NativeDialogs::setNextAnswer(false);
    EXPECT_FALSE(NativeDialogs::confirm(nullptr, QStringLiteral("Again?")));
    EXPECT_EQ(NativeDialogs::lastText(), QLatin1String("Again?"));
}

} // namespace
} // namespace penlet::ui
