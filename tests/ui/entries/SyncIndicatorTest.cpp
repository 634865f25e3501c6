/*
 * Drives a SyncIndicator from a real AppStore. It checks that the indicator's text and accessible
 * name follow the store's sync status and conflict count, and that the dot's opacity animates
 * while syncing and rests at 1.0 otherwise. A click emits syncRequested normally and
 * conflictRequested while a conflict is counted.
 */
#include "ui/navigation/SyncIndicator.h"
#include "core/common/MemoryPreferenceStorage.h"
#include "core/shell/AppStore.h"
#include "support/TempDir.h"
#include "ui/theme/ThemeService.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace penlet::ui {
namespace {

TEST(SyncIndicator, FollowsTheStorePulsesWhileBusyAndPressesByState)
{
    MemoryPreferenceStorage preferences;
    ThemeService theme(preferences);
    shell::AppStore store(preferences);
    SyncIndicator indicator(store);
    indicator.resize(indicator.sizeHint());
    indicator.show();
    QSignalSpy syncs(&indicator, &SyncIndicator::syncRequested);
    QSignalSpy conflicts(&indicator, &SyncIndicator::conflictRequested);

    EXPECT_EQ(indicator.accessibleName(), u"Sync status: Synced"_s);
    QTest::mouseClick(&indicator, Qt::LeftButton);
    EXPECT_EQ(syncs.count(), 1);

    store.setSyncStatus(u"syncing"_s);
    EXPECT_EQ(indicator.accessibleName(), u"Sync status: Syncing..."_s);
    // Polls for up to 2 s until the pulse takes the dot below 0.9 opacity, since the exact value
    // at any moment depends on animation timing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return indicator.dotOpacity() < 0.9; }, 2000));

    store.setConflictCount(1);
    EXPECT_EQ(indicator.text(), u"Conflict - tap to resolve"_s);
    QTest::mouseClick(&indicator, Qt::LeftButton);
    EXPECT_EQ(conflicts.count(), 1);
    // The conflict click replaces the sync request rather than adding to it, so the sync count
    // stays at 1.
    EXPECT_EQ(syncs.count(), 1);
    indicator.grab().save(test::artifactPath(u"sync-indicator-conflict-light.png"_s));

    store.setConflictCount(0);
    store.setSyncStatus(u"offline"_s);
    EXPECT_EQ(indicator.text(), u"Offline"_s);
    EXPECT_EQ(indicator.dotOpacity(), 1.0); // the pulse stops
}

} // namespace
} // namespace penlet::ui
