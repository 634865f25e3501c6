/*
 * Tests the clock estimate and the pull-window helpers. An estimate folds each server-minus-device
 * sample into a smoothed offset, setting a lone far-off sample aside as a candidate. ServerClock
 * feeds it from HTTP Date headers and keeps the result in preference storage, where a later
 * instance picks it up. pullFloor, needsFreshStamp and KnownVersions move a pull watermark back,
 * decide when a local stamp must be replaced, and remember pulled versions until the window passes
 * them.
 */
#include "core/sync/ServerClock.h"
#include "core/common/MemoryPreferenceStorage.h"
#include "core/sync/PullWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace penlet::sync {
namespace {

// One day in milliseconds, large enough that a sample of 0 counts as an outlier against it.
constexpr qint64 DAY = 24 * 3600 * 1000;

// Worked case: after DAY, the sample DAY + 800 moves the offset by an eighth of the gap, 800 / 8 =
// 100. A second sample that agrees with a held outlier (0 then 400) replaces the offset with the
// newest sample. effectiveMs reads offsets of 1500 ms or less in size as zero, but keeps 2500 ms.
TEST(ServerClock, OffsetFollowsSamplesButNotALoneOutlier)
{
    const struct
    {
        const char* name;
        std::vector<qint64> samples;
        qint64 offset;
        qint64 effective;
    } cases[] = {
        {"first sample taken as it is", {DAY}, DAY, DAY},
        {"close samples smoothed", {DAY, DAY + 800}, DAY + 100, DAY + 100},
        {"a lone outlier (a cached answer) is ignored", {DAY, 0}, DAY, DAY},
        {"two agreeing ones mean the clock was set", {DAY, 0, 400}, 400, 0},
        {"an outlier then the usual clears the candidate", {DAY, 0, DAY, 0}, DAY, DAY},
        {"within the scatter of Date headers the device is right", {-1500}, -1500, 0},
        {"beyond it the device is off", {-2500}, -2500, -2500},
    };
    for (const auto& c : cases) {
        // A default estimate has no samples, so the first one is taken unchanged.
        OffsetEstimate estimate;
        for (const qint64 sample : c.samples)
            estimate = estimate.next(sample);
        // Both values are checked, because the raw offset can differ from the effective one (400
        // against 0).
        EXPECT_EQ(estimate.offsetMs, c.offset) << c.name;
        EXPECT_EQ(estimate.effectiveMs(), c.effective) << c.name;
    }
}

TEST(ServerClock, ReadsDateHeadersAndKeepsTheOffsetForTheNextRun)
{
    const struct
    {
        const char* header;
        bool valid;
    } dates[] = {
        {"Tue, 14 May 2024 12:00:00 GMT", true},
        {" Wed, 15 May 2024 12:00:00 GMT ", true},
        {"Tuesday, 14-May-24 12:00:00 GMT", false}, // obsolete form
        {"2024-05-14T12:00:00Z", false},
        {"", false},
    };
    // Only the fixed-length RFC 1123 form parses, with surrounding spaces trimmed. The RFC 850
    // form, ISO 8601 and an empty string all give nothing.
    for (const auto& d : dates)
        EXPECT_EQ(parseHttpDate(d.header).has_value(), d.valid) << d.header;

    // The device is a day behind the server.
    ManualClock device;
    // The device is set back rather than the server header moved, so the header below is about a
    // day ahead of the device.
    device.set(device.now().addDays(-1));
    MemoryPreferenceStorage storage;
    ServerClock clock(device, &storage);
    // With no sample and nothing stored, the clock reads the device time as it is.
    EXPECT_EQ(clock.now(), device.now());
    clock.observeDateHeader("Tue, 14 May 2024 12:00:00 GMT");
    // An unparsable header is ignored and leaves the estimate from the first header unchanged.
    clock.observeDateHeader("not a date");
    // Half a second added: the header is cut to the second.
    EXPECT_EQ(toIsoTimestamp(clock.now()), QStringLiteral("2024-05-14T12:00:00.500Z"));

    // A second instance over the same storage starts from the saved offset without seeing any
    // header.
    ServerClock nextRun(device, &storage);
    EXPECT_EQ(nextRun.now(), clock.now());
}

TEST(PullWindow, PullsReachBehindTheWatermark)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"2024-05-14T12:00:00.000Z", "2024-05-14T11:55:00.000Z"},
        {"2024-05-14T12:03:00.123+00:00", "2024-05-14T11:58:00.123Z"}, // as a hosted timestamptz reads
        {"2024-05-15T00:01:00.000Z", "2024-05-14T23:56:00.000Z"},
        {"not a time", "not a time"},
    };
    // Each floor is five minutes before its watermark and is written in UTC with milliseconds and
    // a Z, even across midnight. An empty or unparsable watermark comes back unchanged.
    for (const auto& [mark, floor] : cases)
        EXPECT_EQ(pullFloor(QString::fromLatin1(mark)), QString::fromLatin1(floor)) << mark;
}

TEST(PullWindow, StampsFarFromTheServersTimeOrAtTheBaseAreRenewed)
{
    const QDateTime now =
        QDateTime::fromString(QStringLiteral("2024-05-14T12:00:00.000Z"), Qt::ISODateWithMs);
    const struct
    {
        const char* stamp;
        std::optional<QString> base;
        bool renew;
    } cases[] = {
        {"2024-05-14T11:59:30.000Z", std::nullopt, false},
        {"2024-05-14T12:00:59.000Z", std::nullopt, false},
        {"2024-05-14T11:58:00.000Z", std::nullopt, true}, // offline for a while, or a slow clock
        {"2024-05-15T12:00:00.000Z", std::nullopt, true}, // a clock a day ahead
        {"2024-05-14T11:59:30.000Z", QStringLiteral("2024-05-14T11:59:00.000Z"), false},
        {"2024-05-14T11:59:30.000Z", QStringLiteral("2024-05-14T11:59:30.000Z"), true},
        {"2024-05-14T11:59:30.000Z", QStringLiteral("2024-05-14T11:59:45.000Z"), true},
        {"garbage", std::nullopt, true},
    };
    // Without a base, a stamp 30 s behind or 59 s ahead of now is kept, but one 2 minutes behind
    // is renewed. With a base, a stamp equal to or earlier than the base is renewed. An unparsable
    // stamp is always renewed.
    for (const auto& c : cases)
        EXPECT_EQ(needsFreshStamp(QString::fromLatin1(c.stamp), c.base, now), c.renew)
            << c.stamp << " base " << c.base.value_or(QString()).toStdString();
}

TEST(PullWindow, KnownVersionsAreForgottenOnceBehindTheWindow)
{
    KnownVersions pulled;
    pulled.add(QStringLiteral("a"), QStringLiteral("2024-05-14T11:50:00.000Z"));
    pulled.add(QStringLiteral("b"), QStringLiteral("2024-05-14T11:58:00.000Z"));
    // A lookup matches only the exact id and stamp pair, so a newer stamp for the same id is
    // unknown.
    EXPECT_TRUE(pulled.contains(QStringLiteral("b"), QStringLiteral("2024-05-14T11:58:00.000Z")));
    EXPECT_FALSE(
        pulled.contains(QStringLiteral("b"), QStringLiteral("2024-05-14T11:59:00.000Z"))); // newer version
    // The entry stamped 11:50, before the 11:55 floor, is dropped. The one at 11:58 stays.
    pulled.forgetUpTo(QStringLiteral("2024-05-14T11:55:00.000Z"));
    EXPECT_FALSE(pulled.contains(QStringLiteral("a"), QStringLiteral("2024-05-14T11:50:00.000Z")));
    EXPECT_TRUE(pulled.contains(QStringLiteral("b"), QStringLiteral("2024-05-14T11:58:00.000Z")));
    EXPECT_EQ(pulled.size(), 1);
}

} // namespace
} // namespace penlet::sync
