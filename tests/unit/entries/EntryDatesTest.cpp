/*
 * Tests how stored entry date strings become instants, local-day keys and local-month groups
 * through parseEntryDate, toLocalDateKey, dateKey, groupEntriesByMonth and monthGroupLabel. Three
 * shapes are read: a date alone, a date-time without a zone, and a date-time with Z or a numeric
 * offset. Only the last fixes an instant; the first two are taken in the local zone. Results that
 * depend on the zone are listed per TZ through forCurrentZone, and those tests skip elsewhere.
 */
#include "core/entries/EntryDates.h"

#include "support/QtPrinters.h"
#include "ZoneExpectation.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace penlet::entries;

namespace {

// The reference instant: every case in DateTimesWithZoneFixTheInstant names this same moment,
// written in a different zone or precision.
const QDateTime MAY_14_2330_UTC(QDate(2024, 5, 14), QTime(23, 30), Qt::UTC);

TEST(EntryDates, DateOnlyMeansLocalMidnight)
{
    const std::optional<QDateTime> parsed = parseEntryDate(u"2024-05-14"_s);
    ASSERT_TRUE(parsed);
    // Reading through toLocalTime shows the result is local midnight of the given day, whatever
    // time spec the parsed value carries.
    EXPECT_EQ(parsed->toLocalTime().date(), QDate(2024, 5, 14));
    EXPECT_EQ(parsed->toLocalTime().time(), QTime(0, 0));
}

// Offsets are accepted with or without a colon and seconds may be left out: 08:30 on the 15th at
// +09:00 and 16:30 at -0700 both come to 23:30 UTC on the 14th.
TEST(EntryDates, DateTimesWithZoneFixTheInstant)
{
    const struct
    {
        QString text;
        QDateTime instant;
    } cases[] = {
        {u"2024-05-14T23:30:00.000Z"_s, MAY_14_2330_UTC},
        {u"2024-05-14T23:30:00Z"_s, MAY_14_2330_UTC},
        {u"2024-05-15T08:30:00+09:00"_s, MAY_14_2330_UTC},
        {u"2024-05-14T16:30:00.000-0700"_s, MAY_14_2330_UTC},
        {u"2024-05-15T05:00+05:30"_s, MAY_14_2330_UTC},
        {u"2024-05-14 23:30:00.123456Z"_s, MAY_14_2330_UTC.addMSecs(123)},
        {u"2024-05-14T23:30:00.5Z"_s, MAY_14_2330_UTC.addMSecs(500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<QDateTime> parsed = parseEntryDate(c.text);
        ASSERT_TRUE(parsed);
        // Compares epoch milliseconds instead of QDateTime equality, so only the instant counts;
        // ".123456" comes out as 123 ms and ".5" as 500 ms.
        EXPECT_EQ(parsed->toMSecsSinceEpoch(), c.instant.toMSecsSinceEpoch());
    }
}

TEST(EntryDates, DateTimeWithoutZoneIsLocal)
{
    // Seconds and fractions are optional and a space may stand in for the "T"; with no zone the
    // wall-clock time is kept as local.
    for (const QString& text :
         {u"2024-05-14T23:30:00"_s, u"2024-05-14T23:30"_s, u"2024-05-14 23:30:00.000"_s}) {
        SCOPED_TRACE(text.toStdString());
        const std::optional<QDateTime> parsed = parseEntryDate(text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->toLocalTime().date(), QDate(2024, 5, 14));
        EXPECT_EQ(parsed->toLocalTime().time(), QTime(23, 30));
    }
}

// 02:30 on 10 March 2024 is skipped in Los Angeles when clocks move forward; the value is still
// parsed and the table expects it to land at 03:30, while zones without that gap keep 02:30.
TEST(EntryDates, LocalTimeInASpringForwardGapIsStillRead)
{
    const std::optional<QString> expected = forCurrentZone({
        {u"UTC"_s, u"02:30"_s},
        {u"Asia/Tokyo"_s, u"02:30"_s},
        {u"America/Los_Angeles"_s, u"03:30"_s},
    });
    if (!expected)
        GTEST_SKIP() << "no expectation for TZ=" << currentZone().toStdString();
    const std::optional<QDateTime> parsed = parseEntryDate(u"2024-03-10T02:30:00"_s);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->toLocalTime().date(), QDate(2024, 3, 10));
    EXPECT_EQ(parsed->toLocalTime().time().toString(u"HH:mm"), *expected);
}

TEST(EntryDates, UnreadableValuesGiveNothing)
{
    // Rejected shapes include other separators, impossible months, days, hours and minutes, a
    // +24:00 offset, a blank before Z, a zone on a date-only value and a leading blank.
    const QString values[] = {
        QString(),
        u""_s,
        u"yesterday"_s,
        u"2024/05/14"_s,
        u"2024-02-30"_s,
        u"2024-13-01"_s,
        u"20240514"_s,
        u"2024-05-14T"_s,
        u"2024-05-14T25:00:00Z"_s,
        u"2024-05-14T23:60:00Z"_s,
        u"2024-05-14T23:30:00+24:00"_s,
        u"2024-05-14T23:30:00 Z"_s,
        u"2024-05-14Z"_s,
        u" 2024-05-14"_s,
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_FALSE(parseEntryDate(value));
        // toLocalDateKey rejects exactly the same values as parseEntryDate.
        EXPECT_FALSE(toLocalDateKey(value));
    }
}

// Date-only and zoneless values keep their written day. Zoned ones move to the local day: 23:30Z
// is 08:30 on the 15th in Tokyo, and 00:30Z is 17:30 on the 13th in Los Angeles.
TEST(EntryDates, DateKeyIsTheLocalDay)
{
    EXPECT_EQ(toLocalDateKey(u"2024-05-14"_s), u"2024-05-14"_s);
    EXPECT_EQ(toLocalDateKey(u"2024-01-05"_s), u"2024-01-05"_s);
    EXPECT_EQ(toLocalDateKey(u"2024-05-14T12:00:00"_s), u"2024-05-14"_s);

    const std::optional<QString> lateUtc = forCurrentZone({
        {u"UTC"_s, u"2024-05-14"_s},
        {u"Asia/Tokyo"_s, u"2024-05-15"_s},
        {u"America/Los_Angeles"_s, u"2024-05-14"_s},
    });
    const std::optional<QString> earlyUtc = forCurrentZone({
        {u"UTC"_s, u"2024-05-14"_s},
        {u"Asia/Tokyo"_s, u"2024-05-14"_s},
        {u"America/Los_Angeles"_s, u"2024-05-13"_s},
    });
    if (!lateUtc || !earlyUtc)
        GTEST_SKIP() << "no expectation for TZ=" << currentZone().toStdString();
    EXPECT_EQ(toLocalDateKey(u"2024-05-14T23:30:00.000Z"_s), *lateUtc);
    EXPECT_EQ(toLocalDateKey(u"2024-05-14T00:30:00.000Z"_s), *earlyUtc);
}

TEST(EntryDates, DateKeyOfADay)
{
    EXPECT_EQ(dateKey(QDate(2024, 5, 4)), u"2024-05-04"_s);
    // The year is zero-padded to four digits, so year 987 becomes "0987".
    EXPECT_EQ(dateKey(QDate(987, 12, 31)), u"0987-12-31"_s);
}

// A minimal entry; groupEntriesByMonth reads the date through the accessor lambda it is given, so
// the entry type only needs to supply a date string.
struct Dated
{
    int id;
    QString date;
};

// Groups are runs of consecutive entries, not one group per month. Entries 1 and 2 share May, the
// empty date of entry 3 opens "Undated", and entry 5 starts a second May group instead of joining
// the first. Input order is kept inside each group.
TEST(EntryDates, GroupsConsecutiveEntriesByMonth)
{
    const QList<Dated> entries = {
        {1, u"2024-05-20T12:00:00.000Z"_s}, {2, u"2024-05-03"_s}, {3, QString()},
        {4, u"2024-04-15T12:00:00.000Z"_s}, {5, u"2024-05-01"_s},
    };
    const auto groups = groupEntriesByMonth(entries, [](const Dated& e) { return e.date; });

    // ASSERT because the loop below indexes expected by position.
    ASSERT_EQ(groups.size(), 4);
    const struct
    {
        QString month;
        QList<int> ids;
    } expected[] = {
        {u"May 2024"_s, {1, 2}},
        {u"Undated"_s, {3}},
        {u"April 2024"_s, {4}},
        {u"May 2024"_s, {5}},
    };
    for (qsizetype i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].month, expected[i].month);
        QList<int> ids;
        for (const Dated& e : groups[i].entries)
            ids.append(e.id);
        EXPECT_EQ(ids, expected[i].ids);
    }
    // An empty list gives no groups at all, not one empty group.
    EXPECT_TRUE(groupEntriesByMonth(QList<Dated>{}, [](const Dated& e) { return e.date; }).isEmpty());
}

TEST(EntryDates, MonthLabelUsesTheLocalMonth)
{
    // A value that cannot be parsed is labelled "Undated" rather than giving an empty label.
    EXPECT_EQ(monthGroupLabel(u"not a date"_s), u"Undated"_s);
    EXPECT_EQ(monthGroupLabel(u"2023-12-01"_s), u"December 2023"_s);

    const std::optional<QString> expected = forCurrentZone({
        {u"UTC"_s, u"May 2024"_s},
        {u"Asia/Tokyo"_s, u"June 2024"_s},
        {u"America/Los_Angeles"_s, u"May 2024"_s},
    });
    if (!expected)
        GTEST_SKIP() << "no expectation for TZ=" << currentZone().toStdString();
    // 20:00Z on 31 May is already 05:00 on 1 June in Tokyo, so the label moves to June there.
    EXPECT_EQ(monthGroupLabel(u"2024-05-31T20:00:00.000Z"_s), *expected);
}

} // namespace
