/*
 * Checks formatEntryDateTime against the nine display formats, the DATE_TIME_FORMAT_OPTIONS table
 * that lists them, and how it handles missing dates and unknown format ids. One table of expected
 * strings for a single local time drives both the format test and the option-table test, so the
 * option list has to keep the same order as that table. Results that depend on the zone come from
 * forCurrentZone, and those tests skip when the runner's TZ has no listed expectation.
 */
#include "core/entries/DateTimeFormats.h"

#include "support/QtPrinters.h"
#include "ZoneExpectation.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace penlet::entries;

namespace {

// Pairs a format id with the text it must produce; the midnight-and-noon test reuses it with id
// holding a timestamp string instead of a format id.
struct FormatCase
{
    QString id;
    QString expected;
};

// Tuesday 14 May 2024, 23:30 local time.
const FormatCase MAY_14_2330[] = {
    {u"verbose-12h"_s, u"Tuesday, May 14, 2024 \u00B7 11:30 PM"_s},
    {u"verbose-24h"_s, u"Tuesday, May 14, 2024 \u00B7 23:30"_s},
    {u"compact-12h"_s, u"May 14, 2024 \u00B7 11:30 PM"_s},
    {u"compact-24h"_s, u"14 May 2024, 23:30"_s},
    {u"us-slash-12h"_s, u"5/14/2024, 11:30 PM"_s},
    {u"eu-slash-24h"_s, u"14/05/2024, 23:30"_s},
    {u"iso"_s, u"2024-05-14 23:30"_s},
    {u"verbal-12h"_s, u"11:30 PM, 14th May 2024"_s},
    {u"verbal-24h"_s, u"23:30, 14th May 2024"_s},
};

// Each format is checked twice, from a stored timestamp string and from a QDateTime, so both
// overloads have to agree.
TEST(DateTimeFormats, AllNineFormatsOfALocalTime)
{
    const QDateTime local(QDate(2024, 5, 14), QTime(23, 30), Qt::LocalTime);
    for (const FormatCase& c : MAY_14_2330) {
        // Puts the failing format id into gtest's output, since the loop body is shared by all
        // nine cases.
        SCOPED_TRACE(c.id.toStdString());
        // The string has no zone suffix, so it is read as local time and must give the same text
        // as the Qt::LocalTime value built above.
        EXPECT_EQ(formatEntryDateTime(u"2024-05-14T23:30:00"_s, c.id), c.expected);
        EXPECT_EQ(formatEntryDateTime(local, c.id), c.expected);
    }
}

TEST(DateTimeFormats, OptionsListIdsLabelsAndSamplesInOrder)
{
    const QString labels[] = {
        u"Verbose \u00B7 12-hour"_s,
        u"Verbose \u00B7 24-hour"_s,
        u"Compact \u00B7 12-hour"_s,
        u"Compact \u00B7 24-hour"_s,
        u"US slash \u00B7 12-hour"_s,
        u"EU slash \u00B7 24-hour"_s,
        u"ISO"_s,
        u"Verbal \u00B7 12-hour"_s,
        u"Verbal \u00B7 24-hour"_s,
    };
    // ASSERT rather than EXPECT because the loop indexes the nine-element MAY_14_2330 and labels
    // arrays by position, and a longer option list would read past them.
    ASSERT_EQ(DATE_TIME_FORMAT_OPTIONS.size(), 9);
    for (qsizetype i = 0; i < DATE_TIME_FORMAT_OPTIONS.size(); ++i) {
        const DateTimeFormatOption& option = DATE_TIME_FORMAT_OPTIONS[i];
        // The option list must follow MAY_14_2330's order, and each option's sample is exactly the
        // formatted 14 May 23:30 text.
        EXPECT_EQ(option.id, MAY_14_2330[i].id);
        EXPECT_EQ(option.label, labels[i]);
        EXPECT_EQ(option.sample, MAY_14_2330[i].expected);
        EXPECT_TRUE(isDateTimeFormatId(option.id));
    }
    EXPECT_EQ(DEFAULT_DATE_TIME_FORMAT, u"verbose-12h");
    EXPECT_TRUE(isDateTimeFormatId(DEFAULT_DATE_TIME_FORMAT));
    // Ids are matched exactly: "iso" is known, "ISO" is not.
    EXPECT_FALSE(isDateTimeFormatId(u"ISO"));
}

// The 12-hour clock shows hour 0 as 12 AM and hour 12 as 12 PM, and drops the hour's leading zero
// (1:00 AM, not 01:00 AM).
TEST(DateTimeFormats, TwelveHourClockAroundMidnightAndNoon)
{
    const FormatCase cases[] = {
        {u"2024-03-01T00:05:00"_s, u"Friday, March 1, 2024 \u00B7 12:05 AM"_s},
        {u"2024-03-01T01:00:00"_s, u"Friday, March 1, 2024 \u00B7 1:00 AM"_s},
        {u"2024-03-01T11:59:00"_s, u"Friday, March 1, 2024 \u00B7 11:59 AM"_s},
        {u"2024-03-01T12:00:00"_s, u"Friday, March 1, 2024 \u00B7 12:00 PM"_s},
        {u"2024-03-01T13:07:00"_s, u"Friday, March 1, 2024 \u00B7 1:07 PM"_s},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(formatEntryDateTime(c.id, u"verbose-12h"), c.expected);
    }
    // The US slash form leaves month and day unpadded ("3/1"), while the EU form pads both
    // ("01/03") and keeps 00:05 on the 24-hour clock.
    EXPECT_EQ(formatEntryDateTime(u"2024-03-01T00:05:00"_s, u"us-slash-12h"), u"3/1/2024, 12:05 AM"_s);
    EXPECT_EQ(formatEntryDateTime(u"2024-03-01T00:05:00"_s, u"eu-slash-24h"), u"01/03/2024, 00:05"_s);
    EXPECT_EQ(formatEntryDateTime(u"2024-03-01T12:00:00"_s, u"verbal-12h"), u"12:00 PM, 1st March 2024"_s);
}

// A value with a date and no time formats as midnight: 00:00 on the 24-hour clock and 12:00 AM on
// the 12-hour one.
TEST(DateTimeFormats, DateOnlyValueShowsMidnight)
{
    EXPECT_EQ(formatEntryDateTime(u"2024-03-01"_s, u"iso"), u"2024-03-01 00:00"_s);
    EXPECT_EQ(formatEntryDateTime(u"2024-03-01"_s, u"compact-12h"), u"Mar 1, 2024 \u00B7 12:00 AM"_s);
}

// 11, 12 and 13 take "th" even though they end in 1, 2 and 3, while 21, 22, 23 and 31 take st, nd
// and rd.
TEST(DateTimeFormats, OrdinalDays)
{
    const struct
    {
        int day;
        QString ordinal;
    } cases[] = {
        {1, u"1st"_s},   {2, u"2nd"_s},   {3, u"3rd"_s},   {4, u"4th"_s},   {10, u"10th"_s},
        {11, u"11th"_s}, {12, u"12th"_s}, {13, u"13th"_s}, {21, u"21st"_s}, {22, u"22nd"_s},
        {23, u"23rd"_s}, {30, u"30th"_s}, {31, u"31st"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(ordinalDay(c.day), c.ordinal);
        const QDateTime day(QDate(2024, 1, c.day), QTime(9, 0), Qt::LocalTime);
        // The verbal 24-hour form zero-pads the hour, so 9 o'clock prints as "09:00".
        EXPECT_EQ(formatEntryDateTime(day, u"verbal-24h"), u"09:00, "_s + c.ordinal + u" January 2024"_s);
    }
}

// Two outcomes are kept apart: an unreadable or invalid date gives "No date", while a readable
// date with an unknown or empty format id gives an empty string.
TEST(DateTimeFormats, NoDateAndUnknownFormat)
{
    // "2024-02-30" has the right shape but names no real day, so it counts as no date.
    for (const QString& value : {QString(), u""_s, u"garbage"_s, u"2024-02-30"_s}) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(formatEntryDateTime(value, DEFAULT_DATE_TIME_FORMAT), u"No date"_s);
    }
    EXPECT_EQ(formatEntryDateTime(QDateTime(), u"iso"), u"No date"_s);
    // A missing date wins over an unknown format: the result is "No date", not an empty string.
    EXPECT_EQ(formatEntryDateTime(QString(), u"no-such-format"), u"No date"_s);

    const QString unknown = formatEntryDateTime(u"2024-05-14"_s, u"no-such-format");
    EXPECT_TRUE(unknown.isEmpty());
    EXPECT_TRUE(formatEntryDateTime(u"2024-05-14"_s, u"").isEmpty());
}

// An instant marked Z is shown in the local zone: Tokyo (+9) turns 23:30 into 08:30 the next day,
// and Los Angeles in May (-7) turns it into 16:30.
TEST(DateTimeFormats, InstantsShowInLocalTime)
{
    const std::optional<QString> expected = forCurrentZone({
        {u"UTC"_s, u"2024-05-14 23:30"_s},
        {u"Asia/Tokyo"_s, u"2024-05-15 08:30"_s},
        {u"America/Los_Angeles"_s, u"2024-05-14 16:30"_s},
    });
    if (!expected)
        GTEST_SKIP() << "no expectation for TZ=" << currentZone().toStdString();
    EXPECT_EQ(formatEntryDateTime(u"2024-05-14T23:30:00.000Z"_s, u"iso"), *expected);
    // A QDateTime in UTC is converted exactly like the Z-suffixed string.
    EXPECT_EQ(formatEntryDateTime(QDateTime(QDate(2024, 5, 14), QTime(23, 30), Qt::UTC), u"iso"), *expected);
}

} // namespace
