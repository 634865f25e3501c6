/*
 * Checks ISO timestamp formatting through ManualClock and systemClock, and the shape and
 * uniqueness of generated entry ids.
 */
#include "core/common/Clock.h"
#include "core/common/Ids.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace penlet {
namespace {

TEST(Clock, TimestampsAreFixedWidthUtcWithMilliseconds)
{
    const QDateTime local = QDateTime::fromString(QStringLiteral("2024-05-14T23:30:05.007+09:00"), Qt::ISODateWithMs);
    // The +09:00 offset is removed, so 23:30 local becomes 14:30 UTC, with milliseconds kept as
    // three digits.
    EXPECT_EQ(toIsoTimestamp(local), QStringLiteral("2024-05-14T14:30:05.007Z"));
    ManualClock clock;
    EXPECT_EQ(nowIso(clock), QStringLiteral("2024-05-14T12:00:00.000Z"));
    clock.advanceMs(1500);
    EXPECT_EQ(nowIso(clock), QStringLiteral("2024-05-14T12:00:01.500Z"));
    EXPECT_EQ(clock.monotonicMs(), 1500);
    // 24 characters is the fixed length of YYYY-MM-DDTHH:MM:SS.mmmZ.
    EXPECT_EQ(nowIso(systemClock()).size(), 24);
}

TEST(Ids, AreLowerCaseVersion4Uuids)
{
    // The third group must start with version digit 4 and the fourth with variant 8, 9, a or b.
    static const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = newEntryId();
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);
}

} // namespace
} // namespace penlet
