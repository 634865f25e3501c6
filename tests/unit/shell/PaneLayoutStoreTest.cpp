#include "core/shell/PaneLayoutStore.h"
#include "MemoryStorage.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace penlet::shell {
namespace {

TEST(PaneLayoutStore, WidthsClampAndCollapse)
{
    test::MemoryStorage storage;
    PaneLayoutStore panes(storage);
    EXPECT_EQ(panes.leftPaneWidth(), 220);
    EXPECT_EQ(panes.middlePaneWidth(), 300);

    panes.setMiddlePaneWidth(150); // navigation pane visible: stops at the minimum
    EXPECT_FALSE(panes.middleCollapsed());
    EXPECT_EQ(panes.middlePaneWidth(), 240);
    panes.collapseMiddle(); // not before the navigation pane
    EXPECT_FALSE(panes.middleCollapsed());
    panes.setLeftPaneWidth(500);
    EXPECT_EQ(panes.leftPaneWidth(), 320);
    panes.setLeftPaneWidth(100);
    EXPECT_TRUE(panes.leftCollapsed());
    EXPECT_EQ(panes.leftPaneWidth(), 320);
    panes.setMiddlePaneWidth(150);
    EXPECT_TRUE(panes.middleCollapsed());
    panes.expandMiddle();
    panes.expandLeft();
    EXPECT_FALSE(panes.leftCollapsed() || panes.middleCollapsed());
}

TEST(PaneLayoutStore, OneSaveAfterABurst)
{
    test::MemoryStorage storage;
    PaneLayoutStore panes(storage);
    QSignalSpy saved(&panes, &PaneLayoutStore::saved);
    for (int w = 200; w <= 300; w += 10)
        panes.setLeftPaneWidth(w);
    EXPECT_TRUE(panes.hasPendingSave());
    EXPECT_TRUE(storage.items.isEmpty());
    ASSERT_TRUE(saved.wait(2000));
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(storage.items.value(PANE_WIDTHS_KEY),
              QStringLiteral(R"({"left":300,"leftCollapsed":false,"middle":300,"middleCollapsed":false})"));
}

TEST(PaneLayoutStore, LoadingStoredRecords)
{
    struct Case
    {
        const char* stored;
        int left;
        int middle;
        bool leftCollapsed;
        bool middleCollapsed;
    };
    const Case cases[] = {
        {R"({"left":250,"middle":400,"leftCollapsed":false,"middleCollapsed":true})", 250, 400, false, false},
        {R"({"left":250,"middle":400,"leftCollapsed":true,"middleCollapsed":true})", 250, 400, true, true},
        {R"({"middleCollapsed":true})", 220, 300, false, false},
        {R"({"left":10,"middle":9999})", 180, 480, false, false},
        {R"({"left":"250","middle":null,"leftCollapsed":"true"})", 220, 300, false, false},
        {"not json", 220, 300, false, false},
        {"[1,2]", 220, 300, false, false},
    };
    for (const Case& c : cases) {
        test::MemoryStorage storage;
        storage.setItem(PANE_WIDTHS_KEY, QString::fromUtf8(c.stored));
        PaneLayoutStore panes(storage);
        panes.loadPersistedWidths();
        EXPECT_EQ(panes.leftPaneWidth(), c.left) << c.stored;
        EXPECT_EQ(panes.middlePaneWidth(), c.middle) << c.stored;
        EXPECT_EQ(panes.leftCollapsed(), c.leftCollapsed) << c.stored;
        EXPECT_EQ(panes.middleCollapsed(), c.middleCollapsed) << c.stored;
        EXPECT_FALSE(panes.hasPendingSave());
    }
}

} // namespace
} // namespace penlet::shell
