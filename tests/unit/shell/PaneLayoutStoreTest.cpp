/*
 * Tests PaneLayoutStore, which keeps the left and middle pane widths and their collapsed flags and
 * clamps widths. A width below the minimum collapses the pane only when its rule allows it.
 * Changes are saved as one JSON object under STORAGE_KEY after a delay, so a burst leads to one
 * write. loadPersistedWidths reads that object back, clamping widths and ignoring malformed
 * fields.
 */
#include "core/shell/PaneLayoutStore.h"
#include "core/common/MemoryPreferenceStorage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace penlet::shell {
namespace {

TEST(PaneLayoutStore, WidthsClampAndCollapseInOrder)
{
    MemoryPreferenceStorage storage;
    PaneLayoutStore panes(storage);
    // 400 is held to 320.
    panes.setLeftPaneWidth(400);
    EXPECT_EQ(panes.leftPaneWidth(), 320);
    panes.setMiddlePaneWidth(150); // navigation pane visible: stops at the minimum
    EXPECT_EQ(panes.middlePaneWidth(), 240);
    EXPECT_FALSE(panes.middleCollapsed());
    panes.collapseMiddle(); // refused while the navigation pane is visible
    EXPECT_FALSE(panes.middleCollapsed());

    // Once the left pane can collapse, a width under its minimum collapses it instead of clamping.
    panes.setLeftPaneWidth(100);
    EXPECT_TRUE(panes.leftCollapsed());
    EXPECT_EQ(panes.leftPaneWidth(), 320); // the width is kept for the restore
    panes.setMiddlePaneWidth(150);
    // With the left pane collapsed, the same 150 that was clamped before now collapses the middle
    // pane.
    EXPECT_TRUE(panes.middleCollapsed());
}

TEST(PaneLayoutStore, OneSaveForABurstAndLoadRules)
{
    MemoryPreferenceStorage storage;
    PaneLayoutStore panes(storage);
    for (int w = 200; w < 260; w += 10)
        panes.setLeftPaneWidth(w);
    EXPECT_TRUE(panes.savePending());
    EXPECT_FALSE(storage.contains(PaneLayoutStore::STORAGE_KEY));
    // flushSave writes the pending save at once, without waiting for the delay.
    panes.flushSave();
    const QJsonObject saved = QJsonDocument::fromJson(storage.getItem(PaneLayoutStore::STORAGE_KEY).toUtf8()).object();
    EXPECT_EQ(saved.value(QLatin1String("left")).toInt(), 250);
    EXPECT_EQ(saved.value(QLatin1String("middle")).toInt(), 300);

    struct Row
    {
        const char* stored;
        int left, middle;
        bool leftCollapsed, middleCollapsed;
    };
    // On load, widths are clamped: 10 becomes 180 and 900 becomes 480. They are never collapsed. A
    // missing or wrong-typed field keeps its default of 220 or 300, and so does unparseable text.
    // middleCollapsed is kept only together with leftCollapsed true, so the load never produces a
    // collapsed middle beside a visible left pane.
    const Row rows[] = {
        {R"({"left":10,"middle":900})", 180, 480, false, false},
        {R"({"middleCollapsed":true})", 220, 300, false, false},
        {R"({"leftCollapsed":false,"middleCollapsed":true})", 220, 300, false, false},
        {R"({"leftCollapsed":true,"middleCollapsed":true})", 220, 300, true, true},
        {R"({"left":"wide","leftCollapsed":"yes"})", 220, 300, false, false},
        {"not json", 220, 300, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        MemoryPreferenceStorage fresh;
        fresh.setItem(PaneLayoutStore::STORAGE_KEY, QString::fromUtf8(row.stored));
        PaneLayoutStore loaded(fresh);
        loaded.loadPersistedWidths();
        EXPECT_EQ(loaded.leftPaneWidth(), row.left);
        EXPECT_EQ(loaded.middlePaneWidth(), row.middle);
        EXPECT_EQ(loaded.leftCollapsed(), row.leftCollapsed);
        EXPECT_EQ(loaded.middleCollapsed(), row.middleCollapsed);
    }
}

TEST(PaneLayoutStore, SavesOnItsOwnAfterTheDelay)
{
    MemoryPreferenceStorage storage;
    PaneLayoutStore panes(storage);
    panes.collapseLeft();
    // qWaitFor runs the event loop, which lets the delayed save fire without a flush; two seconds
    // is only the upper bound for the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return storage.contains(PaneLayoutStore::STORAGE_KEY); }, 2000));
    EXPECT_TRUE(storage.getItem(PaneLayoutStore::STORAGE_KEY).contains(QLatin1String("\"leftCollapsed\":true")));
}

} // namespace
} // namespace penlet::shell
