/*
 * Checks how a sync status and a conflict count become what the indicator shows. Any conflict
 * overrides the status and pulses, while a conflict status with no conflicts left shows as idle
 * and synced. The accessible name is always the label after a fixed prefix.
 */
#include "core/sync/SyncIndicatorState.h"

#include <QList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace penlet::sync::test {
namespace {

TEST(SyncIndicatorState, ConflictsWinAndAConflictStatusWithNoneLeftReadsAsSynced)
{
    struct Case
    {
        QString status;
        int conflicts;
        QString state;
        QString label;
        bool pulses;
    };
    // Only the syncing and conflict states pulse; conflicts win whatever the status, even offline.
    const QList<Case> cases = {
        {u"idle"_s, 0, u"idle"_s, u"Synced"_s, false},
        {u"syncing"_s, 0, u"syncing"_s, u"Syncing..."_s, true},
        {u"error"_s, 0, u"error"_s, u"Sync error"_s, false},
        {u"offline"_s, 0, u"offline"_s, u"Offline"_s, false},
        {u"conflict"_s, 0, u"idle"_s, u"Synced"_s, false},
        {u"syncing"_s, 1, u"conflict"_s, u"Conflict - tap to resolve"_s, true},
        {u"offline"_s, 3, u"conflict"_s, u"Conflict - tap to resolve"_s, true},
    };
    for (const Case& c : cases) {
        // Each failure message carries the status and count, so a failing row can be told apart.
        const SyncIndicatorState shown = syncIndicatorState(c.status, c.conflicts);
        EXPECT_EQ(shown.state, c.state) << c.status.toStdString() << c.conflicts;
        EXPECT_EQ(shown.label, c.label) << c.status.toStdString() << c.conflicts;
        EXPECT_EQ(shown.pulses, c.pulses) << c.status.toStdString() << c.conflicts;
        EXPECT_EQ(shown.accessibleName(), u"Sync status: "_s + c.label);
    }
}

} // namespace
} // namespace penlet::sync::test
