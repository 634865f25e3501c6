/*
 * Checks the journal picker's time helpers. startingValue parses an entry's date text or falls
 * back to the "now" it is given. timeButtonText, isAfternoon and markedMinute show a value on a
 * twelve-hour clock with a five-minute mark. withHour12, withHalf, withMinute and withDay each
 * replace one part of a local date-time and keep the rest. The saved-instant test compares UTC
 * texts with the expectation for the running zone and skips when there is none.
 */
#include "core/journal/PickerTime.h"
#include "../entries/ZoneExpectation.h"
#include "core/journal/JournalDayOpener.h"

#include "core/common/Clock.h"
#include "core/entries/EntryDates.h"

#include <QTime>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace penlet::journal {
namespace {

// Builds a date-time in the machine's local zone; seconds and milliseconds default to zero.
QDateTime local(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

TEST(PickerTime, ShowsTheTwelveHourClockAndMarksTheNearestFiveMinutes)
{
    // Round-trips through toIsoTimestamp with an invalid "now", so the result can only come from
    // parsing the text.
    const QDateTime late = startingValue(toIsoTimestamp(local(2024, 5, 14, 23, 58)), QDateTime());
    EXPECT_EQ(late, local(2024, 5, 14, 23, 58));
    EXPECT_EQ(timeButtonText(late), u"11:58"_s);
    EXPECT_TRUE(isAfternoon(late));
    // 58 minutes rounds to 60, which wraps round to the mark at 0.
    EXPECT_EQ(markedMinute(late), 0);

    struct Case
    {
        int hour, minute;
        const char* button;
        bool pm;
        int marked;
    };
    // Midnight reads 12 in the morning half and noon reads 12 in the afternoon. Minutes round to
    // the nearest five: 3 marks 5, 2 marks 0, 57 marks 55 and 59 wraps to 0.
    const Case cases[] = {
        {0, 0, "12:00", false, 0}, {0, 2, "12:02", false, 0},   {9, 3, "09:03", false, 5},
        {12, 0, "12:00", true, 0}, {13, 57, "01:57", true, 55}, {11, 59, "11:59", false, 0},
    };
    for (const Case& c : cases) {
        const QDateTime value = local(2024, 1, 10, c.hour, c.minute);
        EXPECT_EQ(timeButtonText(value), QString::fromLatin1(c.button));
        EXPECT_EQ(isAfternoon(value), c.pm) << c.button;
        EXPECT_EQ(markedMinute(value), c.marked) << c.button;
    }
}

TEST(PickerTime, HoursStayInTheirHalfAndTheHalvesMoveByTwelveHours)
{
    const QDateTime morning = local(2024, 1, 10, 9, 25, 40, 123);
    // Hour 12 in the morning half is hour 0, so 09:25:40.123 becomes 00:25:40.123.
    const QDateTime midnight = withHour12(morning, 12);
    EXPECT_EQ(midnight, local(2024, 1, 10, 0, 25, 40, 123));
    EXPECT_EQ(withHalf(midnight, true), local(2024, 1, 10, 12, 25, 40, 123));
    EXPECT_EQ(withHalf(midnight, false), midnight); // the half already shown
    // In the afternoon half, 12 stays noon and 9 becomes 21.
    EXPECT_EQ(withHour12(local(2024, 1, 10, 15, 0), 12), local(2024, 1, 10, 12, 0));
    EXPECT_EQ(withHour12(local(2024, 1, 10, 15, 0), 9), local(2024, 1, 10, 21, 0));
    // Switching 21:05 to the morning half subtracts twelve hours.
    EXPECT_EQ(withHalf(local(2024, 1, 10, 21, 5), false), local(2024, 1, 10, 9, 5));
    EXPECT_EQ(withMinute(morning, 55), local(2024, 1, 10, 9, 55, 40, 123));
    // Another day keeps the time down to the millisecond, also across a month end.
    EXPECT_EQ(withDay(morning, QDate(2024, 2, 29)), local(2024, 2, 29, 9, 25, 40, 123));
}

TEST(PickerTime, StartsFromTheEntryDateOrNow)
{
    const QDateTime now = local(2024, 5, 14, 8, 0);
    // Unparsable or empty text falls back to now; a date-only text starts at that day's local
    // midnight.
    EXPECT_EQ(startingValue(u"not a date"_s, now), now);
    EXPECT_EQ(startingValue(QString(), now), now);
    EXPECT_EQ(startingValue(u"2024-03-02"_s, now), local(2024, 3, 2, 0, 0));
}

// The saved instant and a calendar day's noon are UTC texts whose value depends on the zone.
TEST(PickerTime, SavedInstantsAreUtc)
{
    // 23:30 local is 14:30Z the same day in Tokyo (UTC+9) and 06:30Z the next day in Los Angeles
    // (UTC-7 in May).
    const auto saved = forCurrentZone({{u"UTC"_s, u"2024-05-14T23:30:00.000Z"_s},
                                       {u"Asia/Tokyo"_s, u"2024-05-14T14:30:00.000Z"_s},
                                       {u"America/Los_Angeles"_s, u"2024-05-15T06:30:00.000Z"_s}});
    const auto noon = forCurrentZone({{u"UTC"_s, u"2024-05-14T12:00:00.000Z"_s},
                                      {u"Asia/Tokyo"_s, u"2024-05-14T03:00:00.000Z"_s},
                                      {u"America/Los_Angeles"_s, u"2024-05-14T19:00:00.000Z"_s}});
    if (!saved || !noon)
        GTEST_SKIP() << "no expectation for this zone";
    EXPECT_EQ(toSavedDate(local(2024, 5, 14, 23, 30)), *saved);
    EXPECT_EQ(dayNoonDate(QDate(2024, 5, 14)), *noon);
    // Noon lands on its own local day in every zone, also on the days clocks change.
    for (const QDate day : {QDate(2024, 3, 10), QDate(2024, 3, 31), QDate(2024, 11, 3), QDate(2024, 12, 31)})
        EXPECT_EQ(entries::toLocalDateKey(dayNoonDate(day)), entries::dateKey(day));
}

} // namespace
} // namespace penlet::journal
